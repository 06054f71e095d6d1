/*
 * Plays timed steps, each drawing through a range of sprite slots, for either of two games.
 * Between bt_seq_start and bt_seq_end, a step's start function takes its slots and leaves its
 * length in current_timer, and the update then counts that timer down and calls the step's frame
 * function until it ends. Step functions work on the current_step, current_phase and current_timer
 * copies, which are written back to the per-step arrays after each call. The slot functions work
 * on bt_seq_current, which the start, update and end calls set first.
 */
#include "party/bt_seq.h"

#include "core/math/math_angle.h"
#include "core/memory/pool.h"
#include "core/os/frame_clock.h"
#include "party/bt_seq_steps.h"
#include "render/bitmap.h"
#include "render/sprite.h"
#include "render/sprite_quad.h"

#include <cstdio>
#include <cstring>

bt_seq_state_t bt_seq_state;
bt_seq_state_t* bt_seq_current;
s32 (*bt_tennis_plate_query)();
s32 (*bt_tennis_banner_query)();
s32 (*bt_baseball_game_end_query)(bt_seq_state_t* state);
bt_seq_step_row bt_seq_steps_a[BT_SEQ_STEPS];
bt_seq_step_row bt_seq_steps_b[BT_SEQ_STEPS];

namespace {

// The sequence's sprites carry this owner label, so that a slot whose
// sprite someone else has freed (and perhaps handed out again) is not freed
// a second time.
constexpr s8 BT_SEQ_SPRITE_ID = 75;

// The slot ranges one step start has taken, given back whole when the pool
// runs short part way.
struct bt_seq_alloc_log {
    // Room for eight ranges in one start; bt_seq_sprite_alloc records no more than that.
    s32 first[8];
    s32 count[8];
    s32 used;
    bool short_pool;
};
// Null outside a step start, so slots taken by a frame function are not logged.
bt_seq_alloc_log* seq_log;
// Above 0 while an update or a start runs: a start from inside them puts the
// working copies back.
s32 seq_depth;
bool seq_active;
s32 seq_short_starts;

void seq_free_slot(bt_seq_state_t& s, s32 slot) {
    sprite* sp = s.slots[slot];
    // The slot is emptied first, whether or not the sprite still belongs to the sequence.
    s.slots[slot] = nullptr;
    if (!sp || !sprite_live(sp) || sp->id != BT_SEQ_SPRITE_ID) return;
    // The sprite's place in the sprites array is also its index in the pool's status table.
    pool_table[POOL_SPRITE].status[sp - sprites] = 0;
}

void seq_install() {
    static bool installed;
    if (installed) return;
    installed = true;
    bt_seq_tennis_boards_install();
    bt_seq_tennis_callouts_install();
    bt_seq_bbl_counts_install();
    bt_seq_bbl_results_install();
}

// Step 1 of both groups: everything stops at once; the group stays loaded.
void seq_stop_all(bt_seq_state_t& s) {
    // Steps 0 and 1 are left out; step 1 gets its own timer from seq_step_start after this
    // returns.
    for (s32 i = 2; i < BT_SEQ_STEPS; ++i)
        s.timers[i] = 0;
    for (s32 i = 0; i < BT_SEQ_SLOTS; ++i)
        seq_free_slot(s, i);
}

// Answers 0 for a step out of range or still running, and 1 otherwise, even when the pool ran
// short and the step was dropped.
s32 seq_step_start(bt_seq_state_t* state, s32 step, const bt_seq_step_row* table) {
    bt_seq_current = state;
    bt_seq_state_t& s = *state;
    if (step < 0 || step >= BT_SEQ_STEPS) return 0;
    if (s.timers[step] > 0) return 0;
    // A start may come from another step's per-frame work: that step's
    // working copies are put back afterwards.
    const s32 outer_step = s.current_step, outer_phase = s.current_phase,
              outer_timer = s.current_timer;
    bt_seq_alloc_log log{};
    bt_seq_alloc_log* outer_log = seq_log;
    const bool nested = seq_depth > 0;
    ++seq_depth;
    seq_log = &log;
    s.phases[step] = 0;
    s.current_phase = 0;
    // A start function that sets no length leaves 0 here, and the update then skips the step.
    s.current_timer = 0;
    s.current_step = step;
    if (step == 1)
        seq_stop_all(s);
    else if (table[step].start)
        table[step].start(s);
    seq_log = outer_log;
    --seq_depth;
    // The range that failed has already been freed by the alloc; this gives back the complete
    // ranges taken before it, so no half-drawn step stays on screen.
    if (log.short_pool) {
        for (s32 i = 0; i < log.used; ++i)
            bt_seq_slots_free(log.first[i], log.count[i]);
        s.current_timer = 0;
        ++seq_short_starts;
        std::fprintf(stderr, "bt_seq: step %d not started: the sprite pool is short\n", step);
    }
    s.timers[step] = s.current_timer;
    // If step 5's frame function starts step 9, the update still has to store step 5's phase and
    // timer; without this it would store step 9's.
    if (nested) {
        s.current_step = outer_step;
        s.current_phase = outer_phase;
        s.current_timer = outer_timer;
    }
    return 1;
}

void seq_update(bt_seq_state_t* state, s32 skip, const bt_seq_step_row* table) {
    bt_seq_current = state;
    if (skip || !seq_active) return;
    bt_seq_state_t& s = *state;
    // Time is counted in units per second, so a step lasts about as long at 50 ticks as at 60; an
    // unset rate counts as 50.
    const s32 step_units = BT_SEQ_UNITS_PER_SECOND / (tick_rate > 0 ? tick_rate : 50);
    ++seq_depth;
    for (s32 i = 0; i < BT_SEQ_STEPS; ++i) {
        if (s.timers[i] == 0) continue;
        s.current_step = i;
        s.current_phase = s.phases[i];
        s.current_timer = s.timers[i] - step_units;
        // The frame function sees exactly 0 when a phase is over, and may set a new length there
        // to go on.
        if (s.current_timer < 0) s.current_timer = 0;
        // A step without per-frame work here (one of the other group's)
        // only runs out its timer.
        const bool keep = table[i].frame ? table[i].frame(s) : s.current_timer > 0;
        s.phases[i] = s.current_phase;
        // A step also ends when its frame function answers true but leaves the timer at 0. Its
        // slots are not freed here.
        s.timers[i] = keep ? s.current_timer : 0;
    }
    --seq_depth;
}

} // namespace

bt_seq_state_t* bt_seq_start(s32 game) {
    seq_install();
    bt_seq_current = &bt_seq_state;
    bt_seq_state_t& s = bt_seq_state;
    s.game = game;
    bitmap_group_request(game == BT_SEQ_BASEBALL ? BMP_BBL : BMP_TENNIS);
    s.current_step = 0;
    std::memset(s.timers, 0, sizeof s.timers);
    // The slot pointers are dropped without freeing their sprites, so an earlier sequence must
    // have been ended first. Phases need no clearing, as a step start sets its own to 0.
    std::memset(s.slots, 0, sizeof s.slots);
    s.players = 2;
    seq_active = true;
    seq_short_starts = 0;
    return &s;
}

s32 bt_seq_end(bt_seq_state_t* state) {
    bt_seq_current = state;
    for (s32 i = 0; i < BT_SEQ_SLOTS; ++i)
        seq_free_slot(*state, i);
    // The group is chosen by state->game, which must still be the value given at the start.
    bitmap_group_release(state->game == BT_SEQ_BASEBALL ? BMP_BBL : BMP_TENNIS);
    seq_active = false;
    return 1;
}

s32 bt_seq_step_start_a(bt_seq_state_t* state, s32 step) {
    return seq_step_start(state, step, bt_seq_steps_a);
}

s32 bt_seq_step_start_b(bt_seq_state_t* state, s32 step) {
    return seq_step_start(state, step, bt_seq_steps_b);
}

void bt_seq_update_a(bt_seq_state_t* state, s32 skip) {
    seq_update(state, skip, bt_seq_steps_a);
}

void bt_seq_update_b(bt_seq_state_t* state, s32 skip) {
    seq_update(state, skip, bt_seq_steps_b);
}

// Returns the first of count neighbouring slots, or null when the range does not fit or the pool
// is short. Sprites already in the range are freed first.
sprite** bt_seq_sprite_alloc(s32 first, s32 count) {
    bt_seq_state_t& s = *bt_seq_current;
    if (first < 0 || count < 0 || first + count > BT_SEQ_SLOTS) return nullptr;
    for (s32 i = 0; i < count; ++i) {
        const s32 slot = first + i;
        seq_free_slot(s, slot);
        sprite* sp = sprite_alloc();
        if (!sp) {
            // Only the i slots filled so far are given back.
            bt_seq_slots_free(first, i);
            if (seq_log) seq_log->short_pool = true;
            return nullptr;
        }
        sp->id = BT_SEQ_SPRITE_ID;
        sp->kind = SPRITE_KIND_BITMAP;
        sp->align = 4;
        sp->text[0] = '\0';
        sp->flags |= SPRQ_SQUEEZE;
        sp->squeeze_x = 320;
        if (s.game == BT_SEQ_BASEBALL) {
            sp->r = BT_SEQ_BBL_R;
            sp->g = BT_SEQ_BBL_G;
            sp->b = BT_SEQ_BBL_B;
        }
        s.slots[slot] = sp;
    }
    if (seq_log && seq_log->used < 8) {
        seq_log->first[seq_log->used] = first;
        seq_log->count[seq_log->used] = count;
        ++seq_log->used;
    }
    return &s.slots[first];
}

void bt_seq_slots_free(s32 first, s32 count) {
    bt_seq_state_t& s = *bt_seq_current;
    for (s32 i = first; i < first + count && i < BT_SEQ_SLOTS; ++i)
        if (i >= 0) seq_free_slot(s, i);
}

s32 bt_seq_active() {
    return seq_active ? 1 : 0;
}

s32 bt_seq_slot_count() {
    s32 n = 0;
    // Counts filled slots, including one whose sprite has since been freed elsewhere.
    for (sprite* sp : bt_seq_state.slots)
        if (sp) ++n;
    return n;
}

s32 bt_seq_short_starts() {
    return seq_short_starts;
}

// --- What the steps share -----------------------------------------------------

bool bt_seq_next_phase(bt_seq_state_t& s, const s32* lengths, s32 count) {
    // current_phase is the index of the next length. With lengths {80, 200} the calls set 80, then
    // 200, and the third answers false with the timer unchanged.
    if (s.current_phase >= count) return false;
    s.current_timer = lengths[s.current_phase];
    ++s.current_phase;
    return true;
}

u16 bt_seq_bitmap(const bt_seq_state_t& s, s32 index) {
    const s32 group = s.game == BT_SEQ_BASEBALL ? BMP_BBL : BMP_TENNIS;
    return u16(group << 8 | (index & 0xff));
}

void bt_seq_set_bitmap(sprite* sp, u16 id) {
    if (sp) sp->bitmap_id = id;
}

void bt_seq_show(const bt_seq_state_t& s, sprite* sp, s32 index) {
    if (!sp) return;
    // A negative index hides the sprite and keeps its bitmap.
    if (index < 0) {
        sp->hidden |= SPRITE_HIDDEN;
        return;
    }
    sp->hidden &= ~SPRITE_HIDDEN;
    sp->bitmap_id = bt_seq_bitmap(s, index);
}

void bt_seq_set_pos(sprite* sp, f32 x, f32 y) {
    if (!sp) return;
    sp->x = x;
    sp->y = y;
}

void bt_seq_set_pos_sq(sprite* sp, f32 x, f32 y) {
    if (!sp) return;
    sp->x = x;
    sp->y = y;
    // The squeeze centre follows the sprite, cut to a whole number.
    sp->squeeze_x = s16(s32(x));
}

void bt_seq_set_scale(sprite* sp, f32 x, f32 y) {
    if (!sp) return;
    sp->scale_x = x;
    sp->scale_y = y;
}

void bt_seq_set_align(sprite* sp, u8 align) {
    if (sp) sp->align = align;
}

void bt_seq_set_alpha(sprite* sp, f32 alpha) {
    if (sp) sp->alpha = alpha;
}

void bt_seq_set_depth(sprite* sp, f32 depth) {
    if (sp) sp->depth = depth;
}

void bt_seq_set_squeeze(sprite* sp, s32 centre) {
    if (sp) sp->squeeze_x = s16(centre);
}

void bt_seq_set_add(sprite* sp, s32 level) {
    if (!sp) return;
    sp->add_r = sp->add_g = sp->add_b = u8(level);
}

// As t falls from 80 to 0, this rises from 0 to 1, and bt_seq_flash_q_down falls from 1 to 0.
f32 bt_seq_flash_q_up(s32 t) {
    return 1.0f - f32(t) / 80.0f;
}

f32 bt_seq_flash_q_down(s32 t) {
    return f32(t) / 80.0f;
}

void bt_seq_flash(sprite* sp, f32 q, f32 base) {
    if (!sp) return;
    bt_seq_set_add(sp, s32(255.0f * q));
    // At q 1 the sprite is 1.1 times its base size with 255 added to its colours; at q 0.5 it is
    // 1.025 times with 127.
    const f32 scale = (1.0f + 0.1f * q * q) * base;
    sp->scale_x = sp->scale_y = scale;
}

// Quadratic over the last 80 units: 0 at t 80, 0.75 at 40 and 1 at 0. bt_seq_shrink is its
// complement, 0.25 at 40.
f32 bt_seq_grow(s32 t) {
    return 1.0f - f32(t * t) / 6400.0f;
}

f32 bt_seq_shrink(s32 t) {
    return f32(t * t) / 6400.0f;
}

f32 bt_seq_sin(s32 angle) {
    // The cut to 16 bits wraps angles that run past the range or below zero.
    return ang_sin(u16(angle));
}

s32 bt_seq_bounded(s32 v, s32 lo, s32 hi) {
    return v < lo ? lo : v > hi ? hi : v;
}
