// Demo replays: the listing and keys, the picks, loading through the work
// area or a heap buffer, the refresh of slot 12, the priority and its decay.
#include "core/debug/debug_mode.h"
#include "core/os/game_rand.h"
#include "mkdisc/mkdisc.h"
#include "support/replay_rig.h"

#include <gtest/gtest.h>

namespace {

using ReplayDemo = test_support::replay_rig;
using test_support::replay_frames;

mkdisc_pack replay_pack(const std::vector<std::pair<std::string, std::vector<u8>>>& files) {
    mkdisc_pack p{"replay", {}};
    for (const auto& [name, bytes] : files)
        p.files.push_back({name, bytes});
    return p;
}

TEST(ReplayDemoKey, TheLastFourCharactersAsHexadecimal) {
    struct row {
        const char* name;
        u16 key;
    } rows[] = {{"14B0.8011", 0x8011}, {"14B1.0002", 0x0002}, {"xyz", 0},
                {"14B0.2g1F", 0x201F}, {"abcd", 0}, {"1", 0}};
    for (const row& r : rows)
        EXPECT_EQ(replay_demo_key(r.name), r.key) << r.name;
}

TEST_F(ReplayDemo, OnlyTheFirst160FilesAreListed) {
    std::vector<std::pair<std::string, std::vector<u8>>> files;
    for (u32 i = 0; i < 165; ++i)
        files.push_back({replay_file_name(u16(331), i % 16, u16(i)) + std::to_string(i / 16),
                         std::vector<u8>(4, 0)});
    mkdisc_desc desc;
    desc.packs.push_back(replay_pack(files));
    boot(desc);
    replay_demo_list();
    EXPECT_EQ(replay_demo_count, 160);
    for (s32 i = 0; i < replay_demo_count; ++i)
        EXPECT_EQ(replay_demo_table[i].age, i & 1);
}

TEST_F(ReplayDemo, PicksAndAgesFromTheGenerator) {
    // Ages after the pick's own +1: 1, 2, 1, 2; files 0, 1 and 3 end whole
    // in a goal, file 2 falls.
    replay_demo_count = 4;
    const u16 keys[] = {0x2011, 0x8011, 0x0002, 0x2011};
    for (s32 i = 0; i < 4; ++i)
        replay_demo_table[i] = {0, s16(i & 1), keys[i]};
    game_srand(53);
    const s32 r = game_rand() & 0x7fff;
    game_srand(53);
    EXPECT_EQ(replay_demo_pick(), 1); // the oldest goal file, the earlier on a tie
    EXPECT_EQ(replay_demo_table[1].age, r % 2);
    EXPECT_EQ(replay_demo_table[3].age, 2);

    // The oldest of all: ages 2, r%2 + 1, 2, 3 -> file 3; m = (sum / 4) / 4.
    // m = (8 or 9 / 4) / 4 = 0 for ages this young: the age starts again at 0.
    EXPECT_EQ(replay_demo_pick_oldest(), 3);
    EXPECT_EQ(replay_demo_table[3].age, 0);

    for (s32 i = 0; i < 4; ++i)
        replay_demo_table[i].key = 0x0002;
    EXPECT_EQ(replay_demo_pick(), -1); // no goal file: nothing, no age reset
    replay_demo_count = 0;
    EXPECT_EQ(replay_demo_pick(), -1);
}

replay_desc demo(u16 stage, u16 flags, f32 priority, u32 frames = 20) {
    replay_desc d = replay_frames(frames, flags);
    d.stage_id = stage;
    d.demo_priority = priority;
    return d;
}

TEST_F(ReplayDemo, ARefreshLoadsThePicksAndShowsTheBestGoal) {
    std::vector<u8> damaged = replay_write(demo(331, 0x2011, 50.0f));
    damaged[24] ^= 4; // a size word that is not its layout's
    const std::vector<std::pair<std::string, std::vector<u8>>> files = {
        {"14B0.2011", replay_write(demo(331, 0x2011, 2.0f))},
        {"14B1.2011", replay_write(demo(332, 0x2011, 7.0f))},
        {"14B2.2002", replay_write(demo(333, 0x2002, 9.0f))},
        {"14B3.2011", damaged},
        {"14B4.2001", replay_write(demo(335, 0x2001, 8.0f))},
    };
    mkdisc_desc desc;
    desc.packs.push_back(replay_pack(files));
    boot(desc);
    replay_demo_list();
    ASSERT_EQ(replay_demo_count, 5);
    game_srand(7);
    // The first pick is always the oldest goal file, so a goal is shown.
    ASSERT_TRUE(replay_demo_update());
    EXPECT_EQ(replay_demo_pending_count, 0);
    // The best goal kept whole went to slot 12; only goals kept whole go.
    const replay_block* shown = replay_slot_get(REPLAY_SHOW_SLOT);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->flags & 0x11, 0x11);
    EXPECT_EQ(replay_best_goal_slot() < 0 ||
                  replay_slot_get(replay_best_goal_slot())->demo_priority <= shown->demo_priority,
              true);
    // The damaged file is never installed.
    for (s32 s = 0; s < REPLAY_SLOT_COUNT; ++s) {
        if (const replay_block* b = replay_slot_get(s)) {
            EXPECT_NE(b->demo_priority, 50.0f);
        }
    }
    // Demo replays get the characters in turn.
    EXPECT_LT(shown->character, 4);
}

TEST_F(ReplayDemo, LargeFilesAreReadThroughAHeapBufferSmallOnesThroughTheWorkArea) {
    const std::vector<u8> small = replay_write(demo(331, 0x2011, 1.0f, 1100));
    const std::vector<u8> large = replay_write(demo(332, 0x2011, 1.0f, 1940));
    ASSERT_LT(small.size(), 40001u);
    ASSERT_GT(large.size(), 69000u);
    mkdisc_desc desc;
    desc.packs.push_back(replay_pack({{"14B0.2011", small}, {"14C0.2011", large}}));
    boot(desc);
    replay_demo_list();
    std::memset(replay_work_area, 0xab, REPLAY_WORK_SIZE);
    ASSERT_TRUE(replay_demo_load(1, 2));
    EXPECT_EQ(static_cast<u8*>(replay_work_area)[0], 0xab);
    ASSERT_NE(replay_slot_get(2), nullptr);
    EXPECT_EQ(replay_slot_get(2)->capacity, 1940);
    ASSERT_TRUE(replay_demo_load(0, 3));
    EXPECT_EQ(std::memcmp(replay_work_area, small.data(), 80), 0);
    EXPECT_EQ(replay_slot_get(3)->capacity, 1100);
    EXPECT_EQ(replay_slot_get(2)->character, 0);
    EXPECT_EQ(replay_slot_get(3)->character, 1);
    // Without a usable heap nothing is tried.
    ReplayHeap = -1;
    EXPECT_FALSE(replay_demo_load(0, 4));
    EXPECT_FALSE(replay_demo_update());
}

TEST(ReplayDemoPriority, TheFormulaOnCasesWorkedByHand) {
    struct row {
        const char* what;
        u16 flags;
        s32 recorded, limit, end, floor;
        f32 sum;
        s32 ground;
        f32 want;
    } rows[] = {
        {"no ticks", 0x1, 0, 3000, 0, 1, 5.0f, 0, 0.0f},
        {"plain", 0, 99, 3000, 0, 1, 10.0f, 50, 0.1f},
        // 0.1 x 2 x 0.5 = 0.1; x (1 + 0.5 x 1) = 0.15; x (1 + 0.25 x 0.02 x 10) = 0.1575
        {"goal", 0x1, 99, 3000, 1500, 10, 10.0f, 0, 0.1575f},
        // whole at 360 ticks keeps its score: 361 x 0.1 / 361, goal half time left, on ground
        {"whole 360", 0x11, 360, 1000, 500, 0, 36.1f, 360, 0.1f},
        {"fall out", 0x2, 99, 3000, 0, 1, 10.0f, 0, 0.0f},
        {"fall out in the air half", 0x2, 100, 3000, 0, 1, 101.0f, 50, 0.125f},
        {"time over", 0x4, 99, 3000, 0, 1, 10.0f, 0, 0.01f},
        {"a limit of 0 skips the time factor", 0x1, 99, 0, 0, 0, 10.0f, 99, 0.1f},
    };
    for (const row& r : rows)
        EXPECT_FLOAT_EQ(replay_demo_priority_of(r.flags, r.recorded, r.limit, r.end, r.floor,
                                                r.sum, r.ground),
                        r.want)
            << r.what;
}

TEST_F(ReplayDemo, HalvingAndDecay) {
    test_support::replay_install_desc(0, demo(331, 0x8011, 8.0f));
    test_support::replay_install_desc(1, demo(331, 0x8011, 8.0f));
    for (int i = 0; i < 3; ++i)
        replay_priority_halve(0);
    EXPECT_EQ(replay_slot_get(0)->demo_priority, 1.0f);
    const u32 was = dip_switch;
    dip_switch |= DIP_DEBUG;
    replay_priority_decay();
    EXPECT_EQ(replay_slot_get(1)->demo_priority, 8.0f);
    EXPECT_EQ(replay_slot_get(1)->flags & REPLAY_FLAG_NEW, 0);
    dip_switch &= ~DIP_DEBUG;
    replay_priority_decay();
    EXPECT_EQ(replay_slot_get(1)->demo_priority, 8.0f * 0.92f);
    dip_switch = was;
}

} // namespace
