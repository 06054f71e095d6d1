// The selection menu's party list in French and Spanish, headless from
// boot: its last row, the air-combat game, is whole (the accented word
// drawn as one, no hole where a letter would be) and the panel stands
// inside the screen's safe area.
#include "e2e/e2e_road.h"
#include "e2e/e2e_run.h"
#include "support/test_support.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Past the card notice to the menu's games, down three rows to the party
// games (a one-player menu has no competition row), and A.
std::string party_list_road() {
    const unsigned down = e2e::road::SELECT_DOWN_TICK + 6;
    return e2e::road::to_the_selection_menu() + std::to_string(down) +
           " 0 down\n+4 0\n+4 0 down\n+4 0\n+4 0 down\n+4 0\n+6 0 cross\n+4 0\n";
}

constexpr int PARTY_LIST_FRAME = 239;

TEST(PartyListEndToEnd, TheLastRowIsWholeAndThePanelInsideTheSafeArea) {
    for (const char* language : {"fr", "es"}) {
        SCOPED_TRACE(language);
        test_support::temp_dir dir;
        const std::string pads = e2e::write_script(dir.path().string(), party_list_road());
        const std::string shots = dir.path().string() + "/shots";
        const e2e::run_result r = e2e::run_kovir(
            "--disc " KOVIR_DEMO_DISC " --headless --no-card --seed 7 --frames " +
            std::to_string(PARTY_LIST_FRAME + 1) + " --language " + language + " --input " + pads +
            " --shots " + shots + " --shot-frames " + std::to_string(PARTY_LIST_FRAME));
        ASSERT_EQ(r.exit_code, 0) << r.output;
        unsigned w = 0, h = 0;
        const std::vector<u8> rgba = e2e::frame_rgba(shots, PARTY_LIST_FRAME, &w, &h);
        ASSERT_EQ(w, 640u);
        const auto at = [&](unsigned x, unsigned y) { return &rgba[(y * w + x) * 4]; };
        // The panel's light rim across its middle row.
        int left = -1, right = -1;
        for (unsigned x = 0; x < w; ++x) {
            const u8* p = at(x, 240);
            if (p[0] > 100 && p[2] > 100) {
                if (left < 0) left = int(x);
                right = int(x);
            }
        }
        EXPECT_GE(left, 32);
        EXPECT_LE(right, 608);
        // The last row (row 11, 19 apart from y 136, scale 0.75): grey
        // letters on the panel's blue; between its first and last inked
        // columns the only wide gap is the space between its two words.
        std::vector<bool> inked(w);
        for (unsigned x = 0; x < w; ++x)
            for (unsigned y = 336; y < 356; ++y)
                if (at(x, y)[0] >= 55 && at(x, y)[1] >= 55) inked[x] = true;
        int first = -1, last = -1;
        for (unsigned x = unsigned(left + 8); x + 8 < unsigned(right); ++x)
            if (inked[x]) {
                if (first < 0) first = int(x);
                last = int(x);
            }
        ASSERT_GT(last - first, 100) << "no row";
        int wide_gaps = 0, gap = 0;
        for (int x = first; x <= last; ++x) {
            if (!inked[size_t(x)]) {
                ++gap;
                continue;
            }
            wide_gaps += gap >= 14;
            gap = 0;
        }
        EXPECT_EQ(wide_gaps, 1);
        EXPECT_NEAR((first + last) / 2.0, 320.0, 6.0);
    }
}

} // namespace
