/*
 * Turns a block into pixels in two steps: the palette becomes a table of ready output bytes, then
 * the packets index that table until count pixels are written or the input ends.
 */
#include "core/util/rle_palette.h"

#include <cstring>

namespace {

u32 pixel_size(u32 mode) {
    switch (mode) {
    case RLE_PALETTE_RGBA32:
        return 4;
    case RLE_PALETTE_RGB24:
        return 3;
    case RLE_PALETTE_RAW16:
    case RLE_PALETTE_RAW16_ALT:
        return 2;
    }
    return 0;
}

// Each colour is converted once, so that a pixel is a plain copy of its
// palette entry's bytes.
void build_pixels(u8 pixels[256][4], const u8* palette, u32 mode) {
    for (u32 i = 0; i < 256; ++i) {
        u32 colour = palette[2 * i] | palette[2 * i + 1] << 8;
        u32 value = colour;
        if (mode == RLE_PALETTE_RGBA32 || mode == RLE_PALETTE_RGB24) {
            // Each 5-bit channel lands in the top of its byte, low bits zero: 0x801f gives
            // 0x800000f8, full red with alpha 0x80.
            value = (colour & 0x1f) << 3 | ((colour >> 5) & 0x1f) << 11 |
                    ((colour >> 10) & 0x1f) << 19 | (colour & 0x8000 ? 0x80000000u : 0);
        }
        // Lowest byte first, whatever the host's byte order; the copies take only the first size
        // bytes.
        for (u32 b = 0; b < 4; ++b)
            pixels[i][b] = u8(value >> (8 * b));
    }
}

} // namespace

u32 rle_palette_unpack(u8* dst, const u8* src, u32 src_size, u32 count, u32 mode) {
    u32 size = pixel_size(mode);
    if (size == 0 || src_size < RLE_PALETTE_BYTES) return 0;
    u8 pixels[256][4];
    build_pixels(pixels, src, mode);

    const u8* in = src + RLE_PALETTE_BYTES;
    const u8* in_end = src + src_size;
    while (count > 0) {
        if (in == in_end) return 0;
        u32 control = *in++;
        if (control & 0x80) {
            if (in == in_end) return 0;
            const u8* pixel = pixels[*in++];
            u32 run = control & 0x7f;
            // Cut before writing, since dst has room for just count pixels.
            if (run > count) run = count;
            for (u32 k = 0; k < run; ++k, dst += size)
                std::memcpy(dst, pixel, size);
            count -= run;
        } else {
            u32 run = control <= count ? control : count;
            // With control 5 and three bytes left, three pixels are written before the 0 return.
            u32 have = run <= u32(in_end - in) ? run : u32(in_end - in);
            for (u32 k = 0; k < have; ++k, dst += size)
                std::memcpy(dst, pixels[in[k]], size);
            if (have < run) return 0;
            in += run;
            count -= run;
        }
    }
    return 1;
}
