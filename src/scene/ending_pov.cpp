// Course B's point-of-view overlay: the picture drawn so far is captured,
// the characters are drawn again from actor 0's head, and the captured
// picture is laid back over them with the overlay's alpha, so the scene
// cross-fades into the character's own sight and back.
#include "scene/ending_prop.h"

#include "ball/ape.h"
#include "core/math/math_mtx.h"
#include "core/mode/mode.h"
#include "core/util/util_report.h"
#include "render/camera_select.h"
#include "render/capture.h"
#include "render/capture_draw.h"
#include "render/gs_display.h"
#include "render/gs_tex_cache.h"
#include "render/gx_state.h"
#include "render/model_helpers.h"
#include "render/prim.h"
#include "render/qedisp.h"
#include "scene/ending_camera.h"
#include "scene/ending_state.h"

namespace {

// The captured picture: a texture in VRAM made over this image, kept for
// the ending's lifetime.
alignas(64) u8 ending_pov_image[CAPTURE_SIZE * CAPTURE_SIZE * 4];
texture_object ending_pov_tex = {TEX_CACHE_NONE, 0, 0, 0, {nullptr, nullptr}, 0, 0};

bool ending_pov_capture() {
    gs_tex_cache* cache = gs_tex_cache_ptr;
    if (!cache) return false;
    texture_object* obj = &ending_pov_tex;
    if (obj->cache_id == TEX_CACHE_NONE || !GsTexCacheIsValid(&cache->entries, obj->cache_id)) {
        // The copy keeps the image's alpha, which must be full.
        for (u32 i = 3; i < sizeof ending_pov_image; i += 4) ending_pov_image[i] = 0x80;
        GsTexObjInitVram(obj, ending_pov_image, CAPTURE_SIZE, CAPTURE_SIZE, TEX_FORMAT_RGBA32,
                         GX_CLAMP, GX_CLAMP, 0);
        gs_tex_render_target = 1;
        GsTexBind(obj);
        gs_tex_render_target = 0;
        const tex_cache_entry* e = GsTexCacheEntry(cache, obj->cache_id);
        if (!e || !e->resident) {
            UtilWarning("ending_pov.cpp", __LINE__, "no room in VRAM for the overlay's picture");
            obj->cache_id = TEX_CACHE_NONE;
            return false;
        }
        GsTexCacheLock(cache, obj->cache_id);
    }
    GsCaptureSetTarget(obj->cache_id);
    GsTexCacheLoad(cache, gx->fb_cache_id[0], 0);
    GsCaptureCopy(CAPTURE_SIZE, CAPTURE_SIZE);
    GsCaptureFinish();
    return true;
}

void ending_pov_lay_over(f32 alpha) {
    mtx_a_push();
    const u32 a = u32(128.0f * alpha + 0.5f);
    capture_draw_full_view(&ending_pov_tex, (a > 128 ? 128u : a) << 24 | 0x808080);
    GsSetColorReg(0, 0x80808080);
    mtx_a_pop();
}

} // namespace

void ending_draw_pov_overlay() {
    if (!ending_state.work || !(ending_state.flags & ENDING_FLAG_POV)) return;
    const ending_work_area& w = *ending_state.work;
    const ending_actor& a0 = w.actors[0];
    ape* character = a0.character;
    if (!(w.overlay_alpha > 0.0f) || !character) return;
    if (!ending_pov_capture()) return;
    // The view from the character's head.
    const vec3 near = {0.0f, 0.0f, 0.1f}, ahead = {w.overlay_look, 0.0f, 0.2f};
    vec3 eye, look;
    ending_actor_frame_point(&a0, &near, &eye);
    ending_actor_frame_point(&a0, &ahead, &look);
    const vec3 up = {0.0f, 1.0f, 0.0f};
    mtx_look_at(&mtx_b, &eye, &up, &look);
    // Shown for the pass from the head, then as it was: a character the
    // scene shows must not vanish from the scene behind the overlay.
    const u32 hidden = character->flags & u32(APE_FLAG_HIDDEN);
    character->flags &= ~u32(APE_FLAG_HIDDEN);
    draw_fixed_overlay();
    character->flags |= hidden;
    ending_pov_lay_over(w.overlay_alpha);
    camera_select(mode.current_player & 3);
}

void ending_pov_release() {
    gs_tex_cache* cache = gs_tex_cache_ptr;
    const u32 id = ending_pov_tex.cache_id;
    if (cache && id != TEX_CACHE_NONE && GsTexCacheIsValid(&cache->entries, id)) {
        GsTexCacheUnlock(cache, id);
        GsTexCacheRelease(cache, id);
    }
    ending_pov_tex.cache_id = TEX_CACHE_NONE;
}
