/*
 * Holds one shared RGB colour; setting it only stores it, and model_color_apply must run before
 * the model code sees it.
 */
#include "render/model_color.h"

#include "render/model_disp.h"
#include "render/nl_state.h"

model_color_record model_color = {0, 1.0f, 1.0f, 1.0f};

void model_color_set(f32 r, f32 g, f32 b) {
    model_color.r = r;
    model_color.g = g;
    model_color.b = b;
}

void model_color_apply() {
    nl_set_color(model_color.r, model_color.g, model_color.b);
    model_disp_set_color(model_color.r, model_color.g, model_color.b, 1.0f);
}
