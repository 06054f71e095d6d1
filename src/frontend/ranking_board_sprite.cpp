// The board sprites of the challenge boards and of the story board (id 101,
// "RANK"): the band and the label; the rows are painted by the board
// painters.
#include "core/os/frame_clock.h"
#include "frontend/ranking.h"
#include "render/bitmap.h"
#include "render/sprite.h"
#include "screens/ranking_board.h"

#include <cstring>

s32 ranking_face_step_a;
s32 ranking_face_step_b;

namespace {

// The band picture of each board (bitmap group 4), and the label sheet whose
// fifths name the boards.
const u8 board_band_pictures[RANKING_BOARDS] = {3, 2, 4, 5, 6};
constexpr s32 FACE_STEPS = 7;
constexpr s32 FACE_STEP_TICKS = 10;

s32 board_shown;

u32 rnk_bitmap(u8 index) {
    return u32(BMP_RNK) << 8 | index;
}

void ranking_board_sprite_main(u8*, sprite*) {
    if (game_tick_counter % FACE_STEP_TICKS != 0) return;
    ranking_face_step_a = (ranking_face_step_a + 1) % FACE_STEPS;
    ranking_face_step_b = (ranking_face_step_b + 1) % FACE_STEPS;
}

// The course boards wear the attract board's frame: the bands, the
// "COURSE" tab and the board's name on its band.
void ranking_board_sprite_draw(sprite*) {
    ranking_board_frame_draw(rnk_bitmap(board_band_pictures[board_shown]), board_shown, 1.0f);
    sprite_wide_begin(320);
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
