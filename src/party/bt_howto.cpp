/*
 * Runs the how-to pages of the baseball and tennis games as one sprite over one shared state,
 * bt_howto_state. Opening allocates the sprite, notes the game and puts the state at its start,
 * and in MD_SEL it also installs the per-tick input. That input first turns pages from the pad,
 * which picks a page kind and the content to show, and then eases the weights towards that
 * content. The weights wait for one another, so old content leaves before new content enters.
 * Closing releases the bitmap group.
 */
#include "party/bt_howto.h"

#include "core/mode/mode.h"
#include "core/pad/pad.h"
#include "party/bt_howto_texts.h"
#include "party/bt_pause.h"
#include "party/bt_sound.h"
#include "render/bitmap.h"
#include "render/sprite.h"
#include "screens/pause.h"

bt_howto_state_t bt_howto_state;
bt_game_record_t* bt_game_record;
s32 (*bt_baseball_play_mode_hook)();
const s32 bt_howto_page_counts[2] = {4, 2};

namespace {

constexpr s32 BT_HOWTO_GAME_BASEBALL = 0;
constexpr s32 BT_HOWTO_GAME_TENNIS = 1;
// Baseball has five kinds for its four pages, as one rules kind is skipped. Tennis has four for
// two pages: kind 0 and whichever rules kind fits the match.
const s32 bt_howto_kind_counts[2] = {5, 4};
const s32 bt_howto_turn_sounds[2] = {110, 149};
constexpr s32 BT_PLAY_MODE_TOURNAMENT = 2;
constexpr u16 BT_HOWTO_STICK_BITS =
    PAD_DIR_SUB_LEFT | PAD_DIR_SUB_RIGHT | PAD_DIR_SUB_DOWN | PAD_DIR_SUB_UP | PAD_DIR_TRIGGER_L;
constexpr f32 BT_HOWTO_PAN_LIMIT = 30.0f;

void ease(f32& w, f32 target, f32 rate) {
    w += rate * (target - w);
}

// Tournament wins over doubles when both are set. Without a game record the result is 1.
s32 tennis_rules_kind() {
    const bt_game_record_t* r = bt_game_record;
    if (r && r->tournament) return 3;
    if (r && r->doubles) return 2;
    return 1;
}

s32 baseball_play_mode() {
    return bt_baseball_play_mode_hook ? bt_baseball_play_mode_hook() : 0;
}

void turn(s32 step) {
    bt_howto_state_t& h = bt_howto_state;
    const s32 pages = bt_howto_page_counts[h.game];
    // Adding pages keeps the remainder from going negative: from page 0 a step of -1 gives 3 of 4.
    h.page = s8((h.page + step + pages) % pages);
    bt_se(bt_howto_turn_sounds[h.game]);
    h.turn_delay = BT_HOWTO_TURN_DELAY;
    if (h.game == BT_HOWTO_GAME_TENNIS) {
        // With only two pages, a step either way swaps kind 0 and the rules.
        h.page_kind = s8(h.page_kind == 0 ? tennis_rules_kind() : 0);
        h.shown = s8(h.page_kind == 0 ? 0 : 1);
    } else {
        const s32 kinds = bt_howto_kind_counts[BT_HOWTO_GAME_BASEBALL];
        s32 kind = (h.page_kind + step + kinds) % kinds;
        // One of the two rules pages is skipped: the one of the other mode.
        if (baseball_play_mode() == BT_PLAY_MODE_TOURNAMENT) {
            // Steps on in the direction of travel. In a tournament, going right from 0 lands on 2;
            // otherwise, going left from 3 lands on 1.
            if (kind == 1) kind = step < 0 ? 0 : 2;
        } else if (kind == 2) {
            kind = step < 0 ? 1 : 3;
        }
        h.page_kind = s8(kind);
        // Kinds 3 and 4 share content 3, so shown alone does not reveal a turn between them. The
        // countdown below does.
        h.shown = s8(kind == 0 ? 0 : kind <= 2 ? 1 : 3);
    }
    h.title_row = h.page_kind;
    if (h.page_kind != 0) h.change_countdown = BT_HOWTO_SETTLE_TICKS;
}

void page_turning() {
    bt_howto_state_t& h = bt_howto_state;
    if (h.turn_delay > 0) --h.turn_delay;
    const s32 pad = pause_state.owner_pad & 3;
    const u16 steps = u16(pad_records[pad].repeat.button | pad_dirs[pad].repeat);
    // Steps are ignored until the delay has run out, so a held direction turns pages at a limited
    // pace.
    if (h.turn_delay != 0) return;
    if (steps & PAD_DIR_LEFT)
        turn(-1);
    else if (steps & PAD_DIR_RIGHT)
        turn(+1);
}

void easing(const sprite* s) {
    bt_howto_state_t& h = bt_howto_state;
    if (h.change_countdown > 0) --h.change_countdown;
    if (h.change_countdown == 0) h.settled_kind = h.page_kind;
    // At 1 only open_weight moves, towards 1. At 0 it falls and the panel and its contents move
    // in.
    if (s->owner.words[0] == 1) {
        ease(h.open_weight, 1, 0.1f);
    } else if (s->owner.words[0] == 0) {
        ease(h.open_weight, 0, 0.1f);
        ease(h.panel_w, 100, 0.1f);
        // The panel widens before it gets tall. From a width of 0 it passes 79 after 15 ticks.
        if (h.panel_w > 79) ease(h.panel_h, 80, 0.1f);
        const s32 c = h.shown;
        const bool counting = h.change_countdown != 0;
        if (c == 0)
            ease(h.pad_weight, 1, 0.1f);
        else if (h.line_weight < 0.1f && h.wheel_weight[0] < 0.1f)
            ease(h.pad_weight, 0, 0.1f);
        // Content 0 leaves in the order label, lines, pad and comes back in reverse. Easing only
        // approaches its target, so each stage waits for a threshold, and the lines are snapped to
        // 0.
        if (c != 0) {
            ease(h.label_weight, 0, 0.3f);
            if (h.label_weight < 0.01f) {
                ease(h.line_weight, 0, 0.3f);
                if (h.line_weight < 0.05f) h.line_weight = 0;
            }
        } else if (h.pad_weight > 0.95f && h.wheel_weight[0] < 0.01f) {
            ease(h.line_weight, 1, 0.2f);
            if (h.line_weight > 0.99f) ease(h.label_weight, 1, 0.1f);
        }
        // Content 4 is never shown: its weights only ever fade.
        ease(h.wheel_weight[1], 0, 0.3f);
        if (h.wheel_weight[1] < 0.01f) ease(h.wheel_weight[0], 0, 0.3f);
        if (c != 1 || counting) {
            ease(h.block_text_alpha, 0, 0.3f);
            if (h.block_text_alpha < 0.01f) {
                ease(h.block_weight, 0, 0.3f);
                if (h.block_weight < 0.01f) ease(h.block_offset, 1, 0.1f);
            }
        } else if (h.line_weight < 0.01f && h.wheel_weight[0] < 0.01f) {
            ease(h.block_offset, 0, 0.2f);
            if (h.block_offset < 0.01f) {
                ease(h.block_weight, 1, 0.2f);
                if (h.block_weight > 0.99f) ease(h.block_text_alpha, 1, 0.1f);
            }
        }
        // This weight and kind3_weight run the other way round: 1 is out and 0 fully in.
        if (c != 2)
            ease(h.kind2_weight, 1, 0.1f);
        else if (h.block_weight < 0.01f && h.pad_weight < 0.1f)
            ease(h.kind2_weight, 0, 0.1f);
        // The countdown sends content 3 out and lets it return, even when a turn between kinds 3
        // and 4 leaves shown unchanged.
        if (c != 3 || counting)
            ease(h.kind3_weight, 1, 0.1f);
        else if (h.pad_weight < 0.1f)
            ease(h.kind3_weight, 0, 0.1f);
    }

    // The second stick zooms and pans the page.
    const u16 held = pad_dirs[pause_state.owner_pad & 3].current;
    if (held & BT_HOWTO_STICK_BITS) {
        if (h.stick_hold < BT_HOWTO_STICK_TICKS) ++h.stick_hold;
    } else if (h.stick_hold > 0) {
        --h.stick_hold;
    }
    h.zoom = f32(h.stick_hold) / f32(BT_HOWTO_STICK_TICKS);
    const bool x_held = held & (PAD_DIR_SUB_LEFT | PAD_DIR_SUB_RIGHT);
    const bool y_held = held & (PAD_DIR_SUB_UP | PAD_DIR_SUB_DOWN);
    if (held & PAD_DIR_SUB_LEFT) h.pan_x = h.pan_x - 1 < -BT_HOWTO_PAN_LIMIT ? -BT_HOWTO_PAN_LIMIT : h.pan_x - 1;
    if (held & PAD_DIR_SUB_RIGHT) h.pan_x = h.pan_x + 1 > BT_HOWTO_PAN_LIMIT ? BT_HOWTO_PAN_LIMIT : h.pan_x + 1;
    if (held & PAD_DIR_SUB_UP) h.pan_y = h.pan_y - 1 < -BT_HOWTO_PAN_LIMIT ? -BT_HOWTO_PAN_LIMIT : h.pan_y - 1;
    if (held & PAD_DIR_SUB_DOWN) h.pan_y = h.pan_y + 1 > BT_HOWTO_PAN_LIMIT ? BT_HOWTO_PAN_LIMIT : h.pan_y + 1;
    if (h.stick_hold < BT_HOWTO_STICK_TICKS) {
        // An axis that is let go drifts back faster as stick_hold falls: at 9 it loses a tenth,
        // and at 0 it divides by 1 and lands exactly on the centre.
        if (!x_held) h.pan_x -= h.pan_x / f32(h.stick_hold + 1);
        if (!y_held) h.pan_y -= h.pan_y / f32(h.stick_hold + 1);
    }
}

void input(u8*, sprite* s) {
    page_turning();
    easing(s);
}

void open(s32 game, sprite_draw_fn draw, sprite_main_fn main) {
    sprite* s = sprite_alloc();
    // With no sprite free, the state is left untouched.
    if (!s) return;
    bt_howto_state.game = game;
    s->id = SPRITE_ID_HOW_TO;
    s->kind = SPRITE_KIND_PICTURE;
    s->font = 3;
    s->x = 320.0f;
    s->y = 240.0f;
    s->depth = 0.002f;
    s->owner.words[0] = 0;
    sprite_set_text(s, "how to");
    s->draw = draw;
    s->dest = bt_howto_release;
    if (main_mode == MD_SEL) s->main = main;
    bt_howto_reset();
    bt_howto_state.game = game;
}

} // namespace

void bt_howto_reset() {
    bt_howto_state_t& h = bt_howto_state;
    // The game number has to outlive the clearing. The weights set to 1 below are those for which
    // 1 means out of view, so content begins hidden.
    const s32 game = h.game;
    h = {};
    h.game = game;
    h.turn_delay = BT_HOWTO_TURN_DELAY;
    h.open_weight = 1.0f;
    h.panel_h = 1.0f;
    h.block_offset = 1.0f;
    h.kind2_weight = 1.0f;
    h.kind3_weight = 1.0f;
    h.zoom = 1.0f;
}

void bt_howto_open_baseball() {
    open(BT_HOWTO_GAME_BASEBALL, bt_howto_draw_baseball, bt_howto_input_baseball);
}

void bt_howto_open_tennis() {
    open(BT_HOWTO_GAME_TENNIS, bt_howto_draw_tennis, bt_howto_input_tennis);
}

void bt_howto_input_baseball(u8* status, sprite* s) {
    input(status, s);
}

void bt_howto_input_tennis(u8* status, sprite* s) {
    input(status, s);
}

void bt_howto_release(sprite*) {
    bitmap_release_group(BMP_HOW);
}
