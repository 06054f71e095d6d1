// Where the console's controllers get their input from on the PC. The
// executable picks one source at start; pad_host_poll then runs once per logic
// tick, before the game reads its pads.
//
//   none     no controller is plugged in; tools and tests may plug pads in and
//            drive them with pad_host_set
//   script   an input script (pad_script.h, docs/input-script.md): from tick N,
//            pad P holds these buttons, sticks and pressures
//   devices  the keyboard as pad 0 (while a window exists) and up to four
//            gamepads in pads 0 to 3, plugged and unplugged at any time; the
//            rumble motors drive the gamepads' rumble
#pragma once
#include "platform/host/pad_source.h"
#include "platform/types.h"

void pad_host_use_none();
// Stops the program with a message naming the file and line when the script
// cannot be read or a line does not parse. False when a stop signal
// (host_stop_signal) came while the script was still awaited (a pipe whose
// writer has not sent it whole): the source is then none.
bool pad_host_use_script(const char* path);
// Script text held in memory; name is what messages call it.
void pad_host_use_script_text(const char* text, const char* name);
// False (with the reason on stderr) when the PC's input devices cannot be
// opened; the source is then none.
bool pad_host_use_devices();

// tick: logic ticks since the start, 0 for the first.
void pad_host_poll(u32 tick);

// Under the none source: plugs, drives or unplugs one pad from the next poll on.
void pad_host_set(int pad, const pad_source_state& state);
// What the pads were last given.
const pad_source_state& pad_host_state(int pad);

// True once after the window lost the keyboard focus (and has not had it
// back), while the keyboard and gamepads play: the player has turned away,
// as if a controller had been pulled out. Scripted runs are never told.
bool pad_host_take_focus_lost();

// Called by the pad library when a pad's motors change.
void pad_host_rumble(int pad, bool small_on, u8 large_speed);
// Told of every change of a pad's motors whatever the source, so a scripted
// run can show the rumble no gamepad feels (null: nobody listens).
extern void (*pad_host_rumble_trace_hook)(int pad, bool small_on, u8 large_speed);
