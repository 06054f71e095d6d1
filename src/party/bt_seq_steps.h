// What the step files share: the step tables, the curves, and sprite writes
// that pass over a slot another step has emptied.
#pragma once
#include "party/bt_seq.h"
#include "render/sprite.h"

// A step's start work; it sets the current timer when the step goes on.
typedef void (*bt_seq_start_fn)(bt_seq_state_t& s);
// A step's per-frame work; true while the step goes on.
typedef bool (*bt_seq_frame_fn)(bt_seq_state_t& s);

struct bt_seq_step_row {
    bt_seq_start_fn start;
    bt_seq_frame_fn frame;
};
// Filled by the step files; rows without work stay empty.
extern bt_seq_step_row bt_seq_steps_a[BT_SEQ_STEPS];
extern bt_seq_step_row bt_seq_steps_b[BT_SEQ_STEPS];
void bt_seq_tennis_boards_install();
void bt_seq_tennis_callouts_install();
void bt_seq_bbl_counts_install();
void bt_seq_bbl_results_install();

// Language index values the steps place by.
enum : s32 { BT_LANG_EN, BT_LANG_DE, BT_LANG_FR, BT_LANG_ES, BT_LANG_IT, BT_LANG_JA };

// The slot's sprite, null when empty.
inline sprite* bt_seq_slot(bt_seq_state_t& s, s32 slot) {
    return slot >= 0 && slot < BT_SEQ_SLOTS ? s.slots[slot] : nullptr;
}
// True when the allocation succeeded (the caller stops otherwise).
inline bool bt_seq_alloc(s32 first, s32 count) {
    return bt_seq_sprite_alloc(first, count) != nullptr;
}

// The call-outs' and cards' slots 0-5 hold one of them at a time: a new one
// clears what an earlier, larger one left there, then takes count from 0.
inline bool bt_seq_alloc_front(s32 count) {
    bt_seq_slots_free(0, 6);
    return bt_seq_alloc(0, count);
}

// Phase chaining: at the end of a phase that does not end the step, the
// next phase and its length; false once the list is spent.
bool bt_seq_next_phase(bt_seq_state_t& s, const s32* lengths, s32 count);

// The bitmap id of a picture of the running game's group.
u16 bt_seq_bitmap(const bt_seq_state_t& s, s32 index);

// Writes that skip an empty slot.
void bt_seq_set_bitmap(sprite* sp, u16 id);
// Shows picture `index` of the game's group; a negative index hides the
// sprite (a module value outside its table shows nothing).
void bt_seq_show(const bt_seq_state_t& s, sprite* sp, s32 index);
void bt_seq_set_pos(sprite* sp, f32 x, f32 y);
// The position with the squeeze centre following x.
void bt_seq_set_pos_sq(sprite* sp, f32 x, f32 y);
void bt_seq_set_scale(sprite* sp, f32 x, f32 y);
void bt_seq_set_align(sprite* sp, u8 align);
void bt_seq_set_alpha(sprite* sp, f32 alpha);
void bt_seq_set_depth(sprite* sp, f32 depth);
void bt_seq_set_squeeze(sprite* sp, s32 centre);
void bt_seq_set_add(sprite* sp, s32 level);

// The curves, t the current timer.
f32 bt_seq_flash_q_up(s32 t);
f32 bt_seq_flash_q_down(s32 t);
// Add colour 255 q and scale (1 + 0.1 q^2) times base.
void bt_seq_flash(sprite* sp, f32 q, f32 base = 1.0f);
inline void bt_seq_flash_up(sprite* sp, s32 t) {
    bt_seq_flash(sp, bt_seq_flash_q_up(t));
}
inline void bt_seq_flash_down(sprite* sp, s32 t) {
    bt_seq_flash(sp, bt_seq_flash_q_down(t));
}
f32 bt_seq_grow(s32 t);
f32 bt_seq_shrink(s32 t);
// The sine of a signed 16-bit angle.
f32 bt_seq_sin(s32 angle);
// A module value held to [lo, hi].
s32 bt_seq_bounded(s32 v, s32 lo, s32 hi);
// Baseball: a side's total as the boards show it, 0-99.
inline s32 bt_seq_total(const bt_seq_state_t& s, s32 k) {
    return bt_seq_bounded(s.scores[0][k], 0, 99);
}
