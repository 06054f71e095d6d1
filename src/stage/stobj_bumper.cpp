// Bumpers: a spinning post that throws a touching ball away from its centre
// and swells for a moment. The variant of type 9 adds a background extra.
#include "core/math/math_mtx.h"
#include "core/os/frame_clock.h"
#include "core/pad/vibration.h"
#include "render/qeload_format.h"
#include "stage/coli_geom.h"
#include "stage/stobj_types.h"
#include "world/ape_calls.h"
#include "world/ball_record.h"

#include <cmath>

namespace {

f32 model_radius(const gcmf_model* m) {
    return m ? m->radius : 1.0f;
}

} // namespace

// Model 0 gives the centre and the size, even when bumper_body draws model 1. The collision radius
// is three quarters of the model's, or 0.75 with no model.
void stobj_bumper_init(stobj* obj) {
    gcmf_model* m = stobj_bumper_models[0];
    obj->state = 0;
    obj->flags |= STOBJ_FLAG_COLLIDE | STOBJ_FLAG_LOOK;
    obj->model = m;
    obj->radius = 0.75f * model_radius(m);
    obj->centre_offset = m ? vec3{m->centre[0], m->centre[1], m->centre[2]} : vec3{0, 0, 0};
    obj->draw_scale = {1, 1, 1};
    obj->spin = 0;
    obj->look_point = obj->centre_offset;
    obj->look_strength = 0.75f;
}

void stobj_bumper_main(stobj* obj) {
    switch (obj->state) {
    case 0:
        // The shift rounds down, so the two sides settle differently: a fast spin sinks to exactly
        // 256, while a slow one stops at 193, where (256 - 193) >> 6 is 0.
        obj->spin_speed = s16(obj->spin_speed + ((256 - obj->spin_speed) >> 6));
        if (obj->draw_scale.x > 1.0f) {
            obj->draw_scale.x -= 0.06666667f;
            if (obj->draw_scale.x < 1.0f) obj->draw_scale.x = 1.0f;
        }
        obj->draw_scale.z = obj->draw_scale.x;
        break;
    case 1:
    case 2:
        // A new hit during the swell sets state 1 again and so restarts the timer. Counting begins
        // in this same tick, 7 to 6, and ends at -1, so one hit swells for eight ticks and adds
        // 2048 to the spin speed.
        if (obj->state == 1) {
            obj->state = 2;
            obj->timer = 7;
        }
        obj->timer--;
        if (obj->timer < 0) obj->state = 0;
        obj->spin_speed = s16(obj->spin_speed + 256);
        obj->draw_scale.x += (2.0f - obj->draw_scale.x) * 0.5f;
        obj->draw_scale.z += (2.0f - obj->draw_scale.z) * 0.5f;
        break;
    default:
        break;
    }
    obj->spin = s16(obj->spin + obj->spin_speed);
}

void stobj_bumper_hit(stobj* obj, ball_contact* rec) {
    obj->state = 1;
    // Back to where the ball first met the bumper; the bumper stays put.
    vec3 centre = obj->centre;
    coli_moving_sphere_contact(&rec->prev_pos, &rec->pos, &obj->prev_centre, &centre, rec->radius,
                               model_radius(obj->model));
    vec3 n = {rec->pos.x - obj->centre.x, rec->pos.y - obj->centre.y, rec->pos.z - obj->centre.z};
    f32 len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    if (len > 1.1920929e-7f) {
        n = {n.x / len, n.y / len, n.z / len};
    } else {
        n = {0, 1, 0}; // a ball at the very centre leaves upward
    }
    // A ball coming in at 1.0 along n gets j = 1.5 and leaves at 0.5, to which the fixed push
    // below adds 0.05. One already moving away has a negative j and gets just the push.
    f32 j = -1.5f * (rec->vel.x * n.x + rec->vel.y * n.y + rec->vel.z * n.z);
    if (j > 0.0f) {
        rec->vel.x += j * n.x;
        rec->vel.y += j * n.y;
        rec->vel.z += j * n.z;
    }
    rec->vel.x += 0.05f * n.x;
    rec->vel.y += 0.05f * n.y;
    rec->vel.z += 0.05f * n.z;
    // The extra 0.01 leaves a gap between the two radii, so the ball no longer overlaps the
    // bumper's collision sphere after the hit.
    f32 reach = obj->radius + rec->radius + 0.01f;
    rec->pos = {obj->centre.x + n.x * reach, obj->centre.y + n.y * reach,
                obj->centre.z + n.z * reach};
    stobj_sound(20497);
    if (nowball) {
        nowball->flags |= BALL_FLAG_IMPACT;
        // The ape in the ball cries out, a different cry each frame.
        if (ape_voice_hook) {
            s32 kind = ape_kind_of(nowball->ape_ptr);
            ape_voice_hook(u32(90 + (frame_counter & 7)), kind, nowball->player);
        }
        if (!(nowball->flags & (1ull << 43))) vibration_request(nowball->player, 1, 30);
    }
}

void stobj_bumper2_init(stobj* obj) {
    stobj_bumper_init(obj);
}
void stobj_bumper2_main(stobj* obj) {
    stobj_bumper_main(obj);
}
void stobj_bumper2_collide(stobj* obj, ball_contact* rec) {
    stobj_bumper_hit(obj, rec);
}
