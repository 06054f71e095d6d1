// What a host source (input script, keyboard, gamepads) says about one
// controller: the console pad's own terms, before the pad library turns them
// into reply bytes. Nothing here knows about SDL.
#pragma once
#include "platform/types.h"

// The console pad's button word, 1 = held (the reply carries it inverted).
enum : u16 {
    PAD_LIB_SELECT = 0x0100,
    PAD_LIB_L3 = 0x0200,
    PAD_LIB_R3 = 0x0400,
    PAD_LIB_START = 0x0800,
    PAD_LIB_UP = 0x1000,
    PAD_LIB_RIGHT = 0x2000,
    PAD_LIB_DOWN = 0x4000,
    PAD_LIB_LEFT = 0x8000,
    PAD_LIB_L2 = 0x0001,
    PAD_LIB_R2 = 0x0002,
    PAD_LIB_L1 = 0x0004,
    PAD_LIB_R1 = 0x0008,
    PAD_LIB_TRIANGLE = 0x0010,
    PAD_LIB_CIRCLE = 0x0020,
    PAD_LIB_CROSS = 0x0040,
    PAD_LIB_SQUARE = 0x0080,
};

// Pressure bytes in the order the pad reports them.
enum {
    PAD_PRESS_RIGHT,
    PAD_PRESS_LEFT,
    PAD_PRESS_UP,
    PAD_PRESS_DOWN,
    PAD_PRESS_TRIANGLE,
    PAD_PRESS_CIRCLE,
    PAD_PRESS_CROSS,
    PAD_PRESS_SQUARE,
    PAD_PRESS_L1,
    PAD_PRESS_R1,
    PAD_PRESS_L2,
    PAD_PRESS_R2,
    PAD_PRESS_COUNT
};

// Stick bytes in the order the pad reports them; 0 is left or up, 128 the centre.
enum { PAD_STICK_RX, PAD_STICK_RY, PAD_STICK_LX, PAD_STICK_LY, PAD_STICK_COUNT };

// Which controller is plugged in; it decides how the pad answers set-up.
enum : u8 {
    PAD_MODEL_PRESSURE, // analog, two motors, pressure-sensitive buttons
    PAD_MODEL_ANALOG,  // analog, two motors, no pressure mode
    PAD_MODEL_DIGITAL,    // buttons only
};

struct pad_source_state {
    bool connected;
    u8 model;
    u16 buttons;
    u8 stick[PAD_STICK_COUNT];
    u8 pressure[PAD_PRESS_COUNT];
};

// Nothing held, sticks centred.
pad_source_state pad_source_idle(u8 model = PAD_MODEL_PRESSURE);

// The four controllers the console sees: pad 0 in the first port, pads 1 to 3
// in the slots of the multitap in the second.
constexpr int PAD_SOURCE_PADS = 4;
