// The recorder on a built floor driven tick by tick: the ring keeps the last
// 720 frames, the tracks follow the stage's switched parts and seesaws, jump
// marks, the delayed stop, end marks and names.
#include "core/debug/debug_mode.h"
#include "core/mode/mode.h"
#include "core/os/frame_clock.h"
#include "save/recplay.h"
#include "save/recplay_internal.h"
#include "save/replay_block.h"
#include "save/replay_demo.h"
#include "screens/screen_quad.h"
#include "stage/info.h"
#include "stage/stage_fixture.h"
#include "stage/stage_load.h"
#include "stage/world.h"
#include "world/ball_record.h"

#include <gtest/gtest.h>

namespace {

constexpr s32 SLOT = 5;

class ReplayRecorder : public test_support::stage_heap_test {
  protected:
    void SetUp() override {
        stage_heap_test::SetUp();
        auto* mem = static_cast<u8*>(OSAllocFromHeap(heap_, 300 * 1024));
        ReplayHeap = OSCreateHeap(mem, mem + 300 * 1024);
        replay_work_area = OSAllocFromHeap(heap_, REPLAY_WORK_SIZE);
        replay_module_init();
        tick_rate = 50;
        debug_flags = 0;
        info = {};
        info.timer = 3000;
        mode.game_kind = 0;
        mode.flag = 0;
        stage_id = 331;
        stage_state = {};
        ball_pool[0] = {};
        ball_pool[0].status = BALL_ACTIVE;
        nowball = &ball_pool[0];
        world_records[0] = {};
        load_floor();
        recplay_init();
        replay_recorder_set_slot(0, SLOT);
        replay_rec_start();
    }
    void TearDown() override {
        recplay_dest(0);
        replay_module_init();
        ReplayHeap = -1;
        replay_work_area = nullptr;
        stage_group_handlers_free();
        drop_stage();
        stage_heap_test::TearDown();
    }
    // Group 0 (animated, switched) and 1 (switched) move, group 2 is a
    // seesaw, group 3 moves without a switch.
    void load_floor() {
        StageBuilder b;
        b.groups.resize(4);
        for (u32 g : {0u, 1u, 3u}) {
            b.groups[g].anim[4] = {{0, 0}, {10, 10}};
            b.groups[g].anim_id = s16(g == 3 ? 9 : 4);
        }
        b.groups[2].flags = COLI_GROUP_SEESAW;
        b.switches.push_back({{0, 0, 0}, {0, 0, 0}, 1, 4, 0});
        make_stage_current(b);
        stage_group_handlers_create();
    }
    // One tick: the ball at z = -tick, the part's frame and state, then the
    // event.
    void tick(s32 n) {
        ball_pool[0].position = {0.0f, 0.5f, -f32(n)};
        ball_pool[0].flags = n % 2 ? BALL_FLAG_TOUCHING : 0;
        coli_group_states[1].frame = 1000 + n;
        coli_group_states[1].play_state = u32(n % 5);
        stage_state.frame = u32(n);
        recplay_main();
    }
    replay_block* block() { return replay_slot_get(SLOT); }
};

TEST_F(ReplayRecorder, TheRingKeepsTheLast720FramesAndCountsAll) {
    replay_block* b = block();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->track_a_count, 1); // group 1 only: never group 0, never unswitched
    EXPECT_EQ(b->tracks_a[0].group, 1u);
    EXPECT_EQ(b->track_b_count, 1);
    EXPECT_EQ(b->tracks_b[0].group, 2u);
    EXPECT_EQ(b->tracks_b[0].state_size, 4u);
    EXPECT_EQ(b->size, 26000u + 12 + 720 + 12 + 2880);
    EXPECT_EQ(b->flags, REPLAY_FLAG_NEW | REPLAY_FLAG_RATE_50);
    EXPECT_EQ(b->time_limit, 3000);
    for (s32 n = 0; n < 800; ++n)
        tick(n);
    EXPECT_EQ(b->recorded, 800);
    EXPECT_EQ(b->count, 720);
    replay_ball_frame f{};
    replay_get_ball(SLOT, &f, 0.0f);
    EXPECT_EQ(f.position[2], -799.0f);
    replay_get_ball(SLOT, &f, 719.0f);
    EXPECT_EQ(f.position[2], -80.0f);
    f32 counter[2];
    replay_get_counter(SLOT, 1, counter, 0.0f);
    EXPECT_EQ(counter[0], f32(799 % 5));
    EXPECT_EQ(counter[1], 1799.0f);
    EXPECT_EQ(replay_stage_frame(SLOT, 0.0f), 799.0f);
    replay_rec_finish(1);
    EXPECT_EQ(replay_slot_get(SLOT), b); // a full ring is exact already
    EXPECT_EQ(b->flags & REPLAY_FLAG_WHOLE, 0);
    EXPECT_GT(b->demo_priority, 0.0f);
    EXPECT_EQ(replay_recorders[0].state, 0);
}

TEST_F(ReplayRecorder, AJumpMarkGoesOnTheNextFrameOnly) {
    for (s32 n = 0; n < 10; ++n) {
        if (n == 4) replay_mark_frame(0);
        tick(n);
    }
    replay_block* b = block();
    for (s32 k = 0; k < 10; ++k)
        EXPECT_EQ((b->ball[k].flags & 0x10000) != 0, k == 4) << k;
}

TEST_F(ReplayRecorder, TheDelayedStopAndAStopAtOnce) {
    for (s32 n = 0; n < 100; ++n)
        tick(n);
    info.time_at_goal = 2900;
    info.goal_index = 1;
    replay_mark_goal(0);
    replay_rec_stop_all(1, 90);
    for (s32 n = 100; n < 300; ++n)
        tick(n);
    // The 90th event after the stop ends the recording before it records.
    const replay_block* b = block();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->recorded, 189);
    EXPECT_EQ(b->capacity, 189);
    EXPECT_EQ(b->flags & 0x11, 0x11);
    EXPECT_EQ(b->end_clock, 2900);
    EXPECT_GT(b->demo_priority, 0.0f);
    replay_ball_frame f{};
    replay_get_ball(SLOT, &f, 0.0f);
    EXPECT_EQ(f.position[2], -188.0f);
    std::vector<u8> out(b->size);
    replay_ptrs_to_rel(replay_slot_get(SLOT), out.data());
    EXPECT_TRUE(replay_block_check(out.data(), u32(out.size()), nullptr, 0));

    // Again: a stop with delay 0 ends it at once.
    replay_recorder_set_slot(0, SLOT);
    replay_rec_start();
    for (s32 n = 0; n < 10; ++n)
        tick(n);
    replay_rec_stop_all(1, 90);
    tick(10);
    replay_rec_stop_all(1, 0);
    tick(11);
    EXPECT_EQ(block()->recorded, 11);
    EXPECT_EQ(block()->count, 11);
}

TEST_F(ReplayRecorder, EndMarksAndNames) {
    for (s32 n = 0; n < 5; ++n)
        tick(n);
    info.timer = 1200;
    replay_mark_time_over(0);
    EXPECT_EQ(block()->end_clock, 0); // time over sets no end clock
    EXPECT_EQ(block()->flags & REPLAY_FLAG_TIME_OVER, REPLAY_FLAG_TIME_OVER);
    replay_mark_fall_out(1); // another player records nothing
    EXPECT_EQ(block()->flags & REPLAY_FLAG_FALL_OUT, 0);
    replay_mark_fall_out(0);
    EXPECT_EQ(block()->end_clock, 1200);

    replay_set_name("ABC");
    EXPECT_STREQ(block()->name, "ABC");
    replay_set_name("A^C");
    EXPECT_STREQ(block()->name, "");
    replay_set_name("XYZW");
    EXPECT_STREQ(block()->name, "XYZ");
    replay_priority_decay(); // no longer new: names stay
    replay_set_name("QQQ");
    EXPECT_STREQ(block()->name, "XYZ");
}

TEST_F(ReplayRecorder, DebugHoldRecordsNothing) {
    debug_flags = DEBUG_FLAG_HOLD;
    tick(0);
    EXPECT_EQ(block()->recorded, 0);
    debug_flags = 0;
}

// Where a recording's numbering and level bits come from: story floors and
// story stages practised number by world and stage; practice takes its level
// and floor from its own selection, the other games from the mode record.
TEST_F(ReplayRecorder, FlagsCourseAndFloorFollowTheKindOfGame) {
    struct row {
        s32 kind;
        u8 practice_source;
        u32 mode_flag;
        u32 practice_flags;
        u16 flags; // beside new and 50 ticks
        u8 course, floor;
    };
    const row rows[] = {
        {GAME_KIND_CHALLENGE, 0, 0x8, SCREEN_COURSE_MASTER, REPLAY_FLAG_EXTRA, 1, 6},
        {GAME_KIND_CHALLENGE, 1, 0x800010, 0, REPLAY_FLAG_MASTER | REPLAY_FLAG_MASTER_EXTRA, 1, 6},
        {GAME_KIND_STORY, 0, 0, 0, REPLAY_FLAG_STORY, 3, 4},
        {GAME_KIND_PRACTICE, 1, 0x10, 0, REPLAY_FLAG_STORY, 3, 4},
        {GAME_KIND_PRACTICE, 0, 0x8, SCREEN_COURSE_MASTER | SCREEN_COURSE_MASTER_EXTRA,
         REPLAY_FLAG_MASTER | REPLAY_FLAG_MASTER_EXTRA, 1, 9},
        {GAME_KIND_PRACTICE, 0, 0, SCREEN_COURSE_EXTRA, REPLAY_FLAG_EXTRA, 1, 9},
    };
    const u8* kept = info_practice_options;
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << "kind " << r.kind << " source " << int(r.practice_source));
        const u8 options[2] = {r.practice_source, 0};
        info_practice_options = options;
        mode.game_kind = r.kind;
        mode.flag = r.mode_flag;
        mode.course = 1;
        info.floor = 6;
        info.world_no = 3;
        info.world_arg = 4;
        screen_course = {9, r.practice_flags};
        replay_rec_start();
        EXPECT_EQ(block()->flags, REPLAY_FLAG_NEW | REPLAY_FLAG_RATE_50 | r.flags);
        EXPECT_EQ(block()->course, r.course);
        EXPECT_EQ(block()->floor, r.floor);
    }
    info_practice_options = kept;
    screen_course = {1, 0};
}

} // namespace
