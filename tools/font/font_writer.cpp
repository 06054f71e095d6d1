#include "font/font_writer.h"

#include <cstring>

namespace {

void put(u8* image, u32 x, u32 y, u8 value) {
    u8& b = image[(y * FONT_FILE_IMAGE_SIDE + x) / 2];
    if (x % 2 == 0)
        b = static_cast<u8>((b & 0xf0) | value);
    else
        b = static_cast<u8>((b & 0x0f) | value << 4);
}

} // namespace

u32 font_glyph_colour(u16 code) {
    // The button pictures keep their own colours: the texts turn white
    // before one (white leaves a picture as it is), over windows as light
    // as the picture would otherwise be.
    switch (code) {
    case 0x839F: return 0x3CB43C; // A, green
    case 0x83A0: return 0x3C3CDC; // B, red (red in the lowest byte)
    case 0x83A1:
    case 0x83A2:
    case 0x83A3:
    case 0x83A4:
    case 0x83A5:
    case 0x83A6:
    case 0x83B2:
    case 0x83B4: return 0x787878; // C, L, R, X, Y, Z
    case 0x83AD:
    case 0x83B5: return 0x504646; // the lever and the direction pad
    default: return 0xFFFFFF;
    }
}

void font_record_write(u8* record, u32 font, u16 code, const u8 image[FONT_FILE_IMAGE]) {
    std::memset(record, 0, FONT_FILE_RECORD);
    const u32 rgb = font_glyph_colour(code);
    for (u32 i = 0; i < 16; ++i) {
        const u32 colour = rgb | ((i * 128 + 7) / 15) << 24;
        std::memcpy(record + i * 4, &colour, 4);
    }
    std::memcpy(record + FONT_FILE_PALETTE, image, FONT_FILE_IMAGE);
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
