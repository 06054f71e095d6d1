// Replay playback: pulled queries. Each shown system asks every tick for the
// value it needs at a play position (ticks back from the newest frame), and
// the answer is worked out from the slot's block without changing it.
#include "core/math/math_types.h"
#include "core/mode/mode.h"
#include "core/os/frame_clock.h"
#include "save/creplay.h"
#include "save/recplay.h"
#include "save/recplay_internal.h"
#include "save/replay_block.h"
#include "save/replay_info.h"
#include "stage/info.h"
#include "stage/world.h"
#include "world/ball_record.h"

#include <cmath>
#include <cstdio>
#include <cstring>

// Turns a slot number and a play position into ball, tilt, group and clock values, and copies a
// replay's head or whole block out. The compact slot is normally split off first and answered by
// the creplay code or from creplay_current; other slots go through replay_block_of, whose null has
// to be handled before a field is read. Per-tick data lies in rings, so a position becomes a ring
// index, by pick_frames or the same arithmetic written out, and an empty ring must be caught
// before that. replay_apply_setup goes the other way and writes a replay's settings into info,
// mode and player_chara_table.
bool replay_trace;

namespace {

// The C++ remainder keeps the sign of i, so a negative one gets a capacity added back: wrap(-1,
// 720) gives 719. The capacity must be above 0.
s32 wrap(s32 i, s32 capacity) {
    i %= capacity;
    return i < 0 ? i + capacity : i;
}

// head is the entry to be written next, so the newest frame lies one before it; with head 0 in a
// ring of 720 that is entry 719.
s32 newest_of(const replay_block* b) {
    return wrap(b->head - 1, b->capacity);
}

// In a full ring count equals capacity and this is head itself, the entry the next tick would
// overwrite. With head 5 and count 5 it is entry 0.
s32 oldest_of(const replay_block* b) {
    return wrap(b->head - b->count, b->capacity);
}

// The frame choice shared by the queries: frame a (nearer the present), and
// for a blend frame b one tick older and the fraction f of b.
struct frame_pick {
    s32 a;
    s32 b;
    f32 f;
    bool blend;
};

// Needs count above 0, which the callers check first. With head 10 and t 2.25 the newest entry is
// 9, so a is 7, b is 6 and f is 0.25.
frame_pick pick_frames(const replay_block* blk, f32 t) {
    const s32 n = blk->count;
    if (t < 0.0f) return {newest_of(blk), 0, 0.0f, false};
    // Holding at the oldest frame also keeps the blend below from stepping past it, to an entry
    // that is unwritten or, in a full ring, the newest.
    if (t >= f32(n - 1)) return {oldest_of(blk), 0, 0.0f, false};
    const s32 k = s32(t);
    const f32 f = t - f32(k);
    const s32 a = wrap(newest_of(blk) - k, blk->capacity);
    // A whole position is that frame as recorded.
    if (f == 0.0f) return {a, 0, 0.0f, false};
    return {a, wrap(a - 1, blk->capacity), f, true};
}

f32 mix(f32 a, f32 b, f32 f) {
    return b * f + a * (1.0f - f);
}

// A float stored into a 16-bit field: clamped to its range, NaN as 0.
s16 to_s16(f32 v) {
    if (!(v == v)) return 0;
    // Converting a float outside the target's range is undefined in C++, so both limits are tested
    // before the cast.
    if (v >= 32767.0f) return 32767;
    if (v <= -32768.0f) return -32768;
    return s16(v);
}

} // namespace

bool replay_slot_holds(s32 slot) {
    return slot == REPLAY_COMPACT_SLOT ? creplay_current != nullptr : replay_slot_get(slot) != nullptr;
}

f32 replay_rate_convert(const replay_block* block, f32 v) {
    return replay_rate_convert_flags(block->flags, v);
}

// Keeps the time in seconds the same across tick rates: 50 ticks recorded at 50 a second become
// 60, and 60 ticks recorded at 60 become 50 when the game runs at 50.
f32 replay_rate_convert_flags(u16 flags, f32 v) {
    const bool rate_50 = (flags & REPLAY_FLAG_RATE_50) != 0;
    if (rate_50 && tick_rate != 50) return 0.02f * (60.0f * v);
    if (!rate_50 && tick_rate == 50) return 0.016666668f * (50.0f * v);
    return v;
}

void replay_get_info(s32 slot, replay_info* out) {
    if (slot == REPLAY_COMPACT_SLOT && creplay_current) {
        std::memcpy(out, creplay_current, sizeof *out);
        return;
    }
    const replay_block* b = replay_block_of(slot);
    if (!b) {
        // Every caller gets a whole head, also for the compact replay that
        // is not there.
        std::memset(out, 0, sizeof *out);
        out->flags = REPLAY_FLAG_EMPTY;
        return;
    }
    // A straight copy of the leading bytes, here and for the compact replay above, so replay_info
    // must keep matching the start of both block types.
    std::memcpy(out, b, sizeof *out);
}

void replay_get_ball(s32 slot, replay_ball_frame* out, f32 t) {
    if (slot == REPLAY_COMPACT_SLOT) return creplay_get_ball(out, t);
    const replay_block* b = replay_block_of(slot);
    // Without frames only position and rotation are written, and nothing at all when nowball is
    // null; the caller's other fields keep what they held.
    if (!b || b->count <= 0) {
        if (nowball) {
            out->position[0] = nowball->position.x;
            out->position[1] = nowball->position.y;
            out->position[2] = nowball->position.z;
            for (int i = 0; i < 3; ++i)
                out->rotation[i] = nowball->rotation[i];
        }
        return;
    }
    const frame_pick p = pick_frames(b, t);
    const replay_ball_frame& a = b->ball[p.a];
    if (!p.blend) {
        *out = a;
    } else {
        const replay_ball_frame& o = b->ball[p.b];
        for (int i = 0; i < 3; ++i) {
            out->position[i] = mix(a.position[i], o.position[i], p.f);
            out->rotation[i] = to_s16(mix(f32(a.rotation[i]), f32(o.rotation[i]), p.f));
        }
        // Blending two unit directions shortens them, so the result is scaled back to length
        // 32767. Halfway between (32767, 0, 0) and (0, 32767, 0) the mix is about 16383 on both
        // axes, and scaling makes each about 23170.
        f32 n[3];
        for (int i = 0; i < 3; ++i)
            n[i] = mix(f32(a.direction[i]), f32(o.direction[i]), p.f);
        const f32 len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        // A normal of length 0 stays 0.
        const f32 scale = len > 0.0f ? 32767.0f / len : 0.0f;
        for (int i = 0; i < 3; ++i)
            out->direction[i] = to_s16(n[i] * scale);
        // Flag bits cannot be mixed, so the frame nearer the present supplies them.
        out->flags = a.flags;
        out->impact_speed = mix(a.impact_speed, o.impact_speed, p.f);
    }
}

void replay_get_tilt(s32 slot, s16 out[2], f32 t) {
    if (slot == REPLAY_COMPACT_SLOT) return creplay_get_tilt(out, t);
    const replay_block* b = replay_block_of(slot);
    if (!b || b->count <= 0) {
        const world& w = world_records[mode.current_player & 3];
        out[0] = w.tilt_x;
        out[1] = w.tilt_z;
        return;
    }
    const frame_pick p = pick_frames(b, t);
    const replay_tilt_frame& a = b->tilt[p.a];
    if (!p.blend) {
        out[0] = a.x;
        out[1] = a.z;
        return;
    }
    const replay_tilt_frame& o = b->tilt[p.b];
    out[0] = to_s16(mix(f32(a.x), f32(o.x), p.f));
    out[1] = to_s16(mix(f32(a.z), f32(o.z), p.f));
}

void replay_get_object(s32 slot, s32 frames_back, s32 group, void* out) {
    if (slot == REPLAY_COMPACT_SLOT) return creplay_get_object(frames_back, group, out);
    const replay_block* b = replay_block_of(slot);
    if (!b || b->count <= 0 || !b->tracks_b) return;
    for (u32 i = 0; i < b->track_b_count; ++i) {
        const replay_track& tr = b->tracks_b[i];
        if (tr.group != u32(group)) continue;
        if (!tr.states || tr.state_size == 0) return;
        s32 j;
        // Handler states are opaque bytes and are never blended: one whole entry is picked, held
        // at the newest or oldest frame when frames_back lies outside the recording.
        if (frames_back < 0)
            j = newest_of(b);
        else if (f32(frames_back) >= f32(b->count - 1))
            j = oldest_of(b);
        else
            j = wrap(newest_of(b) - frames_back, b->capacity);
        // The size was checked against the handler kinds when the block came in.
        std::memcpy(out, tr.states.get() + u32(j) * tr.state_size, tr.state_size);
        return;
    }
}

void replay_get_counter(s32 slot, s32 group, f32 out[2], f32 t) {
    if (slot == REPLAY_COMPACT_SLOT) return creplay_get_counter(group, out, t);
    out[0] = 0.0f;
    out[1] = 0.0f;
    const replay_block* b = replay_block_of(slot);
    if (group == 0 || !b) return;
    const replay_track* track = nullptr;
    for (u32 i = 0; b->tracks_a && i < b->track_a_count; ++i) {
        const replay_track& tr = b->tracks_a[i];
        // The search stops at the first greater group number, so tracks_a must stay in ascending
        // order or later groups would be missed.
        if (tr.group > u32(group)) break;
        if (tr.group == u32(group)) {
            track = &tr;
            break;
        }
    }
    // A group without a track of its own is taken to run with the stage frame counter.
    if (!track || b->count <= 0) {
        out[1] = replay_rate_convert(b, f32(b->stage_frame) - t);
        return;
    }
    const s32 cap = b->capacity;
    const s32 newest = newest_of(b);
    s32 j;
    if (t < 0.0f)
        j = newest;
    else if (t >= f32(b->count - 1))
        j = oldest_of(b);
    else
        j = wrap(newest - s32(t), cap);
    // Only the newest frame number is stored in full. Older ones are rebuilt by walking back
    // through the play-state codes, each undoing the movement of its tick.
    f32 v = f32(track->base_frame);
    // The walk covers the entries strictly between newest and j. With newest 10 and j 7 it applies
    // the codes of 9 and 8; for the newest entry and the one before it base_frame is used as it
    // is.
    if (j != newest && j != wrap(newest - 1, cap)) {
        const s32 last = wrap(j + 1, cap);
        for (s32 i = wrap(newest - 1, cap);; i = wrap(i - 1, cap)) {
            switch (track->codes[i]) {
            case 0: v -= 1.0f; break;
            case 2: v += 1.0f; break;
            case 3: v -= 2.0f; break;
            case 4: v += 2.0f; break;
            default: break;
            }
            if (i == last) break;
        }
    }
    out[0] = f32(track->codes[j]);
    // Whole ticks were handled by the walk, so only the fraction of t is still taken off.
    out[1] = replay_rate_convert(b, v - (t - std::trunc(t)));
}

f32 replay_stage_frame(s32 slot, f32 t) {
    if (slot == REPLAY_COMPACT_SLOT)
        return creplay_current
                   ? replay_rate_convert_flags(creplay_current->flags, f32(creplay_current->stage_frame) - t)
                   : 0.0f;
    const replay_block* b = replay_block_of(slot);
    if (!b) return 0.0f;
    return replay_rate_convert(b, f32(b->stage_frame) - t);
}

namespace {

template <class B> f32 clock_of(const B* b, f32 t) {
    // recorded counts every tick, also those the ring has dropped, so this is the timer at the
    // newest frame plus t. A limit of 3600 with 600 recorded gives 3000 at t 0 and 3100 at t 100.
    f32 c = f32(b->time_limit) - f32(b->recorded) + t;
    // Recording may go on after the goal, but the shown clock must not fall below the time at
    // which the goal was reached.
    if ((b->flags & REPLAY_FLAG_GOAL) && c < f32(b->end_clock)) c = f32(b->end_clock);
    return replay_rate_convert_flags(b->flags, c);
}

// end_clock is in ticks of the recording's own rate, so the running rate plays no part: 1800 ticks
// are 30 seconds at 60 and 36 at 50.
template <class B> f32 length_of(const B* b) {
    return f32(b->end_clock) * ((b->flags & REPLAY_FLAG_RATE_50) ? 0.02f : 0.016666668f);
}

} // namespace

f32 replay_clock(s32 slot, f32 t) {
    if (slot == REPLAY_COMPACT_SLOT) return creplay_current ? clock_of(creplay_current, t) : 0.0f;
    const replay_block* b = replay_block_of(slot);
    return b ? clock_of(b, t) : 0.0f;
}

f32 replay_frame_count(s32 slot) {
    if (slot == REPLAY_COMPACT_SLOT) return creplay_current ? f32(creplay_current->recorded) : 0.0f;
    const replay_block* b = replay_block_of(slot);
    if (!b || b->count <= 0) return 0.0f;
    // Positions start at 0 for the newest frame, so 720 frames end at position 719.
    return f32(b->count - 1);
}

f32 replay_length_sec(s32 slot) {
    if (slot == REPLAY_COMPACT_SLOT) return creplay_current ? length_of(creplay_current) : 0.0f;
    const replay_block* b = replay_block_of(slot);
    return b ? length_of(b) : 0.0f;
}

bool replay_ended_in_goal(s32 player) {
    replay_info head;
    replay_get_info(replay_playback.slot[player & 3], &head);
    return !(head.flags & REPLAY_FLAG_EMPTY) && (head.flags & REPLAY_FLAG_GOAL);
}

u32 replay_export_size(s32 slot) {
    if (slot == REPLAY_COMPACT_SLOT) return creplay_packed_size();
    const replay_block* b = replay_block_of(slot);
    return b ? b->size : 0;
}

// out must have room for replay_export_size bytes. The block goes out with offsets in place of
// addresses, while the one in the slot stays usable; an empty slot writes nothing.
void replay_export(s32 slot, void* out) {
    if (slot == REPLAY_COMPACT_SLOT) {
        creplay_pack(out);
        return;
    }
    replay_block* b = replay_slot_get(slot);
    if (b) replay_ptrs_to_rel(b, out);
}

namespace {

// Serves both block types, which share these field names. The timer is first set to the full
// limit, and the goal branch then replaces it with the end clock, so that order matters.
template <class B> void apply_setup(const B* b, s32 chara_entry) {
    info.time_limit = b->time_limit;
    info.timer = b->time_limit;
    info.flags &= ~(0x1u | 0x2u | 0x4u | 0x20u | 0x40u | 0x200u | 0x400u);
    if (b->flags & REPLAY_FLAG_GOAL) {
        info.flags |= 0x8u | 0x20u;
        info.timer = b->end_clock;
        info.time_at_goal = b->end_clock;
        for (int i = 0; i < 3; ++i)
            info.goal_velocity[i] = b->goal_velocity[i];
        info.goal_index = s16(b->goal_index);
        info.goal_group = s16(b->goal_group);
    }
    if (b->flags & REPLAY_FLAG_SPECIAL) info.flags |= INFO_FLAG_SPECIAL;
    player_chara_table[chara_entry & 3] = b->character;
    // Mirrors replay_start_course and replay_start_floor: under the story flag the two bytes hold
    // world number and world argument, otherwise course and floor.
    if (b->flags & REPLAY_FLAG_STORY) {
        info.world_no = b->course;
        info.world_arg = b->floor;
    } else {
        mode.course = b->course;
        info.floor = b->floor;
    }
    // All three level bits are cleared first, so a level left from the previous game or replay
    // cannot mix with this one's.
    mode.flag &= ~(0x8u | 0x10u | 0x800000u);
    if (b->flags & REPLAY_FLAG_EXTRA) mode.flag |= 0x8u;
    if (b->flags & REPLAY_FLAG_MASTER) mode.flag |= 0x10u;
    if (b->flags & REPLAY_FLAG_MASTER_EXTRA) mode.flag |= 0x800000u;
}

} // namespace

void replay_apply_setup(s32 slot) {
    if (slot == REPLAY_COMPACT_SLOT) {
        // The compact replay plays as the player being shown.
        if (creplay_current) apply_setup(creplay_current, replay_playback.player);
        return;
    }
    if (const replay_block* b = replay_block_of(slot)) apply_setup(b, 0);
}
