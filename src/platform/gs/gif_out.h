// Where GIF packets of the three paths go: the GS, or a hook that takes
// them instead (tests watch the exact register writes a packet makes).
#pragma once
#include "platform/types.h"

// qwords: count 128-bit quadwords, two u64 each, low half first.
typedef void (*gif_out_hook)(const u64* qwords, u32 count, u32 path);

// Installs a hook (null: back to the GS); returns the previous one.
gif_out_hook gif_out_set_hook(gif_out_hook hook);
void gif_out(const u64* qwords, u32 count, u32 path);
