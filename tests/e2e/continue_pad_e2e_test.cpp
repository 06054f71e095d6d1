// The continue offer of a player whose pad is pulled out waits for it, as
// play does in the pause menu: its seconds stand while the pad is out and
// run on when it is back.
#include "e2e/e2e_road.h"
#include "e2e/e2e_run.h"
#include "support/test_support.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

// A namespace of its own: the end-to-end tests are built together.
namespace continue_pad {

using e2e::road::frame_of;

// Two players in turns, both holding the stick back from the first play:
// every attempt falls off, the turn passes, and each player's fifth fall
// brings that player's offer (1P's at 4066, 2P's at 5135 on this road: the
// floor's title stands before each player's first turn on it).
// Nobody answers either. The first counts out with its pad in; the
// second's pad is pulled 40 ticks into it and put back 600 ticks later.
TEST(ContinuePadEndToEnd, AnOfferWaitsWhileItsOwnersPadIsOut) {
    constexpr unsigned OFFERS[2] = {3666 + 2 * e2e::road::TITLE_TICKS,
                                     4735 + 2 * e2e::road::TITLE_TICKS};
    constexpr unsigned PULL = OFFERS[1] + 40, OUT_TICKS = 600;
    std::string pads = e2e::road::two_players_falling_in_turns();
    pads += std::to_string(PULL) + " 1 unplug\n" + std::to_string(PULL + OUT_TICKS) + " 1 ly=127\n";

    // The offer's ten seconds at 50 ticks a second; a pad put back is set up
    // again within a few ticks before the game reads it.
    constexpr unsigned COUNT = 500, SETUP_SLACK = 20;
    const unsigned last_over = OFFERS[1] + COUNT + OUT_TICKS + SETUP_SLACK;
    test_support::temp_dir dir;
    const e2e::run_result r = e2e::run_kovir(
        "--disc " KOVIR_DEMO_DISC " --headless --no-card --seed 7 --trace-modes --frames " +
        std::to_string(frame_of(last_over + 4)) + " --input " +
        e2e::write_script(dir.path().string(), pads));
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const std::vector<e2e::mode_change> trace = e2e::trace_of(r.output);
    const std::vector<unsigned> offers = e2e::ticks_of(trace, "SMD_GAME_CONTINUE_INIT");
    const std::vector<unsigned> overs = e2e::ticks_of(trace, "SMD_GAME_OVER_INIT");
    ASSERT_EQ(offers, (std::vector<unsigned>{OFFERS[0], OFFERS[1]})) << r.output;
    ASSERT_EQ(overs.size(), 2u) << r.output;

    struct offer_end {
        unsigned from, to; // the GAME OVER's tick
    };
    const offer_end ends[2] = {
        {OFFERS[0] + COUNT, OFFERS[0] + COUNT + 2},
        {OFFERS[1] + COUNT + OUT_TICKS, last_over},
    };
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(testing::Message() << "offer " << i + 1 << " at " << offers[size_t(i)]);
        EXPECT_GE(overs[size_t(i)], ends[i].from);
        EXPECT_LE(overs[size_t(i)], ends[i].to);
    }
}

} // namespace continue_pad
