// The span stages picked for a primitive against the generic per-pixel
// stages, span by span: seeded random untextured spans (lengths 1-40, odd
// starts, depths that run below, within and past the depth buffer's range)
// and sprites, in random states (depth formats, tests and writes, the alpha
// test and its ways of failing, blending, frame masks up to every bit),
// drawn both ways into the same memory, must leave it the same bit for bit.
#include "platform/gs/gs.h"
#include "platform/gs/gs_draw.h"
#include "platform/gs/gs_memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

// A 256 x 128 frame at page 0 and its depth buffer at page 32.
constexpr u32 span_area_w = 256, span_area_h = 128;
constexpr u32 span_z_page = 32;

struct span_rng {
    std::mt19937 g;
    explicit span_rng(u32 seed) : g(seed) {}
    u32 below(u32 n) { return u32(g() % n); }
    bool chance(u32 percent) { return below(100) < percent; }
    s32 between(s32 lo, s32 hi) { return lo + s32(below(u32(hi - lo + 1))); }
    template <typename T, size_t N> T pick(const T (&a)[N]) { return a[below(N)]; }
};

// Returns the primitive's attributes.
u32 random_span_state(span_rng& r) {
    static const u32 frame_psms[] = {GS_PSMCT32, GS_PSMCT32, GS_PSMCT32, GS_PSMCT24, GS_PSMCT16};
    static const u32 z_psms[] = {GS_PSMZ24, GS_PSMZ24, GS_PSMZ32, GS_PSMZ16};
    // Every bit masked (depth alone), the top byte, or nothing.
    static const u32 masks[] = {0, 0, 0xffffffffu, 0xffffffffu, 0xff000000u, 0x00ffffffu};
    static const u32 ztsts[] = {GS_ZTST_ALWAYS, GS_ZTST_GEQUAL, GS_ZTST_GREATER, GS_ZTST_NEVER};
    gs_write_reg(GS_FRAME_1, gs_frame(0, span_area_w / 64, r.pick(frame_psms), r.pick(masks)));
    gs_write_reg(GS_ZBUF_1, gs_zbuf(span_z_page, r.pick(z_psms), r.chance(20)));
    gs_write_reg(GS_TEST_1, gs_test(r.chance(40), r.below(8), r.below(256), r.below(4),
                                    r.chance(10), r.below(2), r.chance(85), r.pick(ztsts)));
    gs_write_reg(GS_ALPHA_1, r.chance(80) ? gs_alpha(GS_BLEND_CS, GS_BLEND_CD, GS_BLEND_AS,
                                                     GS_BLEND_CD, 0)
                                          : gs_alpha(r.below(3), r.below(3), r.below(3),
                                                     r.below(3), r.below(256)));
    gs_write_reg(GS_PABE, r.chance(20));
    gs_write_reg(GS_COLCLAMP, !r.chance(20));
    gs_write_reg(GS_FBA_1, r.chance(20));
    gs_write_reg(GS_FOGCOL, gs_fogcol(r.below(256), r.below(256), r.below(256)));
    u32 attrs = 0;
    if (r.chance(60)) attrs |= GS_PRIM_IIP;
    if (r.chance(50)) attrs |= GS_PRIM_ABE;
    if (r.chance(30)) attrs |= GS_PRIM_FGE;
    gs_write_reg(GS_PRIM, gs_prim(GS_PRIM_TRIANGLE, attrs));
    return attrs;
}

// A span on the frame whose depth, 48.16, starts and ends in the places
// drawn: within the range, below it, past it, or across either end.
gs_span random_span(span_rng& r, bool z32) {
    gs_span s{};
    s.n = r.between(1, 40);
    s.x = r.between(0, s32(span_area_w) - s.n);
    s.y = r.between(0, s32(span_area_h) - 1);
    for (int k = 0; k < 4; k++) {
        // Whole values a little outside 0-255 too, for the clamps.
        s.c[k] = r.between(-16, 272) << 16 | s32(r.below(65536));
        s.dc[k] = r.chance(20) ? 0 : r.between(-12 << 16, 12 << 16);
    }
    s.f = r.between(-8, 264) << 16;
    s.df = r.chance(30) ? 0 : r.between(-16 << 16, 16 << 16);
    const s64 top = (s64(z32 ? 0xffffffffu : 0xffffffu) + 1) << 16;
    const s64 span = s64(s.n) << 16;
    auto place = [&](int where) -> s64 {
        switch (where) {
        case 0: // within
            return s64(r.below(1u << 30)) * (top >> 30);
        case 1: // below
            return -s64(r.below(1u << 30)) * 4096 - 1;
        default: // past
            return top + s64(r.below(1u << 30)) * 4096;
        }
    };
    const s64 z_first = r.chance(30) ? (r.chance(50) ? 0 : top - 65536) : place(r.below(3));
    const s64 z_last = r.chance(20) ? z_first : place(r.below(3));
    s.z = z_first;
    s.dz = s.n > 1 ? (z_last - z_first) / (s.n - 1) : 0;
    if (r.chance(10)) s.dz = r.between(-3, 3) * span;
    return s;
}

std::vector<u8> run_spans(u32 seed, bool reference) {
    gs_reference_path = reference;
    gs_reset();
    span_rng r(seed);
    std::mt19937 fill(seed * 7 + 1);
    for (u32 i = 0; i < GS_VRAM_BYTES; i += 4) {
        const u32 v = u32(fill());
        std::memcpy(gs_vram + i, &v, 4);
    }
    gs_write_reg(GS_PRMODECONT, 1);
    gs_write_reg(GS_XYOFFSET_1, gs_xyoffset(0, 0));
    gs_write_reg(GS_SCISSOR_1, gs_scissor(0, span_area_w - 1, 0, span_area_h - 1));
    for (u32 state = 0; state < 24; state++) {
        const u32 attrs = random_span_state(r);
        const bool z32 = gs_env_setup() && gs_env.zmax == 0xffffffffu;
        if (r.chance(25)) {
            // Whole sprites, which fill a depth written alone a block at a time.
            gs_write_reg(GS_PRIM, gs_prim(GS_PRIM_SPRITE, attrs & GS_PRIM_ABE));
            for (int v = 0; v < 2; v++) {
                gs_write_reg(GS_RGBAQ, gs_rgbaq(r.below(256), r.below(256), r.below(256),
                                                r.below(256)));
                gs_write_reg(GS_XYZ2, gs_xyz2(r.below(span_area_w + 8) * 16,
                                              r.below(span_area_h + 8) * 16, u32(r.g())));
            }
            continue;
        }
        if (!gs_env_setup()) continue;
        gs_select_stages(false, 0);
        for (u32 k = r.between(1, 30); k; k--)
            gs_draw_span(random_span(r, z32));
    }
    gs_reference_path = false;
    return std::vector<u8>(gs_vram, gs_vram + GS_VRAM_BYTES);
}

TEST(GsSpanStages, RandomSpansMatchThePerPixelStagesBitForBit) {
    for (u32 seed = 1; seed <= 40; seed++) {
        const std::vector<u8> fast = run_spans(seed, false), ref = run_spans(seed, true);
        size_t first = 0;
        while (first < fast.size() && fast[first] == ref[first])
            first++;
        ASSERT_EQ(first, fast.size())
            << "seed " << seed << ": first difference at byte 0x" << std::hex << first << " (block "
            << std::dec << first / 256 << ")";
    }
}

// States that share a more general stage rather than having one of their
// own (untested depth writes blended or cut out, fogged untextured cut-outs,
// cut-outs drawn over what is there, unusual blends without a depth test)
// draw as the per-pixel stages do: seeded spans in each, both ways.
struct shared_stage_state {
    const char* name;
    bool ate, zte_always, zwrite, abe, fge, usual_blend;
};
constexpr shared_stage_state shared_stage_states[] = {
    {"cut-out writing depth untested", true, true, true, false, false, true},
    {"fogged cut-out writing depth untested", true, true, true, false, true, true},
    {"blend writing depth untested", false, true, true, true, false, true},
    {"fogged blend writing depth untested", false, true, true, true, true, true},
    {"blended cut-out writing depth untested", true, true, true, true, true, true},
    {"fogged cut-out tested", true, false, true, false, true, true},
    {"cut-out without depth", true, true, false, false, false, true},
    {"added colour without depth", false, true, false, true, false, false},
    {"added colour writing depth untested", false, true, true, true, true, false},
};

std::vector<u8> run_shared_stage(const shared_stage_state& st, u32 seed, bool reference) {
    gs_reference_path = reference;
    gs_reset();
    span_rng r(seed);
    std::mt19937 fill(seed * 5 + 2);
    for (u32 i = 0; i < GS_VRAM_BYTES; i += 4) {
        const u32 v = u32(fill());
        std::memcpy(gs_vram + i, &v, 4);
    }
    gs_write_reg(GS_PRMODECONT, 1);
    gs_write_reg(GS_XYOFFSET_1, gs_xyoffset(0, 0));
    gs_write_reg(GS_SCISSOR_1, gs_scissor(0, span_area_w - 1, 0, span_area_h - 1));
    gs_write_reg(GS_FRAME_1, gs_frame(0, span_area_w / 64, GS_PSMCT32, 0));
    gs_write_reg(GS_ZBUF_1, gs_zbuf(span_z_page, GS_PSMZ24, st.zwrite ? 0 : 1));
    gs_write_reg(GS_TEST_1, gs_test(st.ate, GS_ATST_GEQUAL, 0x60, GS_AFAIL_KEEP, 0, 0, 1,
                                    st.zte_always ? GS_ZTST_ALWAYS : GS_ZTST_GEQUAL));
    // The usual (Cs - Cd) As + Cd, or Cs As + Cd (adding).
    gs_write_reg(GS_ALPHA_1,
                 st.usual_blend
                     ? gs_alpha(GS_BLEND_CS, GS_BLEND_CD, GS_BLEND_AS, GS_BLEND_CD, 0)
                     : gs_alpha(GS_BLEND_CS, GS_BLEND_ZERO, GS_BLEND_AS, GS_BLEND_CD, 0));
    gs_write_reg(GS_COLCLAMP, 1);
    gs_write_reg(GS_FOGCOL, gs_fogcol(30, 60, 90));
    u32 attrs = GS_PRIM_IIP;
    if (st.abe) attrs |= GS_PRIM_ABE;
    if (st.fge) attrs |= GS_PRIM_FGE;
    gs_write_reg(GS_PRIM, gs_prim(GS_PRIM_TRIANGLE, attrs));
    if (gs_env_setup()) {
        gs_select_stages(false, 0);
        for (u32 k = 0; k < 60; k++)
            gs_draw_span(random_span(r, false));
    }
    gs_reference_path = false;
    return std::vector<u8>(gs_vram, gs_vram + GS_VRAM_BYTES);
}

TEST(GsSpanStages, StatesSharingAGeneralStageDrawAsThePerPixelStages) {
    for (const shared_stage_state& st : shared_stage_states) {
        for (u32 seed = 1; seed <= 4; seed++) {
            const std::vector<u8> fast = run_shared_stage(st, seed, false);
            const std::vector<u8> ref = run_shared_stage(st, seed, true);
            const std::vector<u8> before = [&] {
                gs_reset();
                std::mt19937 fill(seed * 5 + 2);
                std::vector<u8> m(GS_VRAM_BYTES);
                for (u32 i = 0; i < GS_VRAM_BYTES; i += 4) {
                    const u32 v = u32(fill());
                    std::memcpy(m.data() + i, &v, 4);
                }
                return m;
            }();
            size_t first = 0;
            while (first < fast.size() && fast[first] == ref[first])
                first++;
            ASSERT_EQ(first, fast.size()) << st.name << ", seed " << seed
                                          << ": first difference at byte 0x" << std::hex << first;
            // The spans drew something: the state is not one that skips them.
            EXPECT_NE(fast, before) << st.name << ", seed " << seed;
        }
    }
}

// The stages kept from the last pick while the state stays the same draw
// what a fresh pick draws: seeded runs in which all, one or none of the
// registers change between picks, drawn with the kept picks and with every
// pick made afresh, leave memory the same bit for bit.
std::vector<u8> run_kept_picks(u32 seed, bool fresh) {
    gs_reset();
    span_rng r(seed);
    std::mt19937 fill(seed * 11 + 3);
    for (u32 i = 0; i < GS_VRAM_BYTES; i += 4) {
        const u32 v = u32(fill());
        std::memcpy(gs_vram + i, &v, 4);
    }
    gs_write_reg(GS_PRMODECONT, 1);
    gs_write_reg(GS_XYOFFSET_1, gs_xyoffset(0, 0));
    gs_write_reg(GS_SCISSOR_1, gs_scissor(0, span_area_w - 1, 0, span_area_h - 1));
    u32 attrs = random_span_state(r);
    for (u32 step = 0; step < 300; step++) {
        switch (r.below(5)) {
        case 0:
            attrs = random_span_state(r);
            break;
        case 1: { // shading, blending or fog alone
            static const u32 switches[] = {GS_PRIM_IIP, GS_PRIM_ABE, GS_PRIM_FGE};
            attrs ^= r.pick(switches);
            gs_write_reg(GS_PRIM, gs_prim(GS_PRIM_TRIANGLE, attrs));
            break;
        }
        case 2: // the depth test or write alone
            gs_write_reg(GS_TEST_1, gs_test(r.chance(40), r.below(8), r.below(256), r.below(4),
                                            false, 0, r.chance(85), r.below(4)));
            break;
        default: // the same state again
            break;
        }
        if (!gs_env_setup()) continue;
        const bool z32 = gs_env.zmax == 0xffffffffu;
        if (fresh) gs_stages_forget();
        gs_select_stages(false, 0);
        for (u32 k = r.between(1, 4); k; k--)
            gs_draw_span(random_span(r, z32));
    }
    return std::vector<u8>(gs_vram, gs_vram + GS_VRAM_BYTES);
}

TEST(GsSpanStages, KeptPicksDrawWhatFreshPicksDraw) {
    for (u32 seed = 1; seed <= 30; seed++) {
        const std::vector<u8> kept = run_kept_picks(seed, false);
        const std::vector<u8> fresh = run_kept_picks(seed, true);
        size_t first = 0;
        while (first < kept.size() && kept[first] == fresh[first])
            first++;
        ASSERT_EQ(first, kept.size()) << "seed " << seed << ": first difference at byte 0x"
                                      << std::hex << first;
    }
}

} // namespace
