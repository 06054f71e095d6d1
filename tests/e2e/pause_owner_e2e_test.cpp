// Who holds the pause menu of a competition of three, end to end: the pad
// that pressed Start, or the pad pulled out (pad 0 out: pad 0, as no other
// pad reads without it), never a pad that did neither; the menu shows its
// owner's face and only its owner's A closes it. A joined pad already out
// when the floor begins holds the game as one pulled out in play does.
#include "e2e/e2e_road.h"
#include "e2e/e2e_run.h"
#include "support/test_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using e2e::press;
using e2e::road::frame_of;

// Three pads join (1P, 2P, 3P in the order of their Start) and 2P picks
// COMPETITION: its floor's title from tick 379, READY from 579, play from
// 730.
std::string pause_competition_of_three() {
    return "0 0\n0 1\n0 2\n" + press(140, 0, "start") + press(240, 0, "start") +
           press(307, 0, "cross") + press(352, 0, "start") + press(354, 1, "start") +
           press(356, 2, "start") + press(362, 1, "down") + press(366, 2, "cross") +
           press(378, 1, "cross");
}

// The menu's face stands at its top left, drawn half through the shade: 1P's
// ape brown (red over green over blue), 2P's pink (red and blue over
// green), 3P's yellow (red and green alike over blue).
enum class face { none, first, second, third };
face menu_owner_face(const std::string& dir, int frame) {
    const auto count = [&](auto test) {
        return e2e::count_pixels(dir, frame, 120, 130, 200, 215, test);
    };
    const int first = count([](u8 r, u8 g, u8 b) { return r > 100 && r > g + 15 && g > b + 10; });
    const int second = count([](u8 r, u8 g, u8 b) { return r > 100 && b > g + 20 && r > g + 20; });
    const int third =
        count([](u8 r, u8 g, u8 b) { return r > 100 && std::abs(r - g) < 15 && b + 30 < r; });
    const int most = std::max({first, second, third});
    if (most < 30) return face::none;
    return most == first ? face::first : most == second ? face::second : face::third;
}

// The menu's lit item (yellow letters on its panel).
int menu_lit_item(const std::string& dir, int frame) {
    return e2e::count_pixels(dir, frame, 200, 150, 440, 330, [](u8 r, u8 g, u8 b) {
        return r > 170 && std::abs(r - g) <= 30 && b <= 70;
    });
}

TEST(PauseOwnerEndToEnd, APulledPadTakesTheMenuAndOnlyItsOwnerClosesIt) {
    // 2P pauses at 700; pad 0 is pulled at 740 (every pad reads as out
    // until it is back at 800); 2P's and 3P's A change nothing; 1P's A,
    // back on its pad, continues.
    const std::string pads = pause_competition_of_three() + press(700, 1, "start") +
                             "740 0 unplug\n" + "800 0\n" + press(860, 1, "cross") +
                             press(900, 2, "cross") + press(940, 0, "cross");
    const int by_2p = frame_of(730), pulled = frame_of(770), back = frame_of(830),
              after_others = frame_of(930), continued = frame_of(990);
    test_support::temp_dir shots;
    const e2e::traced_run r =
        e2e::play(pads, continued + 1, {by_2p, pulled, back, after_others, continued}, shots);
    ASSERT_EQ(r.result.exit_code, 0) << r.result.output;
    ASSERT_EQ(e2e::ticks_of(r.trace, "SMD_GAME_PLAY_MAIN").size(), 1u) << r.result.output;
    EXPECT_EQ(menu_owner_face(r.shots, by_2p), face::second);
    for (int f : {pulled, back, after_others}) {
        SCOPED_TRACE(f);
        EXPECT_GT(menu_lit_item(r.shots, f), 150);
        EXPECT_EQ(menu_owner_face(r.shots, f), face::first);
    }
    EXPECT_LT(menu_lit_item(r.shots, continued), 20);
    EXPECT_EQ(menu_owner_face(r.shots, continued), face::none);
}

TEST(PauseOwnerEndToEnd, AJoinedPadOutBeforeTheFloorHoldsTheGameUntilItsOwnerIsBack) {
    // 2P's pad goes out in READY, after the floor's title, while the
    // floor's fade-in allows no pause: the menu opens once one may, 2P's;
    // 2P back and A continues.
    using e2e::road::TITLE_TICKS;
    const std::string pads = pause_competition_of_three() + std::to_string(400 + TITLE_TICKS) +
                             " 1 unplug\n" + std::to_string(600 + TITLE_TICKS) + " 1\n" +
                             press(640 + TITLE_TICKS, 1, "cross");
    const int held = frame_of(580 + TITLE_TICKS), continued = frame_of(700 + TITLE_TICKS),
              end = frame_of(760 + TITLE_TICKS);
    test_support::temp_dir shots;
    const e2e::traced_run r = e2e::play(pads, end + 1, {held, continued}, shots);
    ASSERT_EQ(r.result.exit_code, 0) << r.result.output;
    EXPECT_GT(menu_lit_item(r.shots, held), 150);
    EXPECT_EQ(menu_owner_face(r.shots, held), face::second);
    EXPECT_EQ(menu_owner_face(r.shots, continued), face::none);
    // The game's own clock stood while held, but the closing line says
    // where the run is: the script's tick (frame n is drawn after script
    // tick 2n - 23), the hold's ticks counted.
    const size_t at = r.result.output.rfind("kovir: frames ");
    ASSERT_NE(at, std::string::npos) << r.result.output;
    unsigned frames = 0, ticks = 0;
    ASSERT_EQ(
        std::sscanf(r.result.output.c_str() + at, "kovir: frames %u ticks %u", &frames, &ticks), 2);
    EXPECT_EQ(ticks, 2 * frames - 23) << r.result.output.substr(at);
}

} // namespace
