// The continuous rolling sound of each ball: three looping layers whose
// levels follow the ball's speed.
#pragma once
#include "platform/types.h"

constexpr s32 ICS_LAYERS = 3;
struct ics_layer {
    s32 handle; // -1 none
    s32 row;    // sound-table row
};
struct sound_ics_slot {
    u8 active;
    ics_layer layers[ICS_LAYERS];
};
extern sound_ics_slot sound_ics[8];

// Every slot inactive (SOUND dest and start-up); the voices are the voice
// table's to stop.
void sound_ics_reset();
// The level (0-127) of a layer for a speed input 0-127.
f32 sound_ics_level(s32 layer, u8 input);
