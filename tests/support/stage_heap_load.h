// A built stage made current for tests: its image relocated in a stage heap
// cut once from the arena, where address words can hold addresses.
#pragma once
#include "core/memory/alloc.h"
#include "core/os/os.h"
#include "stage/stcoli.h"
#include "stage/stage_writer.h"

#include <cstring>
#include <vector>

namespace test_support {

// Cuts the stage heap on the first call (heap_made tracks it), copies the
// image there and relocates it as the current stage; returns stage_def
// (null when the image was refused).
inline stagedef* stage_heap_load(const StageBuilder& s, bool* heap_made) {
    if (!*heap_made) {
        constexpr u32 STAGE_HEAP_SIZE = 0x100000;
        u8* lo = static_cast<u8*>(OSGetArenaLo());
        StageHeap = OSCreateHeap(lo, lo + STAGE_HEAP_SIZE);
        OSSetArenaLo(lo + STAGE_HEAP_SIZE);
        *heap_made = true;
    }
    const std::vector<u8> image = s.image();
    auto* at = static_cast<u8*>(OSAllocFromHeap(StageHeap, u32(image.size() + 32)));
    std::memcpy(at, image.data(), image.size());
    const s32 was = OSSetCurrentHeap(StageHeap);
    stage_def = stcoli_relocate(at, u32(image.size()), "STAGE001.lz");
    OSSetCurrentHeap(was);
    return stage_def;
}

} // namespace test_support
