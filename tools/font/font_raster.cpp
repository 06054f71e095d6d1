// Real glyphs for the demo disc's ARAM fonts, rasterised by FreeType.
#include "font/font_writer.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstring>
#include <iconv.h>

namespace {

// Gothic first (kana, full-width forms), then a Latin font with symbols.
const char* const font_paths[] = {
    "/usr/share/fonts/truetype/vlgothic/VL-Gothic-Regular.ttf",
    "/usr/share/fonts/truetype/fonts-japanese-gothic.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
};

// Codes that this game uses for characters of its own.
u32 own_character(u16 code) {
    switch (code) {
    case 0x814F:
        return 0x02C6; // circumflex over a letter, as small as the other marks
    case 0x81AD:
        return 0x02DC; // tilde over a letter
    case 0x81AE:
        return 0x02DA; // ring
    case 0x81AF:
        return 0x02C7; // caron
    case 0x81B0:
        return 0x00B8; // cedilla
    case 0x81C0:
        return 0x0152;
    case 0x81C1:
        return 0x2122;
    case 0x81C2:
        return 0x0153;
    case 0x81C3:
        return 0x00A1;
    case 0x81C4:
        return 0x00AA;
    case 0x81C5:
        return 0x00B6;
    case 0x81CF:
        return 0x00DF;
    case 0x81D0:
        return 0x00BA;
    case 0x81D1:
        return 0x00BF;
    case 0x81D2:
        return 0x00C6;
    case 0x81D3:
        return 0x00E6;
    case 0x81D4:
        return 0x00D8;
    case 0x81D5:
        return 0x00F8;
    case 0x8441:
        return 0x00AE; // the registered sign
    case 0x84D6:
        return 0x266A; // note
    // Button pictures: circled letters, the lever and plus.
    case 0x839F:
        return 0x24B6; // A
    case 0x83A0:
        return 0x24B7; // B
    case 0x83A1:
        return 0x24B8; // C
    case 0x83A2:
        return 0x24C1; // L
    case 0x83A3:
        return 0x24C7; // R
    case 0x83A4:
        return 0x24CD; // X
    case 0x83A5:
        return 0x24CE; // Y
    case 0x83A6:
        return 0x24CF; // Z
    case 0x83AD:
        return 0x25CE; // lever
    case 0x83B2:
        return 0x24CE; // Y
    case 0x83B4:
        return 0x24CD; // X
    case 0x83B5:
        return 0x271A; // direction pad
    default:
        return 0;
    }
}

u32 unicode_of(u16 code) {
    if (const u32 own = own_character(code)) return own;
    iconv_t cd = iconv_open("UTF-32LE", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) return 0;
    char in[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
    u32 out = 0;
    char* ip = in;
    char* op = reinterpret_cast<char*>(&out);
    size_t il = 2, ol = 4;
    const size_t r = iconv(cd, &ip, &il, &op, &ol);
    iconv_close(cd);
    return r == size_t(-1) ? 0 : out;
}

void put(u8* image, s32 x, s32 y, u8 value) {
    if (x < 0 || y < 0 || x >= s32(FONT_FILE_IMAGE_SIDE) || y >= s32(FONT_FILE_IMAGE_SIDE)) return;
    u8& b = image[(u32(y) * FONT_FILE_IMAGE_SIDE + u32(x)) / 2];
    if (x % 2 == 0)
        b = static_cast<u8>((b & 0xf0) | value);
    else
        b = static_cast<u8>((b & 0x0f) | value << 4);
}

struct faces {
    FT_Library lib = nullptr;
    FT_Face list[3] = {};
    s32 count = 0;
    u32 size = 0;
    faces() {
        if (FT_Init_FreeType(&lib)) return;
        for (const char* path : font_paths) {
            FT_Face face;
            if (FT_New_Face(lib, path, 0, &face)) continue;
            list[count++] = face;
        }
    }
    ~faces() {
        for (s32 i = 0; i < count; ++i)
            FT_Done_Face(list[i]);
        if (lib) FT_Done_FreeType(lib);
    }
};

faces& the_faces() {
    static faces f;
    return f;
}

} // namespace

bool font_raster_available(std::string* why) {
    if (the_faces().count > 0) return true;
    *why =
        std::string("no font to rasterise glyphs from (install fonts-vlgothic): ") + font_paths[0];
    return false;
}

bool font_raster_char(u32 ch, u32 w, u32 h, u32 pixels, u32 baseline, std::vector<u8>* coverage) {
    coverage->assign(size_t(w) * h, 0);
    faces& f = the_faces();
    for (s32 i = 0; i < f.count; ++i) {
        FT_Face face = f.list[i];
        const FT_UInt index = FT_Get_Char_Index(face, ch);
        if (!index) continue;
        FT_Set_Pixel_Sizes(face, 0, pixels);
        if (FT_Load_Glyph(face, index, FT_LOAD_RENDER)) continue;
        const FT_GlyphSlot g = face->glyph;
        const FT_Bitmap& bm = g->bitmap;
        // The ink is centred: the proportional tables assume glyphs in the
        // middle of their cells.
        const s32 left = (s32(w) - s32(bm.width)) / 2;
        const s32 top = s32(baseline) - g->bitmap_top;
        for (u32 y = 0; y < bm.rows; ++y) {
            for (u32 x = 0; x < bm.width; ++x) {
                const s32 px = left + s32(x), py = top + s32(y);
                if (px < 0 || py < 0 || px >= s32(w) || py >= s32(h)) continue;
                (*coverage)[size_t(py) * w + size_t(px)] = bm.buffer[y * u32(bm.pitch) + x];
            }
        }
        return true;
    }
    return false;
}

u32 font_code_character(u16 code) {
    return unicode_of(code);
}

namespace {

// The glyph of a character in the 32 x 32 image, baseline at 26. A mark
// drawn under its letter (the cedilla hangs below the baseline) is raised
// until its ink ends on the image's last row, so that it is drawn whole; a
// letter keeps the common baseline.
bool draw(u32 ch, u8 image[FONT_FILE_IMAGE], bool whole = false) {
    constexpr u32 TALL = 48;
    std::vector<u8> coverage;
    if (!font_raster_char(ch, 32, TALL, 28, 26, &coverage)) return false;
    u32 last = 0;
    for (u32 y = 0; y < TALL; ++y)
        for (u32 x = 0; x < 32; ++x)
            if (coverage[y * 32 + x]) last = y;
    const u32 raise = whole && last > 31 ? last - 31 : 0;
    for (u32 y = raise; y < 32 + raise; ++y) {
        for (u32 x = 0; x < 32; ++x) {
            const u8 level = static_cast<u8>((coverage[y * 32 + x] * 15 + 127) / 255);
            if (level) put(image, s32(x), s32(y - raise), level);
        }
    }
    return true;
}

} // namespace

std::vector<u8> font_file_render(const u16* codes, u32 font, std::string* why) {
    if (!font_raster_available(why)) return {};
    std::vector<u8> file;
    u8 image[FONT_FILE_IMAGE];
    for (const u16* c = codes; *c; ++c) {
        std::memset(image, 0, sizeof image);
        const u32 ch = unicode_of(*c);
        // A code no font has keeps a visible pattern rather than a blank.
        if (!ch || !draw(ch, image, *c == 0x81B0)) font_glyph_draw(*c, image);
        const size_t at = file.size();
        file.resize(at + FONT_FILE_RECORD);
        font_record_write(file.data() + at, font, *c, image);
    }
    return file;
}
