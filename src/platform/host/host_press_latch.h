// Presses that come and go between two reads of the devices. The game reads
// the keyboard and gamepads as states once a tick; a key tapped and let go
// within one tick would never be seen. Every press SDL reports is latched
// here until the next read, so a tap counts as held for exactly one tick.
// This header stays free of SDL.
#pragma once
#include "platform/types.h"

// Starts and stops watching SDL's events (SDL's event subsystem must be up).
void host_press_latch_start();
void host_press_latch_stop();
// Sets keys[scancode] for every key pressed since the last call, then
// forgets those presses.
void host_press_latch_keys(u8* keys, int key_count);
// The buttons (bit n: SDL's game-controller button n) pressed on the gamepad
// with this joystick id since the last call for it, then forgotten.
u32 host_press_latch_buttons(s32 joystick_id);
