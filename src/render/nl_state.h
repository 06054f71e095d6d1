// The small state of the NL model renderer: colour, alpha and cull scales,
// the ambient colour the light groups hand it, and its fog.
#pragma once
#include "platform/types.h"

struct nl_fog_state {
    u8 enable;
    u8 colour[3];
    u8 type;
    f32 start;
    f32 end;
};

struct nl_state_record {
    f32 colour[3]; // colour scale, 1.0 each by default
    f32 alpha;     // alpha scale of the alpha-scaled draw
    f32 cull_scale;
    f32 ambient[3];
    // The alpha the model-facing puts use next (nl_set_alpha).
    f32 put_alpha;
    nl_fog_state fog;
};
extern nl_state_record nl_state;

void nl_state_reset();
void nl_set_color(f32 r, f32 g, f32 b);
// Cull scale of the next object's visibility test only.
void nl_set_cull_scale(f32 scale);
void nl_set_ambient(f32 r, f32 g, f32 b);
void nl_set_fog_enable(u8 enable);
void nl_set_fog_color(u8 r, u8 g, u8 b);
void nl_set_fog_range(u8 type, f32 start, f32 end);
// The alpha that the next nl_obj_put_model / nl_obj_put_scaled call uses.
void nl_set_alpha(f32 alpha);
