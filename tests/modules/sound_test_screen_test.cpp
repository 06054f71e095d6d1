// The Sound Test played as a hurried player plays it, over the real music
// path: right and A every third tick, each tune cross-fading the last. The
// tunes still fading out hold every stream player, yet the tune the screen
// shows as playing is the one heard; B fades it to silence and leaves no
// player held, so a tune picked again plays.
#include "sound/music_rig.h"

#include "core/pad/pad.h"
#include "modules/option/option_point.h"
#include "sound/stream_slot.h"

#include <gtest/gtest.h>

namespace {

using test_support::music_rig;
using test_support::test_tune;

// Music rows 0-4 and 6, each a looping tone on the left.
const std::vector<test_tune> tunes = {
    {"sel_world", 4800, true, 16000, 0},  {"cave", 4800, true, 16000, 0},
    {"sel_futsal", 4800, true, 16000, 0}, {"futsal", 4800, true, 16000, 0},
    {"water", 4800, true, 16000, 0},      {"nabe", 4800, true, 16000, 0},
};

class SoundTestScreen : public music_rig {
  protected:
    void SetUp() override {
        music_rig::SetUp();
        boot_music(tunes);
        pad_merged = {};
        pad_merged_dirs = {};
        option_point = {};
        option_point.tune = 0;
        option_point.playing = -1;
    }
    void TearDown() override {
        pad_merged = {};
        option_point = {};
        music_rig::TearDown();
    }
    // One tick of the screen with these buttons pressed, then the music's.
    void play_tick(u16 pressed = 0) {
        pad_merged.pressed = pressed;
        option_point_main();
        pad_merged.pressed = 0;
        tick();
    }
    void play_ticks(s32 n) {
        for (s32 i = 0; i < n; ++i)
            play_tick();
    }
    static s32 music_ports() {
        s32 n = 0;
        for (const soft_stream_port& p : soft_stream_ports)
            n += p.kind == SOFT_STREAM_MUSIC && p.id != SOFT_STREAM_ID_FREE ? 1 : 0;
        return n;
    }
    // The shown tune plays, at full volume, on a stream player.
    void expect_shown_tune_heard() {
        ASSERT_GE(option_point.playing, 0);
        EXPECT_EQ(option_point.playing, option_point.tune);
        const s16 port = soft_stream_is_active(option_point.playing);
        ASSERT_GE(port, 0) << "tune " << option_point.playing << " is shown but not playing";
        EXPECT_TRUE(stream_slot_has_player(port));
        EXPECT_EQ(soft_stream_ports[port].fade.current, 100);
        EXPECT_GT(left_peak, 8000);
    }
};

TEST_F(SoundTestScreen, TunesPickedQuicklyEndOnTheShownTuneAndBackingOutLeavesNoPlayerHeld) {
    for (s32 gap : {2, 3, 4}) {
        SCOPED_TRACE(testing::Message() << "a pick every " << gap << " ticks");
        option_point.step = OPTION_POINT_JUKEBOX;
        for (s32 pick = 0; pick < 12; ++pick) {
            play_tick(PAD_BTN_RIGHT | PAD_BTN_A);
            play_ticks(gap - 1);
        }
        play_ticks(60);
        expect_shown_tune_heard();
        // The tunes faded out are gone; only the shown one holds a port.
        EXPECT_EQ(music_ports(), 1);

        play_tick(PAD_BTN_B);
        play_ticks(40);
        EXPECT_EQ(option_point.step, OPTION_POINT_PICKING);
        EXPECT_EQ(option_point.playing, -1);
        EXPECT_EQ(left_peak, 0);
        EXPECT_EQ(music_ports(), 0);

        // Back in, the tune shown plays again at once.
        option_point.step = OPTION_POINT_JUKEBOX;
        play_tick(PAD_BTN_A);
        play_ticks(30);
        expect_shown_tune_heard();
        play_tick(PAD_BTN_B);
        play_ticks(40);
        ASSERT_EQ(music_ports(), 0);
    }
}

} // namespace
