// The minimap's modes and easing: the iris opening and closing by the tick,
// the pitch per width, the scale targets by zoom and stage radius, the
// overview weight's rise and fall, and the zoom cycle.
#include "world/ball_record.h"
#include "core/debug/debug_mode.h"
#include "screens/minimap.h"

#include <gtest/gtest.h>

namespace {

class MinimapTest : public testing::Test {
  protected:
    void SetUp() override {
        debug_flags = 0;
        minimap_dest(0);
        minimap_set_mode(MINIMAP_RESET);
        minimap_stage = {{0, 0, 0}, 20.0f};
        ball_pool[0] = ball{};
        nowball = &ball_pool[0];
    }
    void TearDown() override { minimap_dest(0); }
    static void ticks(s32 n) {
        for (s32 i = 0; i < n; ++i)
            minimap_main();
    }
};

TEST_F(MinimapTest, OpensByEightATickAndClosesBySix) {
    minimap_set_mode(MINIMAP_OPENING);
    const s16 spin = minimap_state.spin_speed;
    EXPECT_GE(spin, 512);
    EXPECT_LE(spin, 1535);
    // Width after n ticks of opening, and the mode then.
    const struct {
        s32 ticks;
        s16 width;
        s32 mode;
        s16 pitch;
    } opening[] = {{1, 8, MINIMAP_OPENING, 4096 + 8 * 12288 / 320},
                   {20, 160, MINIMAP_OPENING, 4096 + 160 * 12288 / 320},
                   {39, 312, MINIMAP_OPENING, 4096 + 312 * 12288 / 320},
                   // Full after 40 ticks; shown from the tick after.
                   {40, 320, MINIMAP_OPENING, 16384},
                   {41, 320, MINIMAP_SHOWN, 16384}};
    s32 done = 0;
    for (const auto& c : opening) {
        ticks(c.ticks - done);
        done = c.ticks;
        EXPECT_EQ(minimap_state.width, c.width) << c.ticks;
        EXPECT_EQ(minimap_state.mode, c.mode) << c.ticks;
        EXPECT_EQ(minimap_state.pitch, c.pitch) << c.ticks;
    }
    // Opening again while open keeps the spin.
    minimap_state.spin_speed = 77;
    minimap_set_mode(MINIMAP_OPENING);
    EXPECT_EQ(minimap_state.spin_speed, 77);
    minimap_set_mode(MINIMAP_SHOWN);
    minimap_set_mode(MINIMAP_CLOSING);
    ticks(53);
    EXPECT_EQ(minimap_state.width, 320 - 53 * 6);
    EXPECT_EQ(minimap_state.mode, MINIMAP_CLOSING);
    ticks(1);
    EXPECT_EQ(minimap_state.width, 0);
    EXPECT_EQ(minimap_state.mode, MINIMAP_OFF);
}

TEST_F(MinimapTest, NothingMovesWhileTheGameIsHeld) {
    minimap_set_mode(MINIMAP_OPENING);
    for (u32 hold : {u32(DEBUG_FLAG_PAUSE), u32(DEBUG_FLAG_HOLD)}) {
        debug_flags = hold;
        ticks(5);
        EXPECT_EQ(minimap_state.width, 0) << hold;
    }
}

TEST_F(MinimapTest, ScaleTargetsFollowTheZoomAndTheStageRadius) {
    const struct {
        s32 zoom;
        f32 radius;
        f32 target;
    } cases[] = {
        {0, 100.0f, 0.0552083f},     {0, 20.0f, 2.65f / 20.0f},  {1, 40.0f, 1.325f / 40.0f},
        {2, 12.0f, 5.3f / 12.0f},    {2, 100.0f, 5.3f / 24.0f},
        // A stage without extent is mapped as the empty stage's 50.
        {1, 0.0f, 1.325f / 50.0f},   {0, -3.0f, 2.65f / 48.0f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(minimap_scale_target(c.zoom, c.radius), c.target, 1e-6f)
            << c.zoom << " " << c.radius;
    // The scale eases a tenth of the way a tick.
    minimap_stage.radius = 100.0f;
    minimap_set_mode(MINIMAP_SHOWN);
    ticks(1);
    EXPECT_NEAR(minimap_state.scale, 0.265f + 0.1f * (0.0552083f - 0.265f), 1e-6f);
}

TEST_F(MinimapTest, TheArrowTakesOverInTheOverviewAndTheFaceComesBack) {
    minimap_set_mode(MINIMAP_SHOWN);
    minimap_zoom_change();
    ASSERT_EQ(minimap_state.zoom, 1);
    ticks(1);
    EXPECT_GT(minimap_state.overview_weight, 0.0f);
    ticks(14);
    EXPECT_FLOAT_EQ(minimap_state.overview_weight, 1.0f);
    EXPECT_FLOAT_EQ(minimap_state.banana_weight, 0.0f);
    // In zoom 1 the map centres on the stage, at the ball's height.
    minimap_stage.centre = {5, 0, -5};
    ball_pool[0].position = {1, 3, 1};
    ticks(200);
    EXPECT_NEAR(minimap_state.centre.x, 5.0f, 1e-3f);
    EXPECT_NEAR(minimap_state.centre.y, 3.0f, 1e-3f);
    minimap_zoom_change();
    ticks(29);
    EXPECT_GT(minimap_state.overview_weight, 0.0f);
    ticks(1);
    EXPECT_LE(minimap_state.overview_weight, 0.0f);
}

TEST_F(MinimapTest, TheZoomCyclesOnlyWhileTheMapIsOn) {
    minimap_zoom_change();
    EXPECT_EQ(minimap_state.zoom, 0);
    minimap_set_mode(MINIMAP_OPENING);
    const s32 cycle[] = {1, 2, 0, 1};
    for (s32 z : cycle) {
        minimap_zoom_change();
        EXPECT_EQ(minimap_state.zoom, z);
    }
    // The reset puts the zoom back without changing the mode.
    minimap_set_mode(MINIMAP_RESET);
    EXPECT_EQ(minimap_state.zoom, 0);
    EXPECT_FLOAT_EQ(minimap_state.scale, 0.265f);
    EXPECT_EQ(minimap_state.mode, MINIMAP_OPENING);
}

} // namespace
