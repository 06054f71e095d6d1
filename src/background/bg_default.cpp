// The default handler set (animate and draw both scenery lists) and the
// small sets built on it: light groups by name, a pulsing ambient, guest
// apes, scenery shown by camera height, ambient colours by stage, and the
// sun's drift.
#include "background/background.h"
#include "background/bg_worlds.h"

#include "ball/bg_guest.h"
#include "core/math/math_angle.h"
#include "core/math/math_mtx.h"
#include "core/os/game_rand.h"
#include "render/camera_select.h"
#include "render/light.h"
#include "render/model_disp.h"
#include "render/world_draw.h"
#include "stage/info.h"
#include "stage/stage_load.h"
#include "stage/stcoli.h"
#include "world/camera_record.h"

#include <cmath>
#include <cstring>

namespace {

bg_object* bg_list() {
    return stage_def ? stage_def->bg_objects.items.get() : nullptr;
}
s32 bg_count() {
    return stage_def ? s32(stage_def->bg_objects.count) : 0;
}
bg_object* fg_list() {
    return stage_def ? stage_def->fg_objects.items.get() : nullptr;
}
s32 fg_count() {
    return stage_def ? s32(stage_def->fg_objects.count) : 0;
}

// A float angle as the 16-bit word it wraps to.
s16 angle_of(f32 v) {
    if (!(std::fabs(v) < 9.2e18f)) return 0;
    return s16(s64(v));
}

} // namespace

void bg_empty() {}
void bg_empty_banana(s32) {}

void bg_default_init() {
    mtx_identity(&bg_tex_matrix);
}

void bg_default_main() {
    bg_animate_objects(bg_list(), bg_count());
    bg_animate_objects(fg_list(), fg_count());
}

void bg_default_draw() {
    PushLightGroup();
    if ((bg_list() || fg_list()) && (draw_pass_flags & 0x01)) model_disp_set_vec3(0.5f, 0.5f, 0.5f);
    if (bg_list()) light_group_load(bg_state.light_group_bg);
    bg_draw_objects(&camera_draw_work()[DRAW_WORK_FLAT_VIEW], bg_list(), bg_count());
    if (fg_list()) light_group_load(bg_state.light_group_fg);
    bg_draw_objects(&mtx_b, fg_list(), fg_count());
    PopLightGroup();
}

// Types whose set is the default one under its own names.
#define BG_DEFAULT_SET(p)                                                                          \
    void p##_init() { bg_default_init(); }                                                         \
    void p##_main() { bg_default_main(); }                                                         \
    void p##_draw() { bg_default_draw(); }
BG_DEFAULT_SET(bg_nig)
BG_DEFAULT_SET(bg_ice)
BG_DEFAULT_SET(bg_gol)
BG_DEFAULT_SET(bg_bow)
#undef BG_DEFAULT_SET

// Type 12: light groups by object name (the object's name is the row's or
// a beginning of it).
namespace {
struct t12_row {
    const char* name;
    s32 group;
};
constexpr t12_row t12_groups[] = {
    {"BILL_FLOOR", 1},   {"BILL_WALL", 2},         {"BILL_PILLAR00", 1},
    {"BILL_BOX", 3},     {"BILL_BAR_COUNTER", 4},  {"BILL_CHAIR00", 5},
    {"BILL_PLANT00", 6}, {"BILL_PLANT01", 7},      {"BILL_PLANT02", 8},
    {nullptr, -1},
};
} // namespace

void bg_t12_init() {
    bg_default_init();
    for (s32 i = 0; i < bg_count(); ++i) {
        bg_object& o = bg_list()[i];
        if (!o.name) continue;
        const size_t n = std::strlen(o.name.get());
        for (const t12_row* r = t12_groups; r->group != -1; ++r) {
            if (n <= std::strlen(r->name) && std::strncmp(r->name, o.name.get(), n) == 0) {
                o.flags |= u32(r->group & 15) << 28;
                break;
            }
        }
    }
}
void bg_t12_main() {
    bg_default_main();
}
void bg_t12_draw() {
    bg_default_draw();
}

// Type 23: the ambient pulses between two greens; the main light turns.
vec3 bg_ele2_ambient(f32 clock) {
    const f32 w = 0.5f * (1.0f + ang_sin(u16(angle_of(364.0889f * clock))));
    return {0.0f, ((1.0f - w) * 153.0f + w * 89.0f) / 255.0f,
            ((1.0f - w) * 127.0f + w * 76.0f) / 255.0f};
}

void bg_ele2_init() {
    bg_default_init();
}
void bg_ele2_main() {
    bg_default_main();
    if (light_slot* l = light_find(4, 0)) l->angle_y = angle_of(109.22667f * bg_state.clock);
}
void bg_ele2_draw() {
    const vec3 c = bg_ele2_ambient(bg_state.clock);
    light_group_set_ambient(bg_state.light_group_bg, c.x, c.y, c.z);
    light_group_set_ambient(bg_state.light_group_fg, c.x, c.y, c.z);
    bg_default_draw();
}

// Type 27: guest apes, and scenery the soccer game clips away.
void bg_fut2_init() {
    bg_default_init();
    bg_guest_init();
}
void bg_fut2_main() {
    bg_default_main();
    bg_guest_main();
}
void bg_fut2_exit() {
    bg_guest_exit();
}
void bg_fut2_draw() {
    for (s32 i = 0; i < bg_count(); ++i) {
        bg_object& o = bg_list()[i];
        if (!o.name || !std::strstr(o.name.get(), "CLIPOBJ")) continue;
        if (bg_guest_soccer_clip)
            o.flags &= ~BG_OBJ_VISIBLE;
        else
            o.flags |= BG_OBJ_VISIBLE;
    }
    bg_default_draw();
    bg_guest_draw();
}

// Type 31: on stage 140, scenery below the height -3 is seen only from
// below it and scenery above only from above.
void bg_t31_init() {
    bg_default_init();
}
void bg_t31_main() {
    bg_default_main();
}
void bg_t31_exit() {
    bg_guest_exit();
}
void bg_t31_height_cull(double eye_y) {
    for (s32 i = bg_count() - 1; i >= 0; --i) {
        bg_object& o = bg_list()[i];
        o.flags &= ~BG_OBJ_VISIBLE;
        const double oy = o.pos[1];
        if ((eye_y < -3.0 && oy < -3.0) || (eye_y >= -3.0 && oy >= -3.0)) o.flags |= BG_OBJ_VISIBLE;
    }
}
void bg_t31_draw() {
    if (stage_id == 140 && camera_current) bg_t31_height_cull(camera_current->eye.y);
    bg_default_draw();
}

// Types 35 and 37: an ambient colour per stage.
namespace {
struct vil2_row {
    s32 stage;
    f32 r, g, b;
};
constexpr vil2_row vil2_ambients[] = {
    {402, 0.3f, 0.3f, 0.3f}, {408, 0.6f, 0.6f, 0.6f}, {411, 0.4f, 0.4f, 0.4f},
    {412, 0.2f, 0.2f, 0.2f}, {399, 0.2f, 0.2f, 0.2f}, {419, 0.6f, 0.6f, 0.6f},
    {420, 0.5f, 0.5f, 0.5f}, {-1, 0, 0, 0},
};
} // namespace

void bg_vil2_init() {
    bg_default_init();
    for (const vil2_row* r = vil2_ambients; r->stage >= 0; ++r) {
        if (r->stage == stage_id) {
            light_set_ambient(r->r, r->g, r->b);
            break;
        }
    }
}
void bg_vil2_main() {
    bg_default_main();
}
void bg_vil2_draw() {
    bg_default_draw();
}

// Type 5: the ground and clouds drift, their pictures sliding under the
// drift's texture matrix; the rest is the default scenery.
namespace {
static_assert(sizeof(bg_sun_work) <= 480);

bg_sun_work* sun_work() {
    return bg_type == 5 ? static_cast<bg_sun_work*>(bg_state.work) : nullptr;
}

f32 sun_rand() {
    return f32(game_rand()) / 2147483648.0f;
}

void sun_target(bg_sun_drift& d, f32 period) {
    const f32 r = sun_rand();
    const s16 turn = s16(game_rand() & 0x7fff);
    f32 s, c;
    ang_sin_cos(turn, &s, &c);
    const f32 speed = (0.9f + 0.2f * r) / period;
    d.target[0] = -s * speed;
    d.target[1] = c * speed;
    d.target[2] = 0.0f;
}

u8 bg_sun_object_cb(s32, bg_object* o) {
    bg_sun_work* w = sun_work();
    if (w && o->model && w->count < 4) w->entries[w->count++].object = o;
    return 1;
}

constexpr bg_name_row sun_names[] = {{1, "SUN_GROUND"}, {0, "SUN_CLOUD_"}, {0, nullptr}};
} // namespace

void bg_sun_init() {
    bg_default_init();
    bg_sun_work* w = sun_work();
    if (!w) return;
    *w = {};
    bg_find_objects_by_name(bg_list(), bg_count(), sun_names, bg_sun_object_cb);
    bg_find_objects_by_name(fg_list(), fg_count(), sun_names, bg_sun_object_cb);
    if (!w->count) return;
    w->hurried = 0;
    for (u32 i = 0; i < w->count; ++i) {
        bg_sun_drift& d = w->entries[i];
        const f32 r = sun_rand();
        d.offset[0] = d.offset[1] = d.offset[2] = r;
        sun_target(d, 660.0f);
        std::memcpy(d.velocity, d.target, sizeof d.velocity);
    }
}

void bg_sun_main() {
    bg_default_main();
    bg_sun_work* w = sun_work();
    if (bg_is_paused() || !w || !w->count) return;
    if (!w->hurried && info.timer < 660) {
        w->hurried = 1;
        for (u32 i = 0; i < w->count; ++i)
            sun_target(w->entries[i], 330.0f);
    }
    for (u32 i = 0; i < w->count; ++i) {
        bg_sun_drift& d = w->entries[i];
        for (s32 k = 0; k < 2; ++k) {
            d.velocity[k] += 0.05f * (d.target[k] - d.velocity[k]);
            d.offset[k] += d.velocity[k];
        }
        mtx_a_from_translate(d.offset[0], d.offset[1], d.offset[2]);
        mtx_a_to_mtx(&d.matrix);
    }
}

// The drifting ground and clouds are drawn here, each under its drift as
// the texture matrix, so their pictures slide while the objects stay put.
void bg_sun_draw() {
    const u32 mask = bg_view_mask();
    bg_sun_work* w = sun_work();
    const u32 count = w ? w->count : 0;
    for (u32 i = 0; i < count; ++i)
        if (bg_object* o = w->entries[i].object.get()) o->flags &= ~BG_OBJ_VISIBLE;
    bg_default_draw();
    if (!count) return;
    model_disp_enable_tex_mtx(1);
    for (u32 i = 0; i < count; ++i) {
        bg_sun_drift& d = w->entries[i];
        bg_object* o = d.object.get();
        if (!o || !o->model || !(o->flags & mask)) continue;
        const bool in_fg = o >= fg_list() && o < fg_list() + fg_count();
        model_disp_set_tex_mtx(0, &d.matrix);
        bg_world_object_matrix(in_fg ? &mtx_b : &bg_world_flat_view(), *o);
        GXLoadPosMtxImm(&mtx_a, 0);
        GXLoadNrmMtxImm(&mtx_a, 0);
        model_draw_scaled(o->model.get());
    }
    model_disp_enable_tex_mtx(0);
}
