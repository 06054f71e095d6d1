// The ranking showing's board timeline, in process over one replay in its
// slot: the boards of the three courses open, slide out and close at their
// ticks while the replay plays under them, the "REPLAY" banner glides in
// and out, and the showing hands over to the logos when its 2520 ticks end.
#include "core/mode/mode.h"
#include "core/mode/sub_mode_list.h"
#include "frontend/adv_replay.h"
#include "frontend/records.h"
#include "render/sprite.h"
#include "screens/ranking_board.h"
#include "screens/replay_banner.h"
#include "support/replay_rig.h"
#include "world/ball_record.h"
#include "world/camera_record.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

class AdvRanking : public test_support::replay_rig {
  protected:
    void SetUp() override {
        replay_rig::SetUp();
        sprite_init();
        // No camera is loaded into the drawing state: the showing's end
        // resets the viewports, which would load the current camera's
        // projection into a packet this rig never opens (an earlier test of
        // the same process may leave one current).
        camera_current_id = camera_viewport_id = -1;
        mode = {};
        main_mode = MD_ADV;
        sub_mode = SMD_ADV_RANKING_INIT;
        ranking_reset_scores();
        ranking_board_reset();
        replay_banner_reset();
        replay_desc d = test_support::replay_frames(400, 0x10 | 0x1);
        d.stage_id = 331;
        ASSERT_NE(test_support::replay_install_desc(0, d), nullptr);
        replay_playback.slot[0] = 0;
        ball_pool[0] = ball{};
    }
    void TearDown() override {
        sprite_kill_all();
        ranking_board_reset();
        replay_banner_reset();
        main_mode = 0;
        sub_mode = 0;
        replay_rig::TearDown();
    }
};

TEST_F(AdvRanking, TheBoardsFollowTheirTimelineAndTheLogosFollow) {
    adv_ranking_init();
    ASSERT_EQ(mode.timer, 2520);
    ASSERT_EQ(sub_mode_request, SMD_ADV_RANKING_MAIN);
    sub_mode = SMD_ADV_RANKING_MAIN;
    sub_mode_request = 0;
    // The replay keeps playing: its wait before a new pick never runs out.
    mode.timer2 = 1 << 20;

    // What changed, by the showing's timer before the tick.
    std::vector<std::string> seen;
    char course = 0;
    s32 board_width = 0;
    u8 banner_shown = 0;
    f32 banner_target = 0.0f;
    bool rows_out = false;
    for (s32 t = 0; t < 2520 && !sub_mode_request; ++t) {
        const s32 timer = mode.timer;
        adv_ranking_main();
        // The two sprites' steps.
        ranking_board_step();
        replay_banner_step();
        auto note = [&](const std::string& what) { seen.push_back(std::to_string(timer) + " " + what); };
        if (ranking_board.shown && ranking_board.course_letter != course) {
            course = ranking_board.course_letter;
            note(std::string("course ") + course);
        }
        const bool out = ranking_board.shown && ranking_board.rows[0].target_x == RANKING_BOARD_ROW_OUT;
        if (out && !rows_out) note("rows out");
        rows_out = out;
        if (ranking_board.target_width == 0 && board_width > 0) note("closing");
        board_width = ranking_board.target_width;
        if (replay_banner.shown && !banner_shown) note("banner in");
        banner_shown = replay_banner.shown;
        if (replay_banner.target_x < 0.0f && banner_target >= 0.0f) note("banner out");
        banner_target = replay_banner.target_x;
    }
    const std::vector<std::string> expected = {
        "2520 course 0", "2160 rows out", "2160 banner in", "2100 closing",  "1620 course 1",
        "1260 rows out", "1200 closing",  "720 course 2",   "360 rows out", "300 closing",
        "90 banner out",
    };
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(sub_mode_request, SMD_ADV_LOGO_INIT);
    EXPECT_EQ(mode.timer, 0);
    EXPECT_EQ(ranking_board.shown, 0);
    EXPECT_EQ(replay_banner.shown, 0);
}

} // namespace
