/*
 * Turns a replay_desc into one flat block and back. Writing sizes a zeroed buffer from the track
 * plan, fills a fixed header, then lays ball frames, tilt frames, A tracks and B tracks behind it,
 * noting in the header the offset where each part begins. Reading has replay_block_check pass the
 * block first, then follows those offsets to rebuild the description.
 */
#include "replay/replay_writer.h"

#include <cstdio>
#include <cstring>

namespace {

// Copies through memcpy because a byte offset need not be aligned for T. There is no bounds check
// here, so call it only on a block that replay_block_check has accepted.
template <class T> T get(const std::vector<u8>& b, u32 at) {
    T v;
    std::memcpy(&v, b.data() + at, sizeof v);
    return v;
}

} // namespace

std::vector<u8> replay_write(const replay_desc& d) {
    const u32 frames = u32(d.ball.size());
    // At least one slot even for an empty replay, as the default head below divides by cap.
    const u32 cap = d.capacity ? d.capacity : (frames ? frames : 1);
    const replay_writer_tracks tracks(d.tracks_a, d.tracks_b);
    const replay_track_plan& plan = tracks.plan;
    const u32 size = replay_block_layout_size(cap, plan);
    // Zero fill matters: missing tilt frames, short tracks and the offsets of absent track lists
    // are left unwritten and so read as 0.
    std::vector<u8> b(size, 0);

    replay_writer_put<u16>(b, 0, d.flags);
    replay_writer_put<u16>(b, 2, d.stage_id);
    b[4] = d.course;
    b[5] = d.floor;
    b[6] = d.character;
    std::memcpy(b.data() + 8, d.name, 4);
    replay_writer_put<f32>(b, 12, d.demo_priority);
    replay_writer_put<u32>(b, 24, size);
    replay_writer_put<s16>(b, 28, d.time_limit);
    replay_writer_put<s16>(b, 30, d.recorded ? d.recorded : s16(frames));
    replay_writer_put<s16>(b, 32, d.end_clock);
    replay_writer_put<u16>(b, 34, d.goal_index);
    replay_writer_put<u16>(b, 36, d.goal_group);
    replay_writer_put<u16>(b, 38, u16(cap));
    for (int i = 0; i < 3; ++i)
        replay_writer_put<f32>(b, 40 + 4 * i, d.goal_velocity[i]);
    // With 5 frames and a capacity of 8, both count and head become 5; with 8 frames, count is 8
    // and head wraps to 0.
    const s32 count = d.count >= 0 ? d.count : s32(frames < cap ? frames : cap);
    const s32 head = d.head >= 0 ? d.head : s32(frames % cap);
    replay_writer_put<s16>(b, 52, s16(head));
    replay_writer_put<s16>(b, 54, s16(count));
    const u32 ball_at = REPLAY_HEADER_SIZE, tilt_at = ball_at + 32 * cap;
    replay_writer_put<u32>(b, 56, ball_at);
    replay_writer_put<u32>(b, 60, tilt_at);
    replay_writer_put<u32>(b, 64, d.stage_frame);
    replay_writer_put<u16>(b, 68, plan.a_count);
    replay_writer_put<u16>(b, 70, plan.b_count);
    for (u32 k = 0; k < frames && k < cap; ++k) {
        std::memcpy(b.data() + ball_at + 32 * k, &d.ball[k], 32);
        if (k < d.tilt.size()) std::memcpy(b.data() + tilt_at + 4 * k, &d.tilt[k], 4);
    }
    u32 at = tilt_at + 4 * cap;
    if (plan.a_count) {
        const u32 list = at;
        replay_writer_put<u32>(b, 72, list);
        // The 12-byte records come first and each track's codes follow. These steps of at must add
        // up to what replay_block_layout_size counted, or the copies run past the buffer.
        at += replay_pad4(12u * plan.a_count);
        for (u32 i = 0; i < plan.a_count; ++i) {
            const replay_desc_track_a& t = d.tracks_a[i];
            replay_writer_put<u32>(b, list + 12 * i, t.group);
            replay_writer_put<s16>(b, list + 12 * i + 4, t.base_frame);
            replay_writer_put<u32>(b, list + 12 * i + 8, at);
            std::memcpy(b.data() + at, t.codes.data(), t.codes.size() < cap ? t.codes.size() : cap);
            at += replay_pad4(cap);
        }
    }
    if (plan.b_count) {
        const u32 list = at;
        replay_writer_put<u32>(b, 76, list);
        at += 12u * plan.b_count;
        for (u32 i = 0; i < plan.b_count; ++i) {
            const replay_desc_track_b& t = d.tracks_b[i];
            replay_writer_put<u32>(b, list + 12 * i, t.group);
            replay_writer_put<u32>(b, list + 12 * i + 4, t.state_size);
            // A track without state keeps its record, but its offset stays 0 and it takes up no
            // data.
            if (t.state_size == 0) continue;
            replay_writer_put<u32>(b, list + 12 * i + 8, at);
            const u32 bytes = cap * t.state_size;
            std::memcpy(b.data() + at, t.states.data(), t.states.size() < bytes ? t.states.size() : bytes);
            at += replay_pad4(bytes);
        }
    }
    return b;
}

bool replay_read(const std::vector<u8>& b, replay_desc* out, std::string* why) {
    char reason[128];
    // Must come before any get, and a refusal leaves *out untouched.
    if (!replay_block_check(b.data(), u32(b.size()), reason, sizeof reason)) {
        if (why) *why = reason;
        return false;
    }
    replay_desc d;
    d.flags = get<u16>(b, 0);
    d.stage_id = get<u16>(b, 2);
    d.course = b[4];
    d.floor = b[5];
    d.character = b[6];
    std::memcpy(d.name, b.data() + 8, 4);
    d.demo_priority = get<f32>(b, 12);
    d.time_limit = get<s16>(b, 28);
    d.recorded = get<s16>(b, 30);
    d.end_clock = get<s16>(b, 32);
    d.goal_index = get<u16>(b, 34);
    d.goal_group = get<u16>(b, 36);
    d.capacity = get<u16>(b, 38);
    for (int i = 0; i < 3; ++i)
        d.goal_velocity[i] = get<f32>(b, 40 + 4 * i);
    d.head = get<s16>(b, 52);
    d.count = get<s16>(b, 54);
    d.stage_frame = get<u32>(b, 64);
    const u32 cap = d.capacity;
    // Every slot of the capacity is restored, so ball.size() is the capacity, not the number of
    // valid frames; that is d.count.
    d.ball.resize(cap);
    d.tilt.resize(cap);
    std::memcpy(d.ball.data(), b.data() + get<u32>(b, 56), 32 * cap);
    std::memcpy(d.tilt.data(), b.data() + get<u32>(b, 60), 4 * cap);
    const u32 na = get<u16>(b, 68), nb = get<u16>(b, 70);
    for (u32 i = 0; i < na; ++i) {
        const u32 rec = get<u32>(b, 72) + 12 * i;
        replay_desc_track_a t;
        t.group = get<u32>(b, rec);
        t.base_frame = get<s16>(b, rec + 4);
        const u32 codes = get<u32>(b, rec + 8);
        t.codes.assign(b.begin() + codes, b.begin() + codes + cap);
        d.tracks_a.push_back(t);
    }
    for (u32 i = 0; i < nb; ++i) {
        const u32 rec = get<u32>(b, 76) + 12 * i;
        replay_desc_track_b t;
        t.group = get<u32>(b, rec);
        t.state_size = get<u32>(b, rec + 4);
        const u32 states = get<u32>(b, rec + 8);
        if (t.state_size)
            t.states.assign(b.begin() + states, b.begin() + states + cap * t.state_size);
        d.tracks_b.push_back(t);
    }
    *out = d;
    return true;
}

std::string replay_file_name(u16 stage, u32 number, u16 flags) {
    char name[32];
    // Stage 331 (0x14B), number 2 and flags 0x2001 give "14B2.2001". The masks hold the fields to
    // their width, so number 16 comes out as 0 again.
    std::snprintf(name, sizeof name, "%03X%1X.%04X", stage & 0xfffu, number & 0xfu, u32(flags));
    return name;
}
