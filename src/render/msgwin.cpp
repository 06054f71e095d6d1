/*
 * Runs each window as a small state machine over shared arrays: the windows, one pending slot for
 * each, and their lines. msgwin_set_state starts a change, the add calls append lines,
 * msgwin_update steps every window that is not closed, and msgwin_draw_all draws from the same
 * counters. Opening a window frees its lines, so its text must be added after that call. Used
 * lines stay packed from index 0, and the scans stop at the first free one. The numeric order of
 * the states matters: below MSGWIN_OPEN no text is drawn, and from MSGWIN_CLOSING up the window is
 * on its way out.
 */
#include "render/msgwin.h"

#include "core/debug/debug_mode.h"
#include "render/font_sys.h"
#include "render/sprite_quad.h"
#include "render/text.h"
#include "render/text_markup.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

msgwin msgwins[MSGWIN_COUNT];
// A slot holds either a whole window that replaces the current one when MSGWIN_CHANGING ends, or
// just the state MSGWIN_CLOSING as a close waiting for the opening to finish.
msgwin msgwin_pending[MSGWIN_COUNT];
msgwin_line msgwin_lines[MSGWIN_COUNT][MSGWIN_LINES];
f32 msgwin_depth = 0.05f;
f32 msgwin_reveal_count = -1.0f;
f32 msgwin_reveal_total;

namespace {

constexpr u32 STATE_DURATION = 30;
// Tied to the 1.5 units a tick in msgwin_draw: 16 ticks move the text 24 units, one CELL, just as
// lines_scroll shifts the array, so the text does not jump.
constexpr u32 SCROLL_TICKS = 16;
constexpr f32 CELL = 24.0f;

void lines_free(s32 w) {
    for (msgwin_line& l : msgwin_lines[w]) {
        l.state = 0;
        l.text[0] = 0;
        l.counter = 0;
    }
}

// Every line moves up one; the last becomes free.
void lines_scroll(s32 w) {
    msgwin_line* lines = msgwin_lines[w];
    for (s32 i = 0; i + 1 < MSGWIN_LINES; ++i)
        lines[i] = lines[i + 1];
    lines[MSGWIN_LINES - 1] = msgwin_line{};
}

s32 lines_used(s32 w) {
    s32 n = 0;
    while (n < MSGWIN_LINES && msgwin_lines[w][n].state != 0)
        ++n;
    return n;
}

// Takes x, y and tail from d, each falling back to the window's own.
void place_from(msgwin* win, const msgwin* d) {
    // Zero means not given, so a description cannot move a window to x 0 or y 0.
    if (d->x) win->x = d->x;
    if (d->y) win->y = d->y;
    if (d->tail) win->tail = d->tail;
}

// A line written in the Japanese sheet's romanised mark-up opens with a
// kana mode code (after any colour codes). Font 3 would show those codes
// as letters; the sheet reads them.
bool msgwin_line_is_kana(const char* s) {
    while (s[0] == 'c' && s[1] == '/' && s[2] == '0' && s[3] == 'x') {
        // A colour code takes 11 characters, the four tested here and seven more. The inner loop
        // stops at the terminator, so a cut-off code returns false instead of stepping past the
        // string's end.
        s32 n = 4;
        while (n < 11 && s[n]) ++n;
        if (n < 11) return false;
        s += 11;
    }
    return (s[0] == 'h' || s[0] == 'k') && s[1] == '/';
}

// The font a line is drawn in: font 3 proportional, or the Japanese sheet
// for a line of kana mark-up.
void line_font_set(const char* s) {
    text.font = msgwin_line_is_kana(s) ? FONT_JAP_24x24_2P : FONT_ASC_24x24;
    text.flags |= TEXT_PROPORTIONAL;
}

// While columns is 0 the box follows its longest line. The columns count the
// line's characters as the typewriter does; the width is the line as it is
// drawn, in its own font and spacing, so that the text stays inside the box.
void size_from_lines(s32 w, msgwin* win) {
    // Clears any font or scale left by other text, which would change the measured widths. The
    // reset at the end does the same for whoever draws next.
    text_reset();
    text.scale_x = win->scale;
    s32 most = 0;
    f32 widest = 0;
    for (s32 i = 0; i < MSGWIN_LINES && msgwin_lines[w][i].state; ++i) {
        const char* s = msgwin_lines[w][i].text;
        const s32 n = text_measure(s);
        line_font_set(s);
        const f32 width = text_width_scaled(s);
        if (n > most) most = n;
        if (width > widest) widest = width;
    }
    // The two limits agree: 25 columns of 24 units are 600, which is also the width msgwin_draw
    // fits its text to. With no lines, columns stays 0 and the window is not drawn.
    if (most > 25) most = 25;
    if (widest > 600) widest = 600;
    win->columns = static_cast<u8>(most);
    win->width = widest;
    text_reset();
}

} // namespace

// A null description stands for the window's own values. Only the opening states and
// MSGWIN_CHANGING read it.
void msgwin_set_state(s32 w, s32 s, const msgwin* d) {
    if (w < 0 || w >= MSGWIN_COUNT) return;
    msgwin* win = &msgwins[w];
    if (!d) d = win;
    if (s == MSGWIN_CLOSING) {
        // The window is already on its way out, so the counter is kept: a change 10 ticks in turns
        // into a close that needs only the other 20.
        if (win->state >= MSGWIN_CLOSING) {
            win->state = MSGWIN_CLOSING;
            return;
        }
        if (win->state != MSGWIN_OPENING && win->state < MSGWIN_OPEN) return;
    }
    // A close requested while opening waits for the opening to finish.
    if (s == MSGWIN_CLOSING && win->state == MSGWIN_OPENING) {
        msgwin_pending[w].state = MSGWIN_CLOSING;
        return;
    }
    // A copy, since d may be the window itself and the fields are overwritten below while still
    // being read.
    const msgwin desc = *d;
    win->duration = STATE_DURATION;
    win->counter = 0;
    switch (s) {
    case MSGWIN_OPENING:
    case MSGWIN_OPEN_NEW:
        lines_free(w);
        win->index = u32(w);
        win->state = u32(s);
        place_from(win, &desc);
        win->columns = desc.columns;
        win->auto_size = desc.columns == 0;
        // 10 columns give 240 units. With 0 columns the width stays 0 until size_from_lines
        // measures the text.
        win->width = f32(desc.columns) * CELL;
        win->lines = desc.lines;
        win->align = desc.align;
        win->text_colour = desc.text_colour;
        std::memcpy(win->style, desc.style, sizeof win->style);
        win->callback = desc.callback;
        win->flags = desc.flags | MSGWIN_TYPEWRITER;
        win->scale = desc.scale == 0 ? 1.0f : desc.scale;
        // Drops a close left waiting from before, which would otherwise shut the new window as
        // soon as it had opened.
        msgwin_pending[w].state = 0;
        break;
    case MSGWIN_CHANGING: {
        // A window not yet open is edited in place and starts its opening again. An open one plays
        // out as it is while the new version waits in the pending slot, starting as a copy so that
        // style, callback and scale carry over.
        msgwin* target = win->state < MSGWIN_OPEN ? win : &msgwin_pending[w];
        if (target != win) *target = *win;
        place_from(target, &desc);
        target->columns = desc.columns;
        target->auto_size = desc.columns == 0;
        target->width = f32(desc.columns) * CELL;
        target->lines = desc.lines;
        target->align = desc.align;
        target->text_colour = desc.text_colour;
        target->flags = desc.flags | MSGWIN_TYPEWRITER;
        if (target == win) {
            win->state = MSGWIN_CHANGED_EARLY;
        } else {
            win->state = MSGWIN_CHANGING;
            target->state = MSGWIN_OPENING;
        }
        break;
    }
    default:
        win->state = u32(s);
        break;
    }
}

void msgwin_add_line(s32 w, const char* s) {
    if (w < 0 || w >= MSGWIN_COUNT) return;
    const s32 i = lines_used(w);
    // With all 20 lines in use the new one is dropped.
    if (i >= MSGWIN_LINES) return;
    msgwin_line& l = msgwin_lines[w][i];
    l.state = 2;
    std::snprintf(l.text, sizeof l.text, "%s", s);
    l.counter = 0;
    msgwin* win = &msgwins[w];
    // i is the new line's index, so equality means one line too many: in a box of 3, the fourth
    // line starts the scroll. Further lines wait for msgwin_step to notice them.
    if (i == win->lines && win->state == MSGWIN_OPEN) {
        win->state = MSGWIN_SCROLLING;
        win->counter = 0;
    }
}

// Splits at newlines and keeps empty lines: "a\n\nb" adds three, and an empty string adds one.
void msgwin_add_text(s32 w, const char* s) {
    if (w < 0 || w >= MSGWIN_COUNT || !s) return;
    s32 count = 0;
    // Each line is a bounded copy: a line longer than a window line is cut.
    while (true) {
        const char* end = std::strchr(s, '\n');
        const size_t len = end ? size_t(end - s) : std::strlen(s);
        char line[MSGWIN_LINE_CHARS + 1];
        const size_t n = len < MSGWIN_LINE_CHARS ? len : MSGWIN_LINE_CHARS;
        std::memcpy(line, s, n);
        line[n] = 0;
        msgwin_add_line(w, line);
        ++count;
        if (!end) break;
        s = end + 1;
    }
    msgwin* win = &msgwins[w];
    // The box grows to hold the whole text but is never shrunk here. The count is held to 255 to
    // fit the byte.
    if (count > win->lines) win->lines = static_cast<u8>(count > 255 ? 255 : count);
    // New text is waiting to be revealed, so blinking stops until the last visible line is shown
    // again.
    win->flags &= ~MSGWIN_LAST_SHOWN;
}

void msgwin_printf(s32 w, const char* format, ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    // The whole formatted text, newlines included, is cut at 511 characters.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    msgwin_add_text(w, buffer);
}

void msgwin_step(s32 w, msgwin* win) {
    switch (win->state) {
    case MSGWIN_OPENING:
    case MSGWIN_OPEN_NEW:
        // Measured on each tick, because lines are added after the opening call. Once the window
        // is open its size no longer follows the text.
        if (win->auto_size) size_from_lines(w, win);
        if (++win->counter >= win->duration) {
            win->state = MSGWIN_OPEN;
            win->counter = 0;
            // Carries out a close that msgwin_set_state put off, now that the counter is back at 0
            // and the closing can run its full length.
            if (msgwin_pending[w].state == MSGWIN_CLOSING) {
                msgwin_pending[w].state = 0;
                win->state = MSGWIN_CLOSING;
                win->duration = STATE_DURATION;
            }
        }
        break;
    case MSGWIN_CHANGED_EARLY:
        win->state = MSGWIN_OPENING;
        win->counter = 0;
        break;
    case MSGWIN_OPEN:
        ++win->counter;
        // One scroll frees one line, then the test runs again: 5 lines in a box of 3 scroll twice.
        if (lines_used(w) > win->lines) {
            win->state = MSGWIN_SCROLLING;
            win->counter = 0;
        }
        break;
    case MSGWIN_SCROLLING:
        if (++win->counter >= SCROLL_TICKS) {
            win->state = MSGWIN_OPEN;
            win->counter = 0;
            lines_scroll(w);
        }
        break;
    case MSGWIN_CLOSING:
        if (++win->counter >= win->duration) {
            win->state = MSGWIN_CLOSED;
            win->counter = 0;
            win->callback = nullptr;
            lines_free(w);
        }
        break;
    case MSGWIN_CHANGING:
        if (++win->counter >= win->duration) {
            // Drops as many lines as the old box shows: with 5 queued in a box of 3, the last 2
            // move on to the new one. This must come before the copy below, which replaces
            // win->lines.
            for (s32 i = 0; i < win->lines; ++i)
                lines_scroll(w);
            *win = msgwin_pending[w];
            win->state = MSGWIN_OPENING;
            win->counter = 0;
            msgwin_pending[w].state = 0;
        }
        break;
    case MSGWIN_CLEARING:
        if (++win->counter >= win->duration) {
            win->state = MSGWIN_OPEN_NEW;
            win->counter = 0;
            lines_free(w);
        }
        break;
    default:
        break;
    }
    if (win->state < MSGWIN_OPEN) return;
    // Typewriter: a line starts only when the line above it is shown.
    const bool revealing = win->state == MSGWIN_OPEN || win->state == MSGWIN_SCROLLING;
    msgwin_line* lines = msgwin_lines[w];
    for (s32 i = 0; i < MSGWIN_LINES && lines[i].state; ++i) {
        msgwin_line& l = lines[i];
        if (l.state == 2) {
            if (!revealing || i >= win->lines || (i > 0 && lines[i - 1].state == 2)) continue;
            l.counter = static_cast<u16>(l.counter + ((win->flags & MSGWIN_FAST) ? 4 : 1));
            // The line ends when the counter reaches the box's columns, not its own length, so
            // short lines take as long as full ones: 20 ticks for 20 columns, or 5 with
            // MSGWIN_FAST.
            if (l.counter >= win->columns) {
                l.state = 1;
                if (win->flags & MSGWIN_TYPEWRITER) {
                    l.counter = 0;
                    if (i == win->lines - 1) win->flags |= MSGWIN_LAST_SHOWN;
                }
            }
        } else if ((win->flags & MSGWIN_TYPEWRITER) && (win->flags & MSGWIN_LAST_SHOWN)) {
            // From here the counter is the blink clock. Shown lines stand at 0 until the last one
            // is revealed, so lines revealed together blink in step.
            ++l.counter;
        }
    }
}

void msgwin_update() {
    msgwin_depth = (debug_flags & 0x8) ? 1e-7f : 0.05f;
    for (s32 w = 0; w < MSGWIN_COUNT; ++w) {
        msgwin* win = &msgwins[w];
        if (win->state == MSGWIN_CLOSED) continue;
        // The callback runs before the step, so it sees the state as the last tick left it, and a
        // state it sets is stepped at once.
        if (win->callback) win->callback(win);
        msgwin_step(w, win);
    }
}

// Tails 1 to 3 put the box right of the point, 4 to 6 left, 7 to 9 below and 10 to 12 above.
// Within each three the point meets the start, middle or end of that side. For x 320, y 100, width
// 240 and tail 8 the text starts at 200, 118.
void msgwin_origin(const msgwin* win, s32* ox, s32* oy) {
    const f32 x = win->x, y = win->y, W = win->width;
    const f32 H = CELL * f32(win->lines - 1);
    f32 rx, ry;
    switch (win->tail) {
    case 1:
        rx = x + 18, ry = y - 12;
        break;
    case 2:
        rx = x + 18, ry = y - 12 - H / 2;
        break;
    case 3:
        rx = x + 18, ry = y - 12 - H;
        break;
    case 4:
        rx = x - W - 18, ry = y - 12;
        break;
    case 5:
        rx = x - W - 18, ry = y - 12 - H / 2;
        break;
    case 6:
        rx = x - W - 18, ry = y - 12 - H;
        break;
    case 7:
        rx = x - 24, ry = y + 18;
        break;
    case 8:
        rx = x - W / 2, ry = y + 18;
        break;
    case 9:
        rx = x - W + 24, ry = y + 18;
        break;
    case 10:
        rx = x - 24, ry = y - 42 - H;
        break;
    case 11:
        rx = x - W / 2, ry = y - 42 - H;
        break;
    case 12:
        rx = x - W + 24, ry = y - 42 - H;
        break;
    default:
        rx = x - W / 2, ry = y - 12 * f32(win->lines);
        break;
    }
    // Counts up from the band's bottom: 3 lines start at 356, end at 428, and the lower border's
    // 24 units reach 452.
    if (win->style[0] == MSGWIN_STYLE_BELOW_SPEAKER) ry = MSGWIN_LOW_BAND_BOTTOM - CELL * f32(win->lines + 1);
    *ox = s32(rx);
    *oy = s32(ry);
}

namespace {

// One frame piece (a character code of the frame font) at (x, y).
void frame_piece(u8 code, f32 x, f32 y, f32 sx, f32 sy) {
    char s[2] = {static_cast<char>(code), 0};
    // line_start_x is set along with x, so both refer to this piece and not to the one before.
    text.line_start_x = text.x = x;
    text.y = y;
    const f32 keep_x = text.scale_x, keep_y = text.scale_y;
    text.scale_x = sx;
    text.scale_y = sy;
    text_draw_string(s);
    text.scale_x = keep_x;
    text.scale_y = keep_y;
}

void draw_frame(msgwin* win, f32 ox, f32 oy, f32 sx, f32 sy) {
    const bool thin = (win->flags & MSGWIN_THIN) != 0;
    const bool tiled = (win->flags & MSGWIN_FRAME2) != 0;
    const f32 border = thin ? CELL / 2 : CELL;
    const f32 piece = thin ? 0.5f : 1.0f;
    const f32 W = win->width;
    const s32 lines = win->lines;
    // Rows -1 and lines are the top and bottom borders; the rows between them are one cell high
    // each.
    for (s32 row = -1; row <= lines; ++row) {
        const bool top = row == -1, bottom = row == lines;
        const f32 y =
            top ? oy - border * sy : oy + (bottom ? f32(lines) * CELL * sy : f32(row) * CELL * sy);
        const f32 py = (top || bottom) ? piece * sy : sy;
        const u8 left = top ? 1 : bottom ? 11 : 6;
        const u8 mid = top ? 2 : bottom ? 12 : 7;
        const u8 right = top ? 3 : bottom ? 13 : 8;
        frame_piece(left, ox - border * sx, y, piece * sx, py);
        // Tiles repeat at full size and the last is squeezed to fit: a width of 60 takes 24, 24
        // and a half-scale 12. Otherwise a single piece is stretched across.
        if (tiled && (top || bottom)) {
            for (f32 x = 0; x < W; x += CELL)
                frame_piece(mid, ox + x * sx, y, sx * (W - x < CELL ? (W - x) / CELL : 1.0f), py);
        } else {
            frame_piece(mid, ox, y, W / CELL * sx, py);
        }
        frame_piece(right, ox + W * sx, y, piece * sx, py);
    }
}

void draw_tail(msgwin* win, f32 ox, f32 oy) {
    if (win->flags & MSGWIN_NO_TAIL) return;
    f32 alpha = 0;
    if (win->state == MSGWIN_OPEN) {
        // Fades in over the first 15 ticks after the window enters MSGWIN_OPEN. While scrolling
        // alpha stays 0, so the tail fades in anew after each scroll.
        alpha = f32(win->counter) / 15.0f;
        if (alpha > 1) alpha = 1;
    } else if (win->state >= MSGWIN_CLOSING) {
        alpha = 1.0f - f32(win->counter) / 15.0f;
        if (alpha < 0) alpha = 0;
    }
    if (alpha <= 0) return;
    const f32 s = CELL * win->scale;
    const f32 W = win->width;
    const s32 lines = win->lines;
    const s32 kind = win->tail;
    f32 x = 0, y = 0;
    u8 code = 0;
    // The tail's place within its group of three: kind 8 gives 1, the middle.
    const s32 third = (kind - 1) % 3;
    if (kind >= 1 && kind <= 6) {
        code = kind <= 3 ? 4 : 5;
        x = kind <= 3 ? ox - s : ox + W;
        y = oy + (third == 0 ? 0.0f : third == 1 ? s * f32(lines - 1) / 2 : s * f32(lines - 1));
    } else if (kind >= 7 && kind <= 12) {
        code = kind <= 9 ? 16 : 21;
        x = third == 0 ? ox + 14 : third == 1 ? ox + W / 2 - 10 : ox + W - 34;
        y = kind <= 9 ? oy - s : oy + s * f32(lines);
    } else {
        return;
    }
    text.depth = msgwin_depth + 0.001f;
    text.alpha = alpha;
    frame_piece(code, x, y, 1.0f, 1.0f);
}

} // namespace

void msgwin_draw(s32 w, msgwin* win) {
    if (win->state == MSGWIN_CLOSED || win->state == MSGWIN_OPEN_NEW ||
        win->state == MSGWIN_CHANGED_EARLY || win->columns == 0)
        return;
    // The frame, scaled about its centre while it opens and closes.
    text_reset();
    text.font = (win->flags & MSGWIN_FRAME2) ? FONT_ICON_SD2 : FONT_ICON_SD;
    // The frame, tail and text sit 0.002, 0.001 and 0 from the shared depth, which keeps the three
    // layers apart.
    text.depth = msgwin_depth + 0.002f;
    text.colour = 0xFFFFFF;
    const f32 p = win->duration ? f32(win->counter) / f32(win->duration) : 1.0f;
    f32 sx = 1, sy = 1, alpha = 1;
    if (win->state == MSGWIN_OPENING) {
        // Widens first, as a strip a tenth high, then grows in height: halfway sx is 1 and sy 0.1,
        // and at three quarters sy is 0.55.
        sx = p < 0.5f ? 2 * p : 1.0f;
        sy = p < 0.5f ? 0.1f : 0.1f + 1.8f * (p - 0.5f);
        alpha = p < 0.5f ? 2 * p : 1.0f;
    } else if (win->state >= MSGWIN_CLOSING && p > 0.5f) {
        const f32 q = 2 * (p - 0.5f);
        sx = q < 0.5f ? 1.0f : 2 * q;
        sy = q < 0.5f ? 0.1f + 1.8f * (1 - q) : 0.1f;
        alpha = 1 - q;
    }
    s32 ox, oy;
    msgwin_origin(win, &ox, &oy);
    // Moves the origin by half the size lost, so the frame grows about its centre. The 48 is two
    // side borders: a width of 240 at sx 0.5 shifts by 72.
    ox += s32(0.5f * (1 - sx) * (win->width + 48));
    oy += s32(0.5f * (1 - sy) * CELL * f32(win->lines));
    text.alpha = alpha;
    draw_frame(win, f32(ox), f32(oy), sx, sy);
    draw_tail(win, f32(ox), f32(oy));
    text_reset();
    if (win->state < MSGWIN_OPEN) return;

    // The text.
    text.flags |= 0x220000;
    text.font = FONT_ASC_24x24;
    text.flags |= TEXT_PROPORTIONAL;
    text.align = static_cast<u8>(win->align);
    text.depth = msgwin_depth;
    text.colour = win->text_colour;
    text.scale_x = win->scale;
    text.scale_y = 1.0f;
    f32 scroll = 0;
    f32 first_alpha = 1;
    f32 all_alpha = 1;
    if (win->state == MSGWIN_SCROLLING) {
        scroll = -1.5f * f32(win->counter);
        // The line leaving at the top fades ahead of the movement: 0.02 is left at tick 7, and
        // nothing from tick 8.
        first_alpha = win->counter < 8 ? 1.0f - 0.14f * f32(win->counter) : 0.0f;
    } else if (win->state == MSGWIN_CLOSING) {
        // The text is gone by half of the duration, and only after that does the frame begin to
        // shrink.
        const f32 half = f32(win->duration) / 2;
        all_alpha = 1.0f - f32(win->counter) / half;
        if (all_alpha < 0) all_alpha = 0;
    }
    const msgwin_line* lines = msgwin_lines[w];
    for (s32 i = 0; i < MSGWIN_LINES && lines[i].state; ++i) {
        const msgwin_line& l = lines[i];
        // Hidden for the last 14 ticks of every 60.
        if ((win->flags & MSGWIN_BLINK) && (win->flags & MSGWIN_LAST_SHOWN) && l.counter % 60 >= 46)
            continue;
        // A shown line restarts its counter (the blink runs on it), so only a
        // line being revealed is held to its counter; a shown one is whole,
        // which also lets its mark-up blink.
        const f32 whole = f32(win->columns > MSGWIN_LINE_CHARS ? win->columns : MSGWIN_LINE_CHARS);
        msgwin_reveal_count = l.state == 2 ? f32(l.counter) : whole;
        msgwin_reveal_total = f32(win->columns);
        // Lifts the limit set for the line before, which would otherwise cut this one too.
        text.char_limit = 0xFFFF;
        if ((win->flags & MSGWIN_TYPEWRITER) && l.state == 2) text_set_max_chars(l.counter);
        f32 x = f32(ox);
        if (win->align == 3) x += f32(s32(win->width / 2));
        if (win->align == 6) x += f32(s32(win->width));
        text_set_pos(x, f32(oy) + CELL * f32(i) + scroll);
        text.alpha = (i == 0 ? first_alpha : 1.0f) * all_alpha;
        line_font_set(l.text);
        if (win->flags & MSGWIN_TYPEWRITER)
            text_draw_fit(l.text, 600);
        else
            text_draw_string(l.text);
    }
    // Back to no limit, so text drawn after the windows is not cut to the last line's count.
    msgwin_reveal_count = -1.0f;
    text_reset();
}

void msgwin_draw_all() {
    for (s32 w = 0; w < MSGWIN_COUNT; ++w) {
        msgwin* win = &msgwins[w];
        if (win->state == MSGWIN_CLOSED) continue;
        sprite_wide_begin(320);
        msgwin_draw(w, win);
        sprite_wide_end();
    }
}

// Closes the windows at once, without the animation. Lines and pending slots keep their contents;
// the next opening clears both, while msgwin_reset wipes everything.
void msgwin_clear_states() {
    for (msgwin& win : msgwins)
        win.state = MSGWIN_CLOSED;
}

void msgwin_reset() {
    for (s32 w = 0; w < MSGWIN_COUNT; ++w) {
        msgwins[w] = msgwin{};
        msgwin_pending[w] = msgwin{};
        lines_free(w);
    }
    msgwin_reveal_total = 0;
    msgwin_reveal_count = -1.0f;
}
