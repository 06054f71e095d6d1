// The story road end to end, headless from boot: "STORY MODE" on the
// selection menu, the first chapter's cut scene (two apes over its movie,
// their lines in speech balloons), the story floor rolled to its goal, the
// second scene, the ending (course A: the drop, the talk turned with A, the
// fly-off), the ending movie and the credits, back to the title.
#include "e2e/e2e_road.h"
#include "e2e/e2e_run.h"
#include "frontend/otakara.h"
#include "frontend/story.h"
#include "save/mc_files.h"
#include "save/sysdata.h"
#include "support/test_support.h"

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

using e2e::road::after_demo;
using e2e::road::frame_after_demo;

using e2e::mode_change;

// Start ending the attract movie, Start on the title, A on the card notice,
// down to "STORY MODE" and Start on the selection menu.
constexpr unsigned SELECT_DOWN_TICK = e2e::road::SELECT_DOWN_TICK;
constexpr unsigned SELECT_START_TICK = e2e::road::SELECT_START_TICK;
// The story floor's play begins here (the first scene runs before it).
constexpr unsigned STORY_PLAY_TICK = after_demo(743);
constexpr unsigned STICK_RELEASE_TICK = after_demo(1000);
// A frame of the first scene: its clock runs, both apes in view, the first
// ape's balloon swung and scrolled to its last lines, the caption below.
constexpr int SCENE_FRAME = frame_after_demo(437);
// The story floor's goal plays its replay before the second scene: every
// tick after it comes that much later.
using e2e::road::REPLAY;
// The ending's talk: A turns its two pages (each press at least 30 ticks
// after the page opened); a frame of the first page.
constexpr unsigned TALK_PAGE_TICKS[] = {after_demo(1730 + REPLAY), after_demo(1780 + REPLAY)};
constexpr int TALK_FRAME = frame_after_demo(1727 + REPLAY);
// The credits: "kovir developers" is half way up the screen.
constexpr int CREDITS_FRAME = frame_after_demo(2873 + REPLAY);
// The credits' end: the last line rises off the top about 3220 ticks after
// the demo's end (and the goal's replay), and after half a second of black
// the story's end is saved (3246 and the replay): with no card its notice
// waits for A, and the title follows the A; the run ends soon after.
constexpr int ROLL_END_FIRST = frame_after_demo(3150 + REPLAY);
constexpr unsigned NO_CARD_A_TICK =
    after_demo(3246 + REPLAY) + e2e::road::NAME_ENTRY_SAVE_A_DELAY;
constexpr int ROLL_END_LAST = frame_after_demo(3350 + REPLAY);
constexpr int ROAD_FRAMES = ROLL_END_LAST + 1;
constexpr u32 AUDIO_PER_TICK = 960;

// accept: the card notice's accept button (Japanese swaps A and B).
std::string story_pads(const char* accept = "cross") {
    return e2e::road::to_the_selection_menu(accept) + std::to_string(SELECT_DOWN_TICK) +
           " 0 down\n+2 0\n" + std::to_string(SELECT_START_TICK) + " 0 start\n+2 0\n" +
           std::to_string(STORY_PLAY_TICK) + " 0 ly=-128\n" + std::to_string(STICK_RELEASE_TICK) +
           " 0\n" + std::to_string(TALK_PAGE_TICKS[0]) + " 0 cross\n+2 0\n" +
           std::to_string(TALK_PAGE_TICKS[1]) + " 0 cross\n+2 0\n" +
           std::to_string(NO_CARD_A_TICK) + " 0 " + accept + "\n+2 0\n";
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

e2e::run_result story_run(int frames, const std::string& extra, const char* accept = "cross") {
    test_support::temp_dir dir;
    const std::string path = e2e::write_script(dir.path().string(), story_pads(accept));
    return e2e::run_kovir("--disc " KOVIR_DEMO_DISC " --headless --no-card --seed 7 --trace-modes "
                          "--trace-card --frames " +
                          std::to_string(frames) + " --input " + path + extra);
}

// The whole road, run once for the tests that read it: its frames of the
// talk, the credits and the credits' end, its music trace and its sound.
struct whole_road {
    test_support::temp_dir dir;
    e2e::run_result r;
    std::string shots, wav;
};
const whole_road& the_whole_road() {
    static whole_road w;
    static const bool ran = [] {
        w.shots = (w.dir / "shots").string();
        w.wav = (w.dir / "road.wav").string();
        std::filesystem::create_directories(w.shots);
        w.r = story_run(ROAD_FRAMES, " --trace-music --audio-out " + w.wav + " --shots " + w.shots +
                                         " --shot-frames " + std::to_string(TALK_FRAME) + "," +
                                         std::to_string(CREDITS_FRAME) + "," +
                                         std::to_string(ROLL_END_FIRST) + "-" +
                                         std::to_string(ROLL_END_LAST));
        return true;
    }();
    (void)ran;
    return w;
}

TEST(StoryEndToEnd, TheRoadRunsScenesFloorEndingAndBackToTheTitle) {
    const whole_road& w = the_whole_road();
    const e2e::run_result& r = w.r;
    ASSERT_EQ(r.exit_code, 0) << r.output;
    std::vector<std::string> road;
    bool selected = false;
    for (const mode_change& c : e2e::trace_of(r.output)) {
        selected = selected || c.main_mode == "MD_SEL";
        if (selected) road.push_back(c.main_mode + " " + c.sub_mode);
    }
    const std::vector<std::string> expected = {
        "MD_SEL SMD_SEL_NGC_INIT",
        "MD_SEL SMD_SEL_NGC_MAIN",
        "MD_GAME SMD_GAME_SCENARIO_INIT",
        "MD_AUTHOR SMD_AUTHOR_PLAY_STORY_INIT",
        "MD_AUTHOR SMD_AUTHOR_PLAY_INIT",
        "MD_AUTHOR SMD_AUTHOR_PLAY_MAIN",
        "MD_GAME SMD_GAME_SCENARIO_RETURN",
        "MD_GAME SMD_GAME_SCENARIO_INIT",
        "MD_GAME SMD_GAME_READY_INIT",
        "MD_GAME SMD_GAME_READY_MAIN",
        "MD_GAME SMD_GAME_PLAY_INIT",
        "MD_GAME SMD_GAME_PLAY_MAIN",
        "MD_GAME SMD_GAME_GOAL_INIT",
        "MD_GAME SMD_GAME_GOAL_MAIN",
        "MD_GAME SMD_GAME_GOAL_REPLAY_INIT",
        "MD_GAME SMD_GAME_GOAL_REPLAY_MAIN",
        "MD_GAME SMD_GAME_SCENARIO_INIT",
        "MD_AUTHOR SMD_AUTHOR_PLAY_STORY_INIT",
        "MD_AUTHOR SMD_AUTHOR_PLAY_INIT",
        "MD_AUTHOR SMD_AUTHOR_PLAY_MAIN",
        "MD_GAME SMD_GAME_SCENARIO_RETURN",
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
    EXPECT_EQ(road, expected) << r.output;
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
    auto red = [](u8 r, u8 g, u8 b) { return r > 200 && r - g > 30 && r - b > 30; };
    EXPECT_EQ(red_glyphs(dir, TALK_FRAME, 150, 298, 490, 321, red).size(), 5u);
    // The run's language is English: the first line of the page stands typed
    // in full, to its "!" at x 393, and the second, longer one is typing
    // under it (a typed line stays whole while the next one types). The
    // black strokes are thin: their grey edges on the pale window count.
    auto ink = [](u8 r, u8 g, u8 b) {
        return r < 200 && std::abs(r - g) < 20 && std::abs(g - b) < 20;
    };
    const auto boxes_equal = [](const e2e::frame_region& a, const e2e::frame_region& b) {
        return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
    };
    const e2e::frame_region first = e2e::ink_box(dir, TALK_FRAME, 160, 298, 480, 320, ink);
    EXPECT_TRUE(boxes_equal(first, {160, 302, 393, 319}))
        << first.x0 << "," << first.y0 << " " << first.x1 << "," << first.y1;
    // Nothing is typed right of the first line.
    EXPECT_EQ(e2e::count_pixels(dir, TALK_FRAME, 394, 298, 480, 321, ink), 0);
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
// after it are black until the story's end is saved (here with no card: its
// notice, then the title after A). The credits' tune fades out over the
// last of the climb, falling silent as the line leaves, rather than being
// cut by the title's.
TEST(StoryEndToEnd, TheCreditsEndOnceTheLastLineHasLeftAndTheirTuneFadesOut) {
    const whole_road& w = the_whole_road();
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
    ASSERT_TRUE(e2e::audio_of(r.output, "tick " + std::to_string(fade_tick) + " music command 2 ",
                              &fade));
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

// The pause menu's Stage select on the story floor before its goal: Start
// pauses, five downs to "Exit game" and up to "Stage select", A. The floor
// counts as nothing: no scene and no ending follow, the selection menu comes
// back with STORY MODE under its cursor, and STORY MODE (A) goes on at the
// same floor, without the first chapter's scene again.
constexpr unsigned STAGE_SELECT_PAUSE_TICK = after_demo(780);
constexpr unsigned STAGE_SELECT_A_TICK = after_demo(980);
constexpr unsigned STORY_AGAIN_TICK = after_demo(1160);
constexpr int STAGE_SELECT_MENU_FRAME = frame_after_demo(1110);

TEST(StoryEndToEnd, StageSelectClearsNothingAndTheStoryGoesOnAtTheSameFloor) {
    std::string pads = e2e::road::to_the_selection_menu() + std::to_string(SELECT_DOWN_TICK) +
                       " 0 down\n+2 0\n" + std::to_string(SELECT_START_TICK) + " 0 start\n+2 0\n" +
                       std::to_string(STAGE_SELECT_PAUSE_TICK) + " 0 start\n+2 0\n";
    for (int i = 0; i < 5; ++i)
        pads += std::to_string(after_demo(820 + 20 * i)) + " 0 down\n+2 0\n";
    pads += std::to_string(after_demo(960)) + " 0 up\n+2 0\n" +
            std::to_string(STAGE_SELECT_A_TICK) + " 0 cross\n+2 0\n" +
            std::to_string(STORY_AGAIN_TICK) + " 0 cross\n+2 0\n";
    test_support::temp_dir dir;
    test_support::temp_dir shots;
    const std::string path = e2e::write_script(dir.path().string(), pads);
    const e2e::run_result r = e2e::run_kovir(
        "--disc " KOVIR_DEMO_DISC " --headless --no-card --seed 7 --trace-modes --trace-background "
        "--frames " +
        std::to_string(frame_after_demo(1200)) + " --input " + path + " --shots " +
        shots.path().string() + " --shot-frames " + std::to_string(STAGE_SELECT_MENU_FRAME));
    ASSERT_EQ(r.exit_code, 0) << r.output;
    std::vector<std::string> after_play;
    for (const mode_change& c : e2e::trace_of(r.output))
        if (c.sub_mode == "SMD_GAME_PLAY_MAIN" || !after_play.empty())
            after_play.push_back(c.main_mode + " " + c.sub_mode);
    const std::vector<std::string> expect = {
        "MD_GAME SMD_GAME_PLAY_MAIN",     "MD_GAME SMD_GAME_SCENARIO_RETURN",
        "MD_SEL SMD_SEL_NGC_REINIT",      "MD_SEL SMD_SEL_NGC_MAIN",
        "MD_GAME SMD_GAME_SCENARIO_INIT", "MD_GAME SMD_GAME_READY_INIT",
        "MD_GAME SMD_GAME_READY_MAIN"};
    EXPECT_EQ(after_play, expect) << r.output;
    // Both floors are the story's first, stage 201.
    const size_t first = r.output.find(" stage 201 ");
    ASSERT_NE(first, std::string::npos) << r.output;
    EXPECT_NE(r.output.find(" stage 201 ", first + 1), std::string::npos) << r.output;

    // The menu: the yellow cursor and its row on STORY MODE (y 198-222),
    // none on NORMAL GAME above it.
    const std::string sh = shots.path().string();
    auto yellow = [](u8 red, u8 g, u8 b) { return red > 150 && g > 150 && b < 120; };
    EXPECT_GT(e2e::count_pixels(sh, STAGE_SELECT_MENU_FRAME, 200, 198, 420, 222, yellow), 200);
    EXPECT_EQ(e2e::count_pixels(sh, STAGE_SELECT_MENU_FRAME, 200, 166, 420, 190, yellow), 0);
}

TEST(StoryEndToEnd, TheFirstSceneShowsTwoApesOverItsMovie) {
    test_support::temp_dir shots;
    const e2e::run_result r = story_run(SCENE_FRAME + 1, " --shots " + shots.path().string());
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const std::string dir = shots.path().string();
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
    const e2e::run_result r =
        story_run(SCENE_FRAME + 1,
                  " --language ja --shots " + shots.path().string() + " --shot-frames " +
                      std::to_string(SCENE_FRAME),
                  "circle");
    ASSERT_EQ(r.exit_code, 0) << r.output;
    EXPECT_EQ(r.output.find("No Dialog Data"), std::string::npos) << r.output;
    e2e::check_frame_golden(shots.path().string(), SCENE_FRAME, 100, 60, 380, 160, "story_first_balloon_ja");
}

// The story's end keeps what it earned. On a fresh card (the title's save:
// YES, then A on "saved"), down to STORY MODE and Start; the road as above,
// each tick later by the time the title's save took. After the credits the
// system data is saved ("saved" waits for A); the run ends there. The
// card's system file, read back as the game loads it, holds the floor won
// (world 0's first entry marked), the story's points among the play points
// and the two scenes' movies; the next start loads it.
constexpr unsigned CARD_SELECT_DOWN_TICK = 520;
constexpr unsigned CARD_SELECT_START_TICK = 530;
constexpr unsigned CARD_LATER = CARD_SELECT_START_TICK - SELECT_START_TICK;
// The save's "saved" shows about 3515 ticks after the demo's end (and the
// goal's replay).
constexpr int CARD_ROAD_FRAMES = frame_after_demo(3530 + REPLAY + int(CARD_LATER));

std::string story_card_pads() {
    std::string s = e2e::road::to_the_selection_menu_saving();
    s += std::to_string(CARD_SELECT_DOWN_TICK) + " 0 down\n+2 0\n" +
         std::to_string(CARD_SELECT_START_TICK) + " 0 start\n+2 0\n";
    s += std::to_string(STORY_PLAY_TICK + CARD_LATER) + " 0 ly=-128\n" +
         std::to_string(STICK_RELEASE_TICK + CARD_LATER) + " 0\n";
    for (unsigned t : TALK_PAGE_TICKS)
        s += std::to_string(t + CARD_LATER) + " 0 cross\n+2 0\n";
    return s;
}

std::vector<u8> card_system_file(const std::filesystem::path& cards) {
    const std::filesystem::path file =
        cards / "card0" / mc_file_table[MC_KIND_SYSTEM].dir / mc_file_table[MC_KIND_SYSTEM].dir;
    std::ifstream in(file, std::ios::binary);
    return std::vector<u8>(std::istreambuf_iterator<char>(in), {});
}

// The card's system file, read as the game loads it, holds the floor won
// (world 0's first entry marked, and nothing else), the story's points
// among the play points (the story's score: the goal's points and more),
// none left over as the last game's, and the two scenes' movies.
void expect_the_story_kept(const std::vector<u8>& file) {
    ASSERT_EQ(file.size(), mc_card_size(SYSDATA_SIZE));
    ASSERT_EQ(mc_file_check(file.data(), u32(file.size()), mc_file_table[MC_KIND_SYSTEM].version),
              0);
    std::memcpy(sysdata, file.data() + MC_HEADER_SIZE, SYSDATA_SIZE);
    story_progress_load();
    otakara_init();
    otakara_load_copy();
    EXPECT_TRUE(story_stage_marked(0, 0));
    for (s32 w = 0; w < STORY_WORLDS; ++w)
        for (s32 e = 0; e < STORY_WORLD_ENTRIES; ++e)
            if (w != 0 || e != 0) EXPECT_FALSE(story_stage_marked(w, e)) << w << " " << e;
    EXPECT_GT(otakara_points(), 10000);
    EXPECT_EQ(otakara_last_points(), 0);
    EXPECT_TRUE(otakara_has_movie(0));
    EXPECT_TRUE(otakara_has_movie(1));
    story_progress_clear();
    otakara_init();
}

TEST(StoryEndToEnd, TheStorysEndKeepsItsFloorAndPointsOnTheCard) {
    test_support::temp_dir dir;
    const std::filesystem::path cards = dir.path() / "cards";
    const std::string path = e2e::write_script(dir.path().string(), story_card_pads());
    const e2e::run_result r =
        e2e::run_kovir("--disc " KOVIR_DEMO_DISC " --headless --seed 7 --card " + cards.string() +
                       " --trace-modes --trace-card --frames " + std::to_string(CARD_ROAD_FRAMES) +
                       " --input " + path);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    // The save after the credits: its icon.sys written, then "saved".
    const size_t roll = r.output.find("sub-mode SMD_GAME_ROLL_MAIN");
    ASSERT_NE(roll, std::string::npos) << r.output;
    const size_t written = r.output.find(" card phase 0 step 28 ", roll);
    ASSERT_NE(written, std::string::npos) << r.output;
    EXPECT_NE(r.output.find(" card phase 0 step 8 ", written), std::string::npos) << r.output;

    const std::vector<u8> file = card_system_file(cards);
    expect_the_story_kept(file);

    // The next start loads that file: the CRC the story's save wrote.
    char crc[8];
    std::snprintf(crc, sizeof crc, "%04X", unsigned(file[0] | file[1] << 8));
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
constexpr int CARD_CREDITS_FRAME = frame_after_demo(2873 + REPLAY + int(CARD_LATER));

TEST(StoryEndToEnd, AStoryEndedInTheCreditsKeepsItsFloorAndPoints) {
    {
        SCOPED_TRACE("--frames");
        test_support::temp_dir dir;
        const std::filesystem::path cards = dir.path() / "cards";
        const std::string path = e2e::write_script(dir.path().string(), story_card_pads());
        const e2e::run_result r =
            e2e::run_kovir("--disc " KOVIR_DEMO_DISC " --headless --seed 7 --card " +
                           cards.string() + " --trace-modes --trace-card --frames " +
                           std::to_string(CARD_CREDITS_FRAME) + " --input " + path);
        ASSERT_EQ(r.exit_code, 0) << r.output;
        ASSERT_NE(r.output.find("sub-mode SMD_GAME_ROLL_MAIN"), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("sub-mode SMD_ADV_TITLE_REINIT"), std::string::npos) << r.output;
        expect_the_story_kept(card_system_file(cards));
    }
    {
        SCOPED_TRACE("SIGTERM");
        // The signal goes once the credits' frame is written.
        test_support::temp_dir dir;
        const std::filesystem::path cards = dir.path() / "cards", shots = dir.path() / "shots";
        std::filesystem::create_directories(shots);
        const std::string path = e2e::write_script(dir.path().string(), story_card_pads());
        char shot[32];
        std::snprintf(shot, sizeof shot, "/frame_%06d.png", CARD_CREDITS_FRAME);
        const std::string out = (dir.path() / "out.txt").string();
        const e2e::run_result r = e2e::run_shell(
            "KOVIR_GS_THREADS=1 " + std::string(KOVIR_BINARY) +
            " --disc " KOVIR_DEMO_DISC
            " --headless --seed 7 --trace-modes --frames 1000000 --card " +
            cards.string() + " --input " + path + " --shots " + shots.string() + " --shot-frames " +
            std::to_string(CARD_CREDITS_FRAME) + " >" + out + " 2>&1 & pid=$!; i=0; " +
            "while [ ! -f '" + shots.string() + shot + "' ] && [ $i -lt 6000 ]; do sleep 0.05; " +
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
// With no card the play points start at none, so the two numbers are one:
// the same five digits (the floor's score is over 10000) on both lines.
constexpr int TALK_TYPED_FRAME = frame_after_demo(1727 + REPLAY + 240);

TEST(StoryEndToEnd, TheEndingTellsThePointsEarnedInEveryLanguage) {
    struct language {
        const char* name;
        const char* accept;
    };
    const language languages[] = {{"en", "cross"}, {"de", "cross"}, {"fr", "cross"},
                                  {"es", "cross"}, {"it", "cross"}, {"ja", "circle"}};
    auto red = [](u8 r, u8 g, u8 b) { return r > 200 && r - g > 30 && r - b > 30; };
    // Three runs at a time.
    auto talk = [red](const language& l) {
        test_support::temp_dir dir;
        const std::string pads = e2e::road::to_the_selection_menu(l.accept) +
                                 std::to_string(SELECT_DOWN_TICK) + " 0 down\n+2 0\n" +
                                 std::to_string(SELECT_START_TICK) + " 0 start\n+2 0\n" +
                                 std::to_string(STORY_PLAY_TICK) + " 0 ly=-128\n" +
                                 std::to_string(STICK_RELEASE_TICK) + " 0\n";
        const std::string path = e2e::write_script(dir.path().string(), pads);
        const std::string shots = (dir.path() / "shots").string();
        std::filesystem::create_directories(shots);
        e2e::run_result r =
            e2e::run_kovir("--disc " KOVIR_DEMO_DISC " --headless --no-card --seed 7 --language " +
                           std::string(l.name) + " --frames " +
                           std::to_string(TALK_TYPED_FRAME + 1) + " --input " + path + " --shots " +
                           shots + " --shot-frames " + std::to_string(TALK_TYPED_FRAME));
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
        runs.push_back(std::async(std::launch::async, talk, languages[i]));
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
        if (i + 1 < runs.size())
            for (size_t g = 0; g < 5; ++g)
                EXPECT_LE(std::abs(int(lines[1][g]) - int(lines[0][g])), 1) << g;
    }
}

} // namespace
