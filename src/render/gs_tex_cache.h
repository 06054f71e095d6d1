// Video memory and the texture cache. For now only what the video set-up
// needs: VRAM-only buffers handed out from the top of VRAM downwards, page
// aligned, and the readiness flag and frame-start ageing hook of the cache.
#pragma once
#include "platform/types.h"

extern u8 gs_tex_cache_ready;

// Constructs the cache and the VRAM allocator and marks the cache ready.
void GsTexCacheSetup();
// A VRAM-only buffer of w x h pixels in a GS pixel format; returns its id
// (-1 when VRAM is full). alloc_now makes it resident at once.
s32 GsTexCacheCreateVram(u32 w, u32 h, u32 format, u8 alloc_now);
// The VRAM base of an entry, in 64-word blocks.
u16 GsTexCacheVramBase(s32 id);
// Frame-start ageing of resident textures.
void GsTexCacheAge();
