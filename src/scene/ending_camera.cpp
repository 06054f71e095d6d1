/*
 * Turns the rig in the ending work area into each camera's eye, look point and angles. Installing
 * leaves the cameras idle on a negative sub-state; a restart sets it to 0, and the next mode call
 * starts the camera on the rig and ticks it at once. Later ticks chase the rig on springs, or copy
 * it in placed mode, so steps steer by writing the rig and restart only for a cut.
 */
#include "scene/ending_camera.h"

#include "ball/ape.h"
#include "ball/camera.h"
#include "core/debug/debug_mode.h"
#include "core/math/math_angle.h"
#include "core/math/math_mtx.h"
#include "scene/ending_state.h"

#include <cmath>

namespace {

bool ending_camera_held() {
    return (debug_flags & (DEBUG_FLAG_PAUSE | DEBUG_FLAG_HOLD)) || !ending_state.work;
}

const ending_actor* rig_actor(s16 slot) {
    // The unsigned compare also catches negative slots: -1 becomes a huge value and falls back to
    // slot 0.
    return &ending_state.work->actors[u32(slot) < u32(ENDING_ACTORS) ? slot : 0];
}

// Where a rig point aims: the rig's own point, or in follow mode the
// offset in the followed actor's frame.
vec3 rig_goal(s16 mode, const vec3& point, s16 actor, const vec3& offset) {
    if (mode != ENDING_RIG_FOLLOW) return point;
    vec3 out;
    ending_actor_frame_point(rig_actor(actor), &offset, &out);
    return out;
}

// v' = v + k (s (G - P) - v); P += v'.
void spring(vec3* p, vec3* v, const vec3& goal, f32 k, f32 s) {
    f32* pp = &p->x;
    f32* vv = &v->x;
    const f32* g = &goal.x;
    for (u32 i = 0; i < 3; ++i) {
        // With the eye's k 0.5 and s 0.05, a point at rest 10 units away moves 0.25 on the first
        // tick and about 0.37 on the second.
        vv[i] = vv[i] + k * (s * (g[i] - pp[i]) - vv[i]);
        pp[i] += vv[i];
    }
}

} // namespace

void ending_actor_frame_point(const ending_actor* a, const vec3* offset, vec3* out) {
    const ape* c = a ? a->character.get() : nullptr;
    if (!c) {
        *out = *offset;
        return;
    }
    mtx_a_push();
    mtx_a_identity();
    mtx_a_translate_v(&c->position);
    mtx_a_scale_uniform(c->scale);
    mtx_a_translate_v(&c->body_offset);
    mtx_a_mul_quat(&c->facing);
    mtx_a_tf_point(offset, out);
    mtx_a_pop();
}

void ending_camera_install() {
    camera_mode_module_hook = ending_camera_mode;
    for (camera& c : camera_pool) {
        c.mode = CAMERA_MODE_ENDING;
        c.sub_state = -1;
    }
}

void ending_camera_restart() {
    for (camera& c : camera_pool) c.sub_state = 0;
}

void ending_camera_mode(camera* c, ball*) {
    if (c->sub_state < 0) return;
    if (c->sub_state == 0) ending_camera_start(c);
    else ending_camera_tick(c);
}

void ending_camera_start(camera* c) {
    // Returning before the sub-state changes keeps a restart pending until the hold ends.
    if (ending_camera_held()) return;
    const ending_camera_rig& r = ending_state.work->rig;
    camera_reset(c);
    c->flags |= CAMERA_FLAG_NO_TILT;
    if (r.eye_mode == ENDING_RIG_FOLLOW) {
        c->eye = rig_goal(r.eye_mode, r.eye, r.eye_actor, r.eye_offset);
        c->eye_velocity = {};
    } else {
        c->eye = r.eye;
        c->eye_velocity = r.eye_velocity;
    }
    if (r.target_mode == ENDING_RIG_FOLLOW) {
        c->look = rig_goal(r.target_mode, r.target, r.target_actor, r.target_offset);
        c->look_velocity = {};
    } else {
        c->look = r.target;
        c->look_velocity = r.target_velocity;
    }
    c->sub_state = 1;
    c->lens_kind = 0;
    ending_camera_tick(c);
}

void ending_camera_tick(camera* c) {
    if (ending_camera_held()) return;
    const ending_camera_rig& r = ending_state.work->rig;
    const vec3 e0 = c->eye, l0 = c->look;
    if (r.eye_mode == ENDING_RIG_PLACED) c->eye = r.eye;
    else spring(&c->eye, &c->eye_velocity, rig_goal(r.eye_mode, r.eye, r.eye_actor, r.eye_offset), 0.5f, 0.05f);
    if (r.target_mode == ENDING_RIG_PLACED) c->look = r.target;
    else
        spring(&c->look, &c->look_velocity,
               rig_goal(r.target_mode, r.target, r.target_actor, r.target_offset), 0.2f, 0.1f);
    // In placed mode this records the real movement, so a later switch to a spring carries on at
    // the same speed.
    c->eye_velocity = {c->eye.x - e0.x, c->eye.y - e0.y, c->eye.z - e0.z};
    c->look_velocity = {c->look.x - l0.x, c->look.y - l0.y, c->look.z - l0.z};
    const f32 dx = c->look.x - c->eye.x, dy = c->look.y - c->eye.y, dz = c->look.z - c->eye.z;
    // Angles are 16-bit, so 0x8000 is half a turn and the cast wraps: looking along -z gives yaw
    // 0.
    c->yaw = s16(ang_atan2(dx, dz) - 0x8000);
    c->pitch = ang_atan2(dy, std::sqrt(dx * dx + dz * dz));
    c->roll = 0;
}
