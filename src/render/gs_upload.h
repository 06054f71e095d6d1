// Host-to-VRAM image transfers appended to the current packet.
#pragma once
#include "platform/types.h"

// Appends a transfer of a w x h image into a buffer at block base, bw x 64
// pixels wide, at (x, y), in a GS pixel format. The image is not copied when
// the DMA can read it where it lies (16-byte aligned main memory): it must
// then stay unchanged until the frame's packet has been sent.
void GsUploadImage(u32 base, u32 bw, u32 x, u32 y, u32 w, u32 h, const void* image, u32 psm = 0);
