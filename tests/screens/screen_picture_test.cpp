// One picture per floor screen, drawn from the demo disc's pictures and
// fonts after the ticks that bring each screen to a telling moment, with a
// few checks that its parts sit where they belong.
#include "screen_picture.h"
#include "screens/banner.h"
#include "screens/disp_nml.h"
#include "screens/screen_bonus.h"
#include "screens/screen_quad.h"
#include "screens/screen_result.h"
#include "screens/stage_title.h"

namespace {

TEST_F(ScreenPictureTest, HeadsUpDisplay) {
    ball_pool[0].score = 12345;
    ball_pool[0].bananas = 42;
    ball_pool[0].lives = 4;
    ball_pool[0].velocity = {0.2f, 0, 0};
    info.timer = 2274;   // 45.48 s
    info.flags = 0x1000; // the last floor of the course
    disp_nml_init();
    run(90);
    const gs_image img = picture();
    // Time at the top centre, score top left, bananas and lives top right,
    // the floor frame bottom left.
    EXPECT_GT(ink(img, 320, 55, 400, 95), 0u);
    EXPECT_GT(ink(img, 24, 40, 200, 70), 0u);
    EXPECT_GT(ink(img, 512, 40, 620, 80), 0u);
    EXPECT_GT(ink(img, 24, 416, 200, 470), 0u);
    check(img, "hud");
}

TEST_F(ScreenPictureTest, ReadyBanner) {
    screen_ready(120);
    run(45);
    const gs_image img = picture();
    EXPECT_GT(ink(img, 260, 220, 380, 260), 0u);
    check(img, "banner_ready");
}

TEST_F(ScreenPictureTest, GoalBannerWithTheJumpLine) {
    info.floors_advanced = 3;
    info.floor = 7;
    screen_goal(300);
    run(60);
    const gs_image img = picture();
    EXPECT_GT(ink(img, 240, 290, 400, 350), 0u); // the picture at y 320
    EXPECT_GT(ink(img, 200, 225, 440, 255), 0u); // the line at y 240
    check(img, "banner_goal");
}

TEST_F(ScreenPictureTest, TimeOverBanner) {
    screen_time_over(200);
    run(100);
    check(picture(), "banner_time_over");
}

TEST_F(ScreenPictureTest, StageTitleWithNameAndFinalLine) {
    info.flags = 0x1000;
    screen_stage_title();
    run(200);
    const gs_image img = picture();
    EXPECT_GT(ink(img, 220, 215, 420, 265), 0u); // the title at y 240
    EXPECT_GT(ink(img, 220, 255, 420, 285), 0u); // the name 20 below
    EXPECT_GT(ink(img, 240, 440, 400, 465), 0u); // the final line in its corner
    check(img, "stage_title");
}

TEST_F(ScreenPictureTest, ResultForTwoPlayers) {
    mode.player_count = 2;
    camera_pool[0].viewport_h = 0.5f;
    camera_pool[1].viewport_y = 0.5f;
    camera_pool[1].viewport_h = 0.5f;
    ball_pool[0].finish_bonus = 7;
    ball_pool[1].finish_bonus = 123;
    ball_pool[0].finish_order = 1;
    screen_result();
    screen_ranking(&ball_pool[0]);
    run(20);
    const gs_image img = picture();
    EXPECT_GT(ink(img, 0, 236, 640, 244), 0u); // the divider across the middle
    check(img, "result");
}

TEST_F(ScreenPictureTest, SavePromptOpen) {
    mode.cursor = 0;
    screen_save_prompt();
    run(20);
    check(picture(), "save_prompt");
}

TEST_F(ScreenPictureTest, RetryPrompt) {
    screen_retry_count_hook = [] { return 3; };
    mode.cursor = 1;
    screen_retry();
    run(40);
    screen_retry_count_hook = nullptr;
    const gs_image img = picture();
    EXPECT_GT(ink(img, 260, 30, 380, 70), 0u);   // RETRY? at the top
    EXPECT_GT(ink(img, 420, 240, 540, 280), 0u); // NO on the right
    check(img, "retry");
}

TEST_F(ScreenPictureTest, GoalScoreLines) {
    info.floors_advanced = 4;
    screen_bonus_counter(2500, 20000, BONUS_RED | BONUS_WARP | BONUS_TIME);
    run(220);
    check(picture(), "bonus_counter");
}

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
