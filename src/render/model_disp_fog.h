// Fog of the two model renderers (GMA models and NL models): the settings
// their draws use. Each draw programs the graphics fog from them.
#pragma once
#include "platform/types.h"

struct renderer_fog {
    u8 enable;
    u8 type;
    u8 colour[4];
    f32 start;
    f32 end;
};
extern renderer_fog model_disp_fog;
extern renderer_fog nl_fog;

void model_disp_set_fog(u8 enable);
void model_disp_set_fog_color(u8 r, u8 g, u8 b);
void model_disp_set_fog_range(u8 type, f32 start, f32 end);
void nl_set_fog_enable(u8 enable);
void nl_set_fog_color(u8 r, u8 g, u8 b);
void nl_set_fog_range(u8 type, f32 start, f32 end);
