// The pot camp's motion: a wind that alternates calm and gusts, the tree
// crown's leaves swaying with it, fires whose flame sheets grow and fade
// while they throw sparks, and the cloud-shadow layers drifting with the
// wind. The pots and their steam are in bg_pot_water.cpp.
#include "background/bg_fire.h"
#include "background/bg_skin.h"
#include "background/bg_worlds.h"
#include "effect/effect.h"
#include "core/math/math_angle.h"
#include "core/math/math_mtx.h"
#include "core/math/math_vec.h"
#include "core/memory/alloc.h"
#include "core/os/game_rand.h"
#include "core/os/os.h"
#include "render/qeload_format.h"
#include "render/rend_efc.h"
#include "stage/stage_load.h"
#include "stage/stcoli_format.h"

#include <cmath>
#include <cstring>

static_assert(sizeof(bg_pot_work) <= 4496);

bg_pot_work* bg_pot_work_of() {
    return (bg_type == 21 || bg_type == 34) && bg_state.work ? static_cast<bg_pot_work*>(bg_state.work)
                                                            : nullptr;
}

namespace {

constexpr bg_name_row pot_models[] = {
    {0, "POD_RENZ_FREA_"},    {1, "POD_POD_AWA_A"},   {1, "POD_POD_SUIMEN_A"}, {1, "POD_YUGE_A"},
    {1, "POD_FIRE_POWDER_A"}, {0, "POD_SHADOWMAKE_"}, {0, "POD_SUIJOKI_"},     {0, nullptr},
};
constexpr bg_name_row pot_objects[] = {
    {0, "POD_SUN_"},   {0, "POD_LEAVES_"},  {1, "POD_POD_A"},   {0, "POD_FIRE_"},
    {1, "POD_ROCK_A"}, {1, "POD_KAMADO_A"}, {1, "POD_TABLE_A"}, {0, "POD_TENT_"},
    {0, "POD_GLASS_"}, {0, "POD_MAKI_"},    {0, "POD_TUBO_"},   {0, "POD_TREE_"},
    {0, nullptr},
};

void pot_spark(const bg_pot_work& w, const bg_object& o) {
    effect_entry d = {};
    d.kind = EFFECT_EMBER;
    d.color[0] = 0.85f;
    d.color[1] = 0.48f;
    d.color[2] = 0.3f;
    d.model = static_cast<void*>(w.spark_model.get());
    d.pos = {o.pos[0], o.pos[1], o.pos[2]};
    d.life = s32(120.0f * (0.25f + bg_world_rand()));
    d.scale[0] = 0.6f * o.scale[0] * (1.0f + bg_world_rand());
    d.vel.x = o.scale[0] * (bg_world_rand() - 0.5f);
    d.vel.y = o.scale[1] * (0.5f + bg_world_rand());
    d.vel.z = o.scale[2] * (bg_world_rand() - 0.5f);
    d.rot[2] = bg_world_rand_angle();
    d.spin[2] = s16(s32(2048.0f * (bg_world_rand() - 0.5f)));
    effect_create(&d);
}

void pot_efc_init(rend_efc_slot* slot) {
    slot->phase_mask = REND_EFC_PHASE_PRE;
}
void pot_efc_nothing(rend_efc_slot*) {}
void pot_efc_draw(s32, rend_efc_slot*) {
    if (bg_pot_work* w = bg_pot_work_of()) bg_pot_shadow_pass(*w);
}
constexpr rend_efc_kind pot_efc = {pot_efc_init, pot_efc_nothing, pot_efc_nothing, pot_efc_draw};

// The do-nothing object mesh hook: the camp props take no extra layers.
void pot_object_mesh_hook(void*) {}

} // namespace

u32 bg_pot_vapour_flags(s32 stage) {
    switch (stage) {
    case 39: case 242: case 243: case 247: case 249: case 267: case 268: return 2;
    default: return 3;
    }
}

u8 bg_pot_model_cb(s32 row, gma_entry* e) {
    bg_pot_work* w = bg_pot_work_of();
    if (!w || !e || !e->model) return 1;
    switch (row) {
    case 0: w->flare_model = e->model.get(); break;
    case 1: w->bubble_model = e->model.get(); break;
    case 2: w->water_model = e->model.get(); break;
    case 3: w->steam_tex = bg_model_texture(e); break;
    case 4: w->spark_model = e->model.get(); break;
    case 5:
        if (w->shadow_count < POT_SHADOW_LAYERS) w->shadow_tex[w->shadow_count++] = bg_model_texture(e);
        break;
    case 6:
        if (w->vapour_count < 2) w->vapour_tex[w->vapour_count++] = bg_model_texture(e);
        break;
    default: break;
    }
    return 1;
}

u8 bg_pot_object_cb(s32 row, bg_object* o) {
    bg_pot_work* w = bg_pot_work_of();
    if (!w || !o) return 1;
    const gcmf_model* m = o->model.get();
    switch (row) {
    case 0: w->sun = o; break;
    case 1:
        // Only a crown that carries a matrix per leaf mesh.
        if (m && (m->flags & GCMF_SKINNED) && w->leaves) w->leaves->object = o;
        break;
    case 2:
        if (w->pot_count < POT_POTS) w->pots[w->pot_count++].object = o;
        break;
    case 3:
        if (w->fire_count < POT_FIRES) w->fires[w->fire_count++].object = o;
        break;
    default: o->flags |= BG_OBJ_MESH_HOOK; break;
    }
    return 1;
}

void bg_pot_flare_init(bg_pot_work& w) {
    const bg_object* sun = w.sun.get();
    if (!sun) return;
    for (bg_pot_flare_view& v : w.flare_views) {
        v.count = POT_FLARE_ELEMENTS;
        v.entries = v.entry;
    }
    const gcmf_model* m = sun->model.get();
    const f32 radius = m ? m->radius : 0.0f;
    for (s32 j = 0; j < POT_FLARE_ELEMENTS; ++j) {
        w.flare_levels[j] = 0.0f;
        const s32 k = POT_FLARE_ELEMENTS - j;
        const s16 a = s16(s32(65536.0f * 4.0f * f32(k) / 20.0f));
        mtx_a_from_rot_z(a);
        mtx_a_tf_vec_xyz(&w.flare_offsets[j], 0.3f * radius * f32(k) / 20.0f, 0.0f, 0.0f);
    }
}

void bg_pot_leaves_init(bg_pot_work& w) {
    bg_pot_leaves* l = w.leaves.get();
    if (!l || !l->object) return;
    const gcmf_model* m = l->object->model.get();
    const s32 n = m ? m->matrix_count : 0;
    l->count = 0;
    l->leaves = nullptr;
    if (n == 0) return;
    auto* leaves = static_cast<bg_pot_leaf*>(
        heap_alloc_or_panic(bg_skin_heap(BackgroundHeap), u32(n) * sizeof(bg_pot_leaf), "bg_pot.cpp", 836));
    l->count = n;
    l->leaves = leaves;
    for (s32 i = 0; i < n; ++i) {
        bg_pot_leaf& f = leaves[i];
        f.offset = {bg_world_rand() - 0.5f, bg_world_rand() - 0.5f, bg_world_rand() - 0.5f};
        f.velocity = {bg_world_rand() - 0.5f, bg_world_rand() - 0.5f, bg_world_rand() - 0.5f};
        for (s16& a : f.angle)
            a = bg_world_rand_angle();
        for (s16& s : f.step)
            s = s16(s32(1638.4f * (0.5f + bg_world_rand())));
        f.gain[0] = 0.02f * (1.0f + bg_world_rand());
        f.gain[1] = 0.1f * (1.0f + bg_world_rand());
        f.gain[2] = 0.1f * (1.0f + bg_world_rand());
    }
}

void bg_pot_fire_init(bg_pot_work& w) {
    for (s32 i = 0; i < w.fire_count; ++i) {
        bg_pot_fire& f = w.fires[i];
        f.spark_timer = bg_world_rand();
        for (s32 k = 4; k >= 1; --k) {
            bg_pot_flame& fl = f.flames[4 - k];
            fl.phase = f32(k) / 4.0f;
            fl.phase_step = 1.0f / 18.0f;
            fl.target_width = 1.0f + 0.5f * bg_world_rand();
            fl.width = 0.0f;
            fl.height = 0.75f + 0.5f * bg_world_rand();
            fl.angle_y = bg_world_rand_angle();
            fl.angle_z = s16(s32(game_rand() & 0xfff) - 2048);
        }
    }
}

void bg_pot_shadow_init(bg_pot_work& w) {
    w.shadow_ready = 0;
    for (s32 i = 0; i < w.shadow_count; ++i) {
        bg_pot_shadow_layer& s = w.shadows[i];
        s.base[0] = bg_world_rand() - 0.5f;
        s.base[1] = bg_world_rand() - 0.5f;
        s.drift[0] = 0.2f * (bg_world_rand() - 0.5f);
        s.drift[1] = 0.2f * (bg_world_rand() - 0.5f);
        s.scale_u = s.scale_v = 1.0f;
        if (game_rand() & 1) s.scale_u = -1.0f;
        if (game_rand() & 1) s.scale_v = -1.0f;
        s.speed = 0.2f * bg_world_rand();
        s.accel = 0.2f * (bg_world_rand() - 0.5f);
        s.response = 0.01f * (1.0f + 4.0f * bg_world_rand());
        for (s16& a : s.angle)
            a = bg_world_rand_angle();
        for (s16& st : s.step)
            st = s16(s32(2184.5334f * (bg_world_rand() - 0.5f)));
        for (f32& a : s.amplitude)
            a = 0.001f * (1.0f + bg_world_rand());
    }
}

void bg_pot_wind_update(bg_pot_wind& w) {
    w.countdown = s16(w.countdown - 1);
    if (w.countdown < 0) {
        w.countdown = s16(s32(240.0f * bg_world_rand()));
        w.gust ^= 1;
        if (w.gust) {
            const f32 s = 0.25f + 0.75f * bg_world_rand();
            const f32 x = w.base_dir.x + (0.2f * bg_world_rand() - 0.1f);
            const f32 y = w.base_dir.y + (0.2f * bg_world_rand() - 0.1f);
            const f32 z = w.base_dir.z + (0.2f * bg_world_rand() - 0.1f);
            w.target = {s * x, s * y, s * z};
        } else {
            w.target = {0.0f, 0.0f, 0.0f};
        }
    }
    f32* v = &w.velocity.x;
    f32* p = &w.wind.x;
    const f32* t = &w.target.x;
    for (s32 a = 0; a < 3; ++a) {
        v[a] += 0.01f * (0.1f * (t[a] - p[a]) - v[a]);
        p[a] += v[a];
    }
}

void bg_pot_leaves_update(bg_pot_work& w) {
    bg_pot_leaves* l = w.leaves.get();
    const bg_object* o = l ? l->object.get() : nullptr;
    bg_pot_leaf* leaves = l ? l->leaves.get() : nullptr;
    if (!o || !leaves) return;
    mtx_a_from_rot_z(o->rot[2]);
    mtx_a_rotate_y(o->rot[1]);
    mtx_a_rotate_x(o->rot[0]);
    vec3 wl;
    mtx_a_rigid_inv_tf_vec(&w.wind.wind, &wl);
    const f32 m = std::sqrt(vec3_dot(wl, wl));
    const f32 wv[3] = {wl.x, wl.y, wl.z};
    for (s32 i = 0; i < l->count; ++i) {
        bg_pot_leaf& f = leaves[i];
        f32* vel = &f.velocity.x;
        f32* off = &f.offset.x;
        for (s32 a = 0; a < 3; ++a)
            vel[a] += 0.02f * (wv[a] - vel[a]);
        for (s32 a = 0; a < 3; ++a)
            f.angle[a] = s16(f.angle[a] + s32(f32(f.step[a]) * m));
        for (s32 a = 0; a < 3; ++a)
            vel[a] += m * f.gain[a] * ang_sin(u16(f.angle[a]));
        for (s32 a = 0; a < 3; ++a) {
            vel[a] -= 0.02f * off[a];
            off[a] += vel[a];
        }
    }
}

void bg_pot_fire_update(bg_pot_work& w) {
    for (s32 i = 0; i < w.fire_count; ++i) {
        bg_pot_fire& f = w.fires[i];
        f.flicker = 0.95f + 0.1f * bg_world_rand();
        for (bg_pot_flame& fl : f.flames) {
            fl.phase += fl.phase_step;
            fl.width += 0.5f * (fl.target_width - fl.width);
            if (fl.phase > 1.0f) {
                while (fl.phase > 1.0f)
                    fl.phase -= 1.0f;
                fl.target_width = 1.0f + 0.5f * bg_world_rand();
                fl.width = 0.0f;
                fl.height = 0.75f + 0.5f * bg_world_rand();
                fl.angle_y = bg_world_rand_angle();
                fl.angle_z = s16(s32(3072.0f * (bg_world_rand() - 0.5f)));
            }
        }
        f.spark_timer += 1.0f / 30.0f;
        const bg_object* o = f.object.get();
        while (f.spark_timer > 1.0f) {
            if (o) pot_spark(w, *o);
            f.spark_timer -= 1.0f;
        }
    }
}

void bg_pot_shadow_update(bg_pot_work& w) {
    const f32 m = std::sqrt(vec3_dot(w.wind.wind, w.wind.wind));
    for (s32 i = 0; i < w.shadow_count; ++i) {
        bg_pot_shadow_layer& s = w.shadows[i];
        s.accel += s.response * (0.05f * (m - s.speed) - s.accel);
        s.speed += s.accel;
        for (s32 a = 0; a < 3; ++a) {
            s.angle[a] = s16(s.angle[a] + s32(f32(s.step[a]) * s.speed));
            s.drift[a] += s.speed * s.amplitude[a] * ang_sin(u16(s.angle[a]));
        }
    }
}

void bg_pot2_init() {
    bg_default_init();
    bg_pot_work* w = bg_pot_work_of();
    if (!w) return;
    w->vapour_flags = bg_pot_vapour_flags(stage_id);
    auto* block = static_cast<bg_pot_leaves*>(
        heap_alloc_or_panic(bg_skin_heap(BackgroundHeap), sizeof(bg_pot_leaves), "bg_pot.cpp", 259));
    std::memset(block, 0, sizeof *block);
    w->leaves = block;
    if (!w->models_found) {
        bg_find_models_by_name(pot_models, bg_pot_model_cb);
        w->models_found = 1;
    }
    w->sun = nullptr;
    w->pot_count = 0;
    w->fire_count = 0;
    bg_world_find_objects(pot_objects, bg_pot_object_cb);
    bg_pot_wind& wind = w->wind;
    wind.gust = u16(game_rand() & 1);
    wind.countdown = s16(s32(240.0f * bg_world_rand()));
    wind.wind.x = 2.0f * (bg_world_rand() - 0.5f);
    wind.wind.y = 0.1f * (bg_world_rand() - 0.5f);
    wind.wind.z = 2.0f * (bg_world_rand() - 0.5f);
    wind.velocity = wind.target = {0.0f, 0.0f, 0.0f};
    const s16 yaw = bg_world_rand_angle();
    const s16 pitch = s16(s32(game_rand() & 0x1ff) - 256);
    mtx_a_from_rot_y(yaw);
    mtx_a_rotate_x(pitch);
    mtx_a_tf_vec_xyz(&wind.base_dir, 0.0f, 0.0f, -1.0f);
    bg_pot_flare_init(*w);
    bg_pot_leaves_init(*w);
    bg_pot_pots_init(*w);
    bg_pot_steam_init(*w);
    bg_pot_fire_init(*w);
    bg_pot_shadow_init(*w);
    rend_efc_slot record = {};
    record.view_mask = 0xffff;
    record.kind_row = &pot_efc;
    rend_efc_set(0, 0, &record);
    bg_state.draw_hook = bg_pot_draw_hook;
    bg_state.object_mesh_hook = pot_object_mesh_hook;
}

void bg_pot2_main() {
    bg_view_mask();
    bg_default_main();
    bg_pot_work* w = bg_pot_work_of();
    if (!w || bg_is_paused()) return;
    bg_pot_wind_update(w->wind);
    bg_pot_leaves_update(*w);
    bg_pot_pots_update(*w);
    bg_pot_steam_update(*w);
    bg_pot_fire_update(*w);
    bg_pot_shadow_update(*w);
}

void bg_pot2_exit() {
    bg_pot_work* w = bg_pot_work_of();
    if (!w) return;
    rend_efc_clear(0);
    w->shadow_ready = 0;
    bg_pot_leaves* l = w->leaves.get();
    if (!l) return;
    const s32 heap = bg_skin_heap(BackgroundHeap);
    if (l->object && l->leaves) {
        OSFreeToHeap(heap, l->leaves.get());
        l->leaves = nullptr;
    }
    OSFreeToHeap(heap, l);
    w->leaves = nullptr;
}

void bg_pot2b_exit() {
    bg_pot2_exit();
}
