// Pictures of the how-to screen over the demo disc's how-to group, font 3
// in ARAM: a party game's controller page with its labels and its rules page
// in two languages, each checked where its parts must stand and against its
// golden.
#include "bitmaps/bitmap_groups.h"
#include "core/mode/event.h"
#include "core/mode/mode.h"
#include "core/os/language.h"
#include "core/pad/pad.h"
#include "frontend/settings.h"
#include "render/sprite.h"
#include "render/twod_fixture.h"
#include "screens/howto.h"
#include "screens/pause.h"
#include "support/golden_check.h"

#include <algorithm>

#include <cstring>
#include <string>

namespace {

class HowToPicture : public TwoDTest {
  protected:
    void SetUp() override {
        TwoDTest::SetUp();
        static const std::vector<u8> com = bitmap_group_tpl(BMP_COM, 0);
        static const std::vector<u8> how[5] = {
            bitmap_group_tpl(BMP_HOW, 0), bitmap_group_tpl(BMP_HOW, 1), bitmap_group_tpl(BMP_HOW, 2),
            bitmap_group_tpl(BMP_HOW, 3), bitmap_group_tpl(BMP_HOW, 4)};
        boot({{"bmp_com.tpl", com},
              {"bmp_how.tpl", how[0]},
              {"bmp_how_g.tpl", how[1]},
              {"bmp_how_f.tpl", how[2]},
              {"bmp_how_s.tpl", how[3]},
              {"bmp_how_i.tpl", how[4]}});
        bitmap_request_group(BMP_HOW);
        ASSERT_TRUE(bitmap_groups[BMP_HOW].loaded);
        place_font3();
        if (HasFatalFailure()) return;
        event_set_state(EVENT_SPRITE, STAT_NORMAL);
        main_mode = MD_GAME;
        mode = {};
        pause_state = {};
        std::memset(&settings, 0, sizeof settings);
        std::memset(pad_records, 0, sizeof pad_records);
        std::memset(pad_dirs, 0, sizeof pad_dirs);
    }
    void TearDown() override {
        sprite_kill_all();
        language_index = 0;
        bitmap_groups_select_language();
        main_mode = 0;
        TwoDTest::TearDown();
    }
    // The bowling screen opened on a page, stepped until its fades settle.
    static void open_bowling(s32 page) { open(GAME_KIND_BOWLING, page); }
    static void open(s32 kind, s32 page) {
        mode.game_kind = kind;
        howto_create();
        howto.page = s8(page);
        u8 status = 2;
        for (s32 i = 0; i < 90; ++i)
            howto_main(&status, sprite_find(SPRITE_ID_HOW_TO));
    }
    gs_image picture() { return frame_2d(); }
    static void check(const gs_image& img, const std::string& name) {
        check_frame_golden(img, "tests/screens", name);
    }
    template <class F>
    static s32 count(const gs_image& img, f32 x0, f32 y0, f32 x1, f32 y1, F test) {
        s32 n = 0;
        for (u32 y = line_of(y0); y < line_of(y1); ++y)
            for (u32 x = u32(x0); x < u32(x1); ++x) {
                const u32 c = rgb(img, x, y);
                n += test(c & 0xff, c >> 8 & 0xff, c >> 16 & 0xff);
            }
        return n;
    }
    // The left and right edges of the title's orange ink (screen units).
    static void title_extent(const gs_image& img, s32* left, s32* right) {
        *left = 640;
        *right = -1;
        for (s32 x = 0; x < 640; ++x)
            if (count(img, f32(x), 8, f32(x + 1), 44, orange) > 0) {
                if (x < *left) *left = x;
                *right = x;
            }
    }
    static bool orange(u32 r, u32 g, u32 b) { return r > 200 && g > 80 && g < 180 && b < 60; }
    static bool pale_yellow(u32 r, u32 g, u32 b) {
        return r > 220 && g > 220 && b > 140 && b < 230;
    }
};

TEST_F(HowToPicture, BowlingRulesInEnglishAndGerman) {
    // In play the bowling's rules page shows the rows of its mode: five
    // paragraphs, so they close up to 90 units apart from y 80, each with
    // its two pale yellow lines from x 120; the title is centred on 320.
    struct language_case {
        s32 language;
        const char* golden;
    } cases[] = {{0, "howto_bowling_rules_en"}, {1, "howto_bowling_rules_de"}};
    s32 widths[2] = {};
    for (s32 l = 0; l < 2; ++l) {
        language_index = cases[l].language;
        open_bowling(1);
        ASSERT_EQ(howto.picture_kind, 1);
        ASSERT_EQ(howto.title_row, 1);
        EXPECT_EQ(howto_rules_count(GAME_KIND_BOWLING, 1), 5);
        const gs_image img = picture();
        for (s32 i = 0; i < 5; ++i) {
            const f32 y = 80.0f + 90.0f * f32(i);
            EXPECT_GT(count(img, 120, y + 10, 600, y + 30, pale_yellow), 30)
                << "paragraph " << i << " in language " << cases[l].language;
        }
        // Nothing of a paragraph left of the lines but the numbers.
        EXPECT_EQ(count(img, 0, 80, 60, 448, pale_yellow), 0);
        s32 left, right;
        title_extent(img, &left, &right);
        ASSERT_GE(right, left);
        EXPECT_NEAR((left + right) / 2.0, 320.0, 4.0);
        widths[l] = right - left;
        if (cases[l].language == 1) {
            // "Wähle": the h after the marked letter keeps the top of its
            // stem (x 147, lines 170 to 173); the mark must not hide it.
            EXPECT_GT(count(img, 145, 182.2f, 150, 186.7f, pale_yellow), 0);
        }
        check(img, cases[l].golden);
        sprite_kill_all();
    }
    // The German title is its own text, not the English one again.
    EXPECT_NE(widths[0], widths[1]);
}

TEST_F(HowToPicture, BowlingControllerPageLabelsItsControls) {
    open_bowling(0);
    ASSERT_EQ(howto.picture_kind, 0);
    const gs_image img = picture();
    // The label plates stand at (130, 170), (130, 320), (510, 170) and
    // (510, 320): the stick, Start, A and B, each with its two lines.
    auto label_ink = [](u32 r, u32 g, u32 b) { return r > 200 && g > 200 && b > 100; };
    for (const auto& at : {std::pair{130.0f, 170.0f}, std::pair{130.0f, 320.0f},
                           std::pair{510.0f, 170.0f}, std::pair{510.0f, 320.0f}})
        EXPECT_GT(
            count(img, at.first - 80, at.second - 14, at.first + 80, at.second + 22, label_ink), 40)
            << at.first << ", " << at.second;
    check(img, "howto_bowling_controls_en");
}

} // namespace

namespace {

// The page-turn words on their plates (96 x 32 with a border of 3, centred
// at x 90 and 550, y 450): in every language each word is drawn whole inside
// its plate, light on its dark fill, four units or more clear of the border
// (the full colour of its ink is looked for; its soft edge reaches a little
// further).
TEST_F(HowToPicture, ThePageTurnWordsStayInsideTheirPlates) {

    for (s32 l = 0; l < 6; ++l) {
        language_index = l;
        bitmap_groups_select_language();
        bitmap_request_group(BMP_HOW);
        ASSERT_TRUE(bitmap_groups[BMP_HOW].loaded);
        open_bowling(0); // the controller page: nothing else low on the screen
        const gs_image img = picture();
        for (const f32 centre : {90.0f, 550.0f}) {
            SCOPED_TRACE(testing::Message() << "language " << l << " plate at " << centre);
            const f32 left = centre - 48, right = centre + 48;
            // The word's ink: its pale yellow on the plate, the border
            // included (the border's own yellow is deeper).
            s32 x0 = 1 << 20, x1 = -1;
            for (s32 x = s32(left); x < s32(right); ++x)
                if (count(img, f32(x), 437, f32(x + 1), 463, pale_yellow) > 0) {
                    x0 = std::min(x0, x);
                    x1 = std::max(x1, x);
                }
            ASSERT_GE(x1, x0) << "no word";
            EXPECT_GE(x0, s32(left) + 3 + 4);
            EXPECT_LE(x1, s32(right) - 3 - 4);
            EXPECT_GT(x1 - x0, 12) << "the word is not whole";
        }
        sprite_kill_all();
    }
}

} // namespace

namespace {

// The normal game's two pages in every language, as the pause menu shows
// them on the first floor: the title's orange ink within its 384 units about
// x 320 and clear of the page counter; the counter's black letters on a
// light plate; on the rules page every line's pale ink inside its plate
// (544 units wide about x 320, so its right edge at 592), a margin kept.
TEST_F(HowToPicture, TheNormalGamesPagesKeepTheirWordsInsideTheirPlaces) {
    auto luma = [](u32 r, u32 g, u32 b) { return (r * 3 + g * 6 + b) / 10; };
    for (s32 l = 0; l < 6; ++l) {
        language_index = l;
        bitmap_groups_select_language();
        bitmap_request_group(BMP_HOW);
        ASSERT_TRUE(bitmap_groups[BMP_HOW].loaded);
        for (s32 page = 0; page < 2; ++page) {
            SCOPED_TRACE(testing::Message() << "language " << l << " page " << page);
            open(GAME_KIND_CHALLENGE, page);
            ASSERT_EQ(howto.title_row, page);
            const gs_image img = picture();
            s32 left, right;
            title_extent(img, &left, &right);
            ASSERT_GE(right, left) << "no title";
            EXPECT_GE(left, 320 - 192 - 2);
            EXPECT_LE(right, 320 + 192 + 2);
            // The counter's plate stands from x 542; the title ends short of it.
            EXPECT_LT(right, 536);
            // The counter: dark letters (the digits and the slash at least)
            // on a light plate, where the band around it is dark brown.
            const s32 dark = count(img, 546, 12, 600, 28,
                                   [&](u32 r, u32 g, u32 b) { return luma(r, g, b) < 70; });
            const s32 light = count(img, 546, 12, 600, 40,
                                    [&](u32 r, u32 g, u32 b) { return luma(r, g, b) > 170; });
            EXPECT_GT(dark, 15) << "no counter";
            EXPECT_GT(light, 600) << "the counter stands on the dark band";
            if (page == 1) {
                for (s32 i = 0; i < 4; ++i) {
                    const f32 y = 80.0f + 88.0f * f32(i);
                    EXPECT_GT(count(img, 100, y + 10, 592, y + 50, pale_yellow), 30)
                        << "paragraph " << i;
                    EXPECT_EQ(count(img, 586, y + 5, 640, y + 55, pale_yellow), 0)
                        << "paragraph " << i << " runs past its plate";
                }
            }
            sprite_kill_all();
        }
    }
}

} // namespace
