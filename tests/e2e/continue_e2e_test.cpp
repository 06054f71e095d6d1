// The continue offer as a player meets it: a one-player game whose three
// lives are all lost on the first floor is offered a continue, with the
// floor's world still standing behind the words and the continues left of
// five under them; a continue taken and three more lives lost bring the
// offer back with one continue fewer.
#include "e2e/e2e_road.h"
#include "e2e/e2e_run.h"
#include "support/test_support.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace {

using e2e::road::frame_of;

// The stick held back from the first play rolls the ball off the floor at
// every attempt: a life is lost every 368 ticks.
constexpr unsigned PLAY_TICK = e2e::road::PLAY_TICK;
constexpr unsigned ATTEMPT_TICKS = 368;
constexpr unsigned FIRST_OFFER_TICK = PLAY_TICK + 3 * ATTEMPT_TICKS - 152;
// A on the first offer: YES, the cursor's place when it opens.
constexpr unsigned TAKE_TICK = FIRST_OFFER_TICK + 60;
constexpr unsigned SECOND_OFFER_TICK = TAKE_TICK + 3 * ATTEMPT_TICKS + 1;
// The words have faded in well within 45 ticks of the offer's opening.
constexpr unsigned SETTLED = 45;

struct offer_run {
    e2e::run_result result;
    std::vector<e2e::mode_change> trace;
    std::string shots;
};

offer_run play(const test_support::temp_dir& dir, const char* language) {
    const std::string pads = e2e::road::to_the_first_floor() + std::to_string(PLAY_TICK) +
                             " 0 ly=127\n" + std::to_string(TAKE_TICK) +
                             " 0 ly=127 cross\n+2 0 ly=127\n";
    const std::string script = e2e::write_script(dir.path().string(), pads);
    offer_run r;
    r.shots = (dir / "shots").string();
    std::filesystem::create_directories(r.shots);
    const unsigned first = frame_of(FIRST_OFFER_TICK + SETTLED);
    const unsigned second = frame_of(SECOND_OFFER_TICK + SETTLED);
    r.result = e2e::run_kovir(std::string("--disc " KOVIR_DEMO_DISC
                                          " --headless --no-card --seed 7 --trace-modes"
                                          " --language ") +
                              language + " --frames " + std::to_string(second + 2) + " --input " +
                              script + " --shots " + r.shots + " --shot-frames " +
                              std::to_string(first) + "," + std::to_string(second));
    r.trace = e2e::trace_of(r.result.output);
    return r;
}

std::vector<unsigned> offer_ticks(const std::vector<e2e::mode_change>& trace) {
    std::vector<unsigned> ticks;
    for (const e2e::mode_change& c : trace)
        if (c.sub_mode == "SMD_GAME_CONTINUE_INIT") ticks.push_back(c.tick);
    return ticks;
}

// The count's letters: its yellow (255, 200, 0), thin and outlined in
// black, so mostly a darker yellow over the green of the world; within the
// band below the title word.
bool count_ink(int r, int g, int b) {
    return r > 100 && b < 40 && r + 20 > g;
}
constexpr unsigned COUNT_Y0 = 76, COUNT_Y1 = 106;

// The ink of the count band as a mask, and the box that holds it.
struct ink_mask {
    std::vector<bool> ink;
    e2e::frame_region box;
    unsigned width = 0;
    bool at(unsigned x, unsigned y) const { return ink[y * width + x]; }
};
ink_mask count_mask(const std::string& dir, int frame) {
    unsigned w = 0, h = 0;
    const std::vector<u8> rgba = e2e::frame_rgba(dir, frame, &w, &h);
    ink_mask m;
    m.width = w;
    m.ink.assign(size_t(w) * h, false);
    for (unsigned y = COUNT_Y0; y < COUNT_Y1 && y < h; ++y)
        for (unsigned x = 320; x < w; ++x) {
            const u8* p = &rgba[(size_t(y) * w + x) * 4];
            m.ink[size_t(y) * w + x] = count_ink(p[0], p[1], p[2]);
        }
    m.box = e2e::ink_box(dir, frame, 320, COUNT_Y0, w, COUNT_Y1, count_ink);
    return m;
}

// Pixels of columns [x0, x1) of the band where the two masks differ.
int mask_changes(const ink_mask& a, const ink_mask& b, unsigned x0, unsigned x1) {
    int n = 0;
    for (unsigned y = COUNT_Y0; y < COUNT_Y1; ++y)
        for (unsigned x = x0; x < x1; ++x)
            if (a.at(x, y) != b.at(x, y)) ++n;
    return n;
}

// The longest run of ink along a row of the glyph's middle, where a 4 has
// its crossbar and a 5 only its two upright strokes.
int crossbar(const ink_mask& m, unsigned x0, unsigned x1) {
    int longest = 0;
    for (unsigned y = 90; y < 95; ++y) {
        int run = 0;
        for (unsigned x = x0; x < x1; ++x) {
            run = m.at(x, y) ? run + 1 : 0;
            longest = std::max(longest, run);
        }
    }
    return longest;
}

// The lower part of the picture, below every word of the offer: the world
// drawn there shows many colours, where an empty frame is one flat field.
size_t world_colours(const std::string& dir, int frame) {
    unsigned w = 0, h = 0;
    const std::vector<u8> rgba = e2e::frame_rgba(dir, frame, &w, &h);
    std::set<u32> colours;
    for (unsigned y = 140; y < h; ++y)
        for (unsigned x = 0; x < w; ++x) {
            const u8* p = &rgba[(size_t(y) * w + x) * 4];
            colours.insert(u32(p[0]) << 16 | u32(p[1]) << 8 | p[2]);
        }
    return colours.size();
}

TEST(ContinueEndToEnd, TheOfferStandsBeforeTheFloorAndCountsTheContinuesLeft) {
    // The count's digit is the last glyph of the line in either language.
    constexpr unsigned DIGIT_WIDTH = 16;
    for (const char* language : {"en", "de"}) {
        SCOPED_TRACE(language);
        test_support::temp_dir dir;
        const offer_run r = play(dir, language);
        ASSERT_EQ(r.result.exit_code, 0) << r.result.output;
        // Two offers: three lives lost, a continue taken, three more lost.
        const std::vector<unsigned> offers = offer_ticks(r.trace);
        ASSERT_EQ(offers.size(), 2u) << r.result.output;
        // The frames looked at are those of the offers where they are due.
        EXPECT_NEAR(int(offers[0]), int(FIRST_OFFER_TICK), 10);
        EXPECT_NEAR(int(offers[1]), int(SECOND_OFFER_TICK), 10);
        const int first = int(frame_of(FIRST_OFFER_TICK + SETTLED));
        const int second = int(frame_of(SECOND_OFFER_TICK + SETTLED));

        for (int frame : {first, second})
            EXPECT_GT(world_colours(r.shots, frame), 50u) << "frame " << frame << " is empty";

        // The line reads the same up to its digit, which changes: five
        // left at the first offer, four at the second.
        const ink_mask a = count_mask(r.shots, first);
        const ink_mask b = count_mask(r.shots, second);
        ASSERT_GT(a.box.x1, a.box.x0 + 100) << "no count at the first offer";
        EXPECT_EQ(a.box.x0, b.box.x0);
        EXPECT_NEAR(int(a.box.x1), int(b.box.x1), 2);
        const unsigned digit = a.box.x1 + 1 - DIGIT_WIDTH;
        EXPECT_LE(mask_changes(a, b, a.box.x0, digit), 8) << "the words of the count changed";
        EXPECT_GT(mask_changes(a, b, digit, a.box.x1 + 2), 20) << "the count did not change";
        EXPECT_LE(crossbar(a, digit, a.box.x1 + 1), 4) << "the first offer does not count 5";
        EXPECT_GE(crossbar(b, digit, b.box.x1 + 1), 9) << "the second offer does not count 4";
    }
}

} // namespace
