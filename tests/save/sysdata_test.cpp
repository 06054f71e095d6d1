// The system save image: gather and apply, the change test, the counter merge.
#include "ball/camera.h"
#include "core/debug/debug_mode.h"
#include "core/mode/mode.h"
#include "core/os/game_rand.h"
#include "core/pad/pad.h"
#include "core/pad/vibration.h"
#include "frontend/ranking.h"
#include "frontend/records.h"
#include "render/gs_display.h"
#include "save/sysdata.h"
#include "stage/course.h"
#include "support/gx_test_state.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Checks that the save image and the live game state convert into each other without loss, that
// counters add into the backup copy, and that a difference between the two buffers is noticed.
// These are globals shared by the tests, so SetUp zeroes both buffers and resets the records
// first. A fixed seed makes fill_random write the same bytes on each run.
class SaveImage : public ::testing::Test {
  protected:
    void SetUp() override {
        gx_test_state_640x448();
        gs_render_mode = gs_render_mode_pal640;
        std::memset(sysdata, 0, SYSDATA_SIZE);
        std::memset(sysdata_saved, 0, SYSDATA_SIZE);
        mode = {};
        sub_mode = 0;
        otakara_init();
        settings_init();
        story_progress_clear();
    }
    static void fill_random(u8* b, u32 n, u32 seed) {
        game_srand(seed);
        for (u32 i = 0; i < n; ++i)
            b[i] = u8(game_rand());
    }
};

TEST_F(SaveImage, ApplyThenGatherKeepsEveryByte) {
    // Every byte the live records own round-trips, and the bytes nobody
    // reads pass through unchanged.
    fill_random(sysdata, SYSDATA_SIZE, 11);
    sysdata[SYSDATA_WIDESCREEN_OFFSET] = 1;
    // The rankings mend names and characters as they load, and the unlock
    // record holds its points, apes and levels to their ranges (their own
    // tests cover that), so their regions hold what the game saves.
    const s32 points[2] = {12345, 678};
    std::memcpy(sysdata + OTAKARA_SAVE_OFFSET + 16, points, sizeof points);
    sysdata[OTAKARA_SAVE_OFFSET + 1] = 40; // apes
    sysdata[OTAKARA_SAVE_OFFSET + 2] = 1;  // levels
    sysdata[OTAKARA_SAVE_OFFSET + 25] = 2;
    ranking_init();
    ranking_party_defaults();
    // This has to come before the copy below, which is what the final comparison expects.
    ranking_save();
    std::vector<u8> loaded(sysdata, sysdata + SYSDATA_SIZE);
    sysdata_apply();
    // Cleared: the regions the live records own, not the bytes between them.
    const struct {
        u32 at, size;
    } owned[] = {{396, 249}, {646, 57}, {704, 144}, {848, 25},
                 {873, 40},  {914, 3},  {918, 64},  {11260, 15}};
    // The regions skip bytes 645, 703, 913 and 917; the first, for example, covers 396 to 644 and
    // the next starts at 646. A cleared non-zero byte comes back only if gather writes it.
    for (const auto& region : owned)
        std::memset(sysdata + region.at, 0, region.size);
    sysdata_gather();
    for (u32 i = 0; i < SYSDATA_SIZE; ++i)
        ASSERT_EQ(sysdata[i], loaded[i]) << "byte " << i;
}

TEST_F(SaveImage, GatherThenApplyLeavesTheLiveRecordsAsTheyWere) {
    mode.widescreen = 1;
    mode.split_layout = 2;
    vibration_set_mask(0x5);
    course_played_bits[3] = 0x81;
    settings.a[0] = 7;
    otakara->points = 1234;
    std::vector<u8> gate(64);
    pad_stick_gate_get(gate.data());
    gate[5] = 0x33;
    pad_stick_gate_set(gate.data());
    sysdata_gather();
    std::vector<u8> image(sysdata, sysdata + SYSDATA_SIZE);
    sysdata_apply();
    EXPECT_EQ(mode.widescreen, 1u);
    EXPECT_EQ(mode.split_layout, 2);
    EXPECT_EQ(vibration_get_mask(), 0x5);
    EXPECT_EQ(course_played_bits[3], 0x81);
    EXPECT_EQ(settings.a[0], 7);
    EXPECT_EQ(otakara->points, 1234);
    std::vector<u8> gate_now(64);
    pad_stick_gate_get(gate_now.data());
    EXPECT_EQ(gate_now, gate);
    // A second gather must give the same image, which also covers fields not checked by name
    // above.
    sysdata_gather();
    EXPECT_EQ(std::memcmp(image.data(), sysdata, SYSDATA_SIZE), 0);
}

TEST_F(SaveImage, CountersMergeIntoTheBackupHeldAt65535) {
    // 65000 + 1000 is 66000, which would wrap in 16 bits, so it is held at 65535, while 100 +
    // 65435 reaches the limit exactly.
    const struct {
        u32 offset;
        u16 live, kept, merged;
    } table[] = {{5260, 65000, 1000, 65535},
                 {5262, 0, 0, 0},
                 {8000, 3, 4, 7},
                 {11274, 0xFFFF, 1, 0xFFFF},
                 {11272, 100, 65435, 65535}};
    for (const auto& row : table) {
        std::memcpy(sysdata + row.offset, &row.live, 2);
        std::memcpy(sysdata_saved + row.offset, &row.kept, 2);
    }
    // The last counter fills bytes 11274 and 11275. Backup byte 11276 is zero from SetUp, so a
    // merge running too far would show there.
    sysdata[11276] = 9; // past the counters
    sysdata_count_add();
    for (const auto& row : table) {
        u16 v;
        std::memcpy(&v, sysdata_saved + row.offset, 2);
        EXPECT_EQ(v, row.merged) << row.offset;
        std::memcpy(&v, sysdata + row.offset, 2);
        EXPECT_EQ(v, row.live) << "the live image is not changed";
    }
    EXPECT_EQ(sysdata_saved[11276], 0);
}

TEST_F(SaveImage, AnyChangedByteIsAChange) {
    fill_random(sysdata, SYSDATA_SIZE, 5);
    sysdata_backup();
    EXPECT_EQ(sysdata_changed(), 0);
    EXPECT_EQ(sysdata_present[0], 1);
    EXPECT_EQ(sysdata_present[1], 1);
    EXPECT_EQ(sysdata_port, 0);
    // The second flip undoes the first, so each probe differs in one byte. A flipped bit may raise
    // or lower the byte, hence no sign is expected.
    for (u32 at : {0u, 395u, 917u, 1128u, 6000u, 11467u}) {
        sysdata[at] ^= 0x10;
        EXPECT_NE(sysdata_changed(), 0) << at;
        sysdata[at] ^= 0x10;
    }
    // A higher live byte gives a positive result. The seed must leave this saved byte below 255,
    // since 255 + 1 wraps to 0 and makes the live byte the lower one.
    sysdata[100] = u8(sysdata_saved[100] + 1);
    EXPECT_GT(sysdata_changed(), 0);
}

TEST_F(SaveImage, ApplyOnTheTitleLoadLeavesViewportAndCameras) {
    sysdata[SYSDATA_WIDESCREEN_OFFSET] = 1;
    for (camera& c : camera_pool)
        c.aspect = 0.5f;
    gx->viewport[2] = 10.0f;
    sub_mode = SMD_ADV_START_MAIN;
    sysdata_apply();
    EXPECT_EQ(gx->viewport[2], 10.0f);
    EXPECT_EQ(camera_pool[0].aspect, 0.5f);
    // The 10 and 0.5 are still in place, so only the changed sub mode can make this second apply
    // rewrite them.
    sub_mode = 0;
    sysdata_apply();
    EXPECT_EQ(gx->viewport[2], f32(gs_render_mode.fb_width));
    EXPECT_NE(camera_pool[0].aspect, 0.5f);
}

TEST_F(SaveImage, DebugFlagsGoThroughTheDebugData) {
    dip_switch = 0x12345678;
    debug_flags_to_save();
    dip_switch = 0;
    debug_data_backup();
    EXPECT_EQ(std::memcmp(debug_data, debug_data_saved, DEBUG_DATA_SIZE), 0);
    debug_flags_from_save();
    EXPECT_EQ(dip_switch, 0x12345678u);
    // SetUp does not reset this global, so it is cleared here for later tests.
    dip_switch = 0;
}

} // namespace
