// Rumble requests per pad, carried out by the VIBRATION event: the motors go
// on when a request is taken up and off when its duration has run down.
// Requests of one tick are merged by fixed priorities, and only pads enabled
// in the player's mask (saved with the system data) rumble.
#pragma once
#include "core/pad/pad_status.h"
#include "platform/types.h"

// Request types.
constexpr u8 VIBRATION_NONE = 0;
constexpr u8 VIBRATION_RUMBLE = 1;      // for a duration; a longer one replaces it
constexpr u8 VIBRATION_RUMBLE_SOFT = 2; // for a duration; a shorter one replaces it
constexpr u8 VIBRATION_STOP = 3;        // at once
constexpr u8 VIBRATION_STOP_HARD = 4;   // at once

// Longest request taken, in ticks.
constexpr s32 VIBRATION_MAX_TICKS = 180;

struct vibration_slot {
    u8 type;
    u16 ticks; // requested duration, or the countdown of the rumble in progress
};

extern u8 vibration_mask;
extern vibration_slot vibration_req[PAD_COUNT];
extern vibration_slot vibration_state[PAD_COUNT];

u8 vibration_get_mask();
void vibration_set_mask(u8 mask);
void vibration_request(s32 pad, u8 type, s32 duration);

// The VIBRATION event.
void vibration_init();
void vibration_main();
void vibration_dest();

// The pad hook that loadable modules read back.
typedef s32 (*pad_hook_fn)();
void pad_hook_set(pad_hook_fn hook);
pad_hook_fn pad_hook_get();
