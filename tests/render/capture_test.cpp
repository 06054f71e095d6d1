#include "render/capture.h"
#include "render/capture_draw.h"
#include "render/gs_tex_cache.h"
#include "render/prim.h"
#include "screen_fixture.h"

#include <string>
#include <vector>

namespace {

class CaptureTest : public ScreenTest {
  protected:
    void TearDown() override {
        screen_capture_request = CAPTURE_IDLE;
        screen_capture_release = 0;
        screen_capture_hold = 0;
        screen_capture_tex.cache_id = TEX_CACHE_NONE;
        ScreenTest::TearDown();
    }
    static void quad(f32 x0, f32 x1, u8 r, u8 g, u8 b) {
        GsPrimBegin(GX_QUADS, 0, 4);
        for (auto [x, y] : {std::pair{x0, 0.0f}, {x1, 0.0f}, {x1, 448.0f}, {x0, 448.0f}}) {
            prim_position3f(x, y, -0.5f);
            prim_color4u8(r, g, b, 255);
        }
        GsPrimEnd();
    }
    static gs_image captured() {
        const tex_cache_entry* e = GsTexCacheEntry(gs_tex_cache_ptr, screen_capture_tex.cache_id);
        gs_image img;
        gs_read_buffer(GS_PSMCT32, e->level_base[0], CAPTURE_SIZE / 64, 0, 0, CAPTURE_SIZE,
                       CAPTURE_SIZE, &img);
        return img;
    }
};

TEST_F(CaptureTest, CaptureRequestedInAFrameHoldsThatFrameScaledWhenItEnds) {
    // The frame: red on the left half, blue on the right.
    quad(0, 320, 255, 0, 0);
    quad(320, 640, 0, 0, 255);
    screen_capture_request = CAPTURE_REQUESTED;
    GsCopyToDisplay();
    EXPECT_EQ(screen_capture_request, CAPTURE_DONE);
    GsDrawSyncWait();
    GsVSyncWait();
    GsDrawSyncBegin(); // the frame's packet, capture included, reaches the GS
    const gs_image img = captured();
    EXPECT_EQ(rgb(img, 64, 128), 0x0000ffu);
    EXPECT_EQ(rgb(img, 192, 20), 0xff0000u);
    // The frame's drawing environment is back: FRAME_1 is the drawn buffer.
    EXPECT_EQ(gs_read_reg(GS_FRAME_1) & 0x1ff, gx->drawn_base / 32u);
    // Later frames leave the captured picture alone.
    GsCopyToDisplay();
    EXPECT_EQ(screen_capture_request, CAPTURE_DONE);
}

// A held capture leaves 32-bit textures the room the TPL loaders allow and
// no more: one of exactly that size becomes resident beside it, one a page
// row taller does not, and neither does a 512 x 256 picture.
TEST_F(CaptureTest, BesideAHeldCaptureA32BitTextureHasTheRoomTheLoadersAllow) {
    screen_capture_request = CAPTURE_REQUESTED;
    GsCopyToDisplay();
    ASSERT_EQ(screen_capture_request, CAPTURE_DONE);
    gs_tex_cache* cache = gs_tex_cache_ptr;
    struct size_case {
        u32 w, h;
        bool fits;
    };
    const size_case cases[] = {{512, 256, false}, {320, 416, false}, {320, 384, true}};
    EXPECT_EQ(gs_tex_run_blocks(GS_PSMCT32, 320, 384, 0, nullptr), gs_tex_direct_room());
    EXPECT_GT(gs_tex_run_blocks(GS_PSMCT32, 512, 256, 0, nullptr), gs_tex_direct_room());
    std::vector<u32> pixels(512 * 416, 0x80ffffffu);
    for (const size_case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        const s32 id =
            GsTexCacheFindOrCreate(cache, TEX_CACHE_NONE, 0, c.w, c.h, 32,
                                   reinterpret_cast<const u8*>(pixels.data()), nullptr, 0);
        ASSERT_GE(id, 0);
        EXPECT_EQ(gs_tex_cache_make_resident(cache, GsTexCacheEntry(cache, u32(id))), c.fits);
        GsTexCacheRelease(cache, u32(id));
    }
    EXPECT_TRUE(GsTexCacheEntry(cache, screen_capture_tex.cache_id)->resident);
}

TEST_F(CaptureTest, TheCapturedPictureCoversTheNextFrameWhole) {
    quad(0, 320, 255, 0, 0);
    quad(320, 640, 0, 0, 255);
    screen_capture_request = CAPTURE_REQUESTED;
    GsCopyToDisplay();
    GsDrawSyncWait();
    GsVSyncWait();
    GsDrawSyncBegin();
    const gs_image shot = captured();
    // The next frame is green; the captured picture is drawn over all of it.
    gx->vtx_attr_mask = 0xa00;
    quad(0, 640, 0, 255, 0);
    GXSetZMode(1, 7, 0);
    capture_draw();
    kick();
    gs_image frame;
    gs_read_buffer(GS_PSMCT32, gx->drawn_base, 640 / 64, 0, 0, 640, 448, &frame);
    EXPECT_EQ(rgb(frame, 160, 224), rgb(shot, 64, 128));
    EXPECT_EQ(rgb(frame, 480, 224), rgb(shot, 192, 128));
    EXPECT_NE(rgb(shot, 64, 128), rgb(shot, 192, 128));
}

TEST_F(CaptureTest, ReleaseFreesTheTextureUnlessHeld) {
    for (u8 hold : {0, 1}) {
        screen_capture_hold = hold;
        screen_capture_request = CAPTURE_REQUESTED;
        GsCopyToDisplay();
        const u32 id = screen_capture_tex.cache_id;
        ASSERT_NE(id, TEX_CACHE_NONE);
        screen_capture_request = CAPTURE_IDLE;
        screen_capture_release = 2;
        GsCopyToDisplay();
        EXPECT_EQ(screen_capture_release, 0);
        EXPECT_EQ(screen_capture_tex.cache_id, TEX_CACHE_NONE);
        EXPECT_EQ(GsTexCacheIsValid(&gs_tex_cache_ptr->entries, id), hold == 1) << int(hold);
    }
}

} // namespace
