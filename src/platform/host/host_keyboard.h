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
