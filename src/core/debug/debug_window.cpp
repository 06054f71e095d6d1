/*
 * Keeps a fixed pool of debug windows and an ordered list of pointers to the open ones, with index
 * 0 at the front. Opening copies a template into a free pool record; input then moves, sizes and
 * steers a window and changes program variables in place through its items' target pointers;
 * drawing writes frame and items to text layer 2. An item's kind selects both the change made by
 * act and the text made by debug_item_text, so the two must agree on the type behind each kind.
 */
#include "core/debug/debug_window.h"

#include "core/debug/debug_text.h"
#include "core/memory/alloc.h"
#include "core/mode/mode.h"
#include "core/os/os.h"

#include <cmath>
#include <cstdio>
#include <cstring>

debug_window debug_window_pool[DEBUG_WINDOW_COUNT];
debug_window* debug_window_list[DEBUG_WINDOW_COUNT];
s32 debug_window_list_count;
u32 debug_menu_active;
s32 debug_menu_current;
debug_page_client debug_pages;

namespace {

constexpr u8 COLOUR_EDIT = DEBUG_COLOUR_GREEN;
constexpr u8 COLOUR_PLAIN = DEBUG_COLOUR_WHITE;
constexpr u8 COLOUR_CURSOR = DEBUG_COLOUR_YELLOW;

enum : u8 {
    BOX_HORIZONTAL = 0x16,
    BOX_VERTICAL = 0x17,
    BOX_TOP_LEFT = 0x18,
    BOX_TOP_RIGHT = 0x19,
    BOX_BOTTOM_LEFT = 0x1a,
    BOX_BOTTOM_RIGHT = 0x1b,
};

// The low byte is the kind; the bits above it carry options such as DBG_NO_ELEMENT, so compare
// kinds through this function.
u32 kind_of(const debug_item* item) {
    return item->kind & 0xff;
}

bool is_end(const debug_item* item) {
    return kind_of(item) == DBG_END;
}

// Counts up to the DBG_END item, which each table must have; a null table counts as empty.
s32 item_count(const debug_item* items) {
    s32 n = 0;
    while (items && !is_end(&items[n])) ++n;
    return n;
}

// One item can serve a whole array: with element 3 and a stride of 0x40 bytes, the value lies 0xC0
// bytes past target. DBG_NO_ELEMENT marks a value that is not per element. Callers check for the
// null that a missing target gives.
void* value_address(const debug_window* w, const debug_item* item) {
    if (!item->target) return nullptr;
    if (item->kind & DBG_NO_ELEMENT) return item->target;
    return static_cast<u8*>(item->target) + ptrdiff_t(w->element) * w->stride;
}

// The nearest selectable item from `from` in direction step (wrapping), or
// from itself when none is.
s32 next_selectable(const debug_item* items, s32 from, s32 step) {
    const s32 n = item_count(items);
    if (n == 0) return 0;
    s32 at = from;
    for (s32 tries = 0; tries < n; ++tries) {
        // The second modulo brings a negative remainder back into range: with 5 items, stepping -1
        // from 0 gives -1, then 4.
        at = ((at + step) % n + n) % n;
        if (debug_item_selectable(kind_of(&items[at]))) return at;
    }
    return from;
}

void place_on_selectable(debug_window* w) {
    const s32 n = item_count(w->items);
    if (n == 0) {
        w->cursor = 0;
        return;
    }
    // A template or a newly entered table can have its cursor out of range or on a heading; both
    // are corrected here, before input or drawing uses it.
    if (w->cursor < 0 || w->cursor >= n) w->cursor = 0;
    if (!debug_item_selectable(kind_of(&w->items[w->cursor])))
        w->cursor = next_selectable(w->items, w->cursor, 1);
}

void copy_template(debug_window* w, const debug_window* tmpl) {
    *w = *tmpl;
    // The assignment above replaced the whole record, place, size and element included. The
    // template's own active flag and glide must not carry over, and its cursor may need moving.
    w->active = 1;
    w->offset_x = w->offset_y = 0;
    place_on_selectable(w);
}

// Works in 64 bits so that a step past the end of a narrow type is still visible: a u32 at 0
// stepped down arrives as -1 and is raised to a minimum of 0 instead of wrapping to 0xFFFFFFFF.
// Null limits leave the value alone.
s64 clamp_int(s64 v, const debug_limits* l) {
    if (!l) return v;
    if (!(l->flags & DBG_NO_LOWER) && v < l->min) v = l->min;
    if (!(l->flags & DBG_NO_UPPER) && v > l->max) v = l->max;
    return v;
}

// Digits after the point of a step such as 0.05 (at most 6).
s32 step_decimals(f32 step) {
    f32 s = std::fabs(step);
    s32 d = 0;
    // Multiplies by ten until the step is nearly whole: 0.05, 0.5, 5 gives 2. The tolerance grows
    // with d because each multiplication also magnifies the float error.
    while (d < 6 && std::fabs(s - std::round(s)) > 1e-4f * (d + 1)) {
        s *= 10.0f;
        ++d;
    }
    return d;
}

f32 round_to_decimals(f32 v, s32 decimals) {
    const f64 scale = std::pow(10.0, decimals);
    // Rounding to the step's own digits keeps repeated float additions from drifting: 0.15000001
    // with two decimals goes back to 0.15.
    return f32(std::round(f64(v) * scale) / scale); // half away from zero
}

s64 read_int(u32 kind, const void* p) {
    switch (kind) {
    case DBG_U32:
    case DBG_U32_ALT:
    case DBG_SHOW_U32:
    case DBG_SHOW_U32_ALT:
        return *static_cast<const u32*>(p);
    case DBG_U16:
    case DBG_SHOW_U16:
        return *static_cast<const u16*>(p);
    case DBG_S16:
    case DBG_SHOW_S16:
        return *static_cast<const s16*>(p);
    case DBG_U8:
    case DBG_SHOW_U8:
        return *static_cast<const u8*>(p);
    // The signed 8-bit kinds end here, so a new integer kind of another width needs its own case
    // in both read_int and write_int.
    default:
        return *static_cast<const s8*>(p);
    }
}

// The cast keeps the low bits, so without limits an s8 of 127 stepped up is stored as -128.
void write_int(u32 kind, void* p, s64 v) {
    switch (kind) {
    case DBG_U32:
    case DBG_U32_ALT:
        *static_cast<u32*>(p) = u32(v);
        break;
    case DBG_U16:
        *static_cast<u16*>(p) = u16(v);
        break;
    case DBG_S16:
        *static_cast<s16*>(p) = s16(v);
        break;
    case DBG_U8:
        *static_cast<u8*>(p) = u8(v);
        break;
    default:
        *static_cast<s8*>(p) = s8(v);
        break;
    }
}

// For bit items the extra pointer is itself the mask and must not be dereferenced.
u32 mask_of(const debug_item* item) {
    return u32(reinterpret_cast<uintptr_t>(item->extra));
}

void act(debug_window* w, const debug_item* item, s32 direction) {
    const u32 kind = kind_of(item);
    void* p = value_address(w, item);
    switch (kind) {
    case DBG_GOTO:
        // Replaces this window by the target template, in the same pool record, so its place in
        // the list stays. Only increase triggers it.
        if (direction > 0 && item->target)
            copy_template(w, static_cast<const debug_window*>(item->target));
        break;
    case DBG_U32:
    case DBG_U32_ALT:
    case DBG_U16:
    case DBG_S16:
    case DBG_U8:
    case DBG_S8: {
        if (!p) break;
        const auto* l = static_cast<const debug_limits*>(item->extra);
        const s64 step = l ? l->step : 1;
        // Read, step and clamp happen in s64, and only the clamped result is narrowed to the
        // variable's type.
        write_int(kind, p, clamp_int(read_int(kind, p) + direction * step, l));
        break;
    }
    case DBG_F32: {
        if (!p) break;
        const auto* l = static_cast<const debug_limits_f*>(item->extra);
        const f32 step = l ? l->step : 1.0f;
        f32 v = *static_cast<f32*>(p) + f32(direction) * step;
        if (l && !(l->flags & DBG_NO_LOWER) && v < l->min) v = l->min;
        if (l && !(l->flags & DBG_NO_UPPER) && v > l->max) v = l->max;
        *static_cast<f32*>(p) = round_to_decimals(v, step_decimals(step));
        break;
    }
    case DBG_BIT:
        if (p) *static_cast<u32*>(p) ^= mask_of(item);
        break;
    case DBG_TABLE:
        // Unlike DBG_GOTO, this swaps just the item table: the window keeps its place, size and
        // element, so the new items show the same array element. Either direction triggers it.
        if (item->target) {
            w->items = static_cast<const debug_item*>(item->target);
            w->cursor = 0;
            place_on_selectable(w);
        }
        break;
    case DBG_ELEMENT:
        // Moves by one whatever step the limits name; the items that go through value_address then
        // point at the new element.
        w->element = s32(
            clamp_int(s64(w->element) + direction, static_cast<const debug_limits*>(item->extra)));
        break;
    case DBG_OPEN:
        // The new window goes to the front of the list and becomes current, while w stays open
        // behind it.
        if (direction > 0 && item->target)
            debug_window_open(static_cast<const debug_window*>(item->target));
        break;
    default:
        break;
    }
}

// Indexes a null-ended name table without reading past its end.
const char* name_at(const char* const* names, s32 index) {
    if (!names || index < 0) return "?";
    for (s32 i = 0; names[i]; ++i)
        if (i == index) return names[i];
    return "?";
}

void print_heap_page() {
    window_put_text(2, "                 free       size\n");
    struct row {
        const char* format;
        s32 heap;
        u32 size;
    };
    const row rows[] = {
        {"    ReplayHeap %08X / %08X\n", ReplayHeap, heap_free_at_build.replay},
        {"      MainHeap %08X / %08X\n", MainHeap, heap_free_at_build.main},
        {"     StageHeap %08X / %08X\n", StageHeap, heap_free_at_build.stage},
        {"BackgroundHeap %08X / %08X\n", BackgroundHeap, heap_free_at_build.background},
        {"     CharaHeap %08X / %08X\n", CharaHeap, heap_free_at_build.chara},
    };
    for (const row& r : rows) {
        // A heap with a negative handle gets no row and is not passed to OSCheckHeap; the rows
        // after it move up.
        if (r.heap < 0) continue;
        window_printf_at(2, r.format, u32(OSCheckHeap(r.heap)), r.size);
    }
}

} // namespace

// Depends on the numeric order of the kinds: where a new kind is placed relative to DBG_HEADING
// decides whether the cursor can rest on it and whether input reaches it.
bool debug_item_selectable(u32 kind) {
    return kind < DBG_HEADING && kind != 12;
}

void debug_item_text(const debug_window* w, const debug_item* item, char* out, s32 size) {
    // For value kinds the label is the printf format, and its conversion must suit what is passed:
    // an unsigned for the u32 kinds, an int for narrower ones, a double for floats, and a string
    // for bits and names.
    const char* label = item->label ? item->label : "";
    const u32 kind = kind_of(item);
    const void* p = value_address(w, item);
    // Starts as an empty string, so an item with no target, or a kind not handled below, prints
    // nothing.
    out[0] = 0;
    switch (kind) {
    case DBG_U32:
    case DBG_U32_ALT:
    case DBG_SHOW_U32:
    case DBG_SHOW_U32_ALT:
        if (p) snprintf(out, size_t(size), label, *static_cast<const u32*>(p));
        break;
    case DBG_U16:
    case DBG_S16:
    case DBG_U8:
    case DBG_S8:
    case DBG_SHOW_U16:
    case DBG_SHOW_S16:
    case DBG_SHOW_U8:
    case DBG_SHOW_S8:
        if (p) snprintf(out, size_t(size), label, s32(read_int(kind, p)));
        break;
    case DBG_F32:
    case DBG_SHOW_F32:
        if (p) snprintf(out, size_t(size), label, f64(*static_cast<const f32*>(p)));
        break;
    case DBG_BIT:
    case DBG_SHOW_BIT:
        if (p)
            snprintf(out, size_t(size), label,
                     (*static_cast<const u32*>(p) & mask_of(item)) ? " ON" : "OFF");
        break;
    case DBG_SHOW_BIT16:
        if (p)
            snprintf(out, size_t(size), label,
                     (*static_cast<const u16*>(p) & mask_of(item)) ? " ON" : "OFF");
        break;
    case DBG_ELEMENT:
    case DBG_SHOW_ELEMENT:
        snprintf(out, size_t(size), label, w->element);
        break;
    case DBG_STRING:
        snprintf(out, size_t(size), label,
                 item->target ? static_cast<const char*>(item->target) : "");
        break;
    case DBG_NAME:
        if (p)
            snprintf(out, size_t(size), label,
                     name_at(static_cast<const char* const*>(item->extra),
                             *static_cast<const u8*>(p)));
        break;
    case DBG_CURSOR_STRING:
        // Cursor 1 shows names[0], which suits a table whose first item is not selectable. Cursor
        // 0 gives index -1, which name_at turns into "?".
        snprintf(out, size_t(size), "%s",
                 name_at(static_cast<const char* const*>(item->target), w->cursor - 1));
        break;
    case DBG_MODE_NAME:
    case DBG_SUB_MODE_NAME: {
        if (!p) break;
        const s32 i = *static_cast<const s8*>(p);
        const bool main = kind == DBG_MODE_NAME;
        const s32 count = main ? s32(MD_COUNT) : s32(SMD_COUNT);
        // The mode is read as signed, so a value of -1 fails the range check and prints "?"
        // instead of indexing the name table.
        const char* name = i >= 0 && i < count ? (main ? mode_names[i] : sub_mode_names[i]) : "?";
        snprintf(out, size_t(size), label, name);
        break;
    }
    case DBG_GOTO:
    case DBG_TABLE:
    case DBG_OPEN:
    case DBG_HEADING:
    case DBG_LABEL:
        // These labels are printed as they stand, so a percent sign in one is plain text.
        snprintf(out, size_t(size), "%s", label);
        break;
    default:
        break;
    }
}

void debug_window_init() {
    // Only the records are marked inactive; debug_window_list keeps its pointers until the next
    // debug_window_open sorts them out by this flag.
    for (debug_window& w : debug_window_pool)
        w.active = 0;
    debug_menu_active = 0;
    debug_menu_current = 0;
    window_clear_all_layers();
}

debug_window* debug_window_current() {
    // Also covers the empty list, where debug_menu_current is 0 and so equals the count.
    if (debug_menu_current < 0 || debug_menu_current >= debug_window_list_count) return nullptr;
    return debug_window_list[debug_menu_current];
}

void debug_window_open(const debug_window* tmpl) {
    // Set before the early return below, so a null template or a full list still wakes the menu
    // with the windows it has.
    debug_menu_active = 1;
    // The list keeps pointers to records a restart made inactive: drop them.
    s32 kept = 0;
    // Compacts in place and keeps the order; kept never passes i, so no entry is overwritten
    // before it is read.
    for (s32 i = 0; i < debug_window_list_count; ++i)
        if (debug_window_list[i] && debug_window_list[i]->active)
            debug_window_list[kept++] = debug_window_list[i];
    debug_window_list_count = kept;
    if (debug_window_list_count >= DEBUG_WINDOW_COUNT || !tmpl) return;
    for (debug_window& w : debug_window_pool) {
        if (w.active) continue;
        copy_template(&w, tmpl);
        // The regions overlap, hence memmove. The entries move back one place to free index 0 for
        // the new window.
        memmove(&debug_window_list[1], &debug_window_list[0],
                sizeof(debug_window*) * size_t(debug_window_list_count));
        debug_window_list[0] = &w;
        ++debug_window_list_count;
        debug_menu_current = 0;
        return;
    }
}

void debug_window_cycle() {
    if (debug_window_list_count < 2) return;
    // With windows A B C, current 2 gives C A B, while current 0 gives B C A. Either way the front
    // window is current afterwards, so repeated calls go round all of them.
    if (debug_menu_current != 0) {
        // The current window comes to the front.
        debug_window* w = debug_window_list[debug_menu_current];
        memmove(&debug_window_list[1], &debug_window_list[0],
                sizeof(debug_window*) * size_t(debug_menu_current));
        debug_window_list[0] = w;
    } else {
        // The front window goes to the back.
        debug_window* w = debug_window_list[0];
        memmove(&debug_window_list[0], &debug_window_list[1],
                sizeof(debug_window*) * size_t(debug_window_list_count - 1));
        debug_window_list[debug_window_list_count - 1] = w;
    }
    debug_menu_current = 0;
}

void debug_window_prev() {
    if (debug_window_list_count == 0) return;
    // The first call on a sleeping menu only wakes it, on the last window of the list; later calls
    // step towards the front.
    if (!debug_menu_active) {
        debug_menu_active = 1;
        debug_menu_current = debug_window_list_count - 1;
        return;
    }
    // Adding the count first keeps the remainder from going negative: from 0 with 3 windows it
    // gives 2.
    debug_menu_current =
        (debug_menu_current + debug_window_list_count - 1) % debug_window_list_count;
}

void debug_window_close_current() {
    debug_window* w = debug_window_current();
    if (!w) return;
    // Clearing the flag frees the pool record for the next open. The pointer must leave the list
    // as well, since debug_window_current does not check the flag.
    w->active = 0;
    const s32 at = debug_menu_current;
    memmove(&debug_window_list[at], &debug_window_list[at + 1],
            sizeof(debug_window*) * size_t(debug_window_list_count - at - 1));
    --debug_window_list_count;
    if (debug_window_list_count == 0) {
        debug_menu_active = 0;
        debug_menu_current = 0;
        return;
    }
    // Selects the window before the closed one, using the reduced count: closing index 0 of 3
    // gives (0 - 1 + 2) % 2 = 1, the last one left. The empty list returned above, as it would
    // divide by zero here.
    debug_menu_current = (at - 1 + debug_window_list_count) % debug_window_list_count;
}

void debug_window_input(debug_window* w, const debug_window_input_state& in) {
    if (!w) return;
    if (in.size_up && w->h > DEBUG_WINDOW_MIN_SIZE) --w->h;
    // The limits depend on the window's position, so growing stops when its bottom or right edge
    // reaches the end of the grid.
    if (in.size_down && w->h < DEBUG_TEXT_ROWS - w->y) ++w->h;
    if (in.size_left && w->w > DEBUG_WINDOW_MIN_SIZE) --w->w;
    if (in.size_right && w->w < DEBUG_TEXT_COLUMNS - w->x) ++w->w;
    // The cell position jumps at once, and the pixel offset is pushed the opposite way so that the
    // window appears to glide there.
    if (in.move_up && w->y > 0) --w->y, w->offset_y += 12;
    if (in.move_down && w->y + w->h < DEBUG_TEXT_ROWS) ++w->y, w->offset_y -= 12;
    if (in.move_left && w->x > 0) --w->x, w->offset_x += 12;
    if (in.move_right && w->x + w->w < DEBUG_TEXT_COLUMNS) ++w->x, w->offset_x -= 12;
    if (in.up) w->cursor = next_selectable(w->items, w->cursor, -1);
    if (in.down) w->cursor = next_selectable(w->items, w->cursor, 1);
    const s32 n = item_count(w->items);
    // The cursor has already moved, so a change made in the same call applies to the newly reached
    // item. The range check also covers an empty table, whose cursor has no item to read.
    if (w->cursor >= 0 && w->cursor < n) {
        const debug_item* item = &w->items[w->cursor];
        if (debug_item_selectable(kind_of(item))) {
            // When both are pressed, increase wins.
            if (in.increase) act(w, item, 1);
            else if (in.decrease) act(w, item, -1);
        }
    }
    // Halving brings the glide to rest: a move's 12 becomes 6 in this same call and 3 in the next.
    w->offset_x /= 2;
    w->offset_y /= 2;
}

void debug_window_frame(const debug_window* w) {
    const s32 right = w->x + w->w - 1, bottom = w->y + w->h - 1;
    char line[DEBUG_TEXT_COLUMNS + 1];
    for (s32 row = w->y; row <= bottom; ++row) {
        s32 n = 0;
        // The count guard keeps line within its buffer, leaving room for the terminator, even if a
        // window is wider than the grid.
        for (s32 column = w->x; column <= right && n < DEBUG_TEXT_COLUMNS; ++column) {
            const bool top = row == w->y, base = row == bottom;
            const bool left = column == w->x, end = column == right;
            // The inside is filled with spaces, which erases whatever earlier windows left in
            // these cells of layer 2.
            u8 c = ' ';
            // Corners are tested before edges, because a corner cell also satisfies the edge
            // tests.
            if (top && left) c = BOX_TOP_LEFT;
            else if (top && end) c = BOX_TOP_RIGHT;
            else if (base && left) c = BOX_BOTTOM_LEFT;
            else if (base && end) c = BOX_BOTTOM_RIGHT;
            else if (top || base) c = BOX_HORIZONTAL;
            else if (left || end) c = BOX_VERTICAL;
            line[n++] = char(c);
        }
        line[n] = 0;
        window_set_cursor(w->x, row);
        window_put_text(2, line);
    }
}

void debug_menu_window_draw(debug_window* w, s32 is_current) {
    // Must come before any printing: window_put_text clips layer 2 to this rectangle, which keeps
    // long item text from spilling into neighbouring windows.
    window_clip = {w->x, w->y, w->w, w->h};
    window_set_color(is_current ? COLOUR_EDIT : COLOUR_PLAIN);
    debug_window_frame(w);
    const s32 n = item_count(w->items);
    char text[WINDOW_PRINT_LIMIT];
    for (s32 i = 0; i < n; ++i) {
        const debug_item* item = &w->items[i];
        const u32 kind = kind_of(item);
        // Item positions count from the window's corner, frame included. This also sets the line
        // start, so a multi-line page such as the heap list stays aligned under its item.
        window_set_cursor(w->x + item->column, w->y + item->row);
        u8 colour = COLOUR_PLAIN;
        // Another test that rests on the numeric order of the kinds: those from DBG_U32 to
        // DBG_ELEMENT are coloured as editable. The cursor colour is chosen after it and so takes
        // precedence.
        if (is_current && kind >= DBG_U32 && kind <= DBG_ELEMENT) colour = COLOUR_EDIT;
        if (is_current && i == w->cursor) colour = COLOUR_CURSOR;
        window_set_color(colour);
        switch (kind) {
        case DBG_HEAP:
            print_heap_page();
            break;
        case DBG_APE_PAGE:
            // The page callbacks are optional; a page without one leaves just the frame and the
            // other items.
            if (debug_pages.ape_info) debug_pages.ape_info(w);
            break;
        case DBG_MEMCARD_PAGE:
            if (debug_pages.memcard_data)
                debug_pages.memcard_data(w, debug_pages.replay_save_id ? *debug_pages.replay_save_id
                                                                       : 0);
            break;
        default:
            debug_item_text(w, item, text, sizeof text);
            window_put_text(2, text);
            break;
        }
    }
    // Colour and clip are shared by everything that prints, so both go back to their defaults for
    // the next caller.
    window_set_color(COLOUR_PLAIN);
    window_clip = {0, 0, DEBUG_TEXT_COLUMNS, DEBUG_TEXT_ROWS};
}

s32 window_find_by_name(const char* name) {
    for (const debug_window& w : debug_window_pool) {
        // The first item's label serves as the window's name and is compared unformatted. The end
        // test comes first, so a table with no items has no name.
        if (!w.active || !w.items || is_end(&w.items[0]) || !w.items[0].label) continue;
        // Returns the element the window is showing, not its index; with several matches the
        // earliest pool record wins, whatever the list order.
        if (strcmp(w.items[0].label, name) == 0) return w.element;
    }
    return -1;
}
