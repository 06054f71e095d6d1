// The tennis and baseball how-to windows in six languages, from the menu's
// party games with no card: Start in the match, "How to play", then the
// pages in turn. Measured on the pictures: the title stands inside its bar,
// clear of the bar's orange left end and of the page counter; the counter
// ends left of the Next plate; on the rules pages every block's lines read
// on its colour at 4.5 to 1 or more and stand inside the block, clear of its
// top edge.
#include "e2e/e2e_road.h"
#include "e2e/e2e_run.h"
#include "support/test_support.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace {

using e2e::road::after_demo;

// The road: PARTY GAMES, `downs` rows down to the game, its match from
// tick 412; Start at 430, as soon as the match is under way, down to "How
// to play", A at 510 (page 1), right at 610 (page 2) and 770 (page 3, or
// back to page 1 for tennis's two).
std::string howto_road(int downs, const char* accept) {
    std::string pads = e2e::road::to_the_selection_menu(accept);
    for (int i = 0; i < 3; ++i)
        pads += std::to_string(after_demo(214 + 4 * i)) + " 0 down\n+2 0\n";
    pads += std::to_string(after_demo(230)) + " 0 " + accept + "\n+2 0\n";
    for (int i = 0; i < downs; ++i)
        pads += std::to_string(after_demo(250 + 6 * i)) + " 0 down\n+2 0\n";
    pads += std::to_string(after_demo(270)) + " 0 " + accept + "\n+2 0\n";
    pads += "430 0 start\n+2 0\n470 0 down\n+2 0\n510 0 " + std::string(accept) + "\n+2 0\n";
    pads += "610 0 right\n+2 0\n770 0 right\n+2 0\n";
    return pads;
}

// The pages settled: page 1 at tick 599, page 2 at 759, page 3 at 919.
constexpr int PAGE_FRAMES[3] = {311, 391, 471};

struct picture {
    std::vector<u8> rgba;
    unsigned w = 0, h = 0;
    const u8* at(int x, int y) const { return &rgba[(size_t(y) * w + size_t(x)) * 4]; }
};

f64 linear(u8 c) {
    const f64 v = c / 255.0;
    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}
f64 luminance(const u8* p) {
    return 0.2126 * linear(p[0]) + 0.7152 * linear(p[1]) + 0.0722 * linear(p[2]);
}
f64 contrast(const u8* a, const u8* b) {
    const f64 la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The bar's rows (the strip between its top and bottom orange lines).
constexpr int BAR_TOP = 27, BAR_BOTTOM = 53;
constexpr int NEXT_PLATE_LEFT = 564;

bool orange(const u8* p) {
    return p[0] > 80 && p[0] > p[1] && p[1] > p[2] && p[0] - p[2] > 60;
}
bool light(const u8* p) {
    return std::min({p[0], p[1], p[2]}) > 110 && std::abs(p[0] - p[2]) < 40;
}

void check_title_bar(const picture& pic, const std::string& what) {
    // Per column, the bar's rows in orange: the bar's ends fill the column,
    // the title's letters only part of it.
    std::vector<int> column(pic.w);
    for (int x = 100; x < NEXT_PLATE_LEFT; ++x)
        for (int y = BAR_TOP; y < BAR_BOTTOM; ++y)
            if (orange(pic.at(x, y))) ++column[size_t(x)];
    const int full = BAR_BOTTOM - BAR_TOP;
    int left_end = -1, right_end = NEXT_PLATE_LEFT;
    for (int x = 100; x < 200; ++x)
        if (column[size_t(x)] == full) left_end = x;
    for (int x = NEXT_PLATE_LEFT - 1; x > 500; --x)
        if (column[size_t(x)] == full) right_end = x;
    int counter_left = NEXT_PLATE_LEFT, counter_right = -1;
    for (int x = 440; x < 640; ++x)
        for (int y = BAR_TOP; y < BAR_BOTTOM; ++y)
            if (light(pic.at(x, y))) {
                counter_left = std::min(counter_left, x);
                counter_right = std::max(counter_right, x);
            }
    int title_left = -1, title_right = -1;
    for (int x = left_end + 1; x < counter_left; ++x)
        if (column[size_t(x)] > 0) {
            if (title_left < 0) title_left = x;
            title_right = x;
        }
    ASSERT_GT(left_end, 100) << what;
    ASSERT_GE(title_left, 0) << what;
    ASSERT_GE(counter_right, 0) << what;
    EXPECT_GE(title_left - left_end, 6) << what;
    EXPECT_GE(counter_left - title_right, 8) << what;
    EXPECT_LT(counter_right, std::min(right_end, NEXT_PLATE_LEFT) - 2) << what;
}

// A rules block at `top`: its fill is the colour most of its middle has;
// its lines' strongest pixel against the fill reads at 4.5 to 1 or more,
// and every pixel of its lines stands inside the fill's rows with a margin.
void check_block(const picture& pic, int top, const std::string& what) {
    std::map<u32, int> colours;
    for (int y = top + 2; y < top + 46; ++y)
        for (int x = 100; x < 590; ++x) {
            const u8* p = pic.at(x, y);
            ++colours[u32(p[0]) << 16 | u32(p[1]) << 8 | p[2]];
        }
    u32 fill_rgb = 0;
    int most = 0;
    for (const auto& [rgb, n] : colours)
        if (n > most) most = n, fill_rgb = rgb;
    const u8 fill[3] = {u8(fill_rgb >> 16), u8(fill_rgb >> 8), u8(fill_rgb)};
    // The fill's rows: where it spans the block's right half.
    int fill_top = -1, fill_bottom = -1;
    for (int y = top - 6; y < top + 54; ++y) {
        int n = 0;
        for (int x = 300; x < 580; x += 10)
            if (std::equal(fill, fill + 3, pic.at(x, y))) ++n;
        if (n >= 20) {
            if (fill_top < 0) fill_top = y;
            fill_bottom = y;
        }
    }
    f64 best = 0;
    int ink_top = -1, ink_bottom = -1;
    for (int y = top + 2; y < top + 46; ++y)
        for (int x = 100; x < 590; ++x) {
            const f64 c = contrast(pic.at(x, y), fill);
            best = std::max(best, c);
            if (c > 2.0) {
                if (ink_top < 0) ink_top = y;
                ink_bottom = y;
            }
        }
    ASSERT_GE(fill_top, 0) << what;
    ASSERT_GE(ink_top, 0) << what;
    EXPECT_GE(best, 4.5) << what << " fill " << std::hex << fill_rgb;
    EXPECT_GE(ink_top - fill_top, 4) << what;
    EXPECT_GE(fill_bottom - ink_bottom, 2) << what;
}

struct howto_game {
    const char* name;
    int downs;
    int pages;                      // pages shot (tennis has two)
    std::vector<int> block_tops[3]; // per page shot, the rules blocks' tops
};

void check_game(const howto_game& g) {
    for (const char* language : {"en", "de", "fr", "es", "it", "ja"}) {
        const std::string lang = language;
        const char* accept = lang == "ja" ? "circle" : "cross";
        test_support::temp_dir dir;
        const std::string script =
            e2e::write_script(dir.path().string(), howto_road(g.downs, accept));
        const std::string shots = dir.path().string() + "/shots";
        std::string frames;
        for (int p = 0; p < g.pages; ++p)
            frames += (p ? "," : "") + std::to_string(PAGE_FRAMES[p]);
        const e2e::run_result r =
            e2e::run_kovir("--disc " KOVIR_DEMO_DISC " --headless --no-card --seed 7 --language " +
                           lang + " --frames " + std::to_string(PAGE_FRAMES[g.pages - 1] + 1) +
                           " --input " + script + " --shots " + shots + " --shot-frames " + frames);
        ASSERT_EQ(r.exit_code, 0) << r.output;
        for (int p = 0; p < g.pages; ++p) {
            const std::string what =
                std::string(g.name) + " " + lang + " page " + std::to_string(p + 1);
            picture pic;
            pic.rgba = e2e::frame_rgba(shots, PAGE_FRAMES[p], &pic.w, &pic.h);
            ASSERT_EQ(pic.w, 640u) << what;
            check_title_bar(pic, what);
            for (int top : g.block_tops[p])
                check_block(pic, top, what + " block at " + std::to_string(top));
        }
    }
}

TEST(PartyBtHowtoEndToEnd, TennisTitlesFitTheirBarAndItsRulesRead) {
    check_game({"tennis", 2, 2, {{}, {98, 154, 210, 266, 322, 378}, {}}});
}

TEST(PartyBtHowtoEndToEnd, BaseballTitlesFitTheirBarAndItsRulesRead) {
    check_game({"baseball", 3, 3, {{}, {112, 176, 240, 304, 368}, {112, 176, 240, 304, 368}}});
}

} // namespace
