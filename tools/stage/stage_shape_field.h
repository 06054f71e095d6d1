// The shape-field floor: stage 892, whose floor is a square of 20 x 20 that
// ripples outwards from its middle (the game deforms the NL model named here
// and collides the ball with the same surface). The ball starts on the
// field, fenced low on every side but the way on to a plate beyond, and
// crosses it to the goal near its far side. The game plays stage 892 as a
// bonus floor:
// taking the five bananas on the field ends it too.
#pragma once
#include "nl/nl_writer.h"
#include "stage/stage_course.h"

#include <array>
#include <vector>

inline constexpr s32 STAGE_SHAPE_FIELD_ID = 892;
// Half the field's side: the game's field ends at 10.01 either way.
inline constexpr f32 STAGE_SHAPE_FIELD_HALF = 10.0f;
// The model the game finds by name: four characters of its pack, then the
// shape's name.
inline constexpr const char* STAGE_SHAPE_FIELD_MODEL = "892_SHAPE_STAGE134";

// Start (0, 0.5, 8) and goal (0, 0, -8) on the field, a plate beyond it;
// bananas at the field's middle and at (+-5, 4) and (+-5, -5).
stage_course_floor stage_shape_field_floor();

// The stage's NL pack: the field as a lit chequer of unit cells (two meshes,
// light and dark), flat as it rests. Each light cell shows the pack's
// picture (texture 0) once, filtered; each dark cell, blue, shows its tile
// (texture 1) once, texel by texel; both held across.
std::vector<nl_object_desc> stage_shape_field_objects();

// The pack's texture file: a picture, a coral ring on cream, and the dark
// cells' tile, white in a grey frame.
inline constexpr std::array<u8, 3> STAGE_SHAPE_FIELD_RING = {230, 70, 60};
inline constexpr std::array<u8, 3> STAGE_SHAPE_FIELD_GROUND = {250, 240, 220};
inline constexpr std::array<u8, 3> STAGE_SHAPE_FIELD_TILE = {255, 255, 255};
inline constexpr std::array<u8, 3> STAGE_SHAPE_FIELD_TILE_FRAME = {150, 150, 150};
constexpr u32 stage_shape_field_tpl_colour(std::array<u8, 3> c) {
    return 0x80000000u | u32(c[2]) << 16 | u32(c[1]) << 8 | c[0];
}
std::vector<u8> stage_shape_field_textures();
