// Lens kinds: after its mode each camera's field of view and off-centre lens
// shift are adjusted by the kind it carries.
#include "ball/camera_internal.h"
#include "core/math/math_angle.h"
#include "core/math/math_float.h"
#include "core/math/math_mtx.h"
#include "core/mode/mode.h"
#include "world/ball_record.h"

#include <cmath>

// Sets a camera's field of view and lens shift from its lens_kind, then derives the half-angle
// tangents from the result. Kinds that leave fov or shift alone keep what the mode or an earlier
// tick stored. Kinds 10, 12 and 15 take values from the globals here. Angles are 16-bit, with
// 65536 to the full turn.
s16 camera_lens_fov;
u8 camera_lens_override;
f32 camera_lens_override_degrees = 60.0f;
f32 camera_lens_override_shift[2];
s16 camera_lens_module_fov = CAMERA_DEFAULT_FOV;

namespace {

// A shift of 0.375 fades out in about 90 ticks.
constexpr f32 SHIFT_EASE_PER_TICK = 0.004166667f; // 1/240
constexpr s16 FOV_WIDE = 21845;                   // 120 degrees
constexpr s16 FOV_NARROWEST = 1274;
constexpr s16 FOV_30 = 5461;
constexpr s16 FOV_22_5 = 4096;
constexpr s16 FOV_5 = 910;

// A value within one step of zero snaps to it, so the shift cannot overshoot and flicker between
// signs.
f32 ease_to_zero(f32 v) {
    if (v > 0.0f) return v > SHIFT_EASE_PER_TICK ? v - SHIFT_EASE_PER_TICK : 0.0f;
    if (v < 0.0f) return v < -SHIFT_EASE_PER_TICK ? v + SHIFT_EASE_PER_TICK : 0.0f;
    return v;
}

void set_shift(camera* c, f32 x, f32 y) {
    c->lens_shift_x = x;
    c->lens_shift_y = y;
}

// Widens or narrows the view so that the whole ball stays in the picture.
void keep_ball_in_view(camera* c, const ball* b) {
    set_shift(c, 0.0f, 0.0f);
    if (camera_frozen()) return;
    mtx_a_from_mtx(&c->view);
    vec3 p;
    mtx_a_tf_point(&b->position, &p);
    // The view looks down -z, so a positive z means the ball is behind the camera and the widest
    // view is set at once.
    if (p.z > 0.0f) {
        c->fov = FOV_WIDE;
        return;
    }
    // A ball of radius 0.5 at (3, 4, -10) gives 5 + 1 = 6 off axis, and so a target view of about
    // 62 degrees.
    const f32 off_axis = std::sqrt(p.x * p.x + p.y * p.y) + 2.0f * b->radius;
    s32 a = s16(2 * ang_atan2(off_axis, -p.z));
    if (a < FOV_NARROWEST) a = FOV_NARROWEST;
    if (a > FOV_WIDE) a = FOV_WIDE;
    // Closes 1/32 of the gap per tick. The shift rounds down, so narrowing reaches the target
    // exactly while widening stops up to 31 units short.
    c->fov = s16(c->fov + ((a - c->fov) >> 5));
}

} // namespace

void camera_lens_apply(camera* c, const ball* b) {
    switch (c->lens_kind) {
    case 0:
    case 1:
        set_shift(c, 0.0f, 0.0f);
        break;
    case 2:
    case 3:
        set_shift(c, ease_to_zero(c->lens_shift_x), ease_to_zero(c->lens_shift_y));
        break;
    case 4:
        set_shift(c, 0.0f, -0.375f);
        break;
    case 5:
        keep_ball_in_view(c, b);
        break;
    case 6:
        c->fov = FOV_30;
        set_shift(c, mode.course != 0 && c->timer < 1141 ? -0.3f : 0.0f, 0.0f);
        break;
    case 7:
        set_shift(c, 0.0f, -0.54f);
        break;
    case 8:
        set_shift(c, 0.0f, 0.0f);
        c->fov = FOV_30;
        break;
    case 10:
        if (c->id == 0 || c->id == 2) {
            c->fov = camera_lens_fov < 1 ? 1 : camera_lens_fov;
        } else {
            c->fov = FOV_22_5;
        }
        break;
    case 12:
        // Without the override, both field of view and shift stay as they were.
        if (camera_lens_override) {
            c->fov = s16(math_trunc_s32(ANG_UNITS_PER_DEGREE * camera_lens_override_degrees));
            set_shift(c, camera_lens_override_shift[0], camera_lens_override_shift[1]);
        }
        break;
    case 15:
        c->fov = c->id == 0 ? camera_lens_module_fov : FOV_5;
        break;
    default: // the other kinds leave the lens as it is
        break;
    }
    // Runs for every kind, so a field of view changed by the mode itself also reaches the
    // tangents. At 120 degrees they are about 1.732 and 0.577.
    c->tan_half_fov = ang_tan(u16(c->fov >> 1));
    c->cot_half_fov = math_div(1.0f, c->tan_half_fov);
}
