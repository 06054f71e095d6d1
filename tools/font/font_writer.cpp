#include "font/font_writer.h"

#include <algorithm>
#include <cstring>

namespace {

void put(u8* image, u32 x, u32 y, u8 value) {
    u8& b = image[(y * FONT_FILE_IMAGE_SIDE + x) / 2];
    if (x % 2 == 0)
        b = static_cast<u8>((b & 0xf0) | value);
    else
        b = static_cast<u8>((b & 0x0f) | value << 4);
}

u8 get(const u8* image, s32 x, s32 y) {
    const s32 side = s32(FONT_FILE_IMAGE_SIDE);
    if (x < 0 || y < 0 || x >= side || y >= side) return 0;
    const u8 b = image[(u32(y) * FONT_FILE_IMAGE_SIDE + u32(x)) / 2];
    return x % 2 == 0 ? b & 0x0f : b >> 4;
}

// The grey pictures, dark enough to read on the light windows, carry a white
// rim that reads on the dark ones.
constexpr u32 BUTTON_GREY = 0x787878, LEVER_GREY = 0x504646;
bool outlined(u16 code) {
    const u32 rgb = font_glyph_colour(code);
    return rgb == BUTTON_GREY || rgb == LEVER_GREY;
}
constexpr s32 RIM = 2;

// An outlined glyph's image: the glyph's coverage c (0-15) as indices 8-15
// (white blending into the glyph's colour, opaque), the rim round it as
// indices 1-7 (white, alpha rising).
void outline(const u8 in[FONT_FILE_IMAGE], u8 out[FONT_FILE_IMAGE]) {
    std::memset(out, 0, FONT_FILE_IMAGE);
    const s32 side = s32(FONT_FILE_IMAGE_SIDE);
    for (s32 y = 0; y < side; ++y) {
        for (s32 x = 0; x < side; ++x) {
            const u8 c = get(in, x, y);
            u8 rim = 0;
            for (s32 dy = -RIM; dy <= RIM; ++dy)
                for (s32 dx = -RIM; dx <= RIM; ++dx)
                    if (dx * dx + dy * dy <= RIM * RIM + 1)
                        rim = std::max(rim, get(in, x + dx, y + dy));
            u8 index = 0;
            if (c > 0)
                index = u8(8 + (c * 7 + 7) / 15);
            else if (rim > 0)
                index = u8(std::max(1, rim * 7 / 15));
            put(out, u32(x), u32(y), index);
        }
    }
}

u32 blend(u32 from, u32 to, u32 t, u32 of) {
    u32 out = 0;
    for (u32 shift = 0; shift < 24; shift += 8) {
        const u32 a = from >> shift & 0xff, b = to >> shift & 0xff;
        out |= ((a * (of - t) + b * t) / of) << shift;
    }
    return out;
}

} // namespace

u32 font_glyph_colour(u16 code) {
    // The button pictures keep their own colours: the texts turn white
    // before one (white leaves a picture as it is), over windows as light
    // as the picture would otherwise be.
    switch (code) {
    case 0x839F:
        return 0x3CB43C; // A, green
    case 0x83A0:
        return 0x3C3CDC; // B, red (red in the lowest byte)
    case 0x83A1:
    case 0x83A2:
    case 0x83A3:
    case 0x83A4:
    case 0x83A5:
    case 0x83A6:
    case 0x83B2:
    case 0x83B4:
        return BUTTON_GREY; // C, L, R, X, Y, Z
    case 0x83AD:
    case 0x83B5:
        return LEVER_GREY; // the lever and the direction pad
    default:
        return 0xFFFFFF;
    }
}

void font_record_write(u8* record, u32 font, u16 code, const u8 image[FONT_FILE_IMAGE]) {
    std::memset(record, 0, FONT_FILE_RECORD);
    const u32 rgb = font_glyph_colour(code);
    if (outlined(code)) {
        for (u32 i = 0; i < 16; ++i) {
            const u32 colour = i < 8 ? 0xFFFFFFu | ((i * 128 + 3) / 7) << 24
                                     : blend(0xFFFFFF, rgb, i - 8, 7) | 0x80u << 24;
            std::memcpy(record + i * 4, &colour, 4);
        }
        outline(image, record + FONT_FILE_PALETTE);
    } else {
        for (u32 i = 0; i < 16; ++i) {
            const u32 colour = rgb | ((i * 128 + 7) / 15) << 24;
            std::memcpy(record + i * 4, &colour, 4);
        }
        std::memcpy(record + FONT_FILE_PALETTE, image, FONT_FILE_IMAGE);
    }
    const u32 key = font_file_key(font, code);
    std::memcpy(record + FONT_FILE_PALETTE + FONT_FILE_IMAGE, &key, 4);
}

void font_glyph_draw(u16 code, u8 image[FONT_FILE_IMAGE]) {
    std::memset(image, 0, FONT_FILE_IMAGE);
    // A frame inside the 24 x 24 cell the glyph is drawn in.
    for (u32 i = 2; i < 22; ++i) {
        put(image, i, 2, 15);
        put(image, i, 21, 15);
        put(image, 2, i, 15);
        put(image, 21, i, 15);
    }
    // The code's 16 bits as a 4 x 4 grid of 4 x 4 blocks.
    for (u32 bit = 0; bit < 16; ++bit) {
        if (!(code >> bit & 1)) continue;
        u32 bx = 4 + (bit % 4) * 4;
        u32 by = 4 + (bit / 4) * 4;
        for (u32 y = by; y < by + 3; ++y)
            for (u32 x = bx; x < bx + 3; ++x)
                put(image, x, y, 12);
    }
}

std::vector<u8> font_file_build(const u16* codes, u32 font) {
    std::vector<u8> file;
    u8 image[FONT_FILE_IMAGE];
    for (const u16* c = codes; *c; ++c) {
        const size_t at = file.size();
        file.resize(at + FONT_FILE_RECORD, 0);
        font_glyph_draw(*c, image);
        font_record_write(file.data() + at, font, *c, image);
    }
    return file;
}
