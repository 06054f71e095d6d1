// The jungle: two cloud layers drift through their texture (twice as fast
// once half the floor's time is gone), the sun lights a lens flare, and the
// picture greys out while the game is over.
#include "background/bg_themes.h"
#include "background/bg_worlds.h"
#include "core/math/math_angle.h"
#include "core/math/math_mtx.h"
#include "core/mode/mode.h"
#include "core/os/game_rand.h"
#include "render/gx_state.h"
#include "render/light.h"
#include "render/model_color.h"
#include "render/model_disp.h"
#include "render/qeload_format.h"
#include "stage/goal_flare.h"
#include "stage/info.h"
#include "stage/stcoli_format.h"

// Init collects up to two cloud objects by name and gives each a random texture offset and drift.
// Main then advances those drifts, and draw hides the clouds from the default pass and draws them
// itself afterwards with their texture matrices. The shared state is the theme's work block, so
// each step looks it up again and leaves the clouds alone when it is null.
static_assert(sizeof(bg_jun_work) <= 480);

bg_jun_work* bg_jun_work_of() {
    return bg_type == 2 && bg_state.work ? static_cast<bg_jun_work*>(bg_state.work) : nullptr;
}

// Main and draw share this test, so the grey clear colour and the darkened models come and go
// together.
bool bg_jun_dim_sub_mode(s32 smd) {
    return smd == SMD_GAME_OVER_INIT || smd == SMD_GAME_OVER_MAIN || smd == SMD_GAME_CONTINUE_INIT ||
           smd == SMD_GAME_CONTINUE_MAIN || smd == SMD_GAME_NAMEENTRY_READY_INIT;
}

namespace {

constexpr s16 JUN_SUN_PITCH = 3072;

u8 bg_jun_object_cb(s32 row, bg_object* o) {
    bg_jun_work* w = bg_jun_work_of();
    // Returning 1 without storing skips the object. Matches after the second cloud, or ones with
    // no model, stay with the default draw.
    if (!w || row != 0 || !o->model || w->cloud_count >= 2) return 1;
    bg_jun_cloud& c = w->clouds[w->cloud_count++];
    c.object = o;
    c.in_fg = bg_theme_in_fg_list(o) ? 1 : 0;
    return 1;
}

constexpr bg_name_row jun_objects[] = {{0, "JUN_FIG_CLOUD_"}, {0, nullptr}};

// A new drift: a random heading, period ticks per texture unit.
void jun_cloud_target(bg_jun_cloud& c, f32 period) {
    // The mask keeps the angle below half a turn, so its sine is not negative and target[0] never
    // points the positive way.
    const s16 a = s16(game_rand() & 0x7fff);
    const f32 speed = (0.9f + 0.2f * bg_world_rand()) / period;
    f32 s, co;
    ang_sin_cos(a, &s, &co);
    c.target[0] = -speed * s;
    c.target[1] = speed * co;
    c.target[2] = 0.0f;
}

} // namespace

void bg_jun_init() {
    bg_default_init();
    flare_reset();
    flare_set_sun(s16(light_bg_params[2].main_angle_y), JUN_SUN_PITCH);
    bg_state.flags |= BG_FLAG_LENS_FLARE;
    bg_jun_work* w = bg_jun_work_of();
    if (!w) return;
    w->cloud_count = 0;
    bg_world_find_objects(jun_objects, bg_jun_object_cb);
    if (w->cloud_count <= 0) return;
    w->half_time = 0;
    for (s32 i = 0; i < w->cloud_count; ++i) {
        bg_jun_cloud& c = w->clouds[i];
        c.offset[0] = bg_world_rand();
        c.offset[1] = bg_world_rand();
        c.offset[2] = bg_world_rand();
        jun_cloud_target(c, 540.0f);
        // Starting at the target speed avoids a ramp-up. The change at half time sets only the
        // target and leaves the velocity to bg_cloud_drift.
        for (s32 k = 0; k < 3; ++k)
            c.velocity[k] = c.target[k];
        mtx_identity(&c.tex);
    }
}

void bg_jun_main() {
    flare_update();
    bg_default_main();
    if (bg_jun_dim_sub_mode(sub_mode)) {
        // Set after bg_default_main so that this grey is the value left standing for the frame.
        for (s32 k = 0; k < 3; ++k)
            bg_state.clear_color[k] = 85;
    }
    bg_jun_work* w = bg_jun_work_of();
    if (!w || bg_is_paused() || w->cloud_count <= 0) return;
    // The flag makes this happen once per floor. With a limit of 3600 the new drifts are picked
    // when the timer reads 1799.
    if (!w->half_time && info.timer < s16(info.time_limit >> 1)) {
        w->half_time = 1;
        for (s32 i = 0; i < w->cloud_count; ++i)
            jun_cloud_target(w->clouds[i], 270.0f);
    }
    for (s32 i = 0; i < w->cloud_count; ++i) {
        bg_jun_cloud& c = w->clouds[i];
        bg_cloud_drift(c.offset, c.velocity, c.target, &c.tex);
    }
}

void bg_jun_draw() {
    const bool dim = bg_jun_dim_sub_mode(sub_mode);
    if (dim) model_disp_set_color(0.3f, 0.3f, 0.3f, 1.0f);
    const u32 mask = bg_view_mask();
    bg_jun_work* w = bg_jun_work_of();
    if (w) {
        for (s32 i = 0; i < w->cloud_count; ++i)
            if (bg_object* o = w->clouds[i].object.get()) o->flags &= ~BG_OBJ_VISIBLE;
    }
    bg_default_draw();
    if (w && w->cloud_count > 0) {
        model_disp_enable_tex_mtx(1);
        // Depth is tested but not written, so a cloud cannot hide what is drawn behind it later.
        // Writing is switched back on after the loop.
        model_disp_set_zmode(1, GX_CMP_LEQUAL, 0);
        for (s32 i = 0; i < w->cloud_count; ++i) {
            bg_jun_cloud& c = w->clouds[i];
            bg_object* o = c.object.get();
            if (!o || !o->model || !(o->flags & mask)) continue;
            model_disp_set_tex_mtx(0, &c.tex);
            // Each cloud under the base of the list it lives in.
            bg_world_object_matrix(c.in_fg ? &mtx_b : &bg_world_flat_view(), *o);
            GXLoadPosMtxImm(&mtx_a, 0);
            GXLoadNrmMtxImm(&mtx_a, 0);
            model_draw_scaled(o->model.get());
        }
        model_disp_set_zmode(1, GX_CMP_LEQUAL, 1);
        model_disp_enable_tex_mtx(0);
    }
    if (dim) model_color_apply();
}
