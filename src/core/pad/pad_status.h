// The status record every pad delivers to game code, in the layout of the pad
// interface the game was written for.
#pragma once
#include "platform/types.h"

struct pad_status {
    u16 button;
    s8 stick_x;
    s8 stick_y; // up is positive
    s8 substick_x;
    s8 substick_y;
    u8 trigger_l;
    u8 trigger_r;
    u8 analog_a;
    u8 analog_b;
    s8 err;
};

// Button bits of pad_status.button.
enum : u16 {
    PAD_BTN_LEFT = 0x0001,
    PAD_BTN_RIGHT = 0x0002,
    PAD_BTN_DOWN = 0x0004,
    PAD_BTN_UP = 0x0008,
    PAD_BTN_Z = 0x0010,
    PAD_BTN_R = 0x0020,
    PAD_BTN_L = 0x0040,
    PAD_BTN_A = 0x0100,
    PAD_BTN_B = 0x0200,
    PAD_BTN_X = 0x0400,
    PAD_BTN_Y = 0x0800,
    PAD_BTN_START = 0x1000,
};

// pad_status.err
enum : s8 {
    PAD_ERR_NONE = 0,
    PAD_ERR_NO_PAD = -1,
    PAD_ERR_REFUSED = -4, // an analog pad without pressure-sensitive buttons
};

constexpr s32 PAD_COUNT = 4;
