// Run-length coded palette pictures (the start-up picture). A block is a
// palette of 256 u16 colours (1-5-5-5: red in bits 0-4, green 5-9, blue 10-14,
// alpha 15) followed by packets: a control byte c with bit 7 set repeats the
// next index (c & 0x7f) times; with bit 7 clear the next c bytes are indices.
#pragma once
#include "platform/types.h"

constexpr u32 RLE_PALETTE_BYTES = 512;

enum rle_palette_mode : u32 {
    RLE_PALETTE_RGBA32 = 0, // u32: red, green, blue in the top 5 bits of bytes 0-2, alpha 0x80 or 0
    RLE_PALETTE_RGB24 = 1,  // bytes 0-2 of the RGBA32 value
    RLE_PALETTE_RAW16 = 2,  // the palette colour as it is
    RLE_PALETTE_RAW16_ALT = 10,
};

// Decodes count pixels from the block src (src_size bytes) into dst, which
// holds count pixels of the mode's size. Returns 1 when count pixels were
// written; 0 for an unknown mode (nothing written) or a block that ends before
// count pixels (the pixels decoded so far are written). A packet reaching past
// count is cut at count.
u32 rle_palette_unpack(u8* dst, const u8* src, u32 src_size, u32 count, u32 mode);
