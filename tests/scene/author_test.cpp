// The author mode: step waits, movie paths at 50 Hz, the ending's rows, the
// browser's keys and the playback's flags, and the scene guard.
#include "scene/author.h"

#include "core/disc/file_request.h"
#include "core/mode/mode.h"
#include "core/pad/pad.h"
#include "frontend/settings.h"
#include "render/bitmap.h"
#include "save/mc_files.h"
#include "scene/scene_fixture.h"
#include "support/dvd_rig.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Drives the author mode without a real pad: a test sets the scene, step and buttons, calls the
// mode's functions by hand, then reads the flags and the requested sub mode. The pad hook and the
// browser turn buttons into flags, and author_play_main acts on them as it moves through the
// steps. The mode requests are globals, so they are saved in SetUp and put back in TearDown.
class AuthorTest : public SceneTest {
  protected:
    void SetUp() override {
        SceneTest::SetUp();
        author_state_clear();
        author_play_counter = 0;
        saved_sub = sub_mode_request;
        saved_main = main_mode_request;
    }
    void TearDown() override {
        author_state_clear();
        std::memset(pad_records, 0, sizeof pad_records);
        sub_mode_request = saved_sub;
        main_mode_request = saved_main;
        mode.cursor = 0;
        SceneTest::TearDown();
    }
    // Clears the records first, so a new press replaces the last one. The button stays pressed
    // until the next call.
    void press(u16 buttons) {
        std::memset(pad_records, 0, sizeof pad_records);
        pad_records[0].pressed.button = buttons;
    }
    s32 saved_sub = 0, saved_main = 0;
};

TEST_F(AuthorTest, StepWaitHoldsTheLargestThresholdSoFar) {
    author_state.scene = 3; // "AUTHOR_3": its last step waits (98 + 18) x 2
    author_state.step = 28;
    // Each waiting call adds one to the counter. After 232 calls it equals the threshold, (98 +
    // 18) x 2 = 232, and the 233rd call passes the step without counting further.
    for (int i = 0; i < 232; ++i) author_play_main();
    EXPECT_EQ(author_play_counter, 232);
    EXPECT_EQ(author_state.step, 28) << "the clock stands still while the step waits";
    author_play_main();
    EXPECT_EQ(author_state.step, 29);
    EXPECT_TRUE(author_state.flags & AUTHOR_END) << "past the last step the playback ends";
    EXPECT_EQ(sub_mode_request, SMD_AUTHOR_SELECT_INIT) << "no next mode: back to the browser";

    // A later step with a smaller delay does not wait at all.
    author_state_clear();
    author_state.scene = 3;
    author_state.step = 5;
    author_play_main();
    EXPECT_EQ(author_state.step, 6);
    // The counter is not reset by author_state_clear, so the 232 reached above already covers this
    // step's delay.
    EXPECT_EQ(author_play_counter, 232);
}

TEST_F(AuthorTest, MoviePathsCarryTheFiftyHertzFolder) {
    const struct {
        s32 scene;
        bool fps25;
        const char* path;
    } cases[] = {
        {0, true, "KOVIR\\Data\\movies\\25fps\\movie_1a.sfd"},
        {0, false, "KOVIR\\Data\\movies\\movie_1a.sfd"},
        {2, true, "KOVIR\\Data\\movies\\25fps\\movie_02.sfd"},
        {11, true, "KOVIR\\Data\\movies\\25fps\\movie_La.sfd"},
        {12, true, "KOVIR\\Data\\movies\\25fps\\mo_adv00.sfd"},
        {15, true, "KOVIR\\Data\\movies\\25fps\\ending\\mo_end1a.sfd"},
        {30, true, "KOVIR\\Data\\movies\\25fps\\ending\\mo_end4d.sfd"},
        {32, false, "KOVIR\\Data\\movies\\ending\\mo_end1b.sfd"},
        {42, true, "KOVIR\\Data\\movies\\25fps\\ending\\mo_end3d.sfd"},
        {45, true, "KOVIR\\Data\\movies\\25fps\\ending\\mo_end4c.sfd"},
        {54, true, "KOVIR\\Data\\movies\\25fps\\ending\\mo_end4d.sfd"},
    };
    // The 25fps folder goes directly after movies, ahead of the ending folder where there is one.
    for (const auto& c : cases) {
        char path[128];
        author_movie_path(c.scene, c.fps25, path, sizeof path);
        EXPECT_STREQ(path, c.path) << c.scene;
    }
}

TEST_F(AuthorTest, EndingRowsFromTheModeFlag) {
    const u32 U = 0x20000000, S = 0x10, C = 0x40, X = 0x800000, N = 0x10000000;
    // The rows fit a base plus 4 x course plus character: 15 + 4 x 2 + 3 = 26, or 31 + 4 x 2 + 3 =
    // 42 with U set. Flag 0 and course 3 both give plain 15, whatever the character. Adding N to S
    // brings back the base of 15: 15 + 4 + 2 = 21. In the last three rows a non-zero c2 or c3
    // lowers the base from 51 to 43.
    const struct {
        u32 flag;
        s32 course, character;
        s16 c2;
        u32 c3;
        s32 scene;
    } cases[] = {
        {0, 0, 2, 0, 0, 15},
        {1, 0, 0, 0, 0, 15},
        {1, 1, 1, 0, 0, 20},
        {1, 2, 3, 0, 0, 26},
        {1, 3, 1, 0, 0, 15},
        {1 | S, 0, 2, 0, 0, 29},
        {1 | S | N, 1, 2, 0, 0, 21},
        {1 | U, 0, 0, 0, 0, 31},
        {1 | U, 2, 3, 0, 0, 42},
        {1 | U | S, 0, 1, 0, 0, 40},
        {1 | U | S | C, 0, 1, 0, 0, 48},
        {1 | U | S | C | X, 0, 2, 0, 0, 53},
        {1 | U | S | C | X, 0, 2, 1, 0, 45},
        {1 | U | S | C | X, 0, 0, 0, 7, 43},
    };
    for (const auto& c : cases) {
        scnplay_counter_c2 = c.c2;
        scnplay_counter_c3 = c.c3;
        EXPECT_EQ(author_ending_scene(c.flag, c.course, c.character), c.scene) << std::hex << c.flag;
    }
    // TearDown in this fixture does not touch these two counters, so they are zeroed here.
    scnplay_counter_c2 = 0;
    scnplay_counter_c3 = 0;
}

TEST_F(AuthorTest, BrowserKeysAndPlaybackFlags) {
    const struct {
        u16 button;
        u32 flags;
    } starts[] = {{PAD_BTN_A, AUTHOR_NEXT_MODE},
                  {PAD_BTN_Y, AUTHOR_NEXT_MODE | AUTHOR_CONTINUOUS},
                  {PAD_BTN_X, AUTHOR_NEXT_MODE | AUTHOR_REPEAT}};
    for (const auto& s : starts) {
        mode.cursor = 7;
        sub_mode_request = 0;
        press(s.button);
        author_select_main();
        // The state is not cleared between rounds, so exact equality also shows that a new start
        // replaces the flags of the one before.
        EXPECT_EQ(author_state.flags, s.flags) << s.button;
        EXPECT_EQ(author_state.scene, 7);
        EXPECT_EQ(author_state.next_sub_mode, SMD_AUTHOR_SELECT_INIT);
        EXPECT_EQ(sub_mode_request, SMD_AUTHOR_PLAY_INIT);
    }

    // A skips exactly one step; Start ends the playback.
    author_state_clear();
    author_state.scene = 1;
    author_play_counter = 255;
    scnplay_state.length = 100;
    press(PAD_BTN_A);
    author_select_frame_hook(0);
    EXPECT_TRUE(author_state.flags & AUTHOR_SKIP);
    // The hook only records the press as a flag; this call uses it up, which is why one press
    // moves one step.
    author_play_main();
    EXPECT_EQ(author_state.step, 1);
    EXPECT_FALSE(author_state.flags & AUTHOR_SKIP);
    press(PAD_BTN_START);
    author_select_frame_hook(0);
    EXPECT_TRUE(author_state.flags & AUTHOR_END);

    // Continuous play past the last step asks for the next scene, which
    // wraps from 54 to 0; repeat keeps the scene.
    const struct {
        u32 flags;
        s32 scene, next;
    } ends[] = {{AUTHOR_CONTINUOUS, 54, 0}, {AUTHOR_CONTINUOUS, 12, 13}, {AUTHOR_REPEAT, 12, 12}};
    for (const auto& e : ends) {
        author_state_clear();
        scnplay_clear();
        author_state.flags = e.flags;
        author_state.scene = e.scene;
        // The step count is asked for without naming a scene, so the scene has to be set first. A
        // counter of 255 keeps the step's delay from holding the playback back.
        author_state.step = author_get_step_count() - 1;
        author_play_counter = 255;
        sub_mode_request = 0;
        author_play_main();
        EXPECT_EQ(sub_mode_request, SMD_AUTHOR_PLAY_INIT) << e.scene;
        // The playback's end only asks for another play; the scene is settled here, and the
        // pending flags must be gone afterwards.
        author_scene_after_playback();
        EXPECT_EQ(author_state.scene, e.next) << e.scene;
        EXPECT_FALSE(author_state.flags & (AUTHOR_ADVANCE | AUTHOR_REPEAT_PENDING));
    }
}

TEST_F(AuthorTest, ScenesOutsideTheTableAreRefused) {
    author_set_scene(12);
    // The table covers scenes 0 to 54, so 55 and -1 are the nearest values on either side. A
    // refused call reports to stderr and leaves scene 12 set.
    testing::internal::CaptureStderr();
    author_set_scene(55);
    author_set_scene(-1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(author_get_scene(), 12);
    EXPECT_NE(err.find("55"), std::string::npos) << err;
    EXPECT_EQ(author_step_scene(13, 0), 10);
    EXPECT_EQ(author_step_scene(13, 4), 14);
    EXPECT_EQ(author_step_scene(13, 5), 0);
    EXPECT_EQ(author_step_scene(28, 9), 20);
}

// The story's read-ahead while its last step runs takes the system save's
// icon only when the settings byte asks for it.
std::vector<std::string> reports;
// The report hook is a plain function pointer and cannot carry state, so the lines go to a vector
// outside the fixture. Each is stored as its own string copy.
void keep_report(const char* text) {
    reports.push_back(text);
}

// Boots a small disc holding the icon, so that the read-ahead has a file to find. It builds on the
// disc rig and not on AuthorTest, so it clears the author and pad state itself.
class AuthorReadAhead : public test_support::dvd_rig {
  protected:
    void SetUp() override {
        dvd_rig::SetUp();
        mkdisc_desc d;
        d.packs.push_back({"memcard", {{"gamedata.ico", std::vector<u8>(2048, 7)}}});
        boot(d);
        bitmap_groups_select_language();
        saved_byte = settings.b[1];
        author_state_clear();
        author_next_stage = -1;
        std::memset(pad_records, 0, sizeof pad_records);
        previous_hook = OSSetReportHook(keep_report);
    }
    void TearDown() override {
        OSSetReportHook(previous_hook);
        settings.b[1] = saved_byte;
        file_request_head = file_request_tail = 0;
        author_state_clear();
        scnplay_clear();
        dvd_rig::TearDown();
    }
    u8 saved_byte = 0;
    os_report_hook previous_hook = nullptr;
};

TEST_F(AuthorReadAhead, TheSaveIconIsReadAheadOnlyWhenTheSettingsByteAsks) {
    const std::string icon = "memcard icon read ahead: KOVIR/data/memcard/gamedata.ico\n";
    for (u8 asks : {0, 1}) {
        SCOPED_TRACE(int(asks));
        settings.b[1] = asks;
        reports.clear();
        file_request_head = file_request_tail = 0;
        // Bit 0 of the flags marks the read-ahead as done. Left over from the first round, it
        // would keep the second round from reporting anything.
        author_seq_state = {};
        author_state.scene = 15; // one step: the last one runs
        author_state.step = 0;
        scnplay_state.length = 200;
        scnplay_state.tick = 0;
        author_seq_main(0);
        // Expected in both rounds, so a count of 0 means the icon was left out and not that the
        // read-ahead never ran.
        EXPECT_TRUE(author_seq_state.flags & 1) << "the read-ahead ran";
        // The settings value doubles as the expected count: 0 gives no line, 1 gives exactly one.
        EXPECT_EQ(std::count(reports.begin(), reports.end(), icon), asks);
        // Once only.
        author_seq_main(0);
        EXPECT_EQ(std::count(reports.begin(), reports.end(), icon), asks);
    }
}

} // namespace
