// Preview pictures: small 4-bit pictures read from a ".gct" file (all of one
// size, fixed by the caller) and shown as a textured quad, in 2-D or placed
// in 3-D. A picture is opened on a file, read one index at a time in the
// background and drawn once ready.
#pragma once
#include "core/disc/GCDVDEmu.h"
#include "platform/types.h"
#include "render/gs_texture.h"

// The shared picture work area: one 640 x 480 picture with its colour table
// and trailer. The main loop cuts it from the arena; the rank screens read
// their backgrounds into it, the debug capture draws through it.
constexpr u32 PICTURE_WORK_SIZE = 640 * 480 / 2 + 80;
extern u8* picture_work;

// A picture in a ".gct" file: 64 bytes of colour table, w x h / 2 bytes of
// texels, 16 bytes of trailer (the first word of which names the image).
constexpr u32 GCT_PALETTE_BYTES = 64;
constexpr u32 GCT_TRAILER_BYTES = 16;
constexpr u32 gct_picture_bytes(u32 w, u32 h) {
    return w * h / 2 + GCT_PALETTE_BYTES + GCT_TRAILER_BYTES;
}

enum : u8 {
    PREVIEW_IDLE = 0, // or failed
    PREVIEW_REQUESTED = 1,
    PREVIEW_READY = 3,
    PREVIEW_READING = 5,
};

enum : u16 {
    PREVIEW_SHARED = 0x1, // reads into picture_work, owns no buffer
    PREVIEW_3D = 0x2,     // corners placed in 3-D
    PREVIEW_EMPTY = 0x4,  // the file is empty: not opened, every picture of it not shown
};

struct preview_pic {
    u8 state;
    s8 busy; // 1 while a read runs, 0 when done, negative when it failed
    u16 flags;
    s32 index;
    texture_object texture; // cache id TEX_CACHE_NONE when none
    u8* buffer;
    u32 size; // bytes per picture
    u16 width, height;
    u16 draw_width, draw_height;
    u32 format;
    s32 heap;
    DVDEmuFileInfo file; // its owner word points back at the picture
    char path[64];       // for messages
};

// Reads into picture_work; the picture's size is its draw size.
void preview_open(preview_pic* pic, const char* path, s32 index, u16 draw_width, u16 draw_height,
                  u32 format);
// Reads into a buffer of its own from the current heap.
void preview_open_alloc(preview_pic* pic, const char* path, s32 index, u16 width, u16 height,
                        u16 draw_width, u16 draw_height, u32 format);
// The common open, with the flags the caller has set.
void preview_open_body(preview_pic* pic, const char* path, s32 index, u16 width, u16 height,
                       u16 draw_width, u16 draw_height, u32 format);
// Asks for another picture of the file; the next preview_read starts it.
void preview_request(preview_pic* pic, s32 index);
// One step of the read: start a requested read, or make a finished one a
// texture.
void preview_read(preview_pic* pic);
void preview_read_done(s32 result, DVDEmuFileInfo* file);
// Waits for a running read (keeping sound and the disc going), then one step.
void preview_wait(preview_pic* pic);
// Draws a ready picture over (x, y) to (x + w, y + h) at depth -z, coloured
// by the mean of colours a and b (0xRRGGBB).
void preview_draw(preview_pic* pic, u32 colour_a, u32 colour_b, f32 x, f32 y, f32 z, f32 w, f32 h);
// Cancels a running read, closes the file and gives back what the picture took.
void preview_close(preview_pic* pic);
// The debug capture (DIP_PREVIEW_SAVE), once a frame.
void preview_capture();
