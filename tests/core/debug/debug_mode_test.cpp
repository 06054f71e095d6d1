/*
 * Drives debug_mode_check one tick at a time with made-up pad input and checks the debug flags,
 * the pad that opened debug mode, the cool-down timer and the debug cursor's event. These are
 * globals that carry over from tick to tick, so the fixture resets them before each test and the
 * order of ticks within a test matters. A test sets the switches, feeds presses through tick and
 * reads the globals back.
 */
#include "core/debug/debug_mode.h"

#include "core/mode/event.h"
#include "core/pad/pad.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

class DebugMode : public testing::Test {
  protected:
    void SetUp() override {
        dip_switch_init();
        debug_flags = 0;
        debug_mode_timer = 0;
        debug_mode_pad = 0;
        clear_pads();
        event_clear_all();
    }
    void TearDown() override { event_clear_all(); }
    static void clear_pads() {
        std::memset(pad_records, 0, sizeof pad_records);
        std::memset(pad_dirs, 0, sizeof pad_dirs);
    }
    // One tick in which pad p presses buttons while holding held and the
    // direction bits dirs; every other pad is idle.
    static void tick(s32 p = 0, u16 pressed = 0, u16 held = 0, u16 dirs = 0, u16 repeat = 0) {
        // Clearing first makes a press last a single tick; without it, input from the tick before
        // would count again.
        clear_pads();
        pad_records[p].pressed.button = pressed;
        pad_records[p].current.button = held | pressed;
        pad_records[p].repeat.button = repeat;
        pad_dirs[p].current = dirs;
        debug_mode_check();
    }
};

TEST_F(DebugMode, SwitchesStartWithOverseasAlone) {
    // Starts from all bits set, so the init must clear the other switches and not merely set its
    // own.
    dip_switch = 0xFFFFFFFF;
    dip_switch_init();
    EXPECT_EQ(dip_switch, DIP_OVERSEAS);
    EXPECT_EQ(dip_switch, 1u << 28);
}

TEST_F(DebugMode, TriggerRAndStartNeedTheDebugSwitch) {
    tick(0, PAD_BTN_START, 0, PAD_DIR_TRIGGER_R);
    EXPECT_EQ(debug_flags, 0u);

    dip_switch |= DIP_DEBUG;
    tick(2, PAD_BTN_START, 0, PAD_DIR_TRIGGER_R);
    EXPECT_EQ(debug_flags, DEBUG_FLAG_ON | DEBUG_FLAG_PAUSE);
    EXPECT_EQ(debug_mode_pad, 2);
    EXPECT_EQ(debug_mode_timer, DEBUG_MODE_COOL_DOWN);

    // Turning the switch off ends debug mode and its pause at the next tick.
    dip_switch &= ~DIP_DEBUG;
    tick();
    EXPECT_EQ(debug_flags, 0u);
    // The timer goes on counting after the switch has ended debug mode.
    EXPECT_EQ(debug_mode_timer, DEBUG_MODE_COOL_DOWN - 1);
}

TEST_F(DebugMode, ZStepsOneTickAndRightRepeatsRunTicks) {
    dip_switch = DIP_DEBUG | DIP_DISP;
    tick(0, PAD_BTN_START, 0, PAD_DIR_TRIGGER_R);
    const u32 on = DEBUG_FLAG_ON | DEBUG_FLAG_DISP;
    EXPECT_EQ(debug_flags, on | DEBUG_FLAG_PAUSE);
    // A press of Z lifts the pause for one tick. Holding Z brings the pause back, unless a repeat
    // of Right lets another tick run.
    tick(0, PAD_BTN_Z);
    EXPECT_EQ(debug_flags, on);
    tick(0, 0, PAD_BTN_Z);
    EXPECT_EQ(debug_flags, on | DEBUG_FLAG_PAUSE);
    tick(0, 0, PAD_BTN_Z, 0, PAD_BTN_RIGHT);
    EXPECT_EQ(debug_flags, on);
    tick();
    EXPECT_EQ(debug_flags, on | DEBUG_FLAG_PAUSE);
}

TEST_F(DebugMode, OnlyPadZeroOrTheOpeningPadLeaves) {
    dip_switch = DIP_DEBUG;
    tick(2, PAD_BTN_START, 0, PAD_DIR_TRIGGER_R);
    // Pad 1 is neither pad 0 nor pad 2, which opened debug mode, so its Start is ignored.
    tick(1, PAD_BTN_START);
    EXPECT_TRUE(debug_flags & DEBUG_FLAG_ON);
    tick(2, PAD_BTN_START, 0, PAD_DIR_TRIGGER_L); // trigger L holds it on
    EXPECT_TRUE(debug_flags & DEBUG_FLAG_ON);
    tick(2, PAD_BTN_START);
    EXPECT_EQ(debug_flags, 0u);
    // Several ticks have passed since opening, yet the timer is just one below its start: it runs
    // down only once debug mode is off. At 0 it must stay there, as an unsigned value would wrap.
    for (u32 left = DEBUG_MODE_COOL_DOWN - 1; left > 0; --left) {
        EXPECT_EQ(debug_mode_timer, left);
        tick();
    }
    EXPECT_EQ(debug_mode_timer, 0u);
    tick();
    EXPECT_EQ(debug_mode_timer, 0u);

    debug_mode_pad = 3;
    debug_flags = DEBUG_FLAG_ON;
    clear_pads();
    // Written by hand because tick cannot set an error. Pad 3 counts as the opening pad, so only
    // the error keeps its Start from leaving.
    pad_records[3].current.err = PAD_ERR_NO_PAD;
    pad_records[3].pressed.button = PAD_BTN_START;
    debug_mode_check();
    EXPECT_TRUE(debug_flags & DEBUG_FLAG_ON) << "a pad in error is not read";
}

TEST_F(DebugMode, BAndXToggleTheDebugCursorWhileTheGameHolds) {
    dip_switch = DIP_DEBUG;
    tick(0, PAD_BTN_X, PAD_BTN_B);
    EXPECT_EQ(event_get_state(EVENT_MOUSE), STAT_NULL) << "not while the game runs";
    debug_flags = DEBUG_FLAG_HOLD;
    tick(0, PAD_BTN_X, PAD_BTN_B);
    EXPECT_EQ(event_get_state(EVENT_MOUSE), STAT_NORMAL);
    tick(0, PAD_BTN_X, PAD_BTN_B);
    EXPECT_EQ(event_get_state(EVENT_MOUSE), STAT_NULL);

    // Opened directly this time, to show that a tick without the debug switch closes the cursor.
    event_init(EVENT_MOUSE);
    dip_switch = 0;
    tick();
    EXPECT_EQ(event_get_state(EVENT_MOUSE), STAT_NULL);
}

} // namespace
