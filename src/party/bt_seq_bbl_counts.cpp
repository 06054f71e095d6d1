// Baseball steps that show the state of the game: the line score (29, 44),
// the count board with its strike, ball and out call-outs (31-34), the
// one-picture call-outs (30, 35-40), the status board (41, 43) and the small
// final score (42).
#include "core/os/language.h"
#include "party/bt_seq_bbl.h"
#include "party/bt_seq_steps.h"
#include "party/bt_sound.h"

namespace {

constexpr s32 MARK = 91;
constexpr s32 LINE_FIRST = 65;
constexpr s32 LINE_LAST = 116;

bool japanese() {
    return language_index == BT_LANG_JA;
}

// --- Step 29 and 44: the line score -------------------------------------------------

// Where each sprite of the score rows stands: its column and side, in the
// order the start made them.
struct line_cell {
    s8 column;
    s8 side;
};
line_cell line_cells[LINE_LAST - LINE_FIRST + 1];
s32 line_cell_count;

bool line_add(bt_seq_state_t& s, s32 picture, u8 align, s32 column, s32 side) {
    const s32 slot = LINE_FIRST + line_cell_count;
    if (slot > LINE_LAST || !bt_seq_alloc(slot, 1)) return false;
    sprite* sp = bt_seq_slot(s, slot);
    bt_seq_show(s, sp, picture);
    bt_seq_set_align(sp, align);
    line_cells[line_cell_count++] = {s8(column), s8(side)};
    return true;
}

s32 runs_of(const bt_seq_state_t& s, s32 column, s32 side) {
    const s32 r = s.scores[column][side];
    return r > 99 ? 99 : r;
}

bool batted(const bt_seq_state_t& s, s32 column, s32 side) {
    return column >= 0 && column <= 12 && s.scores[column][side] >= 0;
}

void step_linescore_start(bt_seq_state_t& s) {
    bt_seq_linescore_create(s);
}

void step_linescore_out_start(bt_seq_state_t& s) {
    s.current_timer = 160;
}

bool step_linescore_out_frame(bt_seq_state_t& s) {
    const f32 r = f32(160 - s.current_timer);
    bt_seq_linescore_place(s, 320.0f, 360.0f + 0.00875f * r * r);
    if (s.current_timer > 0) return true;
    bt_seq_slots_free(50, 67);
    return false;
}

// --- Steps 30 and 35-40: call-outs ---------------------------------------------------

void callout(bt_seq_state_t& s, s32 picture, f32 y, f32 scale, s32 timer) {
    if (!bt_seq_alloc_front(1)) return;
    bt_seq_show(s, bt_seq_slot(s, 0), picture);
    bt_seq_set_pos(bt_seq_slot(s, 0), 320.0f, y);
    bt_seq_set_scale(bt_seq_slot(s, 0), scale, scale);
    s.current_timer = timer;
}

void step_rise_start(bt_seq_state_t& s) {
    callout(s, 79, 640.0f, 1.0f, 160);
}

bool step_rise_frame(bt_seq_state_t& s) {
    static const s32 lengths[] = {40, 80, 80, 40, 80};
    const s32 t = s.current_timer;
    sprite* c = bt_seq_slot(s, 0);
    switch (s.current_phase) {
    case 0: {
        const f32 k = 1.0f - f32(t) / 160.0f;
        bt_seq_set_pos(c, 320.0f, 240.0f + 0.0046875f * f32(t * t));
        bt_seq_set_scale(c, k, k);
        if (t == 0) bt_se(0);
        break;
    }
    case 2:
        bt_seq_flash_up(c, t);
        break;
    case 3:
        bt_seq_flash_down(c, t);
        break;
    case 5:
        bt_seq_set_alpha(c, f32(t) / 80.0f);
        if (t == 0) {
            bt_seq_slots_free(0, 1);
            return false;
        }
        break;
    default:
        break;
    }
    if (t > 0) return true;
    return bt_seq_next_phase(s, lengths, 5);
}

void step_count_board_start(bt_seq_state_t& s) {
    if (!bt_seq_alloc(6, 8)) return;
    bt_seq_show(s, bt_seq_slot(s, 6), japanese() ? 54 : 27);
    for (s32 i = 7; i <= 13; ++i)
        bt_seq_show(s, bt_seq_slot(s, i), i <= 8 ? 56 : i <= 11 ? 55 : 57);
    for (s32 i = 6; i <= 13; ++i)
        bt_seq_set_squeeze(bt_seq_slot(s, i), 96);
    bt_seq_count_place(s, 32.0f, 410.0f, -1);
    s.current_step = 0;
}

constexpr s32 FULL_COUNT[3] = {3, 4, 3};

void step_count_start(bt_seq_state_t& s) {
    static const s32 pictures[3] = {136, 118, 126};
    callout(s, pictures[s.current_step - 32], 200.0f, 0.0f, 80);
}

bool step_count_frame(bt_seq_state_t& s) {
    static const s32 lengths[] = {240, 160, 80, 80, 640};
    const s32 t = s.current_timer;
    const s32 r = s.current_step - 32;
    sprite* c = bt_seq_slot(s, 0);
    switch (s.current_phase) {
    case 0:
        bt_seq_set_scale(c, bt_seq_grow(t), bt_seq_grow(t));
        if (t > 0) return true;
        if (r == 0) bt_se(s.counts[0] < 2 ? 1 : 2);
        if (r == 1) bt_se(5);
        if (r == 2) {
            bt_se(s.counts[0] < 3 ? 7 : 4);
            s.counts[0] = s.counts[1] = 0;
        }
        if (r < 2 && s.counts[r] == FULL_COUNT[r] - 1) {
            // The completing strike or ball has no lamp of its own to blink.
            s.current_timer = 40;
            s.current_phase = 1;
            return true;
        }
        break;
    case 1:
        bt_seq_count_place(s, 32.0f, 410.0f, (t / 40) % 2 == 1 ? r : -1);
        if (t == 0) ++s.counts[r];
        break;
    case 2:
        bt_seq_count_place(s, 32.0f, 410.0f, -1);
        if (t > 0) return true;
        if (s.counts[r] < FULL_COUNT[r]) {
            bt_seq_slots_free(0, 1);
            return false;
        }
        if (r == 2 && bt_baseball_game_end_query && bt_baseball_game_end_query(&s) != 0) {
            bt_seq_slots_free(0, 1);
            return false;
        }
        if (r == 0) {
            bt_seq_step_start_b(&s, 34);
            return false;
        }
        break;
    case 3:
        if (c) c->scale_y = bt_seq_shrink(t);
        if (t == 0) bt_seq_show(s, c, r == 1 ? (japanese() ? 123 : 4) : 121);
        break;
    case 4:
        if (c) c->scale_y = bt_seq_grow(t);
        if (t == 0) bt_se(r == 1 ? (japanese() ? 6 : 75) : 17);
        break;
    default:
        if (t == 0) {
            bt_seq_slots_free(0, 1);
            return false;
        }
    }
    if (t > 0) return true;
    return bt_seq_next_phase(s, lengths, 5);
}

void step_grow_start(bt_seq_state_t& s) {
    callout(s, 122, 384.0f, 0.0f, 80);
}

bool step_grow_frame(bt_seq_state_t& s) {
    const s32 t = s.current_timer;
    if (s.current_phase == 0) {
        bt_seq_set_scale(bt_seq_slot(s, 0), bt_seq_grow(t), bt_seq_grow(t));
        if (t > 0) return true;
        bt_se(14);
        s.current_timer = 640;
        s.current_phase = 1;
        return true;
    }
    if (t > 0) return true;
    bt_seq_slots_free(0, 1);
    return false;
}

void step_flash_start(bt_seq_state_t& s) {
    callout(s, s.current_step - 35, 384.0f, 0.0f, 80);
}

bool step_flash_frame(bt_seq_state_t& s) {
    static const s32 lengths[] = {80, 80, 640};
    static const s32 sounds[3] = {9, 11, 13};
    const s32 t = s.current_timer;
    sprite* c = bt_seq_slot(s, 0);
    switch (s.current_phase) {
    case 0:
        bt_seq_set_scale(c, bt_seq_grow(t), bt_seq_grow(t));
        if (t == 0) bt_se(sounds[s.current_step - 36]);
        break;
    case 1:
        bt_seq_flash_up(c, t);
        break;
    case 2:
        bt_seq_flash_down(c, t);
        break;
    default:
        if (t == 0) {
            bt_seq_slots_free(0, 1);
            return false;
        }
    }
    if (t > 0) return true;
    return bt_seq_next_phase(s, lengths, 3);
}

void step_stay_start(bt_seq_state_t& s) {
    callout(s, 124, 512.0f, 0.0f, 160);
}

bool step_stay_frame(bt_seq_state_t& s) {
    static const s32 lengths[] = {40, 80, 80};
    const s32 t = s.current_timer;
    sprite* c = bt_seq_slot(s, 0);
    switch (s.current_phase) {
    case 0: {
        const f32 k = 1.0f - f32(t) / 160.0f;
        bt_seq_set_pos(c, 320.0f, 384.0f + 0.005f * f32(t * t));
        bt_seq_set_scale(c, k, k);
        if (t == 0) bt_se(16);
        break;
    }
    case 2:
        bt_seq_flash_up(c, t);
        break;
    case 3:
        bt_seq_flash_down(c, t);
        if (t == 0) return false;
        break;
    default:
        break;
    }
    if (t > 0) return true;
    return bt_seq_next_phase(s, lengths, 3);
}

void step_lift_start(bt_seq_state_t& s) {
    s.current_timer = 80;
}

bool step_lift_frame(bt_seq_state_t& s) {
    const s32 t = s.current_timer;
    if (sprite* c = bt_seq_slot(s, 0)) c->y = 240.0f + 0.0225f * f32(t * t);
    return t > 0;
}

// --- Steps 41, 43 and 42: the status board and the final score --------------------

void total_digits(bt_seq_state_t& s, s32 k, s32 first) {
    const s32 v = bt_seq_total(s, k);
    bt_seq_show(s, bt_seq_slot(s, first + 2 * k), 58 + v % 10);
    bt_seq_show(s, bt_seq_slot(s, first + 2 * k + 1), 58 + v / 10);
}

void step_status_start(bt_seq_state_t& s) {
    const s32 inning = bt_seq_bounded(s.inning, 1, 12);
    const bool wide = inning >= 10;
    if (!bt_seq_alloc(18, wide ? 15 : 14)) return;
    const bool top = s.side_flag != 0;
    for (s32 k = 0; k < 2; ++k)
        total_digits(s, k, 18);
    // Both totals in one size, each under its own team's tag, team 0 on the
    // left whoever bats: totals of two sizes, and tags that change places
    // with the half, read as the wrong team's score. The half's arrow says
    // who bats.
    static const f32 centre_x[2] = {470.0f, 570.0f};
    for (s32 k = 0; k < 2; ++k) {
        bt_seq_set_pos(bt_seq_slot(s, 18 + 2 * k), centre_x[k] + 13.0f, 414.0f);
        bt_seq_set_pos(bt_seq_slot(s, 19 + 2 * k), centre_x[k] - 13.0f, 414.0f);
        bt_seq_set_scale(bt_seq_slot(s, 18 + 2 * k), 0.6f, 0.6f);
        bt_seq_set_scale(bt_seq_slot(s, 19 + 2 * k), 0.6f, 0.6f);
    }
    bt_seq_show(s, bt_seq_slot(s, 22), 68);
    bt_seq_set_pos(bt_seq_slot(s, 22), (centre_x[0] + centre_x[1]) / 2.0f, 414.0f);
    bt_seq_set_scale(bt_seq_slot(s, 22), 0.5f, 0.5f);
    bt_seq_show(s, bt_seq_slot(s, 23), bt_seq_bbl_small_label(s.controllers[0]));
    bt_seq_set_pos(bt_seq_slot(s, 23), centre_x[0], 376.0f);
    bt_seq_show(s, bt_seq_slot(s, 24), bt_seq_bbl_small_label(s.controllers[1]));
    bt_seq_set_pos(bt_seq_slot(s, 24), centre_x[1], 376.0f);
    bt_seq_show(s, bt_seq_slot(s, 25), 16);
    bt_seq_set_depth(bt_seq_slot(s, 25), 0.2f);
    bt_seq_set_pos(bt_seq_slot(s, 25), 76.0f, 312.0f);
    const s32 status = s.status_picture;
    bt_seq_show(s, bt_seq_slot(s, 26), status >= 0 && status <= 8 ? 18 + status : -1);
    bt_seq_set_pos(bt_seq_slot(s, 26), 40.0f, 343.0f);
    const s32 c = s.characters[top ? 0 : 1];
    static const s32 names[6] = {14, 45, 15, 30, 29, 44};
    static const s32 faces[6] = {16, 32, 71, 51, 16, 16};
    const bool known = c >= 0 && c <= 5;
    bt_seq_show(s, bt_seq_slot(s, 27), known ? names[c] : -1);
    bt_seq_set_pos(bt_seq_slot(s, 27), 86.0f, 343.0f);
    if (sprite* face = bt_seq_slot(s, 28)) {
        // A picture of the common group.
        face->bitmap_id = u16(known ? faces[c] : 0);
        if (!known) face->hidden |= SPRITE_HIDDEN;
        face->x = 76.0f;
        face->y = 302.0f;
        face->scale_x = 0.6f;
        face->scale_y = 0.4f;
    }
    const bool ja = japanese();
    bt_seq_set_depth(bt_seq_slot(s, 29), 0.2f);
    if (!ja) {
        bt_seq_show(s, bt_seq_slot(s, 29), wide ? 10 : 11);
        bt_seq_set_pos(bt_seq_slot(s, 29), wide ? 552.0f : 560.0f, 340.0f);
        bt_seq_show(s, bt_seq_slot(s, 30), top ? 105 : 5);
        bt_seq_set_pos(bt_seq_slot(s, 30), 582.0f, 350.0f);
    } else {
        bt_seq_show(s, bt_seq_slot(s, 29), 31);
        bt_seq_set_pos(bt_seq_slot(s, 29), 552.0f, 352.0f);
        bt_seq_show(s, bt_seq_slot(s, 30), top ? 42 : 43);
        bt_seq_set_pos(bt_seq_slot(s, 30), 592.0f, 340.0f);
    }
    bt_seq_show(s, bt_seq_slot(s, 31), 32 + inning % 10);
    bt_seq_set_pos(bt_seq_slot(s, 31), ja ? 534.0f : 518.0f, ja ? 316.0f : 324.0f);
    if (wide) {
        bt_seq_show(s, bt_seq_slot(s, 32), 32 + inning / 10);
        bt_seq_set_pos(bt_seq_slot(s, 32), ja ? 504.0f : 488.0f, ja ? 316.0f : 324.0f);
    }
    for (s32 i = 18; i <= 32; ++i)
        bt_seq_set_squeeze(bt_seq_slot(s, i), i >= 25 && i <= 28 ? 96 : 544);
    s.current_step = 0;
}

// The units sprite's scale when a run begins to count.
f32 run_saved_scale;

void step_run_start(bt_seq_state_t& s) {
    const sprite* units = bt_seq_slot(s, s.side_flag ? 18 : 20);
    run_saved_scale = units ? units->scale_x : 1.0f;
    s.current_timer = 80;
}

bool step_run_frame(bt_seq_state_t& s) {
    const s32 t = s.current_timer;
    const s32 k = s.side_flag ? 0 : 1;
    sprite* units = bt_seq_slot(s, 18 + 2 * k);
    sprite* tens = bt_seq_slot(s, 19 + 2 * k);
    if (s.current_phase == 0) {
        bt_seq_flash(units, bt_seq_flash_q_up(t), run_saved_scale);
        bt_seq_flash(tens, bt_seq_flash_q_up(t), run_saved_scale);
        if (t > 0) return true;
        if (s.scores[0][k] < 99) ++s.scores[0][k];
        total_digits(s, k, 18);
        s.current_timer = 80;
        s.current_phase = 1;
        return true;
    }
    bt_seq_flash(units, bt_seq_flash_q_down(t), run_saved_scale);
    bt_seq_flash(tens, bt_seq_flash_q_down(t), run_saved_scale);
    return t > 0;
}

void step_final_score_start(bt_seq_state_t& s) {
    if (!bt_seq_alloc(18, 5)) return;
    for (s32 k = 0; k < 2; ++k) {
        total_digits(s, k, 18);
        sprite* units = bt_seq_slot(s, 18 + 2 * k);
        sprite* tens = bt_seq_slot(s, 19 + 2 * k);
        bt_seq_set_pos(units, k == 0 ? 236.0f : 492.0f, 380.0f);
        bt_seq_set_pos(tens, k == 0 ? 156.0f : 412.0f, 380.0f);
        if (bt_seq_total(s, k) < 10) {
            bt_seq_set_align(units, 7);
            if (tens) tens->y = 640.0f;
        }
    }
    bt_seq_show(s, bt_seq_slot(s, 22), 68);
    bt_seq_set_depth(bt_seq_slot(s, 22), 0.2f);
    bt_seq_set_pos(bt_seq_slot(s, 22), 320.0f, 375.0f);
}

} // namespace

s32 bt_seq_bbl_label(s32 controller) {
    static const s32 labels[3] = {73, 69, 70};
    return controller >= 0 && controller <= 2 ? labels[controller] : -1;
}

s32 bt_seq_bbl_small_label(s32 controller) {
    static const s32 labels[3] = {28, 12, 13};
    return controller >= 0 && controller <= 2 ? labels[controller] : -1;
}

void bt_seq_count_place(bt_seq_state_t& s, f32 x, f32 y, s32 highlight) {
    bt_seq_set_pos(bt_seq_slot(s, 6), x, y);
    static const f32 rows[2][3] = {{0.0f, -32.0f, 32.0f}, {-32.0f, 0.0f, 32.0f}};
    static const s32 firsts[3] = {7, 9, 12};
    static const s32 lamps[3] = {2, 3, 2};
    for (s32 r = 0; r < 3; ++r) {
        const f32 off = rows[japanese() ? 1 : 0][r];
        const s32 lit = s.counts[r] + (r == highlight ? 1 : 0);
        for (s32 j = 0; j < lamps[r]; ++j)
            bt_seq_set_pos(bt_seq_slot(s, firsts[r] + j), j < lit ? x + 32.0f + 32.0f * f32(j) : -256.0f, y + off);
    }
}

void bt_seq_linescore_create(bt_seq_state_t& s) {
    line_cell_count = 0;
    if (!bt_seq_alloc(50, 15)) return;
    bt_seq_show(s, bt_seq_slot(s, 50), 135);
    bt_seq_set_depth(bt_seq_slot(s, 50), 0.2f);
    bt_seq_show(s, bt_seq_slot(s, 51), bt_seq_bbl_label(s.controllers[0]));
    bt_seq_show(s, bt_seq_slot(s, 52), bt_seq_bbl_label(s.controllers[1]));
    const bool totals_differ = s.scores[0][0] != s.scores[0][1];
    for (s32 i = 1; i <= 12; ++i) {
        const bool blank =
            i > s.innings && !batted(s, i, 0) && (!batted(s, i - 1, 1) || totals_differ);
        bt_seq_show(s, bt_seq_slot(s, 52 + i), blank ? 104 : MARK + i);
    }
    const bool home_ahead = s.scores[0][0] < s.scores[0][1];
    for (s32 k = 0; k < 2; ++k)
        for (s32 i = 0; i <= 12; ++i) {
            const s32 r = runs_of(s, i, k);
            const bool late = k == 1 && i >= s.innings;
            if (r >= 0) {
                if (r >= 10) {
                    if (!line_add(s, 81 + r % 10, 1, i, k) || !line_add(s, 81 + r / 10, 7, i, k)) return;
                    continue;
                }
                const bool next_batted = i != 12 && batted(s, i + 1, 1);
                const bool mark = late && !next_batted && home_ahead;
                if (!line_add(s, 81 + r, mark ? 7 : 4, i, k)) return;
                if (mark) {
                    if (!line_add(s, MARK, 1, i, k)) return;
                    if (sprite* m = bt_seq_slot(s, LINE_FIRST + line_cell_count - 1)) m->scale_x = 0.5f;
                }
            } else if (late && batted(s, i, 0) && home_ahead) {
                if (!line_add(s, MARK, 4, i, k)) return;
            }
        }
    bt_seq_linescore_place(s, 320.0f, 360.0f);
    s.current_step = 0;
}

void bt_seq_linescore_place(bt_seq_state_t& s, f32 x, f32 y) {
    bt_seq_set_pos(bt_seq_slot(s, 50), x, y);
    bt_seq_set_pos(bt_seq_slot(s, 51), x - 256.0f, y - 18.0f);
    bt_seq_set_pos(bt_seq_slot(s, 52), x - 256.0f, y + 40.0f);
    for (s32 k = 0; k < 12; ++k)
        bt_seq_set_pos(bt_seq_slot(s, 53 + k), x - 204.0f + 38.0f * f32(k), y - 59.0f);
    for (s32 n = 0; n < line_cell_count; ++n) {
        const line_cell& c = line_cells[n];
        const f32 cx = c.column == 0 ? x + 256.0f : x - 205.0f + 38.0f * f32(c.column - 1);
        bt_seq_set_pos(bt_seq_slot(s, LINE_FIRST + n), cx, c.side == 0 ? y - 18.0f : y + 40.0f);
    }
}

s32 bt_seq_linescore_cells() {
    return line_cell_count;
}

void bt_seq_bbl_counts_install() {
    bt_seq_steps_b[29] = {step_linescore_start, nullptr};
    bt_seq_steps_b[30] = {step_rise_start, step_rise_frame};
    bt_seq_steps_b[31] = {step_count_board_start, nullptr};
    for (s32 step = 32; step <= 34; ++step)
        bt_seq_steps_b[step] = {step_count_start, step_count_frame};
    bt_seq_steps_b[35] = {step_grow_start, step_grow_frame};
    for (s32 step = 36; step <= 38; ++step)
        bt_seq_steps_b[step] = {step_flash_start, step_flash_frame};
    bt_seq_steps_b[39] = {step_stay_start, step_stay_frame};
    bt_seq_steps_b[40] = {step_lift_start, step_lift_frame};
    bt_seq_steps_b[41] = {step_status_start, nullptr};
    bt_seq_steps_b[42] = {step_final_score_start, nullptr};
    bt_seq_steps_b[43] = {step_run_start, step_run_frame};
    bt_seq_steps_b[44] = {step_linescore_out_start, step_linescore_out_frame};
}
