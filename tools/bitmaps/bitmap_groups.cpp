#include "bitmaps/bitmap_groups.h"
#include "bitmaps/bitmap_how.h"
#include "bitmaps/bitmap_bt.h"
#include "bitmaps/adv_pictures.h"

#include "bitmaps/bitmap_art.h"
#include "bitmaps/bitmap_nml.h"
#include "bitmaps/bitmap_rnk.h"
#include "font/font_writer.h"
#include "render/text.h"
#include "render/bitmap.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

constexpr u32 WHITE = 0xffffffff;

// A sheet of cells, each code set in white and centred.
art_canvas sheet(u32 cell_w, u32 cell_h, u32 columns, u32 rows, u32 first, u32 last, art_face face,
                 u32 pixel_height, u32 extra_height = 0) {
    art_canvas c(cell_w * columns, cell_h * rows + extra_height);
    for (u32 code = first; code <= last && code - first < columns * rows; ++code) {
        if (code < 33 || code == 127) continue;
        const u32 g = code - first;
        art_glyph_in_cell(c, face, pixel_height, s32(g % columns * cell_w),
                          s32(g / columns * cell_h), s32(cell_w), s32(cell_h), code, WHITE);
    }
    return c;
}

// The box-drawing glyphs of the debug windows in the 12 x 12 sheet: codes
// 0x16 (horizontal) and 0x17 (vertical) edges, 0x18-0x1B the corners
// top-left, top-right, bottom-left, bottom-right; 2-texel lines through the
// cell's middle so neighbouring cells join.
art_canvas with_box_glyphs(art_canvas c) {
    constexpr s32 CELL = 12, MID = 5, LINE = 2;
    struct arms {
        u32 code;
        bool left, right, up, down;
    };
    const arms glyphs[] = {
        {0x16, true, true, false, false}, {0x17, false, false, true, true},
        {0x18, false, true, false, true}, {0x19, true, false, false, true},
        {0x1a, false, true, true, false}, {0x1b, true, false, true, false},
    };
    for (const arms& g : glyphs) {
        const s32 x = s32(g.code & 15) * CELL, y = s32(g.code >> 4) * CELL;
        if (g.left) c.fill(x, y + MID, MID + LINE, LINE, WHITE);
        if (g.right) c.fill(x + MID, y + MID, CELL - MID, LINE, WHITE);
        if (g.up) c.fill(x + MID, y, LINE, MID + LINE, WHITE);
        if (g.down) c.fill(x + MID, y + MID, LINE, CELL - MID, WHITE);
    }
    return c;
}

// The pieces of accented letters: a mark, or a whole replacement glyph,
// in a rectangle of texels of the sheet.
struct accent_piece {
    s32 kind;
    s32 left, top, right, bottom; // inclusive
};
// The character drawn for each accent kind.
u32 accent_code(s32 kind) {
    switch (kind) {
    case 1:
        return 0x60; // grave
    case 2:
        return 0xb4; // acute
    case 3:
        return 0x5e; // circumflex
    case 4:
        return 0x7e; // tilde
    case 5:
        return 0xa8; // diaeresis
    case 6:
        return 0xb0; // ring
    case 8:
        return 0xc7; // C cedilla
    case 9:
        return 0xe7; // c cedilla
    case 10:
        return 0xdf; // sharp s
    case 11:
        return 0xb0; // degree
    case 12:
        return 0xbf; // inverted question mark
    case 13:
        return 0xa1; // inverted exclamation mark
    default:
        return 0;
    }
}

// A sheet whose letters are large gets its marks (kinds 1-6, laid over a
// letter) at the letters' own size, mark_height: fitted to their rectangle,
// a mark would be blown up to the width of the widest letter.
void draw_accents(art_canvas& c, const accent_piece* pieces, size_t count, art_face face,
                  u32 mark_height = 0) {
    for (size_t i = 0; i < count; ++i) {
        const accent_piece& p = pieces[i];
        if (mark_height && p.kind >= 1 && p.kind <= 6) {
            art_mark_in_box(c, face, mark_height, accent_code(p.kind), p.left, p.top,
                            p.right - p.left + 1, p.bottom - p.top + 1, WHITE);
            continue;
        }
        art_glyph_fit(c, face, accent_code(p.kind), p.left, p.top, p.right - p.left + 1,
                      p.bottom - p.top + 1, WHITE);
    }
}

constexpr accent_piece accents_font1[] = {
    {1, 0, 96, 7, 103},    {2, 24, 96, 31, 103},  {3, 0, 104, 7, 111},   {4, 32, 96, 39, 103},
    {5, 24, 104, 31, 111}, {6, 32, 104, 39, 111}, {8, 8, 96, 15, 111},   {9, 16, 96, 23, 111},
    {10, 40, 96, 47, 111}, {12, 56, 96, 63, 111}, {13, 48, 96, 55, 111},
};
constexpr accent_piece accents_font4[] = {
    {1, 64, 80, 81, 87},    {2, 96, 80, 113, 87},   {3, 64, 88, 81, 95}, {4, 112, 80, 129, 87},
    {5, 96, 88, 113, 95},   {6, 112, 88, 129, 95},  {8, 80, 80, 97, 95}, {10, 128, 80, 145, 95},
    {12, 160, 80, 177, 95}, {13, 144, 80, 161, 95},
};
constexpr accent_piece accents_font9[] = {
    {1, 432, 384, 503, 415},  {2, 72, 448, 143, 479},   {3, 432, 416, 503, 447},
    {4, 144, 448, 215, 479},  {5, 72, 480, 143, 511},   {6, 144, 480, 215, 511},
    {8, 0, 448, 71, 511},     {10, 216, 448, 287, 511}, {11, 165, 480, 194, 511},
    {12, 360, 448, 431, 511}, {13, 309, 448, 338, 511},
};

constexpr u32 LARGE_LETTER_HEIGHT = 56;

// Font 9's large letters: digits, ":" to "@", capitals, then the
// punctuation it maps onto 91-95.
art_canvas large_letters() {
    art_canvas c(72 * 7, 64 * 8);
    auto glyph = [&](u32 code, u32 shown) {
        const u32 g = code - 48;
        art_glyph_in_cell(c, ART_SANS_BOLD, LARGE_LETTER_HEIGHT, s32(g % 7 * 72), s32(g / 7 * 64), 72, 64, shown,
                          WHITE);
    };
    for (u32 code = 48; code <= 90; ++code)
        glyph(code, code);
    const u32 mapped[][2] = {{91, '!'}, {92, '/'}, {93, '-'}, {94, '.'}, {95, '\''}};
    for (const auto& m : mapped)
        glyph(m[0], m[1]);
    // Row 6 from code 96 on and row 7 hold the accent pieces.
    draw_accents(c, accents_font9, std::size(accents_font9), ART_SANS_BOLD, LARGE_LETTER_HEIGHT);
    return c;
}

// Font 4: proportional letters in 16 x 16 cells; row 5 holds accent pieces.
art_canvas font_16x16() {
    art_canvas c = sheet(16, 16, 12, 5, 32, 91, ART_SANS_BOLD, 14, 16);
    draw_accents(c, accents_font4, std::size(accents_font4), ART_SANS_BOLD);
    return c;
}

// Font 1's "," is the title's own mark, not a comma: the title screen sets
// it beside the title's picture. Ours is a small four-pointed twinkle: a
// tall and a short arm through a bright middle, fading to their tips.
void twinkle_in_cell(art_canvas& c, s32 cell_x, s32 cell_y) {
    constexpr s32 MID_X = 3, MID_Y = 7;
    constexpr f32 TALL = 7.0f, WIDE = 4.0f;
    for (s32 y = 0; y < 16; ++y)
        for (s32 x = 0; x < 8; ++x) {
            c.put(cell_x + x, cell_y + y, 0);
            const s32 dx = std::abs(x - MID_X), dy = std::abs(y - MID_Y);
            f32 k = 0;
            if (dx == 0) k = 1.0f - f32(dy) / TALL;
            if (dy == 0) k = std::max(k, 1.0f - f32(dx) / WIDE);
            if (dx + dy == 1) k = std::max(k, 0.8f);
            if (dx == 1 && dy == 1) k = 0.35f;
            if (k > 0) c.blend(cell_x + x, cell_y + y, WHITE, u32(std::sqrt(k) * 255.0f + 0.5f));
        }
}

art_canvas font_8x16() {
    art_canvas c = sheet(8, 16, 16, 6, 32, 122, ART_MONO, 13, 16);
    draw_accents(c, accents_font1, std::size(accents_font1), ART_MONO);
    const u32 g = u32(',') - 32;
    twinkle_in_cell(c, s32(g % 16 * 8), s32(g / 16 * 16));
    return c;
}

const char* const button_labels[10] = {"A", "B", "X", "Y", "Z", "L", "R", "S", "+", "-"};
const u32 button_colours[10] = {0xff30a040, 0xffd03030, 0xff9090a0, 0xff9090a0, 0xff7050c0,
                                0xff606070, 0xff606070, 0xff505060, 0xff505060, 0xff505060};

art_canvas buttons() {
    art_canvas c(24 * 5, 24 * 2);
    for (u32 i = 0; i < 10; ++i) {
        const f32 cx = f32(i % 5 * 24) + 12, cy = f32(i / 5 * 24) + 12;
        c.disc(cx, cy, 11, 0xff202020);
        c.disc(cx, cy, 10, button_colours[i]);
        const s32 w = art_text_width(ART_SANS_BOLD, 14, button_labels[i]);
        art_text(c, ART_SANS_BOLD, 14, s32(cx) - w / 2, s32(cy) + 5, button_labels[i], WHITE);
    }
    return c;
}

art_canvas frame_box(u32 edge, u32 inside) {
    art_canvas c(32, 32);
    c.frame(0, 0, 32, 32, 6, edge, inside);
    c.frame(2, 2, 28, 28, 1, 0xfff0f0ff, inside);
    c.fill(6, 6, 20, 20, inside);
    return c;
}

// The picture over a covered screen while the game loads. The fade draws it
// at (480, 436) at 0.6875 x 0.75 of its size: 64 x 32 texels make 44 x 24
// units, from x 458, clear of the prompts that end the screen's middle line
// (the title's "PRESS START BUTTON" ends by x 440).
art_canvas loading_overlay() {
    art_canvas c(64, 32);
    c.gradient(0, 0, 64, 32, 0xc0203070, 0xc0101838);
    c.frame(0, 0, 64, 32, 2, 0xffe0e8ff, 0x00000000);
    c.gradient(2, 2, 60, 28, 0xc0203070, 0xc0101838);
    for (int i = 0; i < 3; ++i)
        c.disc(22.0f + 10.0f * f32(i), 23, 2.5f, 0xffffd040);
    const s32 w = art_text_width(ART_SANS_BOLD, 10, "LOADING");
    art_text(c, ART_SANS_BOLD, 10, (64 - w) / 2, 13, "LOADING", WHITE);
    return c;
}

std::vector<u8> common_group() {
    std::vector<tpl_image> images(BMP_COM_ENTRIES, tpl_image{.empty = true});
    images[BMP_COM_BUTTONS] = art_to_tpl(buttons());
    images[BMP_COM_FONT_8x8] = art_to_tpl_coverage(sheet(8, 8, 16, 8, 0, 127, ART_MONO, 8));
    images[BMP_COM_FRAME] = art_to_tpl(frame_box(0xff4060c0, 0xe0101830));
    images[BMP_COM_FONT_12x12] =
        art_to_tpl_coverage(with_box_glyphs(sheet(12, 12, 16, 8, 0, 127, ART_MONO, 11)));
    images[BMP_COM_FONT_16x16] = art_to_tpl_coverage(font_16x16());
    // The mark-up sheet and the message windows' frame pieces (fonts 21, 22).
    std::string why;
    images[BMP_COM_FONT_JAPANESE] = font_sheet_render(FONT_JAP_24x24_2, &why);
    images[BMP_COM_FRAME_FONT] = font_sheet_render(FONT_ICON_SD, &why);
    images[BMP_COM_FRAME_FONT2] = font_sheet_render(FONT_ICON_SD2, &why);
    for (u32 i : {BMP_COM_FONT_JAPANESE, BMP_COM_FRAME_FONT, BMP_COM_FRAME_FONT2})
        if (images[i].levels.empty()) throw std::runtime_error(why);
    images[BMP_COM_FONT_72x64] = art_to_tpl_coverage(large_letters());
    images[BMP_COM_FONT_8x16] = art_to_tpl_coverage(font_8x16());
    images[BITMAP_COM_OVERLAY] = art_to_tpl(loading_overlay());
    art_canvas white(8, 8, WHITE);
    images[BITMAP_COM_WHITE] = art_to_tpl(white);
    bitmap_com_add_play_pictures(images);
    bitmap_com_add_demo_mask(images);
    return tpl_build(images);
}

// What each group's title plate says.
const char* const group_titles[BITMAP_GROUP_COUNT] = {
    "COMMON",  "TV SET", "ATTRACT",   "ENDING", "RANKING", "SELECT",   "PLAY",
    "BOWLING", "RACE",   "BILLIARDS", "FIGHT",  "GOLF",    "TARGET",   "HOW TO PLAY",
    "LINE-UP", "BOAT",   "SHOT",      "GOLF",   "SOCCER",  "DOGFIGHT", "FIGHT",
    "SHOT",    "TENNIS", "BASEBALL",  "SELECT", "SAVE",
};
const char* const language_tags[BITMAP_LANGUAGE_COLUMNS] = {"", " DE", " FR", " ES", " IT"};

// Each group gets its own hue.
u32 group_colour(s32 group, u32 brightness) {
    const u32 r = (u32(group) * 97 + 60) % 200 + 40, g = (u32(group) * 53 + 90) % 200 + 40,
              b = (u32(group) * 151 + 30) % 200 + 40;
    return 0xff000000u | (r * brightness / 255) << 16 | (g * brightness / 255) << 8 |
           (b * brightness / 255);
}

art_canvas title_plate(s32 group, s32 column) {
    art_canvas c(256, 64);
    c.gradient(0, 0, 256, 64, group_colour(group, 255), group_colour(group, 110));
    c.frame(0, 0, 256, 64, 3, 0xfff8f8f8, 0);
    c.gradient(3, 3, 250, 58, group_colour(group, 255), group_colour(group, 110));
    const std::string text = std::string(group_titles[group]) + language_tags[column];
    const s32 w = art_text_width(ART_SANS_BOLD, 28, text);
    art_text(c, ART_SANS_BOLD, 28, (256 - w) / 2 + 2, 44, text, 0xa0000000);
    art_text(c, ART_SANS_BOLD, 28, (256 - w) / 2, 42, text, WHITE);
    return c;
}

art_canvas icon(s32 group) {
    art_canvas c(64, 64);
    c.disc(32, 32, 30, 0xff101010);
    c.disc(32, 32, 28, group_colour(group, 255));
    c.disc(24, 22, 9, 0x80ffffff);
    return c;
}

art_canvas arrow() {
    art_canvas c(32, 32);
    for (s32 y = 0; y < 32; ++y) {
        const s32 reach = 16 - (y < 16 ? 15 - y : y - 16);
        for (s32 x = 4; x < 4 + 2 * reach; ++x)
            c.put(x, y, 0xfff0d030);
    }
    return c;
}

bool has_variants(s32 group) {
    return bitmap_group_files[group][1] != nullptr;
}

std::string pack_name(const char* path) {
    return std::string(path + std::strlen("bmp/"));
}

} // namespace

std::vector<u8> bitmap_group_tpl(s32 group, s32 column) {
    if (group == BMP_COM) return common_group();
    if (group == BMP_NML) return bitmap_nml_group(column);
    if (group == BMP_ADV) return adv_group_tpl();
    if (group == BMP_RNK) return bitmap_rnk_group(column);
    if (group == BMP_HOW) return bitmap_how_tpl(column);
    if (group == BMP_TENNIS) return bitmap_tennis_tpl(column);
    if (group == BMP_BBL) return bitmap_bbl_tpl(column);
    std::vector<tpl_image> images = {
        art_to_tpl(title_plate(group, column)),
        art_to_tpl(frame_box(group_colour(group, 255), 0xe0101010)),
        art_to_tpl(icon(group)),
        art_to_tpl(arrow()),
    };
    return tpl_build(images);
}

std::vector<mkdisc_file> bitmap_group_pack_files() {
    // Painting every group in every language takes many seconds under the
    // sanitizers, and the pictures never change within a process: a test
    // binary that boots the pack for each of its cases paints it once.
    static const std::vector<mkdisc_file> files = [] {
        std::vector<mkdisc_file> out;
        for (s32 g = 0; g < BITMAP_GROUP_COUNT; ++g) {
            const s32 columns = has_variants(g) ? BITMAP_JAPANESE_COLUMN + 1 : 1;
            for (s32 col = 0; col < columns; ++col)
                if (bitmap_group_files[g][col])
                    out.push_back({pack_name(bitmap_group_files[g][col]), bitmap_group_tpl(g, col)});
        }
        return out;
    }();
    return files;
}

void mkdisc_add_bitmap_content(mkdisc_desc* desc) {
    desc->packs.push_back({"bmp", bitmap_group_pack_files()});
}
