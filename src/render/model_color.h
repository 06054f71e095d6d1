// The model colour that both model formats share.
#pragma once
#include "platform/types.h"

struct model_color_record {
    u32 word;
    f32 r, g, b;
};
extern model_color_record model_color;

void model_color_set(f32 r, f32 g, f32 b);
// NL colour scale and GMA material colour (alpha 1.0) from the model colour.
void model_color_apply();
