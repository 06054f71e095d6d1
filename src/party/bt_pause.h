// The pause menu of the baseball and tennis games, which run their whole
// game inside their module: each tick the module asks the handler, which
// opens, drives and closes the three-item menu ("Continue game", "How to
// play", "Exit game"), opens the game's how-to window, lowers and restores
// the music stream, and answers whether the game runs, is held or is left.
#pragma once
#include "platform/types.h"

struct sprite;

enum : s32 {
    BT_PAUSE_RUNNING = 0,
    BT_PAUSE_OPEN = -1,
    BT_PAUSE_HOWTO = 4,
    BT_PAUSE_EXIT = 1,
};

struct bt_pause_vars_t {
    s32 result;
    u8 keep_volume;
    s8 repeat_delay;
    u8 reopen_countdown;
};
extern bt_pause_vars_t bt_pause_vars;

constexpr s32 BT_PAUSE_REPEAT_TICKS = 10;
constexpr s32 BT_PAUSE_REOPEN_TICKS = 30;
constexpr s32 BT_PAUSE_EXIT_TICKS = 60;
constexpr s32 BT_PAUSE_LEAVE_AT = 40;
constexpr s32 BT_PAUSE_FADE_AT = 20;

s32 bt_pause_update_baseball();
s32 bt_pause_update_tennis();
void bt_countdown_tick();

bool bt_pause_allowed();
bool bt_pause_request();
void bt_pause_open_baseball(sprite* menu);
void bt_pause_open_tennis(sprite* menu);
void bt_pause_cursor_baseball(sprite* menu);
void bt_pause_cursor_tennis(sprite* menu);
void bt_pause_howto_poll_baseball(sprite* menu);
void bt_pause_howto_poll_tennis(sprite* menu);
