// The shared board painters. Rows pulse where the board marks them new.
#include "frontend/ranking_paint.h"

#include "core/mode/mode.h"
#include "core/os/frame_clock.h"
#include "core/os/language.h"
#include "frontend/ranking.h"
#include "render/bitmap.h"
#include "render/sprite_quad.h"
#include "render/text.h"
#include "screens/screen_quad.h"

#include <algorithm>
#include <cstdio>

// Paints the parts a ranking board is built from: row band, rank, name, time, headings and help
// band. The row painters ask ranking_row_pulses whether their row is new and, if so, turn
// game_tick_counter into an additive colour, white for the text and yellow for the band. Their
// text goes through ranking_text_shadowed, which uses the scale and spacing the caller has set.
// The slide and the help band's fall follow name_entry_state and name_entry_timer. The band's
// heights and scales and ranking_extra_pulse last from draw to draw, so what those painters show
// depends on earlier draws.
s8 ranking_extra_pulse;

namespace {

constexpr s32 LANGUAGE_GERMAN = 1;
constexpr s32 LANGUAGE_ITALIAN = 4;
constexpr s32 LANGUAGE_JAPANESE = 5;
constexpr u8 PICTURE_ROW_BAND = 9;
constexpr u8 PICTURE_BAND = 11;
constexpr u8 PICTURE_HEADINGS = 36;
constexpr u32 BLACK = 0x000000;
constexpr u32 WHITE = 0xffffff;
constexpr u32 ORANGE = 0xff8000;
constexpr f32 HEADING_ROW = 21.0f / 128.0f;

// The heading cells' texture rows (top, bottom in 128ths): left and right halves.
constexpr f32 left_cells[6][2] = {{1, 22}, {22, 43}, {43, 64}, {64, 85}, {86, 107}, {106, 127}};
constexpr f32 right_cells[4][2] = {{0, 21}, {22, 43}, {43, 64}, {64, 85}};

// The help band's and its caption's heights, kept from draw to draw.
f32 help_band_y = 400.0f;
f32 help_caption_y = 400.0f;
f32 help_band_scale_x = 1.2f;
f32 help_band_scale_y = 1.5f;

// Indexed by language, so the order must agree with the LANGUAGE_ constants (1 German, 4 Italian,
// 5 Japanese). Words and line breaks must match help_coloured entry for entry, because this text
// is the shadow drawn under it.
const char* const help_plain[6] = {
    "Please use the /cd83ad/ to choose\na character and press /cd839f/ to select.",
    "W\xe4hle mit dem /cd83ad/ eine Figur\n und dr\xfc"
    "cke /cd839f/ ! ",
    "Utilise /cd83ad/ pour choisir un personnage \net valide avec /cd839f/.",
    "Usa el /cd83ad/ para elegir personaje y pulsa\n /cd839f/ para seleccionar.",
    "Usa /cd83ad/ per scegliere un personaggio e\n premi /cd839f/ per confermare.",
    "\x82\xd0\x82\xbe\x82\xe8\x83\x58\x83\x65\x83\x42\x83\x62\x83\x4e\x82\xc5\x82\xe0\x82\xb6\x82"
    "\xf0\x82\xa6\x82\xe7\x82\xf1\x82\xc5p/BOTANN_A/\x83\x7b\x83\x5e\x83\x93\x82\xc5\x82\xab\x82"
    "\xdf\x82\xc4\x82\xcb",
};
// The /bc codes switch the colour inside the string: ffffff before a button picture, then ff8000,
// the same value as ORANGE, for the words that follow.
const char* const help_coloured[6] = {
    "Please use the /bcffffff//cd83ad//bcff8000/ to choose\na character and press "
    "/bcffffff//cd839f//bcff8000/ to select.",
    "W\xe4hle mit dem /bcffffff//cd83ad//bcff8000/ eine Figur\n und dr\xfc"
    "cke /bcffffff//cd839f//bcff8000/ ! ",
    "Utilise /bcffffff//cd83ad//bcff8000/ pour choisir un personnage \net valide avec "
    "/bcffffff//cd839f//bcff8000/.",
    "Usa el /bcffffff//cd83ad//bcff8000/ para elegir personaje y pulsa\n "
    "/bcffffff//cd839f//bcff8000/ para seleccionar.",
    "Usa /bcffffff//cd83ad//bcff8000/ per scegliere un personaggio e\n premi "
    "/bcffffff//cd839f//bcff8000/ per confermare.",
    "/bcff8000/\x82\xd0\x82\xbe\x82\xe8\x83\x58\x83\x65\x83\x42\x83\x62\x83\x4e\x82\xc5\x82\xe0"
    "\x82\xb6\x82\xf0\x82\xa6\x82\xe7\x82\xf1\x82\xc5/bcffffff/p/BOTANN_A//bcff8000/\x83\x7b\x83"
    "\x5e\x83\x93\x82\xc5\x82\xab\x82\xdf\x82\xc4\x82\xcb",
};

u32 rnk(u8 index) {
    return u32(BMP_RNK) << 8 | index;
}

s32 lang() {
    // The clamp keeps any language_index inside the six entries of the help texts.
    return std::clamp(language_index, 0, 5);
}

u32 white_pulse_if(bool on) {
    return on ? ranking_white_pulse(game_tick_counter) : 0;
}

void digit_text(s32 font, f32 x, f32 y, f32 d, f32 depth_white, f32 depth_black, u32 add, s32 v) {
    char s[4];
    std::snprintf(s, sizeof s, "%d", v);
    ranking_text_shadowed(font, x, y, d, depth_white, depth_black, add, s);
}

} // namespace

u32 ranking_white_pulse(u32 tick) {
    if (main_mode == MD_SEL) return 0;
    // A triangle wave of 60 ticks: t = 30 gives a = 30 and a grey of 240, t = 45 gives 15 and 120.
    // The peak of 240 fits in a byte, so no channel spills into the next when they are packed.
    const u32 t = tick % 60;
    const u32 a = t < 31 ? t : 60 - t;
    const u32 c = 8 * a;
    return c << 16 | c << 8 | c;
}

u32 ranking_yellow_pulse(u32 tick) {
    if (main_mode == MD_SEL) return 0;
    // Twice as fast as the white pulse, a wave of 30 ticks: t = 15 gives 17 * 15 = 255, the most a
    // channel holds, and t = 20 gives 170. Blue stays 0, which makes the colour yellow.
    const u32 t = tick % 30;
    const u32 p = t < 16 ? t : 30 - t;
    const u32 c = 17 * p;
    return c << 16 | c << 8;
}

bool ranking_row_pulses(s32 row) {
    const name_entry_work_record& w = name_entry_work;
    switch (w.name_entry_mode) {
    case NAME_ENTRY_MODE_PARTY:
        // Flags 2 and 4 both mean that the last batch took the extra row; ranking_extra_pulse
        // keeps it pulsing once the flags are cleared.
        if (row == RANKING_EXTRA_ROW)
            return (ranking_board_flags & 6) != 0 || ranking_extra_pulse != 0;
        return row >= 0 && row < RANKING_BOARD_ROWS && w.ranking_board_rows[row].batch_place > 0;
    case NAME_ENTRY_MODE_CHALLENGE:
        // name_entry_new_rank counts from 1: rank 3 makes row 2 pulse. At 0 the test matches row
        // -1, the entry being made, and no row of the board.
        if (row == w.name_entry_new_rank - 1) return true;
        return row >= 0 && row < RANKING_BOARD_ROWS &&
               w.ranking_board_rows[row].mark == mode.current_player;
    case NAME_ENTRY_MODE_STORY:
        return row == w.name_entry_new_rank - 1;
    default:
        return false;
    }
}

s32 ranking_board_slide_x() {
    // With r ticks a second, the slides are worked out from the timer alone, so a draw can be
    // repeated or skipped without shifting the board.
    const s32 r = tick_rate;
    const s32 t = name_entry_work.name_entry_timer;
    auto slide_in = [](s32 v) { return std::max(v, 0); };
    switch (name_entry_work.name_entry_state) {
    case 2:
    case 13:
    case 25:
        // At t = r the board stands 640 units to the right, one screen width; at t = r - 10 it is
        // at 440, and from t = r - 32 on the clamp holds it at 0.
        return slide_in(640 - 20 * (r - t));
    case 33:
        return t <= r ? slide_in(640 - 20 * (r - t)) : 0;
    case 5:
    case 28:
        // Slides out to the left as t drops below 2 * r: 10 ticks below gives -150. There is no
        // clamp, so the board runs on past the screen's edge.
        return 15 * (t - 2 * r);
    case 16:
    case 36:
        return t < r ? 15 * (t - r) : 0;
    case 17:
    case 37:
        // Beyond the 640 units of the screen, so the board is out of sight between sliding out and
        // sliding in again.
        return 800;
    case 18:
    case 38:
        return slide_in(640 - 15 * (r - t));
    default:
        return 0;
    }
}

void ranking_text_shadowed(s32 font, f32 x, f32 y, f32 d, f32 depth_white, f32 depth_black,
                           u32 add_colour, const char* s) {
    text_set_font(font);
    // Set once for both copies, so a pulse brightens the black shadow along with the white text.
    // Colour, depth and font stay set on return; scale and spacing are left to the caller.
    text_set_add_color(add_colour);
    text_set_color(BLACK);
    text_set_depth(depth_black);
    text_set_pos(x + d, y + d);
    text_draw_string(s);
    text_set_color(WHITE);
    text_set_depth(depth_white);
    text_set_pos(x, y);
    text_draw_string(s);
}

void ranking_row_band(s32 row, f32 x, f32 y) {
    sprite_quad q = screen_quad(rnk(PICTURE_ROW_BAND), x, y);
    // The anchor bits are replaced, so x and y name the band's top left corner.
    q.flags = (q.flags & ~SPRQ_ANCHOR_MASK) | SPRQ_ANCHOR_LEFT_TOP;
    q.depth = 5.0f;
    q.scale_x = 2.5f;
    const bool pulses = ranking_row_pulses(row);
    // Latches the pulse of the extra row while its flags are up. A board that should show this row
    // at rest must therefore clear ranking_extra_pulse as well as ranking_board_flags.
    if (row == RANKING_EXTRA_ROW && (ranking_board_flags & 6)) ranking_extra_pulse = 1;
    q.add_colour = pulses ? ranking_yellow_pulse(game_tick_counter) : 0;
    sprite_put_quad(&q);
}

void ranking_rank_draw(s32 row, f32 x, f32 y) {
    text_reset();
    text_set_char_spacing(0.0f);
    const u32 add = white_pulse_if(ranking_row_pulses(row));
    char s[12];
    std::snprintf(s, sizeof s, "%d", row + 1);
    ranking_text_shadowed(FONT_MINI_RNK, x, y, 2.0f, 1.0f, 2.0f, add, s);
}

void ranking_name_draw(const char* name, s32 row, f32 x, f32 y) {
    text_reset();
    text_set_scale(1.333f, 1.333f);
    text_set_char_spacing(0.0f);
    const u32 add = white_pulse_if(ranking_row_pulses(row));
    // Letters are drawn one by one at a fixed pitch of 34 units, the third at x + 68, so names
    // line up in columns whatever the widths of their letters. Stops at a zero byte or after six
    // letters.
    for (s32 k = 0; k < 6 && name[k]; ++k) {
        const char s[2] = {name[k], 0};
        ranking_text_shadowed(FONT_ASC_24x24, x + 34.0f * f32(k), y, 3.0f, 0.5f, 0.51f, add, s);
    }
}

ranking_time_digits ranking_time_clamp(s32 minutes, s32 seconds, s32 hundredths) {
    // Limiting the parts to two digits lets ranking_time_draw split them with / 10 and % 10; 120
    // minutes shows as 99, and a negative part as 0.
    return {u8(std::clamp(minutes, 0, 99)), u8(std::clamp(seconds, 0, 59)),
            u8(std::clamp(hundredths, 0, 99))};
}

ranking_time_layout ranking_time_layout_of(s32 language) {
    // German takes its separators from the text font, whose colon needs other offsets: the first
    // sits at 30 instead of 34 and the last group starts at 88 instead of 84.
    if (language == LANGUAGE_GERMAN) return {{0, 43, 88}, {30, 74}, {':', ':'}, true};
    return {{0, 40, 84}, {34, 74}, {':', ';'}, false};
}

void ranking_time_draw(f32 x, f32 y, s32 row) {
    if (row < 0 || row >= RANKING_WORK_ROWS) return;
    const ranking_board_row& r = name_entry_work.ranking_board_rows[row];
    const ranking_time_digits t = ranking_time_clamp(r.minutes, r.seconds, r.hundredths);
    const ranking_time_layout l = ranking_time_layout_of(language_index);
    text_reset();
    const u32 add = white_pulse_if(ranking_row_pulses(row));
    const u8 values[3] = {t.minutes, t.seconds, t.hundredths};
    // Digits come before the separators, because the loop below changes the text scale. A value
    // below 10 keeps its leading zero: 7 is drawn as 0 at gx and 7 at gx + 17.
    for (s32 g = 0; g < 3; ++g) {
        const f32 gx = x + f32(l.group[g]);
        digit_text(FONT_RNK_NUM, gx, y, 3.0f, 0.5f, 0.51f, add, values[g] / 10);
        digit_text(FONT_RNK_NUM, gx + 17.0f, y, 3.0f, 0.5f, 0.51f, add, values[g] % 10);
    }
    for (s32 k = 0; k < 2; ++k) {
        const char s[2] = {l.separator_char[k], 0};
        if (l.text_font) {
            text_set_scale(0.66f, 1.1f);
            ranking_text_shadowed(FONT_ASC_24x24, x + f32(l.separator[k]), y + 2.0f, 3.0f, 0.5f,
                                  0.51f, add, s);
        } else {
            text_set_scale(1.0f, 1.0f);
            ranking_text_shadowed(FONT_RNK_NUM, x + f32(l.separator[k]), y, 3.0f, 0.5f, 0.51f, add,
                                  s);
        }
    }
}

void ranking_heading_cell(bool right, s32 cell, f32 x, f32 y) {
    const s32 last = right ? 3 : 5;
    // A cell out of range shows the nearest one in its half of the sheet instead of reading past
    // the table.
    cell = std::clamp(cell, 0, last);
    const f32* v = right ? right_cells[cell] : left_cells[cell];
    sprite_quad q = screen_quad(rnk(PICTURE_HEADINGS), x, y);
    q.flags = (q.flags & ~SPRQ_ANCHOR_MASK) | SPRQ_ANCHOR_LEFT_TOP;
    q.depth = 1.0f;
    // The quad shrinks by the share of the picture it samples, half the width and 21 of 128 rows,
    // so the label keeps its proportions. Left cell 1 samples u 0 to 0.5 and v 22/128 to 43/128.
    q.scale_x = 0.5f;
    q.scale_y = HEADING_ROW;
    q.u_left = right ? 0.5f : 0.0f;
    q.u_right = right ? 1.0f : 0.5f;
    q.v_top = v[0] / 128.0f;
    q.v_bottom = v[1] / 128.0f;
    sprite_put_quad(&q);
}

void ranking_headings(f32 x1, f32 x2, f32 x3, f32 y) {
    ranking_heading_cell(false, 0, x1, y);
    ranking_heading_cell(false, 1, x2, y);
    ranking_heading_cell(false, 5, x3, y);
}

void ranking_headings_golf(f32 x1, f32 x2, f32 x3, f32 y) {
    ranking_heading_cell(true, 2, x1, y);
    ranking_heading_cell(true, 1, x2, y);
    ranking_heading_cell(false, 2, x3, y);
}

void ranking_help_band() {
    const s32 phase = name_entry_work.name_entry_state;
    const bool japanese = language_index == LANGUAGE_JAPANESE;
    const bool falling = japanese ? (phase == 28 || phase == 36)
                                  : (phase == 5 || phase == 16 || phase == 28 || phase == 36);
    if (falling) {
        // The step itself grows as the timer runs down: 3 ticks below 2 * tick_rate adds 3 units,
        // the next tick 4, so the fall speeds up. Because the heights add up over draws, the fall
        // starts from the rest height that a draw in another phase has set.
        const f32 d = f32(2 * tick_rate - name_entry_work.name_entry_timer);
        help_band_y += d;
        help_caption_y += d;
    } else if (japanese) {
        // The caption sits in the middle of its band: 15 units lower, as it
        // once was, its letters ran past the band's lower edge.
        help_band_y = 420.0f;
        help_caption_y = 420.0f;
        // In the other Japanese phases the band keeps the scales it had before.
        if (phase == 26 || phase == 35) help_band_scale_x = help_band_scale_y = 1.0f;
    } else {
        help_band_y = 400.0f;
        help_caption_y = 400.0f;
        help_band_scale_x = 1.2f;
        help_band_scale_y = 1.5f;
    }
    // The band is drawn outside the wide section and the section is opened again at the end, so
    // the caller must have one open and gets it back with origin 320.
    sprite_wide_end();
    sprite_quad q = screen_quad(rnk(PICTURE_BAND), 320.0f, help_band_y);
    q.depth = 9.0f;
    q.scale_x = help_band_scale_x;
    q.scale_y = help_band_scale_y;
    sprite_put_quad(&q);
    ranking_help_text();
    sprite_wide_begin(320);
}

void ranking_help_text() {
    text_reset();
    text_set_font(FONT_ASC_24x24);
    text_set_char_spacing(3.0f);
    text_set_flags(TEXT_PROPORTIONAL);
    text_set_align(4);
    // Japanese says it all on one line, drawn small enough to stay inside
    // its band (512 units wide at scale 1).
    const f32 scale = language_index == LANGUAGE_GERMAN     ? 0.7f
                      : language_index == LANGUAGE_ITALIAN  ? 0.75f
                      : language_index == LANGUAGE_JAPANESE ? 0.66f
                                                            : 0.8f;
    text_set_scale(scale, scale);
    text_set_color(BLACK);
    // The black copy lies deeper and 2 units right and down; the orange one follows in front at
    // 0.5.
    text_set_depth(1.0f);
    text_set_pos(322.0f, help_caption_y + 2.0f);
    text_draw_string(help_plain[lang()]);
    text_set_color(ORANGE);
    text_set_depth(0.5f);
    text_set_pos(320.0f, help_caption_y);
    text_draw_string(help_coloured[lang()]);
}
