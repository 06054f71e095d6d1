#include "scene/author_view.h"

#include "ball/camera.h"
#include "render/ordering_table.h"
#include "render/world_draw.h"
#include "scene/scene_fx_director.h"
#include "scene/scnplay.h"

bool author_view_camera_shown(s32 id) {
    const camera& c = camera_pool[id];
    if (c.viewport_w <= 0.0f || c.viewport_h <= 0.0f) return false;
    const u8 status = camera_status(id);
    if (status == CAMERA_OFF || status == CAMERA_PARKED) return c.flags & CAMERA_FLAG_FORCE;
    if (c.flags & CAMERA_FLAG_EXTRA_PASS) return c.flags & CAMERA_FLAG_FORCE;
    return true;
}

void author_view_draw() {
    for (s32 id = 0; id < CAMERA_COUNT; ++id) {
        if (!author_view_camera_shown(id)) continue;
        // The author draw is the only draw of its mode: each view it draws
        // is made current here.
        camera_select(id);
        if (world_draw_parts.lights_view_reset) world_draw_parts.lights_view_reset();
        if (draw_req_free_slots() > 0) {
            scnplay_draw(-3);
            // Every drawn view shows the cast once.
            scnplay_draw(1 << SCN_KIND_CHARACTER);
        } else {
            scnplay_draw(-1);
        }
        scene_fx_director_draw();
        ot_flush();
    }
    camera_select(CAMERA_ID_2D);
}
