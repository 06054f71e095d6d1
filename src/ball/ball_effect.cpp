// Heading, sparks, landing dust, the sparkle trail and size changes.
#include "ball/ball_effect.h"

#include "effect/effect.h"
#include "ball/ape.h"
#include "core/math/math_angle.h"
#include "core/math/math_mtx.h"
#include "core/math/math_vec.h"
#include "core/mode/mode.h"
#include "core/os/frame_clock.h"
#include "core/os/game_rand.h"
#include "stage/info.h"
#include "world/ball_record.h"

#include <algorithm>
#include <cmath>

namespace {

// Turns a ball's motion into what is seen around it. Heading, sparks, landing burst, trail and
// size are separate services that do not call one another; each reads the ball record and writes
// back to it or hands entries to effect_create. Sparks and landing start at contact_point, which
// uses the current radius, so they follow the size that ball_size_update last set. Both take their
// scatter from game_rand, so changing the number of particles also shifts the random sequence for
// later users.
constexpr u32 INFO_REPLAY_TIME = 0x10;
constexpr u32 INFO_FROZEN = 0x800;

f32 rnd() {
    return f32(game_rand()) / 2147483648.0f;
}

f32 length(const vec3& v) {
    return std::sqrt(vec3_dot(v, v));
}

// Value-initialised, so whatever a caller leaves unset is zero; the ring and the twinkle rely on
// that for their velocity.
effect_entry effect_at(const ball* b, s16 kind, const vec3& pos) {
    effect_entry e = {};
    e.kind = kind;
    e.player = b->player;
    e.pos = pos;
    return e;
}

// Where the ball touches: the centre moved by the radius toward the surface.
vec3 contact_point(const ball* b) {
    return {b->position.x + b->radius * b->surface_direction.x,
            b->position.y + b->radius * b->surface_direction.y,
            b->position.z + b->radius * b->surface_direction.z};
}

} // namespace

// At 60 ticks per second the factor is 216, so 0.5 units per tick gives 108 km/h.
f32 ball_kmh(f32 units_per_tick) {
    return units_per_tick * 60.0f * 60.0f * f32(tick_rate) / 1000.0f;
}

void ball_update_heading(ball* b) {
    ape* a = b->ape_ptr;
    if (!a) {
        b->heading = 0;
        return;
    }
    vec3 f;
    mtx_a_push();
    mtx_a_from_quat(&a->facing);
    mtx_a_tf_vec_xyz(&f, 0, 0, -1);
    mtx_a_pop();
    // The half turn makes heading 0 point down -z, the way an unrotated ape faces.
    s16 yaw_f = s16(ang_atan2(f.x, f.z) - 0x8000);
    s16 yaw_v = s16(ang_atan2(b->velocity.x, b->velocity.z) - 0x8000);
    f32 h = std::sqrt(b->velocity.x * b->velocity.x + b->velocity.z * b->velocity.z);
    f32 w;
    // At 60 ticks per second the limits are 50 and 80 km/h: below the first the ape's facing
    // counts alone, above the second the travel direction alone, with a linear blend between.
    if (h < 0.23148148f)
        w = 0.0f;
    else if (h >= 0.3703704f)
        w = 1.0f;
    else
        w = (h - 0.23148148f) / 0.13888891f;
    // The inner s16 cast wraps the difference to the shorter way round. From 0x7000 to 0x9000 it
    // is +0x2000, not most of a turn backwards.
    b->heading = s16(s32(f32(yaw_f) + f32(s16(yaw_v - yaw_f)) * w));
}

void ball_fx_sparks(ball* b) {
    if (!(b->flags & BALL_FLAG_TOUCHING)) return;
    f32 s = 5.0f * length(b->velocity);
    // No sparks up to a speed of 0.3. Above that the count is the truncated s: a speed of 0.5
    // gives 2.5, so 2 sparks.
    if (s <= 1.5f) return;
    s32 n = s32(s);
    f32 k = (info.flags & INFO_REPLAY_TIME) && !(info.flags & INFO_FROZEN) ? 0.1f : 0.85f;
    vec3 p = contact_point(b);
    vec3 nrm = {-b->surface_direction.x, -b->surface_direction.y, -b->surface_direction.z};
    for (s32 i = 0; i < n; ++i) {
        effect_entry e = effect_at(b, EFFECT_SPARK, p);
        f32 r0 = rnd(), r1 = rnd(), r2 = rnd(), r3 = rnd();
        f32 m = 0.1f * s * r0;
        e.vel = {k * b->velocity.x + m * (nrm.x + 1.5f * r1 - 0.75f),
                      k * b->velocity.y + m * (nrm.y + 1.5f * r2 - 0.75f),
                      k * b->velocity.z + m * (nrm.z + 1.5f * r3 - 0.75f)};
        effect_create(&e);
    }
}

void ball_fx_landing(ball* b) {
    vec3 n = {-b->surface_direction.x, -b->surface_direction.y, -b->surface_direction.z};
    vec3 v = {0.5f * b->velocity.x, 0.5f * b->velocity.y, 0.5f * b->velocity.z};
    f32 vn = vec3_dot(v, n);
    // Removing the part along the normal leaves only the slide along the surface, so the particles
    // do not inherit the speed into the floor.
    vec3 vt = {v.x - vn * n.x, v.y - vn * n.y, v.z - vn * n.z};
    vec3 p = contact_point(b);
    // An impact of 0.17 gives 10 particles and a spread of about 1.5; the cap of 32 is reached
    // near 0.53. The ring is created even when the count is 0.
    s32 count = std::min(s32(std::fabs(b->impact_speed / 0.0165f)), 32);
    f32 spread = 1.0f + std::fabs(b->impact_speed / 0.33f);

    effect_entry ring = effect_at(b, EFFECT_IMPACT_RING, p);
    effect_work_of(&ring).a = n;
    effect_work_of(&ring).last = b->impact_speed;
    effect_create(&ring);

    // An odd count gives the extra particle to the sparks: 5 makes 2 stars and 3 sparks.
    s32 half = count / 2;
    for (s32 i = 0; i < count; ++i) {
        bool dust = i < half;
        effect_entry e = effect_at(b, dust ? EFFECT_STAR : EFFECT_SPARK, p);
        f32 base = dust ? 1.0f : 0.5f;
        f32 jx = spread * (0.05f * rnd() - 0.025f);
        f32 jy = spread * (0.05f * rnd() - 0.025f);
        f32 jz = spread * (0.05f * rnd() - 0.025f);
        f32 up = spread * (dust ? 0.015f + 0.055f * rnd() : 0.06f + 0.05f * rnd());
        e.vel = {base * vt.x + jx + n.x * up, base * vt.y + jy + n.y * up,
                      base * vt.z + jz + n.z * up};
        effect_create(&e);
    }
}

void ball_fx_trail() {
    ball* b = nowball;
    if (!b || (b->flags & BALL_FLAG_NO_SPARKS) || !(b->flags & BALL_FLAG_SPARKLE)) return;
    bool rising = (b->flags & BALL_FLAG_REVERSE_GRAVITY) != 0;
    bool odd = (b->physics_ticks & 1) != 0;
    bool now;
    if (mode.game_kind == GAME_KIND_COMPETITION)
        now = rising ? odd : (b->physics_ticks & 3) == 1;
    else
        now = rising || odd;
    if (!now) return;
    effect_entry e = effect_at(b, EFFECT_TWINKLE, b->position);
    effect_create(&e);
}

void ball_size_update(ball* b) {
    constexpr u64 changing = BALL_FLAG_SHRINKING | BALL_FLAG_GROWING;
    if (b->flags & changing) {
        // A timer of 2 allows two more calls of change; the third clears both flags and already
        // starts the return to base_radius.
        if (--b->size_timer < 0) b->flags &= ~changing;
    }
    // Each call closes 30% of the gap to the target, so the size eases in. Shrinking from a base
    // of 0.5 goes 0.425, 0.3725 and on toward 0.25.
    if (b->flags & BALL_FLAG_SHRINKING)
        b->radius += 0.3f * (0.5f * b->base_radius - b->radius);
    else if (b->flags & BALL_FLAG_GROWING)
        b->radius += 0.3f * (2.0f * b->base_radius - b->radius);
    else if (b->radius != b->base_radius)
        b->radius += 0.2f * (b->base_radius - b->radius);
    b->scale = b->base_radius != 0.0f ? b->radius / b->base_radius : 1.0f;
    if (b->ape_ptr) b->ape_ptr->scale = b->scale;
}
