// A frame open for drawing in screen pixels after the display system's
// boot: x right, y down over 640 x 448, z from 0 (near) to -1 (far).
#pragma once
#include "core/math/math_mtx.h"
#include "display_fixture.h"
#include "support/gif_capture.h"

#include <vector>

class ScreenTest : public DisplayTest {
  protected:
    void SetUp() override {
        DisplayTest::SetUp();
        GXSetCopyClear(0xff000000, 0xffffff);
        GsDrawSyncBegin();
        GXUploadViewProjection(0, 0, 640, 448, 0.0f, 1.0f);
        const f32 ortho[7] = {1, 2.0f / 640, -1, -2.0f / 448, -1, 1, 0};
        GXProjectionFromParams(ortho);
        mtx_a_identity();
        mtx_load_current();
        GXSetCurrentMtx(0);
        GXSetCullMode(0);
        GXSetBlendMode(0, 1, 0);
        GXSetTevOrder(0, 0, 255);
        gx->vtx_attr_mask = 0xa00; // position, colour 0
    }
    // Sends the frame's packet to the GS.
    void kick() { GsPacketKick(gs_packet_current); }
    // x and y of the vertices the program sent.
    std::vector<u64> xy_of(const test_support::gif_capture& cap) {
        std::vector<u64> out;
        for (u64 v : cap.values_of(GS_XYZF2, 1))
            out.push_back(v & 0xffffffff);
        return out;
    }
    // XYZF2's x and y of a screen pixel.
    static u64 screen_xy(u32 x, u32 y) { return gs_xyz2((1728 + x) * 16, (1824 + y) * 16, 0); }
};
