// Pictures of the party games' how-to windows over the demo disc's how-to
// group, font 3 in ARAM: the tennis controls page in English and its rules
// page in German, each checked where its parts must stand and against its
// golden.
#include "bitmaps/bitmap_groups.h"
#include "core/mode/event.h"
#include "core/os/language.h"
#include "core/pad/pad.h"
#include "font/font_writer.h"
#include "party/bt_howto.h"
#include "party/bt_sound.h"
#include "render/font_sys.h"
#include "render/sprite_quad.h"
#include "render/text.h"
#include "render/twod_fixture.h"
#include "screens/pause.h"
#include "screens/screen_quad.h"
#include "support/golden_check.h"

#include <cstring>
#include <string>

namespace {

class BtHowtoPicture : public TwoDTest {
  protected:
    void SetUp() override {
        TwoDTest::SetUp();
        static const std::vector<u8> com = bitmap_group_tpl(BMP_COM, 0);
        static const std::vector<u8> how = bitmap_group_tpl(BMP_HOW, 0);
        boot({{"bmp_com.tpl", com}, {"bmp_how.tpl", how}});
        bitmap_request_group(BMP_HOW);
        ASSERT_TRUE(bitmap_groups[BMP_HOW].loaded);
        place_font3();
        if (HasFatalFailure()) return;
        event_set_state(EVENT_SPRITE, STAT_NORMAL);
        main_mode = MD_MINI;
        pause_state = {};
        for (s32 p = 0; p < PAD_COUNT; ++p)
            pad_dirs[p] = {};
        bt_snd_reset_for_tests();
        bt_snd_ops.start_se = [](s32, s32, s32, s32) -> s32 { return 1; };
        bt_game_record = nullptr;
    }
    void TearDown() override {
        sprite_kill_all();
        bt_snd_reset_for_tests();
        language_index = 0;
        main_mode = 0;
        TwoDTest::TearDown();
    }
    static sprite* window() { return sprite_find(SPRITE_ID_HOW_TO); }
    static void ticks(s32 n, u16 dirs = 0) {
        for (s32 i = 0; i < n; ++i) {
            pad_dirs[0].repeat = i == 0 ? dirs : 0;
            bt_howto_input_tennis(nullptr, window());
        }
        pad_dirs[0].repeat = 0;
    }
    gs_image picture() { return frame_2d(); }
    static void check(const gs_image& img, const std::string& name) {
        check_frame_golden(img, "tests/party", name);
    }
    // Pixels of the region with every channel above the level.
    static u32 light(const gs_image& img, f32 x0, f32 y0, f32 x1, f32 y1, u32 level) {
        u32 n = 0;
        for (u32 y = line_of(y0); y < line_of(y1); ++y)
            for (u32 x = u32(x0); x < u32(x1); ++x) {
                const u32 c = rgb(img, x, y);
                if ((c & 0xff) > level && (c >> 8 & 0xff) > level && (c >> 16 & 0xff) > level) ++n;
            }
        return n;
    }
    static u32 ink(const gs_image& img, f32 x0, f32 y0, f32 x1, f32 y1) {
        u32 sum = 0;
        for (u32 y = line_of(y0); y < line_of(y1); ++y)
            for (u32 x = u32(x0); x < u32(x1); ++x) {
                const u32 c = rgb(img, x, y);
                sum += (c & 0xff) + (c >> 8 & 0xff) + (c >> 16 & 0xff);
            }
        return sum;
    }
};

TEST_F(BtHowtoPicture, TennisControlsInEnglish) {
    bt_howto_open_tennis();
    ASSERT_NE(window(), nullptr);
    ticks(120);
    const gs_image img = picture();
    EXPECT_GT(ink(img, 300, 250, 340, 280), 0u) << "the pad at the centre";
    EXPECT_GT(ink(img, 120, 0, 520, 40), 0u) << "the title bar";
    EXPECT_GT(ink(img, 471, 335, 640, 380), 0u) << "the top-spin label";
    check(img, "bt_howto_tennis_controls_en");
}

// The window over a game: its title bar is whole, its counter and turn words
// are read on any ground, and its call-outs end inside the screen.
TEST_F(BtHowtoPicture, TennisControlsStandInsideTheScreenOverTheGame) {
    bt_howto_open_tennis();
    ticks(120);
    const gs_image dark = picture();
    // The right column's boxes end at 623: nothing at the screen's edge.
    EXPECT_EQ(ink(dark, 626, 100, 640, 440), 0u) << "a call-out off the right edge";
    // The counter and both turn words in light letters (the ground is black).
    EXPECT_GT(light(dark, 533, 26, 567, 50, 160), 4u) << "the counter";
    EXPECT_GT(light(dark, 18, 71, 68, 86, 160), 8u) << "Back";
    EXPECT_GT(light(dark, 18, 71, 43, 86, 160), 4u) << "Back's first letters, left of the panel";
    EXPECT_GT(light(dark, 570, 71, 620, 86, 160), 8u) << "Next";
    EXPECT_GT(light(dark, 600, 71, 620, 86, 160), 4u) << "Next's last letters, right of the panel";
    // A white picture of the game behind the whole window: none of it shows
    // inside the title bar, under and between the title's letters.
    const gs_image over = frame_2d([] {
        sprite_quad q = screen_quad(0x60, 0, 0);
        q.flags = (q.flags & ~SPRQ_ANCHOR_MASK) | SPRQ_ANCHOR_LEFT_TOP;
        q.depth = 0.02f;
        q.scale_x = 640.0f / f32(bitmap_width(0x60));
        q.scale_y = 480.0f / f32(bitmap_height(0x60));
        screen_quad_colour(&q, 255, 255, 255, 1.0f);
        sprite_put_quad(&q);
    });
    // (The counter's own light letters start at x 519.)
    EXPECT_EQ(light(over, 116, 25, 512, 52, 200), 0u) << "the game through the title bar";
    EXPECT_GT(ink(over, 120, 0, 520, 40), 0u);
}

TEST_F(BtHowtoPicture, TennisRulesInGerman) {
    language_index = 1;
    bt_howto_open_tennis();
    ticks(60);
    ticks(200, PAD_DIR_RIGHT);
    ASSERT_EQ(bt_howto_state.settled_kind, 1);
    const gs_image img = picture();
    // The first block's bar in its blue, the sixth block's bar present too.
    const u32 blue = at(img, 300, 98 + 20);
    EXPECT_GT((blue >> 16) & 0xff, blue & 0xff) << std::hex << blue;
    EXPECT_GT(ink(img, 100, 378, 600, 400), 0u);
    // The umlaut's dots over the a of "Sätze" (block 4's second line, its
    // second letter): light on the red bar just above the a's top, where a
    // bare a leaves the bar clear.
    u32 dots = 0;
    for (u32 line = 275; line < 278; ++line)
        for (u32 x = 108; x < 114; ++x) {
            const u32 c = rgb(img, x, line);
            if ((c & 0xff) > 160 && (c >> 8 & 0xff) > 160 && (c >> 16 & 0xff) > 160) ++dots;
        }
    EXPECT_GE(dots, 3u);
    // A mark is drawn at its letter's depth: drawn in front, its cell hid the
    // next letter's top under a block of the page's olive (over the r of
    // "Wer" in block 4, the m of "Schmetter" in block 6).
    struct box {
        u32 x0, line0, x1, line1;
    };
    u32 olive = 0;
    for (const box b : {box{109, 249, 120, 255}, box{347, 353, 358, 365}})
        for (u32 line = b.line0; line < b.line1; ++line)
            for (u32 x = b.x0; x < b.x1; ++x)
                if (rgb(img, x, line) == 0x1e7d7d) ++olive;
    EXPECT_EQ(olive, 0u);
    check(img, "bt_howto_tennis_rules_de");
}

} // namespace
