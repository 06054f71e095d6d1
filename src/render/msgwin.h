// Message windows: four speech balloons of running dialogue and hints. A
// framed box of 24 x 24 frame pieces points with its tail at a spot on the
// screen; lines are appended, revealed character by character, scroll up
// when the box is full, and the box opens and closes with short animations.
#pragma once
#include "platform/types.h"

constexpr s32 MSGWIN_COUNT = 4;
constexpr s32 MSGWIN_LINES = 20;
constexpr s32 MSGWIN_LINE_CHARS = 128;

enum : u32 {
    MSGWIN_CLOSED = 0,
    MSGWIN_OPENING = 1,
    MSGWIN_OPEN_NEW = 2, // requested open: like opening
    MSGWIN_CHANGED_EARLY = 3,
    MSGWIN_OPEN = 10,
    MSGWIN_SCROLLING = 11,
    MSGWIN_CLOSING = 20,
    MSGWIN_CHANGING = 21,
    MSGWIN_CLEARING = 22,
};

// Window flags.
enum : u32 {
    MSGWIN_BLINK = 1,      // with MSGWIN_LAST_SHOWN: lines blink
    MSGWIN_LAST_SHOWN = 2, // the last visible line has been revealed
    MSGWIN_TYPEWRITER = 4, // fitted text with a character limit
    MSGWIN_FRAME2 = 8,     // frame font 22, tiled top and bottom borders
    MSGWIN_THIN = 16,      // half-size border pieces
    MSGWIN_NO_TAIL = 32,
    MSGWIN_FAST = 64, // reveal 4 characters a tick
};

// Style numbers (the first style byte) that place a window: a talk filmed
// close on its speaker keeps its window in the picture's lower band, its
// frame's bottom this far down, whatever height it was opened at, so the
// speaker's head in the picture's middle stays clear of it.
constexpr u8 MSGWIN_STYLE_BELOW_SPEAKER = 11;
constexpr f32 MSGWIN_LOW_BAND_BOTTOM = 452.0f;

struct msgwin;
using msgwin_callback = void (*)(msgwin*);

// A window, and the description a caller passes when it opens one.
struct msgwin {
    u32 state;
    u32 duration;
    u32 counter;
    s16 x, y; // the point the tail points at
    f32 width;
    u8 columns;
    u8 lines;
    u8 tail;
    u8 style[3];
    msgwin_callback callback;
    u32 index;
    u32 text_colour;
    s8 align;
    u32 flags;
    f32 scale;
    u8 auto_size; // opened with columns 0: sized from its lines while opening
};

struct msgwin_line {
    u8 state; // 0 free, 1 shown, 2 being revealed
    char text[MSGWIN_LINE_CHARS + 1];
    u16 counter;
};

extern msgwin msgwins[MSGWIN_COUNT];
extern msgwin msgwin_pending[MSGWIN_COUNT];
extern msgwin_line msgwin_lines[MSGWIN_COUNT][MSGWIN_LINES];
extern f32 msgwin_depth;
// The typewriter pair the sprite-font drawer reads: count -1 means no limit.
extern f32 msgwin_reveal_count;
extern f32 msgwin_reveal_total;

void msgwin_set_state(s32 window, s32 state, const msgwin* desc);
void msgwin_add_text(s32 window, const char* s);
void msgwin_printf(s32 window, const char* format, ...) __attribute__((format(printf, 2, 3)));
void msgwin_add_line(s32 window, const char* s);
void msgwin_update();
void msgwin_step(s32 window, msgwin* win);
void msgwin_draw_all();
void msgwin_draw(s32 window, msgwin* win);
void msgwin_clear_states();
void msgwin_reset();
// The top-left of the text block, by tail kind and placing style.
void msgwin_origin(const msgwin* win, s32* x, s32* y);
