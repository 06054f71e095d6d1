// The how-to screen's pages: the counts by game kind, the turns with their
// skips, the picture kind and title of each page, the fades that cross the
// pages over, and the stick demonstration.
#include "screens/howto.h"

#include "core/mode/mode.h"
#include "core/os/language.h"
#include "core/pad/pad.h"
#include "render/bitmap.h"
#include "render/sprite.h"
#include "screens/pause.h"
#include "sound/sound_request.h"
#include "world/settings_record.h"

#include <algorithm>

howto_record howto;

namespace {

constexpr s8 NO_PAGES = 0;
// Pages by game kind (kind 11 has none): in play, and in the selection menu.
constexpr s8 pages_in_play[HOWTO_GAME_KINDS] = {2, 2, 2, 4, 4, 3, 3, 2, 2, 4, 3, NO_PAGES, 2, 3, 2, 4, 2};
constexpr s8 pages_in_selection[HOWTO_GAME_KINDS] = {2, 2, 2, 7, 5, 7, 6, 6, 5, 4, 5, NO_PAGES, 4, 4, 2, 5, 4};

constexpr u32 SOUND_PAGE_TURN = 361;

bool in_selection() {
    return main_mode == MD_SEL;
}

bool target_first_version() {
    return settings_target_version() == 0;
}

// The race's item type setting (the first type shows its own item page).
bool race_first_items() {
    return (settings_item_word() & 1) == 0;
}
// The race mode in the word's low bits: 0 one course, 1 grand prix, 2 time
// attack; the fresh card's word (7) has 3 there, read as the last mode, as
// the boat's is.
s32 race_mode() {
    return std::min(s32(settings_race_word() & 3), 2);
}
bool race_time_attack() {
    return race_mode() == 2;
}
// The boat's race mode sits in the low bits of its settings word, as the
// race's does.
s32 boat_mode() {
    return std::min(s32(settings_boat_word() & 3), 2);
}
// The fight is set up without items when bit 1 of the item word is set.
bool fight_without_items() {
    return (settings_item_word() & 2) != 0;
}

// Mini golf is played when the golf kind setting is 0. The play style
// (stroke or match) belongs to the golf module's own settings: stroke play
// until it publishes it. The same holds for the fight's and the dogfight's
// survival mode, the billiards rule set and the soccer mode.
bool mini_golf() {
    return settings_golf_kind() == 0;
}
constexpr s8 GOLF_PLAY_STYLE = 0;
constexpr bool FIGHT_SURVIVAL = false;
constexpr bool DOGFIGHT_SURVIVAL = false;
constexpr s8 BILLIARDS_RULE_SET = 0;
constexpr s8 SOCCER_MODE = 0;

s8 bowling_mode() {
    return s8(std::min<u8>(settings_bowling(), 4));
}

// The selection menu shows the race's item pages by setting the item type:
// pages 5 and 6 show the second type, page 4 the first.
void race_select_item_type(s32 page) {
    u8* word = settings.c + 8;
    if (page == 4) settings_put_u32(word, settings_item_word() & ~1u);
    if (page == 5 || page == 6) settings_put_u32(word, settings_item_word() | 1u);
}

// A turn in the selection menu that changes the item type, or that brings
// golf's second controller page, holds the old page for 45 ticks while its
// pictures fade out.
constexpr s8 HOLD_TICKS = 45;
bool turn_holds(s32 kind, s32 next) {
    if (kind == GAME_KIND_GOLF) return next == 2;
    if (kind != GAME_KIND_RACE) return false;
    const bool first = race_first_items();
    return (next == 4 && !first) || ((next == 5 || next == 6) && first);
}

// The buttons and stick directions that drive the screen this tick.
struct howto_input {
    u16 turn;  // direction bits 1 left, 2 right (repeat)
    u16 stick; // stick directions 0x10 left, 0x20 right, 0x40 down, 0x80 up, 0x100 a button
};

howto_input read_input() {
    howto_input in{0, 0};
    auto take = [&in](s32 pad) {
        if (pad < 0 || pad >= PAD_COUNT) return;
        in.turn |= u16((pad_records[pad].repeat.button | pad_dirs[pad].repeat) & 3);
        in.stick |= u16(pad_dirs[pad].current & 0xf0);
        if (pad_records[pad].current.button & PAD_BTN_A) in.stick |= 0x100;
    };
    if (in_selection()) {
        for (s32 p = 0; p < PAD_COUNT; ++p)
            take(p);
    } else {
        take(pause_state.owner_pad);
    }
    return in;
}

void ease(f32* v, f32 target, f32 k) {
    *v += k * (target - *v);
}

// Picture kind and title row of the page, by game kind.
void page_layout(s32 kind, bool sel, s32 page) {
    s8 picture = s8(page), title = s8(page);
    switch (kind) {
    case GAME_KIND_RACE:
        if (sel) {
            if (page == 1) picture = 1, title = 3;
            if (page == 5 || page == 6) picture = s8(page - 3), title = s8(page + 3);
            if (page == 4) picture = 5, title = 7;
        } else {
            if (page == 1) title = s8(3 + race_mode());
            if (page == 3) title = 6;
            if (page == 2 && race_first_items()) picture = 5;
            if (!race_first_items()) {
                if (page == 2) title = 8;
                if (page == 3) title = 9;
            }
        }
        break;
    case GAME_KIND_FIGHT:
        if (sel) {
            if (page == 1 || page == 2) picture = 1, title = s8(page == 1 ? 1 : 3);
            if (page == 3) picture = 2, title = 2;
            if (page == 4) picture = 3, title = 4;
        } else {
            if (page == 1) title = FIGHT_SURVIVAL ? 3 : 1;
            if (page == 3) title = 4;
        }
        break;
    case GAME_KIND_TARGET:
        picture = page == 6 ? 3 : s8(page % 3);
        break;
    case GAME_KIND_BILLIARDS:
        if (page == 1) picture = 4;
        if (page >= 2 && page <= 5) picture = 1, title = sel ? s8(page) : s8(2 + BILLIARDS_RULE_SET);
        break;
    case GAME_KIND_BOWLING:
        if (page >= 1 && page <= 5) {
            static constexpr s8 sel_titles[6] = {0, 1, 4, 5, 3, 2};
            picture = 1;
            title = sel ? sel_titles[page] : s8(1 + bowling_mode());
        }
        break;
    case GAME_KIND_GOLF:
        if (sel) {
            if (page == 1) picture = 4;
            if (page == 2) picture = 0, title = 0;
            if (page >= 3) picture = 1, title = s8(page - 2);
        } else if (mini_golf()) {
            if (page == 1) picture = 4;
            if (page >= 2) picture = 1, title = s8(2 + GOLF_PLAY_STYLE);
        } else if (page >= 1) {
            picture = 1, title = s8(1 + GOLF_PLAY_STYLE);
        }
        break;
    case GAME_KIND_BOAT:
        if (sel) {
            if (page >= 1 && page <= 3) picture = 1, title = s8(page + 2);
            if (page == 4) picture = 2, title = 2;
        } else if (page == 1) {
            title = s8(3 + boat_mode());
        }
        break;
    case GAME_KIND_SOCCER:
        if (page >= 1 && page <= 3) picture = 1, title = sel ? s8(page) : s8(1 + SOCCER_MODE);
        break;
    case GAME_KIND_DOGFIGHT:
        if (sel) {
            if (page == 1 || page == 2) picture = 1, title = s8(page == 1 ? 1 : 3);
            if (page == 3) picture = 2, title = 2;
        } else if (page == 1) {
            title = DOGFIGHT_SURVIVAL ? 3 : 1;
        }
        break;
    case GAME_KIND_BASEBALL:
        picture = page == 0 ? 0 : page <= 2 ? 1 : s8(page - 1);
        break;
    case GAME_KIND_TENNIS:
        picture = page >= 1 ? 1 : 0;
        break;
    default:
        // The main game's kinds and the shot keep page = picture = title.
        break;
    }
    howto.picture_kind = picture;
    howto.title_row = title;
}

} // namespace

s32 howto_base_pages(s32 game_kind, bool selection) {
    if (game_kind < 0 || game_kind >= HOWTO_GAME_KINDS) return 0;
    return selection ? pages_in_selection[game_kind] : pages_in_play[game_kind];
}

s32 howto_page_count(s32 game_kind, bool selection) {
    s32 n = howto_base_pages(game_kind, selection);
    if (selection || n == 0) return n;
    switch (game_kind) {
    case GAME_KIND_TARGET:
        if (target_first_version()) n = 7;
        break;
    case GAME_KIND_RACE:
        n = race_time_attack() ? 2 : race_first_items() ? 3 : n;
        break;
    case GAME_KIND_GOLF:
        if (mini_golf()) ++n;
        break;
    case GAME_KIND_FIGHT:
        if (fight_without_items()) n = 2;
        break;
    case GAME_KIND_BOAT:
        if (boat_mode() == 2) n = 2;
        break;
    default:
        break;
    }
    return n;
}

bool howto_minigolf_titles(s32 game_kind, bool selection, s32 page) {
    if (game_kind != GAME_KIND_GOLF) return false;
    return selection ? page <= 1 : mini_golf();
}

s32 howto_turn(s32 game_kind, bool selection, s32 page, s32 count, s32 dir) {
    if (count <= 0) return 0;
    s32 first = 0, last = count - 1;
    if (game_kind == GAME_KIND_TARGET && (selection || target_first_version()) && count > 3)
        first = 3;
    s32 next = page + dir;
    if (next > last) next = first;
    if (next < first) next = last;
    // The race in the selection menu has no pages 2 to 4 of its own.
    if (selection && game_kind == GAME_KIND_RACE && next >= 2 && next <= 4)
        next = dir > 0 ? 5 : 1;
    return next;
}

void howto_counter(s32 game_kind, bool selection, s32 page, s32 count, s32* shown, s32* of) {
    *shown = page + 1;
    *of = count;
    if (game_kind == GAME_KIND_TARGET && (selection || target_first_version()) && count > 3) {
        *shown = page - 2;
        *of = count - 3;
    } else if (selection && game_kind == GAME_KIND_RACE && count > 4) {
        *shown = page >= 5 ? page - 2 : page + 1;
        *of = count - 3;
    }
}

void howto_create() {
    sprite* s = sprite_alloc();
    if (!s) return;
    s->id = SPRITE_ID_HOW_TO;
    s->kind = SPRITE_KIND_PICTURE;
    s->x = 320.0f;
    s->y = 240.0f;
    s->align = 0;
    s->depth = 0.002f;
    s->font = 3;
    s->owner.words[0] = 0; // param1: 1 while the owner closes the screen
    sprite_set_text(s, "how to");
    s->draw = howto_page_draw;
    if (in_selection())
        s->main = howto_main;
    else
        s->dest = howto_dest;
    howto = {};
    howto.turn_lock = HOWTO_TURN_LOCK;
    howto.page = (mode.game_kind == GAME_KIND_TARGET && target_first_version()) ? 3 : 0;
    howto.shown_page = howto.page;
    howto.cover = 1.0f;
    howto.panel_width = 0.0f;
    howto.panel_height = 1.0f;
    howto.fade[HOWTO_FADE_CONTROLLER] = 1.0f;
    howto.ball_offset = mode.game_kind - GAME_KIND_BASEBALL;
}

void howto_main(u8*, sprite* s) {
    const s32 kind = mode.game_kind;
    const bool sel = in_selection();
    howto.page_count = s8(howto_page_count(kind, sel));
    const howto_input in = read_input();

    if (howto.turn_lock > 0) --howto.turn_lock;
    if (howto.turn_lock == 0 && howto.page_count > 0 && (in.turn & 3)) {
        const s32 dir = (in.turn & 1) ? -1 : 1;
        const s32 next = howto_turn(kind, sel, howto.page, howto.page_count, dir);
        if (next != howto.page) {
            sound_req_id_direct(SOUND_PAGE_TURN);
            if (sel && turn_holds(kind, next)) howto.hold = HOLD_TICKS;
            if (sel && kind == GAME_KIND_RACE) race_select_item_type(next);
        }
        howto.page = s8(next);
        howto.turn_lock = HOWTO_TURN_LOCK;
    }
    const bool holding = howto.hold > 0;
    if (holding)
        --howto.hold;
    else
        howto.shown_page = howto.page;
    page_layout(kind, sel, howto.shown_page);
    if (howto.picture_kind == 0 || howto.picture_kind == 4)
        howto.controller_picture = howto.picture_kind;

    // The panel opens sideways, then in height; the pages cross over one
    // after the other.
    const bool closing = s->owner.words[0] == 1;
    ease(&howto.cover, closing ? 1.0f : 0.0f, 0.1f);
    if (!closing) {
        ease(&howto.panel_width, 100.0f, 0.1f);
        if (howto.panel_width > 79.0f) ease(&howto.panel_height, 80.0f, 0.1f);
    }
    // While a hold runs the old page's pictures fade out.
    const bool controller = (howto.picture_kind == 0 || howto.picture_kind == 4) && !holding;
    ease(&howto.fade[HOWTO_FADE_CONTROLLER], controller ? 1.0f : 0.0f, 0.1f);
    const bool controller_gone = howto.fade[HOWTO_FADE_CONTROLLER] < HOWTO_FADE_GONE;
    const bool rules_gone = howto.fade[HOWTO_FADE_RULES] < HOWTO_FADE_GONE;
    ease(&howto.fade[HOWTO_FADE_LABELS_1], controller ? 1.0f : 0.0f, 0.2f);
    ease(&howto.fade[HOWTO_FADE_LABELS_2], controller ? 1.0f : 0.0f, 0.3f);
    ease(&howto.fade[HOWTO_FADE_RULES], howto.picture_kind == 1 && controller_gone ? 1.0f : 0.0f,
         0.1f);
    ease(&howto.fade[HOWTO_FADE_ITEMS_1],
         howto.picture_kind == 2 && controller_gone && rules_gone ? 1.0f : 0.0f, 0.1f);
    ease(&howto.fade[HOWTO_FADE_ITEMS_2],
         howto.picture_kind == 3 && controller_gone && rules_gone ? 1.0f : 0.0f, 0.1f);
    ease(&howto.fade[HOWTO_FADE_FIRST_ITEMS],
         howto.picture_kind == 5 && controller_gone && rules_gone ? 1.0f : 0.0f, 0.1f);

    // The stick demonstration.
    if (in.stick & 0x1f0) {
        if (howto.input_counter < 30) ++howto.input_counter;
    } else if (howto.input_counter > 0) {
        --howto.input_counter;
    }
    if (in.stick & 0x10) howto.stick_x = std::max(-30.0f, howto.stick_x - 1.0f);
    if (in.stick & 0x20) howto.stick_x = std::min(30.0f, howto.stick_x + 1.0f);
    if (in.stick & 0x80) howto.stick_y = std::max(-30.0f, howto.stick_y - 1.0f);
    if (in.stick & 0x40) howto.stick_y = std::min(30.0f, howto.stick_y + 1.0f);
    if (!(in.stick & 0xf0)) {
        howto.stick_x -= howto.stick_x / f32(howto.input_counter + 1);
        howto.stick_y -= howto.stick_y / f32(howto.input_counter + 1);
    }
}

void howto_dest(sprite*) {
    bitmap_release_group(BMP_HOW);
}
