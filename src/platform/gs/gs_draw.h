// The drawing pipeline's per-primitive state: everything the registers say,
// resolved once when a primitive starts, and the span that the rasterisers
// hand to the pixel stages.
#pragma once
#include "platform/gs/gs_internal.h"

#include <array>
#include <vector>

// One mip level of a decoded texture, with its wrap rule folded into
// x' = ((clamp(x, lo, hi) & mask) | fix) & (size - 1).
struct gs_decoded_level;
struct gs_tex_level {
    const u32* rgba; // texels as colours, row after row
    gs_decoded_level* src; // where they are kept
    u32 log2w, log2h;
    s32 lo_u, hi_u, lo_v, hi_v;
    u32 mask_u, fix_u, mask_v, fix_v;
};

struct gs_sampler {
    gs_tex_level level[7];
    u32 levels;             // 1 + MXL, limited by the levels that exist
    u8 mag_linear;          // MMAG
    u8 min_filter;          // MMIN
    u8 lcm, l;              // LOD rule
    f32 k;                  // LOD bias
    u8 tfx, tcc;
    bool per_pixel_lod;     // mip levels or different filters for near and far
    u8 linear;              // the filter when the LOD does not matter
    bool repeat;            // REPEAT on both axes
    f32 scale_u, scale_v;   // texture size (STQ coordinates are fractions of it)
    // One level of 32-bit colours: it may be read straight from local memory
    // (at block tbp, width tbw) instead of through its decoded copy.
    bool direct;
    u32 tbp, tbw;
    // Every texel's alpha lies within these (from the palette or TEXA where
    // the format has no alpha of its own).
    u8 alpha_lo, alpha_hi;
};

struct gs_draw_env {
    // Frame buffer.
    const gs_psm_info* fpsm;
    u32 fpsm_code;
    u32 fbp_blocks, fppr, fbmsk;
    // Depth buffer.
    const gs_psm_info* zpsm;
    u32 zbp_blocks, zppr, zmax;
    bool ztest, zwrite;
    u32 ztst;
    // Tests.
    bool ate;
    u32 atst, aref, afail;
    bool date;
    u32 datm;
    // Blending and output.
    bool abe, pabe, colclamp, dither;
    u32 blend_a, blend_b, blend_c, blend_d, blend_fix;
    u32 fba;
    s8 dimx[4][4];
    // Colour sources.
    bool tme, fge, iip, fst;
    u32 fogcol;
    gs_sampler tex;
    // Scissor, inclusive.
    s32 sx0, sx1, sy0, sy1;
};

// A run of pixels on one row, with the attributes at its first pixel and
// their change per pixel. Colours and fog are 16.16 fixed point, depth 48.16,
// texture coordinates in texels (divided by q when q varies).
struct gs_span {
    s32 x, y, n;
    s32 c[4], dc[4];
    s64 z, dz;
    s32 f, df;
    f32 s, t, q, ds, dt, dq;
};

// The primitive being drawn: each drawing thread has its own (gs_bands.cpp).
extern thread_local constinit gs_draw_env gs_env;

// Fills gs_env for the next primitive; false when nothing can be drawn.
bool gs_env_setup();
// Draws one span through the pixel stages.
void gs_draw_span(const gs_span& s);
// Picks the span stages for the primitive; called after gs_env_setup. The
// last pick on a thread is kept and reused while what it was made from stays
// the same; gs_stages_forget drops it, so that the next pick is made afresh.
// tag names what gs_env holds (0: nothing known): a pick made for the same
// tag is kept without comparing the states.
void gs_select_stages(bool perspective, u64 tag);
void gs_stages_forget();
// Texture state for the primitive (gs_texture.cpp); false when the texture
// cannot be used (the primitive is then drawn untextured).
bool gs_sampler_setup(gs_sampler& smp, const gs_context_regs& c);
// A sampler set up before used again unchanged, for the next primitive.
void gs_sampler_reused(const gs_sampler& smp);

// Rectangles stored plainly: set by gs_select_stages when the stages picked
// write colours unblended, untested and unmasked to a 32-bit frame, and
// depth, if written, untested to a 32- or 24-bit depth buffer with no pages
// in common with the frame (so that the order of the writes does not
// matter).
bool gs_stages_store_plainly();
// True when the stages picked write every span's flat colour and nothing
// else needs working out.
bool gs_stages_fill_flat();
// Takes the depth writes out of stages that store plainly: the caller has
// written the primitive's depth itself.
void gs_stages_without_depth();
// Stores value into the pixels [x0, x1) x [y0, y1) of a buffer of a 32-bit
// element layout (8 x 8 blocks) at block bp, ppr pages per row, keeping the
// bits of keep of what was there. The whole blocks that are left holding
// one value are recorded so under token (from gs_fill_token) until
// gs_settle_fill, which the caller runs once the rectangle's writes are
// marked and before anything else is written.
u64 gs_fill_token();
void gs_fill_rect32(const gs_layout& l, u32 bp, u32 ppr, s32 x0, s32 y0, s32 x1, s32 y1,
                    u32 value, u32 keep, u64 token);
void gs_settle_fill(const gs_layout& l, u32 bp, u32 ppr, s32 x0, s32 y0, s32 x1, s32 y1,
                    u64 token);

// Looks at the whole blocks inside the rectangle, written and marked, and
// records those that hold one value.
void gs_find_uniform_blocks(const gs_layout& l, u32 bp, u32 ppr, s32 x0, s32 y0, s32 x1,
                            s32 y1);
// Records the 32-bit block at first_word, written and marked, as holding
// value in every word.
void gs_note_uniform_block(u32 first_word, u32 value);

// Whether the texels [x0, x1] x [y0, y1] (inclusive, not wrapped) of the
// 32-bit texture at block tbp, width tbw, lie in blocks recorded so,
// unwritten since: 0 not all of them, 1 all with one value (*value), 2 all,
// with more than one value.
int gs_uniform_texels(u32 tbp, u32 tbw, s32 x0, s32 y0, s32 x1, s32 y1, u32* value);

// Texels lo..hi (inclusive) of an axis of size 1 << log2 that its wrap rule
// leaves where they are.
inline bool gs_wrap_keeps(s32 lo, s32 hi, u32 log2, bool repeat, s32 lo_w, s32 hi_w, u32 mask,
                          u32 fix) {
    const u32 size_mask = (1u << log2) - 1;
    if (lo < 0 || hi > s32(size_mask) || (mask & size_mask) != size_mask) return false;
    return repeat || (lo >= lo_w && hi <= hi_w && fix == 0);
}

// Texels of level 0, unwrapped and inclusive, that a primitive may sample.
struct gs_texel_rect {
    s32 u0, u1, v0, v1;
};
// Brings the decoded texels that the primitive may sample up to date: those
// of rect, or of every level when rect is null. Run after gs_sampler_setup,
// before the first span.
void gs_texture_prepare(const gs_sampler& smp, const gs_texel_rect* rect);
// The texels gs_texture_prepare refreshes for rect: whole blocks of level 0.
// False when it refreshes more than one rectangle (every level, or a rect
// the wrap rule does not keep in one piece).
bool gs_texture_prepared_rect(const gs_sampler& smp, const gs_texel_rect& rect, gs_texel_rect* out);
// The pages of local memory that a decoded level is read from.
const std::vector<u16>& gs_texture_level_pages(const gs_decoded_level& d);

// True when the span stages picked for the primitive read its texture
// straight from local memory, so that no decoded copy need be brought up to
// date for it.
extern thread_local constinit bool gs_stages_read_vram;

// The reference path: every texel decoded and only the generic span stages,
// so that the fast paths can be checked against it. Off by default.
extern bool gs_reference_path;
// Every primitive's drawing state compared whole with the state before,
// trusting no tag and skipping no set-up, so that the tags can be checked
// against it. Off by default.
extern bool gs_compare_states;
// Moves on whenever what a sampler set-up reads besides the registers (the
// palette, the decoded levels) changes.
u64 gs_sampler_inputs_version();

// Texture coordinates in 1/4096 of a texel: exact (divided by q) at every
// eighth pixel and stepped linearly in between.
constexpr s32 gs_tex_segment = 8;

inline s32 gs_to_fixed12(f32 x) {
    f32 v = x * 4096.0f;
    if (v != v) return 0; // a coordinate divided by a q of 0
    v = v < -1073741824.0f ? -1073741824.0f : (v > 1073741824.0f ? 1073741824.0f : v);
    s32 i = s32(v);
    return f32(i) > v ? i - 1 : i;
}

// The exact texture coordinates of pixel i of a span, in 1/4096 of a texel.
template <bool PERSP>
inline void gs_span_coords_at(const gs_span& s, s32 i, s32& u, s32& v) {
    f32 fi = f32(i), su = s.s + fi * s.ds, tv = s.t + fi * s.dt;
    if (PERSP) {
        f32 inv = 1.0f / (s.q + fi * s.dq);
        su *= inv;
        tv *= inv;
    }
    u = gs_to_fixed12(su);
    v = gs_to_fixed12(tv);
}

// The bilinear places of a sprite row's pixels across the texture, stepped
// as the colour stages step them (exact at every eighth pixel, linear in
// between): visit(i, p) with p in sixteenths of a texel, less half a texel.
template <class F> inline void gs_sprite_row_places(const gs_span& s, F&& visit) {
    auto u_at = [&](s32 i) { return gs_to_fixed12(s.s + f32(i) * s.ds); };
    s32 u_next = u_at(0);
    for (s32 i0 = 0; i0 < s.n; i0 += gs_tex_segment) {
        const s32 len = s.n - i0 < gs_tex_segment ? s.n - i0 : gs_tex_segment;
        s32 u = u_next;
        u_next = u_at(i0 + len);
        const s32 du = len == gs_tex_segment ? (u_next - u) >> 3 : (u_next - u) / len;
        for (s32 k = 0; k < len; k++, u += du)
            visit(i0 + k, (u >> 8) - 8);
    }
}

// The bilinear filter's weights across, for each fraction fx of a texel:
// 16 - fx in the first four 16-bit lanes, fx in the last four.
extern const std::array<std::array<s16, 8>, 16> gs_filter_weights;

// Code between these two is compiled for AVX2 (lambdas included); it must
// run only once a processor check has passed.
#if defined(__clang__)
#define GS_AVX2_BEGIN \
    _Pragma("clang attribute push(__attribute__((target(\"avx2\"))), apply_to = function)")
#define GS_AVX2_END _Pragma("clang attribute pop")
#else
#define GS_AVX2_BEGIN _Pragma("GCC push_options") _Pragma("GCC target(\"avx2\")")
#define GS_AVX2_END _Pragma("GCC pop_options")
#endif

// The colour stage eight pixels at a time (AVX2), for the states that
// triangles are mostly drawn with: Gouraud or flat colour, untextured or a
// single-level texture filtered nearest or bilinear, with fog or without.
// Null when the processor lacks AVX2 or the state is not one of these (nor
// Gouraud, perspective and nearest clamped, bilinear clamped on one axis
// alone, or nearest repeated and fogged). tex
// is 0 (none), 1 nearest, 2 bilinear, 4 nearest repeating, 5 bilinear
// repeating. A textured stage reads the texture state that this call
// prepares from gs_env.tex, so it is called again for every primitive.
using gs_shade_fn = void (*)(const gs_span&, u32*);
gs_shade_fn gs_wide_shade(int tex, bool gouraud, bool perspective, bool fog);

// The passes of a bilinear sprite row four pixels at a time (AVX2): across
// filters the row of texels into h, pixel i's four channels (16 - fx) t0 +
// fx t1 in 16-bit lanes of h[i] from its pair of texels t0, t1 at
// pairs[off[i]] and its weights wx[i] (the bytes 16 - fx, fx four times
// over); off and wx hold n rounded up to four entries, and so many are
// written. mix mixes two such rows with weight fy into n colours. Null when
// the processor lacks AVX2.
struct gs_linear_row_passes {
    void (*across)(const u64* pairs, const u32* off, const u64* wx, s32 n, u64* h);
    void (*mix)(const u64* h0, const u64* h1, u32 fy, s32 n, u32* out);
};
// The bytes 16 - fx, fx four times over: a pixel's weights across.
constexpr u64 gs_filter_byte_weights(u32 fx) {
    return 0x0001000100010001ull * ((16 - fx) | fx << 8);
}
const gs_linear_row_passes* gs_wide_linear_row_passes();

// Writes to a 32-bit frame over a 32- or 24-bit depth buffer with no pages
// in common, depth written or tested, unblended or with (Cs - Cd) As >> 7 +
// Cd, eight pixels at a time (AVX2), every pixel's depth within the buffer's
// range; with alpha_test, the alpha test of gs_env too (no other test or
// mask). Null when the processor lacks AVX2 or the state has no wide stage
// (a blended span that writes depth untested without an alpha test).
using gs_output_fn = void (*)(const gs_span& s, const u32* col);
gs_output_fn gs_wide_depth_output(bool blend, bool test, bool z32, bool alpha_test);
// Writes to a 32-bit frame of primitives that neither test nor write depth,
// unblended or with (Cs - Cd) As >> 7 + Cd, with the alpha test of gs_env
// or without (no other test or mask), eight pixels at a time (AVX2). Null
// when the processor lacks AVX2, and for an unblended cut-out.
gs_output_fn gs_wide_colour_output(bool blend, bool alpha_test);
// The same for untextured spans, fogged or not, whose colours (Gouraud or
// flat) are worked out in the output stage itself: col is not read. Null
// too for an untextured span that writes depth untested blended or cut
// out, and for a fogged unblended cut-out.
gs_output_fn gs_wide_untextured_output(bool blend, bool test, bool z32, bool alpha_test,
                                       bool fog);

// Whether a source alpha passes the alpha test of kind atst against aref.
inline bool gs_alpha_pass(u32 a, u32 atst, u32 aref) {
    switch (atst) {
    case GS_ATST_NEVER:
        return false;
    case GS_ATST_ALWAYS:
        return true;
    case GS_ATST_LESS:
        return a < aref;
    case GS_ATST_LEQUAL:
        return a <= aref;
    case GS_ATST_EQUAL:
        return a == aref;
    case GS_ATST_GEQUAL:
        return a >= aref;
    case GS_ATST_GREATER:
        return a > aref;
    default:
        return a != aref;
    }
}

inline u32 gs_rgba(u32 r, u32 g, u32 b, u32 a) { return r | g << 8 | b << 16 | a << 24; }
