// The Ultimate results: the rating ladder at its ends and limits, the play
// time's text, and the pending figures counted once however many panels a
// run makes.
#include "core/memory/pool.h"
#include "render/sprite.h"
#include "screens/ultimate_result.h"
#include "stage/course.h"
#include "stage/play_stats.h"

#include <gtest/gtest.h>
#include <string>

namespace {

class UltimateResult : public testing::Test {
  protected:
    // Both structs are globals that outlive a test, so each case clears them first; no TearDown
    // undoes what an earlier case set.
    void SetUp() override {
        ultimate_record = {};
        play_stats = {};
    }
    // Every figure at the top of its ladder.
    void best() {
        // Several values sit right on a limit: 1999999 points, 1080000 time units (five hours at
        // 60 a second) and 24 lost balls still score in full, while 1999998, 1080001 and 25 each
        // drop the rating one step.
        ultimate_record.state = PLAY_STATS_COURSE_DONE;
        ultimate_record.score = 1999999;
        ultimate_record.elapsed = 1080000;
        ultimate_record.floors_total = 290;
        ultimate_record.bananas = 5000;
        play_stats.longest_run = 250;
        play_stats.continues = 0;
        play_stats.lost_balls = 24;
    }
};

TEST_F(UltimateResult, TheLadderRunsFromHumanToTiti) {
    best();
    EXPECT_EQ(ultimate_rating(), 0u);
    EXPECT_STREQ(ultimate_rating_names[ultimate_rating()], "Human");
    ultimate_record = {};
    // With the course marked done, the poor time, continues and lost balls go through their own
    // ladders instead of being forfeited. The time is one unit past fourteen hours (14 * 216000 =
    // 3024000).
    ultimate_record.state = PLAY_STATS_COURSE_DONE;
    play_stats = {};
    play_stats.continues = 9;
    play_stats.lost_balls = 400;
    ultimate_record.elapsed = 3024001;
    EXPECT_EQ(ultimate_rating(), 35u);
    EXPECT_STREQ(ultimate_rating_names[35], "Titi Zarbel");
}

TEST_F(UltimateResult, AnUnfinishedCourseScoresNoTimeContinuesOrLostBalls) {
    best();
    // Seven figures worth up to 100 each make 700; these states forfeit time, continues and lost
    // balls, which leaves 400.
    for (u32 state : {0u, 1u, 64u}) {
        ultimate_record.state = state;
        EXPECT_EQ(ultimate_rating(), 15u) << state; // (719 - 400) / 20
        EXPECT_STREQ(ultimate_rating_names[15], "Long-Tailed Macaque");
    }
}

TEST_F(UltimateResult, EachLadderStepsAtItsLimit) {
    struct row {
        const char* what;
        void (*set)(u32);
        u32 value;
        u32 index; // with every other figure at its top
    };
    // Every other figure at its top: a sum of 700 - (100 - score).
    const row rows[] = {
        {"exactly five hours", [](u32 v) { ultimate_record.elapsed = v; }, 1080000, 0},
        {"one unit more", [](u32 v) { ultimate_record.elapsed = v; }, 1080001, 1},
        {"points one short", [](u32 v) { ultimate_record.score = v; }, 1999998, 1},
        {"one continue", [](u32 v) { play_stats.continues = u16(v); }, 1, 1},
        {"five continues", [](u32 v) { play_stats.continues = u16(v); }, 5, 5},
        {"25 lost balls", [](u32 v) { play_stats.lost_balls = v; }, 25, 1},
        {"no bananas", [](u32 v) { ultimate_record.bananas = v; }, 0, 5},
        {"a run of 9", [](u32 v) { play_stats.longest_run = v; }, 9, 5},
    };
    for (const row& r : rows) {
        // The setters write to the globals, so the best figures must be restored first, or the
        // previous row's lowered figure would still count.
        best();
        r.set(r.value);
        EXPECT_EQ(ultimate_rating(), r.index) << r.what;
    }
}

TEST_F(UltimateResult, PlayTimesShowTwoDigitMinutesAndSeconds) {
    char s[24];
    ultimate_time_text((5 * 60 + 7) * 60, s, sizeof s);
    EXPECT_STREQ(s, "0:05:07");
    // The last 59 units are less than a second and are dropped, so 34 seconds show, not 35.
    ultimate_time_text(5 * 216000 + 12 * 3600 + 34 * 60 + 59, s, sizeof s);
    EXPECT_STREQ(s, "5:12:34");
}

TEST_F(UltimateResult, PendingFiguresAreCountedOnceAcrossTwoPanels) {
    pool_init_all();
    sprite_kill_all();
    ultimate_record.bananas = 100;
    ultimate_record.score = 5000;
    play_stats.pending_bananas = 7;
    play_stats.pending_points = 300;
    sprite* a = ultimate_result_sprite();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->id, 101);
    EXPECT_EQ(ultimate_record.bananas, 107u);
    EXPECT_EQ(ultimate_record.score, 5300u);
    sprite_kill(101);
    // The first panel already added the pending 7 and 300; a second addition would give 114
    // bananas and 5600 points.
    ASSERT_NE(ultimate_result_sprite(), nullptr);
    EXPECT_EQ(ultimate_record.bananas, 107u);
    EXPECT_EQ(ultimate_record.score, 5300u);
    sprite_kill(101);
}

} // namespace
