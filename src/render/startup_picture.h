// The start-up picture: a 512 x 512 picture of 16 colours held in the
// program, shown full screen for five frames after boot and after every run
// of the main loop.
#pragma once
#include "platform/types.h"

constexpr u32 STARTUP_PICTURE_SIZE = 512;
constexpr u32 STARTUP_PICTURE_FRAMES = 5;

// The picture: one palette index (0-15) per pixel, rows top down, and the
// palette as colour words (red in the lowest byte).
const u8* startup_picture_pixels();
const u32* startup_picture_palette();

// One white frame, then the access-indicator strip to VRAM, then the picture
// for five frames; the arena is as it was afterwards.
void startup_picture_show();
// Appends the picture, scaled over the whole frame, to the current packet.
void clear_screen_frame();
