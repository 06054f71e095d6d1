// Sheets of the sprite fonts as TPL images: each cell rasterised from the
// free fonts (ASCII letters, the Latin accents, the Japanese sheet of the
// mark-up, the button pictures) and the frame pieces of the message windows.
#include "font/font_writer.h"
#include "render/text.h"
#include "render/text_markup.h"

#include <cmath>

namespace {

// Kanji of the Japanese sheet, glyphs 355..419.
constexpr u32 kanji[65] = {
    0x7389, 0x8D70, 0x6E90, 0x96FB, 0x629C, 0x521D, 0x4E2D, 0x4E0A, 0x7D1A, 0x4F55, 0x672C,
    0x52DD, 0x8CA0, 0x4F7F, 0x7528, 0x81EA, 0x5206, 0x4EBA, 0x73FE, 0x5728, 0x500B, 0x540C,
    0x6642, 0x5BFE, 0x6226, 0x56DE, 0x6B21, 0x7DF4, 0x7FD2, 0x7AF6, 0x4E89, 0x5148, 0x4ED6,
    0x4F4D, 0x6570, 0x62BC, 0x6557, 0x6C7A, 0x5B9A, 0x5408, 0x53F3, 0x4E0B, 0x5DE6, 0x98DF,
    0x4ECA, 0x52D5, 0x5927, 0x6C17, 0x5909, 0x5730, 0x5F62, 0x70B9, 0x5742, 0x9053, 0x843D,
    0x53D6, 0x6A5F, 0x8A2D, 0x4ED8, 0x8AAD, 0x4F53, 0x6271, 0x8AAC, 0x660E, 0x66F8};

// Hiragana of the sheet's kana rows (katakana are the same + 100).
u32 kana_character(s32 g, bool katakana) {
    static const s16 rows[100] = {
        // a i u e o, -, -, vu, -, -, small a i u e o
        0x3042, 0x3044, 0x3046, 0x3048, 0x304A, 0,      0,      0x3094, 0,      0,
        0x3041, 0x3043, 0x3045, 0x3047, 0x3049, 0x304B, 0x304D, 0x304F, 0x3051, 0x3053, // ka
        0x304C, 0x304E, 0x3050, 0x3052, 0x3054,                                         // ga
        0x3055, 0x3057, 0x3059, 0x305B, 0x305D,                                         // sa
        0x3056, 0x3058, 0x305A, 0x305C, 0x305E,                                         // za
        0x305F, 0x3061, 0x3064, 0x3066, 0x3068,                                         // ta
        0x3060, 0x3062, 0x3065, 0x3067, 0x3069,                                         // da
        0,      0,      0x3063, 0,      0,      // small tsu at 47
        0x306A, 0x306B, 0x306C, 0x306D, 0x306E, // na
        0x306F, 0x3072, 0x3075, 0x3078, 0x307B, // ha
        0x3070, 0x3073, 0x3076, 0x3079, 0x307C, // ba
        0x3071, 0x3074, 0x3077, 0x307A, 0x307D, // pa
        0x307E, 0x307F, 0x3080, 0x3081, 0x3082, // ma
        0x3084, 0,      0x3086, 0,      0x3088, // ya
        0x3083, 0,      0x3085, 0,      0x3087, // small ya yu yo
        0x3089, 0x308A, 0x308B, 0x308C, 0x308D, // ra
        0x308F, 0,      0,      0,      0x3092, // wa, wo
        0x3093, 0,      0,      0,      0,      // n
    };
    if (g < 0 || g >= 100 || rows[g] == 0) return 0;
    const u32 h = u32(rows[g]);
    return katakana ? h + 0x60 : h;
}

u32 japanese_character(s32 g) {
    if (g < 100) return kana_character(g, false);
    if (g < 200) return kana_character(g - 100, true);
    if (g >= 200 && g <= 225) return u32('A' + g - 200);
    // The German capitals with their dots, in cells the capitals leave free.
    if (g == MARKUP_GLYPH_A_DOTS) return 0xC4;
    if (g == MARKUP_GLYPH_O_DOTS) return 0xD6;
    if (g == MARKUP_GLYPH_U_DOTS) return 0xDC;
    if (g >= 240 && g <= 265) return u32('a' + g - 240);
    if (g >= 280 && g <= 289) return u32('0' + g - 280);
    if (g >= 355 && g <= 419) return kanji[g - 355];
    switch (g) {
    case 290:
        return '+';
    case 291:
        return '-';
    case 292:
        return '*';
    case 293:
        return 0x30FB; // middle dot
    case 294:
        return '=';
    case 295:
        return 0x2260;
    case 296:
        return '<';
    case 297:
        return '>';
    case 298:
        return 0x2266;
    case 299:
        return 0x2267;
    case 300:
        return 0x30FC; // long vowel
    case 301:
        return ',';
    case 302:
        return '.';
    case 303:
        return 0x3002;
    case 304:
        return ':';
    case 305:
        return 0x309B;
    case 306:
        return '?';
    case 307:
        return '!';
    case 308:
        return '~';
    case 309:
        return '/';
    case 310:
        return '(';
    case 311:
        return ')';
    case 312:
        return '[';
    case 313:
        return ']';
    case 314:
        return 0x300C;
    case 315:
        return 0x300D;
    case 316:
        return 0x203C;
    case 317:
        return '\'';
    case 318:
        return 0x2049;
    case 319:
        return '"';
    case 320:
        return 0x25CB;
    case 321:
        return 0x25B3;
    case 322:
        return 0x25A1;
    case 323:
        return 0x2606;
    case 324:
        return 0x2660;
    case 325:
        return 0x2663;
    case 326:
        return 0x2665;
    case 327:
        return 0x2666;
    case 328:
        return 0x25CE;
    case 329:
        return 0x266A;
    case 330:
        return '@';
    case 331:
        return '&';
    case 332:
        return '%';
    case 333:
        return 0x25B2;
    case 334:
        return 0x25BC;
    case 335:
        return 0x25C0;
    case 336:
        return 0x25B6;
    case 337:
        return 0x00D7;
    case 338:
        return 0x203B;
    case 339:
        return 0x221E;
    default:
        return 0;
    }
}

const u32 buttons[10] = {0x24B6, 0x24B7, 0x24B8, 0x24C1, 0x24C7,
                         0x24CD, 0x24CE, 0x24CF, 0x25CE, 0x2295};

// Marks of the accent kinds 1..13 (7 none).
const u32 accent_marks[14] = {0, 0x0060, 0x00B4, 0x005E, 0x007E, 0x00A8, 0x02DA,
                              0, 0x00C7, 0x00E7, 0x00DF, 0x00B0, 0x00BF, 0x00A1};

struct sheet {
    u32 w, h;
    std::vector<u32> texels;
    void blit(const std::vector<u8>& coverage, u32 x0, u32 y0, u32 cw, u32 ch) {
        for (u32 y = 0; y < ch; ++y)
            for (u32 x = 0; x < cw; ++x)
                if (x0 + x < w && y0 + y < h)
                    texels[(y0 + y) * w + x0 + x] = (coverage[y * cw + x] * 15u + 127) / 255;
    }
    void glyph(u32 ch, u32 x0, u32 y0, u32 cw, u32 cellh, f32 size = 0.8f) {
        std::vector<u8> coverage;
        const u32 px = u32(std::lround(f32(cellh) * size));
        const u32 baseline = u32(std::lround(f32(cellh) * 0.8f));
        if (ch && font_raster_char(ch, cw, cellh, px, baseline, &coverage))
            blit(coverage, x0, y0, cw, cellh);
    }
    // The glyph centred in a box of the given width at the cell's left.
    void glyph_left(u32 ch, u32 x0, u32 y0, u32 cw, u32 cellh, s32 width) {
        std::vector<u8> coverage;
        const u32 px = u32(std::lround(f32(cellh) * 0.8f));
        const u32 baseline = u32(std::lround(f32(cellh) * 0.8f));
        const u32 w = width > 0 && u32(width) < cw ? u32(width) : cw;
        if (!ch || !font_raster_char(ch, w, cellh, px, baseline, &coverage)) return;
        blit(coverage, x0, y0, w, cellh);
    }
    void fill(u32 x0, u32 y0, u32 x1, u32 y1, u32 v) {
        for (u32 y = y0; y < y1 && y < h; ++y)
            for (u32 x = x0; x < x1 && x < w; ++x)
                texels[y * w + x] = v;
    }
};

// A message-window frame piece: the box's border lines and a translucent
// fill, or a tail pointing out of the box.
void frame_piece(sheet* s, s32 code, u32 x0, u32 y0) {
    const u32 n = 24;
    const s32 col = (code - 1) % 5, row = (code - 1) / 5;
    // A tail is the border piece it replaces with a point outside the line.
    if (code == 4 || code == 5 || code == 16 || code == 21) {
        frame_piece(s, code == 4 ? 6 : code == 5 ? 8 : code == 16 ? 2 : 12, x0, y0);
        for (u32 d = 0; d < 8; ++d) {
            const u32 half = 8 - d;
            for (u32 a = 12 - half; a < 12 + half; ++a) {
                const u32 x = code == 4 ? 7 - d : code == 5 ? 16 + d : a;
                const u32 y = code == 16 ? 7 - d : code == 21 ? 16 + d : a;
                s->texels[(y0 + y) * s->w + x0 + x] = 9;
            }
        }
        return;
    }
    if (col > 2 || row > 2) return;
    s->fill(x0, y0, x0 + n, y0 + n, 9);
    if (row == 0) s->fill(x0, y0 + 8, x0 + n, y0 + 11, 15);
    if (row == 2) s->fill(x0, y0 + 13, x0 + n, y0 + 16, 15);
    if (col == 0) s->fill(x0 + 8, y0, x0 + 11, y0 + n, 15);
    if (col == 2) s->fill(x0 + 13, y0, x0 + 16, y0 + n, 15);
    // Outside the border line the corner and edge pieces are clear.
    if (row == 0) s->fill(x0, y0, x0 + n, y0 + 8, 0);
    if (row == 2) s->fill(x0, y0 + 16, x0 + n, y0 + n, 0);
    if (col == 0) s->fill(x0, y0, x0 + 8, y0 + n, 0);
    if (col == 2) s->fill(x0 + 16, y0, x0 + n, y0 + n, 0);
}

} // namespace

tpl_image font_sheet_render(s32 font, std::string* why) {
    if (!font_raster_available(why)) return {};
    const font_desc& fd = font_descs[font];
    if (fd.texture == -1 || fd.cell_width == 0) {
        *why = "font " + std::to_string(font) + " has no sheet";
        return {};
    }
    sheet s;
    s.w = u32(std::lround(1.0f / fd.texel_width));
    s.h = u32(std::lround(1.0f / fd.texel_height));
    s.texels.assign(size_t(s.w) * s.h, 0);
    const u32 cw = fd.cell_width, ch = fd.cell_height;
    const s32 cols = fd.columns > 0 ? fd.columns : 1;
    for (u32 code = fd.first_code; code <= fd.last_code; ++code) {
        const s32 g = s32(code - fd.first_code);
        const u32 x0 = u32(g % cols) * cw, y0 = u32(g / cols) * ch;
        if (y0 >= s.h) break;
        if (font == FONT_ICON_SD || font == FONT_ICON_SD2) {
            frame_piece(&s, s32(code), x0, y0);
        } else if (font == FONT_JAP_24x24_I) {
            if (code < 10) s.glyph(buttons[code], x0, y0, cw, ch, 0.95f);
        } else if (font >= FONT_JAP_DMY) {
            // Letters start at the cell's left edge: the proportional sheet
            // advances them by their own widths.
            const u32 c = japanese_character(s32(code));
            if (code >= 200 && code < 340)
                s.glyph_left(c, x0, y0, cw, ch, markup_glyph_width(s32(code)) - 1);
            else
                s.glyph(c, x0, y0, cw, ch);
        } else {
            u32 c = code;
            if (font == FONT_ASC_72x64 && code >= 91 && code <= 95) {
                const char punct[] = "!/-.'";
                c = u32(punct[code - 91]);
            }
            if (c > 32 && c < 127) s.glyph(c, x0, y0, cw, ch);
        }
    }
    // The accent marks and replacement letters in their rectangles.
    for (s32 kind = 1; kind <= 13; ++kind) {
        s16 r[4];
        if (!sprite_font_accent_rect(font, kind, r) || !accent_marks[kind]) continue;
        const u32 rw = u32(r[2] - r[0] + 1), rh = u32(r[3] - r[1] + 1);
        s.fill(u32(r[0]), u32(r[1]), u32(r[0]) + rw, u32(r[1]) + rh, 0);
        if (kind <= 6 || kind == 11) {
            // A mark drawn in a half-height box, low so that it sits just above
            // the letter it is moved over.
            std::vector<u8> coverage;
            if (font_raster_char(accent_marks[kind], rw, rh, rh * 2, rh * 2, &coverage))
                s.blit(coverage, u32(r[0]), u32(r[1]), rw, rh);
        } else {
            s.glyph(accent_marks[kind], u32(r[0]), u32(r[1]), rw, rh);
        }
    }
    // The texture is the picture resampled to power-of-two sides, as the
    // bitmap groups store their pictures.
    auto side = [](u32 n) {
        u32 p = 8;
        while (p < n)
            p *= 2;
        return p;
    };
    tpl_image img;
    img.format = 30;
    img.width = static_cast<u16>(side(s.w));
    img.height = static_cast<u16>(side(s.h));
    img.picture_width = static_cast<u16>(s.w);
    img.picture_height = static_cast<u16>(s.h);
    for (u32 i = 0; i < 16; ++i)
        img.palette.push_back(0x00FFFFFFu | ((i * 128 + 7) / 15) << 24);
    std::vector<u32> texels(size_t(img.width) * img.height);
    for (u32 y = 0; y < img.height; ++y)
        for (u32 x = 0; x < img.width; ++x)
            texels[size_t(y) * img.width + x] =
                s.texels[size_t(y * s.h / img.height) * s.w + x * s.w / img.width];
    img.levels.push_back(std::move(texels));
    return img;
}
