/*
 * Runs a course ranking board kept in one global record, as a state machine stepped by the board's
 * own sprite. ranking_board_show fills the row pointers and sets the opening state; board_main
 * then calls ranking_board_step once a tick, which moves the state on and eases width, opacity and
 * row positions towards their targets while seven pieces fall and bounce. board_draw reads the
 * same record. Hiding turns the targets back, and once the motion has settled the record is reset,
 * which clears shown and so ends the sprite.
 */
#include "screens/ranking_board.h"

#include "core/math/math_angle.h"
#include "core/mode/mode.h"
#include "core/os/game_rand.h"
#include "render/bitmap.h"
#include "render/sprite.h"
#include "render/text.h"

#include <cmath>
#include <cstdio>

ranking_board_record ranking_board;
ranking_board_source_hooks ranking_board_sources;

namespace {

constexpr s8 BOARD_SPRITE = 101;
constexpr s32 FIRST_WAIT = 90;
constexpr s32 ROW_DELAY = 12;
// Distance a row moves per tick: 740 to 0 takes 35 ticks and 0 to -562 takes 27, the last step
// being cut short by approach.
constexpr f32 ROW_SPEED = 21.333334f;
constexpr s32 WIDTH_SPEED = 21;
constexpr f32 ALPHA_SPEED = 0.033333335f;
constexpr s32 OPEN_WIDTH = 640;

struct course_look {
    u8 first[3], second[3];
    char letter;
    u16 band;
};
constexpr course_look course_table[3] = {
    {{0, 171, 40}, {179, 230, 191}, '0', 0x403},
    {{0, 86, 228}, {179, 205, 247}, '1', 0x402},
    {{255, 163, 36}, {255, 228, 190}, '2', 0x404},
};

// Lands exactly on the target instead of overshooting, because step_rows and the settling test
// compare positions with ==.
f32 approach(f32 v, f32 target, f32 step) {
    if (v < target) return v + step > target ? target : v + step;
    if (v > target) return v - step < target ? target : v - step;
    return v;
}

f32 random_fraction() {
    return f32(game_rand() & 0x7FFF) / 32768.0f;
}

void start_pieces() {
    for (s32 i = 0; i < 7; ++i) {
        ranking_board_piece& p = ranking_board.pieces[i];
        // One fraction sets both height and speed, so a piece that starts higher also starts
        // faster: 0 gives y -32 at speed 0, 0.5 gives y -96 at speed 8.
        const f32 r = random_fraction();
        p.picture = u16(0x405 + i % 3);
        p.angle = s16(game_rand() & 0x7FFF);
        p.spin = s16(s32(game_rand() & 0x3FFF) - 8191);
        p.x = 60.0f + 86.0f * f32(i);
        p.y = -32.0f - 128.0f * r;
        p.floor_y = 440.0f;
        p.fall_speed = 16.0f * r;
    }
    ranking_board.pieces_started = 1;
}

void step_pieces() {
    for (ranking_board_piece& p : ranking_board.pieces) {
        p.fall_speed += 0.512f;
        p.y += p.fall_speed;
        p.spin = s16(p.spin - p.spin / 32);
        p.angle = s16(p.angle + p.spin);
        // On the floor a downward speed becomes a rebound of 0.3 to 0.6 of itself, as the sine
        // lies between -1 and 1. The angle shrinks by a sixteenth, 160 to 150, and by single units
        // once that division would give 0.
        if (p.y > p.floor_y) {
            p.y = p.floor_y;
            if (p.fall_speed > 0.0f)
                p.fall_speed *= -0.15f * (3.0f - ang_sin(u16(p.angle + 16384)));
            if (p.angle > 15 || p.angle < -15)
                p.angle = s16(p.angle - p.angle / 16);
            else if (p.angle != 0)
                p.angle = s16(p.angle + (p.angle > 0 ? -1 : 1));
            p.spin = s16(p.spin / 4 - p.angle / 16);
        }
    }
}

void step_rows() {
    for (s32 i = 0; i < RB_ROWS; ++i) {
        ranking_board_line& r = ranking_board.rows[i];
        if (!r.score_row) continue;
        if (r.delay > 0) {
            --r.delay;
            continue;
        }
        // A waiting replacement forces the row out first. At ROW_OUT the data is exchanged and the
        // row jumps to ROW_IN; without clearing the next pointers it would leave again.
        if (r.next_score_row) r.target_x = RANKING_BOARD_ROW_OUT;
        r.x = approach(r.x, r.target_x, ROW_SPEED);
        if (r.x == RANKING_BOARD_ROW_OUT && r.next_score_row) {
            r.x = RANKING_BOARD_ROW_IN;
            r.target_x = 0.0f;
            r.rank_row = r.next_rank_row;
            r.score_row = r.next_score_row;
            r.next_rank_row = nullptr;
            r.next_score_row = nullptr;
        }
    }
}

bool rows_moving() {
    // Rows with no score are left out because step_rows does not move them; counting them could
    // keep a closed board from resetting.
    for (const ranking_board_line& r : ranking_board.rows)
        if (r.score_row && r.x != r.target_x) return true;
    return false;
}

void board_main(u8* status, sprite*) {
    ranking_board_step();
    // Read after the step, so the tick that resets the record also ends the sprite.
    if (!ranking_board.shown) *status = 0;
}

void board_draw(sprite*) {
    const ranking_board_record& b = ranking_board;
    if (b.width <= 0 && b.alpha <= 0.0f) return;
    const s32 course = b.course_letter >= '0' && b.course_letter <= '2' ? b.course_letter - '0' : 0;
    ranking_board_frame_draw(course_table[course].band, course, b.alpha);
    ranking_board_paint_rows();
}

} // namespace

void ranking_board_reset() {
    ranking_board = {};
}

void ranking_board_show(s32 course) {
    if (course < 0 || course > 2) return;
    ranking_board_record& b = ranking_board;
    const bool was_shown = b.shown;
    if (!was_shown) {
        // A board hidden at once may still have its sprite until that sprite's next step; removing
        // it here prevents two of them from stepping one record.
        sprite_kill(BOARD_SPRITE);
        if (sprite* s = sprite_alloc()) {
            s->kind = SPRITE_KIND_BITMAP;
            s->id = BOARD_SPRITE;
            s->main = board_main;
            s->draw = board_draw;
            s->depth = 5.0f;
            sprite_set_text(s, "RANKING");
        }
    }
    b.shown = 1;
    b.state = RB_OPENING;
    const course_look& look = course_table[course];
    for (s32 c = 0; c < 3; ++c) {
        b.target_colour[0][c] = look.first[c];
        b.target_colour[1][c] = look.second[c];
    }
    b.course_letter = look.letter;
    b.no_wait = main_mode == MD_OPTION ? 1 : 0;
    const ranking_board_source_hooks& from = ranking_board_sources;
    // The rows keep pointers into these arrays, not copies, so a source must return at least
    // RB_ROWS entries that outlive their time on the board.
    const score_rank_entry* scores =
        from.score_rank_block_get ? from.score_rank_block_get(course, nullptr) : nullptr;
    const ranking_entry* ranks = from.ranking_get ? from.ranking_get(course, nullptr) : nullptr;
    for (s32 i = 0; i < RB_ROWS; ++i) {
        ranking_board_line& r = b.rows[i];
        r.delay = ROW_DELAY * i;
        const ranking_entry* rank = ranks ? &ranks[i] : nullptr;
        const score_rank_entry* score = scores ? &scores[i] : nullptr;
        // A new board parks its rows at ROW_IN with no movement due. On an open board an empty row
        // takes its data directly, while a filled one queues it so that the old result slides out
        // first.
        if (!was_shown) {
            r.rank_row = rank;
            r.score_row = score;
            r.next_rank_row = nullptr;
            r.next_score_row = nullptr;
            r.x = r.target_x = RANKING_BOARD_ROW_IN;
        } else if (!r.score_row) {
            r.rank_row = rank;
            r.score_row = score;
        } else {
            r.next_rank_row = rank;
            r.next_score_row = score;
        }
    }
}

void ranking_board_hide(s32 now) {
    if (!ranking_board.shown) return;
    if (now)
        ranking_board.shown = 0;
    else
        ranking_board.state = RB_CLOSING;
}

// Leaves the state alone. Rows resting at ROW_OUT are ready for a later ranking_board_show, whose
// queued data step_rows can then bring in.
void ranking_board_slide_out() {
    for (s32 i = 0; i < RB_ROWS; ++i) {
        ranking_board_line& r = ranking_board.rows[i];
        r.target_x = RANKING_BOARD_ROW_OUT;
        r.delay = ROW_DELAY * i;
    }
}

void ranking_board_step() {
    ranking_board_record& b = ranking_board;
    switch (b.state) {
    case RB_OPENING:
        if (b.width == 0) {
            b.state = b.no_wait ? RB_START : RB_FIRST_WAIT;
            b.wait = FIRST_WAIT;
            for (auto& c : b.colour[0])
                c = 512.0f;
        } else {
            b.state = RB_START;
        }
        b.target_width = OPEN_WIDTH;
        break;
    case RB_FIRST_WAIT:
        // The count runs from 90 to below zero, so this state lasts 91 ticks.
        if (--b.wait < 0) b.state = RB_START;
        break;
    case RB_START:
        // pieces_started stays set until the reset, so a course swap goes straight on to the rows.
        if (!b.pieces_started) {
            start_pieces();
            b.state = RB_ONE_TICK;
            b.wait = 0;
        } else {
            b.state = RB_ROWS_IN;
        }
        b.target_alpha = 1.0f;
        break;
    case RB_ONE_TICK:
        if (--b.wait < 0) b.state = RB_ROWS_IN;
        break;
    case RB_ROWS_IN:
        b.state = RB_OPEN;
        for (s32 i = 0; i < RB_ROWS; ++i)
            if (b.rows[i].x == RANKING_BOARD_ROW_IN) {
                b.rows[i].delay = ROW_DELAY * i;
                b.rows[i].target_x = 0.0f;
            }
        break;
    case RB_CLOSING:
        b.state = RB_IDLE;
        b.target_width = 0;
        b.target_alpha = 0.0f;
        for (s32 i = 0; i < RB_ROWS; ++i) {
            ranking_board_line& r = b.rows[i];
            r.target_x = RANKING_BOARD_ROW_OUT;
            // Dropping the queued data keeps step_rows from bringing in another course during the
            // close.
            r.next_rank_row = nullptr;
            r.next_score_row = nullptr;
            if (r.x == 0.0f && r.delay == 0) r.delay = ROW_DELAY * i;
        }
        break;
    default:
        break;
    }
    if (b.pieces_started) step_pieces();
    b.alpha = approach(b.alpha, b.target_alpha, ALPHA_SPEED);
    b.width = s32(approach(f32(b.width), f32(b.target_width), f32(WIDTH_SPEED)));
    step_rows();
    for (s32 k = 0; k < 2; ++k)
        for (s32 c = 0; c < 3; ++c)
            b.colour[k][c] += (b.target_colour[k][c] - b.colour[k][c]) * 0.045f;
    ++b.frame_counter;
    // Closing lasts as long as its slowest part: from rest, row 4 waits 48 ticks and slides for
    // 27, so the reset comes on the 75th step.
    if (b.state == RB_IDLE && b.width == 0 && b.alpha == b.target_alpha && !rows_moving()) {
        const u8 shown = b.shown;
        ranking_board_reset();
        // The sprite ends at its step when shown is cleared.
        (void)shown;
    }
}

// The replay banner subtracts this from 640 to stay left of the board.
s32 ranking_board_width() {
    return ranking_board.width;
}
