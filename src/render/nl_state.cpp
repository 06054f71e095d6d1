/*
 * Holds the model renderer's settings in one global record that the setters overwrite in place.
 * Setting a value draws nothing, and it takes effect when later code reads the record.
 */
#include "render/nl_state.h"

nl_state_record nl_state = {
    .colour = {1.0f, 1.0f, 1.0f},
    .alpha = 1.0f,
    .cull_scale = 1.0f,
    .ambient = {0.0f, 0.0f, 0.0f},
    .put_alpha = 1.0f,
    .fog = {},
};

void nl_state_reset() {
    // Value initialisation zeroes every field, so the factors that must be 1 are put back
    // afterwards; ambient stays black and fog disabled.
    nl_state = {};
    nl_state.colour[0] = nl_state.colour[1] = nl_state.colour[2] = 1.0f;
    nl_state.alpha = 1.0f;
    nl_state.cull_scale = 1.0f;
    nl_state.put_alpha = 1.0f;
}

void nl_set_color(f32 r, f32 g, f32 b) {
    nl_state.colour[0] = r;
    nl_state.colour[1] = g;
    nl_state.colour[2] = b;
}

void nl_set_cull_scale(f32 scale) {
    nl_state.cull_scale = scale;
}

void nl_set_ambient(f32 r, f32 g, f32 b) {
    nl_state.ambient[0] = r;
    nl_state.ambient[1] = g;
    nl_state.ambient[2] = b;
}

void nl_set_fog_enable(u8 enable) {
    nl_state.fog.enable = enable;
}

void nl_set_fog_color(u8 r, u8 g, u8 b) {
    nl_state.fog.colour[0] = r;
    nl_state.fog.colour[1] = g;
    nl_state.fog.colour[2] = b;
}

void nl_set_fog_range(u8 type, f32 start, f32 end) {
    nl_state.fog.type = type;
    nl_state.fog.start = start;
    nl_state.fog.end = end;
}

void nl_set_alpha(f32 alpha) {
    // Goes to put_alpha and leaves the separate alpha scale unchanged.
    nl_state.put_alpha = alpha;
}
