/*
 * Draws 3D lines both at once and through the ordering table, then checks the GS register writes,
 * the drawn pixels or the queue's count. Queued lines take their memory from a pool that the
 * fixture sets up, and reach the packet only at ot_flush.
 */
#include "render/line3d.h"
#include "render/ordering_table.h"
#include "screen_fixture.h"

namespace {

using test_support::gif_capture;

class Line3dTest : public ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        pool = OSAllocFromArenaHi(POOL, 64);
        ot_pool_init(pool, POOL);
        ot_set_range(&ot_key_header, 16384, 0.0f, 0.0f, 400.0f);
        // This state is global and the tests change it, so each one starts from the same values.
        line3d_state = {6, 0, 1, 0, {0, 0, 0}};
    }
    static constexpr u32 POOL = 0x4000;
    void* pool = nullptr;
};

TEST_F(Line3dTest, SegmentTakesTheFirstEndsAlphaAtBothEnds) {
    const line3d_point p0{300, 200, -0.5f, 255, 0, 0, 200};
    const line3d_point p1{340, 200, -0.5f, 0, 0, 255, 10};
    gif_capture cap;
    line3d_draw(&p0, &p1);
    kick();
    EXPECT_EQ(cap.values_of(GS_PRIM, 1), (std::vector<u64>{GS_PRIM_LINE}));
    // Each end keeps its own colour, but the second end's alpha of 10 is replaced by the first's
    // 200.
    EXPECT_EQ(cap.values_of(GS_RGBAQ, 1),
              (std::vector<u64>{gs_rgbaq(255, 0, 0, 200), gs_rgbaq(0, 0, 255, 200)}));
    EXPECT_EQ(xy_of(cap), (std::vector<u64>{screen_xy(300, 200), screen_xy(340, 200)}));
}

TEST_F(Line3dTest, PolylineIsOneStripAndNeedsTwoPoints) {
    const vec3 points[3] = {{10, 10, -0.5f}, {50, 10, -0.5f}, {50, 60, -0.5f}};
    u8* before = gs_pkt_ptr();
    polyline3d_draw(1, points, 0xff00ff00);
    EXPECT_EQ(gs_pkt_ptr(), before);
    polyline3d_draw(3, points, 0xff00ff00);
    kick();
    const gs_image img = drawn_frame();
    EXPECT_EQ(rgb(img, 30, 10), 0x00ff00u);
    EXPECT_EQ(rgb(img, 50, 30), 0x00ff00u);
    // This point lies inside the triangle the three points span, so it would be green if the shape
    // were filled.
    EXPECT_EQ(rgb(img, 30, 30), 0u);
}

TEST_F(Line3dTest, QueuedLineDrawsWithItsOwnStateAndMatrixAtTheFlush) {
    line3d_color_set(1, 4, 5, 0);
    mtx_a_from_translate(0, 0, 0);
    const line3d_point p0{300, 200, -0.5f, 255, 255, 255, 255};
    const line3d_point p1{340, 200, -0.5f, 255, 255, 255, 255};
    line3d_point* queued = line3d_req(&p0, &p1);
    ASSERT_NE(queued, nullptr);
    // The returned pointer leads to the queued points, the second end at index 1.
    EXPECT_EQ(queued[1].x, 340);
    // Changed after queueing: the queued line keeps what it was given.
    line3d_mode_set(12);
    line3d_color_set(0, 1, 0, 0);
    // Replaying under this live matrix would shift both ends by 1000 and fail the position check
    // below.
    mtx_a_from_translate(1000, 1000, 0);
    gif_capture cap;
    ot_flush();
    kick();
    EXPECT_EQ(xy_of(cap), (std::vector<u64>{screen_xy(300, 200), screen_xy(340, 200)}));
    EXPECT_EQ(gx->blend_type, 1u); // drawn with (1, 4, 5)
    EXPECT_EQ(line3d_state.width, 12);
    EXPECT_EQ(line3d_state.blend_type, 0u);
}

TEST_F(Line3dTest, QueueingStopsWhenThePoolIsFull) {
    const line3d_point p{0, 0, -1, 0, 0, 0, 0};
    // The request fits but leaves too little for its points.
    ot_pool_init(pool, OT_POOL_RESERVE + 128 - 16);
    // Only 112 bytes remain beyond the reserve, 16 short of the 128 needed, and a refused line
    // must not raise the entry count.
    EXPECT_EQ(line3d_req(&p, &p), nullptr);
    EXPECT_EQ(ot_state.count, 0);
    ot_pool_init(pool, OT_POOL_RESERVE + 128);
    EXPECT_NE(line3d_req(&p, &p), nullptr);
    EXPECT_EQ(ot_state.count, 1);
}

} // namespace
