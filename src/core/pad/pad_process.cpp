// Per tick, after the pads are read: digital directions from the sticks and
// triggers, auto-repeat, and the merged input of the pads that count.
#include "core/pad/pad.h"

#include "core/memory/pool.h"
#include "core/mode/mode.h"

s32 (*pad_sel_scope_hook)();

namespace {

// A direction is taken past the outer threshold and let go only inside the
// inner one, so a stick resting near the edge does not flicker.
struct dir_axis {
    u16 neg;
    u16 pos;
};

u16 axis_dirs(int v, u16 prev, dir_axis bits) {
    u16 out = 0;
    if (v < -45 || ((prev & bits.neg) && v < -15)) out |= bits.neg;
    if (v > 45 || ((prev & bits.pos) && v > 15)) out |= bits.pos;
    return out;
}

u16 trigger_dir(int v, u16 prev, u16 bit) {
    return v > 80 || ((prev & bit) && v > 40) ? bit : 0;
}

// MD_ADV, MD_TEST, MD_OPTION and MD_EXOPT: menus any pad may drive.
constexpr u32 ALL_PADS_MODES = 0xA9;

bool all_pads_count() {
    if (main_mode >= 0 && main_mode < MD_COUNT && (ALL_PADS_MODES >> main_mode & 1)) return true;
    if (main_mode != MD_SEL || sub_mode != SMD_SEL_NGC_MAIN) return false;
    return !pad_sel_scope_hook || pad_sel_scope_hook() == 0;
}

void merge_pad(s32 n) {
    const pad_record& r = pad_records[n];
    const u16 buttons[] = {r.current.button, r.previous.button, r.pressed.button, r.released.button,
                           r.repeat.button};
    pad_merged.current |= buttons[0];
    pad_merged.previous |= buttons[1];
    pad_merged.pressed |= buttons[2];
    pad_merged.released |= buttons[3];
    pad_merged.repeat |= buttons[4];
    const pad_words& d = pad_dirs[n];
    pad_merged_dirs.current |= d.current;
    pad_merged_dirs.previous |= d.previous;
    pad_merged_dirs.pressed |= d.pressed;
    pad_merged_dirs.released |= d.released;
    pad_merged_dirs.repeat |= d.repeat;
    for (u16 b : buttons)
        if ((b & PAD_RESET_COMBO) == PAD_RESET_COMBO) pad_reset_combo = 1;
}

// Game kind 6's own per-player table lives in that game's module; without it
// every player with a pad counts.
constexpr s32 GAME_KIND_OWN_PLAYERS = 6;
constexpr u8 PLAYER_IN_PLAY = 2;

} // namespace

void pad_stick_to_dirs() {
    for (s32 n = 0; n < PAD_COUNT; ++n) {
        const pad_status& s = pad_records[n].current;
        pad_words& d = pad_dirs[n];
        u16 prev = d.current;
        u16 now = 0;
        now |= axis_dirs(s.stick_x, prev, {PAD_DIR_LEFT, PAD_DIR_RIGHT});
        now |= axis_dirs(s.stick_y, prev, {PAD_DIR_DOWN, PAD_DIR_UP});
        now |= axis_dirs(s.substick_x, prev, {PAD_DIR_SUB_LEFT, PAD_DIR_SUB_RIGHT});
        now |= axis_dirs(s.substick_y, prev, {PAD_DIR_SUB_DOWN, PAD_DIR_SUB_UP});
        now |= trigger_dir(s.trigger_l, prev, PAD_DIR_TRIGGER_L);
        now |= trigger_dir(s.trigger_r, prev, PAD_DIR_TRIGGER_R);
        d.previous = prev;
        d.current = now;
        d.pressed = static_cast<u16>(now & ~prev);
        d.released = static_cast<u16>(prev & ~now);
    }
}

void pad_repeat() {
    for (s32 n = 0; n < PAD_COUNT; ++n) {
        pad_record& r = pad_records[n];
        pad_words& d = pad_dirs[n];
        bool same = r.current.button == r.previous.button && d.current == d.previous;
        pad_repeat_count[n] = same ? pad_repeat_count[n] + 1 : 0;
        bool held_long = pad_repeat_count[n] >= PAD_REPEAT_DELAY;
        r.repeat.button = held_long ? r.current.button : r.pressed.button;
        d.repeat = held_long ? d.current : d.pressed;
    }
}

void pad_merge_players() {
    pad_merged = {};
    pad_merged_dirs = {};
    pad_reset_combo = 0;
    pad_free_mask = 0;
    if (all_pads_count()) {
        for (s32 n = 0; n < PAD_COUNT; ++n)
            if (pad_records[n].current.err != PAD_ERR_NO_PAD) merge_pad(n);
        return;
    }
    pad_free_mask = 0xF;
    const u8* players = pool_table[POOL_PLAYER].status;
    if (players == nullptr) return;
    bool own_players = mode.game_kind == GAME_KIND_OWN_PLAYERS;
    for (s32 i = 0; i < PAD_COUNT; ++i) {
        if (!own_players && players[i] != PLAYER_IN_PLAY) continue;
        s32 p = player_pad_map[i];
        if (p < 0 || p >= PAD_COUNT) continue;
        pad_free_mask &= ~(1u << p);
        merge_pad(p);
    }
}

void pad_process() {
    pad_stick_to_dirs();
    pad_repeat();
    pad_merge_players();
}
