// The sprite layer's calls into the text engine: text sprites drawn and
// measured, glyph quads of ARAM fonts, the message windows, and the sheets
// of the sprite fonts for the text buffer.
#include "render/sprite_text.h"

#include "render/font_sys.h"
#include "render/msgwin.h"
#include "render/sprite.h"
#include "render/text.h"
#include "render/text_markup.h"

#include <cstring>

void sprite_text_reset() {
    text_reset();
}

void sprite_text_home() {
    text_set_pos(0, 0);
}

void sprite_draw_text(sprite* s) {
    // The clamp comes before the conversion to a byte, which is undefined for a float the byte
    // cannot hold.
    f32 alpha = s->alpha * 255.0f;
    if (alpha < 0) alpha = 0;
    if (alpha > 255) alpha = 255;
    // The rectangle's left and top already include the alignment, so the pen starts there whatever
    // the column.
    text.line_start_x = text.x = f32(s->left);
    text.y = f32(s->top);
    // A sprite keeps its own font: 143 and 144 draw the mark-up sheet.
    text.font = s->font;
    text.colour = u32(u8(alpha)) << 24 | u32(s->r) << 16 | u32(s->g) << 8 | s->b;
    text.add_colour = u32(s->add_r) << 16 | u32(s->add_g) << 8 | s->add_b;
    text.angle = s->angle;
    text.depth = s->depth;
    text.scale_x = s->scale_x;
    text.scale_y = s->scale_y;
    text.alpha = s->alpha;
    text.flags = s->flags | TEXT_PLACED;
    text.align = s->align;
    text.shadow_dx = s->shadow_dx;
    text.shadow_dy = s->shadow_dy;
    text.shadow_alpha = s->shadow_alpha;
    text.shadow_colour = s->shadow_colour;
    text.outline_alpha = s->outline_alpha;
    text.owner_value = f32(s->owner_value);
    text.glyph_style = s->glyph_style;
    text.outline_width = static_cast<s8>(s->outline_width);
    text.char_spacing = s->char_spacing;
    text.line_spacing = s->line_spacing;
    text.char_limit = 0xFFFF;
    // The text may fill its whole array without a terminator, so the copy has one byte more and
    // sets its own.
    char line[SPRITE_TEXT_SIZE + 1];
    std::memcpy(line, s->text, SPRITE_TEXT_SIZE);
    line[SPRITE_TEXT_SIZE] = 0;
    if (s->flags & SPRITE_FIT_WIDTH) {
        const f32 w = font_width_scaled(line);
        // A line of n characters has n - 1 gaps: a width of 190 with 6 characters and a spacing of
        // 2 makes 200.
        const f32 total = w + text.char_spacing * f32(font_max_line_chars(line) - 1);
        // Text that already fits is never stretched, and the second test keeps the division away
        // from zero.
        if (total > f32(s->fit_width) && total > 0) {
            const f32 factor = f32(s->fit_width) / total;
            text.scale_x *= factor;
            const s32 column = s->align / 3;
            // The left edge was computed for the unshrunk text, so the pen moves right by half the
            // lost width, or by all of it in column 2. With w = 190 and a factor of 0.75 that is
            // 23.75 or 47.5.
            if (column == 1) text.line_start_x = text.x += 0.5f * w * (1 - factor);
            if (column == 2) text.line_start_x = text.x += w * (1 - factor);
        }
    }
    text_draw_string(line);
}

void sprite_text_size(const sprite* s, s32* width, s32* height) {
    const s32 f = s->font;
    // A font number past the table is measured with the cell of font 0.
    const font_desc& fd = font_descs[f < FONT_COUNT ? f : 0];
    char line[SPRITE_TEXT_SIZE + 1];
    std::memcpy(line, s->text, SPRITE_TEXT_SIZE);
    line[SPRITE_TEXT_SIZE] = 0;
    const s32 length = s32(std::strlen(line));
    *height = fd.cell_height;
    // Full cells are the starting width; the first two branches replace it, and the last corrects
    // it character by character.
    s32 w = length * fd.cell_width;
    if (f >= FONT_JAP_DMY) {
        w = s32(text_width_marked(f, line, 1));
    } else if (f == FONT_ASC_24x24 || f == FONT_ASC_72x64) {
        // This wipes the shared text state, so measuring must come before sprite_draw_text loads
        // it, as sprite_draw_one does by computing the rectangle first.
        text_reset();
        text.font = static_cast<s16>(f);
        if (s->flags & SPRITE_PROPORTIONAL) text.flags |= TEXT_PROPORTIONAL;
        w = s32(font_width(line));
    } else {
        for (s32 i = 0; i < length; ++i) {
            const u8 c = static_cast<u8>(line[i]);
            const s32 code = sprite_font_code(f, c);
            // The full cell is already counted, so only the difference is added: an advance of 18
            // in a cell of 24 adds -6.
            w += sprite_font_advance(f, code) - fd.cell_width;
            // For the last character the next one is the terminator, which the extra byte of line
            // keeps in bounds.
            const f32 k = sprite_font_kerning(f, code, static_cast<u8>(line[i + 1]));
            if (k != 1.0f) w += s32(k * f32(fd.cell_width) - f32(fd.cell_width));
        }
    }
    *width = w;
}

void sprite_glyph_put_quad(const sprite_quad* q) {
    aram_glyph_quad(q);
}
// Begin and end are passed on in every phase, but a put arrives only when nlSprPut did not keep
// the quad, so a run may hold no puts at all.
void sprite_glyph_batch_begin(const sprite_quad* q) {
    aram_batch_begin(q);
}
void sprite_glyph_batch_put(const sprite_quad* q) {
    aram_batch_put(q);
}
void sprite_glyph_batch_end(const sprite_quad* q) {
    aram_batch_end(q);
}

void sprite_msgwin_update() {
    msgwin_update();
}
void sprite_msgwin_draw_all() {
    msgwin_draw_all();
}
void sprite_msgwin_reset() {
    msgwin_reset();
}
void sprite_msgwin_clear_states() {
    msgwin_clear_states();
}

s32 sprite_sheet_font_of(s32 font, sprite_sheet_font* out) {
    if (font < 0 || font >= FONT_COUNT) return 0;
    const font_desc& fd = font_descs[font];
    // A texture of -1 marks a font without a sheet; like a font number out of range, it returns 0
    // and leaves out untouched.
    if (fd.texture == -1) return 0;
    *out = {u32(u16(fd.texture)), fd.cell_width, fd.cell_height, fd.first_code, fd.columns};
    return 1;
}
