// A floor framed as a player meets it: its stage title before READY, the
// goal's score lines counting up on the left, and the announcement before
// the first floor of a run beyond a course. Headless runs from boot; the
// mode trace says when each step began, the frames what it showed.
#include "e2e/e2e_road.h"
#include "e2e/e2e_run.h"
#include "e2e/e2e_story_card.h"
#include "e2e/e2e_text_ink.h"
#include "stage/course.h"
#include "support/test_support.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using e2e::road::frame_of;
using e2e::road::TITLE_TICKS;

unsigned first_tick(const std::vector<e2e::mode_change>& trace, const std::string& sub) {
    const std::vector<unsigned> t = e2e::ticks_of(trace, sub);
    return t.empty() ? 0 : t.front();
}

// The title's pure yellow (255, 255, 0); READY's letters are a deeper
// yellow (251, 197, 0) and fail this.
bool title_yellow(u8 r, u8 g, u8 b) {
    return r >= 235 && g >= 235 && b <= 60;
}

// The title's box (its letters about y 240), and the left of the name
// line under it, on the first floor's blue (90, 170, 220).
constexpr e2e::frame_region TITLE_BOX{120, 200, 520, 262};
constexpr e2e::frame_region NAME_BOX{230, 266, 296, 282};
bool off_the_floor(u8 r, u8 g, u8 b) {
    return std::abs(r - 90) + std::abs(g - 170) + std::abs(b - 220) > 40;
}

int count_in(const std::string& shots, int frame, e2e::frame_region r,
             bool (*test)(u8, u8, u8)) {
    return e2e::count_pixels(shots, frame, r.x0, r.y0, r.x1, r.y1, test);
}

// The bonus line's orange (255, 128, 0) in its corner place: on the floor
// frame's row, or above the frame where the floor's name leaves the row no
// room for it beside the minimap.
bool bonus_orange(u8 r, u8 g, u8 b) {
    return r >= 220 && g >= 100 && g <= 160 && b <= 60;
}
constexpr e2e::frame_region CORNER_BOX{130, 390, 480, 468};

// The title names the floor in big yellow letters with its name under
// them, from the floor's start until READY comes and scatters it; a bonus
// floor's "BONUS STAGE" line moves into its corner and stays there after
// the title has gone. A course run of the menu is no run beyond a course
// and is not announced.
TEST(FloorFrameEndToEnd, TheStageTitleNamesTheFloorUntilReadyComes) {
    struct road {
        const char* name;
        std::string pads;
        const char* extra;
        unsigned ready;  // SMD_GAME_READY_INIT of the floor
        bool name_check; // the name line's left stands on the first floor's blue
        bool bonus;
    };
    const road roads[] = {
        {"the first floor of a normal game", e2e::road::to_the_first_floor(), "",
         e2e::road::FIRST_READY_TICK, true, false},
        {"a story floor", e2e::road::to_the_story_floor(), "", e2e::road::STORY_READY_TICK, true,
         false},
        {"a bonus floor by the developer start", "0 0\n", " --stage 225", 2, false, true},
    };
    for (const road& r : roads) {
        SCOPED_TRACE(r.name);
        test_support::temp_dir shots;
        // The letters and the name are in 170 ticks after the start; READY
        // has scattered the title 40 ticks after it came.
        const int shown = int(frame_of(r.ready + 170));
        const int gone = int(frame_of(r.ready + TITLE_TICKS + 40));
        const e2e::traced_run run = e2e::play(r.pads, gone + 1, {shown, gone}, shots, r.extra);
        ASSERT_EQ(run.result.exit_code, 0) << run.result.output;
        ASSERT_EQ(first_tick(run.trace, "SMD_GAME_READY_INIT"), r.ready) << run.result.output;
        EXPECT_EQ(first_tick(run.trace, "SMD_GAME_EXTRA_WAIT"), 0u);
        EXPECT_GT(count_in(run.shots, shown, TITLE_BOX, title_yellow), 400);
        EXPECT_LT(count_in(run.shots, gone, TITLE_BOX, title_yellow), 20);
        if (r.name_check) {
            EXPECT_GT(count_in(run.shots, shown, NAME_BOX, off_the_floor), 150);
            EXPECT_EQ(count_in(run.shots, gone, NAME_BOX, off_the_floor), 0);
        }
        for (int frame : {shown, gone}) {
            const int orange = count_in(run.shots, frame, CORNER_BOX, bonus_orange);
            if (r.bonus) {
                EXPECT_GT(orange, 100) << "frame " << frame;
            } else {
                EXPECT_EQ(orange, 0) << "frame " << frame;
            }
        }
    }
}

// The bonus line at rest in its corner stands clear of the minimap, whose
// disc reaches x 480 on the line's row, in every language, the longest
// among them: each of its letters (orange, 255, 128, 0) lies left of the
// disc and wholly on the screen, and leaves its ink.
TEST(FloorFrameEndToEnd, TheBonusLineRestsClearOfTheMinimap) {
    namespace ink = e2e::text_ink;
    // A second and more into play: the minimap open beside the line.
    const int rest = int(frame_of(2 + TITLE_TICKS + e2e::road::READY_TO_PLAY_TICKS + 100));
    for (const char* language : {"en", "de", "es", "ja"}) {
        SCOPED_TRACE(language);
        test_support::temp_dir shots;
        const e2e::traced_run run =
            e2e::play("0 0\n", rest + 1, {rest}, shots,
                      std::string(" --stage 225 --trace-text --language ") + language);
        ASSERT_EQ(run.result.exit_code, 0) << run.result.output;
        std::vector<ink::line> bonus;
        for (const ink::line& l : ink::lines_of(run.result.output, unsigned(rest)))
            if (!l.glyphs.empty() && l.glyphs.front().colour == 0xff8000) bonus.push_back(l);
        ASSERT_EQ(bonus.size(), 1u);
        for (const ink::glyph& g : bonus.front().glyphs) {
            EXPECT_GE(g.x, 0.0f);
            EXPECT_LE(g.x + g.w, 480.0f) << "a letter over the minimap";
        }
        const std::vector<std::string> faults =
            ink::faults(ink::picture_of(run.shots, unsigned(rest)), bonus);
        EXPECT_TRUE(faults.empty()) << ink::joined(faults);
    }
}

// The start marker under the first floor's start: a white ring about the
// spot the ball drops onto, below the middle of the picture, while READY
// stands. On a floor's first attempt it is opaque down to 121 ticks before
// play, then fades with alpha (t - 60) / 60 of the ticks t left, and is gone
// from 60 on. The floor is flat blue (90, 170, 220) there; the boxes leave
// out the speed panel in the lower left.
TEST(FloorFrameEndToEnd, TheStartMarkerLiesUnderTheStartAndFadesBeforePlay) {
    const unsigned play = e2e::road::PLAY_TICK;
    // The picture of the tick that leaves t ticks of READY.
    auto with_left = [&](unsigned t) { return int(frame_of(play - 1 - t)); };
    const int opaque = with_left(122), half = with_left(90), gone = with_left(60);
    test_support::temp_dir shots;
    const e2e::traced_run run =
        e2e::play(e2e::road::to_the_first_floor(), int(frame_of(play)) + 1, {opaque, half, gone}, shots);
    ASSERT_EQ(run.result.exit_code, 0) << run.result.output;
    ASSERT_EQ(first_tick(run.trace, "SMD_GAME_PLAY_INIT"), play) << run.result.output;
    const e2e::frame_region boxes[] = {{265, 340, 490, 480}, {150, 340, 265, 420}};
    auto count = [&](int frame, bool (*test)(u8, u8, u8)) {
        int n = 0;
        for (const e2e::frame_region& b : boxes)
            n += count_in(run.shots, frame, b, test);
        return n;
    };
    auto white = [](u8 r, u8 g, u8 b) { return r >= 250 && g >= 250 && b >= 250; };
    // White at alpha 0.5 over the floor: (172.5, 212.5, 237.5).
    auto halfway = [](u8 r, u8 g, u8 b) {
        return std::abs(r - 172) <= 4 && std::abs(g - 212) <= 4 && std::abs(b - 237) <= 4;
    };
    auto floor = [](u8 r, u8 g, u8 b) {
        return std::abs(r - 90) + std::abs(g - 170) + std::abs(b - 220) <= 12;
    };
    EXPECT_GT(count(opaque, white), 3000);
    EXPECT_LT(count(opaque, halfway), 300);
    // The start is on the camera's axis: the ring stands about the middle.
    const e2e::frame_region ring = e2e::ink_box(run.shots, opaque, 150, 340, 490, 480, white);
    EXPECT_NEAR((ring.x0 + ring.x1) / 2.0, 320.0, 10.0);
    EXPECT_GT(ring.x1 - ring.x0, 200u);
    EXPECT_EQ(count(half, white), 0);
    EXPECT_GT(count(half, halfway), 3000);
    const int area = (490 - 265) * (480 - 340) + (265 - 150) * (420 - 340);
    EXPECT_EQ(count(gone, floor), area);
}

// The first floor rolled forward: its goal's lines on the left, the stage
// score in the blue of a plain goal, the time line (more than half the
// time was left) in yellow under it and the clear score in orange.
TEST(FloorFrameEndToEnd, AGoalCountsItsScoreUpInLinesOnTheLeft) {
    const unsigned play = e2e::road::PLAY_TICK;
    const unsigned goal = e2e::road::FIRST_GOAL_TICK;
    const std::string pads = e2e::road::to_the_first_floor() + std::to_string(play) + " 0 ly=-128\n";
    test_support::temp_dir shots;
    // Before the lines, and once every line's value is in (the clear score
    // 60 ticks after the stage score's, fully in 150 ticks after that).
    const int before = int(frame_of(goal - 4));
    const int lines = int(frame_of(goal + 215));
    const e2e::traced_run run = e2e::play(pads, lines + 1, {before, lines}, shots);
    ASSERT_EQ(run.result.exit_code, 0) << run.result.output;
    ASSERT_EQ(first_tick(run.trace, "SMD_GAME_GOAL_INIT"), goal) << run.result.output;
    struct line {
        const char* name;
        e2e::frame_region box;
        bool (*ink)(u8, u8, u8);
    };
    const line rows[] = {
        {"stage score, blue", {20, 126, 320, 150},
         [](u8 r, u8 g, u8 b) { return b >= 200 && r <= 150 && g <= 150; }},
        {"time bonus, yellow", {20, 148, 320, 170},
         [](u8 r, u8 g, u8 b) { return r >= 220 && g >= 220 && b <= 80; }},
        {"clear score, orange", {20, 170, 320, 196},
         [](u8 r, u8 g, u8 b) { return r >= 220 && g >= 90 && g <= 170 && b <= 60; }},
    };
    for (const line& l : rows) {
        SCOPED_TRACE(l.name);
        EXPECT_GT(count_in(run.shots, lines, l.box, l.ink), 80);
        EXPECT_LT(count_in(run.shots, before, l.box, l.ink), 10);
    }
}

// A card on which the Beginner course has opened its extra run: Right
// three times on NORMAL GAME chooses it, and before its first floor the
// picture darkens between black bands while "GO TO THE" and "EXTRA STAGE"
// wave in; then the floor's title and READY follow.
TEST(FloorFrameEndToEnd, TheExtraRunIsAnnouncedBeforeItsFirstFloor) {
    test_support::temp_dir root;
    const std::filesystem::path cards = root.path() / "cards";
    std::string why;
    ASSERT_TRUE(e2e::write_system_card(
        cards, [] { course_mark_floor_played(0, 1, COURSE_FLAG_EXTRA); }, &why))
        << why;
    const unsigned menu = e2e::road::LOADED_SELECT_DOWN_TICK;
    std::string pads = "0 0\n" + e2e::road::past_the_title();
    for (unsigned i = 0; i < 3; ++i)
        pads += e2e::press(menu + 4 * i, 0, "right");
    pads += e2e::press(menu + 12, 0, "start");
    // The letters have waved in about 290 ticks after the announcement
    // began; it stands 320.
    const unsigned announce = menu + 14;
    const int waved = int(frame_of(announce + 300));
    const int frames = int(frame_of(announce + 340));
    test_support::temp_dir dir;
    const std::string script = e2e::write_script(dir.path().string(), pads);
    const e2e::run_result r = e2e::run_kovir(
        "--disc " KOVIR_DEMO_DISC " --headless --seed 7 --trace-modes --card " + cards.string() +
        " --frames " + std::to_string(frames) + " --input " + script + " --shots " +
        root.path().string() + " --shot-frames " + std::to_string(waved));
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const std::vector<e2e::mode_change> trace = e2e::trace_of(r.output);
    ASSERT_EQ(first_tick(trace, "SMD_GAME_EXTRA_WAIT"), announce) << r.output;
    EXPECT_EQ(first_tick(trace, "SMD_GAME_READY_MAIN"), announce + 320) << r.output;
    const std::string shots = root.path().string();
    auto lit = [](u8 r, u8 g, u8 b) { return r > 60 || g > 60 || b > 60; };
    auto dark = [](u8 r, u8 g, u8 b) { return r <= 16 && g <= 16 && b <= 16; };
    // The words stand out of the black bands (the first line ends at y 40,
    // the second at 452; their letters flash in turn), whose ends are
    // black; the HUD waits for the floor's title.
    EXPECT_GT(e2e::count_pixels(shots, waved, 0, 0, 640, 60, lit), 500);
    EXPECT_GT(e2e::count_pixels(shots, waved, 0, 422, 640, 480, lit), 500);
    EXPECT_EQ(e2e::count_pixels(shots, waved, 0, 0, 40, 60, dark), 40 * 60);
    EXPECT_EQ(e2e::count_pixels(shots, waved, 600, 424, 640, 480, dark), 40 * 56);
}

} // namespace
