// The attract loop end to end: the game boots the demo disc headless, runs
// its pages in order with their timings (read from --trace-modes), shows them
// in their colours, and Start on the title leads to the selection mode.
#include "e2e/e2e_road.h"
#include "e2e/e2e_run.h"
#include "replay/replay_writer.h"
#include "sfd/sfd_demo.h"
#include "support/test_support.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <future>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

using e2e::road::after_demo;
using e2e::road::frame_after_demo;

using e2e::mode_change;
using e2e::pixel_of;
using e2e::trace_of;

std::string script(const test_support::temp_dir& dir, const std::string& text) {
    return e2e::write_script(dir.path().string(), text);
}

// The tick of the first change to sub after index from; -1 when none.
long first_at(const std::vector<mode_change>& t, const std::string& sub, size_t* from) {
    for (size_t i = *from; i < t.size(); ++i)
        if (t[i].sub_mode == sub) {
            *from = i + 1;
            return long(t[i].tick);
        }
    return -1;
}

// Start during the attract movie ends the demo.
constexpr unsigned DEMO_PRESS = e2e::road::MOVIE_START_TICK;
const std::string END_THE_DEMO = "0 0\n" + std::to_string(DEMO_PRESS) + " 0 start\n+2 0\n";
// Start on the controls screen starts the title, 30 ticks on.
constexpr unsigned CONTROLS_PRESS = after_demo(1500);
// The controls screen comes after the demo's end, the title's transition and
// the title (the test reads its tick from the trace; this only says which
// frames to write).
constexpr unsigned CONTROLS_TICK = DEMO_PRESS + 64 + 1200;

// A frame of the title.
constexpr int TITLE_FRAME = frame_after_demo(477);

// Frame n holds the picture drawn after tick 2n - 23; the frame a few ticks
// after a tick is safely past it.
int frame_after(long tick) {
    return int(tick + 23) / 2 + 4;
}

// The frames a few ticks either side of frame_after(tick), for --shot-frames.
std::string frames_near(long tick) {
    return std::to_string(frame_after(tick - 40)) + "-" + std::to_string(frame_after(tick + 40));
}

// Pixels of a box of a frame that pass a test.
template <class F>
int count_pixels(const std::string& dir, int frame, unsigned x0, unsigned y0, unsigned x1,
                 unsigned y1, F test) {
    unsigned w = 0, h = 0;
    const std::vector<u8> rgba = e2e::frame_rgba(dir, frame, &w, &h);
    int n = 0;
    for (unsigned y = y0; y < y1 && y < h; ++y)
        for (unsigned x = x0; x < x1 && x < w; ++x) {
            const u8* p = &rgba[(y * w + x) * 4];
            if (test(p[0], p[1], p[2])) ++n;
        }
    return n;
}

TEST(AttractEndToEnd, ThePagesRunInOrderWithTheirTimings) {
    test_support::temp_dir dir;
    test_support::temp_dir shots;
    const std::string pads =
        script(dir, END_THE_DEMO + std::to_string(CONTROLS_PRESS) + " 0 start\n+2 0\n");
    const e2e::run_result r = e2e::run_kovir("--disc " KOVIR_DEMO_DISC " --headless --frames " +
                                             std::to_string(frame_after_demo(1537)) + " "
                                             "--trace-modes --input " +
                                             pads + " --shots " + shots.path().string() +
                                             " --shot-frames 14," + std::to_string(TITLE_FRAME) + "," +
                                             frames_near(CONTROLS_TICK + 100) + "," +
                                             frames_near(CONTROLS_TICK + 160));
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const std::vector<mode_change> t = trace_of(r.output);

    std::vector<std::string> order;
    for (const mode_change& c : t) {
        EXPECT_EQ(c.main_mode, "MD_ADV") << c.tick;
        order.push_back(c.sub_mode);
    }
    const std::vector<std::string> expected = {
        "SMD_ADV_FIRST_LOGO_INIT", "SMD_ADV_FIRST_LOGO_MAIN", "SMD_ADV_DEMO_INIT",
        "SMD_ADV_DEMO_MAIN",       "SMD_ADV_MOVIE_RETURN",    "SMD_ADV_TITLE_INIT",
        "SMD_ADV_TITLE_MAIN",      "SMD_ADV_INFO_INIT",       "SMD_ADV_INFO_MAIN",
        "SMD_ADV_TITLE_INIT",      "SMD_ADV_TITLE_MAIN",
    };
    ASSERT_EQ(order, expected) << r.output;

    size_t at = 0;
    const long lead_in = first_at(t, "SMD_ADV_FIRST_LOGO_MAIN", &at);
    const long demo = first_at(t, "SMD_ADV_DEMO_MAIN", &at);
    const long demo_over = first_at(t, "SMD_ADV_MOVIE_RETURN", &at);
    const long title = first_at(t, "SMD_ADV_TITLE_MAIN", &at);
    const long controls = first_at(t, "SMD_ADV_INFO_INIT", &at);
    const long title_again = first_at(t, "SMD_ADV_TITLE_INIT", &at);
    EXPECT_EQ(demo - 1 - lead_in, 60);  // the lead-in
    EXPECT_GT(demo, 0);
    EXPECT_EQ(demo_over, long(DEMO_PRESS) + 61); // Start ends the demo, then 60 ticks
    EXPECT_EQ(title - demo_over, 3);    // a title transition of one tick
    EXPECT_EQ(controls - title, 1200);  // the title
    // Start on the controls screen: the title 30 ticks later.
    EXPECT_EQ(title_again, long(CONTROLS_PRESS) + 31);

    // The pictures: the lead-in's orange, the title on black.
    const std::string dir_shots = shots.path().string();
    const e2e::pixel lead = pixel_of(dir_shots, 14, 20, 240);
    EXPECT_GT(lead.r, 200);
    EXPECT_GT(lead.g, 140);
    EXPECT_LT(lead.b, 60);
    const e2e::pixel title_corner = pixel_of(dir_shots, TITLE_FRAME, 20, 240);
    EXPECT_LT(title_corner.r + title_corner.g + title_corner.b, 30);
    const e2e::pixel title_sky = pixel_of(dir_shots, TITLE_FRAME, 100, 200);
    EXPECT_GT(title_sky.b, title_sky.r + 60);

    // The controls screen: the minimap's dark disc fills the lower-right
    // corner once open, and the first line's dark letters stand in the
    // window at the middle, over the bright floor.
    auto disc = [](u8 r, u8 g, u8 b) { return r < 60 && g < 80 && b > r + 15; };
    EXPECT_GT(count_pixels(dir_shots, frame_after(controls + 100), 600, 440, 640, 480, disc), 800);
    const int line_frame = frame_after(controls + 160);
    auto ink = [](u8 r, u8 g, u8 b) { return r + g + b < 150; };
    EXPECT_GT(count_pixels(dir_shots, line_frame, 170, 186, 450, 212, ink), 60);
    e2e::check_frame_golden(dir_shots, line_frame, 120, 160, 520, 240, "controls_first_line");
}

// Left alone, the controls screen lasts 4300 ticks less the 183 cut, then
// the game-ready step shows one of the disc's demo replays. All along, the
// ball stays on its floor: the camera behind it shows the stage, never the
// sky's white void a ball fallen off the floor leaves the view in (where the
// ball used to roll off the floor some 870 ticks in, and on).
TEST(AttractEndToEnd, TheControlsScreenRunsItsLengthThenAReplayShowing) {
    test_support::temp_dir dir;
    test_support::temp_dir shots;
    const int on_the_floor[] = {frame_after(CONTROLS_TICK + 1000), frame_after(CONTROLS_TICK + 1800),
                                frame_after(CONTROLS_TICK + 2800), frame_after(CONTROLS_TICK + 3600)};
    std::string frames;
    for (int f : on_the_floor)
        frames += (frames.empty() ? "" : ",") + std::to_string(f);
    const e2e::run_result r =
        e2e::run_kovir("--disc " KOVIR_DEMO_DISC " --headless --seed 1 --frames " +
                       std::to_string(frame_after_demo(5417)) + " --trace-modes --input " +
                       script(dir, END_THE_DEMO) + " --shots " + shots.path().string() +
                       " --shot-frames " + frames);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const std::vector<mode_change> t = trace_of(r.output);
    size_t at = 0;
    const long controls = first_at(t, "SMD_ADV_INFO_MAIN", &at);
    const long ready = first_at(t, "SMD_ADV_GAME_READY_INIT", &at);
    const long showing = first_at(t, "SMD_ADV_GAME_READY_MAIN", &at);
    ASSERT_GT(controls, 0) << r.output;
    EXPECT_EQ(ready - controls, 4300 - 183);
    EXPECT_EQ(showing, ready + 1);

    // The white void is near-white over four fifths of the picture; the
    // stage, its walls and the jungle round it leave well under a tenth so.
    auto white = [](u8 red, u8 green, u8 blue) { return red > 235 && green > 235 && blue > 235; };
    for (int f : on_the_floor)
        EXPECT_LT(count_pixels(shots.path().string(), f, 0, 0, 640, 480, white), 640 * 480 / 4)
            << "frame " << f;
}

// The first Start meets a fresh, empty card: the start-up load finds no saved
// game, so the save question; YES writes the system save, A on "saved", and
// the selection mode.
TEST(AttractEndToEnd, TheFirstStartSavesOnAnEmptyCardAndReachesTheSelectionMode) {
    test_support::temp_dir dir;
    // The load ends 168 ticks after Start on the demo, the title's question
    // shows from 169, "saved" from 307.
    const std::string pads = script(dir, e2e::road::to_the_selection_menu_saving());
    const std::string cards = (dir.path() / "cards").string();
    const e2e::run_result r =
        e2e::run_kovir("--disc " KOVIR_DEMO_DISC " --headless --frames " + std::to_string(frame_after_demo(417)) +
                       " --trace-modes --trace-card --card " + cards + " --input " + pads);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    std::vector<int> steps;
    std::istringstream in(r.output);
    for (std::string line; std::getline(in, line);) {
        unsigned tick = 0;
        int phase = 0, step = 0;
        if (std::sscanf(line.c_str(), "kovir: tick %u card phase %d step %d", &tick, &phase,
                        &step) == 3)
            steps.push_back(step);
    }
    // The title asked "save?" itself: the job writes without its question 3.
    EXPECT_EQ(steps, (std::vector<int>{14, 15, 10, 18, 32, 20, 9, 23, 24, 25, 28, 8, 40, 35}))
        << r.output;
    EXPECT_NE(r.output.find("card end result 1 has-result 1 crc "), std::string::npos) << r.output;
    const std::vector<mode_change> t = trace_of(r.output);
    size_t at = 0;
    const long start = first_at(t, "SMD_ADV_START_INIT", &at);
    const long selection = first_at(t, "SMD_SEL_NGC_INIT", &at);
    EXPECT_EQ(start, long(e2e::road::TITLE_START_TICK));
    // A on "saved" ends the job, then the 30-tick fade.
    EXPECT_GT(selection, long(e2e::road::FRESH_CARD_SAVED_TICK) + 30);
    EXPECT_LT(selection, long(e2e::road::FRESH_CARD_SAVED_TICK) + 60);

    const std::filesystem::path save =
        std::filesystem::path(cards) / "card0" / "KOVIR-000000QKSYSTEM";
    EXPECT_EQ(std::filesystem::file_size(save / "KOVIR-000000QKSYSTEM"), 16384u);
    EXPECT_EQ(std::filesystem::file_size(save / "gamedata.ico"), 67672u);
    EXPECT_EQ(std::filesystem::file_size(save / "icon.sys"), 964u);
}

TEST(AttractEndToEnd, WithoutACardTheNoticeWaitsForA) {
    test_support::temp_dir dir;
    // X looks for the card again; nothing presses A.
    const std::string pads =
        script(dir, END_THE_DEMO + std::to_string(e2e::road::TITLE_START_TICK) +
                        " 0 start\n+2 0\n+40 0 square\n+2 0\n");
    const e2e::run_result r =
        e2e::run_kovir("--disc " KOVIR_DEMO_DISC " --headless --frames " +
                       std::to_string(frame_after_demo(277)) + " --input " + pads);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    EXPECT_NE(r.output.find("mode MD_ADV sub-mode SMD_ADV_START_MAIN\n"), std::string::npos)
        << r.output;
}

} // namespace

namespace {

// Left alone from boot the loop runs the first logo, the demo to its own end,
// the attract movie page (an author scene over its movie), the title, the
// controls screen, and then a showing of one of the disc's
// demo replays: the ball goes where the file's frames put it, bit for bit,
// and a second run shows the same. The "RANKING" board opens over the
// showing, slides away under the "REPLAY" banner, and the loop starts again
// with the logos.
//
// Frames of the showing before the board, of the open board, and of the
// banner once the rows are gone (the ticks are checked from the trace).
constexpr int SHOWING_PLAY_FRAME = 4086, SHOWING_BOARD_FRAME = 4251, SHOWING_BANNER_FRAME = 4366;

// The demo's close (TheDemoClosesInABananasOutline, below): a frame before
// the mask, the banana held, closed, the last of the demo's frames and the
// next page loaded by; every frame from the held banana to three seconds
// (two ticks a frame at 50 ticks a second) after the close, and every tenth
// before it.
constexpr int BANANA_BEFORE = 1010, BANANA_HELD = 1040, BANANA_CLOSED = 1070, BANANA_LAST = 1096,
              BANANA_LOADS_BY = 1100;
constexpr int BANANA_BLACK_AT_MOST = 75;
constexpr int BANANA_WATCHED_TO = BANANA_CLOSED + BANANA_BLACK_AT_MOST;
std::vector<int> banana_sparse() {
    std::vector<int> sparse;
    for (int f = 1020; f < BANANA_LAST; f += 10)
        sparse.push_back(f);
    sparse.push_back(BANANA_LAST);
    return sparse;
}

// The loop left alone from boot (no card, seed 7) until the logos come again
// after the showing's boards, played once for the tests that read it: its
// mode, replay and music traces, the frames above, and a second run of the
// same without pictures, played beside it.
struct left_alone_run {
    test_support::temp_dir shots;
    e2e::run_result r, again;
};
const left_alone_run& the_left_alone_run() {
    static left_alone_run l;
    static const bool ran = [] {
        const std::string args = "--disc " KOVIR_DEMO_DISC
                                 " --headless --no-card --seed 7 --frames 5406 --trace-modes"
                                 " --trace-replay --trace-music";
        auto second = std::async(std::launch::async, [args] { return e2e::run_kovir(args); });
        std::string frames = std::to_string(BANANA_BEFORE);
        for (int f : banana_sparse())
            frames += "," + std::to_string(f);
        frames += "," + std::to_string(BANANA_HELD) + "-" + std::to_string(BANANA_WATCHED_TO);
        l.r = e2e::run_kovir(args + " --shots " + l.shots.path().string() + " --shot-frames " +
                             frames + "," + std::to_string(SHOWING_PLAY_FRAME) + "," +
                             std::to_string(SHOWING_BOARD_FRAME) + "," + std::to_string(SHOWING_BANNER_FRAME));
        l.again = second.get();
        return true;
    }();
    (void)ran;
    return l;
}

TEST(AttractEndToEnd, LeftAloneTheLoopShowsADemoReplayAsRecorded) {
    const left_alone_run& l = the_left_alone_run();
    const e2e::run_result& r = l.r;
    const test_support::temp_dir& shots = l.shots;
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const std::vector<mode_change> t = trace_of(r.output);
    std::vector<std::string> order;
    for (const mode_change& c : t)
        order.push_back(c.sub_mode);
    const std::vector<std::string> expected = {
        "SMD_ADV_FIRST_LOGO_INIT", "SMD_ADV_FIRST_LOGO_MAIN", "SMD_ADV_DEMO_INIT",
        "SMD_ADV_DEMO_MAIN",       "SMD_ADV_MOVIE_INIT",      "SMD_AUTHOR_PLAY_INIT",
        "SMD_AUTHOR_PLAY_MAIN",    "SMD_ADV_MOVIE_RETURN",    "SMD_ADV_TITLE_INIT",
        "SMD_ADV_TITLE_MAIN",      "SMD_ADV_INFO_INIT",       "SMD_ADV_INFO_MAIN",
        "SMD_ADV_GAME_READY_INIT", "SMD_ADV_GAME_READY_MAIN", "SMD_ADV_GAME_PLAY_INIT",
        "SMD_ADV_GAME_PLAY_MAIN",  "SMD_ADV_RANKING_INIT",    "SMD_ADV_RANKING_MAIN",
        "SMD_ADV_LOGO_INIT",       "SMD_ADV_LOGO_MAIN",
    };
    ASSERT_EQ(order, expected) << r.output;
    // The demo's, the title's, the information page's and the showing's
    // tunes are on the disc.
    EXPECT_EQ(e2e::music_without_file(r.output), "");
    size_t at = 0;
    const long demo = first_at(t, "SMD_ADV_DEMO_MAIN", &at);
    const long movie = first_at(t, "SMD_ADV_MOVIE_INIT", &at);
    // The demo lasts as long as its movie (two ticks a picture, give or
    // take the ticks the player takes to start and to report its end), then
    // the 60-tick wait.
    EXPECT_NEAR(movie - demo, 2 * long(SFD_DEMO_FRAMES) + 60, 4);
    const long ranking = first_at(t, "SMD_ADV_RANKING_MAIN", &at);
    const long logos = first_at(t, "SMD_ADV_LOGO_INIT", &at);
    // The board's timeline runs down from 2520 to 0.
    EXPECT_EQ(logos - ranking, 2520);
    // The chosen frames (frame n holds the picture after tick 2n - 23): one
    // before the board, the board open (its rows in after the 90-tick first
    // wait, not yet sliding out at timer 2160), the banner once glided in.
    const auto tick_of = [](int frame) { return long(2 * frame - 23); };
    EXPECT_LT(tick_of(SHOWING_PLAY_FRAME), ranking);
    EXPECT_GE(tick_of(SHOWING_BOARD_FRAME), ranking + 200);
    EXPECT_LT(tick_of(SHOWING_BOARD_FRAME), ranking + 360);
    EXPECT_GE(tick_of(SHOWING_BANNER_FRAME), ranking + 360 + 60);

    // White digits in the score column of each of the board's five rows
    // (rows 62 apart from y 100), none before the board; the banner's light
    // grey "REPLAY" at the top left, where the open board shows nothing.
    const std::string dir = shots.path().string();
    const auto white = [](u8 r8, u8 g8, u8 b8) { return r8 >= 220 && g8 >= 220 && b8 >= 220; };
    const auto light_grey = [](u8 r8, u8 g8, u8 b8) {
        const int lo = std::min({r8, g8, b8}), hi = std::max({r8, g8, b8});
        return lo >= 150 && hi - lo <= 40;
    };
    for (int row = 0; row < 5; ++row) {
        const unsigned y0 = 100 + 62 * unsigned(row);
        EXPECT_GT(count_pixels(dir, SHOWING_BOARD_FRAME, 400, y0, 530, y0 + 30, white), 60) << "row " << row;
        EXPECT_EQ(count_pixels(dir, SHOWING_PLAY_FRAME, 400, y0, 530, y0 + 30, white), 0) << "row " << row;
    }
    EXPECT_GT(count_pixels(dir, SHOWING_BANNER_FRAME, 5, 5, 80, 22, light_grey), 20);
    EXPECT_EQ(count_pixels(dir, SHOWING_BOARD_FRAME, 5, 5, 80, 22, light_grey), 0);

    // The first showing's positions, whole ticks back from the newest frame, against
    // the demo files' frames (each file whole: the newest frame is its last).
    struct shown {
        float position;
        u32 ball[3];
    };
    std::vector<shown> lines;
    std::istringstream in(r.output);
    for (std::string line; std::getline(in, line);) {
        unsigned tick = 0, p = 0;
        int slot = -1;
        shown s{};
        if (std::sscanf(line.c_str(), "kovir: tick %u replay slot %d position %x ball %x %x %x",
                        &tick, &slot, &p, &s.ball[0], &s.ball[1], &s.ball[2]) != 6)
            continue;
        // Under the board other replays are shown: the first showing is checked.
        if (long(tick) >= ranking) continue;
        std::memcpy(&s.position, &p, 4);
        lines.push_back(s);
    }
    ASSERT_GT(lines.size(), 60u) << r.output;
    int matching_files = 0;
    for (const replay_demo_file& f : replay_demo_files()) {
        replay_desc d;
        std::string why;
        ASSERT_TRUE(replay_read(f.bytes, &d, &why)) << f.name << ": " << why;
        bool all = true;
        for (const shown& s : lines) {
            const long k = long(d.ball.size()) - 1 - long(s.position);
            if (s.position != float(long(s.position)) || k < 0 ||
                std::memcmp(d.ball[size_t(k)].position, s.ball, 12) != 0) {
                all = false;
                break;
            }
        }
        matching_files += all;
    }
    EXPECT_EQ(matching_files, 1);

    const e2e::run_result& again = l.again;
    ASSERT_EQ(again.exit_code, 0);
    EXPECT_EQ(again.output, r.output);
}

// Left alone, the demo shows its spoken line from mode tick 60 to 280: white
// at half strength at (80, 80) in the 24-dot font, the speaker's name below
// it at 0.8 of that size, nothing else over the sky.
TEST(AttractEndToEnd, TheDemoShowsItsSpokenLineAtTheTopLeft) {
    constexpr int LINE_FRAME = 150;
    test_support::temp_dir shots;
    const e2e::run_result r =
        e2e::run_kovir("--disc " KOVIR_DEMO_DISC " --headless --no-card --frames " + std::to_string(LINE_FRAME + 1) +
                       " --shots " + shots.path().string() + " --shot-frames " + std::to_string(LINE_FRAME));
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const std::string dir = shots.path().string();
    // Text lifts the sky toward white, at most half way; the sky's colour of
    // each row is read at the left edge, where no text stands.
    unsigned w = 0, h = 0;
    const std::vector<u8> rgba = e2e::frame_rgba(dir, LINE_FRAME, &w, &h);
    ASSERT_EQ(w, 640u);
    auto at = [&](unsigned x, unsigned y) { return &rgba[(size_t(y) * w + x) * 4]; };
    auto lifted_in = [&](unsigned x0, unsigned y0, unsigned x1, unsigned y1, int* over_half) {
        int n = 0;
        for (unsigned y = y0; y < y1; ++y) {
            const u8* sky = at(10, y);
            for (unsigned x = x0; x < x1; ++x) {
                const u8* p = at(x, y);
                if (p[0] < sky[0] + 24 || p[1] < sky[1] + 16 || p[2] < sky[2]) continue;
                ++n;
                if (p[0] > sky[0] + (255 - sky[0]) / 2 + 6) ++*over_half;
            }
        }
        return n;
    };
    int over_half = 0;
    // "I really love bananas!": 22 cells of 24 dots from x 80.
    EXPECT_GT(lifted_in(80, 80, 608, 106, &over_half), 400);
    // "KOLO" at 0.8: four cells of 19.2 dots, 28 lower.
    EXPECT_GT(lifted_in(80, 108, 158, 130, &over_half), 80);
    EXPECT_EQ(over_half, 0) << "the line is drawn at half strength";
    // Nothing left of, above, right of or below the two lines.
    EXPECT_EQ(lifted_in(14, 60, 78, 140, &over_half) + lifted_in(78, 50, 640, 78, &over_half) +
                  lifted_in(612, 78, 640, 140, &over_half) + lifted_in(160, 108, 640, 140, &over_half),
              0);
    e2e::check_frame_golden(dir, LINE_FRAME, 70, 70, 620, 140, "demo_spoken_line");
}

} // namespace

// Left alone, the demo closes in the outline of a banana: a black sheet
// covers the screen but for a window of the banana's shape, which settles
// at 1.5 times its 64 x 64 picture (96 x 96 about the centre, from frame
// 1031 to 1053) and then shrinks to nothing; the demo's movie ends then, and
// the sheet stays black only through the demo's fade-out and the wait after
// it: the next page shows within three seconds of the window's closing.
// Never a white screen. Over the covered screen the LOADING picture shows
// only once the next page loads (in the frames after 1096), not while the
// cover merely waits.
// The loop left alone from boot is played once (the_left_alone_run): its
// first frames are the demo's.
TEST(AttractEndToEnd, TheDemoClosesInABananasOutline) {
    constexpr int BEFORE = BANANA_BEFORE, HELD = BANANA_HELD, CLOSED = BANANA_CLOSED,
                  LAST = BANANA_LAST, LOADS_BY = BANANA_LOADS_BY;
    constexpr int BLACK_AT_MOST = BANANA_BLACK_AT_MOST;
    constexpr int WATCHED_TO = BANANA_WATCHED_TO;
    const std::vector<int> sparse = banana_sparse();
    const left_alone_run& l = the_left_alone_run();
    const e2e::run_result& r = l.r;
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const std::string dir = l.shots.path().string();
    const auto near_white = [](u8 r8, u8 g8, u8 b8) { return r8 >= 200 && g8 >= 200 && b8 >= 200; };
    const auto lit = [](u8 r8, u8 g8, u8 b8) { return std::max({r8, g8, b8}) > 24; };
    constexpr int SCREEN = 640 * 480;

    // Before the mask the demo's picture fills the screen.
    EXPECT_GT(count_pixels(dir, BEFORE, 0, 0, 640, 480, lit), SCREEN / 2);
    for (int f : sparse)
        EXPECT_LT(count_pixels(dir, f, 0, 0, 640, 480, near_white), SCREEN / 100) << "frame " << f;

    // Held: light only inside the banana's 96 x 96 box about (320, 240)
    // (give or take the pixel its rectangle rounds to): on its body's middle
    // line (picture (32, 38), and the points near both tips at (8, 24) and
    // (56, 24)), none just above or below the bend.
    const int in_box = count_pixels(dir, HELD, 271, 191, 370, 290, lit);
    EXPECT_GT(in_box, 1000);
    EXPECT_EQ(count_pixels(dir, HELD, 0, 0, 640, 480, lit), in_box);
    for (const auto& [x, y] : {std::pair{320u, 249u}, {284u, 228u}, {356u, 228u}}) {
        const e2e::pixel p = pixel_of(dir, HELD, x, y);
        EXPECT_GT(std::max({p.r, p.g, p.b}), 24) << x << ", " << y;
    }
    for (const auto& [x, y] : {std::pair{320u, 222u}, {320u, 275u}}) {
        const e2e::pixel p = pixel_of(dir, HELD, x, y);
        EXPECT_LT(std::max({p.r, p.g, p.b}), 8) << x << ", " << y;
    }
    // The window narrows from the screen's size to the held banana...
    int shown = SCREEN;
    for (int f = 1020; f <= HELD; f += 10) {
        const int n = count_pixels(dir, f, 0, 0, 640, 480, lit);
        EXPECT_LE(n, shown) << "frame " << f;
        shown = n;
    }
    // ... and closes: dark from then on, through the demo's fade-out and
    // the wait after it.
    for (int f : sparse) {
        if (f >= CLOSED) {
            EXPECT_EQ(count_pixels(dir, f, 0, 0, 640, 480, lit), 0) << "frame " << f;
        }
    }
    // The next page lights the screen soon after the window has closed.
    int closed = -1, next_page = -1;
    for (int f = HELD; f <= WATCHED_TO && next_page < 0; ++f) {
        const int n = count_pixels(dir, f, 0, 0, 640, 480, lit);
        if (closed < 0 && n == 0) closed = f;
        if (closed >= 0 && n > SCREEN / 2) next_page = f;
    }
    ASSERT_GT(closed, HELD);
    // It closes by shrinking, not by fading: the last light is a dot about
    // the centre, well inside the held banana's box.
    const int last_light = count_pixels(dir, closed - 1, 0, 0, 640, 480, lit);
    EXPECT_GT(last_light, 0);
    EXPECT_EQ(count_pixels(dir, closed - 1, 296, 216, 344, 264, lit), last_light);
    ASSERT_GT(next_page, 0) << "black from frame " << closed << " to " << WATCHED_TO;
    EXPECT_LE(next_page - closed, BLACK_AT_MOST) << "frames " << closed << " to " << next_page;
    // The LOADING picture: 44 x 24 about (480, 436), on one of the frames
    // of the next page's loading.
    int badge = 0;
    for (int f = LAST + 1; f <= LOADS_BY; ++f)
        badge = std::max(badge, count_pixels(dir, f, 456, 422, 505, 451, lit));
    EXPECT_GT(badge, 44 * 24 / 2);
}
