// The text state's setters and the measures under the sprite library's names.
#include "core/os/os.h"
#include "render/font_sys.h"
#include "render/sprite_quad.h"
#include "render/text.h"
#include "render/text_markup.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

// Keeps the one shared text state that drawing and measuring work from. The setters write straight
// into it, so a caller picks font, scale, spacing and flags before it measures or draws. The fit
// helpers measure a string with the current state, narrow the horizontal scale for a single draw
// and then put it back. The other measures forward to the font library or work from the font
// descriptors.
text_state text;

void text_reset() {
    // The position and the extent rectangle stay.
    text.font = 0;
    text.colour = 0xFFFFFF;
    text.add_colour = 0;
    text.angle = 0;
    text.depth = 0.1f;
    text.scale_x = 1.0f;
    text.scale_y = 1.0f;
    text.alpha = 1.0f;
    text.flags = 0;
    text.align = 0;
    text.justify_width = 0;
    text.shadow_dx = 2;
    text.shadow_dy = 2;
    text.shadow_alpha = 0.75f;
    text.shadow_colour = 0;
    text.outline_alpha = 1.0f;
    text.owner_value = 0;
    text.glyph_style = 0;
    text.char_spacing = 0;
    text.line_spacing = 0;
    text.char_limit = 0xFFFF;
    text.outline_width = 0;
    text.extent_on = 0;
}

void text_set_pos(f32 x, f32 y) {
    text.line_start_x = x;
    text.x = x;
    text.y = y;
}

// Cells are those of the current font at its descriptor's scale, so the font has to be set first;
// text.scale_x and text.scale_y play no part. Column 3 of a font 12 wide at scale 1 gives x = 36.
void text_set_pos_cells(f32 column, f32 row) {
    const font_desc& fd = font_descs[text.font];
    text.line_start_x = text.x = column * f32(fd.cell_width) * fd.scale;
    text.y = row * f32(fd.cell_height) * fd.scale;
}

// Numbers from FONT_JAP_DMY up fall back to FONT_ASC_24x24 and negative ones to font 0. The
// proportional flag is added but not taken away here, so it outlasts a later change of font until
// the flags are cleared.
void text_set_font(s32 font) {
    if (font >= FONT_JAP_DMY) {
        if (font == FONT_JAP_24x24_2P) text.flags |= TEXT_PROPORTIONAL;
        font = FONT_ASC_24x24;
    }
    if (font < 0) font = 0;
    text.font = static_cast<s16>(font);
}

// Runs the ordinary setter first for its flag and limits, then stores these two font numbers
// unreplaced.
void text_set_markup_font(s32 font) {
    text_set_font(font);
    if (font == FONT_JAP_24x24_2 || font == FONT_JAP_24x24_2P) text.font = static_cast<s16>(font);
}

void text_set_color(u32 rgb) {
    text.colour = rgb & 0xFFFFFF;
}
void text_set_add_color(u32 rgb) {
    text.add_colour = rgb;
}
void text_set_angle(s16 angle) {
    text.angle = angle;
}
void text_set_depth(f32 depth) {
    text.depth = depth;
}
void text_set_scale(f32 sx, f32 sy) {
    text.scale_x = sx;
    text.scale_y = sy;
}
void text_set_alpha(f32 alpha) {
    text.alpha = alpha;
}
// Adds to the flags already set; text_clear_flags takes bits out.
void text_set_flags(u32 flags) {
    text.flags |= flags;
}
void text_clear_flags(u32 flags) {
    text.flags &= ~flags;
}
void text_set_align(u8 align) {
    text.align = align;
}
void text_set_spacing(s32 align) {
    text_set_align(static_cast<u8>(align));
}

// Shadow and outline exclude each other: switching one on clears the other's flag. The shadow
// colour returns to 0 on each call.
void text_set_shadow(s16 dx, s16 dy, f32 alpha) {
    text.shadow_dx = dx;
    text.shadow_dy = dy;
    text.shadow_alpha = alpha;
    text.shadow_colour = 0;
    text.flags = (text.flags | TEXT_SHADOW) & ~TEXT_OUTLINE;
}
void text_shadow_on() {
    text.flags = (text.flags | TEXT_SHADOW) & ~TEXT_OUTLINE;
}
void text_shadow_off() {
    text.flags &= ~TEXT_SHADOW;
}
void text_outline_on() {
    text.flags = (text.flags | TEXT_OUTLINE) & ~TEXT_SHADOW;
}
void text_outline_off() {
    text.flags &= ~TEXT_OUTLINE;
}

void text_set_spacing2(f32 char_spacing, f32 line_spacing) {
    text.char_spacing = char_spacing;
    text.line_spacing = line_spacing;
}
void text_set_char_spacing(f32 char_spacing) {
    text.char_spacing = char_spacing;
}
void text_set_param_c(f32 outline_alpha) {
    text.outline_alpha = outline_alpha;
}
void text_set_param_a(u32 owner_value) {
    text.owner_value = f32(owner_value);
}
void text_set_param_b(u8 glyph_style) {
    text.glyph_style = glyph_style;
}
void text_set_attr(u8 outline_width) {
    text.outline_width = static_cast<s8>(outline_width);
}
void text_set_max_chars(u16 limit) {
    text.char_limit = limit;
}

void (*text_line_hook)(f32, f32, f32, const char*);
void (*text_glyph_hook)(const text_glyph_note&);

// Reports the colour a glyph ends up with: each 8-bit channel of colour plus add colour, capped so
// that no carry spills into the next channel. 0xC0 plus 0x80 makes 0x140 and is reported as 0xFF.
void text_glyph_tell(s32 font, u16 code, f32 x, f32 y, f32 w, f32 h, const sprite_quad& q,
                     u8 status) {
    if (!text_glyph_hook) return;
    u32 ink = 0;
    for (u32 shift = 0; shift < 24; shift += 8) {
        const u32 c = (q.colour >> shift & 0xFF) + (q.add_colour >> shift & 0xFF);
        ink |= (c > 0xFF ? 0xFF : c) << shift;
    }
    text_glyph_hook({font, code, x, y, w, h, ink, q.alpha, status});
}

// Each pair starts inside out, 640 against 0 and 480 against 0, the usual start for growing a
// rectangle by minimum and maximum.
void text_extent_begin() {
    text.extent_on = 1;
    text.extent[0] = 640;
    text.extent[1] = 0;
    text.extent[2] = 480;
    text.extent[3] = 0;
}
void text_extent_end() {
    text.extent_on = 0;
}

f32 text_get_extent(s32 index) {
    return index >= 0 && index < 4 ? text.extent[index] : 0.0f;
}

s16 font_texture_id(s32 font) {
    return font_descs[font].texture;
}

// Output past 511 characters is cut, since vsnprintf keeps room for the terminating zero.
void text_printf(const char* format, ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    text_draw_string(buffer);
}

void text_draw_fit(const char* s, f32 width) {
    if (!s) {
        OSReport("String Pointer is NULL!\n");
        return;
    }
    const f32 measured = font_width_scaled(s);
    const f32 saved = text.scale_x;
    // Narrows but does not widen: a string measuring 200 for a width of 150 is drawn at 0.75 of
    // the current scale. The second test keeps the division off zero when the width is negative.
    if (measured > width && measured > 0) text.scale_x *= width / measured;
    text_draw_string(s);
    text.scale_x = saved;
}

void text_draw_fit_spaced(const char* s, f32 width) {
    if (!s) {
        OSReport("String Pointer is NULL!\n");
        return;
    }
    // A line has one gap fewer than characters: 10 characters at spacing 2 take 18, which leaves
    // 182 of a width of 200 for the glyphs. The floor of 1 keeps the remaining width positive.
    const f32 gaps = text.char_spacing * f32(std::max(font_max_line_chars(s) - 1, 0));
    text_draw_fit(s, std::max(width - gaps, 1.0f));
}

void text_printf_fit(f32 width, const char* format, ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    text_draw_fit(buffer, width);
}

s32 text_line_count(const char* s) {
    return font_line_count(s);
}
s32 text_max_line_chars(const char* s) {
    return font_max_line_chars(s);
}
f32 text_width(const char* s) {
    return font_width(s);
}
f32 text_width_scaled(const char* s) {
    return font_width_scaled(s);
}
f32 text_total_width(const char* s) {
    return font_total_width(s);
}
f32 text_total_width_scaled(const char* s) {
    return font_total_width_scaled(s);
}
f32 text_height(const char* s) {
    return text_total_width(s);
}
f32 text_height_scaled(const char* s) {
    return text_total_width_scaled(s);
}

// Null and empty strings give 0. The last character is kerned against the terminating zero.
f32 text_width_font9(const char* s) {
    const font_desc& fd = font_descs[FONT_ASC_72x64];
    f32 width = 0;
    for (; s && *s; ++s) {
        const u8 c = static_cast<u8>(*s);
        const s32 code = sprite_font_code(FONT_ASC_72x64, c);
        if (c == ' ')
            width += f32(sprite_font_advance(FONT_ASC_72x64, code));
        else
            width += f32(fd.cell_width) *
                     sprite_font_kerning(FONT_ASC_72x64, code, static_cast<u8>(s[1]));
    }
    return width;
}

f32 text_block_height(const char* s) {
    const s32 lines = font_line_count(s);
    const f32 gaps = lines > 1 ? f32(lines - 1) : 0.0f;
    // Three lines of cell height 24 with spacing 4 give 2 * 4 + 3 * 24 = 80; text.scale_y is not
    // applied.
    return text.line_spacing * gaps + f32(font_descs[text.font].cell_height) * f32(lines);
}

f32 text_line_height(const char*) {
    return f32(font_descs[text.font].cell_height);
}
