// The display system brought up as boot does it, on the virtual retrace:
// arena, system heap (also the texture heap), local cache, the 640 x 448 PAL
// render mode, two packet buffers, the matrix stack and the frame-pacing
// state.
#pragma once
#include "core/memory/alloc.h"
#include "core/os/os.h"
#include "platform/ee/ee_clock.h"
#include "platform/ee/ee_retrace.h"
#include "platform/gs/gs.h"
#include "render/draw_sync.h"
#include "render/gs_display.h"
#include "render/gs_indicator.h"
#include "render/gs_packet.h"
#include "render/gx_state.h"
#include "render/qesystem.h"
#include "support/video_heaps.h"

#include <cstring>
#include <gtest/gtest.h>

class DisplayTest : public testing::Test {
  protected:
    void SetUp() override {
        ee_clock_use_virtual(true);
        ee_clock_set(0);
        ee_retrace_reset();
        gs_reset();
        gx_state_block = gx_state{};
        gx_setter_caches_power_on();
        qesystem_flags = 0;
        gs_overlay_on = 0;
        gs_indicator_requested = 0;
        OSInit();
        GsSetTexHeap(system_heap_init());
        qesystem_alloc_local_cache();
        qesystem_detect_memory();
        GXAdjustForOverscan(&gs_render_mode_pal640, &gs_render_mode, 0, 16);
        GsApplyRenderMode(&gs_render_mode);
        qesystem_alloc_fifo(1, 0x200000, 0);
        qesystem_init(32, 1);
        GsDisplayInit();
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
        return v & 0xffffff;
    }
};
