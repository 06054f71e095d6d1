// The fire worlds on the demo disc: the pictures (a soft orange blotch for
// the lava light and the cloud shadows, soft dots for embers, sparks and
// vapour, a lava pattern, a flame sheet, a drifting steam fog); the lava world's models
// and placements (stage 13): a wide lava surface, a breathing lava fall (a
// skinned chain of 6 joints) and two fires; the pot camp's (stages 38 and
// 145): every model its lookup names, a sun, a tree with a crown of 12
// leaves, two pots over two fires, a tent and a table. Models join their stem's set; objects join every floor of the type
// (its gallery floor and the attract demo's stage 13), placed by its start.
#pragma once
#include "gma/gma_writer.h"
#include "stage/stage_writer.h"
#include "tpl/tpl_writer.h"

#include <string>
#include <vector>

// The fire pictures, at these entries of every background set's TPL (after
// the shared ones of bg_textures.h).
enum : u16 {
    BG_TEX_BLOTCH = 6,
    BG_TEX_SOFT_DOT = 7,
    BG_TEX_LAVA = 8,
    BG_TEX_FLAME = 9,
    BG_TEX_STEAM = 10,
};
std::vector<tpl_image> bg_fire_images();

std::vector<gma_model> bg_fire_set_models(const std::string& stem);
void bg_fire_objects(s32 type, StageBuilder& s);

// Where the camp's two great pots stand (stages 38 and 145), down and away
// on both sides of a floor starting at (0, 7), each over its fire, and
// their size: the pot's radius and the half side of the water square laid
// over its top.
constexpr f32 BG_POT_PLACES[2][3] = {{-330.0f, -260.0f, -600.0f}, {320.0f, -280.0f, -660.0f}};
constexpr f32 BG_POT_RADIUS = 90.0f;
constexpr f32 BG_POT_WATER_HALF = 50.0f;
// Where the lava world's fires stand on a floor starting at (0, 7).
constexpr f32 BG_LAVA_FIRES[2][3] = {{-9.0f, 0.0f, -34.0f}, {9.0f, 0.0f, -34.0f}};
