/*
 * Scores a point of interest for each occupied ball and stores it where it beats the ball's best
 * so far. The score is strength over distance, weighted first by the ball's travel or contact
 * direction, then by the ape's facing. An equal score never replaces the stored one, so the
 * earlier offer wins a tie.
 */
#include "world/look_target.h"

#include "core/math/math_vec.h"
#include "world/ape_calls.h"
#include "world/ball_record.h"

#include <cmath>

namespace {

constexpr f32 TINY = 1.1920929e-7f;

f32 len(const vec3& v) {
    return std::sqrt(vec3_dot(v, v));
}

vec3 unit(const vec3& v) {
    f32 l = len(v);
    return l > TINY ? vec3{v.x / l, v.y / l, v.z / l} : vec3{0, 0, 0};
}

} // namespace

void ape_look_target_offer(s32 kind, const vec3* point, f32 strength) {
    for (s32 i = 0; i < BALL_SLOTS; ++i) {
        ball& b = ball_pool[i];
        if (b.status == BALL_FREE) continue;
        if (kind == 4 && &b == nowball) continue;
        f32 s = strength;
        vec3 d = {point->x - b.position.x, point->y - b.position.y, point->z - b.position.z};
        f32 l = len(d);
        vec3 dh = l > 0 ? vec3{d.x / l, d.y / l, d.z / l} : vec3{0, 0, 0};
        if (l > TINY) s /= l;
        if (b.look_score > s) continue;
        vec3 t;
        if (b.flags & BALL_FLAG_TOUCHING) {
            t = {-b.surface_direction.x, -b.surface_direction.y, -b.surface_direction.z};
        } else {
            t = b.velocity;
            if (t.y == 0.0f) t.y = TINY;
            t = unit(t);
        }
        // For a unit direction, a point straight ahead scales by 0.75 * 1.5 = 1.125 and one
        // directly behind by -0.375; a ball at rest in the air has a zero direction and gets 0.375
        // all round.
        s *= 0.75f * (0.5f + vec3_dot(t, dh));
        if (b.look_score > s) continue;
        // A ball without an ape looks every way alike.
        vec3 f = b.ape_ptr && ape_calls.forward ? ape_calls.forward(b.ape_ptr) : vec3{0, 0, 0};
        s *= 0.5f + vec3_dot(f, dh);
        if (s > b.look_score) {
            b.look_kind = kind;
            b.look_point = *point;
            b.look_score = s;
        }
    }
}
