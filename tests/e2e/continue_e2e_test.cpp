// The continue offer as a player meets it: a one-player game whose five
// lives are all lost on the first floor is offered a continue, with the
// floor's world still standing behind the words and the continues left of
// five under them; a continue taken and five more lives lost bring the
// offer back with one continue fewer.
#include "e2e/e2e_road.h"
#include "e2e/e2e_run.h"
#include "support/test_support.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using e2e::road::frame_of;

// The stick held back from the first play rolls the ball off the floor at
// every attempt: a life is lost every 368 ticks.
using e2e::road::PLAY_TICK;
using e2e::road::START_LIVES;
constexpr unsigned ATTEMPT_TICKS = 368;
constexpr unsigned FIRST_OFFER_TICK = PLAY_TICK + START_LIVES * ATTEMPT_TICKS - 152;
// A on the first offer: YES, the cursor's place when it opens.
constexpr unsigned TAKE_TICK = FIRST_OFFER_TICK + 60;
constexpr unsigned SECOND_OFFER_TICK = TAKE_TICK + START_LIVES * ATTEMPT_TICKS + 1;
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

// --- the choice and the clock of a one-player offer ---

// Right moves the cursor to NO, Left back to YES; the offer is then left to
// run out.
constexpr unsigned RIGHT_AFTER = 120, LEFT_AFTER = 220;
// YES lit, NO lit, YES lit again: frames between the presses.
constexpr unsigned LOOKS_AFTER[3] = {100, 170, 270};
// The offer lasts ten seconds of 50 ticks; the clock is read in the middle
// of each second (s seconds gone: 10 - s left), and once more late in the
// second second.
constexpr unsigned SECOND_TICKS = 50;
constexpr unsigned clock_after(unsigned gone) {
    return SECOND_TICKS * gone + SECOND_TICKS / 2;
}
constexpr unsigned SAME_SECOND_AFTER = clock_after(1) + 20;

struct choice_run {
    e2e::run_result result;
    std::vector<e2e::mode_change> trace;
    std::string shots;
};

choice_run play_choice(const test_support::temp_dir& dir, const char* language,
                       const char* accept) {
    const std::string pads = e2e::road::to_the_first_floor(accept) + std::to_string(PLAY_TICK) +
                             " 0 ly=127\n" + std::to_string(FIRST_OFFER_TICK + RIGHT_AFTER) +
                             " 0 ly=127 right\n+2 0 ly=127\n" +
                             std::to_string(FIRST_OFFER_TICK + LEFT_AFTER) +
                             " 0 ly=127 left\n+2 0 ly=127\n";
    const std::string script = e2e::write_script(dir.path().string(), pads);
    choice_run r;
    r.shots = (dir / "shots").string();
    std::filesystem::create_directories(r.shots);
    std::string frames;
    auto shoot = [&](unsigned after) {
        frames += (frames.empty() ? "" : ",") + std::to_string(frame_of(FIRST_OFFER_TICK + after));
    };
    for (unsigned after : LOOKS_AFTER)
        shoot(after);
    for (unsigned gone = 0; gone < 10; ++gone)
        shoot(clock_after(gone));
    shoot(SAME_SECOND_AFTER);
    const unsigned last = frame_of(FIRST_OFFER_TICK + 10 * SECOND_TICKS + 20);
    r.result = e2e::run_kovir(std::string("--disc " KOVIR_DEMO_DISC
                                          " --headless --no-card --seed 7 --trace-modes"
                                          " --language ") +
                              language + " --frames " + std::to_string(last) + " --input " +
                              script + " --shots " + r.shots + " --shot-frames " + frames);
    r.trace = e2e::trace_of(r.result.output);
    return r;
}

// YES is (140, 255, 255), NO (255, 160, 190): the lit one at full colour
// with a grey added that pulses up to white, the other at half colour
// (70, 127, 127) and (127, 80, 95). The world behind is green, never so
// blue nor so red.
bool lit_yes(int r, int g, int b) {
    return r >= 130 && g >= 235 && b >= 235;
}
bool half_yes(int r, int g, int b) {
    return r >= 55 && r <= 95 && g >= 112 && g <= 142 && b >= 112 && b <= 142;
}
bool lit_no(int r, int g, int b) {
    return r >= 240 && g >= 150 && b >= 180;
}
bool half_no(int r, int g, int b) {
    return r >= 112 && r <= 142 && g >= 65 && g <= 95 && b >= 80 && b <= 110;
}
// The items stand at (160, 260) and (480, 260), font 9 (64 high).
constexpr e2e::frame_region YES_BOX{20, 210, 310, 310}, NO_BOX{330, 210, 630, 310};

struct item_look {
    int lit, half;
    e2e::frame_region box; // of lit and half ink together
};
template <class L, class H>
item_look look_of(const std::string& dir, int frame, e2e::frame_region r, L lit, H half) {
    auto either = [&](u8 pr, u8 pg, u8 pb) { return lit(pr, pg, pb) || half(pr, pg, pb); };
    return {e2e::count_pixels(dir, frame, r.x0, r.y0, r.x1, r.y1, lit),
            e2e::count_pixels(dir, frame, r.x0, r.y0, r.x1, r.y1, half),
            e2e::ink_box(dir, frame, r.x0, r.y0, r.x1, r.y1, either)};
}

// The clock: the prompt's yellow (255, 200, 0) centred at (320, 380).
bool clock_ink(int r, int g, int b) {
    return r > 200 && g > 140 && b < 90;
}
constexpr e2e::frame_region CLOCK_BOX{200, 330, 440, 432};

// The clock's ink as rows of columns from its box's left edge.
std::vector<std::vector<bool>> clock_glyphs(const std::string& dir, int frame,
                                            e2e::frame_region* box) {
    const e2e::frame_region r = CLOCK_BOX;
    *box = e2e::ink_box(dir, frame, r.x0, r.y0, r.x1, r.y1, clock_ink);
    unsigned w = 0, h = 0;
    const std::vector<u8> rgba = e2e::frame_rgba(dir, frame, &w, &h);
    std::vector<std::vector<bool>> rows;
    for (unsigned y = r.y0; y < r.y1; ++y) {
        std::vector<bool> row;
        for (unsigned x = box->x0; x <= box->x1 && box->x1 > 0; ++x) {
            const u8* p = &rgba[(size_t(y) * w + x) * 4];
            row.push_back(clock_ink(p[0], p[1], p[2]));
        }
        rows.push_back(row);
    }
    return rows;
}

// Pixels where two clock pictures differ, their left edges laid together,
// over the first `columns` columns (all: the wider's).
int glyph_changes(const std::vector<std::vector<bool>>& a, const std::vector<std::vector<bool>>& b,
                  size_t columns = SIZE_MAX) {
    int n = 0;
    for (size_t y = 0; y < a.size() && y < b.size(); ++y)
        for (size_t x = 0; x < std::max(a[y].size(), b[y].size()) && x < columns; ++x) {
            const bool in_a = x < a[y].size() && a[y][x];
            const bool in_b = x < b[y].size() && b[y][x];
            n += in_a != in_b;
        }
    return n;
}

TEST(ContinueEndToEnd, AOnePlayerOfferShowsTheChoiceAndTheSecondsLeft) {
    // Japanese swaps A and B, and its words are wider.
    for (auto [language, accept] : {std::pair{"en", "cross"}, std::pair{"ja", "circle"}}) {
        SCOPED_TRACE(language);
        test_support::temp_dir dir;
        const choice_run r = play_choice(dir, language, accept);
        ASSERT_EQ(r.result.exit_code, 0) << r.result.output;
        const std::vector<unsigned> offers = offer_ticks(r.trace);
        ASSERT_EQ(offers.size(), 1u) << r.result.output;
        ASSERT_NEAR(int(offers[0]), int(FIRST_OFFER_TICK), 2) << "the frames miss their moments";
        // Left alone, the offer becomes the game over after its ten seconds.
        unsigned over = 0;
        for (const e2e::mode_change& c : r.trace)
            if (c.sub_mode == "SMD_GAME_OVER_INIT") over = c.tick;
        EXPECT_NEAR(int(over) - int(offers[0]), int(10 * SECOND_TICKS), 2) << r.result.output;

        // The lit item follows the cursor: YES, NO after Right, YES after Left.
        const bool yes_lit[3] = {true, false, true};
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            const int frame = int(frame_of(FIRST_OFFER_TICK + LOOKS_AFTER[i]));
            const item_look yes = look_of(r.shots, frame, YES_BOX, lit_yes, half_yes);
            const item_look no = look_of(r.shots, frame, NO_BOX, lit_no, half_no);
            const item_look& lit = yes_lit[i] ? yes : no;
            const item_look& other = yes_lit[i] ? no : yes;
            EXPECT_GT(lit.lit, 400) << "the lit item is not at full colour";
            EXPECT_LT(lit.half, 40);
            EXPECT_GT(other.half, 400) << "the other item is not at half colour";
            EXPECT_LT(other.lit, 40);
            // Each centred on its place.
            EXPECT_NEAR(int(yes.box.x0 + yes.box.x1), 2 * 160, 8);
            EXPECT_NEAR(int(no.box.x0 + no.box.x1), 2 * 480, 8);
            for (const item_look* item : {&yes, &no}) {
                EXPECT_NEAR(int(item->box.y0 + item->box.y1), 2 * 260, 12);
                EXPECT_GT(item->box.x1, item->box.x0 + 40);
            }
        }

        // The clock counts the seconds down from 10 to 1: a new picture
        // every second, the same within one. (Two digits differ in hundreds
        // of pixels; the same digit over a different patch of the world
        // behind in a few dozen of its edge pixels at most.)
        constexpr int SAME = 80, OTHER = 200;
        std::vector<std::vector<std::vector<bool>>> glyphs;
        std::vector<e2e::frame_region> boxes;
        for (unsigned gone = 0; gone < 10; ++gone) {
            e2e::frame_region box{};
            glyphs.push_back(
                clock_glyphs(r.shots, int(frame_of(FIRST_OFFER_TICK + clock_after(gone))), &box));
            boxes.push_back(box);
            ASSERT_GT(box.x1, box.x0) << "no clock " << gone << " s into the offer";
            EXPECT_NEAR(int(box.x0 + box.x1), 2 * 320, 6) << gone;
        }
        for (unsigned gone = 1; gone < 10; ++gone)
            EXPECT_GT(glyph_changes(glyphs[gone], glyphs[gone - 1]), OTHER)
                << "the clock stood at " << gone << " s";
        e2e::frame_region same{};
        EXPECT_LT(glyph_changes(clock_glyphs(r.shots,
                                             int(frame_of(FIRST_OFFER_TICK + SAME_SECOND_AFTER)),
                                             &same),
                                glyphs[1]),
                  SAME)
            << "the clock changed within a second";
        // "10" is two glyphs; the last second's "1" is the first of them.
        const unsigned one_width = boxes[9].x1 - boxes[9].x0;
        EXPECT_GT(boxes[0].x1 - boxes[0].x0, 2 * one_width);
        EXPECT_LT(glyph_changes(glyphs[9], glyphs[0], one_width + 1), SAME)
            << "the last second does not read 1";
    }
}

TEST(ContinueEndToEnd, TheOfferStandsBeforeTheFloorAndCountsTheContinuesLeft) {
    // The count's digit is the last glyph of the line in either language.
    constexpr unsigned DIGIT_WIDTH = 16;
    for (const char* language : {"en", "de"}) {
        SCOPED_TRACE(language);
        test_support::temp_dir dir;
        const offer_run r = play(dir, language);
        ASSERT_EQ(r.result.exit_code, 0) << r.result.output;
        // Two offers: five lives lost, a continue taken, five more lost.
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

// --- an offer in turns names its player ---

// Two players in turns, both holding the stick back from the first play:
// every attempt falls off, and the turn passes. The first player's fifth
// fall brings that player's offer; left to run out, it becomes that
// player's GAME OVER, and the second player's fifth fall brings the
// second's. Each offer carries its player's tag, "1P" in red and then "2P"
// in blue, between the word and the choice.
TEST(ContinueEndToEnd, AnOfferInTurnsSaysWhoseItIs) {
    std::string pads = e2e::road::two_players_falling_in_turns();
    test_support::temp_dir dir;
    const std::string script = e2e::write_script(dir.path().string(), pads);
    const std::string shots = (dir / "shots").string();
    std::filesystem::create_directories(shots);
    // Where the offers come on this road (the trace checks it below): the
    // first floor takes a life every 367 ticks, in turns, five each, after
    // each player's first try has opened with the floor's title.
    constexpr unsigned TITLES = 2 * e2e::road::TITLE_TICKS;
    constexpr unsigned OFFERS[2] = {3666 + TITLES, 4735 + TITLES};
    const e2e::run_result result = e2e::run_kovir(
        std::string("--disc " KOVIR_DEMO_DISC " --headless --no-card --seed 7 --trace-modes") +
        " --frames " + std::to_string(frame_of(OFFERS[1] + SETTLED) + 2) + " --input " + script +
        " --shots " + shots + " --shot-frames " + std::to_string(frame_of(OFFERS[0] + SETTLED)) +
        "," + std::to_string(frame_of(OFFERS[1] + SETTLED)));
    ASSERT_EQ(result.exit_code, 0) << result.output;
    const std::vector<unsigned> offers = offer_ticks(e2e::trace_of(result.output));
    ASSERT_EQ(offers.size(), 2u) << result.output;
    // The tag: font 9 centred on (320, 165), between the word (to y 82)
    // and the choices (from y 228); red for the first player, blue for the
    // second, where the world behind is green.
    const auto red = [](u8 r, u8 g, u8 b) { return r > 200 && g < 60 && b < 60; };
    const auto blue = [](u8 r, u8 g, u8 b) { return r < 90 && g > 70 && g < 140 && b > 200; };
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(int(offers[i]), int(OFFERS[i]), 2) << "the frames miss their moments";
        const int frame = int(frame_of(OFFERS[i] + SETTLED));
        const e2e::frame_region own = i == 0 ? e2e::ink_box(shots, frame, 0, 0, 640, 480, red)
                                             : e2e::ink_box(shots, frame, 0, 0, 640, 480, blue);
        ASSERT_GT(own.x1, own.x0 + 40) << "no tag in the player's colour";
        EXPECT_NEAR(int(own.x0 + own.x1), 2 * 320, 8);
        EXPECT_GE(own.y0, 100u);
        EXPECT_LE(own.y1, 226u);
        EXPECT_GT(e2e::count_pixels(shots, frame, own.x0, own.y0, own.x1 + 1, own.y1 + 1,
                                    i == 0 ? +red : +blue),
                  400);
        // Not the other player's.
        EXPECT_EQ(e2e::count_pixels(shots, frame, 0, 100, 640, 226, i == 0 ? +blue : +red), 0);
    }
}

} // namespace

// --- the accented YES ---

// Spanish "SÍ" and Italian "SÌ": the big letters' accent is laid over the I
// at the letters' own size, not blown up to a wedge as wide as a whole cell.
TEST(ContinueEndToEnd, TheAccentedYesWearsItsAccentOverTheI) {
    for (const char* language : {"es", "it"}) {
        SCOPED_TRACE(language);
        test_support::temp_dir dir;
        const std::string pads =
            e2e::road::to_the_first_floor() + std::to_string(PLAY_TICK) + " 0 ly=127\n";
        const std::string script = e2e::write_script(dir.path().string(), pads);
        const std::string shots = (dir / "shots").string();
        std::filesystem::create_directories(shots);
        const int frame = int(frame_of(FIRST_OFFER_TICK + SETTLED));
        const e2e::run_result run = e2e::run_kovir(
            std::string("--disc " KOVIR_DEMO_DISC " --headless --no-card --seed 7 --language ") +
            language + " --frames " + std::to_string(frame + 2) + " --input " + script +
            " --shots " + shots + " --shot-frames " + std::to_string(frame));
        ASSERT_EQ(run.exit_code, 0) << run.output;

        unsigned w = 0, h = 0;
        const std::vector<u8> rgba = e2e::frame_rgba(shots, frame, &w, &h);
        ASSERT_GE(w, YES_BOX.x1);
        auto ink = [&](unsigned x, unsigned y) {
            const u8* p = &rgba[(size_t(y) * w + x) * 4];
            return lit_yes(p[0], p[1], p[2]) || half_yes(p[0], p[1], p[2]);
        };
        // The I is the word's last letter: the rightmost run of ink on the
        // item's middle line is its stem; up that stem, the letters' top.
        constexpr unsigned MIDDLE = 260;
        unsigned stem_right = 0;
        for (unsigned x = YES_BOX.x1; x-- > YES_BOX.x0;)
            if (ink(x, MIDDLE)) {
                stem_right = x;
                break;
            }
        ASSERT_GT(stem_right, 0u) << "no YES on the middle line";
        unsigned stem_left = stem_right;
        while (stem_left > YES_BOX.x0 && ink(stem_left - 1, MIDDLE))
            --stem_left;
        const unsigned stem_width = stem_right + 1 - stem_left;
        const unsigned centre = (stem_left + stem_right) / 2;
        unsigned cap_top = MIDDLE, bottom = MIDDLE;
        while (cap_top > YES_BOX.y0 && ink(centre, cap_top - 1))
            --cap_top;
        while (bottom + 1 < YES_BOX.y1 && ink(centre, bottom + 1))
            ++bottom;
        // The letters as they were: a stem about 42 high, 10 wide, the
        // word centred on its place.
        EXPECT_NEAR(int(bottom + 1 - cap_top), 42, 4);
        EXPECT_NEAR(int(stem_width), 10, 3);
        const e2e::frame_region word =
            e2e::ink_box(shots, frame, YES_BOX.x0, cap_top, YES_BOX.x1, YES_BOX.y1,
                         [](u8 r, u8 g, u8 b) { return lit_yes(r, g, b) || half_yes(r, g, b); });
        // (Its ink sits a few units right of the place: the I advances by
        // more than its stem.)
        EXPECT_NEAR(int(word.x0 + word.x1), 2 * 160, 16);

        // The accent: every ink above the letters, within the stem's width
        // and a little either side, and smaller than the letter it marks.
        const unsigned margin = stem_width;
        int accent = 0, astray = 0;
        unsigned top = YES_BOX.y1, low = 0;
        for (unsigned y = YES_BOX.y0; y + 1 < cap_top; ++y)
            for (unsigned x = YES_BOX.x0; x < YES_BOX.x1; ++x) {
                if (!ink(x, y)) continue;
                if (x + margin < stem_left || x > stem_right + margin) {
                    ++astray;
                    continue;
                }
                ++accent;
                top = std::min(top, y);
                low = std::max(low, y);
            }
        EXPECT_GT(accent, 15) << "no accent over the I";
        EXPECT_EQ(astray, 0) << "accent ink beside the I";
        EXPECT_LT(low + 1, cap_top) << "the accent touches the letter";
        EXPECT_LE(low + 1 - top, 20u) << "the accent is oversized";
        // Nothing right of the I at the letters' height either.
        int right = 0;
        for (unsigned y = YES_BOX.y0; y < bottom; ++y)
            for (unsigned x = stem_right + margin + 1; x < YES_BOX.x1; ++x)
                right += ink(x, y);
        EXPECT_EQ(right, 0) << "ink right of the I";
    }
}
