// The party games' effect set "tennis/bt_effect.gma" with its textures
// "tennis/bt_effect.tpl": our own flat rings and discs in vertex colours at
// every index the effect kinds draw (flashes 0-3, bursts 4-7 and 10, the
// crossed flashes' pairs 8 and 32-36, puffs 9, the splash frames 11-18 and
// 27-30, smoke 26); the other slots stay empty.
#pragma once
#include "gma/gma_writer.h"

constexpr u32 GMA_BT_EFFECT_MODEL_COUNT = 37;

std::vector<gma_model> gma_bt_effect_models();
std::vector<u8> gma_make_bt_effect_models();
// One soft round spot: the set has no textured model, but the file pair
// always loads together.
std::vector<u8> gma_make_bt_effect_textures();
