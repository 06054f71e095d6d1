// The story road end to end, headless from boot. A fresh story: "STORY
// MODE" on the selection menu, the first chapter's cut scene (two apes over
// its movie, their lines in speech balloons), the world select, its first
// floor rolled to its goal and back to the select. A story whose last world
// wants one more win (a card seeded with it): that floor won, the ending
// (course A: the drop, the talk turned with A, the fly-off), the ending movie
// and the credits, the save, back to the title.
#include "e2e/e2e_road.h"
#include "e2e/e2e_run.h"
#include "e2e/e2e_story_card.h"
#include "e2e/e2e_text_ink.h"
#include "frontend/otakara.h"
#include "frontend/story.h"
#include "save/mc_files.h"
#include "save/sysdata.h"
#include "support/test_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <csignal>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

using e2e::road::frame_after_demo;
using e2e::road::frame_of;

using e2e::mode_change;

// Start ending the attract movie, Start on the title, A on the card notice,
// down to "STORY MODE" and Start on the selection menu; the opening scene,
// then A on the world select plays world 1's first entry.
using e2e::road::SELECT_DOWN_TICK;
using e2e::road::SELECT_START_TICK;
using e2e::road::STORY_PLAY_TICK;
using e2e::road::STORY_SELECT_TICK;
// The stick held forward rolls the first floor to its goal.
constexpr unsigned STICK_RELEASE_TICK = STORY_PLAY_TICK + 257;
// A frame of the first scene: its clock runs, both apes in view, the first
// ape's balloon swung and scrolled to its last lines, the caption below.
constexpr int SCENE_FRAME = frame_after_demo(437);
// The goal, its banner and its replay, then the world select again: up at
// this tick, its fade-in over 40 ticks later.
constexpr unsigned STORY_GOAL_TICK = STORY_PLAY_TICK + 98;
constexpr unsigned SELECT_AGAIN_TICK =
    STORY_GOAL_TICK + e2e::road::GOAL_STEP_TICKS + e2e::road::GOAL_REPLAY_TICKS + 1;
constexpr int SELECT_AGAIN_FRAME = int(frame_of(SELECT_AGAIN_TICK + 40));
// The road goes on seven seconds with the select left alone: its tune is
// heard while the player chooses.
constexpr int FRESH_ROAD_FRAMES = int(frame_of(SELECT_AGAIN_TICK + 350)) + 1;
// The world select of a fresh story, faded in, with nothing pressed.
constexpr int FRESH_SELECT_FRAME = int(frame_of(STORY_SELECT_TICK + 40));

// The story's end, on a card whose story has won all but one entry of its
// last world (e2e_story_card.h), with the debug switch on: STORY MODE
// takes the story up at once (no opening), A plays the entry, and the debug
// goal (square and triangle held) wins it at DEBUG_GOAL_TICK, whatever the
// floor. Its banner stands GOAL_STEP_TICKS from the goal two ticks later;
// a debug goal has no replay; the ending begins three ticks after the banner.
// Left is not held with it: that would count the goal as a ten-floor jump,
// whose points stop at the 99999 the points can reach, and the ending's
// talk would tell the cap rather than what the floor earned (11372 here).
constexpr unsigned DEBUG_GOAL_TICK = e2e::road::LOADED_STORY_PLAY_TICK + 157;
constexpr unsigned ENDING_TICK = DEBUG_GOAL_TICK + 2 + e2e::road::GOAL_STEP_TICKS + 3;
constexpr unsigned after_ending(int t) {
    return unsigned(int(ENDING_TICK) + t);
}
// The ending's talk: A turns its two pages (each press at least 30 ticks
// after the page opened); a frame of the first page.
constexpr unsigned TALK_PAGE_TICKS[] = {after_ending(486), after_ending(536)};
constexpr int TALK_FRAME = int(frame_of(after_ending(483)));
// The credits: "kovir developers" is half way up the screen.
constexpr int CREDITS_FRAME = int(frame_of(after_ending(1629)));
// The credits' end: the last line rises off the top about 2000 ticks after
// the ending began, and after half a second of black the story's end is
// saved to the card; its "saved" waits for A (CREDITS_SAVED_A_TICK), and the title
// follows the A; the run ends soon after.
constexpr int ROLL_END_FIRST = int(frame_of(after_ending(1906)));
constexpr unsigned CREDITS_SAVED_A_TICK = after_ending(2114);
constexpr int ROLL_END_LAST = int(frame_of(after_ending(2150)));
constexpr int ENDING_ROAD_FRAMES = ROLL_END_LAST + 1;
constexpr u32 AUDIO_PER_TICK = 960;

// Pad lines from tick 0 to the floor's play on a fresh story, no card
// (accept: the card notice's and the select's A; Japanese swaps A and B),
// with the stick forward until the goal.
std::string fresh_story_pads(const char* accept = "cross") {
    return e2e::road::to_the_story_floor(accept) + std::to_string(STORY_PLAY_TICK) +
           " 0 ly=-128\n" + std::to_string(STICK_RELEASE_TICK) + " 0\n";
}

// Pad lines from tick 0 to the last floor won by the debug goal, on the
// seeded card; `talk` adds the A presses turning the talk's pages and the A
// on the "saved" after the credits.
std::string ending_pads(bool talk) {
    std::string s = e2e::road::to_the_loaded_story_floor() + std::to_string(DEBUG_GOAL_TICK) +
                    " 0 square triangle\n+2 0\n";
    if (talk) {
        for (unsigned t : TALK_PAGE_TICKS)
            s += std::to_string(t) + " 0 cross\n+2 0\n";
        s += std::to_string(CREDITS_SAVED_A_TICK) + " 0 cross\n+2 0\n";
    }
    return s;
}

// The seeded card in dir/cards: a test failure when it cannot be written.
std::filesystem::path seeded_cards(const std::filesystem::path& dir) {
    const std::filesystem::path cards = dir / "cards";
    std::string why;
    EXPECT_TRUE(e2e::write_story_card(cards, 9, e2e::LAST_WORLD_FOUR_CLEARED, &why)) << why;
    return cards;
}

// The options of a run on the seeded card with the debug goal at hand.
std::string ending_args(const std::filesystem::path& cards) {
    return "--disc " KOVIR_DEMO_DISC " --headless --seed 7 --dip DEBUG --card " + cards.string();
}

// A pixel of fur colour (r, g, b) lit by one factor k of 0.6-1.6 on all
// three channels (each within 4 of its value, 255 at most).
auto lit_fur(int r, int g, int b) {
    return [r, g, b](u8 pr, u8 pg, u8 pb) {
        const double k = pr / double(r);
        if (k < 0.6 - 0.02 || k > 1.6 + 0.02 || pr >= 255) return false;
        auto near = [k](u8 got, int fur) {
            const double want = fur * k < 255.0 ? fur * k : 255.0;
            return got >= want - 4.0 && got <= want + 4.0;
        };
        return near(pg, g) && near(pb, b);
    };
}

// The widths of the glyphs of a line of the talk drawn in colour `test`:
// the runs of columns of [x0, x1) x [y0, y1) holding such a pixel, left to
// right.
template <class F>
std::vector<unsigned> red_glyphs(const std::string& dir, int frame, unsigned x0, unsigned y0,
                                 unsigned x1, unsigned y1, F test) {
    unsigned w = 0, h = 0;
    const std::vector<u8> rgba = e2e::frame_rgba(dir, frame, &w, &h);
    auto column_lit = [&](unsigned x) {
        for (unsigned y = y0; y < y1 && y < h && x < w; ++y) {
            const u8* p = &rgba[(y * w + x) * 4];
            if (test(p[0], p[1], p[2])) return true;
        }
        return false;
    };
    std::vector<unsigned> widths;
    unsigned run = 0;
    for (unsigned x = x0; x <= x1; ++x) {
        const bool lit = x < x1 && column_lit(x);
        if (lit) {
            ++run;
        } else if (run) {
            widths.push_back(run);
            run = 0;
        }
    }
    return widths;
}

// A fresh story with no card, run for `frames` frames; `extra` adds options.
e2e::run_result fresh_run(const std::string& pads, int frames, const std::string& extra) {
    test_support::temp_dir dir;
    const std::string path = e2e::write_script(dir.path().string(), pads);
    return e2e::run_kovir("--disc " KOVIR_DEMO_DISC " --headless --no-card --seed 7 --trace-modes "
                          "--trace-background --frames " +
                          std::to_string(frames) + " --input " + path + extra);
}

// The main and sub-modes the trace enters from the selection menu on.
std::vector<std::string> road_from_the_menu(const std::string& output) {
    std::vector<std::string> road;
    bool selected = false;
    for (const mode_change& c : e2e::trace_of(output)) {
        selected = selected || c.main_mode == "MD_SEL";
        if (selected) road.push_back(c.main_mode + " " + c.sub_mode);
    }
    return road;
}

// The fresh story's road, run once for the tests that read it: the first
// scene's frame and the world select's after the first floor, the music and
// sound traces and the mix.
struct fresh_road {
    test_support::temp_dir dir;
    e2e::run_result r;
    std::string shots, wav;
};
const fresh_road& the_fresh_road() {
    static fresh_road f;
    static const bool ran = [] {
        f.shots = (f.dir / "shots").string();
        f.wav = (f.dir / "road.wav").string();
        std::filesystem::create_directories(f.shots);
        f.r = fresh_run(fresh_story_pads(), FRESH_ROAD_FRAMES,
                        " --trace-music --trace-sounds --audio-out " + f.wav + " --shots " +
                            f.shots + " --shot-frames " + std::to_string(SCENE_FRAME) + "," +
                            std::to_string(SELECT_AGAIN_FRAME));
        return true;
    }();
    (void)ran;
    return f;
}

// The ending's road on the seeded card, run once for the tests that read
// it: its frames of the talk, the credits and the credits' end, its music
// and sound traces, its sound and the card it saved to.
struct ending_road {
    test_support::temp_dir dir;
    std::filesystem::path cards;
    e2e::run_result r;
    std::string shots, wav;
};
const ending_road& the_ending_road() {
    static ending_road w;
    static const bool ran = [] {
        w.cards = seeded_cards(w.dir.path());
        w.shots = (w.dir / "shots").string();
        w.wav = (w.dir / "road.wav").string();
        std::filesystem::create_directories(w.shots);
        const std::string path = e2e::write_script(w.dir.path().string(), ending_pads(true));
        w.r = e2e::run_kovir(
            ending_args(w.cards) + " --trace-modes --trace-background --trace-card --trace-music --trace-sounds" +
            " --frames " + std::to_string(ENDING_ROAD_FRAMES) + " --input " + path +
            " --audio-out " + w.wav + " --shots " + w.shots + " --shot-frames " +
            std::to_string(TALK_FRAME) + "," + std::to_string(CREDITS_FRAME) + "," +
            std::to_string(ROLL_END_FIRST) + "-" + std::to_string(ROLL_END_LAST));
        return true;
    }();
    (void)ran;
    return w;
}

// The world select's panel and what stands on it: the title, the world
// between its arrows (none with one world open), the world's progress, seven
// rows of entries from y 184, 28 apart, and the buttons' help at the foot.
constexpr unsigned PANEL_X0 = 30, PANEL_Y0 = 64, PANEL_X1 = 611, PANEL_Y1 = 437;
constexpr unsigned ROW_Y = 184, ROW_GAP = 28;
// The rows' left part (the cursor's ">", the number, the name), inside the
// panel's frame and clear of the difficulty's stars from x 282 on; the
// "CLEAR" marks from x 380 on, left of the floor's picture. The thin glyphs
// blend with the dark blue panel: ink is what stands out of it, yellow what
// is lit, green what is cleared.
constexpr unsigned ROW_TEXT_X0 = 40, ROW_TEXT_X1 = 280;
constexpr unsigned CLEAR_X0 = 376, CLEAR_X1 = 480;
auto select_ink = [](u8 r, u8 g, u8) { return r > 60 && g > 60; };
auto select_lit = [](u8 r, u8 g, u8 b) { return r > 90 && g > 90 && b + 40 < r; };
auto select_cleared = [](u8 r, u8 g, u8 b) { return g > 80 && g > r + 40 && g > b + 40; };
// The lit (yellow) pixels of row i's text, and the green of its "CLEAR".
int row_lit(const std::string& dir, int frame, unsigned i) {
    const unsigned y = ROW_Y + ROW_GAP * i;
    return e2e::count_pixels(dir, frame, ROW_TEXT_X0, y - 12, ROW_TEXT_X1, y + 12, select_lit);
}
int row_cleared(const std::string& dir, int frame, unsigned i) {
    const unsigned y = ROW_Y + ROW_GAP * i;
    return e2e::count_pixels(dir, frame, CLEAR_X0, y - 12, CLEAR_X1, y + 12, select_cleared);
}

// A fresh story: the opening scene, then the world select; A there plays
// world 1's first entry (stage 201), whose goal (and replay) comes back to
// the world select, not to a scene: the second scene waits for the world's
// fifth entry. Back on the select the floor stands cleared and the cursor
// on the next entry.
TEST(StoryEndToEnd, AFreshStoryRunsTheOpeningTheWorldSelectAndAFloorBackToTheSelect) {
    const fresh_road& f = the_fresh_road();
    const e2e::run_result& r = f.r;
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const std::vector<std::string> expected = {
        "MD_SEL SMD_SEL_NGC_INIT",           "MD_SEL SMD_SEL_NGC_MAIN",
        "MD_GAME SMD_GAME_SCENARIO_INIT",    "MD_AUTHOR SMD_AUTHOR_PLAY_STORY_INIT",
        "MD_AUTHOR SMD_AUTHOR_PLAY_INIT",    "MD_AUTHOR SMD_AUTHOR_PLAY_MAIN",
        "MD_GAME SMD_GAME_SCENARIO_RETURN",  "MD_GAME SMD_GAME_SCENARIO_INIT",
        "MD_GAME SMD_GAME_SCENARIO_MAIN",    "MD_GAME SMD_GAME_SCENARIO_INIT",
        "MD_GAME SMD_GAME_READY_INIT",       "MD_GAME SMD_GAME_READY_MAIN",
        "MD_GAME SMD_GAME_PLAY_INIT",        "MD_GAME SMD_GAME_PLAY_MAIN",
        "MD_GAME SMD_GAME_GOAL_INIT",        "MD_GAME SMD_GAME_GOAL_MAIN",
        "MD_GAME SMD_GAME_GOAL_REPLAY_INIT", "MD_GAME SMD_GAME_GOAL_REPLAY_MAIN",
        "MD_GAME SMD_GAME_SCENARIO_INIT",    "MD_GAME SMD_GAME_SCENARIO_MAIN",
    };
    EXPECT_EQ(road_from_the_menu(r.output), expected) << r.output;
    const std::vector<unsigned> select =
        e2e::ticks_of(e2e::trace_of(r.output), "SMD_GAME_SCENARIO_MAIN");
    ASSERT_EQ(select.size(), 2u) << r.output;
    EXPECT_EQ(select[0], STORY_SELECT_TICK);
    EXPECT_EQ(select[1], SELECT_AGAIN_TICK);
    EXPECT_EQ(e2e::floors_played(r.output), std::vector<int>{201}) << r.output;
    EXPECT_EQ(r.output.find("scnplay/"), std::string::npos) << "a scene file was refused";
    EXPECT_EQ(r.output.find("dlg/"), std::string::npos) << "a dialog table was refused";
    EXPECT_EQ(r.output.find("No Dialog Data"), std::string::npos) << r.output;
    // The select again: the first entry marked "CLEAR" in green, none of
    // the others; the cursor (yellow) on the second; "1 OF 5 CLEARED".
    const std::string& dir = f.shots;
    EXPECT_GT(row_cleared(dir, SELECT_AGAIN_FRAME, 0), 20);
    for (unsigned i = 1; i < 5; ++i)
        EXPECT_EQ(row_cleared(dir, SELECT_AGAIN_FRAME, i), 0) << "row " << i;
    EXPECT_EQ(row_lit(dir, SELECT_AGAIN_FRAME, 0), 0);
    EXPECT_GT(row_lit(dir, SELECT_AGAIN_FRAME, 1), 100);
    e2e::check_frame_golden(dir, SELECT_AGAIN_FRAME, PANEL_X0, PANEL_Y0, PANEL_X1, PANEL_Y1,
                            "story_select_world_1_one_cleared");
}

// A fresh story on a fresh card: the world select saves the story's start
// as it comes up after the opening scene. Start pressed while the card works
// opens no pause menu over the card's screens ("Now saving", then "Save
// Successful / Please press A"), Down moves nothing, and the one A closes
// the card's message alone: no menu item runs, no second save starts, and
// the select stays up.
constexpr unsigned CARD_STORY_DOWN_TICK = 526;
constexpr unsigned CARD_STORY_START_TICK = 530;
constexpr unsigned CARD_SELECT_TICK = 905; // the select after the opening scene
constexpr unsigned CARD_SAVED_TICK = 1003; // "Save Successful / Please press A"
constexpr unsigned CARD_PAUSE_TRY_TICK = CARD_SELECT_TICK + 25;
constexpr unsigned CARD_DOWN_TICK = CARD_SAVED_TICK + 7;
constexpr unsigned CARD_A_TICK = CARD_SAVED_TICK + 17;
constexpr unsigned CARD_ROAD_END_TICK = CARD_A_TICK + 150;

TEST(StoryEndToEnd, StartWhileTheSelectSavesOpensNoMenuAndOneAClosesOneScreen) {
    test_support::temp_dir dir;
    const std::string pads =
        e2e::road::to_the_selection_menu_saving() + e2e::press(CARD_STORY_DOWN_TICK, 0, "down") +
        e2e::press(CARD_STORY_START_TICK, 0, "start") +
        e2e::press(CARD_PAUSE_TRY_TICK, 0, "start") + e2e::press(CARD_DOWN_TICK, 0, "down") +
        e2e::press(CARD_A_TICK, 0, "cross");
    const std::string path = e2e::write_script(dir.path().string(), pads);
    const e2e::run_result r = e2e::run_kovir(
        "--disc " KOVIR_DEMO_DISC " --headless --seed 7 --card " + (dir.path() / "cards").string() +
        " --trace-modes --trace-card --trace-sounds --frames " +
        std::to_string(e2e::road::frame_of(CARD_ROAD_END_TICK)) + " --input " + path);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const std::vector<unsigned> select =
        e2e::ticks_of(e2e::trace_of(r.output), "SMD_GAME_SCENARIO_MAIN");
    ASSERT_EQ(select, std::vector<unsigned>{CARD_SELECT_TICK}) << r.output;
    ASSERT_NE(r.output.find("kovir: tick " + std::to_string(CARD_SAVED_TICK) +
                            " card phase 0 step 8 title 111"),
              std::string::npos)
        << "the save's \"saved\" message is not up when the road expects it\n"
        << r.output;
    // Sound 112 is the pause menu's opening, 110 a choice made, 111 a cursor
    // moved: none of them from the Start on.
    for (int label : e2e::sounds_between(r.output, CARD_PAUSE_TRY_TICK, CARD_ROAD_END_TICK))
        EXPECT_TRUE(label != 112 && label != 110 && label != 111) << "sound " << label << "\n"
                                                                  << r.output;
    // One card job after the scene, ended by the A; none after it.
    const size_t scene_end = r.output.find("kovir: tick " + std::to_string(CARD_SELECT_TICK));
    const size_t job_end = r.output.find(" card end ", scene_end);
    ASSERT_NE(job_end, std::string::npos) << r.output;
    EXPECT_EQ(r.output.find(" card phase ", job_end), std::string::npos)
        << "a card job after the save\n"
        << r.output;
}

// The first line holding `what` whose audio position comes after `after`.
bool audio_of_after(const std::string& output, const std::string& what, size_t after, size_t* at) {
    std::istringstream in(output);
    std::string line;
    while (std::getline(in, line)) {
        const size_t a = line.find(" audio ");
        if (line.find(what) == std::string::npos || a == std::string::npos) continue;
        const size_t here = size_t(std::stoull(line.substr(a + 7)));
        if (here <= after) continue;
        *at = here;
        return true;
    }
    return false;
}

// The select's tune (row 0) cross-fades in as the select opens after the
// opening, the floor's (stage 201: row 7) follows the A, and the select's
// comes back after the floor is won: faded in over its first 60 ticks, then
// heard while the player chooses. Each is heard while no effect or voice
// plays.
TEST(StoryEndToEnd, TheWorldSelectAndTheFloorPlayTheirTunes) {
    const fresh_road& f = the_fresh_road();
    const e2e::run_result& r = f.r;
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const e2e::wav_audio wav = e2e::read_wav(f.wav);
    const std::vector<size_t> starts = e2e::effect_starts(r.output);

    size_t select = 0, floor = 0, select_again = 0;
    ASSERT_TRUE(e2e::audio_of(r.output, "music cross-fade row 0 ", &select)) << r.output;
    ASSERT_TRUE(e2e::audio_of(r.output, "music stage row 7 ", &floor)) << r.output;
    ASSERT_LT(select, floor);
    ASSERT_TRUE(audio_of_after(r.output, "music cross-fade row 0 ", floor, &select_again))
        << r.output;
    EXPECT_GT(e2e::tune_level(wav, starts, floor, 60, 120), e2e::TUNE_LEVEL) << r.output;
    EXPECT_GT(e2e::tune_level(wav, starts, select_again, 60, 300), e2e::TUNE_LEVEL) << r.output;
    EXPECT_EQ(e2e::music_without_file(r.output), "");
}

// The story's last win: the floor of the seeded card's last open entry
// (world 10's first, stage 41), won, goes straight to the ending (neither
// the tenth world's scene nor the last one is on the disc), then the ending
// movie, the credits, the save and the title.
TEST(StoryEndToEnd, TheLastWinRunsTheEndingTheCreditsAndBackToTheTitle) {
    const ending_road& w = the_ending_road();
    const e2e::run_result& r = w.r;
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const std::vector<std::string> expected = {
        "MD_SEL SMD_SEL_NGC_INIT",
        "MD_SEL SMD_SEL_NGC_MAIN",
        "MD_GAME SMD_GAME_SCENARIO_INIT",
        "MD_GAME SMD_GAME_SCENARIO_MAIN",
        "MD_GAME SMD_GAME_SCENARIO_INIT",
        "MD_GAME SMD_GAME_READY_INIT",
        "MD_GAME SMD_GAME_READY_MAIN",
        "MD_GAME SMD_GAME_PLAY_INIT",
        "MD_GAME SMD_GAME_PLAY_MAIN",
        "MD_GAME SMD_GAME_GOAL_INIT",
        "MD_GAME SMD_GAME_GOAL_MAIN",
        "MD_GAME SMD_GAME_SCENARIO_INIT",
        "MD_GAME SMD_GAME_ENDING_INIT",
        "MD_GAME SMD_GAME_ENDING_MAIN",
        "MD_AUTHOR SMD_AUTHOR_PLAY_ENDING_INIT",
        "MD_AUTHOR SMD_AUTHOR_PLAY_INIT",
        "MD_AUTHOR SMD_AUTHOR_PLAY_MAIN",
        "MD_GAME SMD_GAME_ROLL_INIT",
        "MD_GAME SMD_GAME_ROLL_MAIN",
        "MD_ADV SMD_ADV_TITLE_REINIT",
        "MD_ADV SMD_ADV_TITLE_MAIN",
    };
    EXPECT_EQ(road_from_the_menu(r.output), expected) << r.output;
    EXPECT_EQ(e2e::floors_played(r.output), std::vector<int>{41}) << r.output;
    const std::vector<unsigned> ending =
        e2e::ticks_of(e2e::trace_of(r.output), "SMD_GAME_ENDING_INIT");
    ASSERT_EQ(ending.size(), 1u) << r.output;
    EXPECT_EQ(ending[0], ENDING_TICK);
    EXPECT_EQ(r.output.find("scnplay/"), std::string::npos) << "a scene file was refused";
    EXPECT_EQ(r.output.find("dlg/"), std::string::npos) << "a dialog table was refused";
    EXPECT_EQ(r.output.find("No Dialog Data"), std::string::npos) << r.output;
    const std::string& dir = w.shots;
    // The ending's talk: the player's character lit close to the camera,
    // the message window's numbers in red.
    EXPECT_GT(e2e::count_pixels(dir, TALK_FRAME, 0, 0, 640, 480, lit_fur(150, 90, 40)), 5000);
    // The page's first line tells the points the story's floor earned, in
    // red: five digits (the floor's score is over 10000), where a story that
    // told nothing would show one "0".
    // The character's lit fur shows through the window behind the line: its
    // tan is far greener than the digits' red and their edges.
    auto red = [](u8 r, u8 g, u8 b) { return r > 200 && r - g > 30 && r - b > 30 && g < 160; };
    EXPECT_EQ(red_glyphs(dir, TALK_FRAME, 150, 298, 490, 321, red).size(), 5u);
    // The run's language is English: the first line of the page stands typed
    // in full, to its "!" at x 394 (after this run's "11372"), and the
    // second, longer one is typing under it (a typed line stays whole while the next one types).
    // The black strokes are thin: their grey edges on the pale window count.
    auto ink = [](u8 r, u8 g, u8 b) {
        return r < 200 && std::abs(r - g) < 20 && std::abs(g - b) < 20;
    };
    const auto boxes_equal = [](const e2e::frame_region& a, const e2e::frame_region& b) {
        return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
    };
    const e2e::frame_region first = e2e::ink_box(dir, TALK_FRAME, 160, 298, 480, 320, ink);
    EXPECT_TRUE(boxes_equal(first, {160, 302, 394, 319}))
        << first.x0 << "," << first.y0 << " " << first.x1 << "," << first.y1;
    // Nothing is typed right of the first line.
    EXPECT_EQ(e2e::count_pixels(dir, TALK_FRAME, 395, 298, 480, 321, ink), 0);
    e2e::check_frame_golden(dir, TALK_FRAME, 150, 280, 490, 366, "ending_course_a_window");
    // The credits rise white over black: "kovir developers" in the middle.
    auto white = [](u8 r, u8 g, u8 b) { return r > 120 && g > 120 && b > 120; };
    auto lit = [](u8 r, u8 g, u8 b) { return r > 16 || g > 16 || b > 16; };
    // "kovir developers" stands centred on x 320 (its ink from 215 to 427)
    // in the rows 192 to 211, clear of the lines above and below it.
    const e2e::frame_region names = e2e::ink_box(dir, CREDITS_FRAME, 160, 185, 480, 220, white);
    EXPECT_TRUE(boxes_equal(names, {215, 192, 427, 211}))
        << names.x0 << "," << names.y0 << " " << names.x1 << "," << names.y1;
    EXPECT_LE(std::abs(int(names.x0 + names.x1) - 2 * 320), 2);
    EXPECT_EQ(e2e::count_pixels(dir, CREDITS_FRAME, 0, 300, 640, 480, lit), 0) << "not on black";
    e2e::check_frame_golden(dir, CREDITS_FRAME, 160, 80, 480, 290, "story_credits");
}

// A music command's tick and value from the trace, the first of its kind
// from tick `from` on; false when there is none.
bool music_command(const std::string& output, int command, unsigned from, unsigned* tick,
                   unsigned* value) {
    std::istringstream in(output);
    std::string line;
    while (std::getline(in, line)) {
        int c = 0;
        if (std::sscanf(line.c_str(), "kovir: tick %u music command %d value %u", tick, &c,
                        value) == 3 &&
            c == command && *tick >= from)
            return true;
    }
    return false;
}

// The tick of the first card step line from tick `from` on; 0 when none.
unsigned card_step_tick(const std::string& output, unsigned from) {
    std::istringstream in(output);
    std::string line;
    while (std::getline(in, line)) {
        unsigned tick = 0;
        int phase = 0, step = 0;
        if (std::sscanf(line.c_str(), "kovir: tick %u card phase %d step %d", &tick, &phase,
                        &step) == 3 &&
            tick >= from)
            return tick;
    }
    return 0;
}

// The credits end only once their last line has left the top: the frames
// after it are black until the story's end is saved (here to the card: its
// "saved", then the title after A). The credits' tune fades out over the
// last of the climb, falling silent as the line leaves, rather than being
// cut by the title's.
TEST(StoryEndToEnd, TheCreditsEndOnceTheLastLineHasLeftAndTheirTuneFadesOut) {
    const ending_road& w = the_ending_road();
    const e2e::run_result& r = w.r;
    ASSERT_EQ(r.exit_code, 0) << r.output;
    unsigned roll = 0, title = 0;
    for (const mode_change& c : e2e::trace_of(r.output)) {
        if (c.sub_mode == "SMD_GAME_ROLL_INIT") roll = c.tick;
        if (roll && !title && c.sub_mode == "SMD_ADV_TITLE_REINIT") title = c.tick;
    }
    ASSERT_GT(title, roll) << r.output;
    // The save at the story's end: after the credits, before the title.
    const unsigned saved = card_step_tick(r.output, roll);
    ASSERT_GT(saved, roll) << r.output;
    ASSERT_LT(saved, title) << r.output;
    // The last frame drawn before the save's first tick.
    const int last_roll_frame = int(saved + 23 - 1) / 2;
    ASSERT_GT(last_roll_frame, ROLL_END_FIRST + 20) << "the credits ended early";
    ASSERT_LT(last_roll_frame, ROLL_END_LAST);

    // The last frame the credits show a line in: the line at the top edge,
    // on its way out.
    auto lit = [](u8 pr, u8 pg, u8 pb) { return pr > 16 || pg > 16 || pb > 16; };
    int last_line = -1;
    for (int f = last_roll_frame; f >= ROLL_END_FIRST && last_line < 0; --f)
        if (e2e::count_pixels(w.shots, f, 0, 0, 640, 480, lit) > 0) last_line = f;
    ASSERT_GE(last_line, ROLL_END_FIRST) << "no line in the credits' last frames";
    const e2e::frame_region line = e2e::ink_box(w.shots, last_line, 0, 0, 640, 480, lit);
    EXPECT_EQ(line.y0, 0u);
    EXPECT_LT(line.y1, 12u) << "the line was not leaving the top";
    // A line leaves the top 24 / 40 s after it reached it: 30 ticks, 15
    // frames earlier the line stood whole, its glyphs on the screen.
    const e2e::frame_region whole = e2e::ink_box(w.shots, last_line - 15, 0, 0, 640, 480, lit);
    EXPECT_GT(whole.y1, 16u);
    // Black from then on, for a beat, until the title.
    EXPECT_GE(last_roll_frame - last_line, 8) << "the save came as the line left";
    const int title_frame = (int(title) + 1 + 23 + 1) / 2;
    EXPECT_GT(e2e::count_pixels(w.shots, title_frame + 2, 0, 0, 640, 480, lit), 10000)
        << "no title after the credits";

    // The tune: the fade-out after the credits' start, ending with the line.
    unsigned credits_tick = 0, credits_row = 0, fade_tick = 0, fade_ticks = 0;
    ASSERT_TRUE(music_command(r.output, 0, roll, &credits_tick, &credits_row)) << r.output;
    EXPECT_EQ(credits_row, 50u);
    ASSERT_TRUE(music_command(r.output, 2, credits_tick + 1, &fade_tick, &fade_ticks)) << r.output;
    ASSERT_LT(fade_tick, title);
    const unsigned left_tick = 2 * unsigned(last_line) - 23 + 2;
    EXPECT_NEAR(int(fade_tick + fade_ticks), int(left_tick), 4) << "the tune outlasts the line";
    EXPECT_GE(fade_ticks, 50u) << "the tune is cut, not faded";

    size_t fade = 0;
    ASSERT_TRUE(
        e2e::audio_of(r.output, "tick " + std::to_string(fade_tick) + " music command 2 ", &fade));
    // Every tick mixes the same number of frames.
    const size_t save_audio = fade + size_t(saved - fade_tick) * AUDIO_PER_TICK;
    const e2e::wav_audio wav = e2e::read_wav(w.wav);
    auto level = [&](f64 from, f64 to) {
        const size_t span = size_t(fade_ticks) * AUDIO_PER_TICK;
        return wav.level(fade + size_t(from * f64(span)), fade + size_t(to * f64(span)));
    };
    const f64 before = wav.level(fade - 50 * AUDIO_PER_TICK, fade);
    EXPECT_GT(before, 1500.0) << "the credits' tune does not play";
    // Still sounding half way through, lower over the last quarter, nearly
    // gone over the last tenth; silent from the fade's end to the title.
    EXPECT_GT(level(0.25, 0.5), 0.4 * before);
    EXPECT_LT(level(0.75, 1.0), 0.6 * level(0.0, 0.25));
    EXPECT_LT(level(0.9, 1.0), 0.3 * before);
    EXPECT_GT(level(0.75, 1.0), 0.02 * before) << "the tune stopped at once";
    EXPECT_LT(wav.level(fade + size_t(fade_ticks + 1) * AUDIO_PER_TICK, save_audio), 20.0);
}

// The ending and the credits each play their tune: the ending's from its
// first lines, before the first cry; the credits' while they rise, for
// seventeen seconds. Each is heard while no effect or voice plays.
TEST(StoryEndToEnd, TheEndingAndTheCreditsPlayTheirTunes) {
    const ending_road& w = the_ending_road();
    const e2e::run_result& r = w.r;
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const e2e::wav_audio wav = e2e::read_wav(w.wav);
    const std::vector<size_t> starts = e2e::effect_starts(r.output);

    size_t ending = 0, credits = 0;
    ASSERT_TRUE(e2e::audio_of(r.output, "music command 0 value 68 ", &ending)) << r.output;
    ASSERT_TRUE(e2e::audio_of(r.output, "music command 0 value 50 ", &credits)) << r.output;
    ASSERT_LT(ending, credits);
    EXPECT_GT(e2e::tune_level(wav, starts, ending, 60, 110), e2e::TUNE_LEVEL) << r.output;
    EXPECT_GT(e2e::tune_level(wav, starts, credits, 60, 800), e2e::TUNE_LEVEL) << r.output;
    EXPECT_EQ(e2e::music_without_file(r.output), "");
}

// The pause menu's Stage select on the story floor before its goal: Start
// pauses, five downs to "Exit game" and up to "Stage select", A. The floor
// counts as nothing: no scene and no ending follow, the world select comes
// back as it was (world 1, nothing cleared, the cursor on the same first
// entry), and A there plays the same floor again, without the opening scene.
constexpr unsigned STAGE_SELECT_PAUSE_TICK = STORY_PLAY_TICK + 37;
constexpr unsigned STAGE_SELECT_A_TICK = STORY_PLAY_TICK + 237;
// The pause menu fades out and the select fades in: faded in by this frame.
constexpr int STAGE_SELECT_WORLD_FRAME = int(frame_of(STAGE_SELECT_A_TICK + 100));
constexpr unsigned STORY_AGAIN_TICK = STAGE_SELECT_A_TICK + 125;

TEST(StoryEndToEnd, StageSelectClearsNothingAndTheStoryGoesOnAtTheSameFloor) {
    std::string pads = e2e::road::to_the_story_floor() + std::to_string(STAGE_SELECT_PAUSE_TICK) +
                       " 0 start\n+2 0\n";
    for (unsigned i = 0; i < 5; ++i)
        pads += std::to_string(STAGE_SELECT_PAUSE_TICK + 40 + 20 * i) + " 0 down\n+2 0\n";
    pads += std::to_string(STAGE_SELECT_A_TICK - 20) + " 0 up\n+2 0\n" +
            std::to_string(STAGE_SELECT_A_TICK) + " 0 cross\n+2 0\n" +
            std::to_string(STORY_AGAIN_TICK) + " 0 cross\n+2 0\n";
    test_support::temp_dir shots;
    const e2e::run_result r = fresh_run(pads, int(frame_of(STORY_AGAIN_TICK + 40)),
                                        " --shots " + shots.path().string() + " --shot-frames " +
                                            std::to_string(STAGE_SELECT_WORLD_FRAME));
    ASSERT_EQ(r.exit_code, 0) << r.output;
    std::vector<std::string> after_play;
    for (const mode_change& c : e2e::trace_of(r.output))
        if (c.sub_mode == "SMD_GAME_PLAY_MAIN" || !after_play.empty())
            after_play.push_back(c.main_mode + " " + c.sub_mode);
    const std::vector<std::string> expect = {
        "MD_GAME SMD_GAME_PLAY_MAIN",     "MD_GAME SMD_GAME_SCENARIO_RETURN",
        "MD_GAME SMD_GAME_SCENARIO_INIT", "MD_GAME SMD_GAME_SCENARIO_MAIN",
        "MD_GAME SMD_GAME_SCENARIO_INIT", "MD_GAME SMD_GAME_READY_INIT",
        "MD_GAME SMD_GAME_READY_MAIN"};
    EXPECT_EQ(after_play, expect) << r.output;
    // Both floors are the story's first, stage 201.
    EXPECT_EQ(e2e::floors_played(r.output), (std::vector<int>{201, 201})) << r.output;

    // The select: the cursor (yellow) on the first entry, not the second;
    // no entry marked "CLEAR"; the panel as a fresh story shows it.
    const std::string sh = shots.path().string();
    EXPECT_GT(row_lit(sh, STAGE_SELECT_WORLD_FRAME, 0), 100);
    EXPECT_EQ(row_lit(sh, STAGE_SELECT_WORLD_FRAME, 1), 0);
    for (unsigned i = 0; i < 5; ++i)
        EXPECT_EQ(row_cleared(sh, STAGE_SELECT_WORLD_FRAME, i), 0) << "row " << i;
    e2e::check_frame_golden(sh, STAGE_SELECT_WORLD_FRAME, PANEL_X0, PANEL_Y0, PANEL_X1, PANEL_Y1,
                            "story_select_world_1");
}

// The world select of a fresh story, as it stands faded in: "STORY MODE",
// "WORLD 1" (no arrows: no other world is open), "0 OF 5 CLEARED", world
// 1's five entries with the cursor on the first, the help at the foot; in
// German its own words.
TEST(StoryEndToEnd, TheWorldSelectShowsTheFirstWorldsEntriesInTheLanguageOfTheGame) {
    const std::string pads = e2e::road::to_the_selection_menu() + std::to_string(SELECT_DOWN_TICK) +
                             " 0 down\n+2 0\n" + std::to_string(SELECT_START_TICK) +
                             " 0 start\n+2 0\n";
    auto select = [&pads](const char* language, const std::string& shots) {
        return fresh_run(pads, FRESH_SELECT_FRAME + 1,
                         " --language " + std::string(language) + " --shots " + shots +
                             " --shot-frames " + std::to_string(FRESH_SELECT_FRAME));
    };
    test_support::temp_dir en, de;
    auto german = std::async(std::launch::async, select, "de", de.path().string());
    const e2e::run_result r = select("en", en.path().string());
    const e2e::run_result rde = german.get();
    ASSERT_EQ(r.exit_code, 0) << r.output;
    ASSERT_EQ(rde.exit_code, 0) << rde.output;
    const int f = FRESH_SELECT_FRAME;
    const std::string dir = en.path().string();
    // The lines of the head, each centred on x 320: the title (white), the
    // world (yellow), the progress (white), their ink in the rows given.
    struct line {
        const char* what;
        unsigned y0, y1;
    };
    const line head[] = {{"title", 82, 108}, {"world", 112, 140}, {"progress", 142, 168}};
    auto box_of = [](const std::string& d, const line& l) {
        return e2e::ink_box(d, f, 60, l.y0, 580, l.y1, select_ink);
    };
    e2e::frame_region en_box[3], de_box[3];
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(head[i].what);
        en_box[i] = box_of(dir, head[i]);
        de_box[i] = box_of(de.path().string(), head[i]);
        for (const e2e::frame_region& b : {en_box[i], de_box[i]}) {
            ASSERT_GT(b.x1, b.x0);
            EXPECT_LE(std::abs(int(b.x0 + b.x1) - 2 * 320), 3) << b.x0 << "-" << b.x1;
        }
    }
    // German's words: "STORY-MODUS" longer than "STORY MODE", "WELT 1"
    // shorter than "WORLD 1", "0 VON 5 GESCHAFFT" longer than "0 OF 5
    // CLEARED".
    EXPECT_GT(de_box[0].x1 - de_box[0].x0, en_box[0].x1 - en_box[0].x0 + 10);
    EXPECT_LT(de_box[1].x1 - de_box[1].x0 + 10, en_box[1].x1 - en_box[1].x0);
    EXPECT_GT(de_box[2].x1 - de_box[2].x0, en_box[2].x1 - en_box[2].x0 + 30);
    // Five entries, the sixth and seventh rows empty; the cursor on the
    // first, nothing cleared.
    for (unsigned i = 0; i < 7; ++i) {
        const unsigned y = ROW_Y + ROW_GAP * i;
        const int ink =
            e2e::count_pixels(dir, f, ROW_TEXT_X0, y - 12, ROW_TEXT_X1, y + 12, select_ink);
        if (i < 5) {
            EXPECT_GT(ink, 150) << "row " << i;
        } else {
            EXPECT_EQ(ink, 0) << "row " << i;
        }
        EXPECT_EQ(row_cleared(dir, f, i), 0) << "row " << i;
    }
    EXPECT_GT(row_lit(dir, f, 0), 100);
    EXPECT_EQ(row_lit(dir, f, 1), 0);
    e2e::check_frame_golden(dir, f, PANEL_X0, PANEL_Y0, PANEL_X1, PANEL_Y1, "story_select_world_1");
    e2e::check_frame_golden(de.path().string(), f, PANEL_X0, PANEL_Y0, PANEL_X1, PANEL_Y1,
                            "story_select_world_1_de");
}

TEST(StoryEndToEnd, TheFirstSceneShowsTwoApesOverItsMovie) {
    const fresh_road& road = the_fresh_road();
    ASSERT_EQ(road.r.exit_code, 0) << road.r.output;
    const std::string& dir = road.shots;
    // The movie's sky between the letterbox bands, blue above the horizon.
    const e2e::pixel sky = e2e::pixel_of(dir, SCENE_FRAME, 40, 80);
    EXPECT_GT(sky.b, sky.r + 60) << "the movie is not shown";
    // The apes stand in front of it, left and right of the middle, lit by
    // the scene stage's light: each fur pixel is the disc's fur colour
    // times one light factor, at least the ambient 0.6 and at most the
    // ambient plus the full main light, 1.6.
    EXPECT_GT(e2e::count_pixels(dir, SCENE_FRAME, 180, 150, 320, 340, lit_fur(150, 90, 40)), 800);
    EXPECT_GT(e2e::count_pixels(dir, SCENE_FRAME, 320, 150, 460, 340, lit_fur(230, 150, 170)), 800);
    // The first ape's balloon above it: the translucent frame lifts the sky
    // and its dark text stands on it; the caption shows its orange line.
    auto dark = [](u8 r, u8 g, u8 b) { return r < 60 && g < 60 && b < 90; };
    auto orange = [](u8 r, u8, u8 b) { return r > 150 && r > b + 40; };
    EXPECT_GT(e2e::count_pixels(dir, SCENE_FRAME, 110, 70, 370, 140, dark), 300);
    EXPECT_GE(e2e::count_pixels(dir, SCENE_FRAME, 110, 380, 530, 440, orange), 3);
    e2e::check_frame_golden(dir, SCENE_FRAME, 160, 120, 480, 360, "story_first_scene");
    e2e::check_frame_golden(dir, SCENE_FRAME, 100, 60, 380, 160, "story_first_balloon");
}

TEST(StoryEndToEnd, InJapaneseTheBalloonsShowTheJapaneseLines) {
    test_support::temp_dir shots;
    const e2e::run_result r = fresh_run(fresh_story_pads("circle"), SCENE_FRAME + 1,
                                        " --language ja --shots " + shots.path().string() +
                                            " --shot-frames " + std::to_string(SCENE_FRAME));
    ASSERT_EQ(r.exit_code, 0) << r.output;
    EXPECT_EQ(r.output.find("No Dialog Data"), std::string::npos) << r.output;
    e2e::check_frame_golden(shots.path().string(), SCENE_FRAME, 100, 60, 380, 160,
                            "story_first_balloon_ja");
}

// The story's end keeps what it earned. On the ending's road the card's
// story had all but one entry won and no play points; after the credits the
// system data is saved ("saved" waits for A). The card's system file, read
// back as the game loads it, holds the whole story won and its points
// among the play points; the next start loads it.
using e2e::card_system_file;

// The card's system file, read as the game loads it, holds every world
// complete (the last one's completion set its twenty bits, as the other
// nine's were), the story's points among the play points (the last floor's
// score: the goal's points and more), none left over as the last game's.
void expect_the_story_kept(const std::vector<u8>& file) {
    ASSERT_EQ(file.size(), mc_card_size(SYSDATA_SIZE));
    ASSERT_EQ(mc_file_check(file.data(), u32(file.size()), mc_file_table[MC_KIND_SYSTEM].version),
              0);
    std::memcpy(sysdata, file.data() + MC_HEADER_SIZE, SYSDATA_SIZE);
    story_progress_load();
    otakara_init();
    otakara_load_copy();
    for (s32 w = 0; w < STORY_WORLDS; ++w)
        for (s32 e = 0; e < STORY_WORLD_ENTRIES; ++e)
            EXPECT_TRUE(story_stage_marked(w, e)) << w << " " << e;
    story_worlds_restore();
    EXPECT_TRUE(story_all_worlds_cleared());
    EXPECT_GT(otakara_points(), 10000);
    EXPECT_EQ(otakara_last_points(), 0);
    story_progress_clear();
    story_worlds_reset();
    otakara_init();
}

TEST(StoryEndToEnd, TheStorysEndKeepsItsFloorAndPointsOnTheCard) {
    const ending_road& w = the_ending_road();
    const e2e::run_result& r = w.r;
    ASSERT_EQ(r.exit_code, 0) << r.output;
    // The save after the credits: its icon.sys written, then "saved", and
    // the job's end with the CRC of the file it wrote.
    const size_t roll = r.output.find("sub-mode SMD_GAME_ROLL_MAIN");
    ASSERT_NE(roll, std::string::npos) << r.output;
    const size_t written = r.output.find(" card phase 0 step 28 ", roll);
    ASSERT_NE(written, std::string::npos) << r.output;
    EXPECT_NE(r.output.find(" card phase 0 step 8 ", written), std::string::npos) << r.output;

    const std::vector<u8> file = card_system_file(w.cards);
    expect_the_story_kept(file);
    char crc[8];
    std::snprintf(crc, sizeof crc, "%04X", unsigned(file[0] | file[1] << 8));
    EXPECT_NE(r.output.find(" card end result 0 has-result 1 crc " + std::string(crc), written),
              std::string::npos)
        << "the card holds another save than the story's end's\n"
        << r.output;

    // The next start loads that file.
    test_support::temp_dir dir;
    const std::filesystem::path cards = dir.path() / "cards";
    std::filesystem::copy(w.cards, cards, std::filesystem::copy_options::recursive);
    const std::string again =
        e2e::write_script(dir.path().string(), "0 0\n" + e2e::road::past_the_title());
    const e2e::run_result next = e2e::run_kovir(
        "--disc " KOVIR_DEMO_DISC " --headless --seed 7 --card " + cards.string() +
        " --trace-card --frames " + std::to_string(frame_after_demo(377)) + " --input " + again);
    ASSERT_EQ(next.exit_code, 0) << next.output;
    EXPECT_NE(next.output.find(" card end result 0 has-result 1 crc " + std::string(crc)),
              std::string::npos)
        << next.output;
    EXPECT_EQ(card_system_file(cards), file) << "the load wrote the card";
}

// A story whose run ends in the credits, before the save after them (the
// last of --frames, or SIGTERM as when the window is closed), keeps the same
// on the card: the run's end saves what the system data holds that the
// card does not.
TEST(StoryEndToEnd, AStoryEndedInTheCreditsKeepsItsFloorAndPoints) {
    {
        SCOPED_TRACE("--frames");
        test_support::temp_dir dir;
        const std::filesystem::path cards = seeded_cards(dir.path());
        const std::string path = e2e::write_script(dir.path().string(), ending_pads(true));
        const e2e::run_result r =
            e2e::run_kovir(ending_args(cards) + " --trace-modes --trace-card --frames " +
                           std::to_string(CREDITS_FRAME) + " --input " + path);
        ASSERT_EQ(r.exit_code, 0) << r.output;
        ASSERT_NE(r.output.find("sub-mode SMD_GAME_ROLL_MAIN"), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("sub-mode SMD_ADV_TITLE_REINIT"), std::string::npos) << r.output;
        expect_the_story_kept(card_system_file(cards));
    }
    {
        SCOPED_TRACE("SIGTERM");
        // The signal goes once the credits' frame is written.
        test_support::temp_dir dir;
        const std::filesystem::path cards = seeded_cards(dir.path()), shots = dir.path() / "shots";
        std::filesystem::create_directories(shots);
        const std::string path = e2e::write_script(dir.path().string(), ending_pads(true));
        char shot[32];
        std::snprintf(shot, sizeof shot, "/frame_%06d.png", CREDITS_FRAME);
        const std::string out = (dir.path() / "out.txt").string();
        const e2e::run_result r = e2e::run_shell(
            "KOVIR_GS_THREADS=1 " + std::string(KOVIR_BINARY) + " " + ending_args(cards) +
            " --trace-modes --frames 1000000 --input " + path + " --shots " + shots.string() +
            " --shot-frames " + std::to_string(CREDITS_FRAME) + " >" + out +
            " 2>&1 & pid=$!; i=0; " + "while [ ! -f '" + shots.string() + shot +
            "' ] && [ $i -lt 6000 ]; do sleep 0.05; " +
            "i=$((i+1)); done; kill -TERM $pid; wait $pid; echo \"exit $?\"");
        std::ifstream in(out);
        const std::string output(std::istreambuf_iterator<char>(in), {});
        EXPECT_NE(r.output.find("exit " + std::to_string(128 + SIGTERM)), std::string::npos)
            << r.output << output;
        ASSERT_NE(output.find("sub-mode SMD_GAME_ROLL_MAIN"), std::string::npos) << output;
        EXPECT_EQ(output.find("sub-mode SMD_ADV_TITLE_REINIT"), std::string::npos) << output;
        expect_the_story_kept(card_system_file(cards));
    }
}

// The ending's talk tells what the story earned, in every language: on its
// first page, typed in full (no A pressed), the points this story earned
// on the first line and the play points in all on the second, each in red.
// The seeded card's play points start at none, so the two numbers are one:
// the same five digits (the last floor's score is over 10000) on both lines.
constexpr int TALK_TYPED_FRAME = int(frame_of(after_ending(483 + 240)));

TEST(StoryEndToEnd, TheEndingTellsThePointsEarnedInEveryLanguage) {
    struct language {
        const char* name;
        const char* accept;
    };
    const language languages[] = {{"en", "cross"}, {"de", "cross"}, {"fr", "cross"},
                                  {"es", "cross"}, {"it", "cross"}, {"ja", "circle"}};
    // Greener than the tan of the character's fur behind the window: not red.
    auto red = [](u8 r, u8 g, u8 b) { return r > 200 && r - g > 30 && r - b > 30 && g < 160; };
    // Each run on a seeded card of its own, written here (the writer uses
    // the game's records); three runs at a time.
    test_support::temp_dir dirs[std::size(languages)];
    for (const test_support::temp_dir& d : dirs)
        seeded_cards(d.path());
    auto talk = [red](const language& l, const std::filesystem::path& dir) {
        std::string pads = ending_pads(false);
        // The world select's A (the only A on the road).
        if (const size_t a = pads.find(" cross"); a != std::string::npos)
            pads.replace(a + 1, 5, l.accept);
        const std::string path = e2e::write_script(dir.string(), pads);
        const std::string shots = (dir / "shots").string();
        std::filesystem::create_directories(shots);
        e2e::run_result r = e2e::run_kovir(
            ending_args(dir / "cards") + " --language " + std::string(l.name) + " --frames " +
            std::to_string(TALK_TYPED_FRAME + 1) + " --input " + path + " --shots " + shots +
            " --shot-frames " + std::to_string(TALK_TYPED_FRAME));
        std::vector<std::vector<unsigned>> lines;
        if (r.exit_code == 0)
            for (unsigned y : {298u, 322u})
                lines.push_back(red_glyphs(shots, TALK_TYPED_FRAME, 150, y, 490, y + 24, red));
        return std::make_pair(r, lines);
    };
    std::vector<std::future<std::pair<e2e::run_result, std::vector<std::vector<unsigned>>>>> runs;
    for (size_t i = 0; i < std::size(languages); ++i) {
        if (i == 3)
            for (auto& run : runs)
                run.wait();
        runs.push_back(std::async(std::launch::async, talk, languages[i], dirs[i].path()));
    }
    for (size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(languages[i].name);
        const auto [r, lines] = runs[i].get();
        ASSERT_EQ(r.exit_code, 0) << r.output;
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].size(), 5u) << "the points earned";
        ASSERT_EQ(lines[1].size(), 5u) << "the points in all";
        // The Latin lines' digits match glyph for glyph (each within a
        // column, as they fall on the pixels); the Japanese sheet's thin red
        // strokes blend with the window too much to measure so.
        if (i + 1 < runs.size()) {
            for (size_t g = 0; g < 5; ++g)
                EXPECT_LE(std::abs(int(lines[1][g]) - int(lines[0][g])), 1) << g;
        }
    }
}

// A story ending at the points' cap: the card holds 99000 play points and
// the last floor earns over 10000, so the talk's total stops at 99999. The
// page that would count down to the next party game ("With 1 more points")
// is left out, as no point can be earned past the cap: the first A ends the
// talk, and nothing after it counts points.
TEST(StoryEndToEnd, AtThePointsCapTheTalkCountsNoPointThatCannotBeEarned) {
    test_support::temp_dir dir;
    const std::filesystem::path cards = dir.path() / "cards";
    std::string why;
    ASSERT_TRUE(e2e::write_story_card(cards, 9, e2e::LAST_WORLD_FOUR_CLEARED, &why, 99000))
        << why;
    // A on the first page once it is typed in full; where the second page
    // would then stand typed in full too.
    const unsigned first_a = after_ending(486 + 240);
    std::string pads = ending_pads(false) + std::to_string(first_a) + " 0 cross\n+2 0\n";
    const std::string path = e2e::write_script(dir.path().string(), pads);
    const int next_frame = int(frame_of(first_a + 240));
    test_support::temp_dir shots;
    const e2e::run_result r = e2e::run_kovir(
        ending_args(cards) + " --language en --trace-text --frames " +
        std::to_string(next_frame + 1) + " --input " + path + " --shots " +
        shots.path().string() + " --shot-frames " +
        std::to_string(TALK_TYPED_FRAME) + "," + std::to_string(next_frame));
    ASSERT_EQ(r.exit_code, 0) << r.output;
    auto texts = [&r](int frame) {
        std::string all;
        for (const e2e::text_ink::line& l : e2e::text_ink::lines_of(r.output, unsigned(frame)))
            all += l.text + "\n";
        return all;
    };
    const std::string first = texts(TALK_TYPED_FRAME);
    EXPECT_NE(first.find("99999"), std::string::npos) << first;
    EXPECT_NE(first.find("points in all"), std::string::npos) << first;
    const std::string next = texts(next_frame);
    EXPECT_EQ(next.find("more point"), std::string::npos) << next;
    EXPECT_EQ(next.find("party game"), std::string::npos) << next;
}

} // namespace
