// The lens flare: a sun glare for each player view. Backgrounds with a sun
// set its direction and run its update; the world draw draws the halo and
// the thirteen elements. A second, independent set is offered to modules.
#pragma once
#include "core/math/math_types.h"
#include "platform/types.h"

constexpr s32 FLARE_ELEMENTS = 13;
constexpr s32 FLARE_VIEWS = 4;

struct flare_element_row {
    f32 position; // along the line through the screen centre
    f32 size;     // size divisor
    s16 model;    // common model
};
extern const flare_element_row flare_element_table[FLARE_ELEMENTS];

struct flare_view_state {
    f32 strength;
    f32 unscaled;
    vec3 elements[FLARE_ELEMENTS]; // view space
};
struct flare_set {
    vec3 sun;
    f32 scale;
    flare_view_state views[FLARE_VIEWS];
};
extern flare_set flare_main;
extern flare_set flare_second;

void flare_reset();
void flare_set_sun(s16 yaw, s16 pitch);
void flare_set_dir(const vec3* point);
void flare_set_scale(f32 divisor);
void flare_update();
void flare_draw_halo(s32 view);
void flare_draw(s32 view);

void flare2_reset(const vec3* point);
void flare2_update(s32 view, const mtx* view_matrix);
void flare2_draw_halo(s32 view);
void flare2_draw(s32 view);
