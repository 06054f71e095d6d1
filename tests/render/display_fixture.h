// Tests of the display system, brought up as boot does it.
#pragma once
#include "core/os/os.h"
#include "platform/ee/ee_clock.h"
#include "platform/ee/ee_retrace.h"
#include "platform/gs/gs.h"
#include "render/draw_sync.h"
#include "render/gs_display.h"
#include "render/gs_packet.h"
#include "render/gx_state.h"
#include "support/display_bringup.h"
#include "support/video_heaps.h"

#include <cstring>
#include <gtest/gtest.h>

// Brings the display up for each test and gives tests a frame cycle plus readers for the two
// buffers. A test draws through the cycle or straight into GS memory, then compares pixels of the
// 640 x 448 drawn frame (base 0) or the 512 x 512 display buffer (base 1).
class DisplayTest : public testing::Test {
  protected:
    void SetUp() override {
        test_support::display_bringup();
    }
    void TearDown() override {
        gs_packet_current = nullptr;
        ee_retrace_reset();
        test_support::video_heaps_release();
        ee_clock_use_virtual(false);
    }

    // One frame of the main loop's cycle with `draw` appending to the packet.
    template <class F> void frame(F draw) {
        GsDrawSyncBegin();
        draw();
        GsDrawSyncWait();
        GsVSyncWait();
    }

    static gs_image drawn_frame() {
        gs_image img;
        gs_read_buffer(GS_PSMCT32, gx->fb_base[0], 640 / 64, 0, 0, 640, 448, &img);
        return img;
    }
    static gs_image display_buffer() {
        gs_image img;
        gs_read_buffer(GS_PSMCT32, gx->fb_base[1], 512 / 64, 0, 0, 512, 512, &img);
        return img;
    }
    static u32 rgb(const gs_image& img, u32 x, u32 y) {
        u32 v;
        std::memcpy(&v, &img.rgba[(y * img.width + x) * 4], 4);
        // Dropping the top byte leaves alpha out of comparisons. Red is the lowest byte, so pure
        // red reads 0x0000ff.
        return v & 0xffffff;
    }
};
