/*
 * Packs a replay description into a header, byte planes and optional track lists, wraps such a
 * block for a memory card, and makes up replays from a seed. creplay_write sizes a zeroed buffer
 * first and fills it by offset, so whatever it skips reads as 0. creplay_card_file compresses that
 * block and repeats a few of its header fields uncompressed in front. creplay_rolled produces a
 * description that creplay_write accepts.
 */
#include "replay/creplay_writer.h"
#include "replay/replay_writer.h"

#include "save/creplay.h"
#include "save/mc_files.h"
#include "save/replay_title.h"
#include "save/rle_pack.h"

#include <cmath>
#include <cstring>

std::vector<u8> creplay_write(const creplay_desc& d) {
    const u32 n = u32(d.ticks.size());
    // Each plane is cap bytes long, however many ticks are used. A nonzero capacity must be at
    // least the tick count, or a plane's bytes would run into the next one.
    const u32 cap = d.capacity ? d.capacity : n;
    const replay_writer_tracks tracks(d.tracks_a, d.tracks_b);
    const replay_track_plan& plan = tracks.plan;
    const u32 size = creplay_layout_size(cap, plan);
    std::vector<u8> b(size, 0);
    replay_writer_put<u16>(b, 0, d.flags);
    replay_writer_put<u16>(b, 2, d.stage_id);
    b[4] = d.course;
    b[5] = d.floor;
    b[6] = d.character;
    b[7] = d.ball_colour;
    // Copies exactly four bytes; no terminator is added.
    std::memcpy(b.data() + 8, d.name, 4);
    replay_writer_put<s32>(b, 16, d.score_gain);
    replay_writer_put<s16>(b, 24, d.time_limit);
    replay_writer_put<u16>(b, 26, u16(n));
    replay_writer_put<s16>(b, 28, d.end_clock);
    replay_writer_put<u16>(b, 30, d.goal_index);
    replay_writer_put<u16>(b, 32, d.goal_group);
    for (u32 i = 0; i < 3; ++i) {
        replay_writer_put<f32>(b, 36 + 4 * i, d.goal_velocity[i]);
        replay_writer_put<f32>(b, 60 + 4 * i, d.start[i]);
    }
    replay_writer_put<u32>(b, 48, 1);
    replay_writer_put<u32>(b, 52, size);
    replay_writer_put<u16>(b, 56, u16(n));
    replay_writer_put<u16>(b, 58, u16(cap));
    for (u32 i = 0; i < CREPLAY_PLANES; ++i)
        replay_writer_put<u32>(b, 72 + 4 * i, CREPLAY_HEADER_SIZE + i * cap);
    replay_writer_put<u32>(b, 168, d.stage_frame);
    replay_writer_put<u16>(b, 172, plan.a_count);
    replay_writer_put<u16>(b, 174, plan.b_count);

    // Holds the position a reader will have rebuilt so far, not the true one.
    f32 running[3] = {d.start[0], d.start[1], d.start[2]};
    const auto plane = [&](u32 p, u32 k) -> u8& { return b[CREPLAY_HEADER_SIZE + p * cap + k]; };
    for (u32 k = 0; k < n; ++k) {
        const creplay_desc_tick& t = d.ticks[k];
        for (u32 i = 0; i < 3; ++i) {
            // Measuring from the rebuilt position keeps rounding errors from adding up: if a step
            // of 0.10 decodes as 0.09, the missing 0.01 becomes part of the next delta.
            const u16 h = creplay_delta_encode(t.position[i] - running[i]);
            running[i] += creplay_delta_decode(h);
            // Low and high bytes go to separate planes: 0x1234 puts 0x34 in the first and 0x12 in
            // the second.
            plane(2 * i, k) = u8(h);
            plane(2 * i + 1, k) = u8(h >> 8);
            plane(CREPLAY_PLANE_ROT + 2 * i, k) = u8(t.rotation[i]);
            plane(CREPLAY_PLANE_ROT + 2 * i + 1, k) = u8(u16(t.rotation[i]) >> 8);
            plane(CREPLAY_PLANE_NORMAL + i, k) = u8(t.normal[i]);
        }
        plane(CREPLAY_PLANE_IMPACT, k) = u8(t.impact);
        // Added to every tick whatever the caller's flags, as positions here are stored as 16-bit
        // deltas.
        const u32 w = t.flags | CREPLAY_FLAG_HALF_DELTAS;
        for (u32 i = 0; i < 4; ++i)
            plane(CREPLAY_PLANE_FLAGS + i, k) = u8(w >> (8 * i));
        for (u32 i = 0; i < 2; ++i) {
            plane(CREPLAY_PLANE_TILT + 2 * i, k) = u8(t.tilt[i]);
            plane(CREPLAY_PLANE_TILT + 2 * i + 1, k) = u8(u16(t.tilt[i]) >> 8);
        }
    }

    u32 at = CREPLAY_HEADER_SIZE + CREPLAY_PLANES * cap;
    if (plan.a_count) {
        replay_writer_put<u32>(b, 176, at);
        const u32 list = at;
        // Reserves the 8-byte entries ahead of the data they point to. Without such tracks the
        // offset at 176 stays 0.
        at += 8u * plan.a_count;
        for (u32 i = 0; i < plan.a_count; ++i) {
            const creplay_desc_track_a& t = d.tracks_a[i];
            replay_writer_put<u16>(b, list + 8 * i, t.group);
            replay_writer_put<s16>(b, list + 8 * i + 2, t.base_frame);
            replay_writer_put<u32>(b, list + 8 * i + 4, at);
            // Copies at most cap codes; a shorter track leaves zeros behind it, and the next one
            // starts at the same distance either way.
            std::memcpy(b.data() + at, t.codes.data(), t.codes.size() < cap ? t.codes.size() : cap);
            at += replay_pad4(cap);
        }
    }
    if (plan.b_count) {
        replay_writer_put<u32>(b, 180, at);
        const u32 list = at;
        at += 8u * plan.b_count;
        for (u32 i = 0; i < plan.b_count; ++i) {
            const creplay_desc_track_b& t = d.tracks_b[i];
            replay_writer_put<u16>(b, list + 8 * i, t.group);
            replay_writer_put<u16>(b, list + 8 * i + 2, t.state_size);
            // A track without state keeps its entry, with size and offset 0, and takes no data
            // space.
            if (t.state_size == 0) continue;
            replay_writer_put<u32>(b, list + 8 * i + 4, at);
            const u32 bytes = cap * t.state_size;
            std::memcpy(b.data() + at, t.states.data(), t.states.size() < bytes ? t.states.size() : bytes);
            at += replay_pad4(bytes);
        }
    }
    return b;
}

std::vector<u8> creplay_card_file(const std::vector<u8>& block, const std::string& comment) {
    std::vector<u8> packed(block.size() + RLE_HEADER_SIZE);
    // Cuts the buffer down to the length rle_pack returns, so the card size follows the packed
    // data.
    packed.resize(rle_pack(block.data(), packed.data(), u32(block.size())));
    const u32 data = REPLAY_SAVE_HEAD_SIZE + u32(packed.size());
    const u32 card = mc_card_size(data);
    std::vector<u8> file(card, 0);
    mc_file_header_set_comment(file.data(), comment.c_str());
    u8* head = file.data() + MC_HEADER_SIZE;
    std::memcpy(head + 4, block.data(), 4); // flags, stage
    // Course, floor and character; the ball colour in the fourth byte is left out.
    std::memcpy(head + 8, block.data() + 4, 3);
    std::memcpy(head + 12, block.data() + 16, 4); // score gain
    std::memcpy(head + REPLAY_SAVE_HEAD_SIZE, packed.data(), packed.size());
    // Runs last, when the comment, head and packed data are all in place.
    mc_file_header_fill(file.data(), card, MC_KIND_REPLAY, mc_file_table[MC_KIND_REPLAY].version);
    return file;
}

// Uses no random source: equal arguments give the same replay. Seed 9 starts at x = 3.
creplay_desc creplay_rolled(u32 ticks, u32 seed) {
    creplay_desc d;
    d.start[0] = 1.0f + f32(seed % 7);
    d.start[2] = -2.0f;
    f32 p[3] = {d.start[0], d.start[1], d.start[2]};
    s16 rx = 0;
    for (u32 k = 0; k < ticks; ++k) {
        const f32 t = f32(k) * 0.02f + f32(seed);
        // The first 60 of every 600 ticks stand still; the others move by 0.07 to 0.17.
        const f32 pace = k % 600 < 60 ? 0.0f : 0.12f + 0.05f * std::sin(t * 0.3f);
        p[0] += pace * std::cos(t * 0.4f);
        p[1] -= pace * 0.02f;
        p[2] -= pace * std::sin(t * 0.4f);
        // The angle wraps at 16 bits: 32700 + 108 becomes -32728.
        rx = s16(rx + s16(pace * 900.0f));
        creplay_desc_tick tick;
        std::memcpy(tick.position, p, sizeof p);
        tick.rotation[0] = rx;
        tick.flags = 1; // on the ground
        tick.tilt[0] = s16(4000.0f * std::sin(t * 0.4f));
        tick.tilt[1] = s16(3000.0f * std::cos(t * 0.2f));
        d.ticks.push_back(tick);
    }
    // Leaves 600 on the clock after the last tick, matching end_clock. The sum fits 16 bits up to
    // 32167 ticks.
    d.time_limit = s16(ticks + 600);
    d.end_clock = 600;
    return d;
}
