// How to play, from the menu's row that chooses a game: Y opens the game's
// how-to pages (every variant of it, as a menu shows them); the pages turn
// with Left and Right of any player by their own step, and A, B or Start
// closes them on the row they were opened from.
#include "core/mode/mode.h"
#include "core/pad/pad.h"
#include "modules/sel_ngc/sel_ngc.h"
#include "render/bitmap.h"
#include "render/sprite.h"
#include "screens/howto.h"

namespace {

constexpr s8 HOWTO_SPRITE_ID = 10;

struct sel_ngc_howto_record {
    bool open;
    s32 kind_before; // the game kind the pages stood in for
};
sel_ngc_howto_record sel_howto;

s32 games_row_kind(s32 game) {
    switch (game) {
    case SEL_GAME_NORMAL:
        return GAME_KIND_CHALLENGE;
    case SEL_GAME_COMPETITION:
        return GAME_KIND_COMPETITION;
    case SEL_GAME_STORY:
        return GAME_KIND_STORY;
    case SEL_GAME_PRACTICE:
        return GAME_KIND_PRACTICE;
    default:
        return GAME_KIND_NONE;
    }
}

void howto_open(s32 kind) {
    sel_ngc_sound_choose();
    bitmap_group_request(BMP_HOW);
    // The pages are chosen by the game kind; the menu sets the kind again
    // when a game is chosen.
    sel_howto.kind_before = mode.game_kind;
    mode.game_kind = kind;
    howto_create();
    sel_howto.open = true;
}

} // namespace

s32 sel_ngc_howto_kind() {
    s32 kind = GAME_KIND_NONE;
    if (sel_ngc.screen == SEL_SCREEN_GAMES) {
        s32 rows[SEL_GAME_KINDS];
        const s32 n = sel_ngc_game_rows(sel_ngc.players, rows);
        if (sel_ngc.row >= 0 && sel_ngc.row < n) kind = games_row_kind(rows[sel_ngc.row]);
    } else if (sel_ngc.screen == SEL_SCREEN_PARTY && sel_ngc.row >= 0 &&
               sel_ngc.row < SEL_NGC_PARTY_ROWS) {
        kind = sel_ngc_party_rows[sel_ngc.row].game_kind;
    }
    return kind >= 0 && howto_base_pages(kind, true) > 0 ? kind : GAME_KIND_NONE;
}

bool sel_ngc_howto_tick() {
    if (!sel_howto.open) {
        if (!sel_ngc_pressed(PAD_BTN_Y)) return false;
        const s32 kind = sel_ngc_howto_kind();
        if (kind < 0) return false;
        howto_open(kind);
        return true;
    }
    if (sel_ngc_pressed(PAD_BTN_A | PAD_BTN_B | PAD_BTN_START)) {
        sel_ngc_sound_cancel();
        sel_ngc_howto_close();
    }
    return true;
}

void sel_ngc_howto_close() {
    if (!sel_howto.open) return;
    sprite_kill(HOWTO_SPRITE_ID);
    bitmap_group_release(BMP_HOW);
    mode.game_kind = sel_howto.kind_before;
    sel_howto = {};
}

bool sel_ngc_howto_open() {
    return sel_howto.open;
}
