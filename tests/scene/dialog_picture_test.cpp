// Pictures of speech balloons over the demo disc's group 0 (font 21's frame
// pieces) with font 3 in ARAM: a fixed balloon with coloured text, a
// speaker's balloon mid-reveal with its tail, and the same in widescreen
// screen mode 1.
#include "ball/ape.h"
#include "bitmaps/bitmap_groups.h"
#include "core/math/math_mtx.h"
#include "core/os/frame_clock.h"
#include "core/util/game_text.h"
#include "dialog/dialog_writer.h"
#include "render/camera_select.h"
#include "render/twod_fixture.h"
#include "scene/dialog_balloon.h"
#include "scene/scnplay.h"
#include "support/golden_check.h"
#include "world/camera_record.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

class BalloonPicture : public TwoDTest {
  protected:
    void SetUp() override {
        TwoDTest::SetUp();
        static const std::vector<u8> com = bitmap_group_tpl(BMP_COM, 0);
        boot({{"bmp_com.tpl", com}});
        place_font3();
        if (HasFatalFailure()) return;
        event_set_state(EVENT_SPRITE, STAT_NORMAL);
        sprite_init();
        tick_rate = 50;
        tick_rate_f = 50.0f;
        dialog_suppress = 0;
        camera_screen_mode = 0;
        std::memset(static_cast<void*>(&b), 0, sizeof b);
        camera& c = camera_pool[0];
        mtx_identity(&c.view);
        c.tan_half_fov = 0.5f;
        c.aspect = 4.0f / 3.0f;
        c.lens_shift_x = c.lens_shift_y = 0.0f;
        std::memset(static_cast<void*>(&speaker), 0, sizeof speaker);
        speaker.kind = 6;
        speaker.scale = 1.0f;
        speaker.facing = {0.0f, 0.0f, 0.0f, 1.0f};
    }
    void TearDown() override {
        dialog_balloon_free(&b);
        if (table) dialog_tbl_free(table);
        mode.widescreen = 0;
        camera_screen_mode = 0;
        TwoDTest::TearDown();
    }
    void start(dialog_record_desc d, ape* who) {
        d.key = "k";
        const std::vector<u8> bytes = dialog_table_write({d});
        table = dialog_tbl_load_image("picture_e.bin", bytes.data(), u32(bytes.size()));
        dialog_balloon_create(&b, 0x100);
        dialog_balloon_set(&b, dialog_tbl_get(table, 0));
        dialog_balloon_set_speaker(&b, who);
        dialog_balloon_resume(&b);
        dialog_balloon_open(&b);
    }
    // A balloon of the given lines, 400 wide, fixed at the screen's middle.
    void start_fixed(const std::string& text, u16 lines) {
        dialog_record_desc d;
        d.text = text;
        d.x = 320;
        d.y = 240;
        d.width = 400;
        d.lines = lines;
        start(d, nullptr);
    }
    // Displayed frames: two sprite ticks and one balloon update each.
    void run(s32 frames) {
        for (s32 f = 0; f < frames; ++f) {
            sprite_main();
            sprite_main();
            dialog_balloon_update(&b);
        }
    }
    gs_image picture() {
        GXSetCopyClear(0xff000000u, 0xffffff);
        GsDrawSyncBegin();
        GXUploadViewProjection(0, 0, 640, 448, 0.0f, 1.0f);
        nlSprReset();
        bitmap_draw_all();
        GsPacketKick(gs_packet_current);
        return drawn_frame();
    }
    static void check(const gs_image& img, const std::string& name) {
        std::vector<u8> pixels(img.rgba.begin(), img.rgba.begin() + 640 * 448 * 4);
        for (size_t i = 3; i < pixels.size(); i += 4)
            pixels[i] = 255;
        test_support::check_golden_png(pixels, 640, 448, "tests/scene", name);
    }
    template <class F>
    static s32 count(const gs_image& img, f32 x0, f32 y0, f32 x1, f32 y1, F test) {
        s32 n = 0;
        for (u32 y = line_of(y0); y < line_of(y1); ++y)
            for (u32 x = u32(x0); x < u32(x1); ++x) {
                const u32 c = rgb(img, x, y);
                n += test(s32(c & 0xff), s32(c >> 8 & 0xff), s32(c >> 16 & 0xff));
            }
        return n;
    }
    dialog_balloon b;
    dialog_table* table = nullptr;
    ape speaker;
};

TEST_F(BalloonPicture, AFixedBalloonWithItsFrameAndColouredText) {
    start_fixed("\\c8Orange\\c0 and \\c4red\\c7 words", 2);
    run(40);
    const gs_image img = picture();
    // Inside the frame the black is lifted to a grey by the translucent
    // white pieces (their texels at 64/255); outside the frame (24 units
    // beyond the 400 x 56 box) it stays black.
    const u32 inside = at(img, 320, 262);
    EXPECT_GT(s32(inside & 0xff), 16);
    EXPECT_LE(s32(inside & 0xff), 64);
    EXPECT_EQ(inside & 0xff, inside >> 16 & 0xff);
    EXPECT_EQ(at(img, 320 - 200 - 30, 240), 0u);
    // The colours of "\c8" and "\c4" in the text's first line.
    auto orange = [](s32 r, s32 g, s32 b) { return r > 200 && g > 140 && g < 220 && b < 80; };
    auto red = [](s32 r, s32 g, s32 b) { return r > 200 && g < 60 && b < 80; };
    EXPECT_GT(count(img, 120, 212, 520, 240, orange), 40);
    EXPECT_GT(count(img, 120, 212, 520, 240, red), 20);
    check(img, "balloon_fixed");
}

// The inverted signs of the Spanish lines are one byte each, drawn from
// their mark alone: each holds ink in its cell, and takes no wider a cell
// than its sign, so no blank stands between it and the word it opens.
TEST_F(BalloonPicture, InvertedSignsAreDrawnCloseToTheirWords) {
    start_fixed(std::string("\\c7") + game_text<"¡Hola! ¿Sí?">, 1);
    run(60);
    const gs_image img = picture();
    auto bright = [](s32 r, s32 g, s32 b) { return r + g + b > 450; };
    const f32 top = b.text.centre_y - 0.5f * b.text.height,
              left = b.text.centre_x - 0.5f * b.text.width;
    std::vector<f32> x;
    for (u16 i = b.text.ring_read; i != b.text.ring_write; i = u16((i + 1) % b.text.ring_size))
        x.push_back(left + f32(b.text.ring[i].x));
    ASSERT_EQ(x.size(), 11u);
    x.push_back(x.back() + 16.0f);
    for (size_t i = 0; i + 1 < x.size(); ++i)
        if (i != 6) { // the space
            EXPECT_GT(count(img, x[i], top, x[i + 1], top + DIALOG_LINE_HEIGHT, bright), 6)
                << "character " << i;
        }
    // The widest run of blank columns inside "¡Hola" and inside "¿Sí".
    const auto widest_blank = [&](f32 x0, f32 x1) {
        s32 run = 0, widest = 0;
        for (f32 c = x0; c < x1; c += 1.0f) {
            const bool ink = count(img, c, top, c + 1.0f, top + DIALOG_LINE_HEIGHT, bright) > 0;
            run = ink ? 0 : run + 1;
            widest = std::max(widest, run);
        }
        return widest;
    };
    EXPECT_LT(widest_blank(x[0] + 4.0f, x[4]), 7) << "a blank after the inverted '!'";
    EXPECT_LT(widest_blank(x[7] + 4.0f, x[9]), 7) << "a blank after the inverted '?'";
    check(img, "balloon_inverted_signs");
}

class SpeakerPicture : public BalloonPicture {
  protected:
    void speak() {
        dialog_record_desc d;
        d.text = "Look, a ball!\\t0.6\nShall we roll it\\t1.6";
        d.position_mode = 1;
        d.x = 0;
        d.y = -120;
        d.tail = 1;
        d.tail_reach = 40.0f;
        d.lines = 2;
        d.size_mode = 1;
        speaker.position = {0.0f, -0.3f, -2.0f};
        start(d, &speaker);
        run(30); // 1.2 seconds: the first line and part of the second
    }
};

TEST_F(SpeakerPicture, ASpeakersBalloonMidRevealWithItsTail) {
    speak();
    f32 x, y, z;
    ASSERT_TRUE(dialog_speaker_screen_pos(&speaker, &x, &y, &z));
    EXPECT_NEAR(x, 320.0f, 0.01f);
    EXPECT_NEAR(y, 240.0f + 0.3f / (0.5f * 2.0f) * 240.0f, 0.01f);
    ASSERT_EQ(b.text.tail, 1u);
    EXPECT_GT(b.text.ring_write, 13); // past the first line
    EXPECT_LT(b.text.ring_write, 27); // the second is not all out
    const gs_image img = picture();
    // Between the frame's lower edge and the tip only the tail lifts the
    // black (245 at 30/255).
    const f32 below = b.text.centre_y + 0.5f * b.text.height + 28.0f;
    ASSERT_LT(below, b.text.centre_y + b.text.tail_y);
    const u32 tail = at(img, b.text.centre_x, below);
    EXPECT_NEAR(s32(tail & 0xff), 29, 3);
    EXPECT_EQ(tail & 0xff, tail >> 16 & 0xff);
    check(img, "balloon_speaker");
}

TEST_F(SpeakerPicture, TheSameInWidescreenScreenMode1) {
    mode.widescreen = 1;
    camera_screen_mode = 1;
    speak();
    const gs_image img = picture();
    // Layout units (640 x 360) are drawn scaled by (1, 4/3).
    const f32 below = (b.text.centre_y + 0.5f * b.text.height + 28.0f) * 480.0f / 360.0f;
    const u32 tail = at(img, b.text.centre_x, below);
    EXPECT_NEAR(s32(tail & 0xff), 29, 3);
    check(img, "balloon_speaker_wide1");
}

} // namespace
