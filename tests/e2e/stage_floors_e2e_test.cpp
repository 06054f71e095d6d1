// The disc's floors played end to end through the developer start: the
// stick held forward from tick 100 rolls the ball through the goal of the
// Beginner course's sixth floor (stage 204, the attract demo's steep bank,
// whose goal once floated above the bank so that the ball rolled under
// it), and through the goal of a straight floor of the generated family.
#include "e2e/e2e_road.h"
#include "e2e/e2e_run.h"
#include "stage/stage_family.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

namespace {

// The ticks of the first goal and the first fall-out of a run on stage id
// with the stick held forward from tick 100 (0 when there is none).
struct road {
    unsigned goal = 0, fallout = 0;
    std::string output;
};
road stick_forward(s32 id, int frames, const std::string& more = "") {
    test_support::temp_dir dir;
    const std::string script = e2e::write_script(dir.path().string(), "0 0\n100 0 ly=-128\n");
    const e2e::run_result r = e2e::run_kovir(
        "--disc " KOVIR_DEMO_DISC " --headless --seed 7 --trace-modes --frames " +
        std::to_string(frames) + " --stage " + std::to_string(id) + " --input " + script + more);
    EXPECT_EQ(r.exit_code, 0) << r.output;
    road out;
    out.output = r.output;
    const std::vector<e2e::mode_change> trace = e2e::trace_of(r.output);
    const std::vector<unsigned> goals = e2e::ticks_of(trace, "SMD_GAME_GOAL_INIT");
    const std::vector<unsigned> falls = e2e::ticks_of(trace, "SMD_GAME_RINGOUT_INIT");
    if (!goals.empty()) out.goal = goals[0];
    if (!falls.empty()) out.fallout = falls[0];
    return out;
}

TEST(StageFloorsEndToEnd, TheSteepBanksGoalIsReachedWithTheStickForward) {
    // Play starts at tick 153 and the floor's title; the ball crosses the
    // 16 units to the goal on the bank in under two seconds of rolling.
    constexpr unsigned play = 153 + e2e::road::TITLE_TICKS;
    const road r = stick_forward(204, 200 + e2e::road::TITLE / 2);
    ASSERT_NE(r.goal, 0u) << r.output;
    EXPECT_EQ(r.fallout, 0u) << r.output;
    EXPECT_GT(r.goal, play);
    EXPECT_LT(r.goal, play + 147);
}

// A Beginner floor of the family whose every piece holds the line x = 0 and
// none moves: held forward, the ball rolls its whole length to the goal.
TEST(StageFloorsEndToEnd, AStraightFamilyFloorIsClearedWithTheStickForward) {
    s32 straight = 0;
    for (const stage_family_ref& ref : stage_family_floors()) {
        if (ref.level != 0 || ref.goal_kinds != 1) continue;
        const stage_course_floor f = stage_family_make(ref);
        bool holds = f.stage.groups.size() == 1;
        for (const stage_course_piece& p : f.pieces)
            holds = holds && p.x0 < -0.75f && p.x1 > 0.75f;
        if (holds) {
            straight = ref.id;
            break;
        }
    }
    ASSERT_NE(straight, 0);
    const road r = stick_forward(straight, 700);
    ASSERT_NE(r.goal, 0u) << straight << "\n" << r.output;
    EXPECT_EQ(r.fallout, 0u) << straight << "\n" << r.output;
}

// A floor's end as the game decides it, traced by --trace-info (which
// scripts/play-floors reads to see every floor end): the goal of the steep
// bank, the fall off the Beginner course's first ferry floor, and the
// Beginner bonus floor whose bananas all lie on the stick's line. After a
// goal or a fall the mode leaves play in the next tick, as it reads what
// INFO decided; on the bonus floor the last banana taken decides the floor
// and stops its timer with none left.
TEST(StageFloorsEndToEnd, AFloorsEndIsTracedAsTheGameDecidesIt) {
    struct row {
        s32 stage;
        unsigned flags;     // all of them set on the first line that ends the floor
        const char* leaves; // the sub-mode play then goes to, or none
    } rows[] = {
        {204, 0x1 | 0x20, "SMD_GAME_GOAL_INIT"},
        {212, 0x4 | 0x8, "SMD_GAME_RINGOUT_INIT"},
        {225, 0x200 | 0x20 | 0x8, nullptr},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.stage);
        const road r = stick_forward(c.stage, 420, " --trace-info");
        const std::vector<e2e::mode_change> trace = e2e::trace_of(r.output);
        const std::vector<unsigned> plays = e2e::ticks_of(trace, "SMD_GAME_PLAY_INIT");
        ASSERT_FALSE(plays.empty()) << r.output;
        unsigned tick = 0, flags = 0;
        int stage = 0, timer = 0, limit = 0, bananas = -1;
        bool ended = false;
        std::istringstream lines(r.output);
        for (std::string line; !ended && std::getline(lines, line);)
            if (std::sscanf(line.c_str(),
                            "kovir: tick %u info stage %d flags 0x%x timer %d limit %d bananas %d",
                            &tick, &stage, &flags, &timer, &limit, &bananas) == 6)
                ended = tick > plays[0] && (flags & 0x207) != 0;
        ASSERT_TRUE(ended) << r.output;
        EXPECT_EQ(stage, c.stage);
        EXPECT_EQ(flags & c.flags, c.flags) << std::hex << flags;
        EXPECT_EQ(limit, 3000);
        EXPECT_GT(timer, 0);
        if (c.leaves) {
            const std::vector<unsigned> left = e2e::ticks_of(trace, c.leaves);
            ASSERT_FALSE(left.empty()) << r.output;
            EXPECT_EQ(left[0], tick + 1);
        } else {
            EXPECT_EQ(bananas, 0);
        }
    }
}

// A family floor of a type without a model set of its own (stage 73, of the
// classic stages' type) shows its type's scenery from its own files: the
// sky above the floor is the backdrop's, not the black of an empty scene.
TEST(StageFloorsEndToEnd, AFamilyFloorOfATypeWithoutASetShowsItsScenery) {
    test_support::temp_dir dir;
    const std::string script = e2e::write_script(dir.path().string(), "0 0\n");
    const e2e::run_result r =
        e2e::run_kovir("--disc " KOVIR_DEMO_DISC " --headless --no-card --seed 7 --trace-background"
                       " --frames 200 --stage 73 --shot-frames 190 --shots " +
                       dir.path().string() + " --input " + script);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    ASSERT_NE(r.output.find("background type 1 stage 73 "), std::string::npos) << r.output;
    // The band above the floor's far end and below the time panel.
    const int lit = e2e::count_pixels(dir.path().string(), 190, 20, 140, 200, 220,
                                      [](int r, int g, int b) { return r + g + b > 60; });
    EXPECT_GT(lit, 180 * 80 / 2);
}

} // namespace
