/*
 * Holds the player, option and counter state of the ball code, passes sound requests to an
 * optional hook and turns an ape towards a level direction. While ball_sound_hook is null,
 * ball_sound_request does nothing.
 */
#include "ball/ball_services.h"

#include "ball/ape.h"
#include "core/math/math_angle.h"
#include "core/math/math_mtx.h"
#include "core/math/math_quat.h"

#include <cmath>

u8 ball_player_status[BALL_PLAYERS] = {1, 0, 0, 0};
s32 player_ape_kind[BALL_PLAYERS];
s32 ball_lives_option = 3;
bool ball_ultimate_course;
s32 ball_ultimate_start_lives = 3;
s32 ball_ultimate_banana_total;
s32 ball_counter[2];

void (*ball_sound_hook)(s32 id);
void (*ball_banana_get_hook)(s32 n);
void (*ball_1up_hook)(s32 ticks);
void (*ball_story_numbers_hook)(s32* score, s32* bananas);

void ball_sound_request(s32 id) {
    if (ball_sound_hook) ball_sound_hook(id);
}

void ape_face_direction(ape* a, const vec3* dir) {
    if (!a) return;
    f32 len = std::sqrt(dir->x * dir->x + dir->z * dir->z);
    // A direction straight up or down has no level part to divide by, so the ape keeps its facing.
    // The negated test rejects NaN as well.
    if (!(len > 0.0f)) return;
    vec3 h = {dir->x / len, 0.0f, dir->z / len};
    if (std::fabs(h.x) > std::fabs(h.z)) {
        const vec3 x_axis = {1.0f, 0.0f, 0.0f};
        quat_from_two_dirs(&a->facing, &x_axis, &h);
        return;
    }
    // From straight ahead, then the quarter turn that brings x there; this
    // keeps clear of the half-turn case of the shortest arc.
    const vec3 ahead = {0.0f, 0.0f, -1.0f};
    quat arc, quarter;
    quat_from_two_dirs(&arc, &ahead, &h);
    mtx_a_push();
    mtx_a_from_rot_y(0x4000);
    quat_from_mtx_a(&quarter);
    mtx_a_pop();
    quat_mul(&a->facing, &arc, &quarter);
}
