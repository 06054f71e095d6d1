/*
 * Draws the character layers of the debug text as one sprite batch, with the depth test set to
 * always pass. The first pass merges layers 0 and 1 cell by cell, and the second lays layer 2 on
 * top with the current window's offset. A single quad is reused for all cells: font_quad fills the
 * fixed part and set_cell the part that changes. The frame layers are cleared at the end, so their
 * text must be written again for the next frame.
 */
#include "render/debug_screen.h"

#include "core/debug/debug_text.h"
#include "render/bitmap.h"
#include "render/gx_state.h"
#include "render/sprite_quad.h"

s32 debug_font_chars_drawn;

namespace {

constexpr f32 SHEET_W = 192.0f, SHEET_H = 96.0f;
// Text positions count 448 lines and sprites 480, so y = 224 becomes 240 and a 12-line cell is
// about 12.86 high.
constexpr f32 LINE_SCALE = 480.0f / 448.0f;
constexpr f32 CELL_H = DEBUG_FONT_CELL * LINE_SCALE;

sprite_quad font_quad() {
    sprite_quad q{};
    q.bitmap_id = u32(BMP_COM) << 8 | DEBUG_FONT_PICTURE;
    q.depth = 0.0078125f;
    q.scale_x = DEBUG_FONT_CELL / SHEET_W;
    q.scale_y = CELL_H / SHEET_H;
    q.minus_one = -1;
    q.flags = SPRQ_ANCHOR_LEFT_TOP;
    return q;
}

// The low four bits of the code pick the column and the high four the row: 0x41 is column 1, row
// 4, giving u = 12/192 = 0.0625 and v = 48/96 = 0.5. The steps 0.0625 and 0.125 are one cell,
// 12/192 and 12/96, and must change with the sheet.
void set_cell(sprite_quad* q, s32 x, s32 y, u8 code, u8 attribute) {
    const u32 rgba = debug_attr_rgba(attribute);
    q->x = f32(x);
    q->y = f32(y) * LINE_SCALE;
    q->u_left = f32(DEBUG_FONT_CELL * (code & 15)) / SHEET_W;
    q->u_right = q->u_left + 0.0625f;
    q->v_top = f32(DEBUG_FONT_CELL * ((code & 0xf0) >> 4)) / SHEET_H;
    q->v_bottom = q->v_top + 0.125f;
    // The colour sits above the alpha byte: 0xFF8040C0 gives colour 0xFF8040 and alpha 192/255.
    q->colour = rgba >> 8;
    q->alpha = f32(rgba & 0xff) / 255.0f;
}

void put(sprite_quad* q, s32 x, s32 y, u8 code, u8 attribute) {
    set_cell(q, x, y, code, attribute);
    sprite_batch_put(q);
    // The count stops at the limit, but characters past it are still drawn.
    if (debug_font_chars_drawn < DEBUG_FONT_COUNT_LIMIT) ++debug_font_chars_drawn;
}

bool inside(const debug_text_rect& r, s32 column, s32 row) {
    // The right and bottom edges are outside: x = 2 with w = 3 covers columns 2, 3 and 4.
    return column >= r.x && column < r.x + r.w && row >= r.y && row < r.y + r.h;
}

} // namespace

void debug_font_put_char(s32 x, s32 y, s8 code, u8 attribute) {
    sprite_quad q = font_quad();
    sprite_batch_begin(&q);
    put(&q, x, y, u8(code), attribute);
    sprite_batch_end(&q);
}

void debug_window_draw() {
    debug_font_chars_drawn = 0;
    u8 z_enable, z_update;
    u32 z_func;
    // The caller's depth mode is kept here and put back after the batch has ended.
    GXGetZMode(&z_enable, &z_func, &z_update);
    GXSetZMode(1, GX_CMP_ALWAYS, 0);

    sprite_quad q = font_quad();
    sprite_batch_begin(&q);
    const debug_text_layer& fixed = debug_text_layers[0];
    const debug_text_layer& frame = debug_text_layers[1];
    const debug_text_layer& window = debug_text_layers[2];
    for (s32 row = 0; row < DEBUG_TEXT_ROWS; ++row) {
        const s32 base = row * DEBUG_TEXT_COLUMNS;
        for (s32 column = 0; column < DEBUG_TEXT_COLUMNS; ++column) {
            const s32 cell = base + column;
            // Any layer-1 character other than a space wins the cell, even one that is then
            // skipped for having no glyph.
            const debug_text_layer* l = frame.text[cell] != ' ' ? &frame : &fixed;
            const u8 code = l->text[cell];
            // Two-byte characters are kept but the debug font has no glyphs
            // for them.
            if (code == ' ' || code >= 0x80 || debug_text_is_second_byte(l->text + base, column))
                continue;
            put(&q, DEBUG_FONT_CELL * column, DEBUG_FONT_CELL * row, code, l->attr[cell]);
        }
    }
    for (s32 row = 0; row < DEBUG_TEXT_ROWS; ++row) {
        const s32 base = row * DEBUG_TEXT_COLUMNS;
        for (s32 column = 0; column < DEBUG_TEXT_COLUMNS; ++column) {
            const s32 cell = base + column;
            const u8 code = window.text[cell];
            // Code 0 counts as blank in this layer, while the pass above skips just the space.
            if (code == ' ' || code == 0 || code >= 0x80 ||
                debug_text_is_second_byte(window.text + base, column))
                continue;
            s32 x = DEBUG_FONT_CELL * column, y = DEBUG_FONT_CELL * row;
            // The cell's own place decides whether it belongs to the window; the offset is added
            // afterwards, so a moving window keeps its characters.
            if (inside(window_current_rect, column, row)) {
                x += window_current_offset_x;
                y += window_current_offset_y;
            }
            put(&q, x, y, code, window.attr[cell]);
        }
    }
    sprite_batch_end(&q);

    GXSetZMode(z_enable, z_func, z_update);
    window_clear_frame_layers();
}
