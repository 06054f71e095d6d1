// The scenery of the weather worlds: the storm's rain streak and splash
// ring, the billiard hall's light reflections and spectators' places, and
// the water worlds' surfaces, vents, ship, sail and ropes.
// Models join their type's set (the hall, without files, puts its own in
// the stage's set); objects join its gallery floor.
#pragma once
#include "gma/gma_writer.h"
#include "stage/stage_writer.h"

#include <string>
#include <vector>

// The half size of the second water world's particle picture.
constexpr f32 WAT2_DISC_SNOW_RADIUS = 0.25f;

// The models a stem's set adds (none for the other stems).
std::vector<gma_model> bg_weather_models(const std::string& stem);
// The models a type without files puts in its floor's own set.
std::vector<gma_model> bg_weather_stage_models(s32 type);
// Places the type's objects on its gallery floor.
void bg_weather_objects(s32 type, StageBuilder& s);
