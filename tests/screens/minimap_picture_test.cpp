// The minimap's marker drawn over an empty stage: the face while the map
// follows the ball, the arrow in the overview, for a ball beside the map's
// centre, for one a world away (a stage may reach ten thousand units from
// the origin, and a ball that falls out travels on) and for the arrow at
// exactly half a turn. The sanitizer build stops on any value a marker
// word cannot hold.
#include "ball/camera.h"
#include "render/twod_fixture.h"
#include "render/world_draw.h"
#include "screens/minimap.h"
#include "world/ball_record.h"

namespace {

// The face (picture 16 of group 0) and the arrow (picture 0 of group 6) as
// plain white squares, whatever the demo disc paints.
class MinimapPicture : public TwoDTest {
  protected:
    void SetUp() override {
        kept_state_ = minimap_state;
        kept_stage_ = minimap_stage;
        TwoDTest::SetUp();
        boot({{"bmp_com.tpl", twod::group_tpl(97, {{16, twod::flat(64, 64, twod::WHITE)},
                                                   {96, twod::flat(8, 8, twod::WHITE)}})},
              {"bmp_nml.tpl", twod::group_tpl(1, {{0, twod::flat(32, 32, twod::WHITE)}})}});
        if (HasFatalFailure()) return;
        bitmap_request_group(BMP_NML);
        ASSERT_TRUE(bitmap_groups[BMP_NML].loaded);
        ball_pool[0] = ball{};
        nowball = &ball_pool[0];
        camera_pool[0].viewport_x = camera_pool[0].viewport_y = 0;
        camera_pool[0].viewport_w = camera_pool[0].viewport_h = 1;
        mode.current_player = 0;
        draw_layer_mask = ~0u;
        // Open at full width, looking straight down on a stage of radius 20
        // whose centre the map keeps.
        minimap_stage = {{0, 0, 0}, 20.0f};
        minimap_state.mode = MINIMAP_SHOWN;
        minimap_state.width = MINIMAP_FULL_WIDTH;
        minimap_state.pitch = 16384;
        minimap_state.scale = minimap_scale_target(0, 20.0f);
        minimap_state.centre = {0, 0, 0};
        minimap_state.overview_weight = 0.0f;
    }
    void TearDown() override {
        minimap_state = kept_state_;
        minimap_stage = kept_stage_;
        TwoDTest::TearDown();
    }
    static gs_image map_picture() {
        GXSetCopyClear(0xff000000, 0xffffff);
        GsDrawSyncBegin();
        GXUploadViewProjection(0, 0, 640, 448, 0.0f, 1.0f);
        nlSprReset();
        minimap_draw();
        GsPacketKick(gs_packet_current);
        return drawn_frame();
    }
    // Pixels of a box bright enough to be the marker (the dimmed panel is
    // far darker).
    static s32 lit(const gs_image& img, f32 x0, f32 y0, f32 x1, f32 y1) {
        s32 n = 0;
        for (u32 y = line_of(y0); y < line_of(y1); ++y)
            for (u32 x = u32(x0); x < u32(x1); ++x) {
                const u32 c = rgb(img, x, y);
                n += (c & 0xff) + (c >> 8 & 0xff) + (c >> 16 & 0xff) > 150;
            }
        return n;
    }
    minimap_state_record kept_state_{};
    minimap_stage_record kept_stage_{};
};

TEST_F(MinimapPicture, AMarkerAWorldAwayStaysOffTheScreen) {
    const struct {
        f32 overview;
        f32 ball_x;
    } cases[] = {
        {0.0f, 5.0f}, {0.0f, 9000.0f}, {0.0f, -9000.0f}, {1.0f, 9000.0f}, {1.0f, -9000.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.overview << " " << c.ball_x);
        minimap_state.overview_weight = c.overview;
        ball_pool[0].position = {c.ball_x, 0, 0};
        const gs_image img = map_picture();
        if (c.ball_x == 5.0f) {
            // Beside the centre the face shows right of the look point, in
            // the map's corner square.
            EXPECT_GT(lit(img, 580, 350, 640, 420), 40);
            continue;
        }
        // Projected tens of thousands of units to the side: nothing of the
        // marker comes back onto the screen.
        EXPECT_EQ(lit(img, 0, 0, 640, 480), 0);
    }
}

TEST_F(MinimapPicture, TheArrowAtHalfATurnDraws) {
    // A look point with x half its y puts the ball at the map's centre
    // straight along the arrow's half turn.
    minimap_state.shift_x = 0.25f;
    minimap_state.shift_y = 0.5f;
    minimap_state.map_offset_x = minimap_state.map_offset_y = 0.0f;
    minimap_state.overview_weight = 1.0f;
    ball_pool[0].position = {0, 0, 0};
    const gs_image img = map_picture();
    // The look point is at (400, 120); the arrow stands 36 units left of it.
    EXPECT_GT(lit(img, 344, 100, 384, 140), 40);
    EXPECT_EQ(lit(img, 0, 0, 320, 480), 0);
    EXPECT_EQ(lit(img, 420, 0, 640, 480), 0);
}

} // namespace
