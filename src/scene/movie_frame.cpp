#include "scene/movie_frame.h"

#include "core/mode/mode.h"
#include "platform/gs/dma/dma_codes.h"
#include "platform/gs/gs_regs.h"
#include "render/gs_display.h"
#include "render/gs_draw.h"
#include "render/gs_packet.h"
#include "render/gs_tex_cache.h"
#include "render/gs_upload.h"
#include "render/gx_state.h"
#include "sound/movie.h"

#include <algorithm>

namespace {

constexpr u32 BAND_LINES = 16;

// The picture area is the depth buffer: the frame buffer's size in 32-bit
// pixels, the one such area video memory has beside the frame and display
// buffers. The picture is drawn before anything of the frame needs depth,
// and the depth is cleared again after it.
u32 area_base() {
    return gx->depth_base;
}

// Rows of the frame into the area: whole bands of 16 lines, cut to the area.
void upload(const MwsfdFrmObj* f, u32 W, u32 H) {
    const u32 base = area_base(), bw = W / 64;
    const u32 bands = std::min(u32(f->height) / BAND_LINES, H / BAND_LINES);
    const u32 w = std::min(u32(f->width), W);
    const u32* px = reinterpret_cast<const u32*>(f->bufadr);
    for (u32 i = 0; i < bands; ++i) {
        const u32* band = px + size_t(i) * u32(f->width) * BAND_LINES;
        if (w == u32(f->width)) {
            GsUploadImage(base, bw, 0, i * BAND_LINES, w, BAND_LINES, band, GS_PSMCT32);
            continue;
        }
        for (u32 r = 0; r < BAND_LINES; ++r)
            GsUploadImage(base, bw, 0, i * BAND_LINES + r, w, 1, band + size_t(r) * u32(f->width),
                          GS_PSMCT32);
    }
}

void sprite(u32 x0, u32 y0, u32 x1, u32 y1, u32 z) {
    const gs_ad_write writes[3] = {
        {GS_PRIM_SPRITE, GS_PRIM},
        {gs_xyz2(x0 * 16, y0 * 16, z), GS_XYZ2},
        {gs_xyz2(x1 * 16, y1 * 16, z), GS_XYZ2},
    };
    gs_pkt_gs_writes(writes, 3, VIF_NOP);
}

} // namespace

u32 movie_frame_tex_log2(u32 n) {
    u32 t = 8;
    while ((1u << t) < n)
        ++t;
    return t;
}

s32 movie_frame_band(u32 width, u32 height, bool widescreen, u32 display_mode) {
    if (widescreen) return 0;
    s32 b = (s32(height) - s32(f32(width) * f32(height) / 760.0f)) >> 1;
    if (display_mode == 1) b = s32(512.0f * f32(b) / 448.0f);
    return b;
}

void movie_frame_update() {
    switch (MovieGetState()) {
    case MOVIE_PENDING:
        GsClearScreen(0, 0, 0);
        break;
    case MOVIE_PLAYING: {
        const MwsfdFrmObj* f = MovieGetFrame();
        if (f && f->bufadr) {
            movie_frame_draw(f);
            MovieReleaseFrame();
        }
        break;
    }
    default:
        break;
    }
}

void movie_frame_draw(const MwsfdFrmObj* f) {
    const u32 W = gx->fb_width, H = gx->fb_height;
    if (W < 64 || H < BAND_LINES || !f->bufadr || f->width <= 0 || f->height <= 0) return;
    upload(f, W, H);

    const s32 b =
        std::clamp(movie_frame_band(W, H, mode.widescreen != 0, GsGetDisplayMode()), 0, s32(H / 2));
    const u32 left = GS_CENTRE - W / 2, right = GS_CENTRE + W / 2;
    const u32 top = GS_CENTRE - H / 2, bottom = GS_CENTRE + H / 2;
    const u32 tw = movie_frame_tex_log2(W), th = movie_frame_tex_log2(H);
    // Depth is neither tested nor written while the area is a texture.
    const gs_ad_write set[7] = {
        {gs_zbuf(area_base() / 32, GS_PSMZ24, 1), GS_ZBUF_1},
        {gs_test(0, 0, 0, 0, 0, 0, 1, GS_ZTST_ALWAYS), GS_TEST_1},
        {0, GS_TEXFLUSH},
        {gs_tex0(area_base(), W / 64, GS_PSMCT32, tw, th, 1, 1), GS_TEX0_1},
        {gs_tex1(0, 0, 1, 1), GS_TEX1_1},
        {gs_clamp(GS_WRAP_CLAMP, GS_WRAP_CLAMP), GS_CLAMP_1},
        {gs_rgbaq(0, 0, 0, 128), GS_RGBAQ},
    };
    gs_pkt_gs_writes(set, 7, VIF_FLUSH);
    if (b > 0) {
        const gs_ad_write flat{0, GS_PRMODE};
        gs_pkt_gs_writes(&flat, 1, VIF_NOP);
        sprite(left, top, right, top + u32(b), 0);
        sprite(left, bottom - u32(b), right, bottom, 0);
    }
    // The whole area, squeezed between the bands.
    const f32 s1 = f32(W) / f32(1u << tw), t1 = f32(H) / f32(1u << th);
    const gs_ad_write picture[7] = {
        {GS_PRIM_TME, GS_PRMODE},
        {GS_PRIM_SPRITE, GS_PRIM},
        {gs_rgbaq(128, 128, 128, 128), GS_RGBAQ},
        {gs_st(0.0f, 0.0f), GS_ST},
        {gs_xyz2(left * 16, (top + u32(b)) * 16, 0), GS_XYZ2},
        {gs_st(s1, t1), GS_ST},
        {gs_xyz2(right * 16, (bottom - u32(b)) * 16, 0), GS_XYZ2},
    };
    gs_pkt_gs_writes(picture, 7, VIF_FLUSH);
    // The depth cleared again, colour kept.
    const gs_ad_write clear[3] = {
        {gs_frame(gx->drawn_base / 32, W / 64, gx->fb_format, 0xffffffff), GS_FRAME_1},
        {gs_zbuf(area_base() / 32, GS_PSMZ24, 0), GS_ZBUF_1},
        {0, GS_PRMODE},
    };
    gs_pkt_gs_writes(clear, 3, VIF_FLUSH);
    sprite(left, top, right, bottom, gx->clear_depth);
    const gs_ad_write restore[2] = {
        {gs_frame(gx->drawn_base / 32, W / 64, gx->fb_format), GS_FRAME_1},
        {gs_test(0, 0, 0, GS_AFAIL_FB_ONLY, 0, 0, 1, GS_ZTST_GEQUAL), GS_TEST_1},
    };
    gs_pkt_gs_writes(restore, 2, VIF_FLUSH);
    // The texture registers and primitive attributes are sent afresh by the
    // next textured draw.
    gs_tex_cache_ptr->current = nullptr;
    gs_tex_cache_ptr->current_id = TEX_CACHE_NONE;
    gx->dirty |= GX_DIRTY_PRIM_ATTR | GX_DIRTY_PIXEL_TEST | GX_DIRTY_DEPTH;
}
