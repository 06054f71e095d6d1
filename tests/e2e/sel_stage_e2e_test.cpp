// The stage behind the selection menu, end to end (--trace-cameras,
// --trace-info): the menu comes up over the Beginner course's first floor
// in the jungle, filmed by the stage preview camera, which holds its
// opening view until its timer runs out and then cuts to a shot of its own;
// the cursor resting on STORY MODE puts that row's stage up, cutting straight
// to a shot, and on PARTY GAMES the billiard hall's. The menu reads over it
// all: its panel, its rows and the how-to line on its dark band.
#include "e2e/e2e_road.h"
#include "e2e/e2e_run.h"
#include "support/test_support.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

// A namespace of its own: the end-to-end tests are built together.
namespace sel_stage {

using e2e::press;
using e2e::road::after_demo;
using e2e::road::frame_of;

struct shot {
    unsigned tick = 0;
    int camera = 0, mode = 0;
    double eye[3] = {};
};

std::vector<shot> camera_zero(const std::string& output) {
    std::vector<shot> out;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        shot s;
        double look[3];
        if (std::sscanf(line.c_str(),
                        "kovir: tick %u camera %d mode %d eye %lf %lf %lf look %lf %lf %lf",
                        &s.tick, &s.camera, &s.mode, &s.eye[0], &s.eye[1], &s.eye[2], &look[0],
                        &look[1], &look[2]) == 9 &&
            s.camera == 0)
            out.push_back(s);
    }
    return out;
}

// The ticks at which the stage id changed to `stage` (--trace-info).
std::vector<unsigned> stage_ticks(const std::string& output, int stage) {
    std::vector<unsigned> out;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        unsigned tick = 0;
        int id = -1;
        if (std::sscanf(line.c_str(), "kovir: tick %u info stage %d", &tick, &id) == 2 &&
            id == stage)
            out.push_back(tick);
    }
    return out;
}

double apart(const double a[3], const double b[3]) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                     (a[2] - b[2]) * (a[2] - b[2]));
}

// The preview's opening view: its eye before any sway.
constexpr double OPENING_EYE[3] = {-75.424, 24.188, 94.232};

// One pad: the games screen comes up on NORMAL GAME. It stays there past
// the preview's first cut (its timer is 600 to 1200 ticks), then down to
// STORY MODE, and two more downs to PARTY GAMES.
constexpr int STORY_DOWN = after_demo(1450);
constexpr int PARTY_DOWN = after_demo(1550);
constexpr int END = after_demo(1700);

TEST(SelStageEndToEnd, AStageStandsBehindTheMenuItsCameraCutsAndTheCursorChangesIt) {
    std::string pads = e2e::road::to_the_selection_menu();
    pads += press(unsigned(STORY_DOWN), 0, "down");
    pads += press(unsigned(PARTY_DOWN), 0, "down");
    pads += press(unsigned(PARTY_DOWN + 8), 0, "down");
    const int normal_frame = int(frame_of(unsigned(after_demo(300))));
    const int party_frame = int(frame_of(unsigned(END - 10)));
    test_support::temp_dir shots;
    const e2e::traced_run r = e2e::play(pads, int(frame_of(unsigned(END))),
                                        {normal_frame, party_frame}, shots,
                                        " --trace-cameras --trace-info");
    ASSERT_EQ(r.result.exit_code, 0) << r.result.output;
    const std::vector<unsigned> menu = e2e::ticks_of(r.trace, "SMD_SEL_NGC_MAIN");
    ASSERT_FALSE(menu.empty());

    // The stages put up: the course's first floor as the menu comes up,
    // STORY MODE's once the cursor rested on it, then the billiard hall.
    const std::vector<unsigned> course = stage_ticks(r.result.output, 201);
    const std::vector<unsigned> story = stage_ticks(r.result.output, 121);
    const std::vector<unsigned> hall = stage_ticks(r.result.output, 160);
    ASSERT_EQ(course.size(), 1u);
    ASSERT_EQ(story.size(), 1u);
    ASSERT_EQ(hall.size(), 1u);
    EXPECT_LE(course[0], menu[0] + 1);
    EXPECT_GT(story[0], unsigned(STORY_DOWN) + 15);
    EXPECT_LT(story[0], unsigned(STORY_DOWN) + 30);
    EXPECT_GT(hall[0], unsigned(PARTY_DOWN) + 15);

    // Camera 0 films in the preview's mode; the opening view holds (only
    // swaying) until the timer cuts to a shot far from it.
    const std::vector<shot> cam = camera_zero(r.result.output);
    unsigned first = 0, cut = 0;
    double opening_reach = 0;
    for (size_t i = 1; i < cam.size(); ++i) {
        if (cam[i].tick < course[0] || cam[i].tick >= story[0]) continue;
        EXPECT_EQ(cam[i].mode, cam[i].tick == course[0] ? 80 : 81) << cam[i].tick;
        if (cam[i].mode != 81) continue;
        if (!first) first = cam[i].tick;
        if (!cut && cam[i - 1].mode == 81 && apart(cam[i].eye, cam[i - 1].eye) > 3.0)
            cut = cam[i].tick;
        if (!cut) opening_reach = std::max(opening_reach, apart(cam[i].eye, OPENING_EYE));
    }
    // The sway drifts the opening view a few units, no more.
    EXPECT_LT(opening_reach, 10.0);
    ASSERT_NE(first, 0u);
    ASSERT_NE(cut, 0u) << "the opening view never cut to a shot";
    EXPECT_GE(cut, first + 600);
    EXPECT_LE(cut, first + 1201);

    // A stage the cursor changes to opens on a shot of its own at once.
    bool story_shot = false;
    for (const shot& s : cam)
        if (s.tick == story[0] + 2) {
            story_shot = true;
            EXPECT_EQ(s.mode, 81);
            EXPECT_GT(apart(s.eye, OPENING_EYE), 20.0);
        }
    EXPECT_TRUE(story_shot);

    // Left and right of the panel (x < 80, x >= 560) the stage shows: the
    // jungle's green backdrop behind NORMAL GAME, the billiard hall's warm
    // one behind PARTY GAMES; the old menu showed black there.
    const auto green = [](int R, int G, int B) { return G > R + 40 && G > B + 40; };
    const auto warm = [](int R, int G, int B) { return R > G + 20 && G > B + 20; };
    const auto margins = [&](int frame, auto test) {
        return e2e::count_pixels(r.shots, frame, 0, 80, 70, 420, test) +
               e2e::count_pixels(r.shots, frame, 570, 80, 640, 420, test);
    };
    const int margin_pixels = 2 * 70 * 340;
    EXPECT_GT(margins(normal_frame, green), margin_pixels / 2);
    EXPECT_EQ(margins(normal_frame, warm), 0);
    EXPECT_GT(margins(party_frame, warm), margin_pixels / 2);
    EXPECT_EQ(margins(party_frame, green), 0);

    // The menu reads over it: the title white on the panel, the cursor's
    // row yellow, and the how-to line white on its dark band under the
    // panel, where the stage would otherwise show through.
    const auto white = [](int R, int G, int B) { return R > 150 && G > 150 && B > 150; };
    const auto yellow = [](int R, int G, int B) { return R > 110 && G > 110 && B < 60; };
    // A bright pixel that is not the letters' white or grey: the stage.
    const auto bright_colour = [](int R, int G, int B) {
        return std::max({R, G, B}) > 110 && std::max({R, G, B}) - std::min({R, G, B}) > 40;
    };
    for (int frame : {normal_frame, party_frame}) {
        SCOPED_TRACE(frame);
        EXPECT_GT(e2e::count_pixels(r.shots, frame, 150, 88, 490, 112, white), 300);
        EXPECT_GT(e2e::count_pixels(r.shots, frame, 150, 160, 490, 400, yellow), 200);
    }
    // NORMAL GAME has how-to pages; the line saying so stands under the panel.
    const int line_white = e2e::count_pixels(r.shots, normal_frame, 250, 436, 390, 456, white);
    EXPECT_GT(line_white, 150);
    // Around the letters the band is dark: no bright colour of the stage.
    EXPECT_EQ(e2e::count_pixels(r.shots, normal_frame, 250, 438, 390, 455, bright_colour), 0);
    EXPECT_GT(e2e::count_pixels(r.shots, normal_frame, 250, 462, 390, 480, bright_colour), 1000);
}

} // namespace sel_stage
