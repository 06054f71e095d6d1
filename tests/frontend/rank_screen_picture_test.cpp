// The rank screens' background picture: read when a page of another picture
// file opens, kept while pages of the same file follow, shown full screen;
// and the pages' own pictures.
#include "core/os/os.h"
#include "frontend/preview.h"
#include "frontend/rank_record.h"
#include "frontend/rank_screen.h"
#include "gct/gct_writer.h"
#include "render/sprite.h"
#include "render/twod_fixture.h"
#include "screens/screen_picture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

std::vector<u8> solid(u32 colour) {
    gct_picture pic;
    pic.palette = {colour};
    pic.texels.assign(640 * 480, 0);
    return gct_build(640, 480, {pic});
}

class RankPicture : public TwoDTest {
  protected:
    void SetUp() override {
        TwoDTest::SetUp();
        // Blue races, red targets (colours as the GS stores them: red lowest).
        boot({}, {{"spr_bg",
                   {{"bg_rac.gct", solid(0x80c00000)},
                    {"bg_tgt.gct", solid(0x800000c0)},
                    {"bg_bwl.gct", solid(0x80000000)},
                    {"bg_glf.gct", solid(0x80000000)}}}});
        event_set_state(EVENT_SPRITE, STAT_NORMAL);
        picture_work = static_cast<u8*>(OSAllocFromHeap(SystemHeap, PICTURE_WORK_SIZE));
        rank_record_defaults();
        rank_screen_state = {};
    }
    void TearDown() override {
        ranking_screen_close();
        sprite_kill_all();
        OSFreeToHeap(SystemHeap, picture_work);
        picture_work = nullptr;
        TwoDTest::TearDown();
    }
};

TEST_F(RankPicture, SwitchingKeepsThePictureOfTheSameFileAndReadsAnother) {
    struct step {
        s32 kind;
        s32 file_kind; // the kind whose file is open afterwards
        bool blue;
    };
    const step steps[] = {{0, 0, true}, {3, 0, true}, {12, 12, false}, {11, 11, true}};
    for (const step& s : steps) {
        ranking_screen_open(s.kind, 0);
        ASSERT_NE(rank_screen_state.background, nullptr) << s.kind;
        EXPECT_EQ(rank_screen_state.background->state, PREVIEW_READY) << s.kind;
        EXPECT_EQ(rank_screen_state.background_kind, s.file_kind) << s.kind;
        const gs_image img = frame_2d();
        ASSERT_GT(img.height, 440u);
        const u8* corner = &img.rgba[(440 * img.width + 4) * 4];
        EXPECT_EQ(corner[2] > corner[0] + 64, s.blue) << s.kind;
        EXPECT_EQ(corner[0] > corner[2] + 64, !s.blue) << s.kind;
    }
}

} // namespace

namespace {

// The pages themselves over the demo disc's rank group and mark-up sheet:
// the race page with the entry on, the target page with its markers.

class RankPage : public ScreenPictureTest {
  protected:
    void SetUp() override {
        ScreenPictureTest::SetUp();
        main_mode = MD_MINI;
        sub_mode = SMD_MINI_RANKING_MAIN;
        rank_record_defaults();
        rank_screen_state = {};
        ranking_marks_clear();
        bitmap_request_group(BMP_RNK);
        ASSERT_TRUE(bitmap_groups[BMP_RNK].loaded);
    }
    void TearDown() override {
        sprite_kill_all();
        bitmap_release_group(BMP_RNK);
        ScreenPictureTest::TearDown();
    }
};

TEST_F(RankPage, TheRacePageWithTheEntryOn) {
    // Two results of a race batch take rows 0 and 1; their laps beat nothing.
    const u8 batch[4][8] = {{0, 0, 0, 1, 0, 30, 0, 1},
                            {0, 0, 0, 2, 0, 40, 50, 0},
                            {0, 0, 0, 1, 99, 59, 99, 0},
                            {0, 0, 0, 2, 99, 59, 99, 0}};
    u8 records[4][8];
    std::memcpy(records, batch, sizeof records);
    ASSERT_EQ(rank_record_insert(0, records, 2), 1u);
    ASSERT_EQ(rank_screen_state.marks[0], 0);
    ranking_page_race(0, 1);
    run(12);
    const gs_image img = picture();
    // The title "k/RE-SU" in kana at (160, 34), yellow; no Latin 'k' or '/'
    // drawn before it (the mark-up is read, not shown).
    auto yellow = [](u32 r, u32 g, u32 b) { return r > 150 && g > 150 && b < 100; };
    EXPECT_GT(count(img, 160, 34, 260, 64, yellow), 40);
    EXPECT_EQ(count(img, 100, 34, 158, 64, yellow), 0);
    // The panel slid in: the help line's button pictures at y 423 from x 122.
    EXPECT_GT(ink(img, 122, 423, 400, 450), 255u * 60);
    // Row 0 at y 118: the place "1" at x 50 (font 34), the time's digits
    // from x 346 (font 33), white on the row being named.
    auto white = [](u32 r, u32 g, u32 b) { return r > 230 && g > 230 && b > 230; };
    EXPECT_GT(count(img, 50, 118, 80, 150, white), 20);
    EXPECT_GT(count(img, 346, 118, 480, 150, white), 60);
    check(img, "rank_race_entry", "tests/frontend");
}

TEST_F(RankPage, TheTargetPageShowsItsMarkers) {
    const u32 size = rank_record_size(15);
    u8* table = rank_record_table(15);
    // Row 0 marker A, row 1 marker B, row 2 both (B moves to x 584).
    const u8 marks[3] = {1, 2, 3};
    for (s32 r = 0; r < 3; ++r)
        table[r * size + 6] = marks[r];
    ranking_page_target(15, 0);
    run(12);
    const gs_image img = picture();
    auto green = [](u32 r, u32 g, u32 b) { return g > 180 && r < 120 && b < 120; };
    auto red = [](u32 r, u32 g, u32 b) { return r > 180 && g < 120 && b < 120; };
    const f32 y0 = rank_screen_state.first_row_y, step = rank_screen_state.spacing5;
    struct row_case {
        s32 row;
        s32 green_at, red_at; // x of each marker, -1 none
    };
    const row_case rows[] = {{0, 568, -1}, {1, -1, 568}, {2, 568, 584}, {3, -1, -1}};
    for (const row_case& c : rows) {
        const f32 y = y0 + step * f32(c.row);
        const s32 greens = count(img, 560, y, 610, y + 16, green);
        const s32 reds = count(img, 560, y, 610, y + 16, red);
        EXPECT_EQ(greens > 40, c.green_at >= 0) << c.row;
        EXPECT_EQ(reds > 40, c.red_at >= 0) << c.row;
        if (c.green_at >= 0) {
            const f32 x = f32(c.green_at);
            EXPECT_GT(count(img, x, y, x + 16, y + 16, green), 40) << c.row;
        }
        if (c.red_at >= 0) {
            const f32 x = f32(c.red_at);
            EXPECT_GT(count(img, x, y, x + 16, y + 16, red), 40) << c.row;
        }
    }
    check(img, "rank_target_markers", "tests/frontend");
}

} // namespace
