// Group handlers: per-group objects that move a group by their own rule on
// top of its animation. One kind, the seesaw: a board that tips about its
// rest frame's z axis when a ball lands off its centre, and springs back.
#include "core/math/math_angle.h"
#include "core/math/math_mtx.h"
#include "core/memory/alloc.h"
#include "core/os/frame_clock.h"
#include "core/os/os.h"
#include "stage/stage_event.h"
#include "world/replay_view.h"

#include <cstring>

s32 stage_group_handler_count;

namespace {

const coli_header& header_of(const stage_group_handler* h) {
    return stage_def->groups[h->group];
}

coli_group_state& state_of(const stage_group_handler* h) {
    return coli_group_states[h->group];
}

seesaw_work& work_of(const stage_group_handler* h) {
    return *static_cast<seesaw_work*>(h->work);
}

void seesaw_init(stage_group_handler* h, s32) {
    seesaw_work& w = work_of(h);
    const coli_header& g = header_of(h);
    w.angle = w.prev_angle = w.velocity = 0.0f;
    mtx_a_from_translate(g.origin[0], g.origin[1], g.origin[2]);
    mtx_a_rotate_z(g.rest_rot[2]);
    mtx_a_rotate_y(g.rest_rot[1]);
    mtx_a_rotate_x(g.rest_rot[0]);
    mtx_a_to_mtx(&w.rest);
    mtx_a_from_rot_x(s16(-g.rest_rot[0]));
    mtx_a_rotate_y(s16(-g.rest_rot[1]));
    mtx_a_rotate_z(s16(-g.rest_rot[2]));
    mtx_a_translate_neg(g.origin[0], g.origin[1], g.origin[2]);
    mtx_a_to_mtx(&w.inv_rest);
    w.sensitivity = 40.0f * g.seesaw_sensitivity;
    w.damping = 1.0f - 0.02f * g.seesaw_friction;
    w.spring = -2.0f * g.seesaw_spring;
    if (tick_rate != 60) {
        w.spring *= 3600.0f / (tick_rate_f * tick_rate_f);
        w.damping = seesaw_damping_for_rate(w.damping, tick_rate);
    }
}

void seesaw_dest(stage_group_handler*) {}

// base x rest x Rz(angle) x inverse rest.
void tilted(const mtx& base, const seesaw_work& w, f32 angle, mtx* out) {
    mtx_a_from_mtx(&base);
    mtx_a_mul_right(&w.rest);
    mtx_a_rotate_z(s16(s64(angle)));
    mtx_a_mul_right(&w.inv_rest);
    mtx_a_to_mtx(out);
}

// The board on top of the group's animated pose. The pose is rebuilt from
// the group's stored translation and rotation rather than read back from the
// matrix, so that a stopped animated group (whose matrices the animation no
// longer rewrites) does not gather the tilt of every tick.
void seesaw_matrices(stage_group_handler* h) {
    const coli_header& g = header_of(h);
    coli_group_state& s = state_of(h);
    const seesaw_work& w = work_of(h);
    mtx base, prev_base;
    if (g.anim) {
        stage_group_pose_matrix(g, s.pos, s.rot, &base);
        if ((s.play_state & GROUP_PLAY_STATE_MASK) == GROUP_STOP) {
            prev_base = base;
        } else {
            stage_group_pose_matrix(g, s.prev_pos, s.prev_rot, &prev_base);
        }
    } else {
        mtx_identity(&base);
        mtx_identity(&prev_base);
    }
    tilted(base, w, w.angle, &s.current);
    tilted(prev_base, w, w.prev_angle, &s.previous);
}

void seesaw_tick(stage_group_handler* h) {
    seesaw_work& w = work_of(h);
    w.velocity = (w.velocity + w.spring * ang_sin(u16(s64(w.angle)))) * w.damping;
    w.angle += w.velocity;
    seesaw_matrices(h);
    w.prev_angle = w.angle;
}

void seesaw_hit(stage_group_handler* h, const coli_handler_hit* hit) {
    seesaw_work& w = work_of(h);
    mtx_a_from_mtx(&w.inv_rest);
    vec3 p, n;
    mtx_a_tf_point_xyz(&p, hit->pos[0], hit->pos[1], hit->pos[2]);
    mtx_a_tf_vec_xyz(&n, hit->impact[0], hit->impact[1], hit->impact[2]);
    w.velocity += w.sensitivity * (p.x * n.y - p.y * n.x);
}

void seesaw_save(stage_group_handler* h, void* out) {
    std::memcpy(out, &work_of(h).angle, sizeof(f32));
}

void seesaw_replay(stage_group_handler* h, s32 slot, f32 q) {
    seesaw_work& w = work_of(h);
    s32 i = s32(q);
    f32 a_i = 0.0f, a_next = 0.0f;
    if (replay_view.get_object) {
        replay_view.get_object(slot, i, h->group, &a_i);
        replay_view.get_object(slot, i + 1, h->group, &a_next);
    }
    f32 u = q - f32(i);
    w.angle = a_next * u + a_i * (1.0f - u);
    w.velocity = w.angle - w.prev_angle;
    seesaw_matrices(h);
    w.prev_angle = w.angle;
}

} // namespace

const group_handler_kind group_handler_kinds[1] = {
    {sizeof(seesaw_work), 4, seesaw_init, seesaw_dest, seesaw_tick, seesaw_hit, seesaw_save,
     seesaw_replay},
};

f32 seesaw_damping_for_rate(f32 d, s32 rate) {
    // Before the clock has a rate (a stage loaded with no game running) the
    // damping stays as tuned for 60 ticks a second.
    if (rate <= 0) return d;
    f32 e = 60.0f / f32(rate);
    s32 k = 0;
    f32 r = e;
    while (r > 1.0f) {
        r -= 1.0f;
        ++k;
    }
    return float_pow_int(d, k) * (1.0f - r) + float_pow_int(d, k + 1) * r;
}

void stage_group_handlers_create() {
    if (!stage_def || !coli_group_states) return;
    stage_group_handler_count = 0;
    for (u32 i = 0; i < stage_def->group_count; ++i) {
        if (!(stage_def->groups[i].flags & COLI_GROUP_SEESAW)) continue;
        const group_handler_kind& kind = group_handler_kinds[0];
        auto* h = static_cast<stage_group_handler*>(
            heap_alloc_or_panic(HEAP_CURRENT, sizeof(stage_group_handler), "stage", __LINE__));
        void* work = heap_alloc_or_panic(HEAP_CURRENT, kind.work_size, "stage", __LINE__);
        std::memset(work, 0, kind.work_size);
        *h = {u16(i), 0, work, kind.init, kind.dest, kind.tick, kind.hit, kind.save, kind.replay};
        coli_group_states[i].handler = h;
        ++stage_group_handler_count;
        h->init(h, 0);
    }
}

void stage_group_handlers_free() {
    if (!stage_def || !coli_group_states) return;
    for (u32 i = stage_def->group_count; i-- > 0;) {
        stage_group_handler* h = coli_group_states[i].handler;
        if (!h) continue;
        h->dest(h);
        OSFreeToHeap(OSGetCurrentHeap(), h->work);
        OSFreeToHeap(OSGetCurrentHeap(), h);
        coli_group_states[i].handler = nullptr;
    }
    stage_group_handler_count = 0;
}

void* stage_group_handler_save(stage_group_handler* h, void* out) {
    h->save(h, out);
    return out;
}

u32 stage_group_handler_state_size(const stage_group_handler* h) {
    return group_handler_kinds[h->kind].replay_bytes;
}
