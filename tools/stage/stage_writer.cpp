/*
 * Lays a stage out as one block of bytes, a stagedef first and the records it points to behind it,
 * and packs that block. Pointers are stored as offsets from the block's start, so a record is
 * placed once what it points to has an offset, or its room is reserved and it is filled in later.
 * Collision triangles are kept in the frame of their own plane, and a tree stream sorts a group's
 * triangles by the space they cover. The triangle code works through the shared matrix A and
 * overwrites it. StageBuilder::image drives the layout, StageBuilder::file packs its result, and
 * stage_make_demo fills a small builder.
 */
#include "stage/stage_writer.h"

#include "core/math/math_angle.h"
#include "core/math/math_mtx.h"
#include "lz/lz_pack.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace {

vec3 v3(const stage_v3& a) {
    return {a[0], a[1], a[2]};
}

// The plane frame of a triangle in matrix A: vertex 1 at the origin.
void load_plane_frame(const coli_tri& t) {
    // Replaces whatever matrix A held, then turns about y, x and z in that order. coli_tri_build
    // derives its angles for this same order, so the two must change together. A zero angle skips
    // a turn that would change nothing.
    vec3 v1 = {t.v1[0], t.v1[1], t.v1[2]};
    mtx_a_from_translate_v(&v1);
    if (t.rot_y) mtx_a_rotate_y(t.rot_y);
    if (t.rot_x) mtx_a_rotate_x(t.rot_x);
    if (t.rot_z) mtx_a_rotate_z(t.rot_z);
}

// Works the corners back out of the finished record: vertex 1 is stored in the group's space, the
// other two as x and y in the triangle's plane. The tree's boxes thus bound the triangle as
// stored, with its angles rounded to s16. Matrix A is overwritten.
void tri_vertices(const coli_tri& t, vec3 out[3]) {
    load_plane_frame(t);
    out[0] = {t.v1[0], t.v1[1], t.v1[2]};
    mtx_a_tf_point_xyz(&out[1], t.v2[0], t.v2[1], 0);
    mtx_a_tf_point_xyz(&out[2], t.v3[0], t.v3[1], 0);
}

// A vector of no length gives (0, 0) instead of a division by zero.
void unit2(f32 x, f32 y, f32 out[2]) {
    f32 len = std::sqrt(x * x + y * y);
    out[0] = len > 0 ? x / len : 0;
    out[1] = len > 0 ? y / len : 0;
}

// The image being laid out: records are placed, then filled by offset.
struct layout {
    std::vector<u8> b;
    // Pads with zeros up to the alignment, then adds size zeroed bytes and returns where they
    // begin: with 5 bytes in the image and an alignment of 4, three zeros go in and the offset is
    // 8. Growing may move the vector's storage, so callers keep offsets and not pointers into b.
    u32 alloc(size_t size, u32 align = 4) {
        while (b.size() % align)
            b.push_back(0);
        auto off = u32(b.size());
        b.resize(b.size() + size, 0);
        return off;
    }
    // Overwrites bytes already in the image. It doesn't grow it, so off must come from an earlier
    // alloc with room for a T.
    template <class T> void put(u32 off, const T& v) { std::memcpy(b.data() + off, &v, sizeof v); }
    template <class T> T get(u32 off) const {
        T v;
        std::memcpy(&v, b.data() + off, sizeof v);
        return v;
    }
    // An empty list takes no room and gives 0, which serves as the null address: image places the
    // stagedef at offset 0, so no array can begin there.
    template <class T> u32 array(const std::vector<T>& items) {
        if (items.empty()) return 0;
        u32 off = alloc(items.size() * sizeof(T));
        std::memcpy(b.data() + off, items.data(), items.size() * sizeof(T));
        return off;
    }
    // Strings need no alignment and are packed byte to byte with their closing zero. The next
    // alloc with an alignment pads after them.
    u32 string(const std::string& s) {
        u32 off = alloc(s.size() + 1, 1);
        std::memcpy(b.data() + off, s.c_str(), s.size() + 1);
        return off;
    }
    // Writes the keys at once and returns the small record that points to them, which the caller
    // stores inside a larger one. A curve without keys gets count 0 and address 0.
    keyframe_curve curve(const stage_curve& c) {
        keyframe_curve k = {u32(c.size()), nullptr};
        if (c.empty()) return k;
        u32 off = alloc(c.size() * sizeof(keyframe_key));
        for (size_t i = 0; i < c.size(); ++i) {
            keyframe_key key = {c[i].mode, c[i].time, c[i].value, c[i].in_tangent,
                                c[i].out_tangent};
            put(off + u32(i * sizeof key), key);
        }
        k.keys.addr = off;
        return k;
    }
};

// Copies the items as they stand, so any address inside them must be final before the call.
template <class T> stage_list<T> list_of(layout& out, const std::vector<T>& items) {
    stage_list<T> l = {u32(items.size()), nullptr};
    l.items.addr = out.array(items);
    return l;
}

// Tells whether an animation record is worth writing. When no channel has a key, callers leave the
// record's address at 0.
template <size_t N> bool any_curve(const std::array<stage_curve, N>& curves) {
    for (const stage_curve& c : curves) {
        if (!c.empty()) return true;
    }
    return false;
}

struct box {
    f32 lo[3], hi[3];
};

// Boxes that only touch count as overlapping, so a triangle lying on a dividing plane goes to the
// cells on both sides. A quadtree divides x and z alone, and height is left out of its test.
bool overlaps(const box& a, const box& b, bool octree) {
    for (int k = 0; k < 3; ++k) {
        if (k == 1 && !octree) continue;
        if (a.hi[k] < b.lo[k] || a.lo[k] > b.hi[k]) return false;
    }
    return true;
}

// Appends a tree to out depth first, each child following its marker. A leaf holding triangles 3
// and 7 is written as 3, 3, 7, 0xffff, then its centre, then 0xffff: the leading count takes in
// the mark that closes the list. A branch has 0xffff in place of count and list, then its centre,
// then its children.
struct tree_writer {
    std::vector<u8>& out;
    const std::vector<box>& boxes;
    bool octree;
    f32 reach;

    void u16_(u16 v) {
        out.push_back(u8(v));
        out.push_back(u8(v >> 8));
    }
    // Copies the float in the machine's own byte order, while u16_ puts the low byte first. The
    // two agree on a little-endian machine.
    void f32_(f32 v) {
        u8 b[4];
        std::memcpy(b, &v, 4);
        out.insert(out.end(), b, b + 4);
    }

    // ids are the triangles whose boxes meet this cell, and depth is how many more levels may be
    // added below it. The order of ids is kept on the way down, so every list stays in ascending
    // order.
    void node(const box& cell, const std::vector<u16>& ids, s32 depth) {
        // A cell is halved along its long axes only: those at least half as
        // long as the longest and longer than two reaches (the lists of
        // narrower cells would hardly shrink). An axis left whole gets an
        // infinite centre: every point goes to the same side of it, the
        // children on the other side stay empty.
        f32 c[3], longest = 0;
        bool split[3];
        for (int k = 0; k < 3; ++k)
            if (k != 1 || octree) longest = std::max(longest, cell.hi[k] - cell.lo[k]);
        bool any = false;
        for (int k = 0; k < 3; ++k) {
            f32 e = cell.hi[k] - cell.lo[k];
            // With a reach of 1, a cell of 40 by 10 is halved along its first side only, as 10 x 2
            // falls short of 40. Its halves of 20 by 10 are then halved both ways, since 10 x 2
            // reaches 20. The growing of the boxes by reach is why narrow cells stop paying.
            split[k] = (k != 1 || octree) && e * 2 >= longest && e > 2 * reach;
            any |= split[k];
            c[k] = (cell.lo[k] + cell.hi[k]) * 0.5f;
        }
        // Eight triangles or fewer are not worth another level. A cell with no axis left to halve
        // must be a leaf too, since its one used child would be the same cell again.
        bool leaf = depth <= 0 || ids.size() <= 8 || !any;
        if (!leaf) {
            // The signs follow the child bits below. Nothing lies right of or beyond +infinity,
            // and nothing lies below -infinity, so the bit of an unsplit axis stays clear for
            // every point. A quadtree doesn't write its y centre, so the 0 there goes nowhere.
            if (!split[0]) c[0] = INFINITY;
            if (!split[1]) c[1] = octree ? -INFINITY : 0.0f;
            if (!split[2]) c[2] = INFINITY;
        }
        if (leaf) {
            u16_(u16(ids.size() + 1));
            for (u16 id : ids)
                u16_(id);
            u16_(0xffff);
        } else {
            u16_(0xffff);
        }
        // A leaf writes its centre as well, here still the finite midpoint of its cell.
        f32_(c[0]);
        if (octree) f32_(c[1]);
        f32_(c[2]);
        if (leaf) {
            u16_(0xffff);
            return;
        }
        // All the children are written, empty ones included, so a branch has a fixed number of
        // them. An empty child is a leaf with count 1 and the closing mark alone.
        int children = octree ? 8 : 4;
        for (int i = 0; i < children; ++i) {
            box sub = cell;
            // Child index bits: 4 below the centre in y, 2 right of it in x,
            // 1 beyond it in z.
            if (octree && split[1]) (i & 4 ? sub.hi[1] : sub.lo[1]) = c[1];
            if (split[0]) (i & 2 ? sub.lo[0] : sub.hi[0]) = c[0];
            if (split[2]) (i & 1 ? sub.lo[2] : sub.hi[2]) = c[2];
            // Marks the children on the far side of an infinite centre. Their box was not
            // narrowed, so without this test they would repeat the triangles of the child that is
            // in use.
            bool outside = ((i & 4) && octree && !split[1]) || ((i & 2) && !split[0]) ||
                           ((i & 1) && !split[2]);
            std::vector<u16> in;
            // A triangle goes into each child its box meets, so the lists together can be longer
            // than ids.
            for (u16 id : ids) {
                if (!outside && overlaps(boxes[id], sub, octree)) in.push_back(id);
            }
            u16_(u16(i)); // any marker but the leaf mark
            node(sub, in, depth - 1);
        }
    }
};

stage_v3 sub(const stage_v3& a, const stage_v3& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

// A design list in group order (the whole list), and each group's run of
// it (count 0 and no address for a group without pieces).
stage_list<u8> design_list(layout& out, std::vector<stage_design_piece> pieces, size_t groups,
                           std::vector<stage_list<u8>>* runs) {
    // Sorting puts each group's pieces next to each other, so that a run can point into the one
    // list. The sort is stable, which keeps the given order within a group.
    std::stable_sort(
        pieces.begin(), pieces.end(),
        [](const stage_design_piece& a, const stage_design_piece& b) { return a.group < b.group; });
    stage_list<u8> all = {u32(pieces.size()), nullptr};
    all.items.addr = out.array(pieces);
    runs->assign(groups, stage_list<u8>{0, nullptr});
    for (size_t i = 0; i < pieces.size(); ++i) {
        // Checked before the group is used as an index into runs.
        if (pieces[i].group >= groups)
            throw std::invalid_argument("a design piece in no collision group");
        stage_list<u8>& run = (*runs)[pieces[i].group];
        // The first piece met of a group sets where its run begins. For pieces of groups 0, 0 and
        // 2 out of three groups, the runs are two pieces from the list's start, none with a null
        // address, and one piece from the third place.
        if (run.count++ == 0) run.items.addr = all.items.addr + u32(i * sizeof(stage_design_piece));
    }
    return all;
}

// The route from the start to a goal at a walking pace: the position runs
// straight there, the heading (rotation y, degrees from facing -z) turns
// towards the goal.
u32 design_route(layout& out, const stage_start& from, const stage_goal& to) {
    constexpr f32 PACE = 4; // units per second
    const f32 dx = to.pos[0] - from.pos[0], dy = to.pos[1] - from.pos[1];
    const f32 dz = to.pos[2] - from.pos[2];
    // From (0, 0.5, 8) to (0, 2, -17) is about 25.05 units, so the route takes about 6.26 seconds.
    // The floor of one second keeps the two position keys apart in time even when the goal is at
    // the start.
    const f32 time = std::max(std::sqrt(dx * dx + dy * dy + dz * dz) / PACE, 1.0f);
    group_anim a = {};
    // A goal straight towards -z gives 0 degrees and one straight towards +x gives -90. The line
    // is straight, so one key is enough for the heading.
    a.rot[1] = out.curve({{0, std::atan2(-dx, -dz) * 180 / f32(M_PI)}});
    for (int k = 0; k < 3; ++k)
        a.pos[k] = out.curve({{0, from.pos[k]}, {time, to.pos[k]}});
    return out.array(std::vector<group_anim>{a});
}

// What the file keeps of the floor's design: the plates and the walls with
// each group's runs of them and of its triangles (+104), a label for each
// group (+112), the routes to the first and the last goal (+120).
void write_design(layout& out, const StageBuilder& s, stagedef* def,
                  const std::vector<u32>& tris_at, const std::vector<u32>& label_at) {
    // Reads def->goals and the triangle offsets, so it must run after those are placed. It sets
    // addresses in def, so it must run before def itself is written into the image.
    const size_t groups = s.groups.size();
    std::vector<stage_list<u8>> plates, walls;
    stage_aux_a a = {};
    a.lists[0] = design_list(out, s.design_plates, groups, &plates);
    a.lists[1] = design_list(out, s.design_walls, groups, &walls);
    std::vector<stage_aux_a_row> rows(groups);
    std::vector<u32> labels;
    for (size_t i = 0; i < groups; ++i) {
        rows[i].lists[0] = plates[i];
        rows[i].lists[1] = walls[i];
        // Points at the triangles the collision header already uses, without a second copy.
        rows[i].lists[2] = {u32(s.groups[i].tris.size()), nullptr};
        rows[i].lists[2].items.addr = tris_at[i];
        // Three words make one label: the name's offset, the group's number and its triangle
        // count. The list's count below is therefore the number of groups and not of words.
        labels.insert(labels.end(), {label_at[i], u32(i), u32(s.groups[i].tris.size())});
    }
    a.lists[3] = {u32(rows.size()), nullptr};
    a.lists[3].items.addr = out.array(rows);
    def->aux_a.addr = out.array(std::vector<stage_aux_a>{a});
    def->unread112 = {u32(groups), nullptr};
    def->unread112.items.addr = out.array(labels);
    if (def->goals.count) {
        // Reads a goal back from the image by its place in the stage-wide list. The caller makes
        // sure there is at least one.
        const auto goal = [&](u32 i) {
            return out.get<stage_goal>(def->goals.items.addr + i * u32(sizeof(stage_goal)));
        };
        stage_aux_b b = {};
        b.anim_a.addr = design_route(out, s.start, goal(0));
        // With a single goal this is the same route as the one above, written a second time.
        b.anim_b.addr = design_route(out, s.start, goal(def->goals.count - 1));
        def->aux_b.addr = out.array(std::vector<stage_aux_b>{b});
    }
}

} // namespace

// Finds the normal from the turn order a, b, c, then the two turns that bring the plane frame's z
// axis onto it, then a third that lays the edge from a to b along the frame's x axis. Swapping b
// and c turns the triangle to face the other way. In the frame, vertex 2 is (length, 0) and vertex
// 3 has a positive y.
coli_tri coli_tri_build(const stage_v3& a, const stage_v3& b, const stage_v3& c, u16 surface) {
    stage_v3 e1 = sub(b, a), e2 = sub(c, a);
    stage_v3 n = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                  e1[0] * e2[1] - e1[1] * e2[0]};
    f32 len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // Written as a negation so that a length that is not a number is refused along with zero.
    if (!(len > 0)) throw std::invalid_argument("coli_tri_build: a triangle without area");
    for (f32& x : n)
        x /= len;
    coli_tri t = {};
    std::memcpy(t.v1, a.data(), sizeof t.v1);
    std::memcpy(t.normal, n.data(), sizeof t.normal);
    t.surface = surface;
    t.rot_y = ang_atan2(n[0], n[2]);
    // Negated because a positive turn about x tips the z axis downwards, while a normal with a
    // positive y needs it tipped up.
    t.rot_x = s16(-ang_atan2(n[1], std::sqrt(n[0] * n[0] + n[2] * n[2])));
    // rot_z is still 0 here, so this is the frame without its last turn. The angle at which b
    // shows up in it is the turn that is missing.
    load_plane_frame(t);
    vec3 p;
    vec3 vb = v3(b);
    mtx_a_rigid_inv_tf_point(&vb, &p);
    t.rot_z = ang_atan2(p.y, p.x);
    // The frame must be loaded again now that rot_z is known, for the corners are stored relative
    // to the finished frame.
    load_plane_frame(t);
    vec3 p2, p3, vc = v3(c);
    mtx_a_rigid_inv_tf_point(&vb, &p2);
    mtx_a_rigid_inv_tf_point(&vc, &p3);
    t.v2[0] = p2.x;
    // Vertex 2 lies on the x axis by construction. Storing 0 drops the small remainder left by the
    // rounded angles.
    t.v2[1] = 0;
    t.v3[0] = p3.x;
    t.v3[1] = p3.y;
    // Both edge normals point into the triangle. For vertex 2 at (4, 0) and vertex 3 at (0, 3),
    // the edge between them gets (-0.6, -0.8) and the edge from vertex 1 to vertex 3 gets (1, 0).
    // The edge along the x axis needs none worked out: the inside is towards positive y.
    unit2(-(t.v3[1] - t.v2[1]), t.v3[0] - t.v2[0], t.edge2_normal);
    unit2(t.v3[1], -t.v3[0], t.edge3_normal);
    return t;
}

// Writes a letter for the kind of tree and a zero byte, which keep the words after them on even
// offsets, then the root node and all below it. An id is a triangle's place in tris, so a finished
// stream fits only that list in that order. A negative depth lets the count of triangles decide.
std::vector<u8> stage_tree_stream(const std::vector<coli_tri>& tris, stage_tree_kind kind,
                                  s32 depth, f32 reach) {
    // The limit also keeps every id and every leaf's count plus one clear of the mark 0xffff.
    if (tris.size() > 0x7fff) throw std::invalid_argument("a group of more than 32767 triangles");
    std::vector<u8> out;
    bool octree = kind == stage_tree_kind::octree;
    out.push_back(octree ? 'O' : 'Q');
    out.push_back(0);
    std::vector<box> boxes;
    // Starts inside out, so that the first triangle's box replaces both ends.
    box all = {{INFINITY, INFINITY, INFINITY}, {-INFINITY, -INFINITY, -INFINITY}};
    std::vector<u16> ids;
    for (const coli_tri& t : tris) {
        vec3 v[3];
        tri_vertices(t, v);
        box b = {{v[0].x, v[0].y, v[0].z}, {v[0].x, v[0].y, v[0].z}};
        for (const vec3& p : v) {
            const f32 q[3] = {p.x, p.y, p.z};
            for (int k = 0; k < 3; ++k) {
                b.lo[k] = std::min(b.lo[k], q[k]);
                b.hi[k] = std::max(b.hi[k], q[k]);
            }
        }
        // A ball's centre finds the triangle from anywhere within its reach.
        for (int k = 0; k < 3; ++k) {
            b.lo[k] -= reach;
            b.hi[k] += reach;
            all.lo[k] = std::min(all.lo[k], b.lo[k]);
            all.hi[k] = std::max(all.hi[k], b.hi[k]);
        }
        ids.push_back(u16(boxes.size()));
        boxes.push_back(b);
    }
    // Without triangles the box would still be inside out, and the middle of its infinite ends is
    // not a number. The zero box gives a single empty leaf.
    if (tris.empty()) all = {{0, 0, 0}, {0, 0, 0}};
    // One level for each halving of the count until 16 or fewer remain, at most eight: 100
    // triangles go to 50, 25 and 12, which makes three levels.
    if (depth < 0) {
        depth = 0;
        for (size_t n = tris.size(); n > 16 && depth < 8; n /= 2)
            ++depth;
    }
    tree_writer w{out, boxes, octree, reach};
    w.node(all, ids, depth);
    return out;
}

void StageBuilder::add_floor(u32 g, f32 x0, f32 z0, f32 x1, f32 z1, f32 y, u16 surface) {
    add_slope(g, x0, z0, x1, z1, y, y, surface);
}

// Two triangles share the diagonal from (x0, z0) to (x1, z1). The normals come out upwards when x0
// < x1 and z0 < z1. A side of no length throws from coli_tri_build, and a group not yet added
// throws from at().
void StageBuilder::add_slope(u32 g, f32 x0, f32 z0, f32 x1, f32 z1, f32 y0, f32 y1, u16 surface) {
    // Height y0 at z0 rising to y1 at z1; normals point up.
    auto& t = groups.at(g).tris;
    t.push_back(coli_tri_build({x0, y0, z0}, {x0, y1, z1}, {x1, y1, z1}, surface));
    t.push_back(coli_tri_build({x0, y0, z0}, {x1, y1, z1}, {x1, y0, z0}, surface));
}

// Both triangles are wound the same way and share the diagonal from the first end's foot to the
// second end's top. Swapping the two ends makes the wall face the other way.
void StageBuilder::add_wall(u32 g, f32 x0, f32 z0, f32 x1, f32 z1, f32 y0, f32 y1, u16 surface) {
    auto& t = groups.at(g).tris;
    t.push_back(coli_tri_build({x0, y0, z0}, {x1, y0, z1}, {x1, y1, z1}, surface));
    t.push_back(coli_tri_build({x0, y0, z0}, {x1, y1, z1}, {x0, y1, z0}, surface));
}

// An upright face at x of height h, and a flat top from its upper edge to x + depth. Both h and
// depth must differ from 0, or a triangle without area throws.
void StageBuilder::add_step(u32 g, f32 x, f32 z0, f32 z1, f32 y, f32 h, f32 depth, u16 surface) {
    add_wall(g, x, z1, x, z0, y, y + h, surface);
    add_floor(g, x, z0, x + depth, z1, y + h, surface);
}

// Places everything in one pass and patches the reserved records as their contents become known.
// The order matters: model definitions come before the places that point to them, the stage-wide
// arrays before the groups' windows, and triangles and goals before the design.
std::vector<u8> StageBuilder::image() const {
    layout out;
    // Must be the first allocation: it puts the stagedef at offset 0, which is what frees 0 to
    // mean null elsewhere.
    u32 def_at = out.alloc(sizeof(stagedef));
    stagedef def = {};
    def.loop_start = loop_start;
    def.loop_end = loop_end;
    def.group_count = u32(groups.size());
    // Reserved as one block so that the headers lie side by side, while what they point to goes
    // behind them.
    u32 groups_at = out.alloc(groups.size() * sizeof(coli_header));
    def.groups.addr = groups_at;
    def.start.addr = out.array(std::vector<stage_start>{start});
    if (has_fallout) def.fallout_height.addr = out.array(std::vector<f32>{fallout_height});
    if (has_start2) def.start2.addr = out.array(std::vector<stage_start>{start2});

    // Model definitions with their levels and names.
    std::vector<stage_model_def> defs;
    std::vector<u32> first_name_at; // each definition's first level name
    for (const stage_model_def_desc& d : model_defs) {
        std::vector<stage_model_lod> lods;
        // 0 stands for a definition without levels. It can't be mistaken for a name, as no string
        // lies at offset 0.
        first_name_at.push_back(0);
        for (const stage_lod_desc& l : d.lods) {
            stage_model_lod lod = {};
            lod.name.addr = out.string(l.name);
            if (!first_name_at.back()) first_name_at.back() = lod.name.addr;
            lod.threshold = l.threshold;
            lods.push_back(lod);
        }
        stage_model_def md = {d.flags, u32(lods.size()), nullptr};
        md.lods.addr = out.array(lods);
        defs.push_back(md);
    }
    def.model_defs = list_of(out, defs);
    // Usable only once def.model_defs is placed, since it counts from that list's address.
    auto def_addr = [&](u32 index) {
        if (index >= defs.size())
            throw std::invalid_argument("a model definition index past the list");
        return def.model_defs.items.addr + index * u32(sizeof(stage_model_def));
    };

    // The stage-wide arrays the groups' lists are windows into.
    std::vector<stage_model_place> places;
    std::vector<ptr32<stage_model_def>> group_defs;
    std::vector<stage_effect_model> effects;
    std::vector<stage_wormhole> wormholes;
    std::vector<u32> first_place, first_def, first_effect, first_wormhole;
    for (const stage_group_desc& g : groups) {
        // Only the index of the group's first place is kept, as the array has no offset yet. The
        // same goes for the three lists below.
        first_place.push_back(u32(places.size()));
        for (const stage_place_desc& p : g.places) {
            stage_model_place mp = {};
            mp.def.addr = def_addr(p.def);
            std::copy(p.pos.begin(), p.pos.end(), mp.pos);
            std::copy(p.rot.begin(), p.rot.end(), mp.rot);
            mp.view_mask = p.view_mask;
            std::copy(p.scale.begin(), p.scale.end(), mp.scale);
            places.push_back(mp);
        }
        first_def.push_back(u32(group_defs.size()));
        for (u32 m : g.models) {
            ptr32<stage_model_def> w;
            w.addr = def_addr(m);
            group_defs.push_back(w);
        }
        first_effect.push_back(u32(effects.size()));
        for (const stage_effect_desc& e : g.effects) {
            stage_effect_model em = {};
            em.loop_start = e.loop_start;
            em.loop_end = e.loop_end;
            std::copy(e.pos.begin(), e.pos.end(), em.pos);
            std::copy(e.rot.begin(), e.rot.end(), em.rot);
            for (int i = 0; i < 8; ++i)
                em.curves[i] = out.curve(e.curves[i]);
            em.word0 = def_at; // nothing reads it; any offset in the image
            effects.push_back(em);
        }
        first_wormhole.push_back(u32(wormholes.size()));
        for (const stage_wormhole_desc& w : g.wormholes) {
            stage_wormhole sw = {};
            sw.flags = w.flags;
            std::copy(w.pos.begin(), w.pos.end(), sw.pos);
            std::copy(w.rot.begin(), w.rot.end(), sw.rot);
            sw.partner.addr = w.partner; // an index until the array is placed
            wormholes.push_back(sw);
        }
    }
    def.model_places = list_of(out, places);
    def.group_model_defs = list_of(out, group_defs);
    def.effect_models = list_of(out, effects);
    // Room is taken before any wormhole is written, so that a partner later in the array already
    // has an address. Partners count over the whole stage and not within a group: index 2 becomes
    // the array's offset plus two records.
    u32 worm_at = wormholes.empty() ? 0 : out.alloc(wormholes.size() * sizeof(stage_wormhole));
    for (size_t i = 0; i < wormholes.size(); ++i) {
        if (wormholes[i].partner.addr >= wormholes.size()) {
            throw std::invalid_argument("a wormhole partner index past the list");
        }
        wormholes[i].partner.addr =
            worm_at + wormholes[i].partner.addr * u32(sizeof(stage_wormhole));
        out.put(worm_at + u32(i * sizeof(stage_wormhole)), wormholes[i]);
    }
    def.wormholes = {u32(wormholes.size()), nullptr};
    def.wormholes.items.addr = worm_at;

    // Gives a group its stretch of a stage-wide array without copying it. A group with none gets a
    // null address, not one that points at its neighbour's items.
    auto window = [](auto all, u32 first, size_t count, size_t size) {
        decltype(all) w = {u32(count), nullptr};
        if (count) w.items.addr = all.items.addr + first * u32(size);
        return w;
    };

    std::vector<u32> tris_at;
    for (size_t i = 0; i < groups.size(); ++i) {
        const stage_group_desc& g = groups[i];
        coli_header h = {};
        std::copy(g.origin.begin(), g.origin.end(), h.origin);
        std::copy(g.rest_rot.begin(), g.rest_rot.end(), h.rest_rot);
        h.flags = g.flags;
        if (any_curve(g.anim)) {
            group_anim a = {};
            for (int k = 0; k < 3; ++k) {
                // The six curves are the three rotations followed by the three positions.
                a.rot[k] = out.curve(g.anim[k]);
                a.pos[k] = out.curve(g.anim[3 + k]);
            }
            h.anim.addr = out.array(std::vector<group_anim>{a});
        }
        std::copy(g.conveyor.begin(), g.conveyor.end(), h.conveyor);
        h.tris.addr = out.array(g.tris);
        tris_at.push_back(h.tris.addr);
        // A stream supplied with the group is used as it is, and the tree kind is then not looked
        // at. With neither a stream nor a kind, the header's tree address stays 0.
        std::vector<u8> stream = g.tree_stream;
        if (stream.empty() && g.tree != stage_tree_kind::none) {
            stream = stage_tree_stream(g.tris, g.tree, g.tree_depth);
        }
        if (!stream.empty()) {
            // The stream is a run of 16-bit words with floats between them, so it is aligned to 2.
            // The data pointer is fetched after alloc, which may have moved the storage.
            h.tree.addr = out.alloc(stream.size(), 2);
            std::memcpy(out.b.data() + h.tree.addr, stream.data(), stream.size());
        }
        h.goals = list_of(out, g.goals);
        h.bumpers = list_of(out, g.bumpers);
        h.bars = list_of(out, g.bars);
        h.bananas = list_of(out, g.bananas);
        h.cones = list_of(out, g.cones);
        h.spheres = list_of(out, g.spheres);
        h.cylinders = list_of(out, g.cylinders);
        h.fallout_boxes = list_of(out, g.fallout_boxes);
        h.model_places =
            window(def.model_places, first_place[i], g.places.size(), sizeof(stage_model_place));
        h.model_defs = window(def.group_model_defs, first_def[i], g.models.size(), 4);
        h.effect_models = window(def.effect_models, first_effect[i], g.effects.size(),
                                 sizeof(stage_effect_model));
        h.anim_id = g.anim_id;
        h.coli_mask = g.coli_mask;
        h.draw_mask = g.draw_mask;
        h.switches = list_of(out, g.switches);
        h.ref_points = list_of(out, g.ref_points);
        h.seesaw_sensitivity = g.seesaw[0];
        h.seesaw_friction = g.seesaw[1];
        h.seesaw_spring = g.seesaw[2];
        h.wormholes =
            window(def.wormholes, first_wormhole[i], g.wormholes.size(), sizeof(stage_wormhole));
        h.initial_play_state = g.initial_play_state;
        h.loop_start = g.loop_start;
        h.loop_end = g.loop_end;
        if (g.has_scroll) h.scroll.addr = out.array(std::vector<tex_scroll>{g.scroll});
        // Written last, when every address in the header is known.
        out.put(groups_at + u32(i * sizeof(coli_header)), h);
    }

    // Goals of the whole stage: every group's, in group order.
    std::vector<stage_goal> goals;
    for (const stage_group_desc& g : groups)
        goals.insert(goals.end(), g.goals.begin(), g.goals.end());
    def.goals = list_of(out, goals);

    // Serves the background and the foreground lists alike. Names, curves and parts go into the
    // image while recs is gathered, and the records follow together in one array.
    auto objects = [&](const std::vector<stage_object_desc>& list) {
        std::vector<bg_object> recs;
        for (const stage_object_desc& o : list) {
            bg_object r = {};
            r.flags = o.flags;
            r.name.addr = out.string(o.name);
            std::copy(o.pos.begin(), o.pos.end(), r.pos);
            std::copy(o.rot.begin(), o.rot.end(), r.rot);
            std::copy(o.scale.begin(), o.scale.end(), r.scale);
            r.anim_mode = o.anim_mode;
            r.fade = o.fade;
            if (any_curve(o.anim)) {
                bg_anim a = {};
                a.loop_start = o.loop_start;
                a.loop_end = o.loop_end;
                for (int k = 0; k < 11; ++k)
                    a.curves[k] = out.curve(o.anim[k]);
                r.anim.addr = out.array(std::vector<bg_anim>{a});
            }
            // The extra record is written only when it has something to hold. Otherwise its
            // address stays 0.
            if (!o.frame_parts.empty() || !o.billboard_parts.empty() || o.has_scroll) {
                bg_object_extra x = {};
                x.frame_count = s32(o.frame_parts.size());
                x.billboard_count = s32(o.billboard_parts.size());
                if (!o.frame_parts.empty()) x.frames.addr = out.array(o.frame_parts);
                if (!o.billboard_parts.empty()) x.billboards.addr = out.array(o.billboard_parts);
                if (o.has_scroll)
                    x.scroll.addr = out.array(std::vector<f32>{o.scroll[0], o.scroll[1]});
                r.extra.addr = out.array(std::vector<bg_object_extra>{x});
            }
            recs.push_back(r);
        }
        return list_of(out, recs);
    };
    def.bg_objects = objects(bg_objects);
    def.fg_objects = objects(fg_objects);
    def.props = list_of(out, props);
    def.guest_places = list_of(out, guest_places);
    def.switches = list_of(out, switches);
    if (any_curve(fog_anim)) {
        fog_anim_record f = {};
        for (int k = 0; k < 6; ++k)
            f.curves[k] = out.curve(fog_anim[k]);
        def.fog_anim.addr = out.array(std::vector<fog_anim_record>{f});
    }
    // A negative kind means no fog settings. The kind takes the first byte of a zeroed word.
    if (fog_kind >= 0) {
        u32 at = out.alloc(4);
        out.b[at] = u8(fog_kind);
        def.fog_settings.addr = at;
    }
    if (any_curve(light_anim)) {
        light_anim_record l = {};
        for (int k = 0; k < 3; ++k)
            l.dir[k] = out.curve(light_anim[k]);
        def.light_anims = list_of(out, std::vector<light_anim_record>{l});
    }
    if (has_design) {
        // A group is labelled with the name of the model drawn in its
        // frame, or of its number when it has none.
        std::vector<u32> label_at;
        for (size_t i = 0; i < groups.size(); ++i) {
            const std::vector<u32>& m = groups[i].models;
            // at() can't fail for the first model here, because def_addr has already refused any
            // index past the list.
            u32 at = m.empty() ? 0 : first_name_at.at(m[0]);
            if (!at) at = out.string("group " + std::to_string(i));
            label_at.push_back(at);
        }
        write_design(out, *this, &def, tris_at, label_at);
    }
    // Fills the room reserved at the start, after the last change to def.
    out.put(def_at, def);
    // Takes no room but pads the image with zeros to a multiple of 32, from 1000 bytes to 1024 for
    // instance.
    out.alloc(0, 32);
    return out.b;
}

// The offsets count within the unpacked image, not within the packed bytes returned here.
std::vector<u8> StageBuilder::file() const {
    return lz_pack(image());
}

// Pads the number to three digits: 7 gives STAGE007.lz and 892 gives STAGE892.lz.
std::string stage_file_name(s32 stage) {
    char name[32];
    std::snprintf(name, sizeof name, "STAGE%03d.lz", stage);
    return name;
}

StageBuilder stage_make_demo(s32 stage) {
    StageBuilder s;
    s.start = {{0, 0.5f, 8}, {0, s16(0x8000), 0}, 0};
    s.fallout_height = -10;
    // The group must exist before the add_ calls, which look it up with at().
    s.groups.resize(1);
    s.add_floor(0, -6, -10, 6, 10, 0);
    // Falls from height 2 at z = -18 to 0 at z = -10, where it meets the floor's edge.
    s.add_slope(0, -6, -18, 6, -10, 2, 0);
    s.add_wall(0, 6, 10, 6, -18, 0, 2);
    s.add_wall(0, -6, -18, -6, 10, 0, 2);
    // A low block over x from -6 to -2 and z from 10 to 14, starting at the floor's other edge.
    s.add_step(0, -6, 10, 14, 0, 0.5f, 4);
    // The reference holds only while s.groups isn't resized, so further groups would have to be
    // added before it is taken.
    stage_group_desc& g = s.groups[0];
    g.goals.push_back({{0, 2, -17}, {0, 0, 0}, 0, 0});
    g.bananas.push_back({{0, 0.5f, 2}, 0, 0});
    g.bananas.push_back({{2, 0.5f, 0}, 0, 0});
    g.bananas.push_back({{-2, 0.5f, -4}, 1, 0});
    g.bumpers.push_back({{3, 0, -6}, {0, 0, 0}, 0, {1, 1, 1}});
    g.ref_points.push_back({{0, 0, -4}, 24});
    // The floor model: stage 1's model file holds it; other stages draw
    // nothing of their own.
    (void)stage; // every demo stage has the same layout
    s.model_defs.push_back({0, {{"demo_plate", 0}}});
    // An index into model_defs, here the definition added just above. The group's place in drawing
    // and its label in a design both go by it.
    g.models.push_back(0);
    s.fog_kind = 4;
    return s;
}
