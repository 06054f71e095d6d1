// The PC's keyboard and gamepads, for the pad library's devices source. This
// header stays free of SDL: only the host layer's own files include SDL.
#pragma once
#include "platform/host/pad_source.h"
#include "platform/types.h"

// Opens SDL's game-controller, joystick and haptic subsystems (not SDL as a
// whole: the presenter owns video and events). False, with SDL's reason on
// stderr, when gamepads cannot be used.
bool host_input_start();
// Stops every rumble, closes the gamepads and the subsystems it opened.
void host_input_stop();

// The pads as the devices hold them now. The keyboard plays pad 0 once a
// window has had the keyboard focus; gamepads keep the pad they were given
// when plugged in: pads 1 to 3 in the order they came, and pad 0 (together
// with the keyboard) only for a fourth. While a gamepad plays pad 1, 2 or 3,
// pad 0 counts as plugged in, so that the game reads them.
void host_input_read(pad_source_state pads[PAD_SOURCE_PADS]);

// The pad a gamepad plugged in now takes, given which pads gamepads hold:
// the lowest free one of 1 to 3, else pad 0; -1 when all four are held.
int host_input_pad_for_new_gamepad(const bool held[PAD_SOURCE_PADS]);

// Drives the rumble of the gamepad playing pad (small motor: high-frequency
// rumble at full strength; large motor: low-frequency rumble at its speed).
void host_input_rumble(int pad, bool small_on, u8 large_speed);

// The gamepad button that presses one console button, as the controls chart
// names it ("A", "Start"); "" when none does.
const char* host_gamepad_button_name(u16 console_bit);
// The console buttons the gamepad button of that name presses; 0 for none.
u16 host_gamepad_named_buttons(const char* name);
