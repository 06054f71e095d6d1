/*
 * Draws menu lines through the one text state that the renderer shares. screen_menu_text_begin
 * sets it up from the sprite, and every later call draws with whatever font, flags and scale are
 * then current. The "within" pair narrows a line and puts the old width scale back, while the
 * "middle" pair leaves its fitted scale set for whatever is drawn next.
 */
#include "screens/screen_menu_text.h"

#include "render/sprite.h"
#include "render/text.h"

void screen_menu_text_begin(const sprite* s) {
    text_reset();
    text_set_font(s->font);
    text_set_flags(TEXT_PROPORTIONAL);
    text_shadow_on();
    text_set_depth(s->depth);
}

void screen_say(f32 x, f32 y, u32 colour, const char* str) {
    text_set_pos(x, y);
    text_set_color(colour);
    text_draw_string(str);
}

void screen_say_centred(f32 y, u32 colour, const char* str) {
    screen_say(320.0f - text_width_scaled(str) * 0.5f, y, colour, str);
}

namespace {

// Squeezes the current scale's width so that str takes at most width_max;
// the scale to put back afterwards.
f32 squeeze_within(const char* str, f32 width_max) {
    const f32 keep = text.scale_x;
    const f32 width = text_width_scaled(str);
    if (width > width_max && width > 0.0f) text_set_scale(keep * width_max / width, text.scale_y);
    return keep;
}

// The scale that keeps the words within width_max, set for drawing.
f32 fitted_scale(const char* str, f32 scale, f32 width_max) {
    text_set_scale(scale, scale);
    const f32 width = text_width_scaled(str);
    if (width > width_max) {
        scale *= width_max / width;
        text_set_scale(scale, scale);
    }
    return scale;
}

} // namespace

void screen_say_middle(f32 x, f32 y, u32 colour, const char* str, f32 scale, f32 width_max) {
    screen_say(x, y - 12.0f * fitted_scale(str, scale, width_max), colour, str);
}

void screen_say_centred_middle(f32 y, u32 colour, const char* str, f32 scale, f32 width_max) {
    // fitted_scale runs while the arguments are worked out, so screen_say_centred already measures
    // in the new scale. The 12 is half a cell: at scale 0.5 the line starts 6 units above y.
    screen_say_centred(y - 12.0f * fitted_scale(str, scale, width_max), colour, str);
}

void screen_say_within(f32 x, f32 y, u32 colour, const char* str, f32 width_max) {
    const f32 keep = squeeze_within(str, width_max);
    screen_say(x, y, colour, str);
    text_set_scale(keep, text.scale_y);
}

void screen_say_centred_within(f32 y, u32 colour, const char* str, f32 width_max) {
    const f32 keep = squeeze_within(str, width_max);
    screen_say_centred(y, colour, str);
    text_set_scale(keep, text.scale_y);
}
