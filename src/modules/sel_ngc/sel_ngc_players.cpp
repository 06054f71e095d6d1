// The players screen: Start on a plugged-in pad joins it as the next player;
// Start or A on a pad that has joined goes on with the players so far, as
// does the last plugged-in pad joining. With only one pad plugged in there
// is nobody to wait for, and the menu opens on the games.
#include "core/mode/mode.h"
#include "core/pad/pad.h"
#include "modules/sel_ngc/sel_ngc.h"

namespace {

s32 plugged_count() {
    s32 n = 0;
    for (s32 p = 0; p < PAD_COUNT; ++p)
        if (sel_ngc_pad_plugged(p)) ++n;
    return n;
}

s32 player_of_pad(s32 pad) {
    for (s32 i = 0; i < sel_ngc.players; ++i)
        if (sel_ngc.pads[i] == pad) return i;
    return -1;
}

// A joined pad that was pulled out leaves; the players after it move up.
void drop_unplugged() {
    s32 kept = 0;
    for (s32 i = 0; i < sel_ngc.players; ++i)
        if (sel_ngc_pad_plugged(sel_ngc.pads[i])) sel_ngc.pads[kept++] = sel_ngc.pads[i];
    sel_ngc.players = kept;
}

// The first plugged-in pad plays alone (pad 0 when none is).
void one_player_on_first_pad() {
    sel_ngc.players = 1;
    sel_ngc.pads[0] = 0;
    for (s32 p = 0; p < PAD_COUNT; ++p)
        if (sel_ngc_pad_plugged(p)) {
            sel_ngc.pads[0] = s8(p);
            break;
        }
    sel_ngc.one_pad = 1;
}

} // namespace

bool sel_ngc_pad_plugged(s32 pad) {
    return pad >= 0 && pad < PAD_COUNT && pad_records[pad].current.err == PAD_ERR_NONE;
}

void sel_ngc_players_enter(bool again) {
    sel_ngc.players = 0;
    if (again && mode.pad_map == 1) {
        // Back from a game: the same players, as long as their pads are in.
        const s32 count =
            mode.player_count < SEL_NGC_PLAYERS_MAX ? mode.player_count : SEL_NGC_PLAYERS_MAX;
        for (s32 i = 0; i < count; ++i)
            sel_ngc.pads[sel_ngc.players++] = s8(player_pad_map[i]);
        drop_unplugged();
        if (sel_ngc.players == count && count > 0) {
            sel_ngc.one_pad = plugged_count() <= 1;
            sel_ngc_go(SEL_SCREEN_GAMES);
            return;
        }
        sel_ngc.players = 0;
    }
    if (plugged_count() <= 1) {
        one_player_on_first_pad();
        sel_ngc_go(SEL_SCREEN_GAMES);
        return;
    }
    sel_ngc_go(SEL_SCREEN_PLAYERS);
}

bool sel_ngc_players_gone() {
    for (s32 i = 0; i < sel_ngc.players; ++i)
        if (sel_ngc_pad_plugged(sel_ngc.pads[i])) return false;
    return plugged_count() > 0;
}

void sel_ngc_players_tick() {
    drop_unplugged();
    if (sel_ngc_pressed(PAD_BTN_B)) {
        sel_ngc_back_to_title();
        return;
    }
    bool go_on = false;
    for (s32 p = 0; p < PAD_COUNT; ++p) {
        if (!sel_ngc_pad_plugged(p)) continue;
        const u16 pressed = pad_records[p].pressed.button;
        if (player_of_pad(p) >= 0) {
            if (pressed & (PAD_BTN_START | PAD_BTN_A)) go_on = true;
            continue;
        }
        if ((pressed & PAD_BTN_START) && sel_ngc.players < SEL_NGC_PLAYERS_MAX) {
            sel_ngc.pads[sel_ngc.players++] = s8(p);
            sel_ngc_sound_choose();
        }
    }
    if (sel_ngc.players == 0) return;
    if (sel_ngc.players == plugged_count()) go_on = true;
    if (!go_on) return;
    sel_ngc_sound_choose();
    sel_ngc.one_pad = 0;
    sel_ngc_go(SEL_SCREEN_GAMES);
}
