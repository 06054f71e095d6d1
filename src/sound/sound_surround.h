// Auto Surround: per player slot a pan, a surround depth and an attenuation
// worked out each tick from where the balls are and where the player cameras
// look, so that several players' sounds share the speakers in split screen.
#pragma once
#include "platform/types.h"

// A slot's pan or depth when Auto Surround gives it none.
constexpr s8 SURROUND_NONE = 100;

extern s8 surround_pan[8];
extern s8 surround_depth[8];
extern f32 surround_attenuation[8]; // -1: none
extern u8 surround_single;

void sound_surround_update();
void sound_surround_single_set(u8 on);
// The loudness 0-127 of a sound at position for the player cameras, with its
// pan and depth.
s8 sound_surround_mix(s32 listeners, const f32 position[3], s8* pan, s8* depth);
s8 sound_surround_listener(s32 camera, const f32 position[3], s8* pan, s8* depth);
