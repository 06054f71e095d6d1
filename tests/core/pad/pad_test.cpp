/*
 * Runs host pad states through the whole input path and checks the records that come out. A test
 * gives the rig a source state, and stepping it polls the host, reads the pads into raw and mapped
 * records, and then derives directions, repeats and the merged words. Other tests skip the first
 * half: they write into the records and call one stage by itself. Records, player map, gate and
 * mode are globals, so a new rig per case provides the clean start that edges, hysteresis and
 * repeat counts depend on.
 */
#include "core/pad/pad.h"

#include "core/memory/pool.h"
#include "pad_rig.h"
#include "platform/pad/pad_lib.h"

#include <gtest/gtest.h>

namespace {

// Raw stick byte -> the pad record's value after the dead zone, the gate and
// the curve, for the main stick and the second stick (whose gate is smaller).
struct stick_case {
    u8 raw;
    s8 main;
    s8 sub;
};

// The raw byte is centred on 128 and the dead zone takes 26 off the distance: 200 is 72 from the
// centre and leaves 46. Both ends of the byte range stop at 110 before the gate, and the mapped
// result stops at 60.
TEST(PadRead, SticksThroughDeadZoneGateAndCurve) {
    const stick_case cases[] = {
        {128, 0, 0},   // centre
        {160, 0, 0},   // still inside the dead zone
        {200, 19, 22}, // 46 after the dead zone: 57 (60) on the octagon, low on the curve
        {255, 60, 60}, // 110 after the dead zone, beyond the gate corner: saturates
        {0, -60, -60},
    };
    for (const stick_case& c : cases) {
        pad_rig rig;
        pad_source_state s = pad_holding();
        s.stick[PAD_STICK_LX] = c.raw;
        s.stick[PAD_STICK_RX] = c.raw;
        rig.hold(0, s);
        rig.settle(0);
        const pad_status& now = pad_records[0].current;
        EXPECT_EQ(now.stick_x, c.main) << "raw " << int(c.raw);
        EXPECT_EQ(now.stick_y, 0);
        EXPECT_EQ(now.substick_x, c.sub) << "raw " << int(c.raw);
        EXPECT_EQ(now.substick_y, 0);
    }
    // Reads what the last case, raw 0, left behind: the rig is already gone, but its destructor
    // does not touch the raw records. Reordering the cases would change the expected value.
    EXPECT_EQ(pad_raw[0].current.stick_x, -110); // the raw record is not mapped
}

TEST(PadRead, StickYIsUpPositive) {
    pad_rig rig;
    pad_source_state s = pad_holding();
    // The host byte grows downwards, so 0 has to come out as plus 60, not minus 60.
    s.stick[PAD_STICK_LY] = 0; // pushed up
    rig.hold(0, s);
    rig.settle(0);
    EXPECT_EQ(pad_records[0].current.stick_y, 60);
    EXPECT_EQ(pad_records[0].current.stick_x, 0);
}

TEST(PadRead, TriggersComeFromL1AndR1Pressure) {
    const struct {
        u8 pressure;
        // The expected values fit (pressure - 16) * 140 / 180, cut to a whole number and limited
        // to 0 to 140: 106 gives 90 * 140 / 180 = 70, 17 gives less than 1 and so 0, and 196 is
        // the first to reach 140.
        u8 expected;
    } cases[] = {{0, 0}, {16, 0}, {17, 0}, {106, 70}, {196, 140}, {255, 140}};
    for (const auto& c : cases) {
        pad_rig rig;
        pad_source_state s = pad_holding();
        s.pressure[PAD_PRESS_L1] = c.pressure;
        s.pressure[PAD_PRESS_R1] = c.pressure;
        rig.hold(0, s);
        rig.settle(0);
        EXPECT_EQ(pad_records[0].current.trigger_l, c.expected) << "pressure " << int(c.pressure);
        EXPECT_EQ(pad_records[0].current.trigger_r, c.expected) << "pressure " << int(c.pressure);
        EXPECT_EQ(pad_raw[0].current.trigger_l, c.pressure);
    }
}

TEST(PadRead, ButtonsByLanguage) {
    const struct {
        int language; // 5 is Japanese
        u16 console;
        u16 expected;
    } cases[] = {
        {0, PAD_LIB_CROSS, PAD_BTN_A},
        {0, PAD_LIB_CIRCLE, PAD_BTN_B},
        {1, PAD_LIB_CROSS, PAD_BTN_A},
        {5, PAD_LIB_CROSS, PAD_BTN_B},
        {5, PAD_LIB_CIRCLE, PAD_BTN_A},
        {0, PAD_LIB_SQUARE, PAD_BTN_X},
        {0, PAD_LIB_TRIANGLE, PAD_BTN_Y},
        {0, PAD_LIB_R2, PAD_BTN_Z},
        {0, PAD_LIB_R1, PAD_BTN_R},
        {0, PAD_LIB_L1, PAD_BTN_L},
        {0, PAD_LIB_START, PAD_BTN_START},
        {0, PAD_LIB_UP | PAD_LIB_LEFT, PAD_BTN_UP | PAD_BTN_LEFT},
        {0, PAD_LIB_DOWN | PAD_LIB_RIGHT, PAD_BTN_DOWN | PAD_BTN_RIGHT},
        {0, PAD_LIB_L2 | PAD_LIB_SELECT | PAD_LIB_L3 | PAD_LIB_R3, 0},
    };
    for (const auto& c : cases) {
        pad_rig rig;
        // Must follow the creation of the rig, whose constructor sets the language back to 0.
        ee_config_set_language(c.language);
        rig.hold(0, pad_holding(c.console));
        rig.settle(0);
        EXPECT_EQ(pad_records[0].current.button, c.expected)
            << "language " << c.language << " console 0x" << std::hex << c.console;
    }
}

// The edge words compare one tick with the one before, so they last a single step. The second step
// with the button still down clears pressed and moves the button into previous; letting go then
// raises released once. The raw and the mapped records have to agree on this.
TEST(PadRead, EdgesOfOnePress) {
    pad_rig rig;
    rig.hold(0, pad_holding());
    rig.settle(0);
    rig.hold(0, pad_holding(PAD_LIB_CROSS));
    rig.step();
    EXPECT_EQ(pad_records[0].pressed.button, PAD_BTN_A);
    EXPECT_EQ(pad_raw[0].pressed.button, PAD_BTN_A);
    rig.step();
    EXPECT_EQ(pad_records[0].pressed.button, 0);
    EXPECT_EQ(pad_records[0].previous.button, PAD_BTN_A);
    rig.hold(0, pad_holding());
    rig.step();
    EXPECT_EQ(pad_records[0].released.button, PAD_BTN_A);
    EXPECT_EQ(pad_raw[0].released.button, PAD_BTN_A);
}

TEST(PadRead, MultitapIsReadOnlyWithAPadInTheFirstPort) {
    pad_rig rig;
    for (int p = 1; p < PAD_COUNT; ++p)
        rig.hold(p, pad_holding(PAD_LIB_CROSS));
    // 40 ticks is also the limit settle waits, so pads that were being read would have finished
    // their set-up by now.
    rig.steps(40);
    for (int p = 0; p < PAD_COUNT; ++p) {
        EXPECT_EQ(pad_records[p].current.err, PAD_ERR_NO_PAD) << "pad " << p;
        EXPECT_EQ(pad_records[p].current.button, 0) << "pad " << p;
    }
    // Never even set up: still in the digital mode they were plugged in with.
    EXPECT_EQ(pad_lib_current_id(1, 0), PAD_LIB_ID_DIGITAL);
    EXPECT_EQ(pad_lib_current_id(1, 2), PAD_LIB_ID_DIGITAL);

    // Plugging in the first pad is the one thing that changes; the others stay as they were and
    // must now come up with the button they have been holding.
    rig.hold(0, pad_holding());
    rig.settle(0);
    for (int p = 1; p < PAD_COUNT; ++p) {
        rig.settle(p);
        EXPECT_EQ(pad_records[p].current.button, PAD_BTN_A) << "pad " << p;
    }
    EXPECT_EQ(pad_has_multitap(), 1);
    EXPECT_EQ(pad_port0_multitap(), 0);
}

TEST(PadRead, ControllersByModel) {
    pad_rig rig;
    // Without pressure-sensitive buttons there are no analog triggers: refused.
    pad_source_state analog = pad_holding(PAD_LIB_CROSS);
    analog.model = PAD_MODEL_ANALOG;
    rig.hold(0, analog);
    rig.steps(40);
    EXPECT_EQ(pad_records[0].current.err, PAD_ERR_REFUSED);
    EXPECT_EQ(pad_records[0].current.button, 0);

    // Unplugged it reads as no pad; a digital pad plugged in next is taken.
    rig.unplug(0);
    // One step with nothing plugged in lets the refused state give way to no pad before another
    // model arrives.
    rig.step();
    EXPECT_EQ(pad_records[0].current.err, PAD_ERR_NO_PAD);
    pad_source_state digital = pad_holding(PAD_LIB_CROSS | PAD_LIB_L1);
    digital.model = PAD_MODEL_DIGITAL;
    // A digital pad has neither sticks nor pressure, so these two values must be ignored. L1 still
    // arrives through its button bit, while the analog trigger stays at 0.
    digital.stick[PAD_STICK_LX] = 255;
    digital.pressure[PAD_PRESS_L1] = 255;
    rig.hold(0, digital);
    rig.settle(0);
    EXPECT_EQ(pad_records[0].current.button, PAD_BTN_A | PAD_BTN_L);
    EXPECT_EQ(pad_records[0].current.stick_x, 0);
    EXPECT_EQ(pad_records[0].current.trigger_l, 0);
}

TEST(PadRead, UnplugDropsThePadAndReplugSetsItUpAgain) {
    pad_rig rig;
    rig.hold(0, pad_holding(PAD_LIB_START));
    rig.settle(0);
    rig.unplug(0);
    // The button was still held when the pad vanished, so the same step must clear it and report
    // it as released; otherwise it would seem to stay down.
    rig.step();
    EXPECT_EQ(pad_records[0].current.err, PAD_ERR_NO_PAD);
    EXPECT_EQ(pad_records[0].current.button, 0);
    EXPECT_EQ(pad_records[0].released.button, PAD_BTN_START);
    rig.hold(0, pad_holding(PAD_LIB_START));
    rig.settle(0);
    EXPECT_EQ(pad_records[0].current.button, PAD_BTN_START);
}

// A direction switches on at 46 and holds until the stick is back at 15; the trigger switches on
// at 81 and off at 40. Between those limits the earlier state decides: -16 stays left because left
// was on, while -30 does nothing because it was already off. The order of the sequence is
// therefore part of the test.
TEST(PadProcess, DirectionHysteresis) {
    pad_rig rig;
    // stick x, trigger L -> direction word
    const struct {
        s8 x;
        u8 trigger;
        u16 expected;
    } sequence[] = {
        {-45, 80, 0},
        {-46, 81, PAD_DIR_LEFT | PAD_DIR_TRIGGER_L},
        {-16, 41, PAD_DIR_LEFT | PAD_DIR_TRIGGER_L},
        {-15, 40, 0},
        {-30, 60, 0},
        {46, 0, PAD_DIR_RIGHT},
        {16, 0, PAD_DIR_RIGHT},
        {15, 0, 0},
    };
    u16 before = 0;
    for (const auto& s : sequence) {
        pad_records[0].current.stick_x = s.x;
        pad_records[0].current.trigger_l = s.trigger;
        pad_stick_to_dirs();
        EXPECT_EQ(pad_dirs[0].current, s.expected) << "x " << int(s.x);
        // The edges are worked out from the expected word of the previous entry, so a direction
        // that merely holds must show neither pressed nor released.
        EXPECT_EQ(pad_dirs[0].pressed, s.expected & ~before);
        EXPECT_EQ(pad_dirs[0].released, before & ~s.expected);
        before = s.expected;
    }
}

// Drives four axes of one pad at once; comparing the whole word also shows that no opposite or
// unrelated bit gets set.
TEST(PadProcess, AxesHaveTheirOwnBits) {
    pad_rig rig;
    pad_records[1].current.stick_y = -60;
    pad_records[1].current.substick_x = 60;
    pad_records[1].current.substick_y = 60;
    pad_records[1].current.trigger_r = 140;
    pad_stick_to_dirs();
    EXPECT_EQ(pad_dirs[1].current,
              PAD_DIR_DOWN | PAD_DIR_SUB_RIGHT | PAD_DIR_SUB_UP | PAD_DIR_TRIGGER_R);
}

TEST(PadProcess, RepeatFollowsTheHeldWordAfter40Ticks) {
    pad_rig rig;
    rig.hold(0, pad_holding());
    rig.settle(0);
    rig.steps(2);
    rig.hold(0, pad_holding(PAD_LIB_CROSS));
    for (u32 t = 0; t < 45; ++t) {
        rig.step();
        // The press itself passes through on tick 0, then the repeat word stays empty until tick
        // 40 and from there carries the held button on each tick.
        u16 expected = t == 0 || t >= 40 ? PAD_BTN_A : 0;
        EXPECT_EQ(pad_records[0].repeat.button, expected) << "tick " << t;
    }
    // A change of direction restarts the count.
    pad_source_state s = pad_holding(PAD_LIB_CROSS);
    s.stick[PAD_STICK_LX] = 255;
    rig.hold(0, s);
    rig.step();
    // The cross button is still held, yet its repeat stops as the shared count starts over. The
    // new direction gets its own first tick and is then silent until the delay has passed again.
    EXPECT_EQ(pad_repeat_count[0], 0u);
    EXPECT_EQ(pad_records[0].repeat.button, 0);
    EXPECT_EQ(pad_dirs[0].repeat, PAD_DIR_RIGHT);
    rig.step();
    EXPECT_EQ(pad_dirs[0].repeat, 0);
}

TEST(PadProcess, MergeCountsPadsByMode) {
    const u16 pad_buttons[PAD_COUNT] = {PAD_BTN_A, PAD_BTN_B, PAD_BTN_X, PAD_BTN_Y};
    u8 players_in_play[PAD_COUNT] = {2, 0, 2, 4};
    u8 nobody[PAD_COUNT] = {0, 0, 0, 0};
    const u16 every_pad = PAD_BTN_A | PAD_BTN_B | PAD_BTN_Y;
    const struct {
        const char* what;
        s32 main_mode;
        s32 sub_mode;
        s32 game_kind;
        // One status byte per player: 2 is in play, 0 is not, and 4 is waiting. Null stands for a
        // pool without a status table.
        u8* players;
        u16 merged;
        // Bit p is set when pad p serves no counted player: with pads 0 and 1 taken the mask is
        // 0xC.
        u32 free_mask;
    } cases[] = {
        // pad 2 is missing: it does not count where every pad counts
        {"attract: every pad", MD_ADV, 0, -1, players_in_play, every_pad, 0},
        {"options: every pad", MD_OPTION, 0, -1, nullptr, every_pad, 0},
        {"test mode: every pad", MD_TEST, 113, -1, nullptr, every_pad, 0},
        {"selection menu: every pad", MD_SEL, SMD_SEL_NGC_MAIN, -1, players_in_play, every_pad, 0},
        {"stage select: players", MD_SEL, 30, 0, players_in_play, PAD_BTN_B | PAD_BTN_A, 0xC},
        {"game, no pool", MD_GAME, 50, 0, nullptr, 0, 0xF},
        {"game, nobody in play", MD_GAME, 50, 0, nobody, 0, 0xF},
        // players 0 and 2 play on pads 1 and 0; player 3 waits its turn
        {"game, two players", MD_GAME, 50, 0, players_in_play, PAD_BTN_B | PAD_BTN_A, 0xC},
        {"game kind 6: every mapped player", MD_MINI, 170, 6, nobody,
         PAD_BTN_B | PAD_BTN_A | PAD_BTN_Y, 0x4},
    };
    for (const auto& c : cases) {
        pad_rig rig;
        for (int p = 0; p < PAD_COUNT; ++p) {
            pad_records[p].current.button = pad_buttons[p];
            pad_records[p].current.err = PAD_ERR_NONE;
        }
        pad_records[2].current.err = PAD_ERR_NO_PAD;
        // The index is the player and the value the pad. Player 1 is left at -1 by pad_init, so it
        // adds no pad even for game kind 6, which ignores the status bytes and takes pads 1, 0 and
        // 3, leaving 0x4.
        player_pad_map[0] = 1;
        player_pad_map[2] = 0;
        player_pad_map[3] = 3;
        // The rig's constructor sets a mode and clears the pool entry, so the case's own values
        // have to come after it.
        set_mode(c.main_mode, c.sub_mode, c.game_kind);
        pool_table[POOL_PLAYER].status = c.players;
        pad_merge_players();
        EXPECT_EQ(pad_merged.current, c.merged) << c.what;
        EXPECT_EQ(pad_free_mask, c.free_mask) << c.what;
    }
}

TEST(PadProcess, MergeCarriesAllFiveWordsAndTheResetCombo) {
    pad_rig rig;
    pad_record& r = pad_records[3];
    // Every word gets a different button, so a word merged into the wrong place would be noticed.
    r.current.button = PAD_BTN_A;
    r.previous.button = PAD_BTN_B;
    r.pressed.button = PAD_BTN_X;
    r.released.button = PAD_BTN_Y;
    r.repeat.button = PAD_BTN_START;
    pad_dirs[3] = {PAD_DIR_UP, PAD_DIR_DOWN, PAD_DIR_LEFT, PAD_DIR_RIGHT, PAD_DIR_TRIGGER_L};
    pad_merge_players();
    EXPECT_EQ(pad_merged.current, PAD_BTN_A);
    EXPECT_EQ(pad_merged.previous, PAD_BTN_B);
    EXPECT_EQ(pad_merged.pressed, PAD_BTN_X);
    EXPECT_EQ(pad_merged.released, PAD_BTN_Y);
    EXPECT_EQ(pad_merged.repeat, PAD_BTN_START);
    EXPECT_EQ(pad_merged_dirs.repeat, PAD_DIR_TRIGGER_L);
    EXPECT_EQ(pad_reset_combo, 0); // spread over several words, not one

    // The combo is accepted from the previous word as well as the current one, and the extra A
    // button does not spoil it.
    r.previous.button = PAD_RESET_COMBO | PAD_BTN_A;
    pad_merge_players();
    EXPECT_EQ(pad_reset_combo, 1);
}

TEST(PadGate, SavedGateChangesTheMapping) {
    pad_rig rig;
    u8 saved[PAD_STICK_GATE_BYTES];
    pad_stick_gate_get(saved);
    EXPECT_EQ(static_cast<s8>(saved[0]), 84);
    EXPECT_EQ(static_cast<s8>(saved[3]), 59);

    // A worn stick that only reaches half way still reaches the full range.
    u8 worn[PAD_STICK_GATE_BYTES];
    for (int i = 0; i < PAD_STICK_GATE_BYTES; ++i)
        worn[i] = static_cast<u8>(saved[i] / 2);
    pad_stick_gate_set(worn);
    // The gate's first corner is at 84, so in the halved gate 42 sits right on the edge and maps
    // to the full 60.
    s8 stick[2] = {42, 0};
    pad_stick_map_gate(stick, pad_stick_gate[0]);
    EXPECT_EQ(stick[0], 60);
    // The gate is global: the comparison below and later tests need the original corners back.
    pad_stick_gate_set(saved);
    stick[0] = 42;
    stick[1] = 0;
    pad_stick_map_gate(stick, pad_stick_gate[0]);
    EXPECT_EQ(stick[0], 16); // 52 on the octagon
}

TEST(PadGate, DiagonalAndDegenerateGates) {
    s8 diagonal[2] = {78, 78}; // beyond the (59, 59) corner
    pad_stick_map_gate(diagonal, pad_stick_gate[0]);
    EXPECT_EQ(diagonal[0], 60);
    EXPECT_EQ(diagonal[1], 60);

    // A gate with no area leaves the reading as it is.
    pad_gate_corner flat[PAD_GATE_CORNERS] = {};
    s8 stick[2] = {33, -7};
    pad_stick_map_gate(stick, flat);
    EXPECT_EQ(stick[0], 33);
    EXPECT_EQ(stick[1], -7);
}

TEST(PadInit, ClearsRecordsAndMapsNoPlayer) {
    pad_rig rig;
    pad_records[2].current.button = PAD_BTN_A;
    pad_shadow[1].pressed.button = PAD_BTN_B;
    player_pad_map[0] = 2;
    // The rig has already run this once, so the values written above prove that a second call
    // clears used records and not merely fresh ones.
    pad_init();
    EXPECT_EQ(pad_records[2].current.button, 0);
    EXPECT_EQ(pad_shadow[1].pressed.button, 0);
    for (int p = 0; p < PAD_COUNT; ++p)
        EXPECT_EQ(player_pad_map[p], -1);
}

} // namespace
