// The how-to windows of the baseball and tennis games: a full-screen sprite
// (id 10) with a controls page of labelled call-outs around a pad picture
// and rules pages of coloured blocks, turned with left and right, zoomed and
// panned with the second stick.
#pragma once
#include "platform/types.h"

struct sprite;

struct bt_howto_state_t {
    s8 turn_delay;
    s8 page;
    s8 page_kind;
    s8 shown;
    s8 change_countdown;
    s8 settled_kind;
    s8 title_row;
    f32 open_weight;
    f32 panel_w, panel_h;
    f32 pad_weight, line_weight, label_weight;
    f32 wheel_weight[2];
    f32 block_offset, block_weight, block_text_alpha;
    f32 kind2_weight, kind3_weight;
    s8 stick_hold;
    f32 zoom;
    f32 pan_x, pan_y;
    s32 game; // 0 baseball, 1 tennis
};
extern bt_howto_state_t bt_howto_state;

// What the game module tells the resident party code; set while its game
// runs, null or cleared otherwise.
struct bt_game_record_t {
    u8 doubles;
    u8 tournament;
    u8 tie_break;
    struct gma_model_set* models; // spawn 45's variant 0
};
extern bt_game_record_t* bt_game_record;
// Baseball's play mode (2 tournament); unset answers exhibition.
extern s32 (*bt_baseball_play_mode_hook)();

constexpr s32 BT_HOWTO_TURN_DELAY = 15;
constexpr s32 BT_HOWTO_SETTLE_TICKS = 45;
constexpr s32 BT_HOWTO_STICK_TICKS = 30;

void bt_howto_open_baseball();
void bt_howto_open_tennis();
void bt_howto_input_baseball(u8* status, sprite* s);
void bt_howto_input_tennis(u8* status, sprite* s);
void bt_howto_draw_baseball(sprite* s);
void bt_howto_draw_tennis(sprite* s);
void bt_howto_release(sprite* s);

// The window state as an open leaves it.
void bt_howto_reset();
// The page counts by game.
extern const s32 bt_howto_page_counts[2];
