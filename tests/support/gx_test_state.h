// The GX state as the tests and fuzz targets start it (no test framework).
#pragma once
#include "render/gx_state.h"

// The GX state as the video set-up leaves it for a 640 x 448 render mode,
// with the setters' caches as at power-on.
inline void gx_test_state_640x448() {
    gx_state_block = gx_state{};
    gx_cull_factor = 1.0f;
    gx_setter_caches_power_on();
    GXInitEmuState();
    gx->fb_width = 640;
    gx->fb_height = 448;
    gx->fb_format = 0;
    gx->depth_format = 0x31;
}
