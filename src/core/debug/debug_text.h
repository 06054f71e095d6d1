// The debug text screen: a 53 x 37 character grid laid over the picture,
// written by print calls from anywhere and drawn once per frame by the 2-D
// pass. Layer 0 persists, layer 1 lasts one frame, layer 2 holds the debug
// windows. Also the bounded formatted print the program builds names with.
#pragma once
#include "platform/types.h"

constexpr s32 DEBUG_TEXT_COLUMNS = 53;
constexpr s32 DEBUG_TEXT_ROWS = 37;
constexpr s32 DEBUG_TEXT_CELLS = DEBUG_TEXT_COLUMNS * DEBUG_TEXT_ROWS;
constexpr s32 DEBUG_TEXT_LAYERS = 3;
constexpr s32 STR_FORMAT_LIMIT = 256;
constexpr s32 WINDOW_PRINT_LIMIT = 512;

// Colour attributes: two bits per channel, RRGGBBAA from the top.
enum : u8 {
    DEBUG_COLOUR_WHITE = 255,
    DEBUG_COLOUR_YELLOW = 243,
    DEBUG_COLOUR_RED = 195,
    DEBUG_COLOUR_GREEN = 51,
};

struct debug_text_layer {
    u8 text[DEBUG_TEXT_CELLS];
    u8 attr[DEBUG_TEXT_CELLS];
};
extern debug_text_layer debug_text_layers[DEBUG_TEXT_LAYERS];
extern u8 window_color;
extern s32 window_cursor_x, window_cursor_y, window_line_start_x;
// The window layer's clip rectangle (cells).
struct debug_text_rect {
    s32 x, y, w, h;
};
extern debug_text_rect window_clip;
// The current debug window's rectangle and glide offset (pixels), published
// by the debug menu each frame for the drawing of layer 2.
extern debug_text_rect window_current_rect;
extern s32 window_current_offset_x, window_current_offset_y;

// Formatted print into buffer, at most 256 bytes with the terminator.
s32 str_format(char* buffer, const char* format, ...) __attribute__((format(printf, 2, 3)));

void window_put_text(s32 layer, const char* text);
void window_print(const char* text);
void window_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void window_printf_fixed(const char* format, ...) __attribute__((format(printf, 1, 2)));
void window_printf_at(s32 layer, const char* format, ...) __attribute__((format(printf, 2, 3)));
void window_set_color(u8 colour);
// Cursor and line start to cell (x, y).
void window_set_cursor(s32 x, s32 y);
void window_move_cursor(s32 dx, s32 dy);
// Layer 0 to spaces and white.
void window_clear_text();
// All three layers to their start state (the debug window init).
void window_clear_all_layers();
// Layer 1 to spaces and layer 2 to zeros, after each draw.
void window_clear_frame_layers();
// Returns 0: no party-game mini mode is asked for.
s32 mini_mode_query_stub();
// The RGBA8 colour of an attribute byte: each channel (bits << 6) | 0x3F.
u32 debug_attr_rgba(u8 attr);
// Whether the byte at column x of row y is the second byte of a two-byte
// character (its first byte at x - 1).
bool debug_text_is_second_byte(const u8* row, s32 x);
