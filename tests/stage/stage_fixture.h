// Stage tests: a heap over the arena made current (the stage heap too), and
// stage images from the StageBuilder placed in it, where 32-bit address
// words can hold their addresses.
#pragma once
#include "core/memory/alloc.h"
#include "core/os/os.h"
#include "stage/stage_event.h"
#include "stage/stage_writer.h"
#include "stage/stcoli.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace test_support {

class stage_heap_test : public testing::Test {
  protected:
    void SetUp() override {
        OSInit();
        void* lo = OSInitAlloc(OSGetArenaLo(), OSGetArenaHi(), 2);
        heap_ = OSCreateHeap(lo, OSGetArenaHi());
        OSSetCurrentHeap(heap_);
        StageHeap = heap_;
    }
    void TearDown() override {
        for (u8* b : blocks_)
            OSFreeToHeap(heap_, b);
        OSFreeArena();
    }

    // A copy of the image in the heap, with the length it was given.
    u8* place(const std::vector<u8>& image) {
        auto* b = static_cast<u8*>(OSAllocFromHeap(heap_, u32(image.size() + 32)));
        std::memcpy(b, image.data(), image.size());
        blocks_.push_back(b);
        return b;
    }
    stagedef* relocate(const std::vector<u8>& image, const char* name = "STAGE001.lz") {
        return stcoli_relocate(place(image), u32(image.size()), name);
    }

    // The stage made current with zeroed group states, as the loader leaves
    // it; drop_stage undoes it.
    void make_stage_current(const StageBuilder& b) {
        stage_def = relocate(b.image());
        u32 n = stage_def->group_count;
        coli_group_states = static_cast<coli_group_state*>(
            OSAllocFromHeap(heap_, n * u32(sizeof(coli_group_state))));
        std::memset(static_cast<void*>(coli_group_states), 0, n * sizeof(coli_group_state));
        stage_group_state_init();
    }
    void drop_stage() {
        if (coli_group_states) OSFreeToHeap(heap_, coli_group_states);
        coli_group_states = nullptr;
        stage_def = nullptr;
    }

    s32 heap_ = -1;
    std::vector<u8*> blocks_;
};

// Where a damaged float stands in a stage image: the fixture writes it once,
// so its offset is the one the loader must name (a second copy would make the
// named offset ambiguous, and fails the test here).
inline size_t stage_offset_of(const std::vector<u8>& image, f32 value) {
    u8 bytes[4];
    std::memcpy(bytes, &value, 4);
    const auto found = std::search(image.begin(), image.end(), bytes, bytes + 4);
    EXPECT_NE(found, image.end());
    if (found == image.end()) return image.size();
    EXPECT_EQ(std::search(found + 1, image.end(), bytes, bytes + 4), image.end());
    return size_t(found - image.begin());
}

// A stage with one of everything the builder writes.
inline StageBuilder stage_full() {
    StageBuilder s = stage_make_demo(1);
    s.has_start2 = true;
    s.start2 = {{1, 2, 3}, {0, 0, 0}, 0};
    s.groups.resize(3);
    s.groups[1].tris.push_back(coli_tri_build({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
    s.groups[1].tree = stage_tree_kind::octree;
    s.groups[1].anim[1] = {{0, 0}, {2, 90}};
    s.groups[1].loop_start = 1;
    s.groups[1].wormholes.push_back({1, {0, 0, 0}, {0, 0, 0}, 1});
    s.groups[2].wormholes.push_back({1, {5, 0, 0}, {0, 0, 0}, 0});
    s.groups[2].tree = stage_tree_kind::none;
    s.groups[2].has_scroll = true;
    s.groups[2].scroll = {0.5f, 0};
    s.model_defs.push_back({STAGE_MODEL_LATE, {{"demo_plate", 10}, {"demo_marker", 0}}});
    s.groups[2].models.push_back(1);
    s.groups[2].places.push_back({1, {1, 0, 1}, {0, 0, 0}, 0, {1, 1, 1}});
    stage_effect_desc e;
    e.curves[5] = {{0, 1}};
    e.curves[7] = {{0, 0.5f}};
    s.groups[2].effects.push_back(e);
    s.groups[2].effects.push_back(stage_effect_desc{});
    s.groups[0].cones.push_back({{0, 0, 0}, {0, 0, 0}, 0, 1, 2, 0});
    s.groups[0].spheres.push_back({{0, 1, 0}, 1, 0, 0});
    s.groups[0].cylinders.push_back({{0, 1, 0}, 1, 2, {0, 0, 0}, 0});
    s.groups[0].fallout_boxes.push_back({{0, -5, 0}, {10, 1, 10}, {0, 0, 0}, 0});
    s.groups[0].switches.push_back({{1, 0, 1}, {0, 0, 0}, 2, 7, 0});
    s.groups[0].bars.push_back({{2, 0, 2}, {0, 0, 0}, 0, {1, 1, 1}});
    stage_object_desc bg;
    bg.name = "demo_plate";
    bg.anim[0] = {{0, 1}, {1, 2}};
    s.bg_objects.push_back(bg);
    stage_object_desc fg;
    fg.name = "no_such_model";
    fg.flags = 0x00128005;
    s.fg_objects.push_back(fg);
    s.props.push_back({1, {0, 0, 0}, {0, 0, 0}, 0, {0, 1, 0}});
    s.guest_places.push_back({{0, 0, 0}, {0, 0, 0}, 1, 2, 1.0f, {}});
    s.fog_anim[0] = {{0, 10}};
    s.fog_anim[1] = {{0, 100}, {5, 200}};
    s.light_anim[0] = {{0, 1}};
    return s;
}

} // namespace test_support
