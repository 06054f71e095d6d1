// Resident small textures: 4-bit textures of at most 64 x 64 that stay in
// VRAM for the whole run, kept in the unused top 8 bits of the 24-bit depth
// buffer. Each 64 x 64 depth block holds two: one in bits 24-27 (stored
// high-low), one in bits 28-31 (high-high).
#pragma once
#include "platform/types.h"

constexpr s32 RESIDENT_TEX_SLOTS = 140;
constexpr u32 RESIDENT_TEX_MAX_SIZE = 64;

struct resident_tex_table {
    s32 count;
    s32 capacity;                 // two per 64 x 64 block of the depth buffer
    u32 keys[RESIDENT_TEX_SLOTS]; // 0 = empty
};
extern resident_tex_table resident_tex;

// Empties the table for a frame (and depth buffer) of w x h pixels.
void resident_tex_reset(u32 w, u32 h);
// Registers a 4-bit texture of w x h whose 16-colour palette (32-bit
// colours) lies in the 64 bytes before its pixels; it is made resident at
// once, repeats and filters linearly. Returns 1, or 0 when the table is
// full, the texture larger than 64 x 64 or VRAM has no room.
s32 resident_tex_add(u32 key, u32 w, u32 h, const void* pixels);
