// The menus' words: the text state a menu sprite's draw starts from, and a
// line put at a place or centred across the screen, in the current scale.
#pragma once
#include "platform/types.h"

struct sprite;

// Reset, the sprite's font set proportionally, shadowed, at its depth.
void screen_menu_text_begin(const sprite* s);
// A line from its top left at (x, y) in a colour 0xRRGGBB.
void screen_say(f32 x, f32 y, u32 colour, const char* str);
// A line with its middle at x 320.
void screen_say_centred(f32 y, u32 colour, const char* str);
// The same kept within width_max: a line that would be wider is drawn
// narrower (its letters squeezed, their height kept).
void screen_say_within(f32 x, f32 y, u32 colour, const char* str, f32 width_max);
void screen_say_centred_within(f32 y, u32 colour, const char* str, f32 width_max);
// Lines in a scale, placed by their middle height y (a 24-unit cell), made
// smaller when the words would be wider than width_max: at x, or centred.
void screen_say_middle(f32 x, f32 y, u32 colour, const char* str, f32 scale,
                       f32 width_max = 640.0f);
void screen_say_centred_middle(f32 y, u32 colour, const char* str, f32 scale,
                               f32 width_max = 640.0f);
