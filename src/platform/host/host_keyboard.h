// The keyboard's default layout for pad 0:
//
//   arrow keys       left stick (with Shift: half way)
//   I J K L          right stick
//   W A S D          directional buttons
//   Z or Space       cross          X   circle
//   C                square         V   triangle
//   Q                L1 (left analog trigger, fully pressed)
//   E                R1 (right analog trigger, fully pressed)
//   F                L2             R   R2
//   Return, Escape   START          Backspace   SELECT
#pragma once
#include "platform/host/pad_source.h"
#include "platform/types.h"

// Adds the keys held (keys[scancode] != 0, as SDL reports them) to pad: their
// buttons and full pressures, and their stick directions over the pad's own.
void host_keyboard_apply(const u8* keys, int key_count, pad_source_state& pad);
// The keys that press one console button, as the controls chart names
// them ("Z / Space", "Return / Esc"); "" when no key does.
const char* host_keyboard_button_keys(u16 console_bit);
// The console buttons the key of that name presses; 0 for no such key.
u16 host_keyboard_named_buttons(const char* name);
// The two keys of one stick axis (PAD_STICK_*), towards 0 and towards 255,
// as the controls chart names them ("I / K"); "" for none.
const char* host_keyboard_axis_keys(int axis);
