// The scenery of the worlds whose motion lives in the effect pool: the
// space field and the colony, the sea of clouds, the two bonus rooms and the
// ending's islands. Models join their type's set; objects join its gallery
// floor.
#pragma once
#include "bg/bg_textures.h"
#include "gma/gma_writer.h"
#include "stage/stage_writer.h"

#include <string>
#include <vector>

// The models a stem's set adds (none for the other stems).
std::vector<gma_model> bg_world_models(const std::string& stem);
// The ending's island whose water the ending world pours (its gallery
// floor's and the ending plaza's).
stage_object_desc bg_ending_water_object();
// Places the type's objects (and bananas) on its gallery floor.
void bg_world_objects(s32 type, StageBuilder& s);
// The sun world's ground and clouds, which hide its sky ball above and
// below the floor: a course floor's only, its gallery floor keeps the
// plain sky ball.
void bg_sun_objects(StageBuilder& s);
// False for the worlds that reach far beyond the gallery's backdrop ball:
// their gallery floors drop it, since it would hide them.
bool bg_world_keeps_backdrop(s32 type);

// Shapes of these sets, in vertex colours and pre-lit, under a picture of
// the sets' TPL laid flat once every `tile` units (BG_TEX_NONE: plain).
// A lumpy polyhedron around the origin; `seed` picks its bumps.
gma_model bg_shape_rock(const std::string& name, f32 radius, u32 seed, u16 picture = BG_TEX_NONE,
                        f32 tile = 0.0f);
// A flat disc in the x-z plane (faces up and down).
gma_model bg_shape_disc_xz(const std::string& name, f32 radius, std::array<u8, 4> colour, bool translucent,
                           u16 picture = BG_TEX_NONE, f32 tile = 0.0f);
// A disc facing +z (a billboard), soft towards its rim.
gma_model bg_shape_puff(const std::string& name, f32 radius, std::array<u8, 4> colour, u16 picture = BG_TEX_NONE,
                        f32 tile = 0.0f);
