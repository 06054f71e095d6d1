// The drawing back end: the draw environment at the head of every frame's
// chain, the state flush before each primitive, the video set-up and a
// direct full-screen clear.
#pragma once
#include "platform/types.h"

struct gs_packet_buf;

// Appends FRAME, ZBUF, XYOFFSET, SCISSOR and COLCLAMP, and the clear sprite
// when the frame is to be cleared (GXCopyDisp).
void GsSendDrawEnv();
// Sends the dirty pieces of the GX state into the packet, then clears the
// dirty word. Stops the program when the vertex-attribute mask has no
// vector-unit program for the current kind and cull mode.
void GsFlushState();
// Creates the packet buffer over (fifo, size), the frame and depth buffers,
// and sends the first chain; returns the buffer. The third argument is unused.
gs_packet_buf* GsVideoInit(void* fifo, u32 size, u32 unused);
// A flat sprite over the whole frame in (r, g, b); the pixel test stays.
void GsClearScreen(u8 r, u8 g, u8 b);

// The clear colour of the video set-up (red in the lowest byte).
extern u32 gs_startup_clear_colour;

// SCISSOR_1 image of the stored scissor rectangle.
u64 gs_scissor_image();
