#include "platform/gs/vu1/vu1.h"
#include "platform/gs/vu1/vu1_program.h"
#include "platform/gs/vu1/vu1_vertex.h"

#include "platform/gs/dma/gs_path.h"
#include "platform/gs/gs_regs.h"
#include "support/gif_capture.h"

#include <bit>
#include <cstring>
#include <random>
#include <gtest/gtest.h>
#include <vector>

namespace {

using test_support::gif_capture;

constexpr u32 TOP = 0x134;
constexpr u32 P = VU1_ATTR_POSITION, N = VU1_ATTR_NORMAL, C = VU1_ATTR_COLOUR0, T0 = VU1_ATTR_TEX0,
              MI = VU1_ATTR_MTX_INDEX;

struct vec {
    f32 x, y, z;
};

void put(u32 qw, f32 x, f32 y, f32 z, f32 w) {
    const f32 v[4] = {x, y, z, w};
    std::memcpy(vu1_mem[qw], v, 16);
    vu1_mem_width[qw] = 32;
}
void put_words(u32 qw, u32 x, u32 y, u32 z, u32 w) {
    const u32 v[4] = {x, y, z, w};
    std::memcpy(vu1_mem[qw], v, 16);
}
void put_identity(u32 addr) {
    for (u32 i = 0; i < 4; ++i)
        put(addr + i, i == 0, i == 1, i == 2, i == 3);
}

// A small view of the world: the position matrices and the clip matrix are
// identities, so clip space is the model's space with w = 1 (inside the
// guard band for |x|, |y|, |z| <= 1), and the screen matrix maps it to
// (2048 + 100 x, 2048 + 100 y) with depth 5000 - 1000 z.
class Vu1Test : public testing::Test {
  protected:
    void SetUp() override {
        gs_path_reset();
        for (u32 slot = 0; slot < 10; ++slot)
            put_identity(VU1_POS_MTX + 4 * slot);
        for (u32 slot = 0; slot < 10; ++slot) {
            for (u32 i = 0; i < 3; ++i)
                put(VU1_NRM_MTX + 3 * slot + i, i == 0, i == 1, i == 2, 0);
        }
        put_identity(VU1_CLIP_MTX);
        put(VU1_SCREEN_MTX + 0, 100, 0, 0, 0);
        put(VU1_SCREEN_MTX + 1, 0, 100, 0, 0);
        put(VU1_SCREEN_MTX + 2, 0, 0, -1000, 0);
        put(VU1_SCREEN_MTX + 3, 2048, 2048, 5000, 1);
        put_words(VU1_PARAMS, 0, 10, 0, VU1_NO_POST_MTX);
        put(VU1_PRIM_SIGN, 1, 0, 0, 0);
        put_words(VU1_CONST_COLOUR, 10, 20, 30, 40);
        put_identity(VU1_TEX_MTX_IDENT);
        template_tag(VU1_TRI_TEMPLATE, GS_PRIM_TRIANGLE);
    }

    static void template_tag(u32 qw, u32 prim) {
        u64 lo = gs_giftag(0, 1, 1, prim, GS_GIF_PACKED, 3);
        u64 hi = u64(GS_ST) | u64(GS_RGBAQ) << 4 | u64(GS_XYZF2) << 8;
        put_words(qw, u32(lo), u32(lo >> 32), u32(hi), u32(hi >> 32));
    }

    // The batch tag at TOP, as the immediate-mode writer makes it.
    static void batch_tag(u32 n, u32 prim, bool st) {
        u64 lo = gs_giftag(n, 1, 1, prim, GS_GIF_PACKED, st ? 3 : 2);
        u64 hi = st ? (u64(GS_ST) | u64(GS_RGBAQ) << 4 | u64(GS_XYZF2) << 8)
                    : (u64(GS_RGBAQ) | u64(GS_XYZF2) << 4);
        put_words(TOP, u32(lo), u32(lo >> 32), u32(hi), u32(hi >> 32));
    }

    static void run(u32 row, u32 mask) {
        u64 head = VU1_PROGRAM_MAGIC | u64(vu1_program_id(row, mask)) << 32;
        vu1_code[0] = head;
        vu1_run(VU1_BATCH_ENTRY, TOP);
    }

    // A batch of positions only (column P), constant colour.
    static void positions(u32 prim, std::vector<vec> pts) {
        batch_tag(u32(pts.size()), prim, false);
        for (u32 i = 0; i < pts.size(); ++i)
            put(TOP + 1 + i, pts[i].x, pts[i].y, pts[i].z, 1);
    }

    static u32 params_slot() { return vu1_mem[VU1_PARAMS][0]; }

    static u64 xyz(u32 x16, u32 y16, u32 z, u32 f = 0) { return gs_xyzf2(x16, y16, z, f); }
};

TEST_F(Vu1Test, TransformsToScreenFixedPointWithDepthAndColour) {
    // Column P + C, vertices (x, y, z, 1) then colour.
    batch_tag(3, GS_PRIM_TRIANGLE, false);
    put(TOP + 1, 0, 0, 0, 1);
    put_words(TOP + 2, 255, 128, 0, 128);
    put(TOP + 3, 0.5f, -0.25f, 0.5f, 1);
    put_words(TOP + 4, 1, 2, 3, 4);
    put(TOP + 5, -1, 1, -1, 1);
    put_words(TOP + 6, 9, 8, 7, 6);
    gif_capture cap;
    run(0, P | C);
    EXPECT_EQ(cap.values_of(GS_PRIM), (std::vector<u64>{GS_PRIM_TRIANGLE}));
    EXPECT_EQ(cap.values_of(GS_XYZF2),
              (std::vector<u64>{xyz(2048 * 16, 2048 * 16, 5000), xyz(2098 * 16, 2023 * 16, 4500),
                                xyz(1948 * 16, 2148 * 16, 6000)}));
    EXPECT_EQ(
        cap.values_of(GS_RGBAQ),
        (std::vector<u64>{gs_rgbaq(255, 128, 0, 128), gs_rgbaq(1, 2, 3, 4), gs_rgbaq(9, 8, 7, 6)}));
}

TEST_F(Vu1Test, MatrixSlotFromParametersOrFromTheVertex) {
    put(VU1_POS_MTX + 4 * 2 + 3, 0.5f, 0, 0, 1); // slot 2 moves x by 0.5
    put(VU1_POS_MTX + 4 * 3 + 3, 0, 0.5f, 0, 1); // slot 3 moves y by 0.5
    put_words(VU1_PARAMS, 2, 10, 0, VU1_NO_POST_MTX);
    positions(GS_PRIM_POINT, {{0, 0, 0}});
    {
        gif_capture cap;
        run(0, P);
        EXPECT_EQ(cap.values_of(GS_XYZF2), (std::vector<u64>{xyz(2098 * 16, 2048 * 16, 5000)}));
    }
    // Column MI + P + N + T0: the position's w is the matrix id (9 = slot 3).
    batch_tag(1, GS_PRIM_POINT, true);
    put(TOP + 1, 0, 0, 0, 0);
    vu1_mem[TOP + 1][3] = 9;
    put(TOP + 2, 0, 0, 1, 0);
    put(TOP + 3, 0, 0, 0, 0);
    gif_capture cap;
    run(0, MI | P | N | T0);
    EXPECT_EQ(cap.values_of(GS_XYZF2), (std::vector<u64>{xyz(2048 * 16, 2098 * 16, 5000)}));
}

TEST_F(Vu1Test, SixteenBitPositionsCarryThirteenFractionBits) {
    batch_tag(1, GS_PRIM_POINT, false);
    put_words(TOP + 1, 4096, u32(-8192), 0, 0); // 0.5, -1.0, 0
    vu1_mem_width[TOP + 1] = 16;
    gif_capture cap;
    run(0, P);
    EXPECT_EQ(cap.values_of(GS_XYZF2), (std::vector<u64>{xyz(2098 * 16, 1948 * 16, 5000)}));
}

TEST_F(Vu1Test, CullingProgramsDropFacesBySign) {
    // With y down on screen, (0,0) (1,0) (0,1) is clockwise: a front face.
    const std::vector<vec> front = {{0, 0, 0}, {0.5f, 0, 0}, {0, 0.5f, 0}};
    const std::vector<vec> back = {{0, 0, 0}, {0, 0.5f, 0}, {0.5f, 0, 0}};
    struct row {
        u32 program_row;
        f32 cull_sign;
        bool front_drawn, back_drawn;
    };
    const row rows[] = {
        {0, -1, true, true},  // a program without culling ignores the sign
        {1, -1, true, false}, // back faces go
        {1, 1, false, true},  // front faces go
        {1, 0, false, false}, // cull all
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.program_row * 10 + r.cull_sign);
        put_words(VU1_PARAMS, 0, 10, std::bit_cast<u32>(r.cull_sign), VU1_NO_POST_MTX);
        for (bool is_front : {true, false}) {
            positions(GS_PRIM_TRIANGLE, is_front ? front : back);
            gif_capture cap;
            run(r.program_row, P);
            bool drawn = cap.values_of(GS_XYZF3).empty();
            EXPECT_EQ(drawn, is_front ? r.front_drawn : r.back_drawn);
            EXPECT_EQ(cap.values_of(GS_XYZF2).size() + cap.values_of(GS_XYZF3).size(), 3u);
        }
    }
}

TEST_F(Vu1Test, StripTrianglesAlternateWindingWithThePrimitiveSign) {
    // Strip (0,0) (0,.5) (.5,0) (.5,.5): triangle 0 is counter-clockwise and
    // triangle 1 (1, 2, 3) clockwise in vertex order; as a strip both face
    // the same way (back, with GX's winding).
    positions(GS_PRIM_TRISTRIP, {{0, 0, 0}, {0, 0.5f, 0}, {0.5f, 0, 0}, {0.5f, 0.5f, 0}});
    put_words(VU1_PARAMS, 0, 10, std::bit_cast<u32>(1.0f), VU1_NO_POST_MTX); // front faces go
    put(VU1_PRIM_SIGN, -1, 0, 0, 0);
    {
        gif_capture cap;
        run(1, P);
        EXPECT_EQ(cap.values_of(GS_XYZF3).size(), 0u);
        EXPECT_EQ(cap.values_of(GS_PRIM), (std::vector<u64>{GS_PRIM_TRISTRIP}));
    }
    // Without the strip sign the second triangle reads as a front face.
    put(VU1_PRIM_SIGN, 1, 0, 0, 0);
    gif_capture cap;
    run(1, P);
    EXPECT_EQ(cap.values_of(GS_XYZF3).size(), 1u);
    EXPECT_EQ(cap.writes.back().reg, GS_XYZF3);
}

TEST_F(Vu1Test, GuardBandClipsCrossingTrianglesAndDropsOutsideOnes) {
    // x = 3 lies beyond the guard band (|x| <= w): the triangle is clipped at
    // x = 1 and sent as triangles of the template after the batch.
    positions(GS_PRIM_TRIANGLE, {{0, 0, 0}, {3, 0, 0}, {0, 1, 0}, {2, 0, 0}, {3, 0, 0}, {2, 1, 0}});
    gif_capture cap;
    run(0, P);
    EXPECT_EQ(cap.values_of(GS_XYZF3).size(), 2u); // both batch triangles closed without drawing
    std::vector<u64> clipped = cap.values_of(GS_XYZF2);
    // Batch vertices drawn: none; clipped polygon (0,0) (1,0) (1,2/3) (0,1) as two triangles.
    ASSERT_EQ(clipped.size(), 4u + 6u);
    const std::vector<u64> expect = {
        xyz(2048 * 16, 2048 * 16, 5000), xyz(2148 * 16, 2048 * 16, 5000),
        xyz(2148 * 16, 33834, 5000),     xyz(2048 * 16, 2048 * 16, 5000),
        xyz(2148 * 16, 33834, 5000),     xyz(2048 * 16, 2148 * 16, 5000),
    };
    EXPECT_EQ(std::vector<u64>(clipped.end() - 6, clipped.end()), expect);
    EXPECT_EQ(cap.values_of(GS_PRIM), (std::vector<u64>{GS_PRIM_TRIANGLE, GS_PRIM_TRIANGLE}));
}

TEST_F(Vu1Test, FogFollowsTheDistanceInFrontOfTheEye) {
    // Fog counts the eye-space distance (-z of the view position), the unit
    // in which fog start and end are given, not the projected depth.
    positions(GS_PRIM_POINT, {{0, 0, 0}, {0, 0, -0.5f}, {0, 0, 0.5f}, {0, 0, -1}});
    put(VU1_FOG, -300, 100, 0, 0);
    gif_capture cap;
    run(0, P);
    EXPECT_EQ(cap.values_of(GS_XYZF2),
              (std::vector<u64>{xyz(32768, 32768, 5000, 100), xyz(32768, 32768, 5500, 0),
                                xyz(32768, 32768, 4500, 250), xyz(32768, 32768, 6000, 0)}));
    put(VU1_FOG, -100, 100, 0, 0);
    gif_capture again;
    run(0, P);
    EXPECT_EQ(again.values_of(GS_XYZF2)[1], xyz(32768, 32768, 5500, 50));
}

TEST_F(Vu1Test, LightsAmbientAndVertexColour) {
    // Lights 0, 1, 2 point along z, x and y (towards the light).
    put(VU1_LIGHT_DIR + 0, 0, 1, 0, 0);
    put(VU1_LIGHT_DIR + 1, 0, 0, 1, 0);
    put(VU1_LIGHT_DIR + 2, 1, 0, 0, 1);
    put(VU1_LIGHT_COLOUR + 0, 100, 50, 20, 0);
    put(VU1_LIGHT_COLOUR + 1, 30, 0, 0, 0);
    put(VU1_LIGHT_COLOUR + 2, 0, 40, 0, 0);
    put(VU1_LIGHT_COLOUR + 3, 10, 20, 30, 128);
    put(VU1_NRM_MTX + 0, 3, 0, 0, 0); // slot 0 scales x: normals are made unit again
    batch_tag(3, GS_PRIM_POINT, false);
    const vec normals[3] = {{0, 0, 2}, {0, 0, -1}, {1, 0, 0}};
    for (u32 i = 0; i < 3; ++i) {
        put(TOP + 1 + 2 * i, 0, 0, 0, 1);
        put(TOP + 2 + 2 * i, normals[i].x, normals[i].y, normals[i].z, 0);
    }
    {
        gif_capture cap;
        run(0, P | N);
        EXPECT_EQ(cap.values_of(GS_RGBAQ),
                  (std::vector<u64>{gs_rgbaq(110, 70, 50, 128), gs_rgbaq(10, 20, 30, 128),
                                    gs_rgbaq(40, 20, 30, 128)}));
    }
    // With vertex colour the lit colour is scaled by it (255 = unchanged),
    // and the model alpha word scales the alpha while its switch is on.
    batch_tag(1, GS_PRIM_POINT, false);
    put(TOP + 1, 0, 0, 0, 1);
    put(TOP + 2, 0, 0, 1, 0);
    put_words(TOP + 3, 255, 128, 0, 64);
    put_words(VU1_EXTRA, 200, 0, 0, 1);
    gif_capture cap;
    run(0, P | N | C);
    EXPECT_EQ(cap.values_of(GS_RGBAQ), (std::vector<u64>{gs_rgbaq(110, 35, 0, 25)}));
}

TEST_F(Vu1Test, UnlitColumnsTakeTheConstantColour) {
    positions(GS_PRIM_POINT, {{0, 0, 0}});
    gif_capture cap;
    run(0, P);
    EXPECT_EQ(cap.values_of(GS_RGBAQ), (std::vector<u64>{gs_rgbaq(10, 20, 30, 40)}));
}

TEST_F(Vu1Test, TextureCoordinatesByGenerationKind) {
    // Texture slot 1 moves by (0.5, 0.125); post slot 0 halves and moves by
    // 0.5 (normals to [0, 1]).
    put_identity(VU1_TEX_MTX + 4);
    put(VU1_TEX_MTX + 4 + 3, 0.5f, 0.125f, 0, 1);
    put(VU1_POST_MTX + 0, 0.5f, 0, 0, 0);
    put(VU1_POST_MTX + 1, 0, 0.5f, 0, 0);
    put(VU1_POST_MTX + 2, 0, 0, 0.5f, 0);
    put(VU1_POST_MTX + 3, 0.5f, 0.5f, 0, 1);
    put(VU1_TEXGEN, 2, 4, 0.5f, 0.25f);
    struct row {
        u32 kind;
        u32 tex_slot, post_slot;
        f32 s, t;
    };
    const row rows[] = {
        {0, 1, 0, 0.25f, 0.75f},                // as given
        {1, 1, 0, 1.0f, 3.25f},                 // scale and offset
        {2, 10, 0, 1.0f, 0.5f},                 // normal (2, 0, 0) to [0, 1]
        {3, 1, 0, 0.75f, 0.875f},               // through the texture matrix
        {4, 1, VU1_NO_POST_MTX, 0.75f, 0.875f}, // ... and no post matrix
        {5, 1, VU1_NO_POST_MTX, 1.0f, -0.125f}, // from the position
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.kind);
        put_words(VU1_PARAMS, 0, r.tex_slot, 0, r.post_slot);
        batch_tag(1, GS_PRIM_POINT, true);
        put(TOP + 1, 0.5f, -0.25f, 0, 1);
        put(TOP + 2, 2, 0, 0, 0);
        put(TOP + 3, 0.25f, 0.75f, 0, 0);
        gif_capture cap;
        run(r.kind * 2, P | N | T0);
        EXPECT_EQ(cap.values_of(GS_ST), (std::vector<u64>{gs_st(r.s, r.t)}));
    }
    // Kind 4 with a post matrix: (0.25, 0) + (0.75, 0) = (1, 0, 0), unit,
    // then halved and moved.
    put(VU1_TEX_MTX + 4 + 3, 0.75f, 0, 0, 1);
    put_words(VU1_PARAMS, 0, 1, 0, 0);
    put(TOP + 3, 0.25f, 0, 0, 0);
    gif_capture cap;
    run(8, P | N | T0);
    EXPECT_EQ(cap.values_of(GS_ST), (std::vector<u64>{gs_st(1.0f, 0.5f)}));
}

TEST_F(Vu1Test, PerspectiveDividesTextureCoordinatesByW) {
    put(VU1_CLIP_MTX + 3, 0, 0, 0, 2); // w = 2
    batch_tag(1, GS_PRIM_POINT, true);
    put(TOP + 1, 0.5f, 0, 0, 1);
    put(TOP + 2, 0.5f, 0.25f, 0, 0);
    gif_capture cap;
    run(0, P | T0);
    EXPECT_EQ(cap.values_of(GS_ST), (std::vector<u64>{gs_st(0.25f, 0.125f)}));
    EXPECT_EQ(cap.values_of(GS_RGBAQ), (std::vector<u64>{gs_rgbaq(10, 20, 30, 40, 0.5f)}));
    EXPECT_EQ(cap.values_of(GS_XYZF2), (std::vector<u64>{xyz(2073 * 16, 2048 * 16, 5000)}));
}

// A vertex's numbers as bits, every NaN alike: the vertex data may overlap
// the matrices and make NaNs, whose payload depends on operand order, and
// nothing downstream tells one NaN from another.
std::vector<u32> fields(const vu1_vertex& v) {
    static_assert(sizeof(vu1_vertex) == 11 * sizeof(f32));
    f32 f[11];
    std::memcpy(f, &v, sizeof f);
    std::vector<u32> bits;
    for (f32 x : f)
        bits.push_back(x != x ? 0x7fc00000u : std::bit_cast<u32>(x));
    return bits;
}

// Random memory, program and batch at a random top: vertex data of mixed
// element widths (which may overlap the state area), matrix slots from the
// parameters or the vertices, colours in and far out of range.
struct random_batch {
    vu1_program p;
    u32 n, top;
};
random_batch make_random_batch(std::mt19937& rng) {
    std::uniform_real_distribution<f32> real(-4.0f, 4.0f);
    const u32 optional[] = {MI, N, C, T0, VU1_ATTR_TEX1, VU1_ATTR_TEX2};
    for (u32 q = 0; q < VU1_DATA_QWORDS; ++q) {
        const f32 v[4] = {real(rng), real(rng), real(rng), real(rng)};
        std::memcpy(vu1_mem[q], v, 16);
        vu1_mem_width[q] = 32;
    }
    const u32 slot = rng() % 10;
    const u32 params[4] = {slot, u32(rng() % 11), 0, rng() % 2 ? VU1_NO_POST_MTX : u32(rng() % 6)};
    std::memcpy(vu1_mem[VU1_PARAMS], params, 16);
    const u32 colour[4] = {u32(rng()), u32(rng() % 256), u32(rng() % 256), u32(rng() % 256)};
    std::memcpy(vu1_mem[VU1_CONST_COLOUR], colour, 16);
    const u32 extra[4] = {u32(rng() % 256), 0, 0, u32(rng() % 2)};
    std::memcpy(vu1_mem[VU1_EXTRA], extra, 16);
    if (rng() % 8 == 0) std::memset(vu1_mem[VU1_NRM_MTX + 3 * slot], 0, 16); // zero normals

    u32 mask = P;
    for (u32 bit : optional)
        if (rng() % 2) mask |= bit;
    random_batch b{vu1_program_decode(vu1_program_id(u32(rng() % VU1_PROGRAM_ROWS), mask)),
                   u32(1 + rng() % 40), u32(rng() % VU1_DATA_QWORDS)};
    for (u32 i = 0; i < b.n; ++i) {
        const u32 qw = b.top + 1 + i * b.p.attrs;
        for (u32 a = 0; a < b.p.attrs; ++a) {
            const u32 q = (qw + a) % VU1_DATA_QWORDS;
            const u32 width = (const u32[]){32, 16, 8}[rng() % 3];
            if (width != 32) {
                for (u32& lane : vu1_mem[q])
                    lane = u32(s32(rng() % 0x10000) - 0x8000);
            }
            vu1_mem_width[q] = u8(width);
        }
        const u32 pos = qw % VU1_DATA_QWORDS;
        if (b.p.mtx_index && rng() % 4) vu1_mem[pos][3] = 3 * (rng() % 10);
        if (b.p.colour && rng() % 2) {
            for (u32& lane : vu1_mem[(qw + 1 + b.p.normal) % VU1_DATA_QWORDS])
                lane = rng() % 2 ? rng() % 256 : rng();
        }
    }
    return b;
}

// The batch path shades every vertex as the vertex-by-vertex path does, bit
// for bit.
TEST_F(Vu1Test, RandomBatchesShadeAsVertexByVertex) {
    std::mt19937 rng(37);
    for (int round = 0; round < 300; ++round) {
        const random_batch b = make_random_batch(rng);
        std::vector<vu1_vertex> batch(b.n);
        vu1_shade_batch(b.p, b.top, b.n, batch.data());
        for (u32 i = 0; i < b.n; ++i) {
            const vu1_vertex one = vu1_shade_vertex(b.p, b.top, i);
            ASSERT_EQ(fields(one), fields(batch[i]))
                << "round " << round << " program 0x" << std::hex << b.p.id << std::dec
                << " vertex " << i;
        }
    }
}

bool generates_coordinates(const vu1_program& p) {
    return p.texgen_kind == 2 || p.texgen_kind == 5;
}

// Float to a GS field as the unit converts: truncated, held to [0, max].
u64 field(f32 v, f32 max) {
    if (!(v > 0.0f)) return 0;
    return v >= max ? u64(max) : u64(v);
}
u32 st_bits(f32 v) {
    return v != v ? 0x7fc00000u : std::bit_cast<u32>(v);
}

// What a batch of points sends, register by register, against the
// vertex-by-vertex shading and the plain quadword helpers: the projection
// and the packing of the batch path give the same words.
TEST_F(Vu1Test, RandomPointBatchesSendWhatTheVerticesGive) {
    std::mt19937 rng(37);
    std::uniform_real_distribution<f32> real(-4.0f, 4.0f);
    for (int round = 0; round < 300; ++round) {
        const random_batch b = make_random_batch(rng);
        // A screen matrix of about the real scale, so that the fields are
        // neither all zero nor all held at their ends.
        put(VU1_SCREEN_MTX + 0, 300 * real(rng), 10 * real(rng), 0, 0.1f * real(rng));
        put(VU1_SCREEN_MTX + 1, 10 * real(rng), 300 * real(rng), 0, 0.1f * real(rng));
        put(VU1_SCREEN_MTX + 2, 0, 0, 4e6f * real(rng), 0.1f * real(rng));
        put(VU1_SCREEN_MTX + 3, 2048, 2048, 8e6f, 1 + real(rng));
        put(VU1_FOG, 40 * real(rng), 128, 0, 0);
        // The three register orders: textured and not (each as the drawing
        // back end sends it), and without fog.
        const u32 order = rng() % 3;
        const bool fogged = order != 2;
        // The generators from the normal and the position (kinds 2 and 5)
        // have coordinates to send whatever the tag holds: ST goes in front.
        const bool st = order == 0 || generates_coordinates(b.p);
        u64 lo = gs_giftag(b.n, 1, 1, GS_PRIM_POINT, GS_GIF_PACKED, order == 0 ? 3 : 2);
        u64 hi = order == 0 ? (u64(GS_ST) | u64(GS_RGBAQ) << 4 | u64(GS_XYZF2) << 8)
                            : (u64(GS_RGBAQ) | u64(fogged ? GS_XYZF2 : GS_XYZ2) << 4);
        put_words(b.top, u32(lo), u32(lo >> 32), u32(hi), u32(hi >> 32));
        const vu1_vec fog = vu1_load(VU1_FOG);

        std::vector<u64> expect;
        for (u32 i = 0; i < b.n; ++i) {
            const vu1_vertex v = vu1_shade_vertex(b.p, b.top, i);
            const vu1_vec s = vu1_mul4(VU1_SCREEN_MTX, v.clip);
            const f32 q = 1.0f / s.w;
            if (st) {
                expect.push_back(st_bits(v.s * q) | u64(st_bits(v.t * q)) << 32);
                expect.push_back(st_bits(q));
            }
            expect.push_back(field(v.rgba[0], 255) | field(v.rgba[1], 255) << 32);
            expect.push_back(field(v.rgba[2], 255) | field(v.rgba[3], 255) << 32);
            expect.push_back(field(s.x * q * 16.0f, 65535) | field(s.y * q * 16.0f, 65535) << 32);
            const u64 z = field(s.z * q, 16777215);
            expect.push_back(fogged ? z << 4 | field(fog.x * v.eye_depth + fog.y, 255) << 36 : z);
        }
        gif_capture cap;
        vu1_code[0] = VU1_PROGRAM_MAGIC | u64(b.p.id) << 32;
        vu1_run(VU1_BATCH_ENTRY, b.top);
        std::vector<u64> got(cap.raw[1].begin() + 2, cap.raw[1].end());
        ASSERT_EQ(got.size(), expect.size()) << "round " << round;
        const u32 per_vertex = st ? 6 : 4;
        for (size_t k = 0; k < got.size(); ++k) {
            const u32 word = u32(k % per_vertex);
            if (word == per_vertex - 1) got[k] &= ~(u64(1) << 47); // the no-draw flag
            if (st && word < 2) {
                got[k] = st_bits(std::bit_cast<f32>(u32(got[k]))) |
                         u64(st_bits(std::bit_cast<f32>(u32(got[k] >> 32)))) << 32;
            }
        }
        ASSERT_EQ(got, expect) << "round " << round << " program 0x" << std::hex << b.p.id;
    }
}

// Twice the signed screen area, as the programs take it.
f32 area2(const vu1_vec& a, const vu1_vec& b, const vu1_vec& c) {
    return (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
}

// Random strips across the guard band, with both strip signs and the three
// cull signs: a strip's closing vertex goes out with the no-draw flag
// exactly when its triangle lies wholly beyond one plane, crosses one (it
// is then sent clipped), or is culled, as each triangle worked out on its
// own from the vertex-by-vertex shading gives.
TEST_F(Vu1Test, RandomStripsCloseTheirTrianglesAsEachJudgedAlone) {
    std::mt19937 rng(41);
    std::uniform_real_distribution<f32> real(-4.0f, 4.0f);
    for (int round = 0; round < 300; ++round) {
        const random_batch b = make_random_batch(rng);
        if (b.top == VU1_TRI_TEMPLATE) continue; // the tag would be the template
        put(VU1_SCREEN_MTX + 0, 300 * real(rng), 10 * real(rng), 0, 0);
        put(VU1_SCREEN_MTX + 1, 10 * real(rng), 300 * real(rng), 0, 0);
        put(VU1_SCREEN_MTX + 2, 0, 0, 4e6f, 0);
        put(VU1_SCREEN_MTX + 3, 2048, 2048, 8e6f, 1);
        const f32 strip_sign = rng() % 2 ? -1.0f : 1.0f;
        const f32 cull = (const f32[]){-1.0f, 0.0f, 1.0f}[rng() % 3];
        put(VU1_PRIM_SIGN, strip_sign, 0, 0, 0);
        std::memcpy(&vu1_mem[VU1_PARAMS][2], &cull, 4);
        const u64 lo = gs_giftag(b.n, 1, 1, GS_PRIM_TRISTRIP, GS_GIF_PACKED, 2);
        const u64 hi = u64(GS_RGBAQ) | u64(GS_XYZF2) << 4;
        put_words(b.top, u32(lo), u32(lo >> 32), u32(hi), u32(hi >> 32));
        template_tag(VU1_TRI_TEMPLATE, GS_PRIM_TRIANGLE);

        std::vector<vu1_vec> screen;
        std::vector<u32> codes;
        for (u32 i = 0; i < b.n; ++i) {
            const vu1_vec c = vu1_shade_vertex(b.p, b.top, i).clip;
            const vu1_vec s = vu1_mul4(VU1_SCREEN_MTX, c);
            const f32 q = 1.0f / s.w;
            screen.push_back({s.x * q, s.y * q, s.z * q, q});
            codes.push_back((c.x > c.w) | (c.x < -c.w) << 1 | (c.y > c.w) << 2 | (c.y < -c.w) << 3 |
                            (c.z > c.w) << 4 | (c.z < -c.w) << 5 | !(c.w > 0.0f) << 6);
        }
        std::vector<bool> expect(b.n, false);
        for (u32 k = 0; k + 2 < b.n; ++k) {
            const u32 all = codes[k] & codes[k + 1] & codes[k + 2];
            const u32 any = codes[k] | codes[k + 1] | codes[k + 2];
            const f32 orient = strip_sign < 0 && (k & 1) ? -1.0f : 1.0f;
            const f32 d = orient * area2(screen[k], screen[k + 1], screen[k + 2]);
            expect[k + 2] = all != 0 || any != 0 || (b.p.culls && !(cull * d < 0));
        }

        gif_capture cap;
        vu1_code[0] = VU1_PROGRAM_MAGIC | u64(b.p.id) << 32;
        vu1_run(VU1_BATCH_ENTRY, b.top);
        const u32 per_vertex = generates_coordinates(b.p) ? 6 : 4;
        ASSERT_GE(cap.raw[1].size(), 2 + per_vertex * size_t(b.n)) << "round " << round;
        std::vector<bool> got;
        for (u32 i = 0; i < b.n; ++i)
            got.push_back((cap.raw[1][2 + per_vertex * i + per_vertex - 1] >> 47) & 1);
        ASSERT_EQ(got, expect) << "round " << round << " program 0x" << std::hex << b.p.id;
    }
}

using Vu1DeathTest = Vu1Test;

TEST_F(Vu1DeathTest, NoProgramOrABadIdStops) {
    EXPECT_EXIT(vu1_run(VU1_BATCH_ENTRY, TOP), testing::ExitedWithCode(1), "no program loaded");
    vu1_code[0] = VU1_PROGRAM_MAGIC | u64(vu1_program_id(0, C)) << 32;
    EXPECT_EXIT(vu1_run(VU1_BATCH_ENTRY, TOP), testing::ExitedWithCode(1), "not a program id");
    vu1_code[0] = VU1_PROGRAM_MAGIC | u64(vu1_program_id(0, P)) << 32;
    EXPECT_EXIT(vu1_run(0x40, TOP), testing::ExitedWithCode(1), "no entry at 0x40");
    put_words(TOP, 1, 0, 0x7, 0); // one vertex, register 7 (not a vertex register)
    EXPECT_EXIT(vu1_run(VU1_BATCH_ENTRY, TOP), testing::ExitedWithCode(1), "not a vertex GIF tag");
}

} // namespace
