// The lava world's motion: the flowing surfaces and falls, the breathing
// fall joints, the flickering fires that spit sparks, the lava light that
// follows each camera's height over the ground, and the ember field that
// the wind over open lava drives around the first camera.
#include "background/bg_fire.h"
#include "background/bg_skin.h"
#include "background/bg_worlds.h"
#include "effect/effect.h"
#include "ball/commend.h"
#include "core/math/math_angle.h"
#include "core/math/math_mtx.h"
#include "core/memory/alloc.h"
#include "core/mode/mode.h"
#include "core/os/game_rand.h"
#include "core/os/os.h"
#include "render/qedisp.h"
#include "render/qeload_format.h"
#include "stage/stage_probe.h"
#include "stage/stcoli_format.h"
#include "world/camera_record.h"

#include <cmath>
#include <cstring>

// Init finds the lava models and objects by name, fills the lists in the work block and gives each
// entry random starting values. Main advances them once per frame unless the game is paused:
// surfaces first, then falls, fires, lights and embers. Falls own joint arrays on the skin heap,
// which the exit function has to release. Several helpers work through the global mtx_a, so its
// contents do not survive a call to them.
static_assert(sizeof(bg_lav2_work) <= 6420);

bg_lav2_work* bg_lav2_work_of() {
    return bg_type == 17 && bg_state.work ? static_cast<bg_lav2_work*>(bg_state.work) : nullptr;
}

namespace {

// The order matters: the row number is passed to bg_lav2_model_cb, whose switch cases depend on
// it.
constexpr bg_name_row lav2_models[] = {
    {1, "LAV_YOUGAN_LIGHT_A"}, {1, "LAV_FIRE_POWDER_A"}, {1, "LAV_FIRE_POWDER_B"},
    {1, "LAV_YOUGAN_INDMAP_A"}, {0, "LAV_FIRE_A"},        {0, "LAV_FIRE_GROW_"},
    {0, nullptr},
};
// Rows 0 to 2 become surfaces, row 3 falls and row 4 fires in bg_lav2_object_cb, so a new name
// must not shift the others.
constexpr bg_name_row lav2_objects[] = {
    {0, "LAV_LAVABASE_"}, {0, "LAV_LAVA_"}, {0, "LAV_LAVA_FUNSUI_"},
    {0, "LAV_DRAGON_LAVA_"}, {0, "LAV_FIRE_"}, {0, nullptr},
};

// The speeds are negative and bg_lav2_scroll subtracts them, so the offsets grow. Layer a moves
// about one texture in 480 frames, layer b about one in 240.
void lav2_flows_init(f32& offset_a, f32& speed_a, f32& offset_b, f32& speed_b) {
    offset_a = bg_world_rand();
    speed_a = -(0.9f + 0.2f * bg_world_rand()) / 480.0f;
    offset_b = bg_world_rand();
    speed_b = -(0.9f + 0.2f * bg_world_rand()) / 240.0f;
}

// The eye of a view matrix and its forward direction in the world.
void lav2_eye_of(const mtx& view, vec3* eye, vec3* forward) {
    mtx_a_from_mtx(&view);
    mtx_a_rigid_inv_origin(eye);
    if (forward) mtx_a_rigid_inv_tf_vec_xyz(forward, 0.0f, 0.0f, -1.0f);
}

// Height is written only on a hit, so callers must give it a starting value.
bool lav2_ground_below(const vec3& p, f32* height) {
    stage_probe_result hit = {};
    if (!(stage_coli_sphere(&p, &hit, nullptr) & 1)) return false;
    if (height) *height = hit.point.y;
    return true;
}

void lav2_spark(const bg_lav2_work& w, const bg_object& o) {
    effect_entry d = {};
    d.kind = EFFECT_EMBER;
    d.color[0] = 0.85f;
    d.color[1] = 0.48f;
    d.color[2] = 0.3f;
    d.model = static_cast<void*>(w.spark_model.get());
    d.pos = {o.pos[0], o.pos[1], o.pos[2]};
    // A random value of 0 gives 30 frames and 0.5 gives 90, so no spark is born already dead.
    d.life = s32((bg_world_rand() + 0.25f) * 120.0f);
    d.scale[0] = 4.0f * o.scale[0] * (1.0f + bg_world_rand());
    d.vel.x = o.scale[0] * (bg_world_rand() - 0.5f);
    d.vel.y = o.scale[1] * (bg_world_rand() + 0.5f);
    d.vel.z = o.scale[2] * (bg_world_rand() - 0.5f);
    d.rot[2] = bg_world_rand_angle();
    d.spin[2] = s16(s32((bg_world_rand() - 0.5f) * 2048.0f));
    effect_create(&d);
}

// A new ember starts anywhere in the 8-unit cube with half the wind's speed plus some scatter. Its
// alpha is zero, so it does not pop into view but is faded in by lav2_ember_live.
void lav2_ember_spawn(bg_lav2_ember& e, const f32 wind[3]) {
    for (f32& p : e.pos)
        p = 8.0f * bg_world_rand();
    e.vel[0] = 0.4f * (bg_world_rand() - 0.5f) + wind[0] / 2.0f;
    e.vel[1] = 0.2f * bg_world_rand() + wind[1] / 2.0f;
    e.vel[2] = 0.4f * (bg_world_rand() - 0.5f) + wind[2] / 2.0f;
    e.alpha = 0.0f;
    e.size = e.base_size = 0.02f * (1.0f + bg_world_rand());
    e.life = s32(30.0f + 180.0f * bg_world_rand());
}

void lav2_ember_live(bg_lav2_ember& e, const f32 wind[3]) {
    const f32 s = std::sqrt(e.vel[0] * e.vel[0] + e.vel[1] * e.vel[1] + e.vel[2] * e.vel[2]);
    // Slow embers twinkle more than fast ones. At speed 0 the random part can take away nearly the
    // whole size, while at speed 0.4 the divisor is 2 and at most half is lost.
    e.size = e.base_size * (1.0f - bg_world_rand() / (1.0f + 2.5f * s));
    for (f32& v : e.vel)
        v += 0.025f * s * (bg_world_rand() - 0.5f);
    e.vel[1] += 0.0005f;
    // Each frame closes 4% of the gap between the ember's velocity and the wind, so embers follow
    // a change of wind with a lag.
    for (s32 a = 0; a < 3; ++a)
        e.vel[a] += 0.04f * (wind[a] - e.vel[a]);
    for (s32 a = 0; a < 3; ++a) {
        e.pos[a] += 0.05f * (bg_world_rand() - 0.5f) + e.vel[a];
        // Back into the repeating 8-unit cube.
        while (e.pos[a] < 0.0f)
            e.pos[a] += 8.0f;
        while (e.pos[a] > 8.0f)
            e.pos[a] -= 8.0f;
    }
    e.life -= 1;
    // The ratios multiply out to a straight fade: 14/15, then 13/14, and so on down to 0/1 on the
    // last frame. The caller passes only embers with life above zero, so the divisor is at least
    // 1.
    if (e.life < 15) {
        e.alpha *= f32(e.life) / f32(e.life + 1);
    } else {
        e.alpha += 0.2f * (1.0f - e.alpha);
    }
    if (e.life <= 0) {
        e.alpha = 0.0f;
        e.life = 0;
    }
}

} // namespace

u8 bg_lav2_model_cb(s32 row, gma_entry* e) {
    bg_lav2_work* w = bg_lav2_work_of();
    if (!w || !e || !e->model) return 1;
    // The textures are set up once by the loader with their own images and
    // modes: setting them up again without mip-mapping would change nothing
    // our one-level pictures show.
    switch (row) {
    case 0: w->light_map = bg_model_texture(e); break;
    case 1: w->ember_tex = bg_model_texture(e); break;
    case 2:
        w->spark_model = e->model.get();
        w->spark_tex = bg_model_texture(e);
        break;
    case 3: w->glow_map = bg_model_texture(e); break;
    case 4: w->fire_model = e->model.get(); break;
    case 5: w->glow_model = e->model.get(); break;
    default: break;
    }
    return 1;
}

u8 bg_lav2_object_cb(s32 row, bg_object* o) {
    bg_lav2_work* w = bg_lav2_work_of();
    if (!w || !o) return 1;
    const gcmf_model* m = o->model.get();
    switch (row) {
    case 0:
    case 1:
    case 2:
        if (w->surface_count < LAV2_SURFACES) w->surfaces[w->surface_count++].object = o;
        break;
    case 3:
        // Only skinned models are kept, because a fall is moved through its joint matrices.
        if (m && (m->flags & GCMF_SKINNED) && w->fall_count < LAV2_FALLS)
            w->falls[w->fall_count++].object = o;
        break;
    case 4:
        if (w->fire_count < LAV2_FIRES) w->fires[w->fire_count++].object = o;
        break;
    default: break;
    }
    return 1;
}

// Past four textures either way the whole part is dropped and the fraction kept, so 4.25 becomes
// 0.25 and -4.25 becomes -0.25. This keeps the number small without a visible jump on a repeating
// texture.
f32 bg_lav2_scroll(f32 offset, f32 speed) {
    offset -= speed;
    if (offset > 4.0f || offset < -4.0f) offset -= std::trunc(offset);
    return offset;
}

// Builds the joint array from the model's rest matrices. The old pointer is overwritten without
// being freed, so bg_lav2_exit must have run before a fall is set up again. If this stops early,
// the count stays zero and the joint loops do nothing.
void bg_lav2_fall_init(bg_lav2_fall& f) {
    f.joint_count = 0;
    f.joints = nullptr;
    const bg_object* o = f.object.get();
    gcmf_model* model = o ? o->model.get() : nullptr;
    const s32 n = model ? model->matrix_count : 0;
    // No joints: nothing to breathe and nothing drawn.
    if (n == 0) return;
    mtx** list = bg_skin_scratch_list(n);
    if (!list) {
        OSReport("bg_lav2: %d joints do not fit the scratch\n", n);
        return;
    }
    auto* joints = static_cast<bg_lav2_joint*>(heap_alloc_or_panic(
        bg_skin_heap(StageHeap), u32(n) * sizeof(bg_lav2_joint), "bg_lava.cpp", 412));
    std::memset(joints, 0, u32(n) * sizeof(bg_lav2_joint));
    f.joints = joints;
    f.joint_count = n;
    qedisp_copy_rest_matrices(model, list);
    u16 a0 = u16(bg_world_rand_angle());
    u16 b0 = u16(bg_world_rand_angle());
    // Spreads the joints evenly over one full turn, so the motion travels along the fall. With 8
    // joints each starts 8192 after the one before.
    const u16 step = u16(65536 / n);
    for (s32 i = 0; i < n; ++i) {
        bg_lav2_joint& j = joints[i];
        const mtx& bind = *list[i];
        for (s32 k = 0; k < 3; ++k)
            j.base_pos[k] = bind[3][k];
        // The rest matrix is split into a position and a pure rotation, so row 3 of the copy is
        // cleared once base_pos has taken it.
        mtx_copy(&bind, &j.base_rot);
        j.base_rot[3][0] = j.base_rot[3][1] = j.base_rot[3][2] = 0.0f;
        j.phase_a = a0;
        // Phase a gains at least 384 per frame and turns once in about 170 frames or less. Phase b
        // gains at least 24 and is sixteen times slower.
        j.speed_a = s16(s32((1.0f + bg_world_rand()) * 384.0f));
        j.phase_b = b0;
        j.speed_b = s16(s32((1.0f + bg_world_rand()) * 24.0f));
        a0 = u16(a0 + step);
        b0 = u16(b0 + step);
    }
}

void bg_lav2_fires_init() {
    bg_lav2_work* w = bg_lav2_work_of();
    if (!w) return;
    for (s32 i = 0; i < w->fire_count; ++i) {
        bg_lav2_fire& f = w->fires[i];
        f.spark_acc = bg_world_rand();
        // The four flames start a quarter cycle apart, so they do not all restart together. At
        // 1/18 per frame a cycle lasts 18 frames, and the flame at 1.0 restarts on the first
        // update.
        constexpr f32 phases[4] = {1.0f, 0.75f, 0.5f, 0.25f};
        for (s32 k = 0; k < 4; ++k) {
            bg_lav2_flame& fl = f.flames[k];
            fl.phase = phases[k];
            fl.phase_rate = 1.0f / 18.0f;
            fl.target_length = 1.0f + 0.5f * bg_world_rand();
            fl.length = 0.0f;
            fl.width = 0.75f + 0.5f * bg_world_rand();
            fl.spin = u16(bg_world_rand_angle());
            fl.tilt = s16(s32(game_rand() & 0xfff) - 2048);
        }
    }
}

void bg_lav2_lights_init() {
    bg_lav2_work* w = bg_lav2_work_of();
    if (!w) return;
    const f32 start = bg_story_scene() ? 0.375f : 1.0f;
    for (bg_lav2_light& l : w->lights) {
        l.level_a = l.level_b = start;
        l.rate_a = l.rate_b = 0.0f;
        l.scroll = bg_world_rand();
        l.scroll_speed = bg_world_rand() / 600.0f;
        const s16 a = bg_world_rand_angle();
        const s16 b = bg_world_rand_angle();
        mtx_a_from_rot_y(a);
        mtx_a_rotate_x(b);
        vec3 d;
        mtx_a_tf_vec_xyz(&d, 0.0f, 0.0f, -1.0f);
        l.direction[0] = d.x;
        l.direction[1] = d.y;
        l.direction[2] = d.z;
        l.stretch = 1.0f;
        l.wobble = u16(bg_world_rand_angle());
        l.wobble_speed = s16(game_rand() & 0x20f);
    }
}

void bg_lav2_embers_init() {
    bg_lav2_work* w = bg_lav2_work_of();
    if (!w) return;
    // The ember field follows camera 0 alone. With two or more players it is switched off here,
    // and bg_lav2_main then skips its update.
    if (mode.players_in_play >= 2) {
        w->embers_enabled = 0;
        return;
    }
    w->embers_enabled = 1;
    for (s32 a = 0; a < 3; ++a)
        w->wind[a] = w->wind_vel[a] = 0.0f;
    w->ember_level = 0.0f;
    for (bg_lav2_ember& e : w->embers) {
        for (f32& p : e.pos)
            p = 8.0f * bg_world_rand();
        e.vel[0] = e.vel[1] = e.vel[2] = 0.0f;
        e.alpha = 0.0f;
        e.size = e.base_size = 0.02f * (1.0f + bg_world_rand());
        // These first lives are below 15, where alpha is only scaled down from zero. The first
        // embers therefore stay unseen, and their slots come free at staggered times.
        e.life = s32(15.0f * bg_world_rand());
    }
}

void bg_lav2_init() {
    bg_default_init();
    bg_lav2_work* w = bg_lav2_work_of();
    if (!w) return;
    if (!w->models_found) {
        bg_find_models_by_name(lav2_models, bg_lav2_model_cb);
        w->models_found = 1;
    }
    // The counts must be zero before the search, because the callback appends to the lists. The
    // models are looked up only once per work block.
    w->surface_count = 0;
    w->fall_count = 0;
    w->fire_count = 0;
    bg_world_find_objects(lav2_objects, bg_lav2_object_cb);
    for (s32 i = 0; i < w->surface_count; ++i) {
        bg_lav2_surface& s = w->surfaces[i];
        lav2_flows_init(s.offset_a, s.speed_a, s.offset_b, s.speed_b);
    }
    for (s32 i = 0; i < w->fall_count; ++i) {
        bg_lav2_fall& f = w->falls[i];
        lav2_flows_init(f.offset_a, f.speed_a, f.offset_b, f.speed_b);
        bg_lav2_fall_init(f);
    }
    bg_lav2_fires_init();
    bg_lav2_lights_init();
    bg_lav2_embers_init();
}

void bg_lav2_falls_main() {
    bg_lav2_work* w = bg_lav2_work_of();
    if (!w) return;
    for (s32 i = 0; i < w->fall_count; ++i) {
        bg_lav2_fall& f = w->falls[i];
        f.offset_a = bg_lav2_scroll(f.offset_a, f.speed_a);
        f.offset_b = bg_lav2_scroll(f.offset_b, f.speed_b);
        bg_lav2_joint* joints = f.joints.get();
        for (s32 k = 0; k < f.joint_count; ++k) {
            joints[k].phase_a = u16(joints[k].phase_a + joints[k].speed_a);
            joints[k].phase_b = u16(joints[k].phase_b + joints[k].speed_b);
        }
    }
}

void bg_lav2_fires_main() {
    bg_lav2_work* w = bg_lav2_work_of();
    if (!w) return;
    for (s32 i = 0; i < w->fire_count; ++i) {
        bg_lav2_fire& f = w->fires[i];
        f.flicker = 0.95f + 0.1f * bg_world_rand();
        for (bg_lav2_flame& fl : f.flames) {
            fl.phase += fl.phase_rate;
            // Half of the remaining length is added each frame, so a flame shoots up quickly after
            // a restart and then settles.
            fl.length += 0.5f * (fl.target_length - fl.length);
            if (fl.phase > 1.0f) {
                while (fl.phase > 1.0f)
                    fl.phase -= 1.0f;
                fl.target_length = 1.0f + 0.5f * bg_world_rand();
                fl.length = 0.0f;
                fl.width = 0.75f + 0.5f * bg_world_rand();
                fl.spin = u16(bg_world_rand_angle());
                fl.tilt = s16(s32((bg_world_rand() - 0.5f) * 3072.0f));
            }
        }
        // Adds up to one spark every 30 frames for each fire. The random start from
        // bg_lav2_fires_init keeps the fires from spitting in step.
        f.spark_acc += 1.0f / 30.0f;
        const bg_object* o = f.object.get();
        while (f.spark_acc > 1.0f) {
            if (o) lav2_spark(*w, *o);
            f.spark_acc -= 1.0f;
        }
    }
}

// Turns the height h over the ground and the look direction's y into two light levels. Level a
// grows with height and when looking down, level b shrinks with height and when looking up or
// down. The middle branch meets the outer ones at h = 0 and h = 1. For h = 0.5 and dy = 0 the
// results are 0.46875 and 0.2375, the same as with no ground at all.
void bg_lav2_light_targets(bool ground, f32 h, f32 dy, f32* target_a, f32* target_b) {
    f32 ka = 0.375f, kb = 0.2375f;
    if (ground) {
        if (h > 1.0f) {
            ka = 0.75f;
            kb = -0.025f;
        } else if (h < 0.0f) {
            ka = 0.0f;
            kb = 0.5f;
        } else {
            ka = 0.75f * h;
            kb = 0.5f - 0.525f * h;
        }
    }
    *target_a = ka * (2.0f - 0.75f * (1.0f + dy));
    *target_b = kb * (1.0f - 0.75f * std::fabs(dy));
}

void bg_lav2_lights_main() {
    bg_lav2_work* w = bg_lav2_work_of();
    if (!w) return;
    for (s32 c = 0; c < LAV2_LIGHTS; ++c) {
        const camera& cam = camera_pool[c];
        // A camera without a viewport is skipped, and its light keeps its last values.
        if (!(cam.viewport_w > 0.0f && cam.viewport_h > 0.0f)) continue;
        bg_lav2_light& l = w->lights[c];
        vec3 eye, forward;
        lav2_eye_of(cam.view, &eye, nullptr);
        // The flat view's eye is not needed, so forward serves as both outputs. This works because
        // lav2_eye_of writes the direction last.
        lav2_eye_of(cam.flat_view, &forward, &forward);
        const f32 fl = std::sqrt(vec3_dot(forward, forward));
        if (fl > 0.0f) forward = {forward.x / fl, forward.y / fl, forward.z / fl};
        f32 g = 0.0f;
        const bool ground = lav2_ground_below(eye, &g);
        f32 ta, tb;
        bg_lav2_light_targets(ground, (eye.y - g) / 24.0f, forward.y, &ta, &tb);
        // The rate eases toward a share of the remaining gap and the level then follows the rate,
        // which smooths sudden jumps in ground height. From rest with a gap of 1, level a moves
        // about 0.06 in the first frame and level b only about 0.0025.
        l.rate_a = (l.rate_a + 0.2f * (0.3f * (ta - l.level_a) - l.rate_a)) * 0.995f;
        l.level_a += l.rate_a;
        l.rate_b = (l.rate_b + 0.05f * (0.05f * (tb - l.level_b) - l.rate_b)) * 0.995f;
        l.level_b += l.rate_b;
        const f32 along = l.direction[0] * forward.x + l.direction[1] * forward.y +
                          l.direction[2] * forward.z;
        // The scroll speed drifts toward how far the camera looks along the light's own direction,
        // and it reverses when the camera faces the other way.
        l.scroll_speed += 0.025f * (along / 600.0f - l.scroll_speed);
        l.scroll += l.scroll_speed;
        l.wobble = u16(l.wobble + l.wobble_speed);
        l.stretch = 1.0f + 0.1f * ang_sin(l.wobble);
    }
}

void bg_lav2_embers_main() {
    bg_lav2_work* w = bg_lav2_work_of();
    if (!w || bg_is_paused()) return;
    const mtx& view = camera_pool[0].flat_view;
    f32 level = 0.2f;
    vec3 wv = {0.0f, 0.0f, 0.0f};
    struct probe {
        f32 x, z, wx, wz;
    };
    // Four points 8 units around the camera, each with the wind it adds when no ground lies below.
    // That wind blows from the open side toward the camera, so two open opposite sides cancel out.
    constexpr probe probes[4] = {
        {8.0f, 0.0f, -0.1f, 0.0f}, {-8.0f, 0.0f, 0.1f, 0.0f},
        {0.0f, 8.0f, 0.0f, -0.1f}, {0.0f, -8.0f, 0.0f, 0.1f},
    };
    for (const probe& p : probes) {
        vec3 at;
        // Loaded again for every probe, so the result does not depend on what the ground test
        // leaves in mtx_a.
        mtx_a_from_mtx(&view);
        mtx_a_rigid_inv_tf_point_xyz(&at, p.x, 0.0f, p.z);
        if (lav2_ground_below(at, nullptr)) continue;
        level += 0.25f;
        wv.y += 0.05f;
        wv.x += p.wx;
        wv.z += p.wz;
    }
    vec3 turned;
    mtx_a_from_mtx(&view);
    mtx_a_rigid_inv_tf_vec_xyz(&turned, wv.x, 0.0f, wv.z);
    // The sideways wind is turned from camera space into the world, while the lift is added
    // afterwards so that it stays straight up.
    const f32 target[3] = {turned.x, turned.y + wv.y, turned.z};
    constexpr f32 k[3] = {0.25f, 0.2f, 0.25f};
    for (s32 a = 0; a < 3; ++a) {
        w->wind_vel[a] = (w->wind_vel[a] + 0.1f * (k[a] * (target[a] - w->wind[a]) - w->wind_vel[a])) * 0.995f;
        w->wind[a] += w->wind_vel[a];
    }
    w->ember_level += 0.1f * (level - w->ember_level);
    // The level settles between 0.2 with ground on all sides and 1.2 with none, which gives n from
    // 19 to 115.
    const s32 n = s32(96.0f * w->ember_level);
    for (s32 i = 0; i < LAV2_EMBERS; ++i) {
        bg_lav2_ember& e = w->embers[i];
        const s32 countdown = LAV2_EMBERS - i;
        // Only the last n - 1 slots may spawn. When n falls, embers outside that range live out
        // their time and are not replaced.
        if (countdown < n && e.life == 0) lav2_ember_spawn(e, w->wind);
        if (e.life > 0) lav2_ember_live(e, w->wind);
    }
}

void bg_lav2_main() {
    const f32 near = commend_active() ? 0.24f : 1.0f;
    for (camera& c : camera_pool)
        c.near_plane = near;
    bg_default_main();
    bg_lav2_work* w = bg_lav2_work_of();
    // The near planes and the default update above still run while paused. Only the lava motion
    // stops.
    if (!w || bg_is_paused()) return;
    for (s32 i = 0; i < w->surface_count; ++i) {
        bg_lav2_surface& s = w->surfaces[i];
        s.offset_a = bg_lav2_scroll(s.offset_a, s.speed_a);
        s.offset_b = bg_lav2_scroll(s.offset_b, s.speed_b);
    }
    bg_lav2_falls_main();
    bg_lav2_fires_main();
    bg_lav2_lights_main();
    if (w->embers_enabled) bg_lav2_embers_main();
}

void bg_lav2_exit() {
    bg_lav2_work* w = bg_lav2_work_of();
    if (!w) return;
    for (s32 i = 0; i < w->fall_count; ++i) {
        bg_lav2_fall& f = w->falls[i];
        // The joints must go back to the same heap they were taken from. Clearing the pointer and
        // count makes a second call harmless.
        if (f.joints) OSFreeToHeap(bg_skin_heap(StageHeap), f.joints.get());
        f.joints = nullptr;
        f.joint_count = 0;
    }
}
