// The display system brought up as boot does it, on the virtual retrace:
// arena, system heap (also the texture heap), local cache, the 640 x 448 PAL
// render mode, two packet buffers, the matrix stack and the frame-pacing
// state. Header-only, so that the benchmarks share it without the test
// support library.
#pragma once
#include "core/memory/alloc.h"
#include "core/os/os.h"
#include "platform/ee/ee_clock.h"
#include "platform/ee/ee_retrace.h"
#include "platform/gs/gs.h"
#include "render/gs_display.h"
#include "render/gs_indicator.h"
#include "render/gs_tex_cache.h"
#include "render/gx_state.h"
#include "render/qesystem.h"

namespace test_support {

inline void display_bringup() {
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

} // namespace test_support
