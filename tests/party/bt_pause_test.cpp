// The party games' pause menu tick by tick: continuing from any item, the
// exit's timing, the cursor's pace under a held stick, Start while open and
// a pulled pad, the stream kept or lowered, the how-to window opened and
// closed, and a menu that cannot be made.
#include "party/bt_pause.h"

#include "core/debug/debug_mode.h"
#include "core/memory/alloc.h"
#include "core/memory/pool.h"
#include "core/mode/mode.h"
#include "core/pad/pad.h"
#include "party/bt_howto.h"
#include "party/bt_sound.h"
#include "render/screen_fade.h"
#include "render/sprite.h"
#include "screens/pause.h"
#include "bitmaps/bitmap_groups.h"
#include "render/bitmap.h"
#include "render/twod_fixture.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// Runs the party pause menu one tick at a time and checks its return value, its sprite, the hold
// flag, the stream and the sounds it starts. SetUp resets the globals the menu shares with the
// rest of the game and replaces the sound start with a stub that appends each id to this list,
// which the sounds helper counts. The tick helper puts a press on pad 0 and in the merged pad,
// runs the menu's update and then the countdowns, and clears the press again. Tests press Start
// first, since the cursor and the buttons act on an open menu.
std::vector<s32> bt_pause_sounds;

class BtPause : public TwoDTest {
  protected:
    void SetUp() override {
        TwoDTest::SetUp();
        // Static, so the picture group is built once and shared by the tests that follow.
        static const std::vector<u8> how = bitmap_group_tpl(BMP_HOW, 0);
        boot({{"bmp_how.tpl", how}});
        sprite_kill_all();
        mode = {};
        mode.game_kind = GAME_KIND_TENNIS;
        mode.player_count = 2;
        main_mode = MD_MINI;
        sub_mode = 0;
        main_mode_request = MD_REQUEST_NONE;
        sub_mode_request = SMD_REQUEST_NONE;
        debug_flags = 0;
        dip_switch = 0;
        fade_state = {};
        for (s32 p = 0; p < PAD_COUNT; ++p) {
            pad_records[p] = {};
            pad_dirs[p] = {};
            // Each player holds the pad of the same number; with two players, pad 1 belongs to a
            // player, which the pulled-pad test needs.
            player_pad_map[p] = p;
        }
        pad_merged = {};
        pause_state = {};
        bt_pause_vars = {};
        bt_snd_reset_for_tests();
        bt_snd_ops.start_se = [](s32 id, s32, s32, s32) -> s32 {
            bt_pause_sounds.push_back(id);
            return 1;
        };
        bt_snd_ops.set_volume = [](u8, u8) {};
        // The stream must be playing at the start, so that the tests can see it lowered, restored
        // or stopped.
        bt_snd_state.stream_state = BT_STREAM_PLAYING;
        bt_pause_sounds.clear();
    }
    void TearDown() override {
        sprite_kill_all();
        debug_flags = 0;
        main_mode = 0;
        sub_mode_request = SMD_REQUEST_NONE;
        main_mode_request = MD_REQUEST_NONE;
        bt_snd_reset_for_tests();
        TwoDTest::TearDown();
    }
    // One tick as the module runs it, with buttons newly pressed on pad 0.
    static s32 tick(u16 pressed = 0, u16 stick_repeat = 0) {
        pad_records[0].pressed.button = pressed;
        pad_records[0].repeat.button = u16(pressed & 0xf);
        pad_dirs[0].repeat = stick_repeat;
        pad_merged.pressed = pressed;
        const s32 r = bt_pause_update_tennis();
        bt_countdown_tick();
        pad_records[0].pressed.button = 0;
        pad_records[0].repeat.button = 0;
        pad_dirs[0].repeat = 0;
        pad_merged.pressed = 0;
        return r;
    }
    static sprite* menu() { return sprite_find(SPRITE_ID_PAUSE); }
    // With no menu up this gives -99, so a check for a menu state fails cleanly instead of reading
    // through null.
    static s32 menu_state() { return menu() ? menu()->owner.words[0] : -99; }
    static s32 sounds(s32 id) {
        s32 n = 0;
        for (s32 s : bt_pause_sounds)
            n += s == id;
        return n;
    }
    static bool held() { return (debug_flags & DEBUG_FLAG_HOLD) != 0; }
};

TEST_F(BtPause, StartOpensAndBOrStartContinueFromAnyItem) {
    EXPECT_EQ(tick(), BT_PAUSE_RUNNING);
    EXPECT_EQ(tick(PAD_BTN_START), BT_PAUSE_OPEN);
    EXPECT_TRUE(held());
    ASSERT_NE(menu(), nullptr);
    EXPECT_EQ(pause_state.item_count, 3);
    EXPECT_EQ(sounds(147), 1);
    // Opening lowers the stream to 128 and continuing brings it back to 255; it keeps playing in
    // between.
    EXPECT_EQ(bt_snd_state.fade_target, 128);
    EXPECT_EQ(bt_snd_state.fade_counter, 32);

    for (u16 button : {PAD_BTN_B, PAD_BTN_START})
        for (s32 item = 0; item < 3; ++item) {
            SCOPED_TRACE(testing::Message() << button << " on " << item);
            // Each of the six pairs of button and item starts from a closed menu and an empty
            // sound list.
            TearDown();
            SetUp();
            tick(PAD_BTN_START);
            for (s32 i = 0; i < item; ++i)
                for (s32 t = 0; t < 10; ++t)
                    tick(0, t == 0 ? PAD_DIR_DOWN : 0);
            ASSERT_EQ(pause_state.cursor, item);
            // The confirming tick still reports the menu open, with the cursor moved to the first
            // item from wherever it stood. The game resumes on the tick after.
            EXPECT_EQ(tick(button), BT_PAUSE_OPEN);
            EXPECT_EQ(pause_state.cursor, 0);
            EXPECT_EQ(sounds(148), 1);
            EXPECT_EQ(tick(), BT_PAUSE_RUNNING);
            EXPECT_EQ(menu(), nullptr);
            EXPECT_FALSE(held());
            EXPECT_EQ(bt_snd_state.fade_target, 255);
            EXPECT_EQ(bt_snd_state.stream_state, BT_STREAM_PLAYING);
            EXPECT_EQ(main_mode_request, MD_REQUEST_NONE);
        }
}

TEST_F(BtPause, ExitFadesTheStreamAtOnceAndEndsSixtyTicksLater) {
    tick(PAD_BTN_START);
    tick(0, PAD_DIR_UP); // wraps to the last item
    ASSERT_EQ(pause_state.cursor, 2);
    EXPECT_EQ(tick(PAD_BTN_A), BT_PAUSE_OPEN);
    EXPECT_EQ(bt_snd_state.stream_state, BT_STREAM_STOPPING);
    EXPECT_EQ(menu_state(), PAUSE_MENU_LEAVING);
    // The confirming tick is the countdown's first of sixty.
    for (s32 t = 1; t < 59; ++t) {
        SCOPED_TRACE(t);
        EXPECT_EQ(tick(), BT_PAUSE_OPEN);
        // Counting the confirming tick as the first, the menu starts to fade on the 21st tick and
        // the screen on the 40th. The loop ends with the 59th, so the exit falls on the 60th.
        EXPECT_EQ(menu_state() == PAUSE_MENU_FADING, t >= 20);
        EXPECT_EQ(fade_state.timer > 0, t >= 39);
    }
    // The mode change is requested only on the last tick, after both fades have begun.
    EXPECT_EQ(main_mode_request, MD_REQUEST_NONE);
    EXPECT_EQ(tick(), BT_PAUSE_EXIT);
    EXPECT_EQ(main_mode_request, MD_SEL);
    EXPECT_FALSE(held());
}

TEST_F(BtPause, AHeldStickMovesTheCursorEveryTenTicksAtMost) {
    tick(PAD_BTN_START);
    // Over 25 held ticks the cursor moves on the 1st, 11th and 21st, going 0, 1, 2 and back to 0.
    for (s32 t = 0; t < 25; ++t)
        tick(0, PAD_DIR_DOWN);
    EXPECT_EQ(sounds(146), 3);
    EXPECT_EQ(pause_state.cursor, 0) << "three steps down wrap to the top";
}

TEST_F(BtPause, StartWhileOpenDoesNothingAndAPulledPadReopens) {
    tick(PAD_BTN_START);
    for (s32 t = 0; t < 40; ++t)
        tick();
    const s32 opened = sounds(147);
    // Start confirms (continue) but never reopens: the menu is up.
    pad_merged.pressed = PAD_BTN_START;
    // The request is called directly, not through tick, so the press does not reach the menu as a
    // confirm.
    EXPECT_FALSE(bt_pause_request());
    pad_merged.pressed = 0;

    // A player's pad pulled out while the countdown runs waits for it.
    bt_pause_vars.reopen_countdown = 5;
    // A pad counts as pulled on the change from no error to no pad. The tick helper clears pad 0
    // only, so this change is still there once the wait has been set to 0.
    pad_records[1].previous.err = PAD_ERR_NONE;
    pad_records[1].current.err = PAD_ERR_NO_PAD;
    EXPECT_FALSE(bt_pause_request());
    bt_pause_vars.reopen_countdown = 0;
    EXPECT_EQ(tick(), BT_PAUSE_OPEN);
    EXPECT_EQ(sounds(147), opened + 1);
    EXPECT_EQ(pause_state.owner_pad, 1);
    // Reopening starts the wait afresh: it was 0 before this tick and reads 29 after it.
    EXPECT_EQ(bt_pause_vars.reopen_countdown, 29);
}

TEST_F(BtPause, KeepVolumeHoldsTheStreamThroughThePause) {
    // The flag lasts for one pause: neither opening nor continuing starts a fade, and continuing
    // clears it.
    bt_pause_vars.keep_volume = 1;
    tick(PAD_BTN_START);
    EXPECT_EQ(bt_snd_state.fade_counter, 0);
    tick(PAD_BTN_B);
    tick();
    EXPECT_EQ(bt_snd_state.fade_counter, 0);
    EXPECT_EQ(bt_pause_vars.keep_volume, 0);
}

TEST_F(BtPause, HowToPlayOpensTheWindowAndBReturnsToTheMenu) {
    tick(PAD_BTN_START);
    tick(0, PAD_DIR_DOWN);
    tick(PAD_BTN_A);
    // The window comes up on the tick after the confirm, and the game stays held behind it.
    EXPECT_EQ(tick(), BT_PAUSE_OPEN);
    EXPECT_EQ(bt_pause_vars.result, BT_PAUSE_HOWTO);
    EXPECT_EQ(menu_state(), PAUSE_MENU_HOWTO);
    ASSERT_NE(sprite_find(SPRITE_ID_HOW_TO), nullptr);
    EXPECT_TRUE(held());
    // The press comes after sixteen idle ticks, late enough for the window's turn delay to have
    // passed, and gives one page turn with one sound.
    for (s32 t = 0; t < 20; ++t)
        tick(0, t == 16 ? PAD_DIR_RIGHT : 0);
    EXPECT_EQ(bt_howto_state.page, 1);
    EXPECT_EQ(sounds(149), 1);
    // B closes just the window here. The menu is shown again and the update still reports it open,
    // where B on the menu itself would continue the game.
    EXPECT_EQ(tick(PAD_BTN_B), BT_PAUSE_OPEN);
    EXPECT_EQ(sprite_find(SPRITE_ID_HOW_TO), nullptr);
    EXPECT_EQ(bt_pause_vars.result, BT_PAUSE_OPEN);
    EXPECT_EQ(menu_state(), PAUSE_MENU_SHOWN);
    EXPECT_EQ(sounds(147), 2);
}

TEST_F(BtPause, AMenuThatCannotBeMadeLeavesTheGameRunning) {
    // Taking every free sprite first leaves none for the menu.
    while (sprite_alloc()) {
    }
    EXPECT_EQ(tick(PAD_BTN_START), BT_PAUSE_RUNNING);
    // The hold must not be left on, or the game would stand still with no menu to release it.
    EXPECT_FALSE(held());
    EXPECT_EQ(bt_pause_vars.result, BT_PAUSE_RUNNING);
}

} // namespace
