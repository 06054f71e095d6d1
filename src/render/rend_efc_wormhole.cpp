/*
 * Simulates particles that balls shed near a spawn plane, keeps a short flash going, and draws
 * surfaces that fade out as they look smaller. Init takes a work block and three buffers from the
 * stage heap and hangs the block on the slot; main, draw and dest do nothing while that pointer is
 * null. Each tick that is not held decays the flash, takes up a pending trigger and moves the
 * particles. Drawing goes through a stage hook, and a surface that is not opaque waits in the
 * ordering table to be replayed.
 */
#include "render/rend_efc_wormhole.h"

#include "core/debug/debug_mode.h"
#include "core/math/math_angle.h"
#include "core/math/math_mtx.h"
#include "core/memory/alloc.h"
#include "core/os/game_rand.h"
#include "core/os/os.h"
#include "render/common_sets.h"
#include "render/gs_tex_cache.h"
#include "render/gx_state.h"
#include "render/model_disp.h"
#include "render/ordering_table.h"
#include "render/qeload_format.h"
#include "render/view_lens.h"
#include "world/ball_record.h"
#include "world/view_frustum.h"

#include <cmath>
#include <cstring>

wormhole_efc_stage_hooks wormhole_efc_stage;

namespace {

bool trigger_pending;

f32 rand_fraction() {
    return f32(game_rand()) / 2147483648.0f;
}

wormhole_work* work_of(rend_efc_slot* slot) {
    return static_cast<wormhole_work*>(slot->work.get());
}

// Buffers may still be null, because init also calls this after a failed allocation; the zero fill
// of the block makes the check reliable.
void free_work(wormhole_work* w) {
    for (ptr32<u8>& b : w->buffers) {
        if (b) OSFreeToHeap(StageHeap, b);
        b = nullptr;
    }
    OSFreeToHeap(StageHeap, w);
}

void make_textures(wormhole_work* w) {
    gcmf_model* m = common_model(38);
    if (!m || m->texture_count == 0 || !m->textures()[0].texobj) return;
    const texture_object* src = m->textures()[0].texobj;
    void* image = GsTexGetData(src);
    const u32 width = GsTexGetWidth(src), height = GsTexGetHeight(src),
              format = GsTexGetFormat(src);
    GsTexObjInit(&w->tex[0], image, width, height, format, GX_MIRROR, GX_MIRROR);
    GsTexSetFilter(&w->tex[0], GX_LINEAR, GX_LINEAR);
    GsTexObjInit(&w->tex[1], image, width, height, format, GX_CLAMP, GX_CLAMP);
}

// The spawn chance falls off linearly with s, the ball's signed distance from the spawn plane. A
// ball of radius 0.5 has a reach of 10, so at distance 2.5 it spawns on about 75% of ticks.
void spawn(wormhole_work* w, const ball& b) {
    const vec3 d{b.position.x - w->spawn_p.x, b.position.y - w->spawn_p.y,
                 b.position.z - w->spawn_p.z};
    const vec3& n = w->spawn_n;
    const f32 s = d.x * n.x + d.y * n.y + d.z * n.z;
    const f32 reach = 20.0f * b.radius;
    const f32 as = std::fabs(s);
    if (!(as < reach) || !(rand_fraction() < 1.0f - as / reach)) return;
    wormhole_particle& p = w->particles[w->cursor];
    p = {};
    // On the spawn plane below the ball, scattered by its distance.
    const f32 along = d.x * w->spawn_u.x + d.y * w->spawn_u.y + d.z * w->spawn_u.z;
    const f32 pos[3] = {w->spawn_p.x + along * w->spawn_u.x, w->spawn_p.y + along * w->spawn_u.y,
                        w->spawn_p.z + along * w->spawn_u.z};
    const f32 side = s < 0.0f ? -1.0f : 1.0f;
    for (u32 i = 0; i < 3; ++i) {
        p.pos[i] = (&b.position.x)[i] - s * (&n.x)[i] * 0.5f + (rand_fraction() - 0.5f) * as * 0.5f;
        p.pos[i] = 0.5f * (p.pos[i] + pos[i]);
        p.vel[i] = side * 0.02f * (&n.x)[i];
    }
    if (game_rand() & 1) {
        p.kind = 0;
    } else {
        p.kind = 1;
        p.rot[0] = ang_atan2(n.y, std::sqrt(n.x * n.x + n.z * n.z));
        p.rot[1] = ang_atan2(n.x, n.z);
    }
    p.fade = 0.0f;
    w->active[w->cursor] = 1;
    // Slots are handed out from the highest index down and then wrap, so a spawn replaces whatever
    // particle still lives in its slot.
    if (--w->cursor < 0) w->cursor = WORMHOLE_PARTICLES - 1;
}

void update_kind1(wormhole_particle& p) {
    if (p.state == 0) {
        p.state = 1;
        p.model = common_model(50);
        p.size = 0.1f * rand_fraction();
        p.size_speed = 0.005f + 0.01f * rand_fraction();
        p.timer = s16(60.0f * (0.15f + rand_fraction()));
    }
    for (u32 i = 0; i < 3; ++i) {
        p.vel[i] *= 0.98f;
        p.pos[i] += p.vel[i];
    }
    p.size += p.size_speed;
    if (p.timer < 15) {
        p.size_speed *= 0.98f;
        // As the timer counts from 14 to 1, the factors 14/15, 13/14 and on to 1/2 multiply out to
        // 1/15, so the fade falls in a straight line until the particle is dropped at 0.
        p.fade *= f32(p.timer) / f32(p.timer + 1);
    } else {
        p.fade += 0.2f * (0.5f - p.fade);
    }
}

void update_kind0(wormhole_particle& p) {
    if (p.state == 0) {
        p.state = 1;
        p.size = 0.1f * (0.25f + 0.5f * rand_fraction());
        for (f32& v : p.vel)
            v = v * 2.0f + 0.2f * (rand_fraction() - 0.5f);
        for (s16& r : p.rot)
            r = s16(game_rand() & 0x7fff);
        for (s16& a : p.ang_vel)
            a = s16((game_rand() & 0xfff) - 2048);
        p.model = common_model(50 + u32(game_rand()) % 7);
        p.timer = s16(60.0f * (0.125f + rand_fraction()));
        p.flags |= 1;
    }
    p.vel[1] += 0.012f;
    // Damped in the particle's own frame.
    mtx_a_push();
    // The velocity is turned into the particle's own axes, damped by a different factor on each
    // and turned back. Local x keeps 96% per tick and local y 80%, so the particle glides more
    // easily along x.
    mtx_a_from_rot_y(p.rot[1]);
    mtx_a_rotate_x(p.rot[0]);
    mtx_a_rotate_z(p.rot[2]);
    const vec3 v{p.vel[0], p.vel[1], p.vel[2]};
    vec3 local;
    mtx_a_rigid_inv_tf_vec(&v, &local);
    local.x *= 0.96f;
    local.y *= 0.8f;
    local.z *= 0.85f;
    vec3 back;
    mtx_a_tf_vec(&local, &back);
    mtx_a_pop();
    p.vel[0] = back.x;
    p.vel[1] = back.y;
    p.vel[2] = back.z;
    for (u32 i = 0; i < 3; ++i)
        p.pos[i] += p.vel[i];
    constexpr f32 k = 1048576.0f;
    const f32 add[3] = {k * p.vel[2], k * p.vel[1], k * p.vel[0]};
    constexpr f32 damp[3] = {0.98f, 0.985f, 0.99f};
    for (u32 i = 0; i < 3; ++i) {
        // Velocity drives the spin, and the sum wraps at 16 bits. A velocity of 0.1 gives
        // 104857.6, which fmod cuts to 39321.6; added to a spin of 0 it wraps to -26215 before
        // damping.
        s16 a = s16(s32(p.ang_vel[i]) + s32(std::fmod(add[i], 65536.0f)));
        p.ang_vel[i] = s16(f32(a) * damp[i]);
        p.rot[i] = s16(p.rot[i] + p.ang_vel[i]);
    }
    if (p.timer < 15) {
        p.fade *= f32(p.timer) / f32(p.timer + 1);
    } else {
        p.fade += 0.2f * (0.3f - p.fade);
    }
}

void update_particles(wormhole_work* w) {
    for (const ball& b : ball_pool) {
        if (b.status == BALL_ACTIVE) spawn(w, b);
    }
    for (s32 i = 0; i < WORMHOLE_PARTICLES; ++i) {
        if (!w->active[i]) continue;
        wormhole_particle& p = w->particles[i];
        // State 0 skips the countdown because the lifetime is only drawn in the first update
        // below. Balls spawn before this loop, so a new particle gets that update in the same
        // tick.
        if (p.state != 0 && p.timer > 0 && --p.timer == 0) {
            w->active[i] = 0;
            continue;
        }
        if (p.kind == 1) {
            update_kind1(p);
        } else {
            update_kind0(p);
        }
    }
}

// Q from the current camera's lens; texture matrices 33, 30 and 36.
void load_projection_texture_matrices(const wormhole_work* w) {
    const view_lens lens = view_lens_current();
    mtx q;
    mtx_identity(&q);
    // Maps view space to screen fractions once divided by z, which the third row passes through.
    // With no lens shift, a point on the view axis gives 0.5 both ways, the screen centre.
    q[0][0] = -0.5f * lens.cot_half_fov / lens.aspect;
    q[1][1] = 0.5f * lens.cot_half_fov;
    q[2][0] = 0.5f - 0.5f * lens.shift_x;
    q[2][1] = 0.5f - 0.5f * lens.shift_y;
    mtx_a_push();
    const mtx m = mtx_a;
    mtx out;
    mtx_mul(&q, &m, &out);
    GXLoadTexMtxImm(&out, 33);
    mtx wq;
    mtx_mul(&w->matrix, &out, &wq);
    GXLoadTexMtxImm(&wq, 30);
    mtx qs = q;
    for (u32 c = 0; c < 4; ++c) {
        qs[c][0] *= 1.5f;
        qs[c][1] *= 1.5f;
    }
    mtx_mul(&qs, &m, &out);
    GXLoadTexMtxImm(&out, 36);
    mtx_a_pop();
}

// Holds what the late draw needs. The matrix is a copy, since mtx_a is popped long before the
// replay, while work is a bare pointer that must stay valid until then.
struct surface_entry : ot_request {
    mtx matrix;
    f32 alpha;
    ptr32<gcmf_model> surface;
    ptr32<wormhole_work> work;
};
static_assert(sizeof(surface_entry) <= 112);

void replay_surface(ot_request* r) {
    auto* e = static_cast<surface_entry*>(r);
    mtx_a_from_mtx(&e->matrix);
    GXLoadPosMtxImm(&mtx_a, 0);
    GXLoadNrmMtxImm(&mtx_a, 0);
    load_projection_texture_matrices(e->work);
    model_disp_set_alpha(e->alpha);
    model_draw(e->surface);
}

} // namespace

// Only sets a flag, which the next main that is not held turns into a flash; several calls before
// that give one flash.
void wormhole_efc_trigger() {
    trigger_pending = true;
}

void wormhole_efc_init(rend_efc_slot* slot) {
    slot->work = nullptr;
    if (!wormhole_efc_stage.has_wormholes || !wormhole_efc_stage.has_wormholes()) {
        slot->state = REND_EFC_FREE;
        return;
    }
    // 28 is 4 + 8 + 16, the three phases drawn inside each game view.
    slot->phase_mask = 28;
    auto* w = static_cast<wormhole_work*>(OSAllocFromHeap(StageHeap, WORMHOLE_WORK_SIZE));
    if (!w) {
        slot->state = REND_EFC_FREE;
        return;
    }
    std::memset(static_cast<void*>(w), 0, WORMHOLE_WORK_SIZE);
    w->spawn_n = {0, 0, -1};
    w->cursor = WORMHOLE_PARTICLES - 1;
    mtx_identity(&w->matrix);
    const u32 sizes[3] = {GsTexCalcSize(128, 128), GsTexCalcSize(64, 64), GsTexCalcSize(320, 224)};
    for (u32 i = 0; i < 3; ++i) {
        u8* b = static_cast<u8*>(OSAllocFromHeap(StageHeap, sizes[i]));
        if (!b) {
            free_work(w);
            slot->state = REND_EFC_FREE;
            return;
        }
        w->buffers[i] = b;
    }
    for (texture_object& t : w->tex)
        t.cache_id = TEX_CACHE_NONE;
    make_textures(w);
    slot->work = w;
}

void wormhole_efc_dest(rend_efc_slot* slot) {
    wormhole_work* w = work_of(slot);
    if (!w) return;
    // The texture objects live inside the work block, so they are released before it.
    for (texture_object& t : w->tex)
        if (t.cache_id != TEX_CACHE_NONE) GsTexFree(&t);
    free_work(w);
    slot->work = nullptr;
}

void wormhole_efc_main(rend_efc_slot* slot) {
    wormhole_work* w = work_of(slot);
    if (!w || (debug_flags & (DEBUG_FLAG_PAUSE | DEBUG_FLAG_HOLD))) return;
    // From 240 the counter falls by 4 a tick to 64 and then drops to 0, 45 ticks in all. Decay
    // comes before the trigger check, so a new flash begins at its full 240.
    if (w->flash_counter > 0) {
        w->flash_counter -= 4;
        if (w->flash_counter < 64) w->flash_counter = 0;
        w->flash_factor *= 0.99f;
    }
    if (trigger_pending) {
        trigger_pending = false;
        w->flash_counter = 240;
        w->flash_factor = 0.025f;
    }
    update_particles(w);
}

void wormhole_efc_draw(s32, rend_efc_slot* slot) {
    wormhole_work* w = work_of(slot);
    if (!w || !w->ready || !wormhole_efc_stage.each_wormhole) return;
    wormhole_efc_stage.each_wormhole(slot);
}

void wormhole_efc_surface(rend_efc_slot* slot, const vec3* pos, const s16 rot[3],
                          gcmf_model* surface, gcmf_model* frame, f32 fade) {
    wormhole_work* w = work_of(slot);
    if (!w || !surface || !frame) return;
    mtx_a_push();
    mtx_a_translate_v(pos);
    mtx_a_rotate_z(rot[2]);
    mtx_a_rotate_y(rot[1]);
    mtx_a_rotate_x(rot[0]);
    const vec3 centre{surface->centre[0], surface->centre[1], surface->centre[2]};
    const view_box* box = reinterpret_cast<const view_box*>(surface->box);
    if (view_sphere_visible_scaled(&centre, box, surface->radius)) {
        f32 alpha = 0.2f + fade;
        vec3 vc;
        mtx_a_tf_point(&centre, &vc);
        const view_lens lens = view_lens_current();
        // The surface's radius as a share of the half view height at its depth; z is negative in
        // front of the camera. Radius 1, tangent 0.5 and z = -40 give 0.05, which the ramp below
        // turns into a factor of 0.5.
        const f32 s = vc.z < 0.0f ? -surface->radius / (lens.tan_half_fov * vc.z) : 0.0f;
        const f32 factor = s < 0.045f ? 0.0f : s < 0.055f ? 100.0f * (s - 0.045f) : 1.0f;
        const f32 a = alpha * factor;
        if (a >= 1.0f) {
            GXLoadPosMtxImm(&mtx_a, 0);
            GXLoadNrmMtxImm(&mtx_a, 0);
            model_draw(surface);
        } else if (a > 0.0f) {
            const vec3 fc{frame->centre[0], frame->centre[1], frame->centre[2]};
            vec3 fv;
            mtx_a_tf_point(&fc, &fv);
            // Adding the radius moves the key from the frame's centre to its near side, as z rises
            // towards the camera.
            ot_request* header = ot_key_of_depth(fv.z + frame->radius);
            auto* e = static_cast<surface_entry*>(ot_alloc(112));
            if (e) {
                e->set_draw(replay_surface);
                e->matrix = mtx_a;
                e->alpha = a;
                e->surface = surface;
                e->work = w;
                ot_insert(header, e);
            }
        }
    }
    mtx_a_pop();
}
