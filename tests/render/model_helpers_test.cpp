/*
 * Exercises small helpers around model drawing at two levels. The capture request and the plane
 * distances are arithmetic over global records, so they run as plain tests with no display. The
 * deferred groups and the full-screen fill need the ordering table, the packet buffer and a
 * finished frame, which ModelTest sets up.
 */
#include "gma/gma_writer.h"
#include "render/capture_draw.h"
#include "render/light.h"
#include "render/model_fixture.h"
#include "render/model_helpers.h"
#include "tpl/tpl_writer.h"

#include <gtest/gtest.h>

namespace {

TEST(CaptureRequest, PositionRoundsDownAndSizeUpToEvenNumbers) {
    struct row {
        s32 x, y, w, h;
        s16 want_x, want_y, want_w, want_h;
    };
    // The -3 must become -4: rounding towards zero would give -2. A height of 0 stays 0.
    const row rows[] = {
        {3, 5, 7, 9, 2, 4, 8, 10},
        {4, 6, 8, 10, 4, 6, 8, 10},
        {-3, 0, 1, 0, -4, 0, 2, 0},
    };
    int buffer = 0;
    for (const row& r : rows) {
        capture_req = {};
        capture_request(&buffer, r.x, r.y, r.w, r.h, 5);
        EXPECT_EQ(capture_req.pending, 1);
        EXPECT_EQ(capture_req.buffer, &buffer);
        EXPECT_EQ(capture_req.x, r.want_x);
        EXPECT_EQ(capture_req.y, r.want_y);
        EXPECT_EQ(capture_req.width, r.want_w);
        EXPECT_EQ(capture_req.height, r.want_h);
        EXPECT_EQ(capture_req.flag, 5u);
    }
}

TEST(PlaneDistances, SignedDistanceAlongEachPlanesNormal) {
    // Each plane is a point, then a normal. For B, (3 - 1) x -1 = -2.
    draw_plane_a = {{0, 1, 0}, {0, 1, 0}};
    draw_plane_b = {{1, 0, 0}, {-1, 0, 0}};
    draw_plane_c = {{0, 0, 0}, {0, 0, 1}};
    const vec3 p{3, 4, 5};
    EXPECT_FLOAT_EQ(plane_dist_a(&p), 3.0f);
    EXPECT_FLOAT_EQ(plane_dist_b(&p), -2.0f);
    // Plane C measures the point taken through matrix A.
    mtx_a_from_translate(0, 0, -10);
    EXPECT_FLOAT_EQ(plane_dist_c(&p), -5.0f);
    // Matrix A is global, so the translation is taken off again for later tests.
    mtx_a_identity();
}

class ModelHelpersTest : public ModelTest {
  protected:
    void SetUp() override {
        // The base set-up empties the in-memory file table, so the files go in after it and before
        // the load.
        ModelTest::SetUp();
        model_fixture::files["common.tpl"] = tpl_make_demo_common();
        model_fixture::files["common.gma"] = gma_make_demo_common();
        set = load("common.gma", "common.tpl");
        ASSERT_NE(set, nullptr);
    }
    // Fills every slot whatever the count, so a bad count is the only thing wrong with a refused
    // group.
    model_group_block group(s32 count) {
        model_group_block b{};
        b.count = count;
        for (s32 i = 0; i < MODEL_GROUP_MAX; ++i) {
            b.models[i] = set->entries[0].model;
            mtx_identity(&b.matrices[i]);
            b.matrices[i][3][2] = -6.0f;
        }
        return b;
    }
    gma_model_set* set = nullptr;
};

TEST_F(ModelHelpersTest, DeferredGroupsQueueOnceAndReplayUnderTheirLightGroup) {
    begin_frame();
    mtx_a_translate(0, 0, -6);
    light_group_set(LIGHT_GROUP_BG);
    const model_group_block two = group(2);
    model_put_deferred(&two);
    EXPECT_EQ(ot_state.count, 1);
    // A count past 32 or below 1 queues nothing.
    for (s32 bad : {0, -1, 33}) {
        const model_group_block b = group(bad);
        model_put_deferred(&b);
    }
    EXPECT_EQ(ot_state.count, 1);
    // Leaves the group that was current at queueing, so finding it again after the flush shows
    // that the replay set it.
    light_group_set(LIGHT_GROUP_DEFAULT);
    const u8* before = gs_pkt_ptr();
    ot_flush();
    EXPECT_EQ(light_group_current(), LIGHT_GROUP_BG);
    EXPECT_NE(gs_pkt_ptr(), before);
    // A full pool: nothing queued, nothing drawn.
    while (ot_alloc(16)) {
    }
    before = gs_pkt_ptr();
    model_put_deferred(&two);
    EXPECT_EQ(ot_state.count, 0);
    EXPECT_EQ(gs_pkt_ptr(), before);
    // Drops the allocations that filled the pool before end_frame flushes again.
    ot_reset();
    end_frame();
}

TEST_F(ModelHelpersTest, FullScreenColourCoversEveryPixel) {
    begin_frame();
    // A far plane behind the fill's depth.
    mtx p;
    // Replaces the projection from begin_frame, whose far plane is at 100.
    mtx_perspective(&p, 45.0f, 640.0f / 448.0f, 0.1f, 30000.0f);
    GXSetProjection(&p, 0);
    const u8 colour[4] = {10, 200, 30, 255};
    model_fullscreen_color(colour);
    end_frame();
    gs_image img = drawn_frame();
    // Red is the lowest byte: 10, 200, 30 read back as 0x1ec80a.
    u32 other = 0;
    for (u32 y = 0; y < 448; ++y)
        for (u32 x = 0; x < 640; ++x)
            other += rgb(img, x, y) != 0x1ec80au;
    EXPECT_EQ(other, 0u) << std::hex << rgb(img, 320, 224);
}

} // namespace
