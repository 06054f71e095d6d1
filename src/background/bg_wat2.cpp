// The second water world's set-up and motion: the surface and the vents
// found by name, the vents swelling and breathing bubbles in proportion to
// how large they look to the players, the bubbles rising and fading, and
// the snow of particles round the viewer thickening as the floor's time
// runs out.
#include "background/bg_skin.h"
#include "background/bg_wat2.h"
#include "background/bg_worlds.h"
#include "core/math/math_angle.h"
#include "core/math/math_mtx.h"
#include "core/memory/alloc.h"
#include "core/memory/pool.h"
#include "core/mode/mode.h"
#include "core/os/game_rand.h"
#include "core/os/os.h"
#include "render/camera_select.h"
#include "render/qeload_format.h"
#include "stage/info.h"
#include "stage/stcoli_format.h"
#include "world/camera_record.h"
#include "world/view_frustum.h"

#include <cmath>
#include <cstring>

// Sets up and steps the moving parts of the second water world, whose state sits in the work area
// that bg_wat2_work_of hands out. Init allocates the rope records, lets the two callbacks file the
// named models and objects by table row, then seeds the vents, particles and wind. On an unpaused
// tick the vents go first and put new bubbles in the particle block, bubbles and snow then drift
// with the wind, and the wind and ropes step last. Matrix A is shared scratch, so it may need
// loading again after a helper has run. Exit gives back the heap blocks.
static_assert(sizeof(bg_wat2_work) <= 1632);

// Null unless one of this world's two types is current and has a work area; the cast would
// otherwise read another world's state, so callers must test the result.
bg_wat2_work* bg_wat2_work_of() {
    return (bg_type == 18 || bg_type == 39) && bg_state.work ? static_cast<bg_wat2_work*>(bg_state.work)
                                                             : nullptr;
}

namespace {

// Row order matters: bg_wat2_model_cb switches on the row number, so a row added in the middle
// shifts the cases.
constexpr bg_name_row wat2_models[] = {{1, "WA2_KAIMEN"}, {1, "WA2_POKO_LIGHT"}, {1, "WA2_SNOW"},
                                       {1, "WA2_LIGHTMAP_GRAD"}, {1, "WA2_SUIMEN_TEST_HI_CONT"},
                                       {0, nullptr}};
// Rows match the cases of bg_wat2_object_cb; row 2 has no case there and falls to the default.
constexpr bg_name_row wat2_objects[] = {{1, "WA2_KAIMEN"}, {1, "WA2_POKOPOKO"}, {0, "WA2_FISH"},
                                        {1, "WA2_SHIP"},   {0, "WA2_SHIP_HO"},  {0, "WA2_ROPE"},
                                        {0, nullptr}};

f32 wat2_r() {
    return bg_world_rand();
}

void wat2_particle_drift(bg_wat2_particle& p, f32 spread) {
    for (f32& v : p.vel)
        v = spread * (wat2_r() - 0.5f);
}

// The largest size on screen of a vent's sphere over the players' cameras.
f32 wat2_vent_view_size(const vec3& centre, f32 radius) {
    const pool_info& players = pool_table[POOL_PLAYER];
    f32 best = 0.0f;
    // Player i looks through camera i, so the walk stops at the shorter of the two tables.
    for (s32 i = 0; i < players.high_water && i < CAMERA_COUNT; ++i) {
        if (!players.status || players.status[i] != 2) continue;
        const camera& c = camera_pool[i];
        if (c.viewport_w == 0.0f || c.viewport_h == 0.0f) continue;
        const s16 angles[3] = {c.pitch, c.yaw, c.roll};
        // The field of view is a 16-bit angle where 65536 is a full turn, turned to degrees here:
        // 8192 gives 45.
        view_frustum_set(&c.eye, angles, f32(c.fov) * 360.0f / 65536.0f, c.aspect, c.lens_shift_x,
                         c.lens_shift_y);
        // The doubled radius keeps a vent just outside the picture counting, so its bubbles don't
        // stop the moment it leaves the edge.
        if (!view_sphere_visible_world(&centre, 2.0f * radius)) continue;
        mtx_a_from_mtx(&c.view);
        vec3 v;
        mtx_a_tf_point(&centre, &v);
        // View space looks down -z. Radius 2 with cotangent 1.5 at z -30 gives 0.1; a centre
        // nearer than 0.1 or behind the eye counts as 1, which also avoids dividing by almost
        // nothing.
        const f32 size = v.z < -0.1f ? -(radius * c.cot_half_fov) / v.z : 1.0f;
        if (size > best) best = size;
    }
    return best;
}

void wat2_vent_step(bg_wat2_work& w, bg_wat2_vent& vent) {
    bg_object* o = vent.object.get();
    const gcmf_model* m = o ? o->model.get() : nullptr;
    if (!m) return;
    const f32 sy = o->scale[1];
    const f32 radius = m->radius;
    // Added as unsigned so the phase wraps round the full turn.
    vent.phase = s16(u16(vent.phase) + u16(vent.rate));
    // The 0.997 drag sets a top speed of about 332 times the push. Scale 1 pushes with the bare
    // lift, scale 1.5 with three times as much.
    vent.speed = (vent.speed + vent.lift * (1.0f + 4.0f * (sy - 1.0f))) * 0.997f;
    vent.offset += vent.speed / 60.0f;
    // Drops the whole part and keeps the fraction, so 4.25 becomes 0.25 and -4.25 becomes -0.25.
    // The glow uses this as a texture shift.
    if (vent.offset < -4.0f || vent.offset > 4.0f) vent.offset -= std::trunc(vent.offset);
    vent.wobble = 0.5f * ang_sin(u16(vent.phase));
    bg_wat2_particle_block* block = w.particles.get();
    const f32 power = bg_wat2_vent_power(block ? block->scale : 0.0f, sy);
    // A vent at or below its rest scale stops here, as does one without a particle block, whose
    // power is 0. Its glow motion has already been stepped.
    if (!(power > 0.0f)) return;
    bg_skin_object_matrix(nullptr, *o);
    const vec3 centre = bg_model_centre(m);
    vec3 p;
    mtx_a_tf_point(&centre, &p);
    // Carries the fraction of a bubble between ticks: power 5 at view size 0.1 adds 0.5, about one
    // bubble every second tick.
    f32 acc = vent.accumulator + power * wat2_vent_view_size(p, radius);
    while (acc > 1.0f) {
        bg_wat2_particle b = {};
        b.state = WAT2_BUBBLE;
        // Loaded again because wat2_vent_view_size may have left a camera's view in matrix A.
        bg_skin_object_matrix(nullptr, *o);
        const vec3 mouth = {centre.x, centre.y + 0.5f * radius, centre.z};
        vec3 at;
        mtx_a_tf_point(&mouth, &at);
        const f32 vx = 1.2f * (wat2_r() - 0.5f);
        const f32 vy = 0.2f * power * (1.0f + 0.5f * wat2_r());
        const f32 vz = 1.2f * (wat2_r() - 0.5f);
        vec3 v;
        mtx_a_tf_vec_xyz(&v, vx, vy, vz);
        b.pos[0] = at.x, b.pos[1] = at.y, b.pos[2] = at.z;
        b.vel[0] = v.x, b.vel[1] = v.y, b.vel[2] = v.z;
        // Draws from 0 to 1 give a life of 120 to 195 ticks. Size and alpha start at 0 from the
        // cleared record and ease up to their targets.
        b.countdown = s16(s32(60.0f * (2.0f + 1.25f * wat2_r())));
        b.target_size = 1.0f + 3.5f * wat2_r();
        b.target_alpha = 1.0f;
        // With no free record the bubble is lost, yet the accumulator is still charged, so no
        // backlog bursts out later.
        if (block) bg_wat2_bubble_add(block, b);
        acc -= 1.0f;
    }
    vent.accumulator = acc;
}

// The hooks the world fills so that nothing else's hooks run in it.
void wat2_install_hooks() {
    bg_state.draw_hook = bg_wat2_no_draw_hook;
    bg_state.light_mesh_hook = bg_wat2_no_hook;
    // With two or more players these two hooks are left as they were.
    if (mode.players_in_play < 2) {
        bg_state.stage_mesh_hook = bg_wat2_no_hook;
        bg_state.object_mesh_hook = bg_wat2_no_hook;
    }
}

} // namespace

s32 bg_wat2_cycle_reports = 0;

void bg_wat2_no_hook(void*) {}
void bg_wat2_no_draw_hook() {}

u8 bg_wat2_model_cb(s32 row, gma_entry* entry) {
    bg_wat2_work* w = bg_wat2_work_of();
    gcmf_model* m = entry ? entry->model.get() : nullptr;
    if (!w || !m) return 1;
    switch (row) {
    case 0:
        w->surface_model = m;
        w->surface_tex = m->texobjs.get();
        break;
    case 1: w->light_model = m; break;
    case 2:
        w->snow_model = m;
        w->snow_tex = m->texobjs.get();
        break;
    case 3: w->gradient_tex = m->texobjs.get(); break;
    case 4: w->test_tex = m->texobjs.get(); break;
    default: break;
    }
    return 1;
}

u8 bg_wat2_object_cb(s32 row, bg_object* object) {
    bg_wat2_work* w = bg_wat2_work_of();
    if (!w || !object) return 1;
    const gcmf_model* m = object->model.get();
    const bool skinned = m && (m->flags & GCMF_SKINNED);
    switch (row) {
    case 0: w->surface = object; break;
    case 1:
        // Vents past the array's end are ignored, as are ones without a model, whose radius the
        // step needs.
        if (m && w->vent_count < WAT2_VENTS) w->vents[w->vent_count++].object = object;
        break;
    case 3: w->ship = object; break;
    case 4:
        // Set on the object even when it isn't skinned or the sail array is full.
        object->flags |= BG_OBJ_MESH_HOOK;
        if (skinned && w->sail_count < WAT2_SAILS) w->sails[w->sail_count++].object = object;
        break;
    case 5:
        if (skinned && w->rope_count < w->rope_capacity && w->ropes)
            w->ropes.get()[w->rope_count++].object = object;
        break;
    default: break;
    }
    return 1;
}

f32 bg_wat2_vent_power(f32 block_scale, f32 sy) {
    // Nobody in play: nothing to breathe for.
    if (mode.players_in_play <= 0) return 0.0f;
    // Scale 1.5 with one player and a block scale of 1 gives 5. Below scale 1 the result is
    // negative, so callers test for more than 0.
    return block_scale * 10.0f * (sy - 1.0f) / f32(mode.players_in_play);
}

bool bg_wat2_bubble_add(bg_wat2_particle_block* b, const bg_wat2_particle& p) {
    // A race lowers bubble_count, which limits the records handed out; the clamp keeps the scan
    // inside the array.
    const s32 n = b->bubble_count < WAT2_BUBBLES ? b->bubble_count : WAT2_BUBBLES;
    for (s32 i = 0; i < n; ++i) {
        if (b->bubbles[i].state != WAT2_FREE) continue;
        b->bubbles[i] = p;
        return true;
    }
    return false;
}

void bg_wat2_particles_init(bg_wat2_work* w) {
    auto* b = static_cast<bg_wat2_particle_block*>(
        heap_alloc_or_panic(bg_skin_heap(BackgroundHeap), sizeof(bg_wat2_particle_block), "bg_wat2.cpp", 926));
    std::memset(b, 0, sizeof *b);
    w->particles = b;
    // With two or more players the block stays zeroed: on is 0, so nothing in it is moved or
    // drawn, and scale 0 keeps the vents from emitting.
    if (mode.players_in_play >= 2) return;
    b->on = 1;
    if (mode.game_kind == GAME_KIND_SHOT) {
        b->scale = 1.0f;
        b->bubble_count = WAT2_BUBBLES;
        b->snow_count = 8;
    } else if (mode.game_kind == GAME_KIND_RACE) {
        // Only 0 or 1 player gets this far; one player gives 0.5, so 256 bubbles and 64 flakes.
        b->scale = 1.0f / f32(mode.players_in_play + 1);
        b->bubble_count = s32(f32(WAT2_BUBBLES) * b->scale);
        b->snow_count = s32(f32(WAT2_SNOW) * b->scale);
    } else {
        b->scale = 1.0f;
        b->bubble_count = WAT2_BUBBLES;
        b->snow_count = WAT2_SNOW;
    }
    for (bg_wat2_particle& p : b->bubbles) {
        p.state = WAT2_FREE;
        p.pos[0] = 20.0f * (wat2_r() - 0.5f);
        p.pos[1] = 100.0f;
        p.pos[2] = 20.0f * (wat2_r() - 0.5f);
        wat2_particle_drift(p, 0.2f);
    }
    for (bg_wat2_particle& p : b->snow) {
        p.state = WAT2_SNOWFLAKE;
        for (f32& c : p.pos)
            c = 10.0f * wat2_r();
        wat2_particle_drift(p, 0.1f);
    }
}

void bg_wat2_waves_init(bg_wat2_work* w) {
    // The swell of the surface is not drawn; its draws keep the sequence
    // the wind starts from.
    for (s32 wave = 0; wave < 4; ++wave)
        for (s32 k = 0; k < 7; ++k)
            (void)wat2_r();
    (void)w;
    wat2_install_hooks();
}

void bg_wat2_init() {
    bg_default_init();
    bg_wat2_work* w = bg_wat2_work_of();
    if (!w) return;
    w->flags = 0;
    w->rope_capacity = WAT2_ROPES;
    // Must come before the object search, since the callback files ropes straight into this block.
    w->ropes = static_cast<bg_wat2_skin*>(
        heap_alloc_or_panic(bg_skin_heap(BackgroundHeap), WAT2_ROPES * sizeof(bg_wat2_skin), "bg_wat2.cpp", 269));
    std::memset(w->ropes.get(), 0, WAT2_ROPES * sizeof(bg_wat2_skin));
    if (!w->models_found) {
        bg_find_models_by_name(wat2_models, bg_wat2_model_cb);
        w->models_found = 1;
    }
    // The callback appends at these counts, so they must be back at 0 before the search or a
    // second init would file objects after the old ones.
    w->vent_count = 0;
    w->sail_count = 0;
    w->rope_count = 0;
    w->surface = nullptr;
    w->ship = nullptr;
    bg_world_find_objects(wat2_objects, bg_wat2_object_cb);
    for (u32 i = 0; i < w->vent_count; ++i) {
        bg_wat2_vent& v = w->vents[i];
        // Random starts keep the vents from breathing in step.
        v.accumulator = wat2_r();
        v.phase = s16(game_rand() & 0x7fff);
        v.rate = s16(s32(68.26667f * (wat2_r() - 0.5f)));
        v.offset = wat2_r();
        v.speed = wat2_r();
        v.lift = (0.75f + 0.25f * wat2_r()) / 1500.0f;
        v.wobble = wat2_r();
    }
    bg_wat2_particles_init(w);
    bg_wat2_waves_init(w);
    bg_wat2_wind_init(w);
    bg_wat2_cycle_reports = 0;
    for (s32 i = 0; i < w->rope_count; ++i)
        bg_wat2_rope_setup(&w->ropes.get()[i]);
}

void bg_wat2_main() {
    (void)bg_view_mask();
    bg_default_main();
    // The default step above still runs while paused; only this world's own motion stops.
    if (bg_is_paused()) return;
    bg_wat2_work* w = bg_wat2_work_of();
    if (!w) return;
    bg_wat2_vents_main(w);
    bg_wat2_particle_block* b = w->particles.get();
    if (b && b->on) bg_wat2_bubbles_main(w);
    bg_wat2_wind_main(w);
    bg_wat2_rope_main(w);
}

void bg_wat2_exit() {
    bg_wat2_work* w = bg_wat2_work_of();
    if (!w) return;
    bg_wat2_skins_free(w);
    if (w->particles) OSFreeToHeap(bg_skin_heap(BackgroundHeap), w->particles.get());
    // Cleared so that a later call finds no block to free twice.
    w->particles = nullptr;
}

void bg_wat2_vents_main(bg_wat2_work* w) {
    for (u32 i = 0; i < w->vent_count; ++i)
        wat2_vent_step(*w, w->vents[i]);
    // The size test set the frustum and matrix for the players' cameras, so the current camera is
    // applied again.
    if (w->vent_count > 0) camera_apply(camera_current_id);
}

void bg_wat2_bubbles_main(bg_wat2_work* w) {
    bg_wat2_particle_block* b = w->particles.get();
    if (!b) return;
    const f32 wind[3] = {0.05f * w->wind.x, 0.05f * w->wind.y, 0.05f * w->wind.z};
    for (bg_wat2_particle& p : b->bubbles) {
        if (p.state != WAT2_BUBBLE) continue;
        // With the 1% drag below, still water gives a sinking speed near 0.79: a bubble leaving at
        // 1 upward slows to rest after about 81 ticks, then sinks.
        p.vel[1] += -0.008f;
        for (s32 k = 0; k < 3; ++k) {
            p.vel[k] += 0.01f * (wind[k] - p.vel[k]);
            p.pos[k] += p.vel[k];
        }
        if (p.countdown != 0 && p.countdown < 30) {
            // The factors 28/29, 27/28 and so on cancel down to 0 at count 1, so the bubble is
            // fully faded on the tick its record is freed.
            p.alpha *= 0.9f * f32(p.countdown - 1) / f32(p.countdown);
        } else {
            p.size += 0.1f * (p.target_size - p.size);
            p.alpha += 0.2f * (p.target_alpha - p.alpha);
        }
        if (p.countdown != 0 && --p.countdown == 0) p.state = WAT2_FREE;
    }
    bg_wat2_snow_main(b, w->wind);
}

f32 bg_wat2_snow_fraction() {
    const s32 kind = mode.game_kind;
    if (kind == GAME_KIND_CHALLENGE || kind == GAME_KIND_COMPETITION || kind == GAME_KIND_PRACTICE ||
        kind == GAME_KIND_STORY) {
        // A floor without a time limit has used none of it.
        if (info.time_limit == 0) return 0.0f;
        return 1.0f - f32(info.timer) / f32(info.time_limit);
    }
    // The step of about 12.136 makes a full turn in 5400 ticks. Starting a quarter turn in gives 0
    // at clock 0, 1 at 2700 and 0 again at 5400.
    const f32 a = 12.136296f * bg_state.clock + 16384.0f;
    return 0.5f * (1.0f - ang_sin(u16(s32(std::fmod(a, 65536.0f)))));
}

void bg_wat2_snow_main(bg_wat2_particle_block* b, const vec3& wind) {
    const s32 count = b->snow_count < WAT2_SNOW ? b->snow_count : WAT2_SNOW;
    // Flakes wake from the end of the array. With 128 records, a fraction of 0.5 gives 60, so
    // records 68 to 127 may start again; 0 gives -8 and wakes none. Flakes already lit live out
    // their count when the share falls.
    const s32 n = s32(f32(count + 8) * bg_wat2_snow_fraction()) - 8;
    const f32 pull[3] = {0.03f * wind.x, 0.03f * wind.y, 0.03f * wind.z};
    for (s32 i = 0; i < count; ++i) {
        bg_wat2_particle& p = b->snow[i];
        const s32 remaining = count - i;
        // The count drops here and again at the loop's end, so 300 counts last about 150 ticks.
        p.countdown = s16(p.countdown - 1);
        if (p.countdown <= 0) {
            if (n < remaining) {
                // Held at 0: a dark flake waits for its turn however long.
                p.countdown = 0;
                p.alpha = 0.0f;
                continue;
            }
            p.countdown = s16(s32(60.0f * (5.0f + 10.0f * wat2_r())));
            p.target_alpha = 1.0f;
            p.alpha = 0.0f;
            p.target_size = p.size = 0.075f * (1.75f + 0.25f * wat2_r());
            for (f32& c : p.pos)
                c = 10.0f * wat2_r();
            p.vel[0] = 0.02f * (wat2_r() - 0.5f);
            p.vel[1] = -0.01f * wat2_r();
            p.vel[2] = 0.02f * (wat2_r() - 0.5f);
            // A different response per flake keeps them from following the wind as one body.
            p.response = 0.03f * wat2_r();
        }
        p.vel[1] += -0.0001f;
        for (s32 k = 0; k < 3; ++k) {
            p.vel[k] += p.response * (pull[k] - p.vel[k]);
            p.pos[k] += p.vel[k];
            // Wraps into the 10-unit cell that the draw repeats round the eye: 10.3 becomes 0.3
            // and -0.2 becomes 9.8, so a flake leaving one copy enters the next.
            p.pos[k] -= 10.0f * std::floor(p.pos[k] / 10.0f);
            // A tiny negative position can round up to exactly 10 in the wrap, which belongs to
            // the next cell.
            if (!(p.pos[k] < 10.0f)) p.pos[k] = 0.0f;
        }
        p.size += 0.15f * (p.target_size - p.size);
        if (p.countdown < 61)
            p.alpha *= f32(p.countdown) / f32(p.countdown + 1);
        else
            p.alpha += 0.15f * (p.target_alpha - p.alpha);
        p.countdown = s16(p.countdown - 1);
    }
}
