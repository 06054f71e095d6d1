/*
 * Reads romanised mark-up one position at a time into glyph numbers of the Japanese sheet, and
 * measures such text with the same reader. The parser state is reset at the start of a string and
 * carries from call to call the mode, the second glyph of a word and the mark that the next kana
 * is small. text_parse_code tries the codes first and then the reader of the current mode. Whoever
 * drives it steps by 1 + bytes_used, plus extra when a glyph came back, and stops that step at the
 * terminator, because a name without its closing slash claims one byte too many.
 */
#include "render/text_markup.h"

#include "render/text.h"

#include <cstring>

namespace {

// Alphabet glyphs of the punctuation bytes; -1 none.
s32 alphabet_punct(u8 c) {
    switch (c) {
    case '!':
        return 307;
    case '"':
        return 319;
    case '%':
        return 332;
    case '&':
        return 331;
    case '\'':
        return 317;
    case '(':
        return 310;
    case ')':
        return 311;
    case '*':
        return 292;
    case '+':
        return 290;
    case ',':
        return 301;
    case '-':
        return 291;
    case '.':
        return 302;
    case '/':
        return 309;
    case ':':
        return 304;
    case '<':
        return 296;
    case '=':
        return 294;
    case '>':
        return 297;
    case '?':
        return 306;
    case '@':
        return 330;
    case '[':
        return 312;
    case ']':
        return 313;
    case '~':
        return 308;
    case 0xC4:
        return MARKUP_GLYPH_A_DOTS;
    case 0xD6:
        return MARKUP_GLYPH_O_DOTS;
    case 0xDC:
        return MARKUP_GLYPH_U_DOTS;
    default:
        return -1;
    }
}

// Each range starts at a fixed glyph: 'C' is 200 + 2 = 202, 'c' is 242 and '3' is 283. Other bytes
// go to the punctuation table, where an unlisted one ends as -1, the value of MARKUP_NO_GLYPH.
s32 alphabet_glyph(u8 c) {
    if (c >= 'A' && c <= 'Z') return 200 + (c - 'A');
    if (c >= 'a' && c <= 'z') return 240 + (c - 'a');
    if (c >= '0' && c <= '9') return 280 + (c - '0');
    return alphabet_punct(c);
}

// Kana text has its own glyphs for five bytes, tried before the alphabet's: '-' is 300 here and
// 291 there. The rest falls through to alphabet_glyph.
s32 kana_punct(u8 c) {
    switch (c) {
    case '*':
        return 337;
    case '-':
        return 300;
    case '/':
        return 293;
    case '[':
        return 314;
    case ']':
        return 315;
    default:
        return alphabet_glyph(c);
    }
}

// The result is the column within a kana row, so E adds 3 to the row's base. Only capitals count
// as vowels.
s32 vowel_of(u8 c) {
    switch (c) {
    case 'A':
        return 0;
    case 'I':
        return 1;
    case 'U':
        return 2;
    case 'E':
        return 3;
    case 'O':
        return 4;
    default:
        return -1;
    }
}

// Small forms of a vowel after a y-syllable or a mark; -2: consumed.
s32 small_of(s32 vowel) {
    static const s32 table[5] = {80, -2, 82, 13, 84};
    return vowel >= 0 ? table[vowel] : -1;
}

// J, C and F point into the row of another consonant: 31 is Z's 30 + 1, 36 is T's 35 + 1 and 57 is
// H's 55 + 2. That is why read_kana adds no vowel column to these three bases.
s32 row_base(u8 c) {
    switch (c) {
    case 'K':
        return 15;
    case 'G':
        return 20;
    case 'S':
        return 25;
    case 'Z':
        return 30;
    case 'J':
        return 31;
    case 'T':
        return 35;
    case 'C':
        return 36;
    case 'D':
        return 40;
    case 'N':
        return 50;
    case 'H':
        return 55;
    case 'F':
        return 57;
    case 'B':
        return 60;
    case 'P':
        return 65;
    case 'M':
        return 70;
    case 'Y':
        return 75;
    case 'R':
        return 85;
    case 'L':
        return 85;
    case 'W':
        return 90;
    case 'V':
        return 7;
    default:
        return -1;
    }
}

// Consonants whose syllable before a non-vowel is their I column.
bool i_column(u8 c) {
    // strchr also finds the terminator of its string, so a zero byte has to be ruled out
    // separately.
    return std::strchr("BGHKMNPRST", c) != nullptr && c != 0;
}

constexpr s32 SMALL_TSU = 47;
constexpr s32 SYLLABIC_N = 95;

// One kana of the hiragana sheet (katakana adds 100 afterwards).
s32 read_kana(markup_state* st, const char* s) {
    // Each byte ahead is read only when the one before it is not the terminator, so the look-ahead
    // stays inside the string. One call gives one kana, and a syllable of two kana is split over
    // two calls by small_next: KYA gives 16 and sets it, then YA gives the small 80 and clears it.
    const u8 c = static_cast<u8>(s[0]);
    const u8 n1 = static_cast<u8>(s[1]);
    const u8 n2 = n1 ? static_cast<u8>(s[2]) : 0;
    const u8 n3 = n2 ? static_cast<u8>(s[3]) : 0;
    // X asks for a small kana: XTSU and XTU give 47 and XA gives 10. An X before anything else is
    // one byte without a glyph.
    if (c == 'X') {
        if (n1 == 'T' && n2 == 'S' && n3 == 'U') {
            st->extra = 3;
            return SMALL_TSU;
        }
        if (n1 == 'T' && n2 == 'U') {
            st->extra = 2;
            return SMALL_TSU;
        }
        if (vowel_of(n1) >= 0) {
            st->extra = 1;
            return 10 + vowel_of(n1);
        }
        return -1;
    }
    const s32 v = vowel_of(c);
    if (v >= 0) {
        // The vowel left over from a split syllable such as FA, which is 57 and then the small 10.
        if (st->small_next) {
            st->small_next = 0;
            return 10 + v;
        }
        return v;
    }
    const s32 base = row_base(c);
    if (base < 0) return kana_punct(c);
    // Here c is the second letter of a split syllable, the Y of KYA or the H of SHA, and makes one
    // small kana with its vowel: SHA is 26, then 80. Without a vowel behind it the mark is dropped
    // and the letter starts a syllable of its own.
    if (st->small_next) {
        const s32 after = vowel_of(n1);
        if (after >= 0) {
            st->small_next = 0;
            st->extra = 1;
            return small_of(after);
        }
        st->small_next = 0;
    }
    if (c == 'V') {
        st->small_next = 1;
        return base;
    }
    // A doubled consonant takes only its first letter, so that the second can open the real
    // syllable: KKA is 47, then 15. NN is the exception and takes both letters.
    if (n1 == c) {
        if (c == 'N') {
            st->extra = 1;
            return SYLLABIC_N;
        }
        return SMALL_TSU;
    }
    const s32 after = vowel_of(n1);
    if (after >= 0) {
        if (c == 'C') {
            st->extra = 1;
            return 15 + after;
        }
        // JI and FU are whole kana at their base. Before another vowel only the consonant is
        // taken, and the vowel follows as a small one on the next call.
        if (c == 'J' || c == 'F') {
            if ((c == 'J' && after == 1) || (c == 'F' && after == 2)) {
                st->extra = 1;
                return base;
            }
            st->small_next = 1;
            return base;
        }
        st->extra = 1;
        return base + after;
    }
    if (c == 'T' && n1 == 'S' && vowel_of(n2) >= 0) {
        st->extra = 2;
        return 35 + vowel_of(n2);
    }
    if (c == 'S' && n1 == 'H' && n2 == 'I') {
        st->extra = 2;
        return 26;
    }
    // No vowel and no second N follows here, so the N stands alone, also at the end of the string.
    // NYA goes on below as 51 and then 80.
    if (c == 'N' && n1 != 'Y') return SYLLABIC_N;
    st->small_next = 1;
    return i_column(c) ? base + 1 : base;
}

struct symbol {
    const char* name;
    s32 glyph;
};
// The entry with a negative glyph ends the search in read_picture, so a new name has to go in
// front of it.
const symbol symbols[] = {
    {"MARU", 320},       {"SANKAKU", 321},    {"SANNKAKU", 321},   {"SIKAKU", 322},
    {"HOSI", 323},       {"SUPE-DO", 324},    {"KURO-BA-", 325},   {"HA-TO", 326},
    {"DAIYA", 327},      {"NIJYU-MARU", 328}, {"ONNPU", 329},      {"ONPU", 329},
    {"ATTOMA-KU", 330},  {"ANDO", 331},       {"ANNDO", 331},      {"SANNKAKU_U", 333},
    {"SANNKAKU_B", 334}, {"SANNKAKU_L", 335}, {"SANNKAKU_R", 336}, {"!=", 295},
    {"LE", 298},         {"GE", 299},         {"TENNTENN", 305},   {"!'", 316},
    {"!\"", 318},        {"KAKERU", 337},     {"KOME", 338},       {"*", 338},
    {"MUGENN", 339},     {".", 303},          {"DMY", -1},
};
const symbol buttons[] = {
    {"BOTANN_A", 0}, {"BUTTON_A", 0}, {"BUTTON_B", 1}, {"BUTTON_C", 2}, {"BOTANN_L", 3},
    {"BUTTON_L", 3}, {"BOTANN_R", 4}, {"BUTTON_R", 4}, {"BUTTON_X", 5}, {"BUTTON_Y", 6},
    {"BUTTON_Z", 7}, {"LEVER", 8},    {"BUTTON_+", 9},
};

bool name_is(const char* name, const char* s, size_t len) {
    return std::strlen(name) == len && std::memcmp(name, s, len) == 0;
}

s32 read_picture(markup_state* st, const char* s, s32* bytes_used) {
    if (st->pending >= 0) {
        const s32 g = st->pending;
        st->pending = -1;
        return g;
    }
    const char* end = std::strchr(s, '/');
    // With extra set to the length, the caller's step takes the closing slash too: HOSI/ is 1 + 4
    // = 5 bytes.
    const size_t len = end ? size_t(end - s) : std::strlen(s);
    const s32 extra = static_cast<s32>(len);
    for (const symbol& sym : symbols) {
        if (sym.glyph < 0) break;
        if (name_is(sym.name, s, len)) {
            st->extra = extra;
            return sym.glyph;
        }
    }
    for (const symbol& b : buttons) {
        if (name_is(b.name, s, len)) {
            st->mode |= MARKUP_BUTTON;
            st->extra = extra;
            return b.glyph;
        }
    }
    for (const markup_name* k = markup_kanji_table; k->name; ++k) {
        if (name_is(k->name, s, len)) {
            st->extra = extra;
            return k->glyph;
        }
    }
    for (const markup_word* w = markup_word_table; w->name; ++w) {
        if (name_is(w->name, s, len)) {
            // The first call steps one byte less and stops on the slash. The next call returns the
            // pending glyph and takes that slash as its single byte.
            st->pending = w->second;
            st->extra = extra - 1;
            return w->first;
        }
    }
    // Skip the unknown name; its slash is skipped with it.
    *bytes_used = len > 0 ? extra : 0;
    return MARKUP_CONSUMED;
}

s32 hex_lower(u8 c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 0;
}

// Bytes of s, stopping at its terminator, compared with a code.
bool starts(const char* s, const char* code) {
    for (; *code; ++s, ++code)
        if (*s != *code) return false;
    return true;
}

// A mode or effect code at s: its length (0 none).
s32 read_code(markup_state* st, const char* s, u32* colour, s32* font_type) {
    // The mode codes replace only the low 16 bits, so blinking goes on through a change of mode
    // until "/b" ends it.
    if (starts(s, "h/")) {
        st->mode = (st->mode & ~MARKUP_MODE_MASK) | MARKUP_HIRAGANA;
        return 2;
    }
    if (starts(s, "k/")) {
        st->mode = (st->mode & ~MARKUP_MODE_MASK) | MARKUP_KATAKANA;
        return 2;
    }
    if (starts(s, "a/")) {
        st->mode = (st->mode & ~MARKUP_MODE_MASK) | MARKUP_ALPHABET;
        return 2;
    }
    if (starts(s, "p/")) {
        st->mode = (st->mode & ~MARKUP_MODE_MASK) | MARKUP_PICTURE;
        return 2;
    }
    if (starts(s, "c/0x")) {
        // Six digits and a closing byte; a short string ends the code at its
        // terminator rather than reading past it.
        u32 rgb = 0;
        // The digits start behind the four bytes of "c/0x": "c/0xff8000/" gives 0xff8000 and a
        // length of 11. Digits are lower case, as hex_lower reads any other byte as 0. A code cut
        // short leaves the colour as it was.
        s32 n = 4;
        for (; n < 10 && s[n]; ++n)
            rgb = rgb << 4 | u32(hex_lower(static_cast<u8>(s[n])));
        if (n < 10) return n;
        if (colour) *colour = rgb;
        return s[10] ? 11 : 10;
    }
    if (starts(s, "b/")) {
        st->mode |= MARKUP_BLINK;
        return 2;
    }
    if (starts(s, "/b")) {
        st->mode &= ~MARKUP_BLINK;
        return 2;
    }
    if (starts(s, "ft/")) {
        if (font_type) *font_type = 1;
        return 3;
    }
    if (starts(s, "fp/")) {
        if (font_type) *font_type = 2;
        return 3;
    }
    return 0;
}

} // namespace

void markup_reset(markup_state* st) {
    st->mode = MARKUP_ALPHABET;
    st->pending = -1;
    st->extra = 0;
    st->small_next = 0;
}

s32 text_parse_code(markup_state* st, const char* s, u32* colour, s32* bytes_used, s32* font_type) {
    st->extra = 0;
    // The button bit speaks only for the glyph returned by this call, so it is cleared before each
    // position.
    st->mode &= ~MARKUP_BUTTON;
    *bytes_used = 0;
    if (const s32 n = read_code(st, s, colour, font_type)) {
        *bytes_used = n - 1;
        return MARKUP_CONSUMED;
    }
    const u8 c = static_cast<u8>(*s);
    switch (st->mode & MARKUP_MODE_MASK) {
    case MARKUP_HIRAGANA:
    case MARKUP_KATAKANA: {
        // Callers leave extra out of their step when no glyph came back, so for a consumed
        // syllable it moves to bytes_used.
        const s32 g = read_kana(st, s);
        // A y-syllable's consonant and I are consumed together.
        if (g == MARKUP_CONSUMED) *bytes_used = st->extra;
        // Only kana have a katakana twin 100 higher. Punctuation from 200 up and the negative
        // results pass unchanged.
        if ((st->mode & MARKUP_MODE_MASK) == MARKUP_KATAKANA && g >= 0 && g < 100) return g + 100;
        return g;
    }
    case MARKUP_PICTURE: {
        s32 used = 0;
        const s32 g = read_picture(st, s, &used);
        if (g == MARKUP_CONSUMED && used > 0) *bytes_used = used;
        return g;
    }
    default:
        return alphabet_glyph(c);
    }
}

// The table holds the width less one, for glyphs 200 to 339. Kana and anything past the table take
// the full 24.
s32 markup_glyph_width(s32 glyph) {
    if (glyph < 200 || glyph >= 340) return 24;
    const s32 w = markup_glyph_widths[glyph - 200] + 1;
    return w > 24 ? 24 : w;
}

f32 text_width_marked(s32 font, const char* s, s32 mode) {
    markup_state st;
    markup_reset(&st);
    f32 width = 0;
    s32 count = 0;
    while (*s) {
        const f32 cell = f32(font_descs[font].cell_width);
        if (*s == ' ') {
            width += font == FONT_JAP_24x24_2P ? 12.0f : cell;
            ++count;
            ++s;
            continue;
        }
        s32 used = 0;
        s32 type = 0;
        // Unlike markup_line_measure this does not stop at a newline, and a position without a
        // glyph adds neither width nor count.
        const s32 g = text_parse_code(&st, s, nullptr, &used, &type);
        if (type == 1) font = FONT_JAP_24x24_2;
        if (type == 2) font = FONT_JAP_24x24_2P;
        if (g >= 0) {
            if (font == FONT_JAP_24x24_2P && g >= 200)
                width += cell * f32(markup_glyph_width(g)) / 24.0f;
            else
                width += cell;
            ++count;
        }
        // Never step over the terminator, whatever the parser consumed.
        s32 step = 1 + used + (g >= 0 ? st.extra : 0);
        while (step-- > 0 && *s)
            ++s;
    }
    return mode == 0 ? f32(count) : width;
}

const char* markup_line_measure(markup_state* st, s32* font, const char* s, f32* width,
                                s32* chars) {
    f32 w = 0;
    s32 n = 0;
    while (*s && *s != '\n') {
        // The pen's step is the cell of the font the position starts in; a
        // space of the proportional sheet is half a cell.
        const f32 a = *font == FONT_JAP_24x24_2P && *s == ' ' ? 12.0f
                                                               : f32(font_descs[*font].cell_width);
        if (*s == ' ') {
            w += a;
            ++n;
            ++s;
            continue;
        }
        s32 used = 0;
        s32 type = 0;
        const s32 g = text_parse_code(st, s, nullptr, &used, &type);
        if (type == 1) *font = FONT_JAP_24x24_2;
        if (type == 2) *font = FONT_JAP_24x24_2P;
        s32 step = 1 + used + (g >= 0 ? st->extra : 0);
        while (step-- > 0 && *s)
            ++s;
        // The pen moves but no character is counted, just as text_draw_string does it; the two
        // must agree or aligned lines shift.
        if (g == MARKUP_NO_GLYPH) {
            w += a;
        } else if (g >= 0) {
            const f32 k = *font == FONT_JAP_24x24_2P && g >= 200 ? f32(markup_glyph_width(g)) / 24.0f
                                                                  : 1.0f;
            w += k * a;
            ++n;
        }
    }
    *width = w;
    *chars = n;
    return s;
}

s32 text_width_int(s32 font, const char* s) {
    return s32(text_width_marked(font, s, 1));
}

s32 text_measure(const char* s) {
    return s32(text_width_marked(FONT_ASCII, s, 0));
}
