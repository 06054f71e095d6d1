// The board sprites of the challenge boards and of the story board (id 101,
// "RANK"): the band and the label; the rows are painted by the board
// painters.
#include "core/os/frame_clock.h"
#include "core/os/language.h"
#include "frontend/ranking.h"
#include "render/bitmap.h"
#include "render/sprite.h"
#include "screens/screen_quad.h"

#include <cstring>

s32 ranking_face_step_a;
s32 ranking_face_step_b;

namespace {

// The band picture of each board (bitmap group 4), and the label sheet whose
// fifths name the boards.
const u8 board_band_pictures[RANKING_BOARDS] = {3, 2, 4, 5, 6};
constexpr u8 BOARD_LABEL_SHEET = 30;
constexpr s32 FACE_STEPS = 7;
constexpr s32 FACE_STEP_TICKS = 10;
constexpr s32 LANGUAGE_GERMAN = 1;

s32 board_shown;

u32 rnk_bitmap(u8 index) {
    return u32(BMP_RNK) << 8 | index;
}

void ranking_board_sprite_main(u8*, sprite*) {
    if (game_tick_counter % FACE_STEP_TICKS != 0) return;
    ranking_face_step_a = (ranking_face_step_a + 1) % FACE_STEPS;
    ranking_face_step_b = (ranking_face_step_b + 1) % FACE_STEPS;
}

void ranking_board_sprite_draw(sprite* s) {
    const u32 band = rnk_bitmap(board_band_pictures[board_shown]);
    sprite_quad q = screen_quad(band, 320, 20, s);
    sprite_put_quad(&q);
    q = screen_quad(band, 320, 440, s);
    sprite_put_quad(&q);
    sprite_wide_begin(320);
    sprite_quad label = screen_quad(rnk_bitmap(BOARD_LABEL_SHEET),
                                    language_index == LANGUAGE_GERMAN ? 400.0f : 390.0f, 28, s);
    label.flags = (label.flags & ~SPRQ_ANCHOR_MASK) | SPRQ_ANCHOR_LEFT_TOP;
    label.v_top = f32(board_shown) / 5.0f;
    label.v_bottom = f32(board_shown + 1) / 5.0f;
    label.scale_y = 0.2f;
    sprite_put_quad(&label);
    ranking_challenge_rows_draw();
    sprite_wide_end();
}

void story_sprite_main(u8*, sprite*) {}

void story_sprite_draw(sprite*) {
    ranking_story_board_draw();
}

} // namespace

sprite* ranking_board_sprite_alloc(void (*main)(u8*, sprite*), void (*draw)(sprite*)) {
    sprite* s = sprite_alloc();
    if (!s) return nullptr;
    s->id = RANKING_SPRITE_ID;
    s->kind = SPRITE_KIND_PICTURE;
    s->depth = 1.0f;
    s->main = main;
    s->draw = draw;
    sprite_set_text(s, "RANK");
    return s;
}


void ranking_board_sprite(s32 board) {
    if (board < 0 || board >= RANKING_BOARDS) board = 0;
    sprite_kill(RANKING_SPRITE_ID);
    for (s32 r = 0; r < RANKING_ROWS; ++r) {
        ranking_board_row& row = name_entry_work.ranking_board_rows[r];
        const ranking_entry& e = ranking_boards[board][r];
        std::memset(row.name, 0, sizeof row.name);
        std::memcpy(row.name, e.name, sizeof e.name);
        row.score = s32(e.score);
        row.floor_code = e.floor_code;
        row.course_kind = e.course_kind;
        row.character = s32(e.character);
    }
    board_shown = board;
    ranking_board_sprite_alloc(ranking_board_sprite_main, ranking_board_sprite_draw);
}

void ranking_story_board_sprite() {
    sprite_kill(RANKING_SPRITE_ID);
    for (s32 r = 0; r < RANKING_ROWS; ++r) {
        ranking_board_row& row = name_entry_work.ranking_board_rows[r];
        const ranking_story_row& e = ranking_story_rows[r];
        std::memset(row.name, 0, sizeof row.name);
        std::memcpy(row.name, e.name, sizeof e.name);
        row.score = s32(e.points);
        row.time = s32(e.play_time);
        row.second_value = s32(e.stages);
    }
    ranking_board_sprite_alloc(story_sprite_main, story_sprite_draw);
}
