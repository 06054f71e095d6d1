// The party boards: loading the working rows and the name entry, the board
// sprite, and the draws of the entry view and of the full board.
#include "frontend/ranking_party_board.h"

#include "ball/camera.h"
#include "core/mode/mode.h"
#include "core/os/frame_clock.h"
#include "core/os/language.h"
#include "frontend/name_entry_apes.h"
#include "frontend/name_entry_party.h"
#include "frontend/ranking_paint.h"
#include "render/bitmap.h"
#include "render/sprite.h"
#include "render/sprite_quad.h"
#include "render/text.h"
#include "screens/screen_quad.h"
#include "world/camera_record.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr s32 LANGUAGE_SPANISH = 3;
constexpr s32 LANGUAGE_ITALIAN = 4;
constexpr s32 LANGUAGE_JAPANESE = 5;
constexpr u8 PICTURE_BAND = 11;
constexpr u8 PICTURE_RACE_MARK = 14;
constexpr u8 PICTURE_MARKER_SHEET = 19;
constexpr u8 PICTURE_UNIT_PINS = 20;
constexpr u8 PICTURE_UNIT_POINTS = 21;
constexpr u8 PICTURE_EXTRA_LABEL = 35;
constexpr u32 BLACK = 0x000000;
constexpr u32 WHITE = 0xffffff;
constexpr u32 YELLOW = 0xffff00;
// The extra row stands at a fixed height, while full_board places the ranked rows at 122 plus the
// row index times the pitch. A change to the pitch or to the first row's height therefore has to
// be checked against this value by hand.
constexpr f32 EXTRA_ROW_Y = 407.0f;
// The one boat category that ranking_party_row_pitch gives the wide pitch, which also makes
// ranking_party_shows_extra_row refuse it an extra row.
constexpr s32 BOAT_WITHOUT_EXTRA = 43;
constexpr s32 SEVEN_DIGITS = 7;
constexpr u32 TITLE_FLAGS = 0xA0000000u;
constexpr u32 CAPTION_FLAGS = 0x80000000u;

// The marker sheet's cells (u, v of the top left): mark 0, then players 1-4.
constexpr f32 marker_cells[5][2] = {{0.0f, 0.0f}, {0.0f, 0.5f}, {0.25f, 0.25f}, {0.5f, 0.75f},
                                    {0.75f, 0.0f}};

// Indexed by language_index, so the order must stay that of the language numbers: Spanish at 3,
// Italian at 4, Japanese at 5. The German literal is split after \xfc because a hex escape takes
// in every hex digit that follows, and the c of the next letters would become part of it.
const char* const press_a_captions[6] = {
    "PRESS \x83\x9f",
    "Bitte \x83\x9f dr\xfc"
    "cken",
    "Appuyer sur \x83\x9f",
    "Por favor pulsa \x83\x9f",
    "Premi \x83\x9f",
    // The button, then "press the button" in kana.
    "\x83\x9f\x83\x7b\x83\x5e\x83\x93\x82\xf0\x82\xa8\x82\xb5\x82\xc4\x82\xad\x82\xbe\x82"
    "\xb3\x82\xa2",
};

// Packs a picture number: the bitmap group goes above the low byte and the index within the group
// fills it, so index 11 ends in 0x0b.
u32 rnk(u8 index) {
    return u32(BMP_RNK) << 8 | index;
}

bool japanese() {
    return language_index == LANGUAGE_JAPANESE;
}

// The board as a page of stored records (the selection's, the menu's and
// the options' record pages): no entry is made, so no new row pulses and no
// "press A" caption stands over the page's own help line.
bool in_selection() {
    return main_mode == MD_SEL || main_mode == MD_OPTION;
}

s8 board_phase() {
    return name_entry_party_phase();
}

// The category is clamped before the lookup, so a value of -1 is read as category 0 and one past
// the end as the last category.
ranking_family family_shown() {
    return ranking_family_of(std::clamp<s32>(ranking_board_category, 0, RANKING_CATEGORIES - 1));
}

// For these two families the value is a time that the time painter reads out of a working row, so
// callers must hand on a row index and not just a score. Entry views of these families also carry
// no player marker and may show an extra row.
bool timed(ranking_family f) {
    return f == RANKING_FAMILY_RACE || f == RANKING_FAMILY_BOAT;
}

// Clears the anchor bits that screen_quad set before putting in the left-top anchor, since OR-ing
// alone would mix two anchors. Greater depths lie further back, which is why shadows in this code
// get the larger number.
sprite_quad left_top(u32 picture, f32 x, f32 y, f32 depth) {
    sprite_quad q = screen_quad(picture, x, y);
    q.flags = (q.flags & ~SPRQ_ANCHOR_MASK) | SPRQ_ANCHOR_LEFT_TOP;
    q.depth = depth;
    return q;
}

// A picture over its black copy offset by (2, 2).
void picture_shadowed(u8 picture, f32 x, f32 y, u32 add) {
    sprite_quad q = left_top(rnk(picture), x + 2.0f, y + 2.0f, 2.0f);
    q.colour = BLACK;
    sprite_put_quad(&q);
    q = left_top(rnk(picture), x, y, 1.0f);
    q.add_colour = add;
    sprite_put_quad(&q);
}

void race_mark(f32 x, f32 y) {
    sprite_quad q = left_top(rnk(PICTURE_RACE_MARK), x, y, 0.1f);
    sprite_put_quad(&q);
}

void extra_label(f32 x, f32 y) {
    sprite_quad q = left_top(rnk(PICTURE_EXTRA_LABEL), x, y, 1.0f);
    sprite_put_quad(&q);
}

void marker(s32 mark, f32 x, f32 y) {
    // Keeps the index inside the five cells; a player of -1 arrives here as mark 0.
    mark = std::clamp(mark, 0, 4);
    sprite_quad q = left_top(rnk(PICTURE_MARKER_SHEET), x, y, 1.0f);
    // A cell is a quarter of the sheet each way, so the quad is scaled by the same quarter that
    // the u and v spans cover. Mark 2 shows u 0.25 to 0.5 and v 0.25 to 0.5; changing one quarter
    // without the other would stretch the mark.
    q.scale_x = q.scale_y = 0.25f;
    q.u_left = marker_cells[mark][0];
    q.v_top = marker_cells[mark][1];
    q.u_right = q.u_left + 0.25f;
    q.v_bottom = q.v_top + 0.25f;
    sprite_put_quad(&q);
}

// Seven digits from x, 17 apart, leading zeros drawn; the first cell takes
// whatever lies above the six lower digits.
void seven_digits(s32 value, f32 x, f32 y, u32 add) {
    // Negative values show as zero, and from here on the division is unsigned.
    const u32 v = u32(std::max(value, 0));
    text_reset();
    u32 divisor = 1000000;
    for (s32 i = 0; i < SEVEN_DIGITS; ++i, divisor /= 10) {
        char s[12];
        // Only the first cell skips the remainder by ten. 12345678 gives "12" in it and then 3, 4,
        // 5, 6, 7, 8, so no digits are lost, though the first cell grows wider than its 17 units.
        // The divisor is 1 for the last cell and drops to 0 only after the final use.
        std::snprintf(s, sizeof s, "%u", i == 0 ? v / divisor : v / divisor % 10);
        ranking_text_shadowed(FONT_RNK_NUM, x + 17.0f * f32(i), y, 3.0f, 0.5f, 0.51f, add, s);
    }
}

// The value columns of a row: `row` is the working row the time painter
// reads; the other values are given.
struct row_values {
    s32 row;
    // Read for bowling and for the seven-digit families; the timed families and golf do not use
    // it.
    s32 score;
    // Golf's two columns, which value_draw also adds up for the total.
    u16 value_a, value_b;
};

// Draws the value part of one row at the board offset X. The entry view and the full board both
// come through here, so a column moved here moves in both. The pulse colour in add reaches the
// numbers and unit pictures, but not the times, whose painter gets only a position and a row.
void value_draw(ranking_family f, const row_values& v, f32 X, f32 Y, u32 add) {
    switch (f) {
    case RANKING_FAMILY_RACE:
    case RANKING_FAMILY_BOAT:
        ranking_time_draw(X + 360.0f, Y, v.row);
        break;
    case RANKING_FAMILY_BOWLING: {
        char s[12];
        // The clamp keeps the number within the three places of the format, which pads on the left
        // so that 87 and 187 end in the same column.
        std::snprintf(s, sizeof s, "%3d", std::clamp(v.score, 0, 999));
        text_reset();
        text_set_char_spacing(0.0f);
        ranking_text_shadowed(FONT_SCORE_NUM, X + 360.0f, Y, 3.0f, 1.0f, 2.0f, add, s);
        const s32 c = std::clamp<s32>(ranking_board_category, 0, RANKING_CATEGORIES - 1);
        // The unit is chosen by the folded category, so categories that fold to 34 or 35 share the
        // pins picture and the rest of bowling gets points.
        const u8 unit = ranking_category_fold(c) == 34 || ranking_category_fold(c) == 35
                            ? PICTURE_UNIT_PINS
                            : PICTURE_UNIT_POINTS;
        picture_shadowed(unit, X + 450.0f, Y + 9.0f, add);
        break;
    }
    case RANKING_FAMILY_GOLF: {
        // Each column is capped at 99 on its own, while the total below is taken from the uncapped
        // values and capped at 999. Values of 120 and 30 show as 99, 30 and 150.
        const s32 a = std::min<s32>(v.value_a, 99), b = std::min<s32>(v.value_b, 99);
        char s[12];
        text_reset();
        text_set_char_spacing(3.0f);
        text_set_scale(0.8f, 0.8f);
        std::snprintf(s, sizeof s, "%2d", a);
        ranking_text_shadowed(FONT_RNK_NUM, X + 372.0f, Y + 5.0f, 2.0f, 1.0f, 2.0f, add, s);
        std::snprintf(s, sizeof s, "%2d", b);
        ranking_text_shadowed(FONT_RNK_NUM, X + 423.0f, Y + 5.0f, 2.0f, 1.0f, 2.0f, add, s);
        // The scale is text state that would carry over, so it is put back to full size before the
        // total is drawn.
        text_set_scale(1.0f, 1.0f);
        std::snprintf(s, sizeof s, "%3d", std::min<s32>(s32(v.value_a) + v.value_b, 999));
        ranking_text_shadowed(FONT_RNK_NUM, X + 484.0f, Y + 1.0f, 2.0f, 1.0f, 2.0f, add, s);
        break;
    }
    default:
        seven_digits(v.score, X + 350.0f, Y, add);
        picture_shadowed(PICTURE_UNIT_POINTS, X + 474.0f, Y + 9.0f, add);
        break;
    }
}

// Passes the row's own index along with its values, so a timed family reads its time from the same
// row the other values came from.
row_values values_of_row(s32 i) {
    const ranking_board_row& r = name_entry_work.ranking_board_rows[i];
    return {i, r.score, r.value_a, r.value_b};
}

void face(s32 character, f32 x, f32 y) {
    ranking_face_draw(character, ranking_face_step_a, ranking_face_step_b, x, y);
}

// X is the sliding offset of the board and h the height of the heading line. Golf needs three
// value headings over its two columns and total, with the middle one shifted per language; the
// other families get one heading cell, 0 for times and 3 for the rest.
void headings(ranking_family f, f32 X, f32 h) {
    const bool golf = f == RANKING_FAMILY_GOLF;
    ranking_headings(X + 41.0f, X + 192.0f, X + (golf ? 538.0f : 534.0f), h);
    if (golf) {
        const f32 middle = language_index == LANGUAGE_ITALIAN   ? 386.0f
                           : language_index == LANGUAGE_SPANISH ? 389.0f
                                                                : 391.0f;
        ranking_headings_golf(X + 330.0f, X + middle, X + 454.0f, h);
    } else {
        ranking_heading_cell(timed(f), timed(f) ? 0 : 3, X + 395.0f, h);
    }
}

// The entry row's rank in place of a row's: the new rank, or the extra-row
// label.
void entry_rank(ranking_family f, f32 X, f32 Y) {
    char s[12];
    std::snprintf(s, sizeof s, "%d", name_entry_work.name_entry_new_rank);
    text_reset();
    text_set_char_spacing(0.0f);
    if (timed(f))
        ranking_text_shadowed(FONT_MINI_RNK, X + 36.0f, Y, 3.0f, 0.5f, 0.51f, 0, s);
    else
        ranking_text_shadowed(FONT_MINI_RNK, X + 36.0f, Y, 2.0f, 1.0f, 2.0f, 0, s);
}

// The served player's own row: the time painter reads the time from it.
s32 served_row() {
    // The clamp turns a player of -1, meaning nobody is served, into the first player's row, so
    // the index stays among the player rows.
    return RANKING_PLAYER_ROW_FIRST + std::clamp<s32>(name_entry_player, 0, RANKING_PLAYERS - 1);
}

// An extra row made by the entry: the label, the name being entered, the
// extra row's time, face and mark.
void entry_extra_row(ranking_family f, f32 X, f32 Y) {
    const ranking_board_row& extra = name_entry_work.ranking_board_rows[RANKING_EXTRA_ROW];
    ranking_row_band(-1, X, Y);
    extra_label(X + 36.0f, Y);
    ranking_name_draw(name_entry_work.name_entry_name, -1, X + 119.0f, Y);
    ranking_time_draw(X + 360.0f, Y + 1.0f, RANKING_EXTRA_ROW);
    face(extra.character, X + 575.0f, Y + 12.0f);
    if (f == RANKING_FAMILY_RACE && (extra.record_byte & 1)) race_mark(X + 588.0f, Y - 6.0f);
}

// Draws the line being entered from the name entry's own values rather than from a ranked row.
// Timed families take the time from the served player's working row, which must therefore be
// filled before this runs.
void entry_row(ranking_family f) {
    const name_entry_work_record& w = name_entry_work;
    const f32 X = f32(ranking_board_slide_x());
    const f32 Y = japanese() ? 37.0f : 54.0f;
    // When the served player made only the extra row, that row takes the place of the normal line
    // and nothing else is drawn.
    if (timed(f) && ranking_served_extra_only()) {
        entry_extra_row(f, X, Y);
        return;
    }
    ranking_row_band(-1, X, Y);
    // A single batch shows mark 0; otherwise player 0 gets mark 1, player 1 mark 2 and so on.
    if (!timed(f)) marker(ranking_batch_single ? 0 : name_entry_player + 1, X + 15.0f, Y - 4.0f);
    entry_rank(f, X, Y);
    ranking_name_draw(w.name_entry_name, -1, X + 119.0f, Y);
    value_draw(f, {served_row(), w.score, w.value_a, w.value_b}, X, Y + 1.0f, 0);
    face(w.character, X + 575.0f, Y + 12.0f);
    if (f == RANKING_FAMILY_RACE && (w.record_byte & 1)) race_mark(X + 588.0f, Y - 6.0f);
    if (timed(f) && (ranking_board_flags & 2) && name_entry_player == ranking_extra_holder &&
        !japanese())
        entry_extra_row(f, X, Y + 40.0f);
}

void title_draw(f32 band) {
    const s32 c = std::clamp<s32>(ranking_board_category, 0, RANKING_CATEGORIES - 1);
    const char* title = ranking_party_title(c, language_index);
    const ranking_title_scale scale = ranking_party_title_scale(c, language_index);
    // Uses screen_quad's own anchor, unlike the left_top pictures, and a depth of 9 that puts the
    // band well behind the title's 0.5.
    sprite_quad q = screen_quad(rnk(PICTURE_BAND), 320.0f, band);
    q.depth = 9.0f;
    sprite_put_quad(&q);
    const bool fitted = ranking_family_of(c) == RANKING_FAMILY_RACE;
    // The black copy goes first, 3 right, 3 down and slightly deeper, and the yellow one over it.
    // Text state is set up afresh in each pass, so both copies share font, spacing and scale.
    for (s32 copy = 0; copy < 2; ++copy) {
        text_reset();
        text_set_font(FONT_ASC_24x24);
        text_set_flags(TITLE_FLAGS);
        text_set_char_spacing(4.0f);
        text_set_align(4);
        text_set_scale(scale.x, scale.y);
        text_set_color(copy == 0 ? BLACK : YELLOW);
        text_set_depth(copy == 0 ? 0.51f : 0.5f);
        text_set_pos(copy == 0 ? 323.0f : 320.0f, copy == 0 ? band + 3.0f : band);
        // Race titles are drawn through the fitting call with a width of 390; the other families
        // rely on the scale from the title table alone.
        if (fitted)
            text_draw_fit(title, 390.0f);
        else
            text_draw_string(title);
    }
}

void caption_draw() {
    text_reset();
    text_set_font(FONT_ASC_24x24);
    text_set_flags(CAPTION_FLAGS);
    text_set_scale(0.75f, 0.75f);
    // The clamp bounds the index to the six captions, whatever the language number is.
    const char* caption = press_a_captions[std::clamp(language_index, 0, 5)];
    text_set_color(BLACK);
    text_set_depth(0.51f);
    text_set_pos(23.0f, 453.0f);
    text_draw_string(caption);
    // Only colour, depth and position change for the second copy; font, flags and scale stay as
    // set for the black one.
    text_set_color(WHITE);
    text_set_depth(0.5f);
    text_set_pos(20.0f, 450.0f);
    text_draw_string(caption);
}

void full_board(ranking_family f) {
    const name_entry_work_record& w = name_entry_work;
    const s32 R = tick_rate;
    f32 X = 0.0f, B = 47.0f;
    // Only phase 19 moves the board; in the others it rests at X 0 with the band at 47. The count
    // d runs up from 0 as the timer falls from twice the tick rate. At d 0 the rows start at 640
    // and the band at -150; at 64 the rows have arrived, and at 66 the band has too.
    if (board_phase() == 19) {
        const s32 d = 2 * R - w.name_entry_timer;
        X = f32(std::max(640 - 10 * d, 0));
        B = f32(std::min(3 * d - 150, 47));
    }
    title_draw(B);
    headings(f, X, 91.0f);
    const s32 c = std::clamp<s32>(ranking_board_category, 0, RANKING_CATEGORIES - 1);
    const f32 pitch = ranking_party_row_pitch(c);
    for (s32 i = 0; i < RANKING_BOARD_ROWS; ++i) {
        const ranking_board_row& r = w.ranking_board_rows[i];
        const f32 Y = 122.0f + f32(i) * pitch;
        ranking_row_band(i, X, Y);
        ranking_rank_draw(i, X + 36.0f, Y - 1.0f);
        ranking_name_draw(r.name, i, X + 119.0f, Y - 1.0f);
        // A zero add colour leaves the value unpulsed; a pulsing row takes its white from the
        // running game tick, so all such rows pulse in step.
        const u32 add = ranking_party_value_pulses(i) ? ranking_white_pulse(game_tick_counter) : 0;
        value_draw(f, values_of_row(i), X, Y, add);
        face(r.character, X + 575.0f, Y + 12.0f);
        // Bit 0 of the record byte asks for the mark, but only race boards show it; boat rows
        // share the layout without it.
        if (f == RANKING_FAMILY_RACE && (r.record_byte & 1)) race_mark(X + 588.0f, Y - 6.0f);
    }
    // Must agree with the pitch picked above, because only the narrow pitch is paired with an
    // extra row.
    if (ranking_party_shows_extra_row(c)) {
        const ranking_board_row& e = w.ranking_board_rows[RANKING_EXTRA_ROW];
        ranking_row_band(RANKING_EXTRA_ROW, X, EXTRA_ROW_Y);
        extra_label(X + 36.0f, EXTRA_ROW_Y);
        ranking_name_draw(e.name, RANKING_EXTRA_ROW, X + 119.0f, EXTRA_ROW_Y);
        ranking_time_draw(X + 360.0f, EXTRA_ROW_Y, RANKING_EXTRA_ROW);
        face(e.character, X + 575.0f, EXTRA_ROW_Y + 12.0f);
        if (f == RANKING_FAMILY_RACE && (e.record_byte & 1))
            race_mark(X + 588.0f, EXTRA_ROW_Y - 6.0f);
    }
    if (name_entry_party_asks_press() && !in_selection()) caption_draw();
}

typedef void (*entry_row_fn)();
// Indexed by family in board_draw, so the order must match the ranking_family values; a swapped
// pair would draw one family's entry line on another's board.
const entry_row_fn entry_rows[RANKING_FAMILIES] = {
    ranking_entry_row_race, ranking_entry_row_target, ranking_entry_row_bowling,
    ranking_entry_row_golf, ranking_entry_row_boat,   ranking_entry_row_shot,
    ranking_entry_row_dogfight,
};

// Picks the view from the entry phase: 13 to 18 show the entry line with its help band, 19 to 21
// the full board, and other phases draw nothing. The wide begin and end stay paired on every path.
void board_draw(ranking_family f) {
    const s8 phase = board_phase();
    sprite_wide_begin(320);
    if (phase >= 13 && phase <= 18) {
        const f32 X = f32(ranking_board_slide_x());
        entry_rows[f]();
        ranking_help_band();
        // The headings keep 25 above the entry line in both layouts: 12 against 37 in Japanese, 29
        // against 54 otherwise.
        headings(f, X, japanese() ? 12.0f : 29.0f);
    } else if (phase >= 19 && phase <= 21) {
        full_board(f);
    }
    sprite_wide_end();
}

// The served player and his values, as the name entry starts on a board.
void serve_first_player() {
    name_entry_work_record& w = name_entry_work;
    name_entry_player = -1;
    // Walks downward so the last hit, the lowest marked player, wins: with players 1 and 3 marked
    // it ends on 1. The index is tested against RANKING_BATCH_MAX before the mark is read, as the
    // count may be larger than the array.
    for (s32 i = ranking_batch_count - 1; i >= 0; --i)
        if (i < RANKING_BATCH_MAX && ranking_batch_marks[i] > 0) name_entry_player = s8(i);
    // Nobody placed: the player stays at -1, which ranking_board_load tests afterwards to skip the
    // entry.
    if (name_entry_player < 0) {
        w.name_entry_new_rank = 0;
        return;
    }
    name_entry_party_next_player();
}

void show_at_once() {
    camera_set_mode_all(CAMERA_MODE_HOLD);
    camera_pool[0].eye = {5.0f, 10.0f, 12.0f};
    camera_pool[0].look = {0.0f, 6.0f, -2.0f};
    // 20 is inside the range in which board_draw shows the full board but past 19, the sliding
    // phase, so the board appears already at rest.
    name_entry_party_go(20);
}

s32 create(ranking_family f, s32 category, u32 flag, sprite_draw_fn draw) {
    // The range is tested before the family lookup, and both before loading, so a rejected
    // category returns 0 with the working state untouched. Once loading has run, the result tells
    // only whether the board sprite was made.
    if (category < 0 || category >= RANKING_CATEGORIES || ranking_family_of(category) != f) return 0;
    ranking_board_load(category, flag);
    return ranking_board_sprite_alloc(ranking_board_main, draw) ? 1 : 0;
}

} // namespace

// Indexed by family, in the same order as entry_rows. A creator called with a category of another
// family returns 0.
const rank_board_creator_fn ranking_board_creators[RANKING_FAMILIES] = {
    ranking_board_create_race, ranking_board_create_target, ranking_board_create_bowling,
    ranking_board_create_golf, ranking_board_create_boat,   ranking_board_create_shot,
    ranking_board_create_dogfight,
};

f32 ranking_party_row_pitch(s32 category) {
    const ranking_family f = ranking_family_of(std::clamp(category, 0, RANKING_CATEGORIES - 1));
    if (f == RANKING_FAMILY_RACE) return 55.0f;
    if (f == RANKING_FAMILY_BOAT && category != BOAT_WITHOUT_EXTRA) return 55.0f;
    return 68.0f;
}

bool ranking_party_shows_extra_row(s32 category) {
    // The pitch doubles as the flag for the extra row. Comparing floats for equality holds because
    // the same literal comes back unchanged; a new pitch value must be changed in both functions.
    return ranking_party_row_pitch(category) == 55.0f;
}

bool ranking_party_value_pulses(s32 row) {
    // Stored record pages never pulse, and the row bounds are checked before the row is used as an
    // index below.
    if (in_selection() || row < 0 || row >= RANKING_BOARD_ROWS) return false;
    switch (family_shown()) {
    case RANKING_FAMILY_TARGET:
    case RANKING_FAMILY_DOGFIGHT:
        // Ranks count from 1 and rows from 0, so rank 3 pulses row 2. A rank of 0, set when nobody
        // placed, gives -1 and matches no row.
        return ranking_batch_single && row == name_entry_work.name_entry_new_rank - 1;
    case RANKING_FAMILY_SHOT:
    case RANKING_FAMILY_BOWLING:
    case RANKING_FAMILY_GOLF:
        // Several rows can pulse here, one for each place the batch took; the -1 set at loading
        // keeps the others still.
        return name_entry_work.ranking_board_rows[row].batch_place > 0;
    default:
        return ranking_row_pulses(row);
    }
}

void ranking_board_rows_load(s32 category) {
    name_entry_work_record& w = name_entry_work;
    // Folding comes after the clamp, and the family, table and record size all follow from the
    // folded category, so they agree with each other.
    const s32 c = ranking_category_fold(std::clamp(category, 0, RANKING_CATEGORIES - 1));
    const ranking_family f = ranking_family_of(c);
    const rank_category_row& cat = rank_category[c];
    for (s32 r = 0; r < RANKING_ROWS; ++r) {
        ranking_board_row& row = w.ranking_board_rows[r];
        ranking_row_from_record(f, &row, cat.table + r * cat.record_size);
        // Set after the record is copied, so a freshly loaded row counts as not placed by the
        // batch.
        row.batch_place = -1;
    }
    // A category without an extra record returns null, and this step then leaves the extra row as
    // it is.
    if (const u8* extra = ranking_extra_row_of(c))
        ranking_row_from_record(f, &w.ranking_board_rows[RANKING_EXTRA_ROW], extra);
}

void ranking_board_load(s32 category, u32 flag) {
    name_entry_work_record& w = name_entry_work;
    // Narrower than in_selection: the option mode and other selection submodes take the longer
    // path below.
    if (main_mode == MD_SEL && sub_mode == SMD_SEL_NGC_MAIN) {
        // Only the stored records: nothing is entered.
        w.name_entry_timer = tick_rate * 100;
        ranking_board_rows_load(category);
        w.name_entry_mode = NAME_ENTRY_MODE_PARTY;
        ranking_board_category = s8(category);
        ranking_board_flags |= flag;
        return;
    }
    bitmap_request_group(BMP_RNK);
    w.name_entry_mode = NAME_ENTRY_MODE_PARTY;
    ranking_board_category = s8(category);
    // This path does not call ranking_board_rows_load itself; it only clears the batch marks, and
    // does so before the first player is served.
    for (s32 r = 0; r < RANKING_ROWS; ++r)
        w.ranking_board_rows[r].batch_place = -1;
    // Six blanks and the terminating zero, seven bytes in all.
    std::memcpy(w.name_entry_name, "      ", 7);
    ranking_entry_pending = 1;
    ranking_extra_pulse = 0;
    w.finished = 0;
    // Flags are added to those already set, so a flag of 0 clears nothing.
    ranking_board_flags |= flag;
    serve_first_player();
    // The name-entry test's scene made its own characters already.
    name_entry_apes_free();
    name_entry_apes_create();
    for (s32& s : name_entry_wheel.place_state)
        s = NAME_APE_PARKED;
    w.slot_timer = 0;
    // Keeps the second face step one ahead of the first, wrapping within six: step 5 is followed
    // by 0.
    ranking_face_step_b = (ranking_face_step_a + 1) % 6;
    // A batch that placed nobody has no name to enter: the board shows at
    // once, as it does when asked to.
    if (flag == 0 || name_entry_player < 0) {
        show_at_once();
    } else {
        name_entry_party_go(8);
    }
}

// Each creator binds its family to the matching draw function. The draw callback receives only a
// sprite, so the family has to be fixed by which function is installed.
s32 ranking_board_create_race(s32 c, u32 f) { return create(RANKING_FAMILY_RACE, c, f, ranking_board_draw_race); }
s32 ranking_board_create_target(s32 c, u32 f) { return create(RANKING_FAMILY_TARGET, c, f, ranking_board_draw_target); }
s32 ranking_board_create_bowling(s32 c, u32 f) { return create(RANKING_FAMILY_BOWLING, c, f, ranking_board_draw_bowling); }
s32 ranking_board_create_golf(s32 c, u32 f) { return create(RANKING_FAMILY_GOLF, c, f, ranking_board_draw_golf); }
s32 ranking_board_create_boat(s32 c, u32 f) { return create(RANKING_FAMILY_BOAT, c, f, ranking_board_draw_boat); }
s32 ranking_board_create_shot(s32 c, u32 f) { return create(RANKING_FAMILY_SHOT, c, f, ranking_board_draw_shot); }
s32 ranking_board_create_dogfight(s32 c, u32 f) { return create(RANKING_FAMILY_DOGFIGHT, c, f, ranking_board_draw_dogfight); }

void ranking_board_draw_race(sprite*) { board_draw(RANKING_FAMILY_RACE); }
void ranking_board_draw_target(sprite*) { board_draw(RANKING_FAMILY_TARGET); }
void ranking_board_draw_bowling(sprite*) { board_draw(RANKING_FAMILY_BOWLING); }
void ranking_board_draw_golf(sprite*) { board_draw(RANKING_FAMILY_GOLF); }
void ranking_board_draw_boat(sprite*) { board_draw(RANKING_FAMILY_BOAT); }
void ranking_board_draw_shot(sprite*) { board_draw(RANKING_FAMILY_SHOT); }
void ranking_board_draw_dogfight(sprite*) { board_draw(RANKING_FAMILY_DOGFIGHT); }

// These give entry_row the argument-free form that the entry_rows table calls.
void ranking_entry_row_race() { entry_row(RANKING_FAMILY_RACE); }
void ranking_entry_row_target() { entry_row(RANKING_FAMILY_TARGET); }
void ranking_entry_row_bowling() { entry_row(RANKING_FAMILY_BOWLING); }
void ranking_entry_row_golf() { entry_row(RANKING_FAMILY_GOLF); }
void ranking_entry_row_boat() { entry_row(RANKING_FAMILY_BOAT); }
void ranking_entry_row_shot() { entry_row(RANKING_FAMILY_SHOT); }
void ranking_entry_row_dogfight() { entry_row(RANKING_FAMILY_DOGFIGHT); }
