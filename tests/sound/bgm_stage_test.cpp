// The stage tune: which music row a background type plays, and what
// starting it asks of the music player.
#include "background/background.h"
#include "sound/bgm_stage.h"
#include "sound/sound_request.h"

#include <gtest/gtest.h>

namespace {

TEST(StageMusic, TheBackgroundTypeChoosesTheTune) {
    struct row {
        s32 type;
        s32 tune;
    };
    const row rows[] = {
        // The classic stages' own tunes win over the table.
        {1, 154}, {2, 150}, {3, 151}, {4, 152}, {5, 153}, {8, 153}, {6, 155}, {7, 148},
        {9, 147}, {10, 156}, {15, 149},
        // The table's rows.
        {17, 1}, {18, 4}, {19, 7}, {20, 61}, {21, 6}, {22, 16}, {23, 58}, {24, 70}, {25, 63},
        {26, 42}, {32, 64}, {41, 0}, {42, 0},
        // No tune of its own.
        {0, -1}, {11, -1}, {27, -1}, {40, -1}, {-1, -1},
        // Past the table the type is the row.
        {43, 43}, {100, 100},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.type);
        EXPECT_EQ(bgm_stage_row_of(r.type), r.tune);
    }
}

TEST(StageMusic, StartingTheStageTunePlaysTheRowOfTheLoadedBackground) {
    const s16 saved = bg_type;
    sound_req_log_clear();
    bg_type = 23;
    EXPECT_EQ(bgm_stage_row(), 58);
    bgm_play_stage(100, 0);
    ASSERT_EQ(sound_req_record.count, 1);
    const sound_req_entry* e = sound_req_log_at(0);
    EXPECT_EQ(e->kind, SOUND_REQ_BGM_STAGE);
    EXPECT_EQ(e->word, 58u);
    EXPECT_EQ(e->volume, 100);
    EXPECT_EQ(e->input, 0);

    // Without a tune the type itself goes to the music command as a row.
    bg_type = -1;
    bgm_play_stage(100, 1);
    ASSERT_EQ(sound_req_record.count, 2);
    e = sound_req_log_at(1);
    EXPECT_EQ(e->kind, SOUND_REQ_BGM_CTRL);
    EXPECT_EQ(e->word, 0xFFFFu);
    EXPECT_EQ(e->input, u8(BGM_CTRL_PLAY));
    bg_type = saved;
    sound_req_log_clear();
}

} // namespace
