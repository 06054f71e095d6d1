// Pictures of four-byte pixels scaled as a GPU's linear filter scales them,
// the same on every machine: for the shots, and for a window that is drawn
// without a GPU.
#pragma once
#include "platform/types.h"

#include <cstddef>

// Scales in (in_width x in_height, rows packed) to width x height at out,
// whose rows are out_stride bytes apart: bilinear, pixel centres on pixel
// centres, edges held. With swap_red_blue the first and third bytes of each
// pixel change places (RGBA in, BGRA out). An empty picture writes nothing.
void host_scale_bilinear(const u8* in, u32 in_width, u32 in_height, u8* out, u32 width,
                         u32 height, size_t out_stride, bool swap_red_blue = false);
