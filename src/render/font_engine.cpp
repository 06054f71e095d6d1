// The engine's string parser and measures: escapes, entities, the full-width
// conversion, line and block alignment.
#include "render/font_sys.h"
#include "render/text_markup.h"

#include <algorithm>
#include <cstring>

namespace {

// Marks drawn over a base letter (low bytes of 0x81xx codes).
constexpr u8 ACUTE = 0x4C, GRAVE = 0x4D, UML = 0x4E, CIRC = 0x4F, TILDE = 0xAD, RING = 0xAE;
constexpr u8 CARON = 0xAF, CEDILLA = 0xB0;

// One row serves two lookups: text_entity matches the name after an ampersand, and
// text_to_fullwidth matches the single byte in code.
struct entity {
    u8 code;
    const char* name;
    // With base 0 the code comes out as 0x8200, which tells readers that the mark alone is the
    // character.
    u8 base; // low byte of 0x82xx, 0 none
    u8 mark; // low byte of 0x81xx (0x84xx for code 1), 0 none
};

// Latin letters of the full-width rows: capitals from 0x60, small from 0x81.
constexpr u8 cap(char c) {
    // The result fits under the 0x82 high byte: cap('C') is 0x62, giving 0x8262, the same code
    // text_to_fullwidth makes from the byte 'C'.
    return u8(0x60 + (c - 'A'));
}
constexpr u8 low(char c) {
    // Likewise low('c') is 0x83 and ends up as 0x8283.
    return u8(0x81 + (c - 'a'));
}

// Both lookups scan from the top and stop at the null name, so that row must stay last. The 0x01
// row can be reached by name only, because text_to_fullwidth searches the table for bytes from 136
// up.
const entity entities[] = {
    {0x22, "quot;.", 0, 0x68},
    {0x8A, "#352;.", cap('S'), CARON},
    {0x8C, "#338;.", 0, 0xC0},
    {0x99, "#8482;.", 0, 0xC1},
    {0x9A, "#353;.", low('s'), CARON},
    {0x9C, "#339;.", 0, 0xC2},
    {0x9F, "#376;.", cap('Y'), UML},
    {0x01, "#9829;.", 0, 0x41},
    {0xA1, "iexcl;.", 0, 0xC3},
    {0xA3, "pound;.", 0, 0x92},
    {0xAA, "ordf;.", 0, 0xC4},
    {0xB0, ";.", 0, 0x8B},
    {0xB6, ";.", 0, 0xC5},
    {0xBA, "ordm;.", 0, 0xD0},
    {0xBF, "iquest;.", 0, 0xD1},
    {0xC0, "Agrave;.", cap('A'), GRAVE},
    {0xC1, "Aacute;.", cap('A'), ACUTE},
    {0xC2, "Acirc;.", cap('A'), CIRC},
    {0xC3, "Atilde;.", cap('A'), TILDE},
    {0xC4, "Auml;.", cap('A'), UML},
    {0xC5, "Aring;.", cap('A'), RING},
    {0xC6, "AElig;.", 0, 0xD2},
    {0xC7, "Ccedil;.", cap('C'), CEDILLA},
    {0xC8, "Egrave;.", cap('E'), GRAVE},
    {0xC9, "Eacute;.", cap('E'), ACUTE},
    {0xCA, "Ecirc;.", cap('E'), CIRC},
    {0xCB, "Euml;.", cap('E'), UML},
    {0xCC, "Igrave;.", cap('I'), GRAVE},
    {0xCD, "Iacute;.", cap('I'), ACUTE},
    {0xCE, "Icirc;.", cap('I'), CIRC},
    {0xCF, "Iuml;.", cap('I'), UML},
    {0xD0, "ETH;.", cap('D'), 0},
    {0xD1, "Ntilde;.", cap('N'), TILDE},
    {0xD2, "Ograve;.", cap('O'), GRAVE},
    {0xD3, "Oacute;.", cap('O'), ACUTE},
    {0xD4, "Ocirc;.", cap('O'), CIRC},
    {0xD5, "Otilde;.", cap('O'), TILDE},
    {0xD6, "Ouml;.", cap('O'), UML},
    {0xD7, ";.", 0, 0x7E},
    {0xD8, "Oslash;.", 0, 0xD4},
    {0xD9, "Ugrave;.", cap('U'), GRAVE},
    {0xDA, "Uacute;.", cap('U'), ACUTE},
    {0xDB, "Ucirc;.", cap('U'), CIRC},
    {0xDC, "Uuml;.", cap('U'), UML},
    {0xDD, "Yacute;.", cap('Y'), ACUTE},
    {0xDE, "THORN;.", cap('P'), 0},
    {0xDF, "szlig;.", 0, 0xCF},
    {0xE0, "agrave;.", low('a'), GRAVE},
    {0xE1, "aacute;.", low('a'), ACUTE},
    {0xE2, "acirc;.", low('a'), CIRC},
    {0xE3, "atilde;.", low('a'), TILDE},
    {0xE4, "auml;.", low('a'), UML},
    {0xE5, "aring;.", low('a'), RING},
    {0xE6, "aelig;.", 0, 0xD3},
    {0xE7, "ccedil;.", low('c'), CEDILLA},
    {0xE8, "egrave;.", low('e'), GRAVE},
    {0xE9, "eacute;.", low('e'), ACUTE},
    {0xEA, "ecirc;.", low('e'), CIRC},
    {0xEB, "euml;.", low('e'), UML},
    {0xEC, "igrave;.", low('i'), GRAVE},
    {0xED, "iacute;.", low('i'), ACUTE},
    {0xEE, "icirc;.", low('i'), CIRC},
    {0xEF, "iuml;.", low('i'), UML},
    {0xF0, "eth;.", low('d'), 0},
    {0xF1, "ntilde;.", low('n'), TILDE},
    {0xF2, "ograve;.", low('o'), GRAVE},
    {0xF3, "oacute;.", low('o'), ACUTE},
    {0xF4, "ocirc;.", low('o'), CIRC},
    {0xF5, "otilde;.", low('o'), TILDE},
    {0xF6, "ouml;.", low('o'), UML},
    {0xF7, ";.", 0, 0x80},
    {0xF8, "oslash;.", 0, 0xD5},
    {0xF9, "ugrave;.", low('u'), GRAVE},
    {0xFA, "uacute;.", low('u'), ACUTE},
    {0xFB, "ucirc;.", low('u'), CIRC},
    {0xFC, "uuml;.", low('u'), UML},
    {0xFD, "yacute;.", low('y'), ACUTE},
    {0xFE, "thorn;.", low('p'), 0},
    {0xFF, "yuml;.", low('y'), UML},
    {0, nullptr, 0, 0},
};
static_assert(sizeof(entities) / sizeof(entities[0]) == 80, "79 rows and the end row");

// For 0xC9 the base 0x64 and the mark 0x4C become 0x8264 and 0x814C. The 0x01 row takes the other
// high byte and gives 0x8200 with mark 0x8441.
void entity_codes(const entity& e, u16* code, u16* mark) {
    *code = u16(0x8200 | e.base);
    // An absent mark has to stay a plain 0. With the high byte added it would be 0x8100, which
    // callers would take for a real mark.
    if (e.mark == 0)
        *mark = 0;
    else
        *mark = u16((e.code == 0x01 ? 0x8400 : 0x8100) | e.mark);
}

// A character that is not a hex digit counts as 0, so an escape with a bad digit is still consumed
// at its full length.
s32 hex_digit(u8 c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

// Whether s holds at least n bytes before its terminator.
bool has_bytes(const char* s, s32 n) {
    // Stops at the first zero byte, which is why callers can test any length without reading past
    // the terminator.
    for (s32 i = 0; i < n; ++i)
        if (!s[i]) return false;
    return true;
}

// Each digit moves the earlier ones up four bits, so "1A" gives 0x1A. The caller must already know
// that this many bytes exist.
u32 hex_value(const char* s, s32 digits) {
    u32 v = 0;
    for (s32 i = 0; i < digits; ++i)
        v = v << 4 | u32(hex_digit(static_cast<u8>(s[i])));
    return v;
}

} // namespace

// Both outputs are written only when an escape matches; on a return of 0 they keep what the caller
// had in them.
s32 text_color_escape(const char* s, u32* colour, bool* add) {
    // Escapes cut short by the end of the string are plain text: nothing is
    // read past the terminator.
    if (s[0] == 'c' && s[1] == '/' && s[2] == '0' && s[3] == 'x' && has_bytes(s, 11)) {
        *colour = hex_value(s + 4, 6);
        *add = false;
        // Four bytes of prefix, six digits and one closing byte.
        return 11;
    }
    if (s[0] == '/' && (s[1] == 'b' || s[1] == 'o') && s[2] == 'c' && has_bytes(s, 10) &&
        s[9] == '/') {
        *colour = hex_value(s + 3, 6);
        *add = s[1] == 'o';
        return 10;
    }
    return 0;
}

// "/cd839F/" gives 0x839F and uses 8 bytes. The picture forms give fixed codes, and their lengths
// are those of the whole words, 8 for "p/LEVER/" and 11 for "p/BUTTON_A/".
s32 text_code_escape(const char* s, u16* code) {
    if (s[0] == '/' && s[1] == 'c' && s[2] == 'd' && has_bytes(s, 8)) {
        *code = static_cast<u16>(hex_value(s + 3, 4));
        return 8;
    }
    if (s[0] == 'p' && s[1] == '/') {
        if (s[2] == 'L' && has_bytes(s, 8)) {
            *code = 0x83AD;
            return 8;
        }
        // The length test has to come first, since s[9] may lie beyond the terminator of a short
        // string.
        if (has_bytes(s, 11) && (s[9] == 'A' || s[9] == 'B')) {
            *code = s[9] == 'A' ? 0x839F : 0x83A0;
            return 11;
        }
    }
    return 0;
}

// "&eacute;." matches the eight bytes "eacute;." and returns 9, counting the ampersand, with code
// 0x8285 and mark 0x814C.
s32 text_entity(const char* s, u16* code, u16* mark) {
    if (s[0] != '&') return 0;
    for (const entity* e = entities; e->name; ++e) {
        const size_t n = std::strlen(e->name);
        // The comparison ends at a terminator in s, so a name cut short simply fails to match.
        if (std::strncmp(s + 1, e->name, n) == 0) {
            entity_codes(*e, code, mark);
            return static_cast<s32>(1 + n);
        }
    }
    return 0;
}

// The letter and digit rows are plain offsets: 'A' becomes 0x8260, 'a' 0x8281 and '0' 0x824F.
// Small letters need one more than capitals because their row starts at 0x81.
u16 text_to_fullwidth(u8 c, u16* mark) {
    *mark = 0;
    if (c >= 'A' && c <= 'Z') return u16(c + 0x821F);
    if (c >= 'a' && c <= 'z') return u16(c + 0x8220);
    if (c >= '0' && c <= '9') return u16(c + 0x821F);
    // Bytes from 136 up go through the entity table, so an accented letter comes back as a base
    // code and a mark. A byte without a row is returned unchanged with mark 0.
    if (c >= 136) {
        for (const entity* e = entities; e->name; ++e) {
            if (e->code != c) continue;
            u16 code = 0;
            entity_codes(*e, &code, mark);
            return code;
        }
        return c;
    }
    switch (c) {
    case '!':
        return 0x8149;
    case '"':
        return 0x8168;
    case '#':
        return 0x8194;
    case '$':
        return 0x8190;
    case '%':
        return 0x8193;
    case '&':
        return 0x8195;
    case '\'':
        return 0x8166;
    case '(':
        return 0x8169;
    case ')':
        return 0x816A;
    case '*':
        return 0x8196;
    case '+':
        return 0x817B;
    case ',':
        return 0x8143;
    case '-':
        return 0x817C;
    case '.':
        return 0x8144;
    case '/':
        return 0x815E;
    case ':':
        return 0x8146;
    case ';':
        return 0x8147;
    case '<':
        return 0x8183;
    case '=':
        return 0x8181;
    case '>':
        return 0x8184;
    case '?':
        return 0x8148;
    case '@':
        return 0x8197;
    case '[':
        return 0x816D;
    case '\\':
        return 0x815F;
    case ']':
        return 0x816E;
    case '^':
        return 0x814F;
    case '_':
        return 0x8151;
    case '`':
        return 0x814D;
    case '|':
        return 0x8162;
    case '~':
        return 0x8160;
    default:
        // Characters without a case, such as a brace or a control byte, stay single-byte codes
        // below 0x100.
        return c;
    }
}

// The order of the tests matters. A two-byte pair is taken first so that its second byte is never
// read as the start of an escape, and escapes and entities come before the plain conversion
// because they begin with ordinary characters. At least 1 is returned, so a caller's loop moves
// on, but calling it at the terminator would step past the end.
s32 text_next_char(const char* s, u8 lead_max, text_char* out) {
    *out = text_char{};
    // The cast keeps bytes from 0x80 up positive where char is signed; the range tests and the
    // shift depend on it.
    const u8 c = static_cast<u8>(s[0]);
    // A lead byte at the very end stands alone rather than pairing with the
    // terminator.
    if (c >= 0x80 && c <= lead_max && s[1]) {
        out->code = u16(c << 8 | static_cast<u8>(s[1]));
        return 2;
    }
    // These two keep their own byte values, so text_engine can recognise a line end by comparing
    // the code with '\n'.
    if (c == '\n' || c == ' ') {
        out->code = c;
        return 1;
    }
    // The consumed length doubles as the test: 0 means no escape, and the next reader gets its
    // turn.
    if (const s32 n = text_color_escape(s, &out->colour, &out->add)) {
        out->colour_escape = true;
        return n;
    }
    if (const s32 n = text_code_escape(s, &out->code)) return n;
    if (const s32 n = text_entity(s, &out->code, &out->mark)) return n;
    out->code = text_to_fullwidth(c, &out->mark);
    return 1;
}

namespace {

// The mark-up sheets measure what they draw: codes take no room, spelt kana
// are one glyph each, button pictures and proportional glyphs their width.
void markup_engine(text_measure_out* out, const char* s, u8 first_line_only, u8 scaled) {
    // A local copy goes to the line measure by address and is kept from line to line, so text.font
    // itself is not handed out. The scale below is read once, from the starting font.
    s32 font = text.font;
    const f32 font_scale = font_descs[font].scale;
    // The mark-up state lives across the loop, so what one line sets still holds on the next.
    markup_state st;
    markup_reset(&st);
    f32 widest = 0;
    f32 total = 0;
    s32 most = 0;
    s32 lines = 0;
    if (!s) s = "";
    // A newline ends a line; a string's last line counts unless it is empty
    // after a newline.
    for (;;) {
        f32 w = 0;
        s32 n = 0;
        s = markup_line_measure(&st, &font, s, &w, &n);
        widest = std::max(widest, w);
        most = std::max(most, n);
        total += w;
        ++lines;
        // Measuring has stopped at a newline or at some other end; only a newline leads to another
        // line.
        if (*s != '\n' || first_line_only) break;
        if (!*++s) break;
    }
    out->width = widest * font_scale * (scaled ? text.scale_x : 1.0f);
    // The total leaves out the font's scale, unlike the width above. text_engine does the same.
    out->total = total * (scaled ? text.scale_x : 1.0f);
    out->max_chars = most;
    out->lines = lines;
}

} // namespace

void text_engine(text_measure_out* out, const char* s, u8 first_line_only, u8 flags, u8 scaled) {
    *out = text_measure_out{};
    const s32 font = text.font;
    const font_desc& fd = font_descs[font];
    const bool aram = fd.texture == -1;
    // ARAM fonts are measured here whatever their number; other fonts from FONT_JAP_DMY on go to
    // the mark-up measure.
    if (!aram && font >= FONT_JAP_DMY) {
        markup_engine(out, s, first_line_only, scaled);
        return;
    }
    f32 line = 0;
    f32 widest = 0;
    f32 total = 0;
    s32 chars = 0;
    s32 most = 0;
    s32 lines = 0;
    bool last_newline = false;
    while (s && *s) {
        text_char ch;
        // The start is kept because the number of bytes consumed later decides how a sprite font
        // advances.
        const char* at = s;
        s += text_next_char(s, 0x88, &ch);
        // Colour escapes add neither width nor a character.
        if (ch.colour_escape) continue;
        if (ch.code == '\n') {
            last_newline = true;
            if (first_line_only) break;
            if (line > widest) widest = line;
            if (chars > most) most = chars;
            line = 0;
            chars = 0;
            ++lines;
            continue;
        }
        last_newline = false;
        f32 advance;
        if (aram) {
            // A code of 0x8200 has no base letter, so the width is looked up by the mark.
            const u16 code = ch.code == 0x8200 ? ch.mark : ch.code;
            // The high byte of the metrics is a left offset and must not be added to the advance.
            advance = f32(font_glyph_metrics(font, code) & 0xFF);
        } else if (s - at == 1) {
            // Sprite fonts advance by the byte as written.
            const u8 byte = static_cast<u8>(*at);
            const s32 code = sprite_font_code(font, byte);
            // Kerning looks at the byte that follows, which is the terminator at the end of the
            // string. A factor of 1 changes nothing; with a cell of 24, a factor of 1.5 adds 12.
            const f32 k = sprite_font_kerning(font, code, static_cast<u8>(*s));
            advance = f32(sprite_font_advance(font, code)) + (k - 1.0f) * f32(fd.cell_width);
        } else {
            // Two-byte codes, code escapes and entities take a whole cell in a sprite font.
            advance = f32(fd.cell_width);
        }
        line += advance;
        total += advance;
        ++chars;
    }
    // Folds in the line still open when the loop ended. That includes the first line when
    // first_line_only broke out at its newline.
    if (line > widest) widest = line;
    if (chars > most) most = chars;
    // "A\n" has one line and "A\nB" two: a newline closes a line, but nothing after it opens
    // another.
    if (!last_newline) ++lines;
    (void)flags;
    out->width = widest * fd.scale * (scaled ? text.scale_x : 1.0f);
    out->total = total * (scaled ? text.scale_x : 1.0f);
    out->max_chars = most;
    out->lines = lines;
}

f32 font_width(const char* s) {
    text_measure_out m;
    text_engine(&m, s, 0, TEXT_ENGINE_WIDTH, 0);
    return m.width;
}

// Uses the text.scale_x in force at the call, so a later change of scale makes the result stale.
f32 font_width_scaled(const char* s) {
    text_measure_out m;
    text_engine(&m, s, 0, TEXT_ENGINE_WIDTH, 1);
    return m.width;
}

f32 font_total_width(const char* s) {
    text_measure_out m;
    text_engine(&m, s, 0, TEXT_ENGINE_TOTAL, 0);
    return m.total;
}

f32 font_total_width_scaled(const char* s) {
    text_measure_out m;
    text_engine(&m, s, 0, TEXT_ENGINE_TOTAL, 1);
    return m.total;
}

// A trailing newline adds no line.
s32 font_line_count(const char* s) {
    text_measure_out m;
    text_engine(&m, s, 0, TEXT_ENGINE_LINES, 0);
    return m.lines;
}

s32 font_max_line_chars(const char* s) {
    text_measure_out m;
    text_engine(&m, s, 0, TEXT_ENGINE_MAX_CHARS, 0);
    return m.max_chars;
}

// Alignments 0 to 8 form a grid: align / 3 picks left, centre or right here, and align % 3 picks
// the row in text_block_y. Placed text and larger values keep their own position. With x 320,
// width 100, 11 characters, spacing 2 and no extra, centred text starts at 260 and right-aligned
// text at 200.
f32 text_line_x(const text_state* ts, s16 chars, f32 width, f32 extra) {
    if ((ts->flags & TEXT_PLACED) || ts->align > 8) return ts->x;
    // Spacing lies between characters, so there is one gap fewer than characters.
    const f32 gaps = f32(chars - 1);
    switch (ts->align / 3) {
    case 1:
        return ts->x - width / 2 - ts->char_spacing * gaps / 2 - extra * gaps / 2;
    case 2:
        return ts->x - width - ts->char_spacing * gaps - extra * gaps;
    default:
        return ts->x;
    }
}

// With y 240, a scaled cell of 24, 3 lines and line spacing 4, a centred block starts at 200 and a
// bottom-aligned one at 160. The line option moves these down by half a cell and a whole cell, to
// 212 and 184.
f32 text_block_y(const text_state* ts, const font_desc* fd, s16 lines, bool line_option) {
    if ((ts->flags & TEXT_PLACED) || ts->align > 8) return ts->y;
    const f32 cell = f32(fd->cell_height) * ts->scale_y;
    switch (ts->align % 3) {
    case 1:
        return ts->y - f32(lines) * cell / 2 - ts->line_spacing * f32(lines - 1) / 2 +
               (line_option ? cell / 2 : 0.0f);
    case 2:
        return ts->y - f32(lines) * cell - ts->line_spacing * f32(lines - 1) +
               (line_option ? cell : 0.0f);
    default:
        return ts->y;
    }
}
