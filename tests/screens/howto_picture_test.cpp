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
#include "render/bitmap.h"
#include "render/sprite.h"
#include "render/sprite_quad.h"
#include "render/text.h"
#include "render/twod_fixture.h"
#include "screens/howto.h"
#include "screens/pause.h"
#include "support/golden_check.h"

#include <algorithm>

#include <cstring>
#include <string>
#include <vector>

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
    // paragraphs, so they share the room between the frame's title strip
    // and the page-turn plates (y 64 to 426), 73.2 apart, each with its two
    // pale yellow lines from x 120; the title is centred on 320.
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
            const f32 y = 80.6f + 73.2f * f32(i);
            EXPECT_GT(count(img, 120, y, 600, y + 17, pale_yellow), 30)
                << "paragraph " << i << " in language " << cases[l].language;
        }
        // Nothing of a paragraph left of the lines but the numbers, nor
        // between the page-turn plates.
        EXPECT_EQ(count(img, 0, 80, 60, 448, pale_yellow), 0);
        EXPECT_EQ(count(img, 140, 426, 500, 480, pale_yellow), 0);
        s32 left, right;
        title_extent(img, &left, &right);
        ASSERT_GE(right, left);
        EXPECT_NEAR((left + right) / 2.0, 320.0, 4.0);
        widths[l] = right - left;
        if (cases[l].language == 1) {
            // "Wähle": the h after the marked letter keeps the top of its
            // stem (x 147, lines 146 to 149); the mark must not hide it.
            EXPECT_GT(count(img, 145, 156.5f, 150, 161.0f, pale_yellow), 0);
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

namespace {

// Every page of every game a player can open, in all six languages, from
// the party games' menu and in play with each set-up that changes the pages:
// each rules or item page lays out entries, each controller page labels;
// every entry's plate stands inside the frame's open middle (x 16 to 624,
// y 56 to 464), clear of the page-turn plates (x 42 to 138 and 502 to 598,
// from y 434) and of the other entries' plates; its number and two lines
// have every glyph and stand on it; and the counter counts the pages the
// turns reach.
struct screen_box {
    f32 x0, y0, x1, y1;
    bool meets(const screen_box& o) const {
        return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1;
    }
    bool holds(const screen_box& o) const {
        return o.x0 >= x0 && o.x1 <= x1 && o.y0 >= y0 && o.y1 <= y1;
    }
};
struct drawn_line {
    std::string text;
    bool inked = false;
    screen_box cells{1e9f, 1e9f, -1e9f, -1e9f};
    s32 missing = 0;
};
std::vector<drawn_line>* drawn_lines = nullptr;

void note_line(f32, f32, f32, const char* line) {
    const char* end = line;
    while (*end && *end != '\n')
        ++end;
    drawn_lines->push_back({std::string(line, end)});
}
void note_glyph(const text_glyph_note& g) {
    if (drawn_lines->empty()) drawn_lines->push_back({});
    drawn_line& l = drawn_lines->back();
    l.inked = true;
    l.cells = {std::min(l.cells.x0, g.x), std::min(l.cells.y0, g.y),
               std::max(l.cells.x1, g.x + g.w), std::max(l.cells.y1, g.y + g.h)};
    l.missing += g.status != TEXT_GLYPH_DRAWN;
}

constexpr screen_box FRAME_MIDDLE = {16, 56, 624, 464};
constexpr screen_box TURN_PLATES[2] = {{42, 434, 138, 466}, {502, 434, 598, 466}};
constexpr u32 ENTRY_PLATE = 0x60; // the common group's panel picture

// One set-up of the party games' settings, in play.
struct howto_setup {
    const char* name;
    u32 item_word;
    u32 race_word;
    u8 target_version, golf_kind, bowling, boat_word;
};

class HowToEveryPage : public HowToPicture {
  protected:
    // Draws part of the page as the frame would, with the text laid out
    // told line by line and the quads held back: the lines drawn and the
    // entry plates queued.
    template <class F>
    static std::vector<drawn_line> lines_of(F draw, std::vector<screen_box>* plates) {
        std::vector<drawn_line> lines;
        drawn_lines = &lines;
        text_line_hook = note_line;
        text_glyph_hook = note_glyph;
        nlSprReset();
        draw();
        text_line_hook = nullptr;
        text_glyph_hook = nullptr;
        drawn_lines = nullptr;
        if (plates) {
            const f32 w = f32(bitmap_width(ENTRY_PLATE)), h = f32(bitmap_height(ENTRY_PLATE));
            for (s32 i = 0; i < sprite_buffer_count; ++i) {
                const sprite_quad& q = sprite_buffer[i];
                if (q.bitmap_id != ENTRY_PLATE) continue;
                plates->push_back({q.x - w * q.scale_x / 2, q.y - h * q.scale_y / 2,
                                   q.x + w * q.scale_x / 2, q.y + h * q.scale_y / 2});
            }
            EXPECT_LT(sprite_buffer_count, SPRITE_BUFFER_SIZE) << "quads lost to the test's queue";
        }
        nlSprReset();
        return lines;
    }

    // The page now shown: its entries or its labels, checked.
    static void check_page(sprite* s, const std::string& what) {
        SCOPED_TRACE(what);
        const s8 picture = howto.picture_kind;
        if (picture == 0 || picture == 4) {
            const std::vector<drawn_line> labels = lines_of(
                [s] {
                    howto_label_draw(s, 0);
                    howto_label_draw(s, 1);
                },
                nullptr);
            s32 inked = 0;
            for (const drawn_line& l : labels) {
                if (!l.inked) continue;
                ++inked;
                EXPECT_EQ(l.missing, 0) << l.text;
                EXPECT_TRUE(FRAME_MIDDLE.holds(l.cells)) << l.text;
                for (const screen_box& p : TURN_PLATES)
                    EXPECT_FALSE(p.meets(l.cells)) << l.text;
            }
            EXPECT_GE(inked, 4) << "a controller page without its labels";
            return;
        }
        std::vector<screen_box> plates;
        const std::vector<drawn_line> lines = lines_of([s] { howto_body_draw(s); }, &plates);
        ASSERT_GT(plates.size(), 0u) << "a page with only its title";
        ASSERT_EQ(lines.size(), 3 * plates.size()) << "each entry: its number and two lines";
        for (size_t e = 0; e < plates.size(); ++e) {
            SCOPED_TRACE(testing::Message() << "entry " << e + 1);
            const screen_box& plate = plates[e];
            EXPECT_TRUE(FRAME_MIDDLE.holds(plate))
                << plate.x0 << " " << plate.y0 << " " << plate.x1 << " " << plate.y1;
            for (const screen_box& p : TURN_PLATES)
                EXPECT_FALSE(p.meets(plate)) << plate.y0 << " to " << plate.y1;
            for (size_t o = e + 1; o < plates.size(); ++o)
                EXPECT_FALSE(plate.meets(plates[o])) << "and entry " << o + 1;
            EXPECT_EQ(lines[3 * e].text, std::to_string(e + 1));
            for (size_t l = 3 * e; l < 3 * e + 3; ++l) {
                EXPECT_TRUE(lines[l].inked) << "an empty line " << l - 3 * e;
                EXPECT_EQ(lines[l].missing, 0) << lines[l].text;
                EXPECT_TRUE(plate.holds(lines[l].cells))
                    << lines[l].text << " at " << lines[l].cells.y0 << " to " << lines[l].cells.y1
                    << " on a plate from " << plate.y0 << " to " << plate.y1;
            }
        }
    }

    // Opens the kind's pages and turns through all of them with Right as a
    // player would, each page checked once its pictures have settled; the
    // counter reads 1 to n over the n pages the turns reach.
    static void turn_through(s32 kind, bool selection, const std::string& what) {
        main_mode = selection ? MD_SEL : MD_GAME;
        mode.game_kind = kind;
        howto_create();
        sprite* s = sprite_find(SPRITE_ID_HOW_TO);
        ASSERT_NE(s, nullptr);
        u8 status = 2;
        auto ticks = [&](s32 n, u16 right) {
            for (s32 i = 0; i < n; ++i) {
                pad_records[0].repeat.button = i == 0 ? right : 0;
                howto_main(&status, s);
            }
        };
        ticks(1, 0);
        const s32 first = howto.page;
        std::vector<s32> shown;
        s32 of = 0;
        for (s32 guard = 0; guard < 12; ++guard) {
            ticks(160, 0);
            s32 number;
            howto_counter(kind, selection, howto.page, howto.page_count, &number, &of);
            shown.push_back(number);
            check_page(s, what + " page " + std::to_string(number) + "/" + std::to_string(of));
            ticks(1, PAD_BTN_RIGHT);
            if (howto.page == first) break;
        }
        std::vector<s32> want(size_t(std::max(of, 0)));
        for (s32 i = 0; i < of; ++i)
            want[size_t(i)] = i + 1;
        EXPECT_EQ(shown, want) << what;
        sprite_kill_all();
    }
};

TEST_F(HowToEveryPage, EveryPageShowsItsEntriesInsideThePanelInEveryLanguage) {
    // The settings as a fresh card has them, then each set-up that changes
    // the pages in play: the race's modes and item types, the target's
    // versions, mini golf, the fight without items, the boat's modes and
    // the bowling's.
    const howto_setup setups[] = {
        {"fresh", 0, 7, 0, 1, 0, 14},        {"one course, type 2", 1, 0, 1, 0, 1, 0},
        {"grand prix", 0, 1, 1, 0, 2, 1},    {"time attack", 2, 2, 0, 1, 3, 2},
        {"bowling 4", 0, 0, 0, 0, 4, 0},
    };
    for (s32 l = 0; l < 6; ++l) {
        language_index = l;
        bitmap_groups_select_language();
        bitmap_request_group(BMP_HOW);
        ASSERT_TRUE(bitmap_groups[BMP_HOW].loaded);
        const std::string language = "language " + std::to_string(l);
        for (s32 kind = 0; kind < HOWTO_GAME_KINDS; ++kind) {
            if (howto_base_pages(kind, true) == 0) continue;
            std::memset(&settings, 0, sizeof settings);
            turn_through(kind, true, language + " menu kind " + std::to_string(kind));
            for (const howto_setup& u : setups) {
                std::memset(&settings, 0, sizeof settings);
                settings_put_u32(settings.c + 8, u.item_word);
                settings_put_u32(settings.d + 24, u.race_word);
                settings.f[2] = u.target_version;
                settings.i[2] = u.golf_kind;
                settings.h[0] = u.bowling;
                settings.j[4] = u.boat_word;
                turn_through(kind, false,
                             language + " play kind " + std::to_string(kind) + " " + u.name);
            }
        }
    }
}

// Mini golf's two controller pages, in the menu (pages 1 and 2 of 5) and in
// play (1 and 2 of 3): the camera mode's page tells what the stick, A and B
// do there, none of it the putt's words again.
TEST_F(HowToEveryPage, MiniGolfsCameraPageLabelsTheCamerasOwnControls) {
    for (const bool selection : {true, false}) {
        main_mode = selection ? MD_SEL : MD_GAME;
        std::memset(&settings, 0, sizeof settings); // golf kind 0: mini golf
        std::vector<std::string> said[2];
        for (s32 page = 0; page < 2; ++page) {
            open(GAME_KIND_GOLF, page);
            ASSERT_EQ(howto.picture_kind, page == 0 ? 0 : 4);
            sprite* s = sprite_find(SPRITE_ID_HOW_TO);
            for (const drawn_line& l : lines_of(
                     [s] {
                         howto_label_draw(s, 0);
                         howto_label_draw(s, 1);
                     },
                     nullptr))
                said[page].push_back(l.text);
            sprite_kill_all();
        }
        s32 own = 0;
        for (const std::string& camera : said[1])
            own += std::find(said[0].begin(), said[0].end(), camera) == said[0].end();
        // The stick's, A's and B's lines; the controls' names and Start's
        // pause menu are the same on both.
        EXPECT_EQ(own, 3) << (selection ? "menu" : "play");
    }
}

} // namespace
