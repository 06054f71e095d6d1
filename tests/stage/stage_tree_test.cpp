// Spatial trees: routing of points to cells (ties, NaN, both kinds), lists
// absent or empty, the leaf marker rule, and trees the writer builds checked
// against the triangles they hold.
#include "core/math/math_mtx.h"
#include "core/os/game_rand.h"
#include "core/util/image_reloc.h"
#include "stage/stage_coli.h"
#include "stage/stage_fixture.h"
#include "stage/stage_tree.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace {

struct stream {
    std::vector<u8> b;
    stream& u16_(u16 v) {
        b.push_back(u8(v));
        b.push_back(u8(v >> 8));
        return *this;
    }
    stream& f32_(f32 v) {
        u8 x[4];
        std::memcpy(x, &v, 4);
        b.insert(b.end(), x, x + 4);
        return *this;
    }
    // A leaf whose list is {index, end mark}, or no list for index < 0.
    stream& leaf(int index, int axes) {
        if (index < 0) {
            u16_(0xffff);
        } else {
            u16_(2).u16_(u16(index)).u16_(0xffff);
        }
        for (int i = 0; i < axes; ++i)
            f32_(0);
        return u16_(0xffff);
    }
};

class StageTreeTest : public test_support::stage_heap_test {
  protected:
    stage_tree* build(const std::vector<u8>& bytes, u32 tri_count = 100) {
        u8* image = place(bytes);
        reloc_begin(&img_, "STAGE001.lz", image, u32(bytes.size()));
        stage_tree_source src = {&img_, bytes.size(), tri_count};
        stage_tree* t = stage_tree_build(&src, 0);
        trees_.push_back(t);
        return t;
    }
    void TearDown() override {
        for (stage_tree* t : trees_)
            stage_tree_free(t);
        test_support::stage_heap_test::TearDown();
    }
    static int first(const u16* list) { return list ? int(list[0]) : -1; }

    reloc_image img_;
    std::vector<stage_tree*> trees_;
};

// An octree whose root splits at (1, 2, 3) into eight leaves listing their
// own child index; the markers before children 2 to 8 are 0xffff.
std::vector<u8> octree_of_eight() {
    stream s;
    s.u16_('O').u16_(0xffff).f32_(1).f32_(2).f32_(3);
    for (int i = 0; i < 8; ++i)
        s.u16_(i == 0 ? 0 : 0xffff).leaf(i, 3);
    return s.b;
}

TEST_F(StageTreeTest, OctreeRoutesTiesAndNaNToTheirSides) {
    stage_tree* t = build(octree_of_eight());
    const f32 nan = std::nanf("");
    struct probe {
        f32 x, y, z;
        int child;
    } const probes[] = {
        {0, 3, 0, 0},   {0, 1, 0, 4}, {2, 3, 0, 2},
        {0, 3, 4, 1},   {2, 1, 4, 7}, {1, 2, 3, 0}, // on the centre: every side without its bit
        {nan, 3, 0, 2},                             // NaN x: the side with bit 2
        {0, nan, 0, 0},                             // NaN y: the side without bit 4
        {0, 3, nan, 1},
    };
    for (const probe& p : probes) {
        EXPECT_EQ(first(octree_find(t, p.x, p.y, p.z)), p.child)
            << p.x << ", " << p.y << ", " << p.z;
    }
}

TEST_F(StageTreeTest, QuadtreeIgnoresHeight) {
    stream s;
    s.u16_('Q').u16_(0xffff).f32_(1).f32_(3);
    for (int i = 0; i < 4; ++i)
        s.u16_(0).leaf(i, 2);
    stage_tree* t = build(s.b);
    for (f32 y : {-1e9f, 0.0f, 1e9f, std::nanf("")}) {
        EXPECT_EQ(first(quadtree_find(t, 0, y, 0)), 0);
        EXPECT_EQ(first(quadtree_find(t, 2, y, 4)), 3);
        EXPECT_EQ(first(quadtree_find(t, 1, y, 3)), 0);
    }
}

TEST_F(StageTreeTest, LeafRootsAndMissingLists) {
    stream with_list, without_list, inner_list;
    with_list.u16_('Q').leaf(7, 2);
    without_list.u16_('O').leaf(-1, 3);
    // An inner node's own list is read but never returned.
    inner_list.u16_('Q').u16_(2).u16_(9).u16_(0xffff).f32_(0).f32_(0);
    for (int i = 0; i < 4; ++i)
        inner_list.u16_(1).leaf(-1, 2);
    EXPECT_EQ(first(stage_tree_find(build(with_list.b), 1e6f, 0, -1e6f)), 7);
    EXPECT_EQ(stage_tree_find(build(without_list.b), 0, 0, 0), nullptr);
    EXPECT_EQ(stage_tree_find(build(inner_list.b), 5, 0, 5), nullptr);
    EXPECT_EQ(stage_tree_find(nullptr, 0, 0, 0), nullptr);
}

// Every triangle under a random point of it is in the list of the cell.
TEST_F(StageTreeTest, WrittenTreesListEveryTriangleAtItsPoints) {
    game_srand(7);
    std::vector<coli_tri> tris;
    std::vector<std::array<stage_v3, 3>> corners;
    auto r = [] { return f32(game_rand() % 2000) / 10.0f - 100.0f; };
    while (tris.size() < 300) {
        stage_v3 a = {r(), r() / 4, r()};
        stage_v3 b = {a[0] + r() / 10, a[1] + r() / 20, a[2] + r() / 10};
        stage_v3 c = {a[0] + r() / 10, a[1] + r() / 20, a[2] + r() / 10};
        try {
            tris.push_back(coli_tri_build(a, b, c));
            corners.push_back({a, b, c});
        } catch (const std::invalid_argument&) {
        }
    }
    for (stage_tree_kind kind : {stage_tree_kind::octree, stage_tree_kind::quadtree}) {
        stage_tree* t = build(stage_tree_stream(tris, kind, 4), u32(tris.size()));
        for (size_t i = 0; i < tris.size(); ++i) {
            f32 u = f32(game_rand() % 100) / 200.0f, v = f32(game_rand() % 100) / 200.0f;
            stage_v3 p;
            for (int k = 0; k < 3; ++k)
                p[k] = corners[i][0][k] + u * (corners[i][1][k] - corners[i][0][k]) +
                       v * (corners[i][2][k] - corners[i][0][k]);
            const u16* list = stage_tree_find(t, p[0], p[1], p[2]);
            ASSERT_NE(list, nullptr);
            bool found = false;
            for (; s16(*list) >= 0; ++list)
                found |= *list == i;
            EXPECT_TRUE(found) << "triangle " << i;
        }
    }
}

TEST_F(StageTreeTest, FreeingATreeGivesBackEveryNode) {
    std::vector<u8> bytes = octree_of_eight();
    u8* image = place(bytes);
    reloc_begin(&img_, "STAGE001.lz", image, u32(bytes.size()));
    stage_tree_source src = {&img_, bytes.size(), 8};
    s32 before = OSCheckHeap(heap_);
    stage_tree* t = stage_tree_build(&src, 0);
    EXPECT_LE(OSCheckHeap(heap_), before - s32(9 * sizeof(stage_tree)));
    stage_tree_free(t);
    EXPECT_EQ(OSCheckHeap(heap_), before);
}

TEST(ColiTriBuild, ThePlaneFrameHoldsTheTriangle) {
    const stage_v3 cases[][3] = {
        {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}},   // a floor facing up
        {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}},   // a wall facing +z
        {{2, 1, -3}, {5, 2, -1}, {1, 4, 0}}, // any slant
        {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}},   // a ceiling facing down
    };
    for (const auto& c : cases) {
        coli_tri t = coli_tri_build(c[0], c[1], c[2]);
        EXPECT_EQ(t.v2[1], 0.0f);
        EXPECT_GT(t.v3[1], 0.0f);
        // The edge normals point into the triangle: its centroid is inside.
        f32 gx = (t.v2[0] + t.v3[0]) / 3, gy = (t.v2[1] + t.v3[1]) / 3;
        EXPECT_GT((gx - t.v2[0]) * t.edge2_normal[0] + (gy - t.v2[1]) * t.edge2_normal[1], 0);
        EXPECT_GT((gx - t.v3[0]) * t.edge3_normal[0] + (gy - t.v3[1]) * t.edge3_normal[1], 0);
        // Lengths in the plane frame are the triangle's own.
        auto dist = [](const stage_v3& a, const stage_v3& b) {
            return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
        };
        EXPECT_NEAR(t.v2[0], dist(c[0], c[1]), 1e-3);
        EXPECT_NEAR(std::hypot(t.v3[0], t.v3[1]), dist(c[0], c[2]), 1e-3);
        EXPECT_NEAR(std::hypot(t.v3[0] - t.v2[0], t.v3[1]), dist(c[1], c[2]), 1e-3);
    }
}

// The writer's own depth on a wide, low field of tilted quads: the cells are
// halved across the field only, yet every point, inside the field or beyond
// it, above or below, finds every triangle whose box grown by the reach holds
// it, and no list carries more than a small neighbourhood.
TEST_F(StageTreeTest, WrittenTreesOfAWideFieldListTheTrianglesWithinReach) {
    StageBuilder s;
    s.groups.resize(1);
    for (int x = 0; x < 40; ++x)
        for (int z = 0; z < 20; ++z)
            s.add_slope(0, f32(x), f32(z), f32(x + 1), f32(z + 1), f32((x * 7 + z * 3) % 5) * 0.1f,
                        f32((x * 3 + z * 7) % 5) * 0.1f);
    const std::vector<coli_tri>& tris = s.groups[0].tris;
    std::vector<std::array<f32, 6>> boxes;
    for (const coli_tri& t : tris) {
        f32 lo[3], hi[3];
        mtx m;
        coli_tri_plane_frame(&t, &m);
        const vec3 local[3] = {{0, 0, 0}, {t.v2[0], t.v2[1], 0}, {t.v3[0], t.v3[1], 0}};
        for (int c = 0; c < 3; ++c) {
            vec3 w;
            mtx_a_from_mtx(&m);
            mtx_a_tf_point(&local[c], &w);
            const f32 p[3] = {w.x, w.y, w.z};
            for (int k = 0; k < 3; ++k) {
                lo[k] = c ? std::min(lo[k], p[k]) : p[k];
                hi[k] = c ? std::max(hi[k], p[k]) : p[k];
            }
        }
        boxes.push_back({lo[0] - 0.999f, lo[1] - 0.999f, lo[2] - 0.999f, hi[0] + 0.999f,
                         hi[1] + 0.999f, hi[2] + 0.999f});
    }
    game_srand(11);
    auto r = [](f32 lo, f32 hi) { return lo + (hi - lo) * f32(game_rand() % 10000) / 10000.0f; };
    for (stage_tree_kind kind : {stage_tree_kind::octree, stage_tree_kind::quadtree}) {
        stage_tree* t = build(stage_tree_stream(tris, kind, -1), u32(tris.size()));
        size_t longest = 0;
        for (int i = 0; i < 4000; ++i) {
            f32 p[3] = {r(-3, 43), r(-4, 4), r(-3, 23)};
            const u16* list = stage_tree_find(t, p[0], p[1], p[2]);
            ASSERT_NE(list, nullptr);
            std::vector<bool> listed(tris.size());
            size_t n = 0;
            for (; s16(*list) >= 0; ++list, ++n)
                listed[*list] = true;
            longest = std::max(longest, n);
            for (size_t k = 0; k < tris.size(); ++k) {
                const std::array<f32, 6>& b = boxes[k];
                bool within = p[0] >= b[0] && p[0] <= b[3] && p[1] >= b[1] && p[1] <= b[4] &&
                              p[2] >= b[2] && p[2] <= b[5];
                if (within) {
                    ASSERT_TRUE(listed[k]) << "triangle " << k << " point " << i;
                }
            }
        }
        EXPECT_LE(longest, 60u); // a few quads around the cell, not a stripe of the field
    }
}

// The box a lookup gives back holds exactly the points of its leaf: points
// drawn inside it, on its upper x and z faces and its lower y face (where
// ties go) find the same list as the point that asked; stepping just past a
// finite face leaves the box. Includes the hand-made tree's centre ties.
TEST_F(StageTreeTest, TheLeafBoxOfALookupKeepsItsList) {
    StageBuilder s;
    s.groups.resize(1);
    for (int x = 0; x < 24; ++x)
        for (int z = 0; z < 12; ++z)
            s.add_slope(0, f32(x), f32(z), f32(x + 1), f32(z + 1), f32((x + z) % 4) * 0.5f,
                        f32((x * 3 + z) % 4) * 0.5f);
    game_srand(2526);
    auto r = [](f32 lo, f32 hi) { return lo + (hi - lo) * f32(game_rand() % 10000) / 10000.0f; };
    const f32 inf = INFINITY;
    const u32 n = u32(s.groups[0].tris.size());
    const stage_tree* trees[] = {
        build(stage_tree_stream(s.groups[0].tris, stage_tree_kind::octree, -1), n),
        build(stage_tree_stream(s.groups[0].tris, stage_tree_kind::quadtree, -1), n),
        build(octree_of_eight())};
    for (const stage_tree* t : trees) {
        for (int i = 0; i < 2000; ++i) {
            f32 p[3] = {r(-3, 27), r(-3, 5), r(-3, 15)};
            if (i % 7 == 0) p[0] = 1, p[1] = 2, p[2] = 3; // the hand-made tree's ties
            stage_tree_cell cell;
            const stage_tree* leaf = stage_tree_find_cell(t, p[0], p[1], p[2], &cell);
            const u16* list = leaf ? leaf->list : nullptr;
            ASSERT_EQ(list, stage_tree_find(t, p[0], p[1], p[2]));
            ASSERT_TRUE(stage_tree_cell_holds(cell, p[0], p[1], p[2])) << i;
            for (int k = 0; k < 8; ++k) {
                f32 q[3];
                for (int a = 0; a < 3; ++a) {
                    f32 lo = std::max(cell.lo[a], p[a] - 4), hi = std::min(cell.hi[a], p[a] + 4);
                    q[a] = r(lo, hi);
                }
                if (k == 1) q[0] = cell.hi[0] < inf ? cell.hi[0] : q[0];
                if (k == 2) q[2] = cell.hi[2] < inf ? cell.hi[2] : q[2];
                if (k == 3) q[1] = cell.lo[1] > -inf ? cell.lo[1] : q[1];
                if (!stage_tree_cell_holds(cell, q[0], q[1], q[2])) continue; // a lower x face
                ASSERT_EQ(stage_tree_find(t, q[0], q[1], q[2]), list) << i << " " << k;
            }
            for (int a = 0; a < 3; ++a) {
                f32 q[3] = {p[0], p[1], p[2]};
                if (cell.hi[a] < inf) {
                    q[a] = std::nextafter(cell.hi[a], inf);
                    EXPECT_FALSE(stage_tree_cell_holds(cell, q[0], q[1], q[2]));
                }
            }
        }
    }
    EXPECT_FALSE(stage_tree_cell_holds({{-inf, -inf, -inf}, {inf, inf, inf}}, NAN, 0, 0));
}

} // namespace
