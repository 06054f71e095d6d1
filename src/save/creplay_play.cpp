// Slot 17: the playback queries answered from the compact replay. Tick i of
// R recorded is R - 1 - k for a play position k ticks back.
#include "core/mode/mode.h"
#include "save/creplay.h"
#include "save/recplay.h"
#include "stage/world.h"
#include "world/ball_record.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// f is the share of b: 0 gives a, 1 gives b.
f32 cr_mix(f32 a, f32 b, f32 f) {
    return b * f + a * (1.0f - f);
}

// The limits are tested before the cast because converting an out-of-range float or NaN to an
// integer is undefined in C++.
s16 cr_to_s16(f32 v) {
    if (!(v == v)) return 0;
    if (v >= 32767.0f) return 32767;
    if (v <= -32768.0f) return -32768;
    return s16(v);
}

// Tick k back, at least tick 0.
u32 cr_tick_back(const creplay_block* b, s32 k) {
    // With 300 ticks recorded, k = 0 is tick 299 and k = 299 is tick 0; k = 300 gives -1 and is
    // held at 0.
    const s32 i = s32(b->recorded) - 1 - k;
    return u32(i < 0 ? 0 : i);
}

// The negated test sends NaN to 0 as well. The upper end is recorded itself, one past the oldest
// tick, which cr_tick_back then holds at tick 0.
f32 cr_clamp_position(const creplay_block* b, f32 t) {
    if (!(t >= 0.0f)) return 0.0f;
    return t > f32(b->recorded) ? f32(b->recorded) : t;
}

// Returns the first match, or null for a null list. A negative group turns into a large unsigned
// number and matches no 16-bit entry.
const creplay_track* cr_track_of(ptr32<creplay_track> list, u32 count, s32 group) {
    for (u32 i = 0; list && i < count; ++i)
        if (list[i].group == u32(group)) return &list[i];
    return nullptr;
}

} // namespace

// Without a recorded replay the live ball's position and rotation are given and the other fields
// are left as the caller set them; without a live ball nothing is written.
void creplay_get_ball(replay_ball_frame* out, f32 t) {
    const creplay_block* b = creplay_current;
    if (!b || b->recorded == 0) {
        if (nowball) {
            out->position[0] = nowball->position.x;
            out->position[1] = nowball->position.y;
            out->position[2] = nowball->position.z;
            for (int i = 0; i < 3; ++i)
                out->rotation[i] = nowball->rotation[i];
        }
        return;
    }
    t = cr_clamp_position(b, t);
    // For t = 2.25 this mixes 75% of the tick 2 back with 25% of the tick 3 back.
    const s32 k = s32(t);
    const f32 f = t - f32(k);
    replay_ball_frame a;
    creplay_decode_frame(b, cr_tick_back(b, k), &a);
    // A whole position is that tick as recorded.
    if (f == 0.0f) {
        *out = a;
        return;
    }
    replay_ball_frame o;
    creplay_decode_frame(b, cr_tick_back(b, k + 1), &o);
    for (int i = 0; i < 3; ++i) {
        out->position[i] = cr_mix(a.position[i], o.position[i], f);
        out->rotation[i] = cr_to_s16(cr_mix(f32(a.rotation[i]), f32(o.rotation[i]), f));
    }
    f32 n[3];
    for (int i = 0; i < 3; ++i)
        n[i] = cr_mix(f32(a.direction[i]), f32(o.direction[i]), f);
    const f32 len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // Mixing shortens the vector, so it is stretched back to full s16 scale. Opposite normals can
    // cancel to length 0, which yields a zero direction instead of a division by zero.
    const f32 scale = len > 0.0f ? 32767.0f / len : 0.0f;
    for (int i = 0; i < 3; ++i)
        out->direction[i] = cr_to_s16(n[i] * scale);
    // Flag bits cannot be blended, so the newer of the two ticks supplies them.
    out->flags = a.flags;
    out->impact_speed = cr_mix(a.impact_speed, o.impact_speed, f);
}

void creplay_get_tilt(s16 out[2], f32 t) {
    const creplay_block* b = creplay_current;
    if (!b || b->recorded == 0) {
        const world& w = world_records[mode.current_player & 3];
        out[0] = w.tilt_x;
        out[1] = w.tilt_z;
        return;
    }
    t = cr_clamp_position(b, t);
    const s32 k = s32(t);
    const f32 f = t - f32(k);
    // Near the start both indices can be tick 0, and the mix then simply returns that tick.
    const u32 newer = cr_tick_back(b, k), older = cr_tick_back(b, k + 1);
    for (u32 i = 0; i < 2; ++i) {
        const u32 p = CREPLAY_PLANE_TILT + 2 * i;
        const f32 vn = f32(s16(u16(b->planes[p][newer] | b->planes[p + 1][newer] << 8)));
        const f32 vo = f32(s16(u16(b->planes[p][older] | b->planes[p + 1][older] << 8)));
        out[i] = cr_to_s16(vo * f + vn * (1.0f - f));
    }
}

// The caller's buffer must hold the group's state size. It is left untouched when there is no
// replay, no such track or no states.
void creplay_get_object(s32 frames_back, s32 group, void* out) {
    const creplay_block* b = creplay_current;
    if (!b || b->frames == 0) return;
    const creplay_track* tr = cr_track_of(b->tracks_b, b->track_b_count, group);
    if (!tr || !tr->states || tr->state_size == 0) return;
    const u32 f = b->frames;
    // With 300 ticks, 10 back is 289; negative positions take the newest tick and 300 or more the
    // oldest. The last branch stays in range because recorded does not exceed frames.
    u32 j;
    if (frames_back < 0)
        j = f - 1;
    else if (f32(frames_back) >= f32(b->recorded))
        j = 0;
    else
        j = f - 1 - u32(frames_back);
    std::memcpy(out, tr->states.get() + j * tr->state_size, tr->state_size);
}

void creplay_get_counter(s32 group, f32 out[2], f32 t) {
    out[0] = 0.0f;
    out[1] = 0.0f;
    const creplay_block* b = creplay_current;
    if (group == 0 || !b) return;
    const creplay_track* tr = cr_track_of(b->tracks_a, b->track_a_count, group);
    if (!tr || b->frames == 0) {
        // Without a code track the counter is taken from the stage frame at the last recorded
        // tick, less the play position.
        out[1] = replay_rate_convert_flags(b->flags, f32(b->stage_frame) - t);
        return;
    }
    const s32 f = b->frames;
    s32 j;
    if (t < 0.0f)
        j = f - 1;
    else if (t < f32(b->recorded))
        j = f - 1 - s32(t);
    else
        j = 0;
    if (j < 0) j = 0;
    // The recorder overwrites base_frame on every tick, so it holds the newest value. Earlier
    // values are reached by undoing codes backwards: code 0 takes 1 off, code 2 adds 1, codes 3
    // and 4 do so by 2, and others change nothing.
    f32 v = f32(tr->base_frame);
    for (s32 i = f - 2; i > j; --i) {
        switch (tr->codes[i]) {
        case 0: v -= 1.0f; break;
        case 2: v += 1.0f; break;
        case 3: v -= 2.0f; break;
        case 4: v += 2.0f; break;
        default: break;
        }
    }
    out[0] = f32(tr->codes[j]);
    out[1] = replay_rate_convert_flags(b->flags, v - (t - std::trunc(t)));
}
