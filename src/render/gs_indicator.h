// The access indicator: a strip of eight 32 x 32 frames of a turning ring
// kept in VRAM beside the display buffer. The memory-card screens draw it at
// the next swap (GsDrawAccessIcon); the fades switch on an overlay that shows
// it with no drawing at all: read circuit 2 shows the current frame and the
// feedback write copies it into the display buffer at every retrace.
#pragma once
#include "platform/types.h"

constexpr u32 GS_INDICATOR_FRAMES = 8;
constexpr u32 GS_INDICATOR_SIZE = 32;
constexpr u32 GS_INDICATOR_STRIP_W = GS_INDICATOR_FRAMES * GS_INDICATOR_SIZE;
constexpr u32 GS_INDICATOR_STRIP_H = GS_INDICATOR_SIZE;
// Blocks between the display buffer's base and the strip's.
constexpr u32 GS_INDICATOR_VRAM_OFFSET = 4096;

extern u8 gs_overlay_on;          // the overlay shows the indicator
extern u8 gs_indicator_requested; // draw the indicator at the next swap

// The strip as the program holds it: run-length packed through a palette of
// 16-bit colours (core/rle_palette.h); *size gets its length in bytes.
const u8* gs_access_icon_strip(u32* size);

// Unpacks the packed strip (size bytes) at the arena's low end and sends it
// to VRAM beside the display buffer; clears the overlay and the request.
// A strip that unpacks to fewer than 256 x 32 pixels stops the program with
// a message naming it (name: the file it came from, or what made it).
void GsUploadSplash(const u8* packed, u32 size, const char* name);
// The name the program's own strip goes by in messages.
constexpr char GS_ACCESS_ICON_STRIP_NAME[] = "access indicator strip (built in)";
// Draws the indicator's current frame (one every 8 retraces) at (x, y) of
// the 640-wide screen at the next swap.
void GsDrawAccessIcon(s32 x, s32 y);
// Switches the overlay on at (x, y) of the 640-wide screen, or off.
void GsCaptureControl(u32 on, s32 x, s32 y);

// The swap's share: writes the indicator packet when one was requested.
void gs_indicator_swap_write();
// The vertical blank's share: while the overlay is on, shows the current
// frame on read circuit 2 and starts the feedback write.
void gs_overlay_vblank();
