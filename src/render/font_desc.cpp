// The 146 font descriptions. Most fonts are copies of the 8 x 8 sheet of
// font 0; the others point into the sheet of their screen, or are ARAM fonts
// whose glyphs the font engine keeps.
#include "render/font_sys.h"
#include "render/text_markup.h"

namespace {

#include "render/data/font_tables.inc"

static_assert(sizeof(font3_codes) / sizeof(u16) == FONT_ASCII_24_CODES + 1);
static_assert(sizeof(font10_codes) / sizeof(u16) == 215);

s16 font3_slots[FONT_ASCII_24_CODES];
s16 font10_slots[214];

constexpr s16 bitmap(s32 group, s32 index) {
    return static_cast<s16>(group << 8 | index);
}

// A sheet font: cells of cw x ch in a grid of cols x rows on a picture of
// tw x th texels (its texture covers the picture whole, so the steps and
// texel sizes are fractions of the picture).
constexpr font_desc sheet(s16 texture, u8 cw, u8 ch, u32 first, u32 last, s8 cols, u8 rows, u32 tw,
                          u32 th, s8 trim_l = 0, s8 trim_r = 0, s8 trim_t = 0, s8 trim_b = 0) {
    font_desc fd{};
    fd.texture = texture;
    fd.cell_width = cw;
    fd.cell_height = ch;
    fd.first_code = first;
    fd.last_code = last;
    fd.columns = cols;
    fd.rows = rows;
    fd.u_step = f32(cw) / f32(tw);
    fd.v_step = f32(ch) / f32(th);
    fd.texel_width = 1.0f / f32(tw);
    fd.texel_height = 1.0f / f32(th);
    fd.trim_left = trim_l;
    fd.trim_right = trim_r;
    fd.trim_top = trim_t;
    fd.trim_bottom = trim_b;
    fd.scale = 1.0f;
    return fd;
}

font_desc aram(const char* name, u8 cw, u8 ch, const u16* codes, s16* slots,
               const font_prop_entry* prop) {
    font_desc fd{};
    fd.texture = -1;
    fd.cell_width = cw;
    fd.cell_height = ch;
    fd.first_code = 0x8140;
    fd.last_code = 0x84FF;
    fd.file_name = name;
    fd.glyph_size = FONT_GLYPH_RECORD;
    fd.codes = codes;
    fd.slot_map = slots;
    fd.scale = 1.0f;
    fd.proportional = prop;
    return fd;
}

// The rows that are not copies of font 0.
font_desc font_row(s32 i) {
    const font_desc font0 = sheet(bitmap(0, 1), 8, 8, 0, 127, 16, 8, 128, 64);
    switch (i) {
    case 1:
        return sheet(bitmap(0, 10), 8, 16, 32, 122, 16, 6, 128, 112);
    case 2:
        return sheet(bitmap(0, 3), 12, 12, 0, 127, 16, 8, 192, 96);
    case 3:
        return aram("asc_24x24", 24, 24, font3_codes, font3_slots, font3_prop);
    case 4:
        return sheet(bitmap(0, 4), 16, 16, 32, 103, 12, 6, 192, 96, 0, 0, 1, 1);
    case 5:
        return sheet(bitmap(0, 4), 16, 16, 32, 103, 12, 6, 192, 96, 0, 0, 1, 1);
    case 9:
        return sheet(bitmap(0, 6), 72, 64, 48, 102, 7, 8, 504, 512, 0, 1, 0, 2);
    case 10:
        return aram("asc_72x64", 72, 64, font10_codes, font10_slots, font10_prop);
    case FONT_ICON_SD:
        return sheet(bitmap(0, 7), 24, 24, 1, 25, 5, 5, 120, 120);
    case FONT_ICON_SD2:
        return sheet(bitmap(0, 12), 24, 24, 1, 25, 5, 5, 120, 120);
    case 32:
        return sheet(bitmap(4, 8), 32, 32, 32, 95, 16, 4, 512, 128);
    // The ranking digits (times, rank numbers, scores): codes 32-63 of the
    // rank group's own sheets.
    case 33:
        return sheet(bitmap(4, 37), 20, 28, 32, 63, 16, 2, 320, 56);
    case 34:
        return sheet(bitmap(4, 38), 28, 32, 32, 63, 16, 2, 448, 64);
    case 35:
        return sheet(bitmap(4, 39), 22, 30, 32, 63, 16, 2, 352, 60);
    // The heads-up display's digits: codes 32-63 of the play group's sheets.
    case 94:
        return sheet(bitmap(6, 26), 14, 20, 32, 63, 16, 2, 224, 40);
    case 95:
        return sheet(bitmap(6, 27), 24, 32, 32, 63, 16, 2, 384, 64);
    case 96:
        return sheet(bitmap(6, 28), 14, 20, 32, 63, 16, 2, 224, 40);
    case 97:
        return sheet(bitmap(6, 29), 14, 20, 32, 63, 16, 2, 224, 40);
    case 98:
        return sheet(bitmap(6, 30), 20, 24, 32, 63, 16, 2, 320, 48);
    case FONT_JAP_TAG: {
        font_desc empty{};
        empty.scale = 1.0f;
        return empty;
    }
    case FONT_JAP_24x24_2:
    case FONT_JAP_24x24_2P:
        return sheet(bitmap(0, 5), 24, 24, 0, 400, 20, 20, 480, 480);
    case FONT_JAP_24x24_I:
        return sheet(bitmap(0, 0), 24, 24, 0, 400, 5, 2, 120, 48);
    default:
        return font0;
    }
}

struct font_table_init {
    font_table_init(font_desc* table) {
        for (s32 i = 0; i < FONT_COUNT; ++i)
            table[i] = font_row(i);
    }
};

} // namespace

font_desc font_descs[FONT_COUNT];
namespace {
font_table_init font_table_ready{font_descs};
}

const char* const font_names[FONT_COUNT] = {
#include "render/data/font_names.inc"
};

// The mark-up tables that are our own content live beside the font tables.
const markup_name* const markup_kanji_table = markup_kanji;
const markup_word* const markup_word_table = markup_words;
const u8* const markup_glyph_widths = markup_widths;
const u8* const font4_width_table = font4_widths;
