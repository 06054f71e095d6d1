// The challenge and story boards' painters.
#include "frontend/ranking_board_paint.h"

#include "core/mode/mode.h"
#include "core/os/frame_clock.h"
#include "core/os/language.h"
#include "core/util/game_names.h"
#include "core/util/game_text.h"
#include "frontend/ranking.h"
#include "frontend/ranking_paint.h"
#include "render/bitmap.h"
#include "render/sprite.h"
#include "render/sprite_quad.h"
#include "render/text.h"
#include "screens/screen_quad.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

// One row for each character and one column for each of the six animation steps. The values are
// picture indices within the BMP_COM group.
const u8 ranking_face_pictures[4][6] = {
    {16, 16, 89, 91, 91, 91},
    {32, 32, 47, 49, 49, 49},
    {71, 71, 85, 85, 85, 85},
    {51, 67, 68, 69, 69, 68},
};

namespace {

constexpr s32 LANGUAGE_JAPANESE = 5;
// The PICTURE_ indices are combined with the BMP_RNK group by rnk(), the game_world_icon_ ones
// with BMP_NML by hud(). The same number means a different picture in each group, as with 22 here.
constexpr u8 PICTURE_BAND = 11;
constexpr u8 PICTURE_CURSOR_SHEET = 22;
constexpr u8 PICTURE_BEGINNER_LABEL = 25;
constexpr u8 PICTURE_MASTER_LABEL = 26;
constexpr u8 PICTURE_ULTIMATE_LABEL = 27;
constexpr u8 game_world_icon_ad = 21;
constexpr u8 game_world_icon_be = 22;
constexpr u8 game_world_icon_ex = 23;
constexpr u8 game_world_icon_ma = 24;
constexpr u16 FLOOR_NONE = 0xffff;
// Each face uses two sprites whose ids are these bases plus the row: 22 to 27 and 52 to 57, where
// row 5 is the entry row.
constexpr s8 FACE_LOWER_ID = 22;
constexpr s8 FACE_UPPER_ID = 52;
constexpr u32 BLACK = 0x000000;
constexpr u32 YELLOW = 0xffff00;

// The main game's boards: one for each course, the master run and the
// Ultimate course, titled with the run's name.
const char* const challenge_formats[6] = {"%s MODE", "MODUS %s", "MODE %s",
                                          "MODO %s", "MOD. %s",  game_text<"%sレベル">};
// The order must follow the board numbers, since ranking_challenge_title indexes this with the
// board.
constexpr s32 challenge_runs[5] = {GAME_RUN_BEGINNER, GAME_RUN_ADVANCED, GAME_RUN_EXPERT,
                                   GAME_RUN_MASTER, GAME_RUN_ULTIMATE};
const char* const story_titles[6] = {
    "STORY MODE",       "Storymodus",
    "Mode Histoire",    "Modo Historia",
    "Modalit\xe0 storia", "\x83\x58\x83\x67\x81\x5b\x83\x8a\x81\x5b\x83\x82\x81\x5b\x83\x68",
};

u32 rnk(u8 index) {
    return u32(BMP_RNK) << 8 | index;
}
u32 hud(u8 index) {
    return u32(BMP_NML) << 8 | index;
}

s32 lang() {
    return std::clamp(language_index, 0, 5);
}

// The board's slide offset X and header band height B of the board phases.
struct board_slide {
    f32 x;
    f32 band;
};
board_slide slide() {
    const s32 phase = name_entry_work.name_entry_state;
    if (phase == 5 || phase == 19 || phase == 28 || phase == 39) {
        // With tick_rate 60, a timer of 70 gives d = 50, so the board stands at X = 140 and the
        // band at 0. X reaches 0 at d = 64 and the band stops at 47 from d = 66. Outside these
        // four phases both stay at their resting values.
        const s32 d = 2 * tick_rate - name_entry_work.name_entry_timer;
        return {f32(std::max(640 - 10 * d, 0)), f32(std::min(3 * d - 150, 47))};
    }
    return {0.0f, 47.0f};
}

f32 entry_y() {
    return language_index == LANGUAGE_JAPANESE ? 37.0f : 54.0f;
}
f32 heading_y() {
    // Headings sit 25 above the entry row in both layouts, so this and entry_y have to move
    // together.
    return language_index == LANGUAGE_JAPANESE ? 12.0f : 29.0f;
}

u32 pulse_if(bool on) {
    // An add colour of 0 leaves the drawing unbrightened, so callers can pass the result on
    // without a test.
    return on ? ranking_white_pulse(game_tick_counter) : 0;
}

// A value as at least `digits` digits, leading zeros drawn, 17 units apart.
// A value with more digits (a nine-digit Ultimate score on a seven-digit
// column) keeps every one of them, narrowed to the column's width.
void digits_draw(s32 value, s32 digits, f32 x, f32 y, f32 d, f32 depth_white, f32 depth_black,
                 u32 add) {
    char all[16];
    // Negative values are drawn as zeros. The buffer fits any s32, but digits must stay below 16
    // because it also sets the padded length.
    const s32 n = std::snprintf(all, sizeof all, "%0*d", digits, std::max(value, 0));
    // Nine digits in a seven-digit column are scaled by 7/9, and the step shrinks from 17 to about
    // 13.2, so the number still spans 7 * 17 = 119 units.
    const f32 narrow = n > digits ? f32(digits) / f32(n) : 1.0f;
    text_reset();
    text_set_scale(narrow, 1.0f);
    for (s32 i = 0; i < n; ++i) {
        const char s[2] = {all[i], 0};
        ranking_text_shadowed(FONT_RNK_NUM, x + 17.0f * narrow * f32(i), y, d, depth_white,
                              depth_black, add, s);
    }
}

void band_and_title(f32 band, const char* title, f32 depth_white, f32 depth_black, f32 dy) {
    sprite_quad q = screen_quad(rnk(PICTURE_BAND), 320.0f, band);
    q.depth = 9.0f;
    sprite_put_quad(&q);
    text_reset();
    text_set_font(FONT_ASC_24x24);
    text_set_flags(0xA0000000u);
    text_set_char_spacing(4.0f);
    text_set_align(4);
    // The black shadow goes first, 3 to the right and dy down, with its own depth; the yellow
    // title then follows at the exact position.
    text_set_color(BLACK);
    text_set_depth(depth_black);
    text_set_pos(323.0f, band + dy);
    text_draw_string(title);
    text_set_color(YELLOW);
    text_set_depth(depth_white);
    text_set_pos(320.0f, band);
    text_draw_string(title);
}

void label_quad(u32 picture, f32 x, f32 y, u32 add) {
    for (s32 copy = 0; copy < 2; ++copy) {
        sprite_quad q = screen_quad(picture, x + (copy == 0 ? 2.0f : 0.0f),
                                    y + (copy == 0 ? 2.0f : 0.0f));
        // Only the anchor bits are replaced, so x and y mean the left-top corner and the other
        // flags from screen_quad survive.
        q.flags = (q.flags & ~SPRQ_ANCHOR_MASK) | SPRQ_ANCHOR_LEFT_TOP;
        q.depth = copy == 0 ? 1.0f : 0.5f;
        q.colour = copy == 0 ? BLACK : 0xffffff;
        // Only the picture itself takes the add colour; its shadow stays black while the row
        // pulses.
        q.add_colour = copy == 0 ? 0 : add;
        sprite_put_quad(&q);
    }
}

void dash(f32 x, f32 y) {
    for (s32 copy = 0; copy < 2; ++copy) {
        const f32 o = copy == 0 ? 2.0f : 0.0f;
        sprite_quad q = screen_quad(rnk(PICTURE_CURSOR_SHEET), x + o, y + o);
        q.flags = (q.flags & ~SPRQ_ANCHOR_MASK) | SPRQ_ANCHOR_LEFT_TOP;
        q.depth = copy == 0 ? 2.0f : 1.0f;
        q.colour = copy == 0 ? BLACK : 0xffffff;
        // These texture bounds cut out the middle of three equal cells. The matching scale_x keeps
        // that cell at its own width instead of stretching it over the whole sheet's.
        q.u_left = 1.0f / 3.0f;
        q.u_right = 2.0f / 3.0f;
        q.scale_x = 1.0f / 3.0f;
        sprite_put_quad(&q);
    }
}

// The five challenge rows' columns, for a row at (X, Y).
void challenge_row(s32 i, f32 X) {
    const ranking_board_row& r = name_entry_work.ranking_board_rows[i];
    // Rows are 68 apart: 122, 190, 258, 326 and 394.
    const f32 Y = 122.0f + 68.0f * f32(i);
    ranking_row_band(i, X, Y);
    ranking_rank_draw(i, X + 36.0f, Y - 1.0f);
    ranking_name_draw(r.name, i, X + 119.0f, Y - 1.0f);
    ranking_floor_draw(r.floor_code, i, X + 341.0f, Y - 1.0f);
    digits_draw(r.score, 7, X + 407.0f, Y + 1.0f, 2.0f, 1.0f, 2.0f, pulse_if(ranking_row_pulses(i)));
    // The step counters are reduced to the six columns of ranking_face_pictures. The first is the
    // step drawn on top, the second the one beneath it.
    ranking_face_sprites(i, r.character, ranking_face_step_a % 6, ranking_face_step_b % 6,
                         X + 543.0f, Y - 4.0f);
}

// The story row's columns: the points' seven digits, the stages (three
// places) and the time's three pairs, the stages clear of the time and the
// time 24 inside the band's right end.
constexpr f32 STORY_POINTS_X = 280.0f;
// The seven points digits end at 280 + 7 * 17 = 399, which leaves 11 units before this column.
constexpr f32 STORY_STAGES_X = 410.0f;
constexpr f32 STORY_TIME_X = 488.0f;
// A pair of digits is 34 wide, leaving 13 for the colon. The last pair ends at 488 + 94 + 34 =
// 616, which gives the 24 units to the right end at 640.
constexpr f32 STORY_PAIR_STEP = 47.0f;

void story_time(s32 t, f32 X, f32 y, u32 add) {
    const ranking_story_time st = ranking_story_time_of(t);
    // The third pair counts frames from 0 to 59, not hundredths of a second.
    const s32 values[3] = {st.minutes, st.seconds, st.frames};
    const f32 at[3] = {STORY_TIME_X, STORY_TIME_X + STORY_PAIR_STEP,
                       STORY_TIME_X + 2.0f * STORY_PAIR_STEP};
    text_reset();
    for (s32 g = 0; g < 3; ++g) {
        // The % 10 keeps the tens a single digit character, so 125 minutes would be drawn as 25.
        char s[2] = {char('0' + values[g] / 10 % 10), 0};
        ranking_text_shadowed(FONT_RNK_NUM, X + at[g], y, 3.0f, 0.5f, 0.51f, add, s);
        s[0] = char('0' + values[g] % 10);
        ranking_text_shadowed(FONT_RNK_NUM, X + at[g] + 17.0f, y, 3.0f, 0.5f, 0.51f, add, s);
    }
    // The colons get their narrow scale only after all the digits are drawn, because a scale set
    // earlier would narrow the digits too.
    text_set_scale(0.66f, 1.1f);
    ranking_text_shadowed(FONT_ASC_24x24, X + at[1] - 15.0f, y, 3.0f, 0.5f, 0.51f, add, ":");
    ranking_text_shadowed(FONT_ASC_24x24, X + at[2] - 15.0f, y, 3.0f, 0.5f, 0.51f, add, ":");
}

void story_headings(f32 X, f32 y) {
    // The last three headings are placed relative to the column constants, so they follow when a
    // column is moved.
    ranking_heading_cell(false, 0, X + 36.0f, y);
    ranking_heading_cell(false, 1, X + 160.0f, y);
    ranking_heading_cell(false, 3, X + STORY_POINTS_X + 30.0f, y);
    ranking_heading_cell(true, 3, X + STORY_STAGES_X - 13.0f, y);
    ranking_heading_cell(true, 0, X + STORY_TIME_X + 37.0f, y);
}

// One story row's columns from a name, points, stages and time.
void story_columns(const char* name, s32 points, s32 stages, s32 time, f32 X, f32 Y, u32 add) {
    // The board rows and the entry row both draw through here, which keeps their columns aligned.
    text_reset();
    text_set_scale(1.083f, 1.083f);
    // Characters are placed one by one at a fixed 28 units, so a name keeps its spacing whatever
    // the letter widths. Drawing stops at the terminator or after six letters.
    for (s32 k = 0; k < 6 && name[k]; ++k) {
        const char s[2] = {name[k], 0};
        ranking_text_shadowed(FONT_ASC_24x24, X + 100.0f + 28.0f * f32(k), Y + 2.0f, 3.0f, 0.5f,
                              0.51f, add, s);
    }
    digits_draw(points, 7, X + STORY_POINTS_X, Y + 1.0f, 3.0f, 0.5f, 0.51f, add);
    char s[8];
    // The clamp keeps the text at three characters, so it fills the column's three places and no
    // more.
    std::snprintf(s, sizeof s, "%3d", std::clamp(stages, 0, 999));
    text_reset();
    ranking_text_shadowed(FONT_RNK_NUM, X + STORY_STAGES_X, Y + 1.0f, 3.0f, 0.5f, 0.51f, add, s);
    story_time(time, X, Y + 1.0f, add);
}

} // namespace

ranking_floor_label ranking_floor_label_of(u8 k, u16 code) {
    ranking_floor_label l{};
    // The none code must be caught first: its top digit is 0xf and its low bits would otherwise be
    // drawn as floor 1023.
    if (code == FLOOR_NONE) {
        l.dashes = true;
        return l;
    }
    l.number = true;
    // The top digit is the section added by ranking_floor_code; a plain floor number leaves it 0.
    const u32 top = code >> 12;
    switch (k) {
    case 4:
        l.picture = rnk(PICTURE_ULTIMATE_LABEL);
        l.label_at_x = true;
        break;
    case 3:
        l.picture = top ? hud(game_world_icon_ma) : rnk(PICTURE_ULTIMATE_LABEL);
        l.letter_e = top != 0;
        break;
    case 2:
        l.picture = top ? hud(game_world_icon_ma) : rnk(PICTURE_MASTER_LABEL);
        break;
    case 1:
        if (code < 301) {
            l.picture = rnk(PICTURE_BEGINNER_LABEL);
        } else {
            // Kind 1 knows the even sections and kind 0 the odd ones. Code 0x400c of kind 1 has
            // top digit 4, so it gets the game_world_icon_ad picture and the letter E. A section
            // not listed leaves the picture 0, and ranking_floor_draw then shows no label.
            l.letter_e = true;
            l.picture = top == 0x8   ? hud(game_world_icon_ma)
                        : top == 0x6 ? hud(game_world_icon_ex)
                        : top == 0x4 ? hud(game_world_icon_ad)
                        : top == 0x2 ? hud(game_world_icon_be)
                                     : 0;
        }
        break;
    case 0:
        // Plain floors of kind 0 carry no label at all, just the number.
        if (code < 301) break;
        l.picture = top == 0x5   ? hud(game_world_icon_ex)
                    : top == 0x3 ? hud(game_world_icon_ad)
                    : top == 0x1 ? hud(game_world_icon_be)
                                 : 0;
        break;
    default:
        break;
    }
    return l;
}

ranking_story_time ranking_story_time_of(s32 t) {
    // Negative times count as zero. A time of 324000 gives 90 minutes, 0 seconds and 0 frames.
    t = std::max(t, 0);
    return {t / 3600, t % 3600 / 60, t % 60};
}

void ranking_floor_draw(u16 code, s32 row, f32 x, f32 y) {
    // A negative row means the entry row, whose kind comes from the working record itself and not
    // from a board row.
    const u8 kind = row < 0 ? name_entry_work.course_kind
                            : name_entry_work.ranking_board_rows[std::min(row, RANKING_WORK_ROWS - 1)]
                                  .course_kind;
    const ranking_floor_label l = ranking_floor_label_of(kind, code);
    if (l.dashes) {
        dash(x + 3.0f, y);
        dash(x + 20.0f, y);
        return;
    }
    const s32 phase = name_entry_work.name_entry_state;
    const bool board_phase = phase == 5 || phase == 6 || phase == 28 || phase == 29;
    // Rows pulse only in these four board phases, and the entry row never does.
    const u32 add = pulse_if(board_phase && row >= 0 && ranking_row_pulses(row));
    if (l.picture) label_quad(l.picture, l.label_at_x ? x : x - 10.0f, y + 1.0f, add);
    if (l.letter_e) {
        text_reset();
        ranking_text_shadowed(FONT_ASC_12x12, x - 15.0f, y + 16.0f, 2.0f, 1.0f, 2.0f, add, "E");
    }
    char s[8];
    // The low ten bits hold the floor, so 0x400c prints 12. The width of 3 pads with spaces and
    // keeps the numbers right-aligned.
    std::snprintf(s, sizeof s, "%3d", code & 0x3ff);
    text_reset();
    text_set_font(FONT_RNK_NUM);
    text_set_add_color(add);
    text_set_color(BLACK);
    text_set_depth(2.0f);
    text_set_pos(x, y + 3.0f);
    text_draw_string(s);
    text_set_color(0xffffff);
    text_set_depth(1.0f);
    text_set_pos(x - 2.0f, y + 1.0f);
    text_draw_string(s);
}

void ranking_face_sprites(s32 row, s32 character, s32 step, s32 next, f32 x, f32 y) {
    const s32 c = std::clamp(character, 0, 3);
    step = std::clamp(step, 0, 5);
    next = std::clamp(next, 0, 5);
    constexpr f32 TO_RADIANS = 6.2831853f / 65536.0f;
    // The tick times 512 wraps at 65536, so the faces swing once every 128 ticks, up to 5120
    // either way. The angle depends on the tick alone, so all faces swing together.
    const s16 angle =
        s16(5120.0f * std::sin(f32((game_tick_counter * 512u) & 0xffff) * TO_RADIANS));
    for (s32 upper = 0; upper < 2; ++upper) {
        const s8 id = s8((upper ? FACE_UPPER_ID : FACE_LOWER_ID) + row);
        // The sprites persist between calls and are found again by id. The fixed settings are made
        // once, while picture, position, angle and alpha are refreshed on each call, so a row can
        // change its character without a new sprite.
        sprite* s = sprite_find(id);
        if (!s) {
            s = sprite_alloc();
            if (!s) continue; // no face this frame; the next call tries again
            s->id = id;
            s->kind = SPRITE_KIND_BITMAP;
            s->flags |= 0x1000000;
            s->align = 0;
            s->scale_x = 0.5f;
            s->scale_y = 0.328125f;
            s->depth = upper ? 1.0f : 2.0f;
            char label[16];
            std::snprintf(label, sizeof label, "face %c %d", upper ? 'B' : 'A', row);
            sprite_set_text(s, label);
        }
        s->bitmap_id = u16(u32(BMP_COM) << 8 | ranking_face_pictures[c][upper ? step : next]);
        s->x = x;
        s->y = y;
        s->angle = angle;
        // The upper sprite fades from 1.0 to 0.1 over ten ticks and then starts again, letting the
        // opaque lower one with the next step show through.
        s->alpha = upper ? 1.0f - f32(game_tick_counter % 10) / 10.0f : 1.0f;
    }
}

void ranking_face_sprites_kill() {
    // Covers the five board rows and row 5, the face of the entry row; the range must match the
    // rows passed to ranking_face_sprites.
    for (s32 row = 0; row <= 5; ++row) {
        sprite_kill(s8(FACE_LOWER_ID + row));
        sprite_kill(s8(FACE_UPPER_ID + row));
    }
}

const char* ranking_challenge_title(s32 board, s32 language) {
    static char titles[6][5][64];
    board = std::clamp(board, 0, 4);
    language = std::clamp(language, 0, 5);
    char* t = titles[language][board];
    // Each title is formatted on first use and kept in the static table, where a zero first byte
    // means not built yet. The returned pointer stays valid and belongs to this function, so
    // callers must not free it.
    if (!*t)
        std::snprintf(t, sizeof titles[0][0], challenge_formats[language],
                      game_run_caps(challenge_runs[board], language));
    return t;
}

void ranking_challenge_title_draw() {
    const s32 board = name_entry_board_choose();
    band_and_title(slide().band, ranking_challenge_title(board, lang()), 0.5f, 0.51f, 3.0f);
}

void ranking_challenge_rows_draw() {
    // Headings and rows all take the same X, so the whole table slides in as one piece.
    const f32 X = slide().x;
    ranking_headings(X + 41.0f, X + 188.0f, X + 538.0f, 91.0f);
    ranking_heading_cell(false, 4, X + 332.0f, 91.0f);
    ranking_heading_cell(false, 3, X + 429.0f, 91.0f);
    for (s32 i = 0; i < RANKING_BOARD_ROWS; ++i)
        challenge_row(i, X);
}

void ranking_challenge_entry_draw() {
    const name_entry_work_record& w = name_entry_work;
    // The entry row slides by ranking_board_slide_x and not by slide(), so its movement is
    // separate from the table's.
    const f32 X = f32(ranking_board_slide_x());
    const f32 Y = entry_y();
    const f32 h = heading_y();
    ranking_headings(X + 41.0f, X + 188.0f, X + 538.0f, h);
    ranking_heading_cell(false, 4, X + 332.0f, h);
    ranking_heading_cell(false, 3, X + 429.0f, h);
    ranking_row_band(-1, X, Y);
    char s[8];
    std::snprintf(s, sizeof s, "%d", w.name_entry_new_rank);
    text_reset();
    ranking_text_shadowed(FONT_MINI_RNK, X + 36.0f, Y, 3.0f, 0.5f, 0.51f, 0, s);
    ranking_name_draw(w.name_entry_name, -1, X + 119.0f, Y);
    ranking_floor_draw(w.floor_code, -1, X + 341.0f, Y);
    digits_draw(w.score, 7, X + 407.0f, Y + 1.0f, 3.0f, 0.5f, 0.51f, 0);
    // Row 5 gives the entry face its own sprite ids, 27 and 57, clear of the faces in board rows 0
    // to 4.
    ranking_face_sprites(5, w.character, ranking_face_step_a % 6, ranking_face_step_b % 6,
                         X + 543.0f, Y - 5.0f);
    ranking_help_band();
}

void ranking_story_board_draw() {
    const board_slide b = slide();
    band_and_title(b.band, story_titles[lang()], 0.04f, 0.05f, 0.0f);
    story_headings(b.x, 91.0f);
    for (s32 i = 0; i < RANKING_BOARD_ROWS; ++i) {
        const ranking_board_row& r = name_entry_work.ranking_board_rows[i];
        const f32 Y = 122.0f + 68.0f * f32(i);
        const u32 add = pulse_if(ranking_row_pulses(i));
        ranking_row_band(i, b.x, Y);
        ranking_rank_draw(i, b.x + 24.0f, Y - 1.0f);
        // Story rows travel in the same struct as challenge rows: score holds the points,
        // second_value the stages and time the play time.
        story_columns(r.name, r.score, r.second_value, r.time, b.x, Y, add);
    }
}

void ranking_story_entry_draw() {
    const name_entry_work_record& w = name_entry_work;
    const f32 X = f32(ranking_board_slide_x());
    const f32 Y = entry_y();
    story_headings(X, heading_y());
    ranking_row_band(-1, X, Y);
    char s[8];
    std::snprintf(s, sizeof s, "%d", w.name_entry_new_rank);
    text_reset();
    ranking_text_shadowed(FONT_MINI_RNK, X + 24.0f, Y, 3.0f, 0.5f, 0.51f, 0, s);
    // The name being typed comes straight from the working record, and the add colour 0 keeps this
    // row from pulsing.
    story_columns(w.name_entry_name, w.score, w.stages, w.play_time, X, Y, 0);
    ranking_help_band();
}
