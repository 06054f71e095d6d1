// The stage features that the generated floors do not make on their own,
// each put on a floor of a course's extra runs so that a player meets it.
// A floor keeps its way to the goal as the family built it: a feature
// stands on a side plate of its own beside the start, off that way.
#pragma once
#include "gma/gma_writer.h"
#include "stage/stage_course.h"
#include "tpl/tpl_writer.h"

#include <vector>

// The floor with a wormhole: a side plate left of the start holds its
// entry; its partner stands on the goal plate beyond the goal, facing it,
// so that a ball rolled left from the start comes out rolling into the
// goal from behind.
inline constexpr s32 STAGE_WORMHOLE_FLOOR_ID = 906;

// The floor of the other features. Right of the start a lift, stopped
// until the ball presses the switch on it (under a glass canopy drawn
// after everything else); left of it a plate crossed by a sliding bar;
// behind it a plate with a sphere, a cone and a cylinder standing alone,
// each drawn at two levels of detail (the cylinder of polished metal,
// mirroring the sky and the ground round it as the view turns), and a bumper; beyond them a seesaw
// whose pattern creeps sideways; in front of the lift a pit with a glow
// over it, behind it a second goal whose bag hangs at the raised lift's
// height. Its floor's tree is an octree, and its
// light and fog change over the floor's minute.
inline constexpr s32 STAGE_FEATURES_FLOOR_ID = 907;

// Where the features floor keeps them, from its start plate's middle
// (0, z 7, at the start's floor height).
inline constexpr f32 STAGE_FEATURES_LIFT_RISE = 2.0f;
inline constexpr f32 STAGE_FEATURES_BAR_X = -8.0f;
// The upright axes (x, z) of the sphere, the cone and the cylinder, each
// where a ball rolled back from the start (to the left, straight, to the
// right) meets it.
inline constexpr f32 stage_features_shape_xz[3][2] = {{-2.0f, 11.6f}, {0.0f, 10.8f}, {2.0f, 11.6f}};
// The bumper at the back of the left plate, left of the sphere.
inline constexpr f32 stage_features_bumper_xz[2] = {-5.4f, 9.6f};

// The second goal, on a plate behind the lift by its wall, facing the lift.
inline constexpr f32 stage_features_back_goal_xz[2] = {11.2f, 10.8f};

// The pit in front of the lift (x0, z0, x1, z1), off the way ahead: a
// fall-out box under it, as deep as given below its floor's level, and a
// glow pulsing over it.
inline constexpr f32 stage_features_pit[4] = {4.5f, -2.0f, 12.0f, 4.0f};
inline constexpr f32 STAGE_FEATURES_PIT_DEPTH = 3.0f;

// A floor of a world whose bumpers show the world's own extra beside them
// (the background types 2, 9 and 17): a bumper stands on its start plate.
inline constexpr s32 STAGE_WORLD_BUMPER_FLOOR_ID = 614;
// The same on the story's second world's first floor, in the lava world
// (type 17), whose bumper's halo swells with the minimap's zoom there.
inline constexpr s32 STAGE_LAVA_BUMPER_FLOOR_ID = 7;

// The pillar hall: beyond the floor's own way, in place of its goal, a
// broad plate at height 0 where sixteen pillars and a low drum, all of the
// floor's second group, slide from side to side across the way to a goal
// at the hall's far end. The pillars stand at the points the floor's
// shadow pass draws their shadows from (their tops); the drum at its
// further point.
inline constexpr s32 STAGE_PILLAR_FLOOR_ID = 229;
inline constexpr f32 STAGE_PILLAR_HEIGHT = 14.5f;
inline constexpr f32 STAGE_PILLAR_RADIUS = 0.9f;
inline constexpr f32 STAGE_PILLAR_DRUM_RADIUS = 2.5f;
inline constexpr f32 stage_pillar_points[16][2] = {
    {6, -157},  {-8, -154},  {-1, -146}, {5, -136},  {-8, -131}, {6, -120}, {-6, -119}, {10, -108},
    {-1, -108}, {-10, -102}, {-1, -94},  {-10, -87}, {6, -84},   {-4, -78}, {7, -72},   {-6, -66},
};
inline constexpr f32 stage_pillar_drum_xz[2] = {-3, -73};
// How far the pillars slide either side, and the seconds of one sweep
// there and back.
inline constexpr f32 STAGE_PILLAR_SWAY = 2.5f;
inline constexpr f32 STAGE_PILLAR_SWAY_SECONDS = 8.0f;

// A floor with a turning plate beside its start, of a group of its own
// turned about its middle by the group's rotation curve, and a bumper on
// the start plate: the story's fourth world's twelfth floor, a bumper
// floor of the space world.
inline constexpr s32 STAGE_TURNING_FLOOR_ID = 576;
// The turning plate's middle (x, z) and half-size, and the seconds of a
// turn.
inline constexpr f32 stage_turning_plate_xz[2] = {10.0f, 7.0f};
inline constexpr f32 STAGE_TURNING_PLATE_HALF = 3.0f;
inline constexpr f32 STAGE_TURNING_SECONDS = 12.0f;

// Adds the features of the floor of that id, if it has any.
void stage_features_add(stage_course_floor* f);
// The models the features of the floor draw, after the floor's own.
void stage_features_models(const stage_course_floor& f, std::vector<gma_model>* models);
// The pictures those models take, the floor's texture file (none: the
// floor's models are untextured and it has none).
std::vector<tpl_image> stage_features_pictures(const stage_course_floor& f);
// The picture the polished cylinder mirrors, as seen along a view normal
// (u, v in 0..1: u across from left to right, v from straight up at 0 to
// straight down at 1), as the GS stores it (red lowest, alpha 0x80).
u32 stage_features_mirror_texel(f32 u, f32 v);
inline constexpr u32 STAGE_FEATURES_MIRROR_SIDE = 64;
