// The cached setters: each compares its arguments with the last ones it was
// given, so that per-model and per-sprite calls cost nothing when the state
// does not change, and otherwise stores the hardware image and marks a bit.
#include "render/gs_vu1_program.h"
#include "render/gx_state.h"
#include "render/material_layers.h"

#include "platform/gs/gs_regs.h"

#include <cstring>

namespace {

// Holds the arguments as the callers gave them, not the converted values in gx, so a repeat is
// recognised before any conversion. GXGetZMode also reads its answer from here.
struct setter_caches {
    u32 cull;
    s32 scissor[4];
    u32 clear_rgba;
    u32 clear_z;
    u32 blend[3];
    u32 zmode[3];
    u32 alpha_comp;
    u8 alpha_ref;
    u32 colour_rgba;
    u32 texgen_mtx;
};

// The zmode and alpha_comp values lie outside the normal argument ranges, so the first ordinary
// call gets through; 0xfffffffe can never equal a u8. Where an entry is an ordinary value, such as
// cull 3 or colour 0, a first call with that value returns early.
constexpr setter_caches power_on = {
    .cull = 3,
    .scissor = {-1, -1, -1, -1},
    .clear_rgba = 0,
    .clear_z = 0,
    .blend = {4, 0, 0},
    .zmode = {0xfffffffe, 0, 0xfffffffe},
    .alpha_comp = 0xffffffff,
    .alpha_ref = 0,
    .colour_rgba = 0,
    .texgen_mtx = 0xffffffff,
};

setter_caches cache = power_on;

// Pixel-test word fields.
constexpr u64 TEST_ALPHA_MASK = 0x3fff; // ATE, ATST, AREF, AFAIL
// ZTE and ZTST, bits 16 to 18. Bits 14 and 15, the destination alpha test, belong to neither mask,
// so both setters of the pixel test leave them alone.
constexpr u64 TEST_DEPTH_MASK = 0x7u << 16;

// Marks nothing dirty; the callers set GX_DIRTY_PRIM_ATTR themselves. The flag is widened to 64
// bits before it is inverted, so that clearing it cannot wipe the upper half of the word.
void set_blending(bool on) {
    if (on) {
        gx->prim_attr |= GX_PRIM_BLEND;
    } else {
        gx->prim_attr &= ~u64(GX_PRIM_BLEND);
    }
}

// The fifth entry of blend_sel, the fixed alpha, is left for the caller because most table rows do
// not use it.
void set_blend_selectors(u8 a, u8 b, u8 c, u8 d) {
    gx->blend_sel[0] = a;
    gx->blend_sel[1] = b;
    gx->blend_sel[2] = c;
    gx->blend_sel[3] = d;
}

// GS selectors for a GX factor pair, result = (A - B) x C + D; fix < 0
// keeps the fixed alpha as it is.
struct blend_row {
    u8 src, dst;
    u8 a, b, c, d;
    s16 fix;
};
// Searched from the top by GXSetBlendMode for an exact factor pair. A pair without a row cannot be
// drawn this way and turns blending off.
constexpr blend_row blend_rows[] = {
    {4, 5, GS_BLEND_CS, GS_BLEND_CD, GS_BLEND_AS, GS_BLEND_CD, -1},       // (Cs - Cd) As + Cd
    {0, 4, GS_BLEND_CD, GS_BLEND_ZERO, GS_BLEND_AS, GS_BLEND_ZERO, -1},   // Cd As
    {0, 5, GS_BLEND_ZERO, GS_BLEND_CD, GS_BLEND_AS, GS_BLEND_CD, -1},     // Cd (1 - As)
    {0, 0, GS_BLEND_ZERO, GS_BLEND_ZERO, GS_BLEND_AS, GS_BLEND_ZERO, -1}, // 0
    {0, 1, GS_BLEND_ZERO, GS_BLEND_ZERO, GS_BLEND_AS, GS_BLEND_CD, -1},   // Cd
    {1, 0, GS_BLEND_ZERO, GS_BLEND_ZERO, GS_BLEND_AS, GS_BLEND_CS, -1},   // Cs
    {4, 1, GS_BLEND_CS, GS_BLEND_ZERO, GS_BLEND_AS, GS_BLEND_CD, -1},     // Cs As + Cd
    {1, 1, GS_BLEND_CS, GS_BLEND_ZERO, GS_BLEND_FIX, GS_BLEND_CD, 128},   // Cs + Cd
    {0, 8, GS_BLEND_CD, GS_BLEND_ZERO, GS_BLEND_AS, GS_BLEND_CD, -1},     // Cd As + Cd
    {1, 4, GS_BLEND_CD, GS_BLEND_ZERO, GS_BLEND_AS, GS_BLEND_CS, -1},     // Cd As + Cs
    {2, 1, GS_BLEND_CS, GS_BLEND_ZERO, GS_BLEND_FIX, GS_BLEND_CD, 64},    // Cs / 2 + Cd
};

// GX compare functions as GS depth tests. The GS keeps larger depths
// nearer, so the sense is reversed, and it has only four tests.
constexpr u8 depth_tests[8] = {
    GS_ZTST_NEVER,  GS_ZTST_GREATER, GS_ZTST_GEQUAL, GS_ZTST_GEQUAL,
    GS_ZTST_GEQUAL, GS_ZTST_GEQUAL,  GS_ZTST_ALWAYS, GS_ZTST_ALWAYS,
};

// Indexed by the GX compare function. Unlike the depth tests, these keep their sense, and each
// function has an exact GS counterpart.
constexpr u8 alpha_tests[8] = {
    GS_ATST_NEVER,   GS_ATST_LESS,     GS_ATST_EQUAL,  GS_ATST_LEQUAL,
    GS_ATST_GREATER, GS_ATST_NOTEQUAL, GS_ATST_GEQUAL, GS_ATST_ALWAYS,
};

// Marks the primitive attributes dirty only when the flag really flips, so callers may repeat the
// same setting freely.
void set_fog_on(bool on) {
    bool was_on = (gx->prim_attr & GX_PRIM_FOG) != 0;
    if (on == was_on) return;
    if (on) {
        gx->prim_attr |= GX_PRIM_FOG;
    } else {
        gx->prim_attr &= ~u64(GX_PRIM_FOG);
    }
    gx->dirty |= GX_DIRTY_PRIM_ATTR;
}

// The lowest byte goes first: 0x80ff4020 is stored as 0x20, 0x40, 0xff, 0x80.
void store_rgba(u8 out[4], u32 rgba) {
    out[0] = u8(rgba);
    out[1] = u8(rgba >> 8);
    out[2] = u8(rgba >> 16);
    out[3] = u8(rgba >> 24);
}

} // namespace

// Has to accompany a reset of the graphics state: with old arguments still cached, a setter given
// the same values again would return early and leave the reset state in place.
void gx_setter_caches_power_on() {
    cache = power_on;
    gs_vu1_forget_lookup();
}

void GXSetCullMode(u32 mode) {
    if (mode == cache.cull) return;
    cache.cull = mode;
    gx->cull_bits = mode;
    // Modes 1 and 2 get opposite signs; every other mode gets 0. The low two bits of cull_bits
    // also choose between the two program rows of a kind in GsSelectVu1Program.
    gx->cull_sign = mode == 1 ? 1.0f : mode == 2 ? -1.0f : 0.0f;
    gx->dirty |= GX_DIRTY_CULL;
}

void GXSetScissor(s32 x, s32 y, s32 w, s32 h) {
    // The comparison uses the full 32-bit arguments, while gx keeps the low 16 bits of each, and
    // those are what GXGetScissor returns.
    if (x == cache.scissor[0] && y == cache.scissor[1] && w == cache.scissor[2] &&
        h == cache.scissor[3]) {
        return;
    }
    cache.scissor[0] = x;
    cache.scissor[1] = y;
    cache.scissor[2] = w;
    cache.scissor[3] = h;
    gx->scissor[0] = u16(x);
    gx->scissor[1] = u16(y);
    gx->scissor[2] = u16(w);
    gx->scissor[3] = u16(h);
    gx->dirty |= GX_DIRTY_SCISSOR;
}

void GXGetScissor(s32* x, s32* y, s32* w, s32* h) {
    *x = gx->scissor[0];
    *y = gx->scissor[1];
    *w = gx->scissor[2];
    *h = gx->scissor[3];
}

void GXSetCopyClear(u32 rgba, u32 z) {
    if (rgba == cache.clear_rgba && z == cache.clear_z) return;
    cache.clear_rgba = rgba;
    cache.clear_z = z;
    store_rgba(gx->clear_colour, rgba);
    // GS alpha counts 128 as one, so the 0 to 255 range is halved: 255 becomes 127.
    gx->clear_colour[3] /= 2;
    // Depth is reversed to match the GS tests, where larger is nearer: z 0xffffff, the far end,
    // clears to 0. The argument must fit in 24 bits, or the subtraction wraps.
    gx->clear_depth = 0xffffff - z;
}

void GXCopyDisp(void* buffer, u8 clear) {
    (void)buffer;
    // Only bit 0 changes, and any nonzero clear sets it; the other copy flags survive.
    gx->copy_flags = (gx->copy_flags & ~1u) | (clear != 0 ? 1u : 0u);
}

void GXAdjustForOverscan(const gx_render_mode* in, gx_render_mode* out, u16 hor, u16 ver) {
    (void)hor;
    // A memmove, so that in and out may be the same mode.
    std::memmove(out, in, sizeof *out);
    // The margin comes off both top and bottom, hence twice ver. With xfb_height 240 and ver 8 the
    // result is 224 lines; vi_height is then 224 in xfb_mode 1 and 448 in the others, and the
    // picture starts 8 lines lower.
    out->efb_height = u16(out->efb_height - 2 * ver);
    out->xfb_height = u16(out->xfb_height - 2 * ver);
    out->vi_height = out->xfb_mode == 1 ? out->xfb_height : u16(2 * out->xfb_height);
    out->vi_y_origin = u16(out->vi_y_origin + ver);
}

void GXSetFog(u32 type, f32 start, f32 end) {
    set_fog_on(type != 0);
    gx->fog_type = type;
    gx->fog_start = start;
    gx->fog_end = end;
    // A zero range would divide by zero; a range of 1/1024 of a unit keeps
    // the meaning, full fog colour from that distance on, with finite values.
    f32 range = end - start;
    if (range == 0.0f) range = 1.0f / 1024.0f;
    // The factor is scale x distance + offset, which is 255 (no fog) at start and 0 (full fog) at
    // end. For start 100 and end 300, scale is -1.275 and offset 382.5: distance 100 gives 255 and
    // distance 300 gives 0.
    gx->fog_scale = -255.0f / range;
    gx->fog_offset = 255.0f * end / range;
}

void GXSetFogColor(u32 rgba) {
    store_rgba(gx->fog_colour, rgba);
}

void GXDisableFog() {
    // Clears only the primitive flag; the fog type, range and colour stay stored in gx.
    set_fog_on(false);
}

void GXSetBlendMode(u32 type, u32 src, u32 dst) {
    if (type == cache.blend[0] && src == cache.blend[1] && dst == cache.blend[2]) return;
    cache.blend[0] = type;
    cache.blend[1] = src;
    cache.blend[2] = dst;
    gx->blend_type = type;
    gx->blend_src = src;
    gx->blend_dst = dst;
    gx->dirty |= GX_DIRTY_PRIM_ATTR;
    // Only type 1 blends. Type 0 still goes on to load the selectors of its factor pair, while
    // higher types stop at the next line and keep the old ones.
    set_blending(type == 1);
    if (type > 1) return;
    for (const blend_row& row : blend_rows) {
        if (row.src != src || row.dst != dst) continue;
        set_blend_selectors(row.a, row.b, row.c, row.d);
        // The GS divides the alpha product by 128, so a fix of 128 adds the whole source and 64
        // adds half of it. A negative fix leaves the stored value untouched.
        if (row.fix >= 0) gx->blend_sel[4] = u8(row.fix);
        gx->dirty |= GX_DIRTY_BLEND;
        return;
    }
    set_blending(false);
}

void GXSetBlendFixAlpha(u8 alpha) {
    set_blending(true);
    // Gives (Cs - Cd) x alpha / 128 + Cd: alpha 0 keeps the destination, 64 mixes both equally and
    // 128 shows the source alone.
    set_blend_selectors(GS_BLEND_CS, GS_BLEND_CD, GS_BLEND_FIX, GS_BLEND_CD);
    gx->blend_sel[4] = alpha;
    gx->dirty |= GX_DIRTY_PRIM_ATTR | GX_DIRTY_BLEND;
}

void GXSetZMode(u8 enable, u32 func, u8 update) {
    if (enable != cache.zmode[0] || func != cache.zmode[1] || update != cache.zmode[2]) {
        cache.zmode[0] = enable;
        cache.zmode[1] = func;
        cache.zmode[2] = update;
        gx->dirty |= GX_DIRTY_PIXEL_TEST | GX_DIRTY_DEPTH;
    }
    // From here on the depth fields are rebuilt on each call, even a repeated one; the comparison
    // above only decides about the dirty bits. With enable 0 the test always passes and depth
    // writes are off.
    u64 ztst = GS_ZTST_ALWAYS;
    gx->depth_write_off = 1;
    if (enable) {
        ztst = func < 8 ? depth_tests[func] : u8(GS_ZTST_ALWAYS);
        gx->depth_write_off = update ? 0 : 1;
    }
    // ZTE stays 1 even with depth testing disabled, because the GS does not allow 0 there; the
    // ALWAYS test stands in for it.
    gx->pixel_test = (gx->pixel_test & ~TEST_DEPTH_MASK) | gs_test(0, 0, 0, 0, 0, 0, 1, ztst);
}

void GXGetZMode(u8* enable, u32* func, u8* update) {
    *enable = u8(cache.zmode[0]);
    *func = cache.zmode[1];
    *update = u8(cache.zmode[2]);
}

void GsSetAlphaCompare(u32 comp, u8 ref) {
    if (comp == cache.alpha_comp && ref == cache.alpha_ref) return;
    cache.alpha_comp = comp;
    cache.alpha_ref = ref;
    // Functions above 7 pass every pixel. A pixel that fails the test writes nothing, neither
    // colour nor depth, because of GS_AFAIL_KEEP.
    u64 atst = comp < 8 ? alpha_tests[comp] : u8(GS_ATST_ALWAYS);
    gx->pixel_test =
        (gx->pixel_test & ~TEST_ALPHA_MASK) | gs_test(1, atst, ref, GS_AFAIL_KEEP, 0, 0, 0, 0);
    gx->dirty |= GX_DIRTY_PIXEL_TEST;
}

void GsSetColorReg(u32 id, u32 rgba) {
    (void)id;
    // There is a single constant colour for all ids, so a call for one id replaces what another id
    // set.
    if (rgba == cache.colour_rgba) return;
    cache.colour_rgba = rgba;
    store_rgba(gx->const_colour, rgba);
    gx->dirty |= GX_DIRTY_CONST_COLOUR;
}

void GsSetColorRegB(u32 id, u32 rgba) {
    GsSetColorReg(id, rgba);
}

void GXSetTevOrder(u32 stage, u32 coord, u32 map) {
    // The material layers see the call first; when they take it, the texture flag is not touched.
    // Otherwise only stage 0 counts, and map 255 means no texture.
    if (material_layers_order(stage, coord, map)) return;
    if (stage != 0) return;
    bool on = map != 255;
    bool was_on = (gx->prim_attr & GX_PRIM_TEXTURE) != 0;
    if (on == was_on) return;
    if (on) {
        gx->prim_attr |= GX_PRIM_TEXTURE;
    } else {
        gx->prim_attr &= ~u64(GX_PRIM_TEXTURE);
    }
    gx->dirty |= GX_DIRTY_PRIM_ATTR;
}

void GsSetTexGenMtx(u32 coord, u32 texmtx, u32 normalize, u32 posttexmtx) {
    if (material_layers_texgen(coord, texmtx, normalize, posttexmtx)) return;
    // Set ahead of the cache test, so that a repeated matrix id still selects this kind.
    if (coord == 0) gx->texgen_kind = 5;
    if (texmtx == cache.texgen_mtx) return;
    cache.texgen_mtx = texmtx;
    // Ids step by 3 from 30, as in GXLoadTexMtxImm: 30 is slot 0, 33 slot 1 and 57 slot 9. Post
    // matrices count the same way from 64, with 0xffffffff for none.
    gx->tex_slot = (texmtx - 30) / 3;
    gx->post_slot = normalize ? (posttexmtx - 64) / 3 : 0xffffffff;
    gx->dirty |= GX_DIRTY_MATRICES;
}

void GsSetLayerTexGen(u32 kind, u32 texmtx, u32 posttexmtx) {
    gx->texgen_kind = kind;
    gx->tex_slot = (texmtx - 30) / 3;
    // An id outside 64 to 76, such as the identity's 125, selects no post matrix; 70 gives slot 2.
    gx->post_slot = posttexmtx >= 64 && posttexmtx <= 76 ? (posttexmtx - 64) / 3 : 0xffffffff;
    gx->dirty |= GX_DIRTY_MATRICES;
    // The next generator call sends its state whatever it names.
    cache.texgen_mtx = 0xffffffff;
}

// Both mark what the material set-up has always marked, and also the
// extra pair itself, so that the values reach the vector unit.
void GsSetModelAlpha(u32 alpha) {
    // Compared with gx itself rather than with the cache, so it needs no entry in the power-on
    // values.
    if (alpha == gx->vu1_extra[0]) return;
    gx->vu1_extra[0] = alpha;
    gx->dirty |= 0x7c | GX_DIRTY_EXTRA;
}

void GsSetModelAlphaSwitch(u32 on) {
    if (on == gx->vu1_extra[1]) return;
    gx->vu1_extra[1] = on;
    gx->dirty |= 0x7c | GX_DIRTY_EXTRA;
}

void GXGetViewportv(f32 out[6]) {
    std::memcpy(out, gx->viewport, sizeof gx->viewport);
}

void GXGetProjectionv(f32 out[7]) {
    // The type comes first and its six parameters follow, the order in which
    // GXProjectionFromParams takes them, so a saved projection can be loaded again.
    std::memcpy(out, gx->projection, sizeof gx->projection);
}
