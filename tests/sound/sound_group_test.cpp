// Sound groups over a small disc: the collection of the player's language,
// which groups load and how often, the stack's limit and both pops at their
// own depths only, a group whose bank pair is missing or damaged still
// pushed, and forty rounds of looping server starts and stop-alls.
#include "support/sound_rig.h"

#include "platform/ee/ee_config.h"

#include <gtest/gtest.h>

namespace {

using test_support::acx_tones;
using test_support::text_bytes;

class SoundGroup : public test_support::sound_rig {
  protected:
    void SetUp() override {
        sound_rig::SetUp();
        language_ = ee_config_language();
        ee_config_set_language(2); // the one "comn" has a collection for
    }
    void TearDown() override {
        ee_config_set_language(language_);
        sound_rig::TearDown();
    }
    // Every accepted group with a script of one collection sound at its own
    // id range (group g: ids 100 g to 100 g + 9) and French and plain
    // collections, but "comn" only a French one and a bank pair whose sound 0
    // loops.
    void boot_groups(bool bank_pair = true) {
        mkdisc_pack vrk{"sndvrk", {}};
        for (s32 g = 0; g < SOUND_GROUPS; ++g) {
            const sound_group_entry& row = sound_group_table[g];
            if (row.marker || (g >= 2 && g <= 8) || g == 0) continue;
            std::string script = "unit 10 " + std::to_string(100 * g) + "\nmxm 0 0 1 0\n";
            if (g == 15) script += "mxm 1 1 -1 1\nmxm 2 2 -1 0\n";
            vrk.files.push_back({std::string(row.base) + ".scp", text_bytes(script)});
            vrk.files.push_back({std::string(row.base) + "_f.acx", acx_tones(1)});
            if (g != 15) vrk.files.push_back({std::string(row.base) + ".acx", acx_tones(1)});
        }
        mkdisc_desc d;
        d.packs.push_back(vrk);
        if (bank_pair) {
            std::vector<sndbank_source> s(2);
            s[0].pcm = synth_tone(24000, 2400, 500.0, 9000);
            s[0].loop_start = 0;
            s[1].pcm = synth_tone(24000, 2400, 700.0, 9000);
            std::vector<u8> hd, bd;
            std::string why;
            EXPECT_TRUE(sndbank_write(s, &hd, &bd, &why)) << why;
            d.packs.push_back({"sndhdbd", {{"comn.hd", hd}, {"comn.bd", bd}}});
        }
        boot(d);
        start_sound();
    }
    static s32 depth() { return sound_group_stack.depth; }
    static bool loaded(s32 g) { return sound_group_slots[sound_group_table[g].slot].loaded; }

    int language_ = 0;
};

TEST_F(SoundGroup, TheCollectionIsTheLanguagesOwn) {
    const struct {
        s32 language;
        const char* path;
    } paths[] = {{0, "sndvrk\\comn.acx"},   {1, "sndvrk\\comn_g.acx"}, {2, "sndvrk\\comn_f.acx"},
                 {3, "sndvrk\\comn_s.acx"}, {4, "sndvrk\\comn_i.acx"}, {5, "sndvrk\\comn.acx"}};
    for (const auto& p : paths) {
        char path[64];
        sound_group_collection_path(15, p.language, path, sizeof path);
        EXPECT_STREQ(path, p.path);
    }
    boot_groups();
    ee_config_set_language(2);
    sound_group_load(15);
    EXPECT_NE(sound_group_slots[7].samples, nullptr);
    EXPECT_NE(mxeStartSe(1500, 127, 0, 0, nullptr), -1);
    EXPECT_NE(mxeStartSe(1502, 127, 0, 0, nullptr), -1);
    sound_group_pop();
    // A script naming collection samples needs its language's collection.
    ee_config_set_language(0);
    EXPECT_DEATH(sound_group_load(15), "comn.scp: sound id 1500 names sample 0, but the bank has "
                                       "no collection");
}

TEST_F(SoundGroup, WhichGroupsLoadAndHowOften) {
    boot_groups();
    for (s32 g : {0, 2, 3, 4, 5, 6, 7, 8, 22, 24, 25, -1, 27}) {
        sound_group_load(g);
        EXPECT_EQ(depth(), 0) << g;
    }
    for (s32 g : {1, 15, 21, 26}) {
        sound_group_load(g);
        sound_group_load(g);
    }
    EXPECT_EQ(depth(), 4);
    EXPECT_EQ(mxe_state->bank_top, 3);
    // The ending's group loads and pops like any temporary one.
    sound_group_load(16);
    EXPECT_EQ(depth(), 5);
    EXPECT_NE(mxeStartSe(1600, 127, 0, 0, nullptr), -1);
    for (s32 g : {9, 10, 11, 12}) // the ninth load does nothing
        sound_group_load(g);
    EXPECT_EQ(depth(), 8);
    EXPECT_FALSE(loaded(12));
    EXPECT_EQ(sound_group_stack.ids[7], 11);
}

TEST_F(SoundGroup, EachPopOnlyAtItsDepths) {
    boot_groups();
    for (s32 g : {1, 15, 21, 26})
        sound_group_load(g);
    sound_group_pop_temp();
    EXPECT_EQ(depth(), 4);
    sound_group_load(9);
    sound_group_load(10);
    sound_group_pop();
    EXPECT_EQ(depth(), 6);
    sound_group_pop_temp();
    EXPECT_EQ(depth(), 5);
    EXPECT_FALSE(loaded(10));
    sound_group_pop_temp();
    EXPECT_EQ(depth(), 4);
    for (s32 left = 3; left >= 0; --left) {
        sound_group_pop();
        EXPECT_EQ(depth(), left);
    }
    EXPECT_EQ(mxe_state->bank_top, -1);
    EXPECT_EQ(emx_stack_depth(), 0);
    EXPECT_EQ(emx_sound_memory_next(), EMX_SOUND_MEMORY_START);
    sound_group_pop();
    EXPECT_EQ(depth(), 0);
}

// A heap-layout change into region A unloads every group, the four
// temporary ones too, whose samples lie in the heaps it rebuilds; the way
// back loads the resident ones again.
TEST_F(SoundGroup, ALayoutChangeUnloadsEveryGroupAndReloadsTheResidentOnes) {
    boot_groups();
    sound_resident_groups_reload();
    for (s32 g : {9, 10, 11, 12})
        sound_group_load(g);
    ASSERT_EQ(depth(), 8);
    sound_resident_groups_unload();
    EXPECT_EQ(depth(), 0);
    EXPECT_EQ(mxe_state->bank_top, -1);
    EXPECT_EQ(emx_stack_depth(), 0);
    sound_resident_groups_reload();
    EXPECT_EQ(depth(), 4);
    EXPECT_EQ(emx_group_count(), 1);
}

TEST_F(SoundGroup, WithoutABankPairTheGroupStillPushes) {
    boot_groups(false);
    sound_group_load(15);
    EXPECT_EQ(depth(), 1);
    EXPECT_EQ(emx_stack_depth(), 1);
    EXPECT_EQ(emx_group_count(), 0);
    EXPECT_EQ(mxeStartSe(1502, 127, 0, 0, nullptr), -1);
    sound_group_pop();
    EXPECT_EQ(emx_stack_depth(), 0);
}

TEST_F(SoundGroup, FortyRoundsOfLoopingStartsAndStopAll) {
    boot_groups();
    for (s32 g : {1, 15, 21, 26})
        sound_group_load(g);
    for (int round = 0; round < 40; ++round) {
        for (int i = 0; i < 40; ++i)
            mxeStartSe(1501, 127, 0, 0, nullptr);
        emxFlushRequests();
        EXPECT_LE(emx_loops_alive(), EMX_LOOPS);
        mxeStopAllSe();
        EXPECT_EQ(emx_loops_alive(), 0);
        emxFlushRequests();
    }
}

} // namespace
