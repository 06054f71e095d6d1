// Playback queries worked from the block by hand: frame choice and blends,
// the moving-part walk, the clocks with their 50/60 conversion, the head.
#include "core/mode/mode.h"
#include "core/os/frame_clock.h"
#include "stage/info.h"
#include "support/replay_rig.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

using ReplayPlay = test_support::replay_rig;
using test_support::replay_frames;
using test_support::replay_install_desc;

struct rate_guard {
    s32 was = tick_rate;
    explicit rate_guard(s32 rate) { tick_rate = rate; }
    ~rate_guard() { tick_rate = was; }
};

TEST_F(ReplayPlay, FrameChoiceAndBlends) {
    // Five frames in a ring of eight: newest 4, oldest 0.
    replay_desc d = replay_frames(5);
    d.capacity = 8;
    for (u32 k = 0; k < 5; ++k)
        d.ball[k].flags = 100 + k;
    d.ball[3].direction[0] = 32767; // the older frame's normal lies along x
    d.ball[3].direction[1] = 0;
    d.ball[3].rotation[1] = -100;
    d.ball[4].rotation[1] = 300;
    replay_install_desc(0, d);
    struct row {
        f32 t;
        f32 x;
        u32 flags;
    } rows[] = {
        {-1.0f, 4, 104}, {0.0f, 4, 104}, {1.0f, 3, 103}, {3.5f, 0.5f, 101},
        {4.0f, 0, 100},  {9.0f, 0, 100}, {0.25f, 3.75f, 104},
    };
    for (const row& r : rows) {
        replay_ball_frame f{};
        replay_get_ball(0, &f, r.t);
        EXPECT_EQ(f.position[0], r.x) << r.t;
        EXPECT_EQ(f.flags, r.flags) << r.t;
        s16 tilt[2];
        replay_get_tilt(0, tilt, r.t);
        EXPECT_EQ(tilt[0], s16(r.x)) << r.t;
    }
    // Half way: the mean, the normal back to length 32767, rotation blended
    // without wrap handling.
    replay_ball_frame f{};
    replay_get_ball(0, &f, 0.5f);
    EXPECT_EQ(f.position[0], 3.5f);
    EXPECT_EQ(f.rotation[1], 100);
    EXPECT_EQ(f.direction[0], 23169);
    EXPECT_EQ(f.direction[1], 23169);
    EXPECT_EQ(replay_frame_count(0), 4.0f);

    // A ring that wrapped: capacity 4 after six frames, head 2.
    replay_desc w = replay_frames(4);
    w.head = 2;
    w.count = 4;
    replay_install_desc(1, w);
    replay_get_ball(1, &f, 0.0f);
    EXPECT_EQ(f.position[0], 1.0f);
    replay_get_ball(1, &f, 3.0f);
    EXPECT_EQ(f.position[0], 2.0f);
}

TEST_F(ReplayPlay, AZeroNormalStaysZero) {
    replay_desc d = replay_frames(2);
    d.ball[0].direction[1] = 32767;
    d.ball[1].direction[1] = -32767;
    replay_install_desc(0, d);
    replay_ball_frame f{};
    replay_get_ball(0, &f, 0.5f);
    EXPECT_EQ(f.direction[0], 0);
    EXPECT_EQ(f.direction[1], 0);
    EXPECT_EQ(f.direction[2], 0);
}

TEST_F(ReplayPlay, TheMovingPartWalkAndTheClocks) {
    rate_guard rate(50);
    replay_desc d = replay_frames(6, REPLAY_FLAG_RATE_50);
    d.stage_frame = 500;
    // Codes by frame: play, stop, reverse, fast forward, fast reverse, play.
    d.tracks_a.push_back({3, 100, {0, 1, 2, 3, 4, 0}});
    replay_install_desc(0, d);
    struct row {
        f32 t;
        f32 state, frame;
    } rows[] = {
        {0.0f, 0, 100},    // newest
        {1.0f, 4, 100},    // the one before: still the base frame
        {2.0f, 3, 102},    // back over frame 4 (fast reverse): +2
        {3.0f, 2, 100},    // and frame 3 (fast forward): -2
        {4.0f, 1, 101},    // and frame 2 (reverse): +1
        {5.0f, 0, 101},    // the oldest; frame 1 (stop) keeps it
        {9.0f, 0, 101},    // beyond: the oldest
        {2.5f, 3, 101.5f}, // less the fraction
    };
    for (const row& r : rows) {
        f32 out[2];
        replay_get_counter(0, 3, out, r.t);
        EXPECT_EQ(out[0], r.state) << r.t;
        EXPECT_EQ(out[1], r.frame) << r.t;
    }
    f32 out[2] = {9, 9};
    replay_get_counter(0, 0, out, 1.0f);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[1], 0.0f);
    replay_get_counter(0, 7, out, 2.0f); // no track: the stage clock less t
    EXPECT_EQ(out[1], 498.0f);
    EXPECT_EQ(replay_stage_frame(0, 10.0f), 490.0f);
    {
        rate_guard sixty(60);
        EXPECT_EQ(replay_stage_frame(0, 0.0f), 0.02f * (60.0f * 500.0f));
    }
}

TEST_F(ReplayPlay, TheClockAfterAGoal) {
    rate_guard rate(50);
    replay_desc d = replay_frames(200, REPLAY_FLAG_GOAL | REPLAY_FLAG_RATE_50);
    d.time_limit = 3000;
    d.end_clock = 2850;
    replay_install_desc(0, d);
    EXPECT_EQ(replay_clock(0, 0.0f), 2850.0f);   // held at the goal's time
    EXPECT_EQ(replay_clock(0, 100.0f), 2900.0f); // before the goal
    EXPECT_EQ(replay_length_sec(0), 2850.0f * 0.02f);
    rate_guard sixty(60);
    EXPECT_FLOAT_EQ(replay_clock(0, 100.0f), 2900.0f * 1.2f);
    // The ball query is not scaled.
    replay_ball_frame f{};
    replay_get_ball(0, &f, 100.0f);
    EXPECT_EQ(f.position[0], 99.0f);
}

TEST_F(ReplayPlay, HandlerStatesAndHeads) {
    replay_desc d = replay_frames(5);
    std::vector<u8> states;
    for (u32 k = 0; k < 5; ++k)
        for (u8 byte : {u8(k), u8(0), u8(0), u8(0)})
            states.push_back(byte);
    d.tracks_b.push_back({2, 4, states});
    d.name[0] = 'K';
    replay_install_desc(3, d);
    struct row {
        s32 back;
        u32 want;
    } rows[] = {{-1, 4}, {0, 4}, {2, 2}, {4, 0}, {100, 0}};
    for (const row& r : rows) {
        u32 out = 99;
        replay_get_object(3, r.back, 2, &out);
        EXPECT_EQ(out, r.want) << r.back;
    }
    u32 untouched = 99;
    replay_get_object(3, 0, 5, &untouched);
    EXPECT_EQ(untouched, 99u);

    replay_info h;
    replay_get_info(3, &h);
    EXPECT_EQ(h.flags, REPLAY_FLAG_LOADED);
    EXPECT_EQ(h.name[0], 'K');
    for (s32 slot : {4, REPLAY_COMPACT_SLOT}) {
        std::memset(&h, 0x5a, sizeof h);
        replay_get_info(slot, &h);
        EXPECT_EQ(h.flags, REPLAY_FLAG_EMPTY);
        EXPECT_EQ(h.stage_id, 0);
        EXPECT_EQ(h.demo_priority, 0.0f);
        EXPECT_EQ(replay_frame_count(slot), 0.0f);
    }
}

TEST_F(ReplayPlay, ApplySetupShowsTheRecordedFloor) {
    replay_desc d = replay_frames(3, REPLAY_FLAG_GOAL | REPLAY_FLAG_SPECIAL | REPLAY_FLAG_MASTER);
    d.time_limit = 3000;
    d.end_clock = 1234;
    d.course = 2;
    d.floor = 7;
    d.character = 3;
    d.goal_index = 1;
    d.goal_velocity[2] = -0.5f;
    replay_install_desc(0, d);
    info.flags = INFO_FLAG_FALL_OUT | INFO_FLAG_DECIDED;
    mode.flag = 0x8;
    replay_apply_setup(0);
    EXPECT_EQ(info.time_limit, 3000);
    EXPECT_EQ(info.timer, 1234);
    EXPECT_EQ(info.flags, INFO_FLAG_TIMER_STOP | INFO_FLAG_DECIDED | INFO_FLAG_SPECIAL);
    EXPECT_EQ(info.goal_velocity[2], -0.5f);
    EXPECT_EQ(player_chara_table[0], 3);
    EXPECT_EQ(mode.course, 2);
    EXPECT_EQ(info.floor, 7);
    EXPECT_EQ(mode.flag, 0x10u);
}

} // namespace
