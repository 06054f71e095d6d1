// The effect model set "init/efcmdl.gma" with its textures "init/efcmdl.tpl":
// the shapes the effect kinds draw by their index in the set. Our own simple
// shapes; slots the game does not draw stay empty.
#pragma once
#include "gma/gma_writer.h"

// Entries 17-20 (ripple rings and the caustic plate), 31 (the minimap arrow),
// 36-38, 42-44, 54 (the face board's dot), 77 and 82-86; the set has 87
// entries.
std::vector<gma_model> gma_effect_models();
std::vector<u8> gma_make_effect_models();
// The textures the set's descriptors index: entry 0 the caustic pattern.
std::vector<u8> gma_make_effect_textures();

constexpr u32 GMA_EFFECT_MODEL_COUNT = 87;
