// The OS heaps that the video set-up needs before it runs: the arena, one
// heap over all of it (made current) that is also the texture heap.
#pragma once
#include "core/os/os.h"
#include "render/gs_tex_cache.h"

namespace test_support {

inline s32 video_heaps_init() {
    OSInit();
    void* lo = OSInitAlloc(OSGetArenaLo(), OSGetArenaHi(), 2);
    s32 heap = OSCreateHeap(lo, OSGetArenaHi());
    OSSetCurrentHeap(heap);
    GsSetTexHeap(heap);
    return heap;
}

// Gives the arena back, and with it the texture cache, which lived in it.
inline void video_heaps_release() {
    gs_tex_cache_ready = 0;
    gs_tex_cache_ptr = nullptr;
    OSFreeArena();
}

} // namespace test_support
