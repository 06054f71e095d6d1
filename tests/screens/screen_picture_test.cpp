// One picture per floor screen, drawn from the demo disc's pictures and
// fonts after the ticks that bring each screen to a telling moment, with a
// few checks that its parts sit where they belong.
#include "screen_picture.h"
#include "core/os/language.h"
#include "core/util/game_text.h"
#include "render/text_markup.h"
#include "screens/banner.h"
#include "screens/disp_nml.h"
#include "screens/screen_bonus.h"
#include "screens/screen_quad.h"
#include "screens/screen_result.h"
#include "screens/stage_title.h"
#include "screens/title_sprites.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <ostream>

namespace {

// The lit box of a picture (brightness above the black of the cleared
// screen), in the picture's pixels; empty when nothing is lit.
struct lit_box {
    s32 x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1; // x1 and y1 inclusive
    bool empty() const { return x1 < 0; }
    bool meets(const lit_box& o) const {
        return !empty() && !o.empty() && x0 <= o.x1 && o.x0 <= x1 && y0 <= o.y1 && o.y0 <= y1;
    }
    bool inside(const lit_box& o) const {
        return !empty() && x0 >= o.x0 && x1 <= o.x1 && y0 >= o.y0 && y1 <= o.y1;
    }
};

std::ostream& operator<<(std::ostream& out, const lit_box& b) {
    return out << "(" << b.x0 << ", " << b.y0 << ") - (" << b.x1 << ", " << b.y1 << ")";
}

// The heads-up display of a one-player normal game, each of its parts drawn
// alone: the parts that stand side by side share no pixel, and the parts
// that sit on a frame stay inside it. (Made for our pictures and digit
// sheets at the places the display gives them: a score of seven digits and
// of nine, the Ultimate's cap; a banana count of three digits, lives of two
// digits.) The score's digits are the integer held.
class HeadsUpDisplayScore : public ScreenPictureTest, public ::testing::WithParamInterface<s32> {};

TEST_P(HeadsUpDisplayScore, PartsStandApart) {
    const s32 score = GetParam();
    ball_pool[0].score = score;
    ball_pool[0].bananas = 88;
    ball_pool[0].lives = 12;
    ball_pool[0].velocity = {2.0f, 0, 0};
    info.timer = 2999; // 59.98 s
    disp_nml_init();
    run(90);
    (void)picture(); // every sprite placed once
    auto is_label = [](const char* label) {
        return [label](const sprite& s) { return std::strcmp(s.text, label) == 0; };
    };
    const struct part {
        const char* name;
        std::function<bool(const sprite&)> is;
    } parts[] = {
        {"score frame",
         [](const sprite& s) {
             return std::strcmp(s.text, "game_kiwaku_score") == 0 ||
                    std::strcmp(s.text, "game_socre_asc") == 0;
         }},
        {"score digits", [](const sprite& s) { return s.draw == disp_nml_score_draw; }},
        {"time frame", is_label("game_time_waku")},
        {"time caption", is_label("game_time_asc")},
        {"time ball", is_label("game_time_ball")},
        {"time digits", [](const sprite& s) { return s.draw == disp_nml_time_draw; }},
        {"banana frame", is_label("game_kiwaku_banana")},
        {"banana icon", is_label("game_banana")},
        {"banana count", [](const sprite& s) { return s.main == disp_nml_banana_count_main; }},
        {"lives frame", is_label("game_kiwaku_saru")},
        {"face", [](const sprite& s) { return s.draw == face_icon_draw; }},
        {"lives mark", [](const sprite& s) { return std::strcmp(s.text, ":") == 0; }},
        {"small frame", is_label("game_kiwaku_saru mini")},
        {"lives count", [](const sprite& s) { return s.main == disp_nml_life_count_main; }},
        {"speed",
         [](const sprite& s) {
             return s.main == disp_nml_speed_main || std::strcmp(s.text, "game_speed") == 0;
         }},
        {"floor frame",
         [](const sprite& s) {
             return s.main == disp_nml_world_frame_main || s.main == disp_nml_world_text_main;
         }},
    };
    std::map<std::string, lit_box> box;
    for (const part& p : parts) {
        s32 shown = 0;
        for (sprite& s : sprites) {
            const bool mine = sprite_live(&s) && p.is(s);
            s.hidden = mine ? s.hidden & ~SPRITE_HIDDEN : s.hidden | SPRITE_HIDDEN;
            shown += mine;
        }
        ASSERT_GT(shown, 0) << p.name;
        const gs_image img = picture();
        lit_box b;
        for (u32 y = 0; y < 448; ++y)
            for (u32 x = 0; x < 640; ++x) {
                const u32 c = rgb(img, x, y);
                if ((c & 0xff) + (c >> 8 & 0xff) + (c >> 16 & 0xff) <= 40) continue;
                b.x0 = std::min(b.x0, s32(x));
                b.y0 = std::min(b.y0, s32(y));
                b.x1 = std::max(b.x1, s32(x));
                b.y1 = std::max(b.y1, s32(y));
            }
        ASSERT_FALSE(b.empty()) << p.name << " draws nothing";
        box[p.name] = b;
    }
    for (sprite& s : sprites)
        s.hidden &= ~SPRITE_HIDDEN;
    for (const sprite& s : sprites)
        if (sprite_live(&s) && s.draw == disp_nml_score_draw) {
            char digits[16];
            std::snprintf(digits, sizeof digits, "%07d", score);
            EXPECT_STREQ(s.text, digits);
        }

    const char* const apart[][2] = {
        {"score frame", "score digits"}, {"score digits", "time frame"},
        {"time frame", "banana frame"},  {"time frame", "banana icon"},
        {"time caption", "time ball"},   {"time caption", "time digits"},
        {"time ball", "time digits"},    {"banana icon", "banana count"},
        {"banana frame", "lives frame"}, {"banana frame", "small frame"},
        {"lives frame", "small frame"},  {"lives mark", "lives frame"},
        {"lives mark", "small frame"},   {"speed", "floor frame"},
        {"score frame", "speed"},
    };
    for (const auto& pair : apart)
        EXPECT_FALSE(box[pair[0]].meets(box[pair[1]]))
            << pair[0] << " " << box[pair[0]] << " meets " << pair[1] << " " << box[pair[1]];
    const char* const within[][2] = {
        {"time caption", "time frame"}, {"time ball", "time frame"},
        {"time digits", "time frame"},  {"banana count", "banana frame"},
        {"face", "lives frame"},        {"lives count", "small frame"},
    };
    for (const auto& pair : within)
        EXPECT_TRUE(box[pair[0]].inside(box[pair[1]]))
            << pair[0] << " " << box[pair[0]] << " is not inside " << pair[1] << " "
            << box[pair[1]];
}

INSTANTIATE_TEST_SUITE_P(Scores, HeadsUpDisplayScore, ::testing::Values(8888888, 123456789, 999999999));

// What a screen must show at a moment the rules fix: in a box (screen
// units), at least `least` pixels of a colour (within 12 a channel), or of
// any colour but the cleared black when `any` is set.
struct ink_rule {
    const char* what;
    f32 x0, y0, x1, y1;
    bool any;
    u32 r, g, b;
    s32 least;
};

struct screen_case {
    const char* golden;
    std::function<void()> make;
    s32 ticks;
    std::vector<ink_rule> rules;
};

constexpr bool ANY = true, COLOUR = false;

// The floor screens, each made and run to a telling moment, checked against
// the colours and places their rules give, then against its golden.
const screen_case floor_screens[] = {
    {"hud",
     [] {
         ball_pool[0].score = 12345;
         ball_pool[0].bananas = 42;
         ball_pool[0].lives = 4;
         ball_pool[0].velocity = {0.2f, 0, 0};
         info.timer = 2274;   // 45.48 s
         info.flags = 0x1000; // the last floor of the course
         disp_nml_init();
     },
     90,
     {{"time at the top centre", 320, 55, 400, 95, ANY, 0, 0, 0, 1},
      {"score top left", 24, 40, 200, 70, ANY, 0, 0, 0, 1},
      {"bananas and lives top right", 512, 40, 620, 80, ANY, 0, 0, 0, 1},
      {"the floor frame bottom left", 24, 416, 200, 470, ANY, 0, 0, 0, 1}}},
    // Elapsed 45: fully shown, in its yellow, about (320, 240).
    {"banner_ready",
     [] { screen_ready(120); },
     45,
     {{"READY", 220, 200, 420, 280, COLOUR, 255, 200, 0, 200}}},
    // Elapsed 60: the GOAL picture at y 320; the jump line in its blue
    // sways about y 240.
    {"banner_goal",
     [] {
         info.floors_advanced = 3;
         info.floor = 7;
         screen_goal(300);
     },
     60,
     {{"the picture at y 320", 240, 290, 400, 350, ANY, 0, 0, 0, 1},
      {"the jump line at y 240", 150, 215, 490, 265, COLOUR, 0, 192, 255, 100}}},
    // Elapsed 100: landed at y 240 in orange, fully shown.
    {"banner_time_over",
     [] { screen_time_over(200); },
     100,
     {{"TIME OVER", 30, 200, 610, 280, COLOUR, 255, 140, 0, 200},
      {"nothing above it", 0, 0, 640, 180, ANY, 0, 0, 0, -1}}},
    {"stage_title",
     [] {
         info.flags = 0x1000;
         screen_stage_title();
     },
     200,
     {{"the title at y 240", 220, 215, 420, 265, ANY, 0, 0, 0, 1},
      {"the name 20 below", 220, 255, 420, 285, ANY, 0, 0, 0, 1},
      {"the final line in its corner", 240, 440, 400, 465, ANY, 0, 0, 0, 1}}},
    {"result",
     [] {
         mode.player_count = 2;
         camera_pool[0].viewport_h = 0.5f;
         camera_pool[1].viewport_y = 0.5f;
         camera_pool[1].viewport_h = 0.5f;
         ball_pool[0].finish_bonus = 7;
         ball_pool[1].finish_bonus = 123;
         ball_pool[0].finish_order = 1;
         screen_result();
         screen_ranking(&ball_pool[0]);
     },
     20,
     {{"the divider across the middle", 0, 236, 640, 244, ANY, 0, 0, 0, 1},
      // Each half's count, "%03d" in (255, 191, 0), right of its
      // banana at the half's middle less 65.
      {"the top count", 330, 40, 400, 70, COLOUR, 255, 191, 0, 8},
      {"the bottom count", 330, 280, 400, 310, COLOUR, 255, 191, 0, 8}}},
    // Open: the question in (239, 154, 0) 24 above the middle, YES
    // chosen (cursor 0, pulsing) and NO in (127, 127, 0) at x 384.
    {"save_prompt",
     [] {
         mode.cursor = 0;
         screen_save_prompt();
     },
     20,
     {{"the question", 200, 200, 440, 232, COLOUR, 239, 154, 0, 50},
      {"NO, not chosen", 344, 250, 424, 280, COLOUR, 127, 127, 0, 30}}},
    // RETRY? in (255, 200, 0) at the top; YES, not chosen, at half its
    // (140, 255, 255) on the left; NO, chosen, on the right; QUIT, not
    // chosen, at half its white below.
    {"retry",
     [] {
         screen_retry_count_hook = [] { return 3; };
         mode.cursor = 1;
         screen_retry();
     },
     40,
     {{"RETRY? at the top", 200, 20, 440, 80, COLOUR, 255, 200, 0, 100},
      {"YES on the left", 100, 240, 220, 280, COLOUR, 70, 127, 127, 50},
      {"NO on the right", 420, 240, 540, 280, ANY, 0, 0, 0, 1},
      {"QUIT below", 220, 310, 420, 370, COLOUR, 127, 127, 127, 50}}},
    // Tick 220: the stage score line in red (a kind-2 goal) at y 138,
    // the warp line's label in (0, 192, 255), the time line's in yellow,
    // the total's in orange, its flash off (sin(160 x 640) < 0).
    {"bonus_counter",
     [] {
         info.floors_advanced = 4;
         screen_bonus_counter(2500, 20000, BONUS_RED | BONUS_WARP | BONUS_TIME);
     },
     220,
     {{"the stage score", 0, 122, 320, 146, COLOUR, 255, 96, 96, 30},
      {"the warp factor", 0, 142, 320, 166, COLOUR, 0, 192, 255, 30},
      {"the time bonus", 0, 162, 320, 186, COLOUR, 255, 255, 0, 30},
      {"the total", 0, 186, 320, 210, COLOUR, 255, 128, 0, 30},
      {"nothing right of the values", 400, 100, 640, 240, ANY, 0, 0, 0, -1}}},
};

void PrintTo(const screen_case& c, std::ostream* out) {
    *out << c.golden;
}

class FloorScreen : public ScreenPictureTest, public testing::WithParamInterface<screen_case> {};

TEST_P(FloorScreen, ShowsWhatItsRulesGive) {
    const screen_case& c = GetParam();
    c.make();
    run(c.ticks);
    screen_retry_count_hook = nullptr;
    const gs_image img = picture();
    for (const ink_rule& r : c.rules) {
        const auto near = [](u32 have, u32 want) { return have + 12 >= want && have <= want + 12; };
        const s32 n = count(img, r.x0, r.y0, r.x1, r.y1, [&](u32 cr, u32 cg, u32 cb) {
            return r.any ? cr + cg + cb > 0 : near(cr, r.r) && near(cg, r.g) && near(cb, r.b);
        });
        if (r.least < 0) {
            EXPECT_EQ(n, 0) << r.what;
        } else {
            EXPECT_GE(n, r.least) << r.what;
        }
    }
    check(img, c.golden);
}

INSTANTIATE_TEST_SUITE_P(Screens, FloorScreen, testing::ValuesIn(floor_screens),
                         [](const testing::TestParamInfo<screen_case>& i) {
                             return std::string(i.param.golden);
                         });

TEST_F(ScreenPictureTest, CourseAnnouncement) {
    // A grey picture of the world, drawn with the shade's perspective
    // sprites but further away.
    sprite* world = sprite_alloc();
    world->kind = SPRITE_KIND_BITMAP;
    world->bitmap_id = 0x060;
    world->x = 320;
    world->y = 240;
    world->align = 4;
    world->depth = 1.0f;
    world->scale_x = 128;
    world->scale_y = 60;
    world->r = world->g = world->b = 160;
    world->flags |= SPRQ_PERSPECTIVE;
    mode.flag = SCREEN_MODE_MASTER;
    screen_extra_mask();
    run(200);
    const gs_image img = picture();
    EXPECT_EQ(ink(img, 0, 0, 100, 60), 0u);             // the black band at the top
    EXPECT_LT(at(img, 320, 200) & 0xff, 0xa0u * 3 / 4); // the shade darkens the world
    EXPECT_GT(at(img, 320, 200) & 0xff, 0x20u);
    EXPECT_GT(ink(img, 100, 30, 540, 70), 0u); // the first line has risen
    check(img, "extra_mask");
}

} // namespace

namespace {

// The legal line at the bottom right: its 18 letters of 8 units in font 1
// take 144 units, so the mark moves from x 520 to 474 and the text runs
// from 480 to 624, whole, with the screen's edge clear of it.
TEST_F(ScreenPictureTest, TheLegalLineShowsItsWholeTextInsideTheScreen) {
    ASSERT_STREQ(title_legal_text, "2026 KOVIR PROJECT");
    EXPECT_FLOAT_EQ(title_legal_mark_x(), 474.0f);
    screen_legal_line(0);
    run(1);
    const gs_image img = picture();
    auto lit = [](u32 r, u32 g, u32 b) { return r + g + b > 300; };
    EXPECT_GT(count(img, 480, 455, 488, 480, lit), 0);  // the "2"
    EXPECT_GT(count(img, 616, 455, 624, 480, lit), 0);  // the "T"
    EXPECT_EQ(count(img, 625, 440, 640, 480, lit), 0);  // nothing cut at the edge
}

// Pictures of marks and windows measured by their lit boxes.
class ScreenMarks : public ScreenPictureTest {
  protected:
    // The lit box of a part of a picture (screen units in, picture pixels
    // out) whose pixels pass a test.
    template <class F>
    static lit_box lit_in(const gs_image& img, f32 x0, f32 y0, f32 x1, f32 y1, F test) {
        lit_box b;
        for (u32 y = line_of(y0); y < line_of(y1); ++y)
            for (u32 x = u32(x0); x < u32(x1); ++x)
                if (lit_at(img, x, y, test)) {
                    b.x0 = std::min(b.x0, s32(x));
                    b.y0 = std::min(b.y0, s32(y));
                    b.x1 = std::max(b.x1, s32(x));
                    b.y1 = std::max(b.y1, s32(y));
                }
        return b;
    }
    template <class F> static bool lit_at(const gs_image& img, u32 x, u32 y, F test) {
        const u32 c = rgb(img, x, y);
        return test(c & 0xff, c >> 8 & 0xff, c >> 16 & 0xff);
    }
};

// Font 1's "," beside the title's picture is the title's own mark, a small
// twinkle: it reaches out on every side of its middle, where a comma is a
// short stroke at the foot of its cell.
TEST_F(ScreenMarks, TheTitlesMarkIsATwinkleNotAComma) {
    screen_title(1);
    run(2);
    const gs_image img = picture();
    const lit_box mark =
        lit_in(img, 520, 395, 560, 430, [](u32 r, u32 g, u32 b) { return r + g + b > 120; });
    ASSERT_FALSE(mark.empty()) << "no mark beside the title";
    EXPECT_GE(mark.x1 - mark.x0 + 1, 5) << mark;
    EXPECT_GE(mark.y1 - mark.y0 + 1, 9) << mark;
    // Its middle stands level with the cell's upper half, not at its foot.
    EXPECT_LT((mark.y0 + mark.y1) / 2, s32(line_of(403 + 10))) << mark;
}

// The "Save?" window's question stands inside its panel in every language:
// the panel takes the question's width as it is drawn, the gaps between its
// characters included (the Japanese question is the widest).
TEST_F(ScreenMarks, TheSaveQuestionStandsInsideItsPanelInEveryLanguage) {
    const s32 saved_language = language_index;
    for (s32 lang = 0; lang < 6; ++lang) {
        SCOPED_TRACE(lang);
        language_index = lang;
        sprite_kill_all();
        mode.cursor = 0;
        screen_save_prompt();
        run(20);
        const gs_image img = picture();
        const lit_box question = lit_in(img, 0, 200, 640, 234, [](u32 r, u32 g, u32 b) {
            return r > 120 && g > 50 && b < 70 && r > g + 30;
        });
        // The panel alone lights the row below the choices.
        const lit_box panel =
            lit_in(img, 0, 288, 640, 290, [](u32 r, u32 g, u32 b) { return r + g + b > 24; });
        ASSERT_FALSE(question.empty());
        ASSERT_FALSE(panel.empty());
        EXPECT_GE(question.x0, panel.x0) << question << " " << panel;
        EXPECT_LE(question.x1, panel.x1) << question << " " << panel;
    }
    language_index = saved_language;
}

// The mark-up sheet's capitals with two dots (the German help line's
// "WÄHLEN"): the marked capital stands on the plain one's line, as wide,
// with its dots reaching above it.
TEST_F(ScreenMarks, TheMarkupSheetDrawsCapitalsWithTwoDots) {
    const struct {
        const char* plain;
        const char* marked;
    } rows[] = {{"A", game_text<"Ä">}, {"O", game_text<"Ö">}, {"U", game_text<"Ü">}};
    auto draw = [this](const char* s) {
        return frame_2d([s] {
            text_reset();
            text_set_markup_font(FONT_JAP_24x24_2);
            text_set_scale(3, 3);
            text_set_color(0xFFFFFF);
            text_set_pos(300, 100);
            text_draw_string(s);
        });
    };
    auto lit = [](u32 r, u32 g, u32 b) { return r + g + b > 300; };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.plain);
        const gs_image plain_img = draw(row.plain);
        const gs_image marked_img = draw(row.marked);
        const lit_box plain = lit_in(plain_img, 0, 0, 640, 480, lit);
        ASSERT_FALSE(plain.empty());
        const lit_box marked = lit_in(marked_img, 0, 0, 640, 480, lit);
        ASSERT_FALSE(marked.empty()) << "the marked capital draws nothing";
        EXPECT_LT(marked.y0, plain.y0 - 4) << marked << " " << plain;
        EXPECT_NEAR(marked.y1, plain.y1, 2) << marked << " " << plain;
        EXPECT_NEAR(marked.x0 + marked.x1, plain.x0 + plain.x1, 8) << marked << " " << plain;
    }
}

} // namespace
