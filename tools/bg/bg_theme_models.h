// Our own scenery for the worlds that add their own touches to the default
// object handling: the jungle's clouds and water, the gear river, the sea
// with its reef and islands, the park's planes, the sand fountains and the
// target sea with its ramps and lamps. Models join their stem's set;
// objects join the type's floors.
#pragma once
#include "bg/bg_textures.h"
#include "gma/gma_writer.h"
#include "stage/stage_writer.h"

#include <array>
#include <string>
#include <vector>

// The models a stem's set adds (none for the other stems).
std::vector<gma_model> bg_theme_models(const std::string& stem);
// The models the game reads from a stem's set by their place in it (the
// storm bumper's flicker, 5-36; the jungle bumper's bloom, 20; the soccer
// ground's far spectators, 16-24); the set's other models fill the slots
// round them.
struct bg_indexed_model {
    u32 index;
    gma_model model;
};
std::vector<bg_indexed_model> bg_theme_indexed_models(const std::string& stem);
// The spectators' places of the type's floors (the soccer ground's stands).
void bg_guest_places(s32 type, StageBuilder& s);
// Places the type's objects on one of its floors.
void bg_theme_objects(s32 type, StageBuilder& s);
// True for the themes built here.
bool bg_theme_type(s32 type);

// Shapes, pre-lit in vertex colours and seen from both sides. A picture of
// the sets' TPL (BG_TEX_NONE: none) lies flat over them once every `tile`
// units; on the shapes in one colour of their own a picture gives half that
// colour where it is 0x80, so they take the ones that reach twice it (the
// ripples, the puffs).
// A quad from four corners in strip order (0, 1 on one edge, 2, 3 on the
// other).
gma_model bg_shape_quad(const std::string& name, const std::array<std::array<f32, 3>, 4>& corners,
                        std::array<u8, 4> colour, bool translucent);
// The same quad in vertex colours under a picture.
gma_model bg_shape_pictured_quad(const std::string& name, const std::array<std::array<f32, 3>, 4>& corners,
                                 std::array<u8, 4> colour, u16 picture, f32 tile);
// The same quad under a picture of the sets' TPL (bg_textures.h), repeated
// `repeat` times along each edge; its coordinates go through the texture
// matrix, so a scroll or an offset moves the picture. Corner 0 has (0, 0),
// corner 1 (repeat, 0), corner 2 (0, repeat).
gma_model bg_shape_textured_quad(const std::string& name, const std::array<std::array<f32, 3>, 4>& corners,
                                 std::array<u8, 4> colour, bool translucent, u16 picture, f32 repeat);
// A disc in the x-z plane under a picture of the sets' TPL laid flat once
// every `tile` units; its coordinates go through the texture matrix, as
// the textured quad's do.
gma_model bg_shape_textured_disc_xz(const std::string& name, f32 radius, std::array<u8, 4> colour, bool translucent,
                                   u16 picture, f32 tile);
// An annulus in the x-z plane with a bright spoke (so its turn shows).
gma_model bg_shape_ring_xz(const std::string& name, f32 inner, f32 outer, std::array<u8, 4> colour,
                           bool translucent, u16 picture = BG_TEX_NONE, f32 tile = 0.0f);
// An open cylinder along +y from 0 to height, one side stripe lighter.
gma_model bg_shape_column(const std::string& name, f32 radius, f32 height, std::array<u8, 4> colour,
                          bool translucent, u16 picture = BG_TEX_NONE, f32 tile = 0.0f);
// A band of cloud round a vertical axis: an open cylinder from 0 to height
// in one colour under `picture`, `around` times round it and once up it,
// its coordinates through the texture matrix (an offset drifts the
// picture round the band).
gma_model bg_shape_textured_band(const std::string& name, f32 radius, f32 height, std::array<u8, 4> colour,
                                 u16 picture, f32 around);
// A toothed disc in the x-y plane facing +z.
gma_model bg_shape_gear(const std::string& name, f32 radius, s32 teeth, std::array<u8, 3> colour,
                        u16 picture = BG_TEX_NONE);
