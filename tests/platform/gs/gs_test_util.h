// Small helpers for driving the GS from tests.
#pragma once
#include "platform/gs/gs.h"
#include "platform/gs/gs_memory.h"

#include <vector>

namespace gs_fixture {

// A 640 x 448 PSMCT32 frame at page 0, a PSMZ24 depth buffer behind it,
// context 1 set for plain drawing (no tests but depth ALWAYS, no offset,
// full scissor), PRMODECONT = 1 so PRIM carries the attributes.
constexpr u32 frame_width = 640, frame_height = 448;
constexpr u32 zbuf_page = 140; // 640 x 448 x 4 bytes = 140 pages
void setup_frame(u32 psm = GS_PSMCT32);

// Pixels (one u32 each) packed into quadwords as a transfer of psm takes
// them.
std::vector<u64> pack(u32 psm, const std::vector<u32>& pixels);
// Starts a host-to-local transfer of w x h pixels; the data follows with
// gs_write_image_data, in as many pieces as wanted.
void upload_start(u32 psm, u32 bp, u32 bw, u32 x, u32 y, u32 w, u32 h);
// Uploads w x h pixels (one u32 per pixel, packed as psm stores them).
void upload(u32 psm, u32 bp, u32 bw, u32 x, u32 y, u32 w, u32 h, const std::vector<u32>& pixels);
// Downloads through a local-to-host transfer.
std::vector<u32> download(u32 psm, u32 bp, u32 bw, u32 x, u32 y, u32 w, u32 h);

// Pixel of the test frame.
u32 frame_pixel(u32 x, u32 y);

// Vertex coordinates in whole pixels, as 12.4 fixed point.
constexpr u64 px(double v) { return u64(v * 16.0); }

void sprite(double x0, double y0, double x1, double y1, u64 rgbaq, u32 attrs = 0);

} // namespace gs_fixture
