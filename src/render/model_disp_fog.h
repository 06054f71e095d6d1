// Fog of the NL-model renderer: the settings its draws use (the GMA model
// renderer keeps its own in the model display state). Each draw programs the
// graphics fog from them.
#pragma once
#include "render/model_disp.h"

struct renderer_fog {
    u8 enable;
    u8 type;
    u8 colour[4];
    f32 start;
    f32 end;
};
extern renderer_fog nl_fog;

void nl_set_fog_enable(u8 enable);
void nl_set_fog_color(u8 r, u8 g, u8 b);
void nl_set_fog_range(u8 type, f32 start, f32 end);
