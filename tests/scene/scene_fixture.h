// Console memory for the cut-scene tests: one OS heap over the arena, made
// current, and a scene file written with the scene writer and loaded as the
// player's file.
#pragma once
#include "core/mode/event.h"
#include "core/os/frame_clock.h"
#include "core/os/os.h"
#include "scene/scene_writer.h"
#include "scene/scnplay.h"
#include "scene/scnplay_file.h"

#include <gtest/gtest.h>
#include <vector>

class SceneTest : public testing::Test {
  protected:
    void SetUp() override {
        OSInit();
        void* lo = OSInitAlloc(OSGetArenaLo(), OSGetArenaHi(), 2);
        heap = OSCreateHeap(lo, OSGetArenaHi());
        OSSetCurrentHeap(heap);
        scndat_file = nullptr;
        scndat_scene_count = 0;
        scndat_category = SCNDAT_NO_CATEGORY;
        scnplay_clear();
        scnplay_cast_pending = 0;
        scnplay_condition = 0;
        tick_rate = 50;
        tick_rate_f = 50.0f;
        // A scene start starts the play services; here they do nothing.
        for (s32 id = 0; id < EVENT_COUNT; ++id) {
            saved_events[id] = event_table[id];
            event_table[id] = {STAT_NULL, event_table[id].name, event_none, event_none,
                               event_none_dest, 0};
        }
    }
    void TearDown() override {
        scnplay_objects_free();
        scndat_file = nullptr;
        scndat_scene_count = 0;
        scndat_category = SCNDAT_NO_CATEGORY;
        for (ape*& a : scnplay_cast) a = nullptr;
        for (s32 id = 0; id < EVENT_COUNT; ++id) event_table[id] = saved_events[id];
        OSFreeArena();
    }

    u32 load(const std::vector<scene_desc>& scenes, s32 category = 0) {
        const std::vector<u8> bytes = scene_file_write(scenes);
        return scnplay_load_image(category, "scndat_TEST.bin", bytes.data(), u32(bytes.size()));
    }

    s32 heap = -1;
    event_info saved_events[EVENT_COUNT];
};

// An object of one node.
inline scene_object_desc scene_object_of(u16 kind, const char* name, scene_node_desc node,
                                         u16 param = 0, u16 link = 0) {
    scene_object_desc o;
    o.kind = kind;
    o.name = name;
    o.param = param;
    o.link = link;
    o.nodes = {node};
    return o;
}
