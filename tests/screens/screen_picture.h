// Pictures of the floor screens: the 2-D layer over the demo disc's own
// group 0, play group and rank group (English and Japanese), font 3 in ARAM, the SPRITE event
// running; a test makes a screen, runs its ticks and compares the frame with
// tests/screens/golden/<name>.png.
#pragma once
#include "ball/camera.h"
#include "bitmaps/bitmap_groups.h"
#include "core/os/frame_clock.h"
#include "core/os/game_rand.h"
#include "font/font_writer.h"
#include "render/font_sys.h"
#include "render/text.h"
#include "render/twod_fixture.h"
#include "screens/face_icon.h"
#include "stage/info.h"
#include "stage/stage_load.h"
#include "support/golden_check.h"
#include "world/ball_record.h"

#include <cstring>
#include <string>

class ScreenPictureTest : public TwoDTest {
  protected:
    void SetUp() override {
        TwoDTest::SetUp();
        static const std::vector<u8> com = bitmap_group_tpl(BMP_COM, 0);
        static const std::vector<u8> nml = bitmap_group_tpl(BMP_NML, 0);
        static const std::vector<u8> rnk = bitmap_group_tpl(BMP_RNK, 0);
        static const std::vector<u8> rnk_j = bitmap_group_tpl(BMP_RNK, BITMAP_JAPANESE_COLUMN);
        boot({{"bmp_com.tpl", com},
              {"bmp_nml.tpl", nml},
              {"bmp_rnk.tpl", rnk},
              {"bmp_rnk_j.tpl", rnk_j}});
        bitmap_request_group(BMP_NML);
        ASSERT_TRUE(bitmap_groups[BMP_NML].loaded);
        // Screens that gleam at random (the place badge) draw the same
        // whatever ran before.
        game_srand(1);
        place_font3();
        if (HasFatalFailure()) return;
        event_set_state(EVENT_SPRITE, STAT_NORMAL);
        mode.game_kind = GAME_KIND_CHALLENGE;
        mode.player_count = 1;
        mode.players_in_play = 1;
        mode.current_player = 0;
        mode.course = 0;
        mode.flag = 0;
        mode.cursor = 0;
        mode.timer = 0;
        mode.split_layout = 0;
        info = {};
        info.floor = 3;
        info.floors_advanced = 1;
        for (ball& b : ball_pool)
            b = ball{};
        nowball = &ball_pool[0];
        for (s32 i = 0; i < CAMERA_COUNT; ++i) {
            camera_pool[i].viewport_x = camera_pool[i].viewport_y = 0;
            camera_pool[i].viewport_w = camera_pool[i].viewport_h = 1;
        }
        std::strcpy(stage_name_text, "First Steps");
        stage_id = 1;
        frame_counter = 0;
        main_mode = MD_GAME;
        sub_mode = SMD_GAME_PLAY_MAIN;
        face_icon = {{}, {}, {}, {}, 0, 50, 0, 16};
    }
    void TearDown() override {
        sprite_kill_all();
        main_mode = 0;
        sub_mode = 0;
        TwoDTest::TearDown();
    }
    // n logic ticks of the sprites.
    static void run(s32 n) {
        for (s32 i = 0; i < n; ++i) {
            sprite_main();
            ++frame_counter;
        }
    }
    // A frame of the sprites over a screen cleared to colour (0xAABBGGRR).
    gs_image picture(u32 clear = 0xff000000) {
        GXSetCopyClear(clear, 0xffffff);
        GsDrawSyncBegin();
        GXUploadViewProjection(0, 0, 640, 448, 0.0f, 1.0f);
        nlSprReset();
        bitmap_draw_all();
        GsPacketKick(gs_packet_current);
        return drawn_frame();
    }
    static void check(const gs_image& img, const std::string& name,
                      const std::string& folder = "tests/screens") {
        check_frame_golden(img, folder, name);
    }
    // Pixels of a box (screen units) whose colour passes a test.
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
    // The summed brightness of a box of the picture (screen units).
    u32 ink(const gs_image& img, f32 x0, f32 y0, f32 x1, f32 y1) {
        u32 sum = 0;
        for (u32 y = line_of(y0); y < line_of(y1); ++y)
            for (u32 x = u32(x0); x < u32(x1); ++x) {
                const u32 c = rgb(img, x, y);
                sum += (c & 0xff) + (c >> 8 & 0xff) + (c >> 16 & 0xff);
            }
        return sum;
    }
};
