/*
 * Writes text into three layers of character cells, through one cursor, line start and colour
 * shared by the callers. The print functions format into a bounded buffer and end in
 * window_put_text, which clips each byte to the layer and keeps two-byte characters whole. Set the
 * cursor and colour before printing: both stay as the last caller left them.
 */
#include "core/debug/debug_text.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

debug_text_layer debug_text_layers[DEBUG_TEXT_LAYERS];
u8 window_color = DEBUG_COLOUR_WHITE;
s32 window_cursor_x, window_cursor_y, window_line_start_x;
debug_text_rect window_clip = {0, 0, DEBUG_TEXT_COLUMNS, DEBUG_TEXT_ROWS};
debug_text_rect window_current_rect;
s32 window_current_offset_x, window_current_offset_y;

s32 str_format(char* buffer, const char* format, ...) {
    // The buffer must hold STR_FORMAT_LIMIT bytes. The result is the length of the untruncated
    // text, so 300 characters return 300 although 255 are stored.
    va_list args;
    va_start(args, format);
    s32 n = vsnprintf(buffer, STR_FORMAT_LIMIT, format, args);
    va_end(args);
    return n;
}

namespace {

bool is_lead_byte(u8 b) {
    return b >= 0x80;
}

// Whether column x of the row starts a two-byte character, walking from
// column 0 so that second bytes are never mistaken for lead bytes.
bool starts_double(const u8* row, s32 x) {
    for (s32 c = 0; c < DEBUG_TEXT_COLUMNS; ++c) {
        if (c == x) return is_lead_byte(row[c]);
        // Column x was jumped over as the second byte of the character at x - 1, so it starts
        // nothing.
        if (c > x) return false;
        if (is_lead_byte(row[c])) ++c;
    }
    return false;
}

void clip_of(s32 layer, s32* x0, s32* y0, s32* x1, s32* y1) {
    // Only layer 2 obeys window_clip. The rectangle is also cut to the grid, because
    // window_put_text indexes cells with no other check; x1 and y1 are exclusive.
    if (layer != 2) {
        *x0 = 0, *y0 = 0, *x1 = DEBUG_TEXT_COLUMNS, *y1 = DEBUG_TEXT_ROWS;
        return;
    }
    *x0 = window_clip.x < 0 ? 0 : window_clip.x;
    *y0 = window_clip.y < 0 ? 0 : window_clip.y;
    s32 xe = window_clip.x + window_clip.w, ye = window_clip.y + window_clip.h;
    *x1 = xe < DEBUG_TEXT_COLUMNS ? xe : DEBUG_TEXT_COLUMNS;
    *y1 = ye < DEBUG_TEXT_ROWS ? ye : DEBUG_TEXT_ROWS;
}

void vprint_layer(s32 layer, const char* format, va_list args) {
    char buffer[WINDOW_PRINT_LIMIT];
    vsnprintf(buffer, sizeof buffer, format, args);
    window_put_text(layer, buffer);
}

void fill_layer(s32 layer, u8 text) {
    memset(debug_text_layers[layer].text, text, DEBUG_TEXT_CELLS);
    memset(debug_text_layers[layer].attr, 0xff, DEBUG_TEXT_CELLS);
}

} // namespace

bool debug_text_is_second_byte(const u8* row, s32 x) {
    return x > 0 && starts_double(row, x - 1);
}

void window_put_text(s32 layer, const char* text) {
    if (layer < 0 || layer >= DEBUG_TEXT_LAYERS || !text) return;
    debug_text_layer& l = debug_text_layers[layer];
    s32 x0, y0, x1, y1;
    clip_of(layer, &x0, &y0, &x1, &y1);
    // The second byte of a two-byte character written by this call must not
    // blank the first byte it belongs to.
    bool after_lead = false;
    for (const char* p = text; *p; ++p) {
        u8 b = u8(*p);
        if (b == '\n') {
            ++window_cursor_y;
            window_cursor_x = window_line_start_x;
            after_lead = false;
            continue;
        }
        s32 x = window_cursor_x, y = window_cursor_y;
        if (x >= x0 && x < x1 && y >= y0 && y < y1) {
            u8* row = l.text + y * DEBUG_TEXT_COLUMNS;
            // Overwriting the first byte of a two-byte character would leave its second byte to be
            // read as a character of its own, so that cell is blanked first.
            if (starts_double(row, x) && x + 1 < DEBUG_TEXT_COLUMNS) row[x + 1] = ' ';
            row[x] = b;
            l.attr[y * DEBUG_TEXT_COLUMNS + x] = window_color;
            // The reverse case: the new byte replaces a second byte, so the first byte left at x -
            // 1 is blanked, unless this call has just written it as the partner of this one.
            if (!after_lead && x > 0 && starts_double(row, x - 1)) row[x - 1] = ' ';
            // Bytes pair up: in 0x82 0xA0 the first sets after_lead and the second, though also at
            // least 0x80, clears it.
            after_lead = is_lead_byte(b) && !after_lead;
        } else {
            after_lead = false;
        }
        // Clipped bytes still move the cursor, so the visible rest of a line keeps its columns.
        ++window_cursor_x;
    }
}

void window_print(const char* text) {
    window_put_text(1, text);
}

void window_printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    vprint_layer(1, format, args);
    va_end(args);
}

void window_printf_fixed(const char* format, ...) {
    va_list args;
    va_start(args, format);
    vprint_layer(0, format, args);
    va_end(args);
}

void window_printf_at(s32 layer, const char* format, ...) {
    va_list args;
    va_start(args, format);
    vprint_layer(layer, format, args);
    va_end(args);
}

void window_set_color(u8 colour) {
    window_color = colour;
}

void window_set_cursor(s32 x, s32 y) {
    window_cursor_x = window_line_start_x = x;
    window_cursor_y = y;
}

void window_move_cursor(s32 dx, s32 dy) {
    window_cursor_x += dx;
    window_cursor_y += dy;
}

void window_clear_text() {
    fill_layer(0, ' ');
}

void window_clear_all_layers() {
    for (s32 n = 0; n < DEBUG_TEXT_LAYERS; ++n)
        fill_layer(n, ' ');
}

void window_clear_frame_layers() {
    fill_layer(1, ' ');
    fill_layer(2, 0);
}

s32 mini_mode_query_stub() {
    return 0;
}

u32 debug_attr_rgba(u8 attr) {
    u32 out = 0;
    // Yellow, 243, is 11 11 00 11 in binary: a channel of 3 gives 0xFF and 0 gives 0x3F, so the
    // result is 0xFFFF3FFF.
    for (s32 c = 0; c < 4; ++c) {
        u32 bits = (attr >> (6 - 2 * c)) & 3;
        out = (out << 8) | ((bits << 6) | 0x3f);
    }
    return out;
}
