// Console memory for the animation tests: one OS heap over the arena, made
// current, and file images copied into it (loaders keep 32-bit addresses).
#pragma once
#include "core/os/os.h"
#include "motion/motion_writer.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

class MotionTest : public testing::Test {
  protected:
    void SetUp() override {
        OSInit();
        void* lo = OSInitAlloc(OSGetArenaLo(), OSGetArenaHi(), 2);
        heap = OSCreateHeap(lo, OSGetArenaHi());
        OSSetCurrentHeap(heap);
    }
    void TearDown() override { OSFreeArena(); }

    u8* load(const std::vector<u8>& bytes) {
        auto* p = static_cast<u8*>(OSAllocFromHeap(heap, u32(bytes.size()) + 32));
        std::memcpy(p, bytes.data(), bytes.size());
        return p;
    }

    s32 heap = -1;
};
