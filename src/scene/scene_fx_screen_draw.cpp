// The cut-scene screen effects, drawn by the director over each view once
// the scene and its effects are in it: the view drawn so far is copied into
// the record's picture (its buffer, made a texture in VRAM) and laid back
// over the view as the record's numbers say.
//  - The swirl (41) adds the picture turned by its angle about the view's
//    centre, tinted by its colour (a, b, c), a warm glow that turns ever
//    slower and fades from (192, 128, 0) toward (48, 32, 0).
//  - The fall (39) adds the picture moved down by how far its value has
//    fallen below -1 (a fifth of the view at -1.2, where it bounces),
//    tinted by (a, b, c): a warm echo that drops and bounces.
//  - The shakes (42, 49) lay two copies over the view, moved up and down
//    by P.y and Q.y (in view heights) as the sines of their two angles
//    swing them, each at half the intensity's cover: the view judders as
//    the intensity dies away.
#include "core/math/math_mtx.h"
#include "core/util/util_report.h"
#include "render/capture.h"
#include "render/capture_draw.h"
#include "render/gs_display.h"
#include "render/gs_tex_cache.h"
#include "render/gx_state.h"
#include "render/ordering_table.h"
#include "render/prim.h"
#include "scene/scene_fx_director.h"
#include "scene/scnplay_fx_props.h"

#include <algorithm>
#include <cmath>

namespace {

// The picture's VRAM copy, made over the record's buffer the first time it
// is drawn and kept locked until the record is freed. False without room.
bool screen_texture(void* buffer, texture_object* tex, u8* live) {
    gs_tex_cache* cache = gs_tex_cache_ptr;
    if (!cache || !buffer) return false;
    if (scnplay_fx_screen_buffer_size() < SCNPLAY_FX_SCREEN_SIDE * SCNPLAY_FX_SCREEN_SIDE * 4)
        return false;
    if (*live && GsTexCacheIsValid(&cache->entries, tex->cache_id)) return true;
    *live = 0;
    // The copy keeps the picture's alpha, which must be full.
    u8* image = static_cast<u8*>(buffer);
    for (u32 i = 3; i < SCNPLAY_FX_SCREEN_SIDE * SCNPLAY_FX_SCREEN_SIDE * 4; i += 4)
        image[i] = 0x80;
    GsTexObjInitVram(tex, image, SCNPLAY_FX_SCREEN_SIDE, SCNPLAY_FX_SCREEN_SIDE, TEX_FORMAT_RGBA32,
                     GX_CLAMP, GX_CLAMP, 0);
    gs_tex_render_target = 1;
    GsTexBind(tex);
    gs_tex_render_target = 0;
    const tex_cache_entry* e = GsTexCacheEntry(cache, tex->cache_id);
    if (!e || !e->resident) {
        UtilWarning("scene_fx_screen_draw.cpp", __LINE__,
                    "no room in VRAM for a screen effect's picture");
        tex->cache_id = TEX_CACHE_NONE;
        return false;
    }
    GsTexCacheLock(cache, tex->cache_id);
    *live = 1;
    return true;
}

// Copies the view drawn so far (everything queued is drawn first).
void capture_view(texture_object* tex) {
    ot_flush();
    GsCaptureSetTarget(tex->cache_id);
    GsTexCacheLoad(gs_tex_cache_ptr, gx->fb_cache_id[0], 0);
    GsCaptureCopy(SCNPLAY_FX_SCREEN_SIDE, SCNPLAY_FX_SCREEN_SIDE);
    GsCaptureFinish();
}

u8 channel(f32 v) {
    return u8(std::clamp(v, 0.0f, 255.0f) * 128.0f / 255.0f + 0.5f);
}

// The picture over the whole view, turned by angle (radians) about the
// view's centre, moved down by dy (in view heights), scaled by scale, with
// the colour register (128 a channel for full) and the blend given.
void lay_picture(texture_object* tex, f32 angle, f32 dy, f32 scale, u8 r, u8 g, u8 b, u8 a,
                 bool add) {
    mtx_a_push();
    capture_view_begin(tex, u32(a) << 24 | u32(b) << 16 | u32(g) << 8 | r, add);
    const f32 w = gs_render_mode.fb_width, h = gs_render_mode.efb_height;

    const f32 c = std::cos(angle) * scale, s = std::sin(angle) * scale;
    const f32 cx = 0.5f * w, cy = 0.5f * h + dy * h;
    const f32 corner[4][2] = {
        {-0.5f * w, -0.5f * h}, {0.5f * w, -0.5f * h}, {0.5f * w, 0.5f * h}, {-0.5f * w, 0.5f * h}};
    const f32 uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    GsPrimBegin(GX_QUADS, 0, 4);
    for (s32 k = 0; k < 4; ++k) {
        const f32 x = corner[k][0], y = corner[k][1];
        prim_position3f(cx + c * x - s * y, cy + s * x + c * y, -1.0f);
        prim_texcoord2f(uv[k][0], uv[k][1]);
    }
    GsPrimEnd();
    GsSetColorReg(0, 0x80808080);
    GXSetBlendMode(1, 4, 5);
    mtx_a_pop();
}

void draw_swirl(scnplay_fx_screen_record* r) {
    if (!screen_texture(r->buffer, &r->tex, &r->tex_live)) return;
    capture_view(&r->tex);
    // A little larger than the view, so its turned corners stay outside.
    lay_picture(&r->tex, r->angle, 0.0f, 1.25f, channel(r->a), channel(r->b), channel(r->c), 0x80,
                true);
}

void draw_fall(scnplay_fx_screen_record* r) {
    if (!screen_texture(r->buffer, &r->tex, &r->tex_live)) return;
    capture_view(&r->tex);
    const f32 drop = std::clamp(-1.0f - r->p, -1.0f, 1.0f);
    lay_picture(&r->tex, 0.0f, drop, 1.0f, channel(r->a), channel(r->b), channel(r->c), 0x80, true);
}

void draw_shake(scnplay_fx_shake_record* r) {
    if (!screen_texture(r->buffer, &r->tex, &r->tex_live)) return;
    if (!std::isfinite(r->intensity) || !(r->intensity > 0.0f)) return;
    capture_view(&r->tex);
    const u8 cover = u8(std::min(1.0f, r->intensity) * 0.5f * 128.0f + 0.5f);
    const f32 offset[2] = {r->p.y * std::sin(r->angle[0]), r->q.y * std::sin(r->angle[1])};
    for (f32 dy : offset) {
        if (!std::isfinite(dy)) continue;
        lay_picture(&r->tex, 0.0f, std::clamp(dy, -1.0f, 1.0f), 1.0f, 0x80, 0x80, 0x80, cover,
                    false);
    }
}

} // namespace

void scene_fx_screen_draw(scnplay_fx_entry* fx) {
    if (fx->status == SCNPLAY_FX_ENDING) return;
    switch (fx->type) {
    case 39:
        draw_fall(reinterpret_cast<scnplay_fx_screen_record*>(fx));
        break;
    case 41:
        draw_swirl(reinterpret_cast<scnplay_fx_screen_record*>(fx));
        break;
    case 42:
    case 49:
        draw_shake(reinterpret_cast<scnplay_fx_shake_record*>(fx));
        break;
    default:
        break;
    }
}

void scnplay_fx_screen_texture_release(texture_object* tex, u8* live) {
    gs_tex_cache* cache = gs_tex_cache_ptr;
    if (*live && cache && GsTexCacheIsValid(&cache->entries, tex->cache_id)) {
        GsTexCacheUnlock(cache, tex->cache_id);
        GsTexCacheRelease(cache, tex->cache_id);
    }
    tex->cache_id = TEX_CACHE_NONE;
    *live = 0;
}
