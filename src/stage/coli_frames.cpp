/*
 * Precomputes collision data for one stage at a time: a plane frame and edge angles for each
 * listed triangle, and the leaf lists packed four triangles wide. coli_frames_build fills the
 * shared table, and coli_frames_of hands out pointers into it for one group, or an empty result
 * when there is nothing to use. With those, coli_frames_leaf finds the leaf for a point through a
 * small memo, and coli_frames_new_stamp supplies values for the per-triangle marks. The pointers
 * hold only until the next build or clear.
 */
#include "stage/coli_frames.h"

#include "core/math/math_angle.h"

#include "stage/coli_lanes.h"
#include "stage/stage_coli.h"
#include "stage/stage_tree.h"
#include "stage/stcoli.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

// Switching this off makes coli_frames_of return empty results; the table itself stays built.
bool coli_frames_enabled = true;

namespace {

// plane and marks have one element per listed triangle and edge_turn has three. An empty plane
// means the group has no precomputed data.
struct group_frames {
    std::vector<mtx> plane;
    std::vector<s16> edge_turn;
    std::vector<coli_face4> leaves;
    // 0 is unmarked, as coli_frames_new_stamp never returns it.
    std::vector<u32> marks;
    coli_leaf_memo memo = {};
};
struct frame_table {
    const stagedef* stage = nullptr;
    std::vector<group_frames> groups;
    u32 stamp = 0;
};
frame_table table;

// One past the highest triangle index any list of the tree names.
void forget_slots(stage_tree* node) {
    if (!node) return;
    // A slot left from an earlier build would make pack_leaves take the leaf for a shared one and
    // refuse it.
    node->slot = STAGE_TREE_NO_SLOT;
    for (stage_tree* c : node->child)
        forget_slots(c);
}

// Packs the list of every leaf under node; false when a leaf already has a
// slot (a tree that two groups share, whose packs could serve only one) or
// lists a triangle twice (whose second test must see the first one's mark).
bool pack_leaves(stage_tree* node, const coli_tri* tris, const mtx* frames,
                 std::vector<coli_face4>& out, std::vector<u32>& seen) {
    if (!node) return true;
    if (!node->child[0]) {
        // A negative entry ends a list, so a leaf that starts with one is empty and gets no slot.
        if (!node->list || s16(node->list[0]) < 0) return true;
        if (node->slot != STAGE_TREE_NO_SLOT) return false;
        node->slot = u32(out.size());
        u32 lane = 0;
        for (const u16* e = node->list; s16(*e) >= 0; ++e, ++lane) {
            // seen holds the last leaf's slot plus one, so 0 can mean not seen yet. Slots differ
            // between leaves, so the array needs no clearing from one leaf to the next.
            if (seen[*e] == node->slot + 1) return false;
            seen[*e] = node->slot + 1;
            if (lane % 4 == 0) out.push_back(coli_face4{});
            coli_face4& p = out.back();
            u32 k = lane % 4;
            p.tri[k] = *e;
            p.lanes = u16(k + 1);
            const coli_tri& t = tris[*e];
            const mtx& m = frames[*e];
            for (s32 a = 0; a < 3; ++a) {
                p.v1[a][k] = t.v1[a];
                p.n[a][k] = t.normal[a];
                for (s32 b = 0; b < 3; ++b)
                    p.rot[a][b][k] = m[a][b];
            }
            for (s32 a = 0; a < 2; ++a) {
                p.v2[a][k] = t.v2[a];
                p.v3[a][k] = t.v3[a];
                p.edge2_normal[a][k] = t.edge2_normal[a];
                p.edge3_normal[a][k] = t.edge3_normal[a];
            }
        }
        // Each pack stores how many packs remain in its leaf, itself included. A list of six
        // triangles makes two packs, with lanes 4 and 2 and packs 2 and 1.
        for (size_t k = node->slot; k < out.size(); ++k)
            out[k].packs = u16(std::min<size_t>(out.size() - k, 0xffff));
        return true;
    }
    for (stage_tree* c : node->child)
        if (!pack_leaves(c, tris, frames, out, seen)) return false;
    return true;
}

// True when every frame's origin is its vertex 1, as the packs assume.
bool origins_are_vertices(const coli_tri* tris, const mtx* frames, u32 n) {
    // The comparison is by bytes, so even 0.0 against -0.0 counts as a difference and the group
    // goes without packs.
    for (u32 i = 0; i < n; ++i)
        if (std::memcmp(frames[i][3], tris[i].v1, sizeof tris[i].v1) != 0) return false;
    return true;
}

// True when the listed parts of two groups' triangle arrays overlap: their
// marks are then one and the same bit and cannot be kept apart per group.
bool listed_ranges_overlap(const stagedef* stage) {
    std::vector<std::pair<uintptr_t, uintptr_t>> spans;
    for (u32 g = 0; g < stage->group_count; ++g) {
        const coli_header& h = stage->groups[g];
        u32 n = h.tris.get() ? stage_tree_listed_end(h.tree.get()) : 0;
        if (n) {
            auto at = reinterpret_cast<uintptr_t>(h.tris.get());
            spans.push_back({at, at + n * sizeof(coli_tri)});
        }
    }
    std::sort(spans.begin(), spans.end());
    // After sorting by start address, any overlap shows up between some pair of neighbours. Ranges
    // that merely touch do not count.
    for (size_t i = 1; i < spans.size(); ++i)
        if (spans[i].first < spans[i - 1].second) return true;
    return false;
}

} // namespace

void coli_frames_build(stagedef* stage) {
    coli_frames_clear();
    if (!stage) return;
    // This pass covers every group before the overlap test, so old slots and mark bits are gone
    // even when the build stops there.
    for (u32 g = 0; g < stage->group_count; ++g) {
        coli_header& h = stage->groups[g];
        forget_slots(h.tree.get());
        coli_tri* tris = h.tris.get();
        if (!tris) continue;
        u32 n = stage_tree_listed_end(h.tree.get());
        for (u32 i = 0; i < n; ++i)
            tris[i].surface &= u16(~COLI_TRI_MARK);
    }
    // table.stage is still null here, so coli_frames_of returns empty results for this stage.
    if (listed_ranges_overlap(stage)) return;
    table.stage = stage;
    table.groups.resize(stage->group_count);
    for (u32 g = 0; g < stage->group_count; ++g) {
        coli_header& h = stage->groups[g];
        const coli_tri* tris = h.tris.get();
        if (!tris) continue;
        u32 n = stage_tree_listed_end(h.tree.get());
        group_frames& frames = table.groups[g];
        frames.plane.resize(n);
        frames.edge_turn.resize(3 * size_t(n));
        frames.marks.assign(n, 0);
        static const f32 up[2] = {0.0f, 1.0f};
        for (u32 i = 0; i < n; ++i) {
            coli_tri_plane_frame(&tris[i], &frames.plane[i]);
            // The first edge has no stored normal; the fixed direction (0, 1) stands in and gives
            // a turn of 0.
            frames.edge_turn[3 * i] = coli_edge_turn(up);
            frames.edge_turn[3 * i + 1] = coli_edge_turn(tris[i].edge2_normal);
            frames.edge_turn[3 * i + 2] = coli_edge_turn(tris[i].edge3_normal);
        }
        // Without packs the group's leaves keep no slot and are walked one
        // triangle at a time.
        std::vector<u32> seen(n, 0);
        if (!COLI_LANES || !origins_are_vertices(tris, frames.plane.data(), n) ||
            !pack_leaves(h.tree.get(), tris, frames.plane.data(), frames.leaves, seen)) {
            // pack_leaves may fail halfway, with some leaves already holding slots into
            // frames.leaves, so both are dropped together. When the tree is shared with an earlier
            // group, that group loses its slots too.
            forget_slots(h.tree.get());
            frames.leaves.clear();
        }
    }
}

void coli_frames_clear() {
    table.stage = nullptr;
    table.groups.clear();
    table.groups.shrink_to_fit();
}

coli_tri_frames coli_frames_of(const stagedef* stage, u32 group) {
    // Stages are told apart by address, so the table must be cleared or rebuilt before another
    // stage reuses the same memory.
    if (!coli_frames_enabled || !stage || stage != table.stage || group >= table.groups.size())
        return {};
    group_frames& frames = table.groups[group];
    if (frames.plane.empty()) return {};
    return {frames.plane.data(), frames.edge_turn.data(), frames.leaves.data(), frames.marks.data(),
            &frames.memo};
}

const stage_tree* coli_frames_leaf(const coli_tri_frames& f, const stage_tree* root, f32 x, f32 y,
                                   f32 z, stage_tree_cell* cell) {
    // The memo is searched without looking at root, so f and root must belong to the same group.
    coli_leaf_memo& m = *f.memo;
    for (u32 k = 0; k < coli_leaf_memo::SIZE; ++k) {
        if (m.leaf[k] && stage_tree_cell_holds(m.cell[k], x, y, z)) {
            *cell = m.cell[k];
            return m.leaf[k];
        }
    }
    const stage_tree* leaf = stage_tree_find_cell(root, x, y, z, cell);
    if (leaf) {
        // Entries are replaced in turn, the oldest first. A failed search is not remembered.
        u32 k = m.next++ % coli_leaf_memo::SIZE;
        m.leaf[k] = leaf;
        m.cell[k] = *cell;
    }
    return leaf;
}

u32 coli_frames_new_stamp() {
    // When the counter wraps from 0xFFFFFFFF to 0, marks from long ago could match new stamps, so
    // all are zeroed and counting restarts at 1.
    if (++table.stamp == 0) {
        for (group_frames& g : table.groups)
            std::fill(g.marks.begin(), g.marks.end(), 0u);
        table.stamp = 1;
    }
    return table.stamp;
}

s16 coli_edge_turn(const f32 m[2]) {
    return s16(-ang_atan2(m[0], m[1]));
}
