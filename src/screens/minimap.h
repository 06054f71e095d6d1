// The minimap: a round map in the lower-right corner that shows the stage
// from above around the ball, turning with the camera and leaning with the
// world. The MINIMAP event opens, closes and eases it; the frame draw calls
// minimap_draw after the world.
#pragma once
#include "core/math/math_types.h"
#include "platform/types.h"

enum : s32 {
    MINIMAP_OFF = 0,
    MINIMAP_CLOSING = 1,
    MINIMAP_SHOWN = 2,
    MINIMAP_OPENING = 3,
    MINIMAP_RESET = 4, // minimap_set_mode only: back to zoom 0, the mode kept
};

constexpr s16 MINIMAP_FULL_WIDTH = 320;

struct minimap_state_record {
    s32 mode;
    s16 pitch;    // of the map camera: 22.5 degrees closed, 90 open
    f32 shift_x;  // disc centre, normalised screen units
    f32 shift_y;
    f32 map_offset_x; // the map's look point from the disc centre
    f32 map_offset_y;
    s32 zoom; // 0, 1 (the whole stage) or 2
    f32 scale;
    vec3 centre; // the world point the map is centred on
    s16 centre_x_px;
    s16 centre_y_px;
    s16 width; // side of the map square, 0..320
    s16 angle; // spin of the frame ring
    s16 spin_speed;
    f32 overview_weight; // towards 1 in zoom 1: the arrow replaces the face
    f32 overview_target;
    f32 banana_weight;
    f32 banana_target;
    u32 marker_colours[4]; // of the overview arrow, by character
};
extern minimap_state_record minimap_state;

// The loaded stage's centre and radius.
struct minimap_stage_record {
    vec3 centre;
    f32 radius;
};
extern minimap_stage_record minimap_stage;

void minimap_init();
void minimap_main();
void minimap_dest(s32 reason);
// The stage's centre and radius from the loaded stage (the stage loader calls it).
void minimap_origin_update();
void minimap_set_mode(s32 m);
void minimap_zoom_change();
f32 minimap_get_scale();
// The scale the map eases towards in the current zoom for a stage radius.
f32 minimap_scale_target(s32 zoom, f32 radius);

// The render attributes the map gives the common archive's marker and disc.
void minimap_nl_attributes_set();

// The draw after the world, and its two quads over the map square.
void minimap_draw();
void minimap_depth_quad(const f32 rect[4], f32 depth);
void minimap_panel_quad(const f32 rect[4], f32 depth);
