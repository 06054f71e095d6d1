// The end of a cut scene's sound: scenes played one after another, each with
// a temporary sound group of its own above the resident ones, leave the group
// stack as deep as it was before them.
#include "core/mode/event.h"
#include "core/os/frame_clock.h"
#include "scene/scene_writer.h"
#include "scene/scnplay.h"
#include "scene/scnplay_file.h"
#include "support/sound_rig.h"

#include <gtest/gtest.h>

namespace {

using test_support::acx_tones;
using test_support::text_bytes;

// The order matters: these are loaded from left to right, so 26 ends up at index 3, the top of the
// resident part, where the test looks for it after each scene.
constexpr s32 RESIDENT_GROUPS[] = {1, 15, 21, 26};
constexpr s32 SCENE_GROUP = 9;

class SceneSoundEnd : public test_support::sound_rig {
  protected:
    void SetUp() override {
        sound_rig::SetUp();
        // A scene start starts the play services; here they do nothing.
        for (s32 id = 0; id < EVENT_COUNT; ++id) {
            // The table is global, so each entry is kept whole and TearDown can put the handlers
            // back. Only the name survives in the replacement.
            saved_events[id] = event_table[id];
            event_table[id] = {STAT_NULL,  event_table[id].name, event_none,
                               event_none, event_none_dest,      0};
        }
        tick_rate = 50;
        tick_rate_f = 50.0f;
        scnplay_clear();
        scnplay_cast_pending = 0;
        mkdisc_pack vrk{"sndvrk", {}};
        for (s32 g : {1, 15, 21, 26, SCENE_GROUP}) {
            const sound_group_entry& row = sound_group_table[g];
            // Each group gets a score and a tone file named after its table row. The number in the
            // score is 100 times the group, so group 9 gets 900 and no two groups share one.
            vrk.files.push_back(
                {std::string(row.base) + ".scp",
                 text_bytes("unit 10 " + std::to_string(100 * g) + "\nmxm 0 0 1 0\n")});
            vrk.files.push_back({std::string(row.base) + ".acx", acx_tones(1)});
        }
        mkdisc_desc d;
        d.packs.push_back(vrk);
        boot(d);
        start_sound();
    }
    void TearDown() override {
        scnplay_objects_free();
        scnplay_file_free();
        // Whatever lies above the four resident groups is popped as temporary, then the rest as
        // resident, so a test that stopped half way still leaves an empty stack.
        while (sound_group_stack.depth > 4)
            sound_group_pop_temp();
        while (sound_group_stack.depth > 0)
            sound_group_pop();
        for (s32 id = 0; id < EVENT_COUNT; ++id)
            event_table[id] = saved_events[id];
        sound_rig::TearDown();
    }
    event_info saved_events[EVENT_COUNT];
};

TEST_F(SceneSoundEnd, TwoScenesInARowLeaveTheSoundGroupStackWhereItBegan) {
    for (s32 g : RESIDENT_GROUPS)
        sound_group_load(g);
    const s32 depth = sound_group_stack.depth;
    ASSERT_EQ(depth, 4);
    // The length is in 60-Hz keys: 12 of them make 12 x 50 / 60 = 10 ticks.
    scene_desc s;
    s.length = 12;
    scene_object_desc prop;
    prop.kind = 0;
    prop.name = "PROP";
    prop.nodes = {scene_node_desc{}};
    s.objects = {prop};
    const std::vector<u8> bytes = scene_file_write({s});
    // The second round starts from what the first one left, so a group left behind or one popped
    // too many shows up there too.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        sound_group_load(SCENE_GROUP); // the scene's own sounds
        ASSERT_EQ(sound_group_stack.depth, depth + 1);
        ASSERT_NE(scnplay_load_image(0, "scndat_TEST.bin", bytes.data(), u32(bytes.size())), 0u);
        // Cleared in each round. Otherwise the 1 left by the first scene would satisfy the check
        // after the second.
        scnplay_sound_finished = 0;
        scnplay_start(1, 0);
        while (scnplay_state.scene)
            scnplay_main();
        scnplay_free();
        EXPECT_EQ(scnplay_sound_finished, 1);
        EXPECT_EQ(sound_group_stack.depth, depth);
        // Popping has to clear the slot as well as lower the depth: index 4, which held group 9,
        // reads -1 again, and index 3 still holds 26.
        EXPECT_EQ(sound_group_stack.ids[depth], -1);
        EXPECT_EQ(sound_group_stack.ids[depth - 1], RESIDENT_GROUPS[3]);
    }
}

} // namespace
