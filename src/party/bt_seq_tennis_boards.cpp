// Tennis steps that show the score: the point board (2, 3), the player
// introduction (12), the game-count board (13, 14), the set results (15) and
// the banner leading into the game-count board (24, 25).
#include "core/os/language.h"
#include "party/bt_seq_steps.h"
#include "party/bt_seq_tennis.h"

#include <initializer_list>

namespace {

// Digit pictures run from 61 for 0 to 70 for 9, so 62 is the digit 1. point_board_place tests for
// it to move a leading 1 further left.
constexpr s32 NARROW_ONE = 62;
constexpr s32 POINT_MANY = 71;

// A player count other than 4 is laid out as a two-player match.
s32 players_of(const bt_seq_state_t& s) {
    return s.players == 4 ? 4 : 2;
}

// --- Step 2 and 3: the point board ------------------------------------------------

// The digits of a point value on screen side k: tens with alignment `tens`,
// units with `units`; 41 and more show the "many" picture twice, centred.
void point_digits(bt_seq_state_t& s, s32 k, s32 v, u8 tens, u8 units) {
    sprite* a = bt_seq_slot(s, 18 + 2 * k);
    sprite* b = bt_seq_slot(s, 19 + 2 * k);
    // 40 itself still goes through the digits below (pictures 65 and 61). Alignment 4 also tells
    // point_board_place to drop its inward shift, so the two copies land exactly on each other.
    if (v >= 41) {
        bt_seq_show(s, a, POINT_MANY);
        bt_seq_show(s, b, POINT_MANY);
        bt_seq_set_align(a, 4);
        bt_seq_set_align(b, 4);
        return;
    }
    // 15 gives pictures 62 and 66. A negative value passes -1 on, which hides both digits.
    bt_seq_show(s, a, v < 0 ? -1 : 61 + v / 10);
    bt_seq_show(s, b, v < 0 ? -1 : 61 + v % 10);
    bt_seq_set_align(a, tens);
    bt_seq_set_align(b, units);
}

// Lays out slots 18-27 around the board centre (x, y). Offsets are multiplied by sc, so the board
// keeps its shape while it shrinks. The digits must have been shown and aligned first, because
// their spacing is read back from the tens sprite.
void point_board_place(bt_seq_state_t& s, f32 x, f32 y, f32 sc) {
    for (s32 k = 0; k < 2; ++k) {
        sprite* tens = bt_seq_slot(s, 18 + 2 * k);
        sprite* units = bt_seq_slot(s, 19 + 2 * k);
        // Digits stand 2 units closer together than their common centre would put them; the
        // centred "many" pictures get no shift.
        const f32 d = tens && tens->align != 4 ? 2.0f : 0.0f;
        const f32 centre = k == 0 ? x - 84.0f * sc : x + 84.0f * sc;
        const f32 narrow = tens && tens->bitmap_id == bt_seq_bitmap(s, NARROW_ONE) ? 16.0f * sc : 0.0f;
        bt_seq_set_pos(tens, centre + d - narrow, y);
        bt_seq_set_pos(units, centre - d, y);
    }
    bt_seq_set_pos(bt_seq_slot(s, 22), x, y);
    bt_seq_set_pos(bt_seq_slot(s, 23), x - 84.0f * sc, y - 70.0f * sc);
    bt_seq_set_pos(bt_seq_slot(s, 24), x - 84.0f * sc, y - 70.0f * sc);
    bt_seq_set_pos(bt_seq_slot(s, 25), x + 84.0f * sc, y - 70.0f * sc);
    bt_seq_set_pos(bt_seq_slot(s, 26), x + 84.0f * sc, y - 70.0f * sc);
    bt_seq_set_pos(bt_seq_slot(s, 27), x, y + 70.0f * sc);
    for (s32 i = 18; i <= 27; ++i) {
        bt_seq_set_scale(bt_seq_slot(s, i), sc, sc);
        // The squeeze centre follows the board's x, so it has to be written again on each move.
        bt_seq_set_squeeze(bt_seq_slot(s, i), s32(x));
    }
}

// Row 0 holds the points before the rally and row 1 those after it, as the frame step uses them.
// An odd swap exchanges the sides: with swap 1, side 0 reads entry 1. Only the top is capped;
// negative values pass through so that point_digits hides them.
s32 shown_points(const bt_seq_state_t& s, s32 row, s32 k) {
    const s32 v = s.scores[row][k ^ (s.swap & 1)];
    return v > 99 ? 99 : v;
}

void step_point_board_start(bt_seq_state_t& s) {
    if (!bt_seq_alloc(18, 10)) return;
    for (s32 k = 0; k < 2; ++k)
        point_digits(s, k, shown_points(s, 0, k), 7, 1);
    bt_seq_show(s, bt_seq_slot(s, 22), 72);
    const s32 n = players_of(s);
    for (s32 j = 0; j < 4; ++j) {
        sprite* sp = bt_seq_slot(s, 23 + j);
        // An odd swap turns j = 0, 1, 2, 3 into players 2, 3, 0, 1, so the plates change sides
        // together with the points.
        bt_seq_show(s, sp, bt_seq_tennis_plate(s, j ^ (2 * (s.swap & 1))));
        // With four players, the two plates of a side share one position; the different alignments
        // set them beside each other.
        if (n == 4) bt_seq_set_align(sp, j % 2 == 0 ? 7 : 1);
    }
    bt_seq_show(s, bt_seq_slot(s, 27), 100);
    // Picture 100 stays invisible until phase 1 finds a level score that calls for it.
    bt_seq_set_alpha(bt_seq_slot(s, 27), 0.0f);
    point_board_place(s, 320.0f, -80.0f, 1.0f);
    s.current_timer = 160;
}

bool step_point_board_frame(bt_seq_state_t& s) {
    // Entry i is the length of phase i + 1, since the start has already set phase 0's 160. Phase 4
    // has no case below: the small board just stands for 320 units, then the spent list ends the
    // step.
    static const s32 lengths[] = {80, 80, 160, 320};
    const s32 t = s.current_timer;
    switch (s.current_phase) {
    case 0:
        // Slides in from above and slows down: y is -80 at t = 160, which is where the start put
        // the board, 160 at t = 80 and 240 at t = 0.
        point_board_place(s, 320.0f, 240.0f - f32(t * t) / 80.0f, 1.0f);
        break;
    case 1:
    case 2:
        for (s32 k = 0; k < 2; ++k) {
            const s32 old = shown_points(s, 0, k), now = shown_points(s, 1, k);
            // A side whose points did not change keeps its digits still. Both phases compare the
            // same two rows, so the half begun in phase 1 is the one finished in phase 2.
            if (old == now) continue;
            sprite* a = bt_seq_slot(s, 18 + 2 * k);
            sprite* b = bt_seq_slot(s, 19 + 2 * k);
            if (s.current_phase == 1) {
                if (now > old) {
                    bt_seq_flash_up(a, t);
                    bt_seq_flash_up(b, t);
                    // The digits change at the peak of the flash. Placing the board again is
                    // needed because the spacing depends on the picture: going from 15 to 30
                    // removes the extra shift for a leading 1.
                    if (t == 0) {
                        point_digits(s, k, now, 7, 1);
                        point_board_place(s, 320.0f, 240.0f, 1.0f);
                    }
                } else {
                    // Fewer points than before, as when a new game starts at 0: the old digits
                    // shrink at y 196, 44 above the board's centre line, and the new ones grow in
                    // phase 2 from y 284, 44 below it.
                    for (sprite* sp : {a, b}) {
                        bt_seq_set_align(sp, 3);
                        // The setters skip an empty slot, but these direct writes need their own
                        // test.
                        if (sp) {
                            sp->y = 196.0f;
                            sp->scale_y = bt_seq_shrink(t);
                        }
                    }
                    if (t == 0) {
                        point_digits(s, k, now, 8, 2);
                        if (a) a->y = 284.0f;
                        if (b) b->y = 284.0f;
                    }
                }
            } else if (now > old) {
                bt_seq_flash_down(a, t);
                bt_seq_flash_down(b, t);
            } else {
                if (a) a->scale_y = bt_seq_grow(t);
                if (b) b->scale_y = bt_seq_grow(t);
            }
        }
        if (s.current_phase == 1) {
            const s32 p0 = shown_points(s, 1, 0), p1 = shown_points(s, 1, 1);
            // Level at 40 or more, or at 6 all, fades picture 100 in from 0 to 1 over the phase;
            // 30 all does not. The alpha then stays, as the placing code never writes it.
            if ((p0 == p1 && p0 >= 40) || (p0 == 6 && p1 == 6))
                bt_seq_set_alpha(bt_seq_slot(s, 27), 1.0f - f32(t) / 80.0f);
        }
        break;
    case 3: {
        // p falls from 1 to 0, so the board leaves the centre quickly and settles in an upper
        // corner at scale 0.6: the right one with side_flag, the left one without. At t = 80, p is
        // 0.25, giving x 164 on the left, y 108 and scale 0.7.
        const f32 p = (f32(t) / 160.0f) * (f32(t) / 160.0f);
        const f32 x = s.side_flag ? 528.0f - 208.0f * p : 112.0f + 208.0f * p;
        point_board_place(s, x, 64.0f + 176.0f * p, 0.6f + 0.4f * p);
        break;
    }
    default:
        break;
    }
    if (t > 0) return true;
    return bt_seq_next_phase(s, lengths, 4);
}

// Allocates nothing: it moves the sprites that step 2 left in slots 18-27.
void step_point_board_out_start(bt_seq_state_t& s) {
    s.current_timer = 80;
}

bool step_point_board_out_frame(bt_seq_state_t& s) {
    const s32 t = s.current_timer;
    const sprite* centre = bt_seq_slot(s, 22);
    const f32 r = f32(80 - t);
    // Taking x from the sprite in slot 22 lets the board leave from whichever corner it stands in.
    // It starts at y 64 and scale 0.6, where step 2 ended, and reaches y -64 at t = 0.
    point_board_place(s, centre ? centre->x : 320.0f, 64.0f - 0.02f * r * r, 0.6f);
    if (t > 0) return true;
    bt_seq_slots_free(18, 10);
    return false;
}

// --- Step 12: the player introduction ---------------------------------------------

constexpr f32 INTRO_X[4] = {472.0f, 200.0f, 520.0f, 116.0f};
constexpr f32 INTRO_Y[4] = {156.0f, 268.0f, 268.0f, 156.0f};

// Swaps the two low bits, turning entry order 0, 1, 2, 3 into players 0, 2, 1, 3, so the sides
// take turns. With two players the entries are players 0 and 2. Entries 1 and 2, where i != p, use
// the mirrored layout.
s32 intro_player(s32 i) {
    return (i >> 1) | ((i & 1) << 1);
}

// Odd characters have other plate pictures (78 and 79 rather than 80 and 81), and the controller
// plate stands further out beside those.
f32 intro_name_gap(const bt_seq_state_t& s, s32 p) {
    return (s.characters[p] & 1) ? 80.0f : 62.0f;
}

// o is the sideways distance from the resting place, 0 when the entry has arrived. Each entry owns
// three slots from 6 + 3 * i: plate, name and controller plate.
void intro_place(bt_seq_state_t& s, s32 i, f32 o) {
    const s32 p = intro_player(i);
    const f32 w = intro_name_gap(s, p);
    const f32 x = INTRO_X[i] + o, y = INTRO_Y[i];
    bt_seq_set_pos(bt_seq_slot(s, 6 + 3 * i), x, y);
    bt_seq_set_pos(bt_seq_slot(s, 7 + 3 * i), i != p ? x + 16.0f : x - 16.0f, y - 12.0f);
    bt_seq_set_pos(bt_seq_slot(s, 8 + 3 * i), i != p ? x - w : x + w, y - 18.0f);
}

void step_intro_start(bt_seq_state_t& s) {
    const s32 n = players_of(s);
    if (!bt_seq_alloc(6, 3 * n)) return;
    static const s32 names[5] = {75, 83, 76, 77, 82};
    for (s32 i = 0; i < n; ++i) {
        const s32 p = intro_player(i);
        const s32 c = s.characters[p];
        const bool odd = (c & 1) != 0, other = i != p;
        const f32 w = intro_name_gap(s, p);
        sprite* plate = bt_seq_slot(s, 6 + 3 * i);
        bt_seq_show(s, plate, odd ? (other ? 78 : 79) : (other ? 80 : 81));
        bt_seq_set_depth(plate, 0.2f);
        // Entries wait above the screen until their turn, when intro_place first writes their real
        // position.
        bt_seq_set_pos(plate, 320.0f, -256.0f);
        sprite* name = bt_seq_slot(s, 7 + 3 * i);
        bt_seq_show(s, name, c >= 0 && c <= 4 ? names[c] : -1);
        bt_seq_set_pos(name, other ? 336.0f : 304.0f, -268.0f);
        sprite* pad = bt_seq_slot(s, 8 + 3 * i);
        bt_seq_show(s, pad, bt_seq_tennis_plate(s, p));
        bt_seq_set_scale(pad, 0.7f, 0.7f);
        bt_seq_set_pos(pad, other ? 320.0f - w : 320.0f + w, -274.0f);
    }
    // One stretch of 80 units for each entry; the frame step divides the timer by 80 to find whose
    // turn it is.
    s.current_timer = 80 * n;
}

bool step_intro_frame(bt_seq_state_t& s) {
    static const s32 lengths[] = {640, 80};
    const s32 t = s.current_timer;
    const s32 n = players_of(s);
    if (s.current_phase == 0) {
        // With four players, t = 319 to 240 moves entry 0 and t = 79 to 0 moves entry 3. At t =
        // 320 the result is -1, which the range test skips.
        const s32 i = n - 1 - t / 80;
        if (i >= 0 && i < n) {
            const s32 r = t % 80;
            const f32 o = 0.1f * f32(r * r);
            // Entries 0 and 3 come in from the left, the others from the right; the same signs in
            // phase 2 send them back the way they came.
            intro_place(s, i, i == 0 || i == 3 ? -o : o);
        }
    } else if (s.current_phase == 2) {
        const f32 o = 0.1f * f32((80 - t) * (80 - t));
        for (s32 i = 0; i < n; ++i)
            intro_place(s, i, i == 0 || i == 3 ? -o : o);
        if (t == 0) {
            // Slots 6-17 cover the four-player layout, whatever the number of players.
            bt_seq_slots_free(6, 12);
            return false;
        }
    }
    if (t > 0) return true;
    return bt_seq_next_phase(s, lengths, 2);
}

// --- Steps 13 and 14: the game-count board ----------------------------------------

s32 small_plate(s32 c) {
    static const s32 plates[5] = {47, 43, 44, 45, 46};
    return c >= 0 && c <= 4 ? plates[c] : -1;
}

s32 sets_picture(s32 sets) {
    return sets >= 0 && sets <= 3 ? 84 + sets : -1;
}

// Index i belongs to slot 50 + i: the board, the centre picture, units and tens for each side, two
// set counts and four plates. Plates of one side share a point.
void gameboard_place(bt_seq_state_t& s, f32 x, f32 y) {
    static const f32 dx[12] = {0, 0, -30, -58, 58, 30, -136, 136, -136, -136, 136, 136};
    static const f32 dy[12] = {0, -16, -16, -16, -16, -16, 0, 0, -38, -38, -38, -38};
    for (s32 i = 0; i < 12; ++i)
        bt_seq_set_pos(bt_seq_slot(s, 50 + i), x + dx[i], y + dy[i]);
}

// Starts at y 608, below the screen, for t = 120 and eases to the resting height 368.
f32 gameboard_in_y(s32 t) {
    return 368.0f + 0.016666666f * f32(t * t);
}

// Speeds up from 368 to 592 as the timer runs from 120 to 0.
f32 gameboard_out_y(s32 t) {
    const f32 r = f32(120 - t);
    return 368.0f + 0.015555555f * r * r;
}

// The other of steps 13 and 14 hands over its place on the way.
s32 gameboard_timer(bt_seq_state_t& s, s32 other) {
    // Turning round halfway: if step 13 has 90 left, the board is at y 503. Step 14 then starts
    // with 30 left, which puts it at 494, so it goes on from nearly the same height instead of
    // jumping. An idle partner gives the full 120.
    if (s.timers[other] <= 0) return 120;
    const s32 t = 120 - s.timers[other];
    s.timers[other] = 0;
    return t;
}

void step_gameboard_in_start(bt_seq_state_t& s) {
    bt_seq_gameboard_create(s);
}

bool step_gameboard_in_frame(bt_seq_state_t& s) {
    gameboard_place(s, 320.0f, gameboard_in_y(s.current_timer));
    // The sprites stay in their slots when the step ends, because step 14 moves them out and frees
    // them.
    return s.current_timer > 0;
}

void step_gameboard_out_start(bt_seq_state_t& s) {
    s.current_timer = gameboard_timer(s, 13);
}

bool step_gameboard_out_frame(bt_seq_state_t& s) {
    gameboard_place(s, 320.0f, gameboard_out_y(s.current_timer));
    if (s.current_timer > 0) return true;
    bt_seq_slots_free(50, 12);
    return false;
}

// --- Step 15: the set results -----------------------------------------------------

void step_set_results_start(bt_seq_state_t& s) {
    const s32 n = players_of(s);
    // Slots 50-74 for two players, with 75 and 76 added for the names of a pair. The step has no
    // frame work, so everything is put at its final place here.
    if (!bt_seq_alloc(50, n == 4 ? 27 : 25)) return;
    bt_seq_show(s, bt_seq_slot(s, 50), 94);
    bt_seq_set_depth(bt_seq_slot(s, 50), 0.2f);
    bt_seq_set_pos(bt_seq_slot(s, 50), 320.0f, 368.0f);
    bt_seq_show(s, bt_seq_slot(s, 51), sets_picture(s.sets[0]));
    bt_seq_set_pos(bt_seq_slot(s, 51), 168.0f, 368.0f);
    bt_seq_show(s, bt_seq_slot(s, 52), sets_picture(s.sets[1]));
    bt_seq_set_pos(bt_seq_slot(s, 52), 472.0f, 368.0f);
    for (s32 set = 0; set < 4; ++set)
        for (s32 k = 0; k < 2; ++k) {
            const s32 g = bt_seq_bounded(s.set_games[set][k], 0, 99);
            // Units take the lower slot, tens the next one. Set 1 of side 1 uses slots 59 and 60
            // at y 354.
            const s32 slot = 53 + (set * 2 + k) * 2;
            const f32 y = 322.0f + 32.0f * f32(set);
            bt_seq_show(s, bt_seq_slot(s, slot), 14 + g % 10);
            bt_seq_set_pos(bt_seq_slot(s, slot), k == 0 ? 254.0f : 418.0f, y);
            bt_seq_show(s, bt_seq_slot(s, slot + 1), 14 + g / 10);
            bt_seq_set_pos(bt_seq_slot(s, slot + 1), k == 0 ? 230.0f : 394.0f, y);
        }
    for (s32 i = 0; i < 4; ++i) {
        sprite* sp = bt_seq_slot(s, 69 + i);
        if (n == 4) {
            bt_seq_show(s, sp, small_plate(s.controllers[i]));
            bt_seq_set_pos(sp, i < 2 ? 172.0f : 468.0f, 328.0f);
            bt_seq_set_align(sp, i % 2 == 0 ? 7 : 1);
        } else {
            // With two players, both plates of a side show the same picture at the same point.
            bt_seq_show(s, sp, small_plate(s.controllers[i < 2 ? 0 : 2]));
            bt_seq_set_pos(sp, i < 2 ? 168.0f : 472.0f, 328.0f);
        }
    }
    // First player of the side with more sets: 0 or 2. Equal counts choose 2.
    const s32 w = s.sets[1] < s.sets[0] ? 0 : 2;
    static const f32 shift[6] = {0, 8, 68, 64, 20, 0};
    // Indexed in BT_LANG order, moving the name line left by 68 for French, for example; an index
    // outside the table moves nothing.
    const f32 left = language_index >= 0 && language_index < 6 ? shift[language_index] : 0.0f;
    auto pad_name = [](s32 c) { return c >= 1 && c <= 4 ? c - 1 : -1; };
    if (n == 2) {
        bt_seq_show(s, bt_seq_slot(s, 73), 27);
        bt_seq_set_pos(bt_seq_slot(s, 73), 392.0f, 62.0f);
        static const s32 names[5] = {9, 0, 1, 2, 3};
        const s32 c = s.controllers[w];
        bt_seq_show(s, bt_seq_slot(s, 74), c >= 0 && c <= 4 ? names[c] : -1);
        bt_seq_set_pos(bt_seq_slot(s, 74), 248.0f - left, 62.0f);
    } else {
        bt_seq_show(s, bt_seq_slot(s, 73), 27);
        bt_seq_set_pos(bt_seq_slot(s, 73), 490.0f, 62.0f);
        bt_seq_show(s, bt_seq_slot(s, 74), 7);
        bt_seq_set_pos(bt_seq_slot(s, 74), 248.0f - left, 62.0f);
        const s32 c = s.controllers[w];
        bt_seq_show(s, bt_seq_slot(s, 75), c == 0 ? (w == 0 ? 9 : 11) : pad_name(c));
        bt_seq_set_align(bt_seq_slot(s, 75), 7);
        bt_seq_set_pos(bt_seq_slot(s, 75), 224.0f - left, 62.0f);
        const s32 c2 = s.controllers[w + 1];
        // For a computer as second player of the pair. In the first pair the picture depends on
        // player 2's controller, the same condition that bt_seq_tennis_plate tests for player 1.
        const s32 computer = w == 0 ? (s.controllers[2] == 2 ? 11 : 9) : 10;
        bt_seq_show(s, bt_seq_slot(s, 76), c2 == 0 ? computer : pad_name(c2));
        bt_seq_set_align(bt_seq_slot(s, 76), 1);
        bt_seq_set_pos(bt_seq_slot(s, 76), 272.0f - left, 62.0f);
    }
}

// --- Steps 24 and 25: the banner into and out of the game-count board -----------

void step_banner_in_start(bt_seq_state_t& s) {
    if (s.side_flag) {
        // The board is built first, below the screen, so that phase 1 has something to bring in.
        // It also sets the current timer, which the 320 at the end replaces.
        bt_seq_gameboard_create(s);
        if (!bt_seq_slot(s, 50)) return;
    }
    if (!bt_seq_alloc_front(1)) return;
    sprite* b = bt_seq_slot(s, 0);
    bt_seq_show(s, b, 29);
    // The query is optional; without one the banner takes the upper height.
    const s32 high = bt_tennis_banner_query ? bt_tennis_banner_query() : 0;
    bt_seq_set_pos(b, 320.0f, high ? 124.0f : 100.0f);
    b->scale_x = 0.0f;
    s.current_timer = 320;
}

bool step_banner_in_frame(bt_seq_state_t& s) {
    const s32 t = s.current_timer;
    if (s.current_phase == 0) {
        sprite* b = bt_seq_slot(s, 0);
        const s32 a = ((t / 5) * t) / 5;
        // A full turn is 65536. At t = 320, a is 4096 and the angle wraps to 0, so the banner
        // starts edge-on; at t = 0 it is 16384, a quarter turn, and the banner has full width. In
        // between it makes three quarters of a turn.
        s32 angle = s16(16384 + 12 * a);
        if (b) {
            if (angle < 0) {
                // The half with negative angles shows the back: the picture is mirrored and the
                // angle negated, which keeps the width positive.
                b->u_left = 1.0f;
                b->u_right = 0.0f;
                angle = -angle;
            } else {
                b->u_left = 0.0f;
                b->u_right = 1.0f;
            }
            b->scale_x = bt_seq_sin(angle);
        }
        if (t > 0) return true;
        if (!s.side_flag) return false;
        // 120 is the length gameboard_in_y is built for. The phase is set by hand because it
        // exists only with side_flag.
        s.current_timer = 120;
        s.current_phase = 1;
        return true;
    }
    gameboard_place(s, 320.0f, gameboard_in_y(t));
    return t > 0;
}

void step_banner_out_start(bt_seq_state_t& s) {
    s.current_timer = 120;
}

bool step_banner_out_frame(bt_seq_state_t& s) {
    const s32 t = s.current_timer;
    const s32 r = 120 - t;
    if (s.side_flag) gameboard_place(s, 320.0f, gameboard_out_y(t));
    // 14400 is 120 squared, so the angle goes from a quarter turn to 0 and the banner closes to no
    // width. At t = 60 it is 12288, still about 0.92 wide.
    if (sprite* b = bt_seq_slot(s, 0)) b->scale_x = bt_seq_sin(16384 - (16384 * r * r) / 14400);
    if (t > 0) return true;
    bt_seq_slots_free(0, 1);
    if (s.side_flag) bt_seq_slots_free(50, 12);
    return false;
}

} // namespace

s32 bt_seq_tennis_plate(const bt_seq_state_t& s, s32 p) {
    if (p < 0 || p > 3) return -1;
    const s32 c = s.controllers[p];
    if (c >= 1 && c <= 4) return 51 + c;
    if (c != 0) return -1;
    if (s.players != 4) return 56;
    // Player 1's computer plate depends on player 2's controller; without a query the answer is
    // 58.
    if (p == 1 && s.controllers[2] == 2)
        return bt_tennis_plate_query && bt_tennis_plate_query() == 7 ? 57 : 58;
    static const s32 computer[4] = {56, 56, 58, 57};
    return computer[p];
}

// Shared by steps 13 and 24. If the allocation fails the timer is left untouched, and step 24
// finds out by looking at slot 50.
void bt_seq_gameboard_create(bt_seq_state_t& s) {
    if (!bt_seq_alloc(50, 12)) return;
    bt_seq_show(s, bt_seq_slot(s, 50), 99);
    bt_seq_set_depth(bt_seq_slot(s, 50), 0.2f);
    bt_seq_show(s, bt_seq_slot(s, 51), 42);
    for (s32 k = 0; k < 2; ++k) {
        const s32 g = bt_seq_bounded(s.games[k], 0, 99);
        bt_seq_show(s, bt_seq_slot(s, 52 + 2 * k), 32 + g % 10);
        bt_seq_show(s, bt_seq_slot(s, 53 + 2 * k), 32 + g / 10);
        bt_seq_show(s, bt_seq_slot(s, 56 + k), sets_picture(s.sets[k]));
    }
    for (s32 i = 0; i < 4; ++i) {
        sprite* sp = bt_seq_slot(s, 58 + i);
        if (players_of(s) == 4) {
            bt_seq_show(s, sp, small_plate(s.controllers[i]));
            bt_seq_set_align(sp, i % 2 == 0 ? 7 : 1);
        } else {
            bt_seq_show(s, sp, small_plate(s.controllers[i < 2 ? 0 : 2]));
        }
    }
    // The timer comes first, since the opening position is computed from it; a board that step 14
    // was taking out turns back from about where it is.
    s.current_timer = gameboard_timer(s, 14);
    gameboard_place(s, 320.0f, gameboard_in_y(s.current_timer));
}

void bt_seq_tennis_boards_install() {
    bt_seq_steps_a[2] = {step_point_board_start, step_point_board_frame};
    bt_seq_steps_a[3] = {step_point_board_out_start, step_point_board_out_frame};
    bt_seq_steps_a[12] = {step_intro_start, step_intro_frame};
    bt_seq_steps_a[13] = {step_gameboard_in_start, step_gameboard_in_frame};
    bt_seq_steps_a[14] = {step_gameboard_out_start, step_gameboard_out_frame};
    bt_seq_steps_a[15] = {step_set_results_start, nullptr};
    bt_seq_steps_a[24] = {step_banner_in_start, step_banner_in_frame};
    bt_seq_steps_a[25] = {step_banner_out_start, step_banner_out_frame};
}
