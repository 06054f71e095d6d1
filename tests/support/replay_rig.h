// The replay store over an arena of its own: ReplayHeap and the 64-KB work
// area cut from the top of the arena, the slots, counters and recorders as
// the main loop's set-up leaves them, and a disc that tests may boot.
#pragma once
#include "core/memory/alloc.h"
#include "core/os/os.h"
#include "replay/replay_writer.h"
#include "save/recplay.h"
#include "save/recplay_internal.h"
#include "save/replay_block.h"
#include "save/replay_demo.h"
#include "support/dvd_rig.h"

#include <cstring>
#include <vector>

namespace test_support {

class replay_rig : public dvd_rig {
  protected:
    static constexpr u32 HEAP_SIZE = 512 * 1024;

    void SetUp() override {
        dvd_rig::SetUp();
        OSSetCurrentHeap(SystemHeap);
        replay_work_area = OSAllocFromArenaHi(REPLAY_WORK_SIZE, 64);
        make_heap(HEAP_SIZE);
        replay_module_init();
        replay_playback = {};
    }
    void TearDown() override {
        replay_module_init(); // forgets the blocks before their arena goes
        replay_work_area = nullptr;
        ReplayHeap = -1;
        dvd_rig::TearDown();
    }
    // A fresh ReplayHeap of size bytes (the blocks of the last one forgotten).
    void make_heap(u32 size) {
        if (!heap_memory_) heap_memory_ = static_cast<u8*>(OSAllocFromArenaHi(4 * HEAP_SIZE, 64));
        for (s32 i = 0; i < REPLAY_SLOT_COUNT; ++i)
            replay_slot_set(i, nullptr);
        if (ReplayHeap >= 0) OSDestroyHeap(ReplayHeap);
        ReplayHeap = OSCreateHeap(heap_memory_, heap_memory_ + size);
    }

    u8* heap_memory_ = nullptr;
};

// Installs a block written from d into slot.
inline replay_block* replay_install_desc(s32 slot, const replay_desc& d) {
    const std::vector<u8> bytes = replay_write(d);
    EXPECT_TRUE(replay_block_check(bytes.data(), u32(bytes.size()), nullptr, 0));
    replay_install(slot, bytes.data());
    return replay_slot_get(slot);
}

// A block of n frames whose ball x is the frame index, on stage 331.
inline replay_desc replay_frames(u32 n, u16 flags = 0) {
    replay_desc d;
    d.flags = flags;
    for (u32 k = 0; k < n; ++k) {
        replay_ball_frame f{};
        f.position[0] = f32(k);
        f.direction[1] = 32767;
        d.ball.push_back(f);
        d.tilt.push_back({s16(k), s16(-s32(k))});
    }
    return d;
}

} // namespace test_support
