// World tilt: the stage never moves; each player's stick tilts gravity
// instead. The WORLD event keeps one record per player slot: the tilt the
// stick asks for, eased through a smoothed up vector, and the gravity that
// follows from it. At the goal, in a countdown and in some ball states the
// tilt eases back to level; replays, a single-axis variant and the attract
// screens feed the same record from other sources.
#pragma once
#include "core/math/math_types.h"
#include "platform/types.h"
#include "stage/stage_fog.h"
#include "world/world_record.h"

// world.state
enum : u8 {
    WORLD_START = 1,
    WORLD_PLAY = 2,
    WORLD_REPLAY_START = 6,
    WORLD_REPLAY = 7,
    WORLD_REPLAY_EASED_START = 8,
    WORLD_REPLAY_EASED = 9,
    WORLD_SINGLE_AXIS_START = 10,
    WORLD_SINGLE_AXIS = 11,
};

// The tilt factor word of the fight game kind (loadable code writes it).
extern f32 world_fight_tilt_factor;
// The info screen's two view angles (the attract overlay reads them).
extern s16 world_info_view_angle[2];

// The yaw of a player's camera, which the stick's tilt is relative to;
// the camera code installs it (none: yaw 0).
extern s16 (*world_camera_yaw_hook)(s32 player);
// The attract demo's tilt for a world (none: the tilt stays).
extern void (*world_demo_tilt_hook)(world* w);

void world_init();
void world_main();
void world_dest(s32 reason);
void world_tilt_update(world* w);

// The info screen's tilt tables (frames at 60 a second).
extern const keyframe_row world_info_x_table[];
extern const keyframe_row world_info_z_table[];
