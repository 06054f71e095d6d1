// The rank screens' background picture: read when a page of another picture
// file opens, kept while pages of the same file follow, shown full screen.
#include "core/os/os.h"
#include "frontend/preview.h"
#include "frontend/rank_record.h"
#include "frontend/rank_screen.h"
#include "gct/gct_writer.h"
#include "render/sprite.h"
#include "render/twod_fixture.h"

#include <gtest/gtest.h>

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
