// The full-screen fade: a colour that clears away (fade in), covers the
// screen (fade out) or holds it covered, drawn by the 2-D pass, with the
// overlay picture shown over a covered screen.
#pragma once
#include "platform/types.h"

enum : u32 {
    FADE_IN = 0,
    FADE_OUT = 1,
    FADE_HOLD = 2,
    FADE_KIND_MASK = 3,
    FADE_NO_OVERLAY = 0x4, // no overlay picture and no indicator overlay
    FADE_NEAR = 0x100,     // drawn at depth 0.009 instead of 0.25
};

constexpr f32 FADE_DEPTH = 0.25f;
constexpr f32 FADE_DEPTH_NEAR = 0.009f;

struct screen_fade {
    u32 type;
    u32 colour; // RGB, red in bits 16-23
    s32 timer;  // logic ticks left, down by 2 per frame; 0 = no fade
    s32 duration;
};
extern screen_fade fade_state;
// The alpha of the last fade quad drawn, and the type of the previous frame's fade.
extern f32 fade_last_alpha;
extern u32 fade_previous_type;

// frames counts logic ticks (2 per displayed frame).
void fade_screen(u32 type, u32 colour, s32 frames);
// The type's low byte while a fade runs, else -1.
s32 fade_get_type();
s32 fade_finished();
// The 2-D pass's fade quad and overlay picture.
void fade_draw();
void fade_overlay_draw();
// The depth in front of which quads of the sprite passes wait for the fade.
f32 fade_depth();
