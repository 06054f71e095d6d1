// Sprite-font text: fonts whose glyphs are cells of a bitmap-group sheet,
// with their advance and kerning rules, the Latin-1 accents and the
// Japanese mark-up sheet. ARAM fonts are handed to the font engine.
#include "core/os/frame_clock.h"
#include "render/font_sys.h"
#include "render/msgwin.h"
#include "render/sprite_quad.h"
#include "render/text.h"
#include "render/text_markup.h"

#include <cstring>

namespace {

// Unaccented base letters of the bytes 160..255.
constexpr char latin_base[96 + 1] = "\0!\0\0\0\0\0\0\0\0\0\0\0\0\0\0" // A0-AF
                                    ".\0\0\0\0\0\0\0\0\0\0\0\0\0\0?"  // B0-BF
                                    "AAAAAA\0CEEEEIIII"               // C0-CF
                                    "DNOOOOOxOUUUUY\0S"               // D0-DF
                                    "aaaaaa\0ceeeeiiii"               // E0-EF
                                    "dnoooooxouuuuy\0y";              // F0-FF

// c must be 160 or more, as it indexes a table that starts there: 0xE9 is entry 73, 'e'. Bytes
// without a base letter give 0, which the drawer then tests against the font's range like any
// other code.
s32 base_letter(s32 font, u8 c) {
    if (font == FONT_ASC_72x64) {
        if (c == 0xA1) return 91;
        if (c == 0xB0) return 94;
    }
    return static_cast<u8>(latin_base[c - 160]);
}

struct accent {
    s16 left, top, right, bottom;
};
// Accent records of kinds 1..13 (kinds 7 and 14 empty) for fonts 1, 9 and 4/5.
constexpr accent accents_font1[14] = {
    {},
    {0, 96, 7, 103},
    {24, 96, 31, 103},
    {0, 104, 7, 111},
    {32, 96, 39, 103},
    {24, 104, 31, 111},
    {32, 104, 39, 111},
    {},
    {8, 96, 15, 111},
    {16, 96, 23, 111},
    {40, 96, 47, 111},
    {32, 104, 39, 111},
    {56, 96, 63, 111},
    {48, 96, 55, 111},
};
// Right and bottom are the last texels inside the record, so the first mark is 72 wide and 32
// high. Kinds 8 and 9 share one record here, while font 1 has one for each.
constexpr accent accents_font9[14] = {
    {},
    {432, 384, 503, 415},
    {72, 448, 143, 479},
    {432, 416, 503, 447},
    {144, 448, 215, 479},
    {72, 480, 143, 511},
    {144, 480, 215, 511},
    {},
    {0, 448, 71, 511},
    {0, 448, 71, 511},
    {216, 448, 287, 511},
    {165, 480, 194, 511},
    {360, 448, 431, 511},
    {309, 448, 338, 511},
};
constexpr accent accents_font4[14] = {
    {},
    {64, 80, 81, 87},
    {96, 80, 113, 87},
    {64, 88, 81, 95},
    {112, 80, 129, 87},
    {96, 88, 113, 95},
    {112, 88, 129, 95},
    {},
    {80, 80, 97, 95},
    {80, 80, 97, 95},
    {128, 80, 145, 95},
    {112, 88, 129, 95},
    {160, 80, 177, 95},
    {144, 80, 161, 95},
};

struct accent_shape {
    f32 dy, scale_x, scale_y;
};
// dy is a fraction of the cell height, negative upwards. The marks of kinds 1 to 6 are half a cell
// high and raised by 0.4 of it, which is 25.6 units on a 64-unit cell. The degree sign, kind 11,
// is half a cell high too but raised less, and the rest fill the cell.
accent_shape shape_of(s32 kind) {
    if (kind >= 1 && kind <= 6) return {-0.4f, 1.0f, 0.5f};
    if (kind == 11) return {-0.25f, 1.0f, 0.5f};
    return {0.0f, 1.0f, 1.0f};
}

// Small letters are folded onto their capitals by taking off 0x20, so 0xE9 is looked up as 0xC9
// and gives kind 2. 0xF7 is the division sign and no letter, and 0xFF would land on the sharp s at
// 0xDF, so both stay as they are.
s32 accent_kind(u8 c) {
    const u8 upper = c >= 0xE0 && c != 0xF7 && c != 0xFF ? u8(c - 0x20) : c;
    switch (upper) {
    case 0xC0:
    case 0xC8:
    case 0xCC:
    case 0xD2:
    case 0xD9:
        return 1;
    case 0xC1:
    case 0xC9:
    case 0xCD:
    case 0xD3:
    case 0xDA:
    case 0xDD:
        return 2;
    case 0xC2:
    case 0xCA:
    case 0xCE:
    case 0xD4:
    case 0xDB:
        return 3;
    case 0xC3:
    case 0xD1:
    case 0xD5:
        return 4;
    case 0xC4:
    case 0xCB:
    case 0xCF:
    case 0xD6:
    case 0xDC:
    case 0xFF:
        return 5;
    case 0xC5:
        return 6;
    default:
        break;
    }
    // These are looked up by the unfolded byte, because the capital and the small c with cedilla
    // have a kind each. Kinds from 8 up replace the letter, while 1 to 6 are drawn on top of one.
    switch (c) {
    case 0xC7:
        return 8;
    case 0xE7:
        return 9;
    case 0xDF:
        return 10;
    case 0xB0:
        return 11;
    case 0xBF:
        return 12;
    case 0xA1:
        return 13;
    default:
        return 0;
    }
}

// Null means the font has no accent records, and the drawer then shows the bare base letter.
const accent* accent_table(s32 font) {
    switch (font) {
    case FONT_ASC_8x16:
        return accents_font1;
    case FONT_ASC_72x64:
        return accents_font9;
    case FONT_ASC_16x16P:
    case FONT_ASC_16x16:
        return accents_font4;
    default:
        return nullptr;
    }
}

// Clamped first, so that an alpha outside 0 to 1 cannot spill out of the top byte: 0.5 gives 127,
// or 0x7F000000.
u32 alpha_byte(f32 alpha) {
    f32 a = alpha * 255.0f;
    if (a < 0) a = 0;
    if (a > 255) a = 255;
    return u32(a) << 24;
}

// The cell rectangle of a code of a sheet font into a quad.
void cell_rect(const font_desc& fd, s32 code, f32 inset, sprite_quad* q) {
    // Cells are numbered along the rows from first_code: with 16 columns and first_code 32, code
    // 65 is cell 33, column 1 of row 2. A column count of zero or less is taken as 1 to avoid
    // dividing by zero. The inset comes off both sides alike, which keeps the middle of a narrow
    // letter.
    const s32 cols = fd.columns > 0 ? fd.columns : 1;
    const s32 g = code - s32(fd.first_code);
    const s32 col = g % cols;
    const s32 row = g / cols;
    q->u_left = fd.u_step * f32(col) + fd.texel_width * f32(fd.trim_left) + inset;
    q->v_top = fd.v_step * f32(row) + fd.texel_height * f32(fd.trim_top);
    q->u_right = fd.u_step * f32(col + 1) - fd.texel_width * f32(fd.trim_right) - inset;
    q->v_bottom = fd.v_step * f32(row + 1) - fd.texel_height * f32(fd.trim_bottom);
}

// The big letters' sheet holds the Latin alphabet alone: a two-byte code in
// their text (the Japanese banner words) is the resident font's glyph
// stretched over the sheet's cell, in its own batch between the sheet's.
bool draws_wide_codes(s32 font) {
    return font == FONT_ASC_72x64;
}

// False when the resident font has no glyph for the code.
bool wide_glyph_put(const sprite_quad& sheet, u32 sheet_bitmap, u16 code, const font_desc& fd) {
    const font_desc& wide = font_descs[FONT_ASC_24x24];
    const s16 slot = font_slot_of(FONT_ASC_24x24, glyph_find(FONT_ASC_24x24, code, wide.codes));
    // Refused before any batch is touched, so the caller's batch is still open and it can go on
    // with the next character.
    if (slot < 0) return false;
    sprite_quad g = sheet;
    g.flags |= SPRQ_ARAM_GLYPH;
    g.bitmap_id = font_glyph_key(u32(slot), FONT_ASC_24x24, 0);
    g.u_left = g.v_top = 0;
    g.u_right = g.v_bottom = 1;
    // The ratio of the two cells stretches the glyph over the sheet's cell: 72 x 64 over 24 x 24
    // would be 3 times as wide and about 2.67 times as high.
    g.scale_x = text.scale_x * f32(fd.cell_width) / f32(wide.cell_width);
    g.scale_y = text.scale_y * f32(fd.cell_height) / f32(wide.cell_height);
    // The sheet's batch has to be closed before the glyph's is opened and opened again afterwards,
    // since the caller goes on putting letters into it. The head copies carry the sheet's bitmap,
    // as g now names the glyph's.
    sprite_quad head = sheet;
    head.bitmap_id = sheet_bitmap;
    sprite_batch_end(&head);
    sprite_batch_begin(&g);
    // The resident glyph is drawn for small text: four copies two units
    // apart around it give its strokes the weight of the sheet's letters.
    const f32 d = 2.0f * text.scale_x;
    const f32 around[5][2] = {{-d, 0}, {d, 0}, {0, -d}, {0, d}, {0, 0}};
    const f32 x = g.x, y = g.y;
    for (const auto& o : around) {
        g.x = x + o[0];
        g.y = y + o[1];
        sprite_batch_put(&g);
    }
    sprite_batch_end(&g);
    sprite_batch_begin(&head);
    return true;
}

} // namespace

// On false, out is left untouched. An empty record is known by its zero right and bottom edges.
bool sprite_font_accent_rect(s32 font, s32 kind, s16 out[4]) {
    const accent* table = accent_table(font);
    if (!table || kind < 1 || kind > 13) return false;
    const accent& r = table[kind];
    if (r.right == 0 && r.bottom == 0) return false;
    out[0] = r.left;
    out[1] = r.top;
    out[2] = r.right;
    out[3] = r.bottom;
    return true;
}

s32 sprite_font_code(s32 font, u8 c) {
    // Font 9 keeps its punctuation in cells 91 to 95, directly behind 'Z' at 90.
    if (font == FONT_ASC_72x64) {
        switch (c) {
        case '/':
            return 92;
        case '\'':
            return 95;
        case '.':
            return 94;
        case '-':
            return 93;
        case '!':
            return 91;
        default:
            break;
        }
    }
    if (c < 160) return c;
    return base_letter(font, c);
}

// The width of the glyph's own strip within its cell, before sprite_font_kerning scales the pen
// step. text_draw_string also crops the cell to it, so a smaller value here cuts the picture as
// well as the spacing.
s32 sprite_font_advance(s32 font, s32 code) {
    switch (font) {
    case 74:
    case 121:
        if (code == ':' || code == '1') return 19;
        break;
    case 84:
    case 85:
    case 129:
    case 130:
        if (code == '1') return 15;
        break;
    case 80:
    case 115:
        if (code == '<') return 10;
        if (code == ':' || code == ';') return 6;
        break;
    case FONT_ASC_72x64:
        // Codes arrive here already mapped by sprite_font_code, so 91, 92, 94 and 95 are the cells
        // of '!', '/', '.' and the apostrophe. The raw characters are accepted beside them.
        if (code == '/' || code == '\\' || code == 92) return 48;
        if (code == '!' || code == '\'' || code == '.' || code == 'I' || code == '[' ||
            code == '^' || code == '_' || code == 0xA1 || code == 0xB0 || code == 91 ||
            code == 94 || code == 95)
            return 30;
        if (code == ' ') return 18;
        break;
    default:
        break;
    }
    return font_descs[font].cell_width;
}

// Multiplied by the advance to give the pen step: ':' in font 74 advances 19, and 20/19 of that
// makes 20 units. Unlike the advance it does not change which part of the cell is drawn.
f32 sprite_font_kerning(s32 font, s32 code, u8 next) {
    switch (font) {
    case 74:
    case 121:
        return code == ':' || code == '1' ? 20.0f / 19.0f : 1.0f;
    case 85:
    case 130:
        return code == '1' ? 1.0625f : 1.0f;
    case 97:
        return code == ':' ? 0.5f : 1.0f;
    case 88:
    case 133:
        return 0.8333333f;
    case 87:
    case 127:
        return 0.9f;
    case 84:
    case 129:
        return code == '1' ? 1.1875f : 1.125f;
    case 80:
    case 115:
        return 0.875f;
    case 76:
    case 117:
        return 0.9f;
    case FONT_ASC_16x16P: {
        // These pairs close up to 13/16 of the cell and go before the width table, which knows
        // only single letters.
        if ((code == 'A' && (next == 'T' || next == 'Y')) ||
            ((code == 'T' || code == 'Y') && next == 'A'))
            return 0.8125f;
        // text_draw_string asks for the kerning before it checks the font's range, so codes
        // outside the width table have to be caught here.
        if (code > s32(font_descs[font].last_code) || code < 32) return 1.0f;
        return f32(font4_width_table[code - 32]) / 16.0f;
    }
    case FONT_ASC_72x64:
        if (code == 'D' && next == 'Y') return 0.9f;
        if (code == 'O' && next == 'V') return 0.9f;
        if (code == 'O' && next == 'A') return 0.95f;
        return 1.0f;
    default:
        return 1.0f;
    }
}

// Walks the string once with text.x and text.y as the pen. At each line start the line is
// measured; each character then goes through its code, advance and kerning to a quad in the open
// batch, and the pen moves on. The pen is left behind the last character, while the font and the
// character spacing are put back. Null draws nothing, and a font without a sheet goes to
// aram_text_draw.
void text_draw_string(const char* s) {
    if (!s) return;
    const s32 entry_font = text.font;
    const f32 entry_spacing = text.char_spacing;
    if (font_descs[text.font].texture == -1) {
        aram_text_draw(s);
        return;
    }
    s32 font = text.font;
    const font_desc* fd = &font_descs[font];
    sprite_quad q{};
    q.bitmap_id = u32(s32(fd->texture));
    q.depth = text.depth;
    q.angle = text.angle;
    q.alpha = text.alpha;
    q.minus_one = -1;
    q.colour = text.colour | alpha_byte(text.alpha);
    q.add_colour = text.add_colour;
    // The corner found by text_line_x and text_block_y already includes the alignment, so an
    // anchor in the caller's flags must not shift the quad again.
    q.flags = (text.flags & ~SPRQ_ANCHOR_MASK) | SPRQ_ANCHOR_LEFT_TOP;
    const s16 lines = static_cast<s16>(font_line_count(s));
    // Kept apart because q.bitmap_id follows the glyph being drawn, which may come from another
    // sheet.
    const u32 batch_bitmap = q.bitmap_id;
    sprite_batch_begin(&q);

    markup_state mk;
    markup_reset(&mk);
    const bool markup = font >= FONT_JAP_DMY;
    s32 count = 0;
    bool line_start = true;
    bool last_newline = false;
    f32 line_width = 0;
    s32 line_chars = 0;
    f32 extra = 0;
    const char* p = s;
    // Both limits count characters, spaces included, but neither newlines nor mark-up codes. A
    // reveal count of -1 means that the text is not being revealed step by step.
    while (*p && count < text.char_limit &&
           (msgwin_reveal_count == -1.0f || f32(count) < msgwin_reveal_count)) {
        if (line_start) {
            if (markup) {
                // Measured from where the parser stands: the line's codes
                // take no room and its glyphs their drawn width.
                markup_state from = mk;
                // The measuring works on copies of the parser state and the font, so the drawing
                // below still starts at the first byte of the line.
                s32 line_font = font;
                f32 w = 0;
                markup_line_measure(&from, &line_font, p, &w, &line_chars);
                line_width = w * text.scale_x;
            } else {
                text_measure_out m;
                text_engine(&m, p, 1, TEXT_ENGINE_WIDTH | TEXT_ENGINE_MAX_CHARS, 0);
                line_width = m.width * text.scale_x;
                line_chars = m.max_chars;
            }
            extra = 0;
            // The room left over is divided by one less than the number of characters: 170 units
            // of 11 characters in a width of 200 leave 30 / 10 = 3 for extra. The caller's spacing
            // is set to 0 for this and stays so until the string ends. A line of one character has
            // no gap to divide by.
            if ((text.align & TEXT_ALIGN_JUSTIFY) && f32(text.justify_width) > line_width) {
                text.char_spacing = 0;
                if (line_chars > 1)
                    extra = (f32(text.justify_width) - line_width) / f32(line_chars - 1);
            }
            line_start = false;
            if (text_line_hook) {
                // Spacing lies between characters, so a line of n characters has n - 1 gaps, and
                // an empty line has none rather than -1.
                const f32 gaps = f32(line_chars > 1 ? line_chars - 1 : 0);
                text_line_hook(text_line_x(&text, static_cast<s16>(line_chars), line_width, extra),
                               text_block_y(&text, fd, lines, false),
                               line_width + (text.char_spacing + extra) * gaps, p);
            }
        }
        const u8 c = static_cast<u8>(*p);
        const u8 next = static_cast<u8>(p[1]);
        last_newline = c == '\n';
        if (c == '\n') {
            text.x = text.line_start_x;
            text.y += f32(fd->cell_height) * text.scale_y + text.line_spacing;
            line_start = true;
            ++p;
            continue;
        }
        // 0x81 to 0x87 are lead bytes of Shift-JIS: 0x82 and 0xA0 make the code 0x82A0. Both bytes
        // are taken as one character, and the test of next keeps the two-byte step from passing
        // the terminator. A glyph that is missing still takes its cell.
        if (!markup && draws_wide_codes(font) && c >= 0x81 && c <= 0x87 && next) {
            q.x = text_line_x(&text, static_cast<s16>(line_chars), line_width, extra);
            q.y = text_block_y(&text, fd, lines, false);
            const bool drawn = wide_glyph_put(q, batch_bitmap, u16(c << 8 | next), *fd);
            text_glyph_tell(font, u16(c << 8 | next), q.x, q.y, f32(fd->cell_width) * text.scale_x,
                            f32(fd->cell_height) * text.scale_y, q,
                            drawn ? TEXT_GLYPH_DRAWN : TEXT_GLYPH_MISSING);
            text.x += f32(fd->cell_width) * text.scale_x + text.char_spacing + extra;
            ++count;
            p += 2;
            continue;
        }
        s32 code = sprite_font_code(font, c);
        s32 a = font < FONT_JAP_DMY ? sprite_font_advance(font, code) : fd->cell_width;
        if (font == FONT_JAP_24x24_2P && c == ' ') a = 12;
        f32 k = markup ? 1.0f : sprite_font_kerning(font, code, next);
        const font_desc* glyph_fd = fd;
        // Nothing is drawn, but the pen moves and the character counts. Mark-up passes here only
        // with its spaces, since its bytes have no cell until the parser has read them.
        if (c == ' ' || (!markup && (code < s32(fd->first_code) || code > s32(fd->last_code)))) {
            if (c != ' ')
                text_glyph_tell(font, c,
                                text_line_x(&text, static_cast<s16>(line_chars), line_width, extra),
                                text_block_y(&text, fd, lines, false), k * f32(a) * text.scale_x,
                                f32(fd->cell_height) * text.scale_y, q, TEXT_GLYPH_MISSING);
            text.x += k * f32(a) * text.scale_x + text.char_spacing;
            ++count;
            ++p;
            continue;
        }
        if (markup) {
            s32 used = 0;
            s32 type = 0;
            // Starts from the colour in use, so it changes only when a colour code was read. The
            // alpha in the top byte is kept, and the new colour lasts for the rest of the string,
            // while text.colour stays as the caller set it.
            u32 colour = q.colour & 0xFFFFFF;
            code = text_parse_code(&mk, p, &colour, &used, &type);
            q.colour = colour | (q.colour & 0xFF000000u);
            if (type == 1) font = FONT_JAP_24x24_2;
            if (type == 2) font = FONT_JAP_24x24_2P;
            fd = &font_descs[font];
            s32 step = 1 + used + (code >= 0 ? mk.extra : 0);
            while (step-- > 0 && *p)
                ++p;
            // The pen moves without spacing and the character is not counted, which matches what
            // markup_line_measure added for this position.
            if (code == MARKUP_NO_GLYPH) {
                text.x += f32(a) * text.scale_x;
                continue;
            }
            if (code < 0) continue;
            // Only the step shrinks: a glyph of width 12 moves the pen by half a cell but is still
            // drawn from its whole cell.
            if (font == FONT_JAP_24x24_2P && code >= 200) k = f32(markup_glyph_width(code)) / 24.0f;
            // A button's number is a cell of font 145's sheet, while the pen step and line height
            // stay those of the text's font.
            if (mk.mode & MARKUP_BUTTON) glyph_fd = &font_descs[FONT_JAP_24x24_I];
            if (code < s32(glyph_fd->first_code) || code > s32(glyph_fd->last_code)) {
                text_glyph_tell(font, u16(code),
                                text_line_x(&text, static_cast<s16>(line_chars), line_width, extra),
                                text_block_y(&text, fd, lines, false), k * f32(a) * text.scale_x,
                                f32(fd->cell_height) * text.scale_y, q, TEXT_GLYPH_MISSING);
                text.x += k * f32(a) * text.scale_x + text.char_spacing;
                ++count;
                continue;
            }
        } else {
            ++p;
        }
        // Blinking starts once the whole text is revealed: 45 frames shown, then 15 hidden, out of
        // every 60. A hidden character still moves the pen, so the rest of the line does not jump.
        bool hidden = false;
        if (font >= FONT_JAP_TAG && (mk.mode & MARKUP_BLINK) &&
            msgwin_reveal_count >= msgwin_reveal_total && frame_counter % 60 >= 45)
            hidden = true;
        // Half of what the advance leaves of the cell, in texture units. An advance of 30 in a
        // cell of 72 cuts 21/72 of the cell from either side and keeps the middle 30.
        const f32 inset = glyph_fd->u_step * 0.5f * f32(glyph_fd->cell_width - a) /
                          f32(glyph_fd->cell_width ? glyph_fd->cell_width : 1);
        const f32 x = text_line_x(&text, static_cast<s16>(line_chars), line_width, extra);
        const f32 y = text_block_y(&text, fd, lines, false);
        q.bitmap_id = u32(s32(glyph_fd->texture));
        q.x = x;
        q.y = y;
        // Font 5 steps by whole cells, so a narrow letter is centred in its cell by the width
        // table of font 4: a width of 10 moves it by 3, and a width of 7 by 4, as halves are
        // dropped. The pen and the place told to the hook do not move.
        if (font == FONT_ASC_16x16 && code >= 32 && code < 104)
            q.x += f32(s32(0.5f * f32(16 - font4_width_table[code - 32])));
        // A byte of 0x80-0x9F is no letter of a one-byte font: it leads a
        // two-byte code that this font draws as a stray cell.
        if (!hidden)
            text_glyph_tell(font, markup ? u16(code) : u16(c), x, y, k * f32(a) * text.scale_x,
                            f32(fd->cell_height) * text.scale_y, q,
                            !markup && c >= 0x80 && c < 0xA0 ? TEXT_GLYPH_FOREIGN
                                                             : TEXT_GLYPH_DRAWN);
        // In mark-up the letters with two dots are glyphs of their own, so no accent is laid over
        // them.
        const s32 kind = markup ? 0 : accent_kind(c);
        const accent* table = accent_table(font);
        if (!hidden && table && kind >= 8) {
            // A replacement glyph drawn from the accent record alone.
            const accent& r = table[kind];
            const accent_shape sh = shape_of(kind);
            q.u_left = f32(r.left) * fd->texel_width;
            q.v_top = f32(r.top) * fd->texel_height;
            // The record's right and bottom texels belong to the picture, so the edge lies one
            // texel further.
            q.u_right = f32(r.right + 1) * fd->texel_width;
            q.v_bottom = f32(r.bottom + 1) * fd->texel_height;
            q.scale_x = text.scale_x * fd->u_step * sh.scale_x;
            q.scale_y = text.scale_y * fd->v_step * sh.scale_y;
            q.y += sh.dy * f32(fd->cell_height) * text.scale_y;
            sprite_batch_put(&q);
        } else if (!hidden) {
            cell_rect(*glyph_fd, code, inset, &q);
            // The quad narrows by the same amount as the cell, so a cropped letter is not
            // stretched.
            q.scale_x = text.scale_x * (glyph_fd->u_step - 2 * inset);
            q.scale_y = text.scale_y * glyph_fd->v_step;
            if (q.bitmap_id != batch_bitmap) {
                // A picture of another sheet (the mark-up's button pictures)
                // is a batch of its own: the string's batch has its sheet bound.
                sprite_quad head = q;
                head.bitmap_id = batch_bitmap;
                sprite_batch_end(&head);
                sprite_batch_begin(&q);
                sprite_batch_put(&q);
                sprite_batch_end(&q);
                sprite_batch_begin(&head);
            } else {
                sprite_batch_put(&q);
            }
            if (table && kind >= 1 && kind <= 6) {
                const accent& r = table[kind];
                const accent_shape sh = shape_of(kind);
                sprite_quad m = q;
                m.u_left = f32(r.left) * fd->texel_width;
                m.v_top = f32(r.top) * fd->texel_height;
                m.u_right = f32(r.right + 1) * fd->texel_width;
                m.v_bottom = f32(r.bottom + 1) * fd->texel_height;
                // The mark is as wide as the whole cell while the letter was cropped to its
                // advance, so it moves left by half the difference. Over an 'I' of 30 units in a
                // cell of 72 that is 21, which puts both centres at 15.
                m.x -= 0.5f * f32(fd->cell_width - a) * text.scale_x;
                m.y += sh.dy * f32(fd->cell_height) * text.scale_y;
                m.scale_x = text.scale_x * fd->u_step * sh.scale_x;
                m.scale_y = text.scale_y * fd->v_step * sh.scale_y;
                sprite_batch_put(&m);
            }
        }
        // Only the glyph's own width is scaled; the character spacing and the justifying extra are
        // added as they are.
        text.x += k * f32(a) * text.scale_x + text.char_spacing + extra;
        ++count;
    }
    // The last glyph may have come from another sheet, and the batch must be closed with the
    // bitmap it was opened with.
    q.bitmap_id = batch_bitmap;
    sprite_batch_end(&q);
    // After a newline text.y already stands on the next line and is kept.
    if (!last_newline) text.y = text_block_y(&text, fd, lines, true);
    text.font = static_cast<s16>(entry_font);
    text.char_spacing = entry_spacing;
}

// Puts one cell at the pen without alignment, accents or a batch. The code is a cell code, not
// mapped by sprite_font_code, and the pen does not move, so the caller has to advance it. A font
// without a sheet draws nothing.
void text_draw_char(s8 code) {
    const font_desc& fd = font_descs[text.font];
    if (fd.texture == -1) return;
    sprite_quad q{};
    q.bitmap_id = u32(s32(fd.texture));
    cell_rect(fd, code, 0, &q);
    q.x = text.x + fd.texel_width * f32(fd.trim_left);
    q.y = text.y + fd.texel_height * f32(fd.trim_top);
    q.scale_x = text.scale_x * (fd.u_step - fd.texel_width * f32(fd.trim_left + fd.trim_right));
    q.scale_y = text.scale_y * (fd.v_step - fd.texel_height * f32(fd.trim_top + fd.trim_bottom));
    q.depth = text.depth;
    q.angle = text.angle;
    q.alpha = text.alpha;
    q.minus_one = -1;
    q.colour = text.colour | alpha_byte(text.alpha);
    q.add_colour = text.add_colour;
    q.flags = (text.flags & ~SPRQ_ANCHOR_MASK) | SPRQ_ANCHOR_LEFT_TOP;
    sprite_put_quad(&q);
}
