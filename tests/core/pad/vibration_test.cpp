/*
 * Drives rumble requests tick by tick and checks both the bookkeeping and the motor state reported
 * by the pad library. A request first waits in its pad's slot of vibration_req, where a later
 * request may merge with it. vibration_main then acts on the slot, records the running rumble in
 * vibration_state and switches the motors. Mask, event state, game mode and slots are shared
 * globals, so vibration_rig sets them up and shuts the module down around a test. Tests that
 * expect a motor to run first hold and settle the pad.
 */
#include "core/pad/vibration.h"

#include "core/mode/event.h"
#include "pad_rig.h"
#include "platform/pad/pad_lib.h"

#include <gtest/gtest.h>

namespace {

// Brings the module to the state in which requests are taken: event normal, pads 0 to 3 enabled,
// game mode. A test that needs another state changes it after construction, since the constructor
// would overwrite it.
struct vibration_rig : pad_rig {
    vibration_rig() {
        event_set_state(EVENT_VIBRATION, STAT_NORMAL);
        vibration_set_mask(0xF);
        vibration_init();
        set_mode(MD_GAME, 50, 0);
    }
    ~vibration_rig() {
        vibration_dest();
        event_set_state(EVENT_VIBRATION, STAT_NULL);
    }
};

struct request {
    u8 type;
    s32 ticks;
};

TEST(VibrationRequest, MergeTable) {
    const struct {
        request first;
        request second;
        vibration_slot pending;
    } cases[] = {
        {{1, 30}, {1, 60}, {1, 60}}, // a longer rumble wins
        {{1, 60}, {1, 30}, {1, 60}},
        {{1, 60}, {2, 90}, {1, 60}}, // a soft one never replaces a rumble
        {{2, 60}, {2, 30}, {2, 30}}, // a shorter soft rumble wins
        {{2, 30}, {2, 60}, {2, 30}},
        {{2, 30}, {2, 30}, {2, 30}},
        {{2, 90}, {1, 20}, {1, 20}}, // a rumble replaces a soft one
        {{1, 60}, {3, 0}, {3, 60}},  // a stop takes over, the duration stays
        {{2, 60}, {4, 0}, {4, 60}},
        {{3, 0}, {1, 60}, {3, 0}}, // a pending stop holds
        {{3, 0}, {4, 0}, {3, 0}},
        {{4, 0}, {3, 0}, {3, 0}},
        {{4, 0}, {1, 60}, {4, 0}},
        {{4, 0}, {4, 0}, {4, 0}},
        {{3, 50}, {0, 0}, {3, 0}}, // stops carry no duration; type 0 is no request
    };
    // A fresh rig per case keeps one case's pending slot from merging into the next.
    // vibration_main is not called between the two requests, so the slot shows the bare result of
    // the merge.
    for (const auto& c : cases) {
        vibration_rig rig;
        vibration_request(2, c.first.type, c.first.ticks);
        vibration_request(2, c.second.type, c.second.ticks);
        const vibration_slot& p = vibration_req[2];
        EXPECT_EQ(p.type, c.pending.type) << int(c.first.type) << " then " << int(c.second.type);
        EXPECT_EQ(p.ticks, c.pending.ticks) << int(c.first.type) << " then " << int(c.second.type);
    }
}

// Each row departs from an accepted request in one respect. Mask 0xD is binary 1101, which clears
// the bit of pad 1. Pad 4 is tried with mask 0xFF, so its bit is set and the refusal must come
// from the pad number.
TEST(VibrationRequest, RefusedRequests) {
    const struct {
        const char* what;
        s32 pad;
        s32 ticks;
        u8 mask;
        u8 event;
        bool taken;
    } cases[] = {
        {"180 ticks", 1, 180, 0xF, STAT_NORMAL, true},
        {"181 ticks", 1, 181, 0xF, STAT_NORMAL, false},
        {"negative ticks", 1, -1, 0xF, STAT_NORMAL, false},
        {"pad disabled", 1, 30, 0xD, STAT_NORMAL, false},
        {"all pads disabled", 1, 30, 0, STAT_NORMAL, false},
        {"no such pad", 4, 30, 0xFF, STAT_NORMAL, false},
        {"event stopped", 1, 30, 0xF, STAT_NULL, false},
        {"event frozen", 1, 30, 0xF, STAT_FREEZE, false},
    };
    for (const auto& c : cases) {
        vibration_rig rig;
        vibration_set_mask(c.mask);
        event_set_state(EVENT_VIBRATION, c.event);
        vibration_request(c.pad, VIBRATION_RUMBLE, c.ticks);
        bool taken = false;
        // The scan covers all slots, so a refused request that landed on a different pad would
        // show up too.
        for (const vibration_slot& r : vibration_req)
            taken |= r.type != VIBRATION_NONE;
        EXPECT_EQ(taken, c.taken) << c.what;
    }
}

// The motors as the console's pad library last heard of them.
bool motor_on(int pad) {
    // Both motors must run together, the large one at speed 100. A mismatch is reported as a
    // failure, but the small motor's state is still returned and the test goes on.
    pad_lib_motors m = pad_lib_motor_state(pad);
    EXPECT_EQ(m.small_on, m.large_speed == 100) << "motors out of step";
    return m.small_on;
}

// A duration n of 2 or more is off at t = n - 2, with t = 0 being the first vibration_main after
// the request: 30 gives 28, and 2 gives 0, so the motor is already off after that first call.
// Durations 0 and 1 keep running for all 200 ticks watched.
TEST(VibrationMain, MotorOnAndOffTicks) {
    // duration -> ticks after the start at which the motor is off (-1: never)
    const struct {
        u8 type;
        s32 ticks;
        int off_after;
    } cases[] = {
        {VIBRATION_RUMBLE, 30, 28}, {VIBRATION_RUMBLE_SOFT, 30, 28}, {VIBRATION_RUMBLE, 5, 3},
        {VIBRATION_RUMBLE, 3, 1},   {VIBRATION_RUMBLE, 2, 0},        {VIBRATION_RUMBLE, 1, -1},
        {VIBRATION_RUMBLE, 0, -1},
    };
    for (const auto& c : cases) {
        vibration_rig rig;
        rig.hold(0, pad_holding());
        rig.settle(0);
        vibration_request(0, c.type, c.ticks);
        int off_at = -1;
        for (int t = 0; t < 200 && off_at < 0; ++t) {
            rig.step();
            vibration_main();
            if (t == 0 && c.off_after != 0) {
                EXPECT_TRUE(motor_on(0)) << "duration " << c.ticks;
            }
            if (!motor_on(0)) off_at = t;
        }
        EXPECT_EQ(off_at, c.off_after) << "duration " << c.ticks;
        // A rumble that ran out leaves its state slot empty, while an endless one still holds its
        // type.
        EXPECT_EQ(vibration_state[0].type, c.off_after < 0 ? c.type : VIBRATION_NONE);
    }
}

TEST(VibrationMain, StopsAndDest) {
    vibration_rig rig;
    for (int p = 0; p < PAD_COUNT; ++p)
        rig.hold(p, pad_holding());
    for (int p = 0; p < PAD_COUNT; ++p)
        rig.settle(p);
    // Duration 0 has no end, so a motor that goes off later was switched off by a stop or by
    // vibration_dest.
    for (int p = 0; p < PAD_COUNT; ++p)
        vibration_request(p, VIBRATION_RUMBLE, 0);
    vibration_main();
    for (int p = 0; p < PAD_COUNT; ++p)
        EXPECT_TRUE(motor_on(p)) << "pad " << p;

    vibration_request(1, VIBRATION_STOP, 0);
    vibration_request(2, VIBRATION_STOP_HARD, 0);
    vibration_main();
    EXPECT_TRUE(motor_on(0));
    EXPECT_FALSE(motor_on(1));
    EXPECT_FALSE(motor_on(2));
    EXPECT_TRUE(motor_on(3));
    EXPECT_EQ(vibration_state[1].type, VIBRATION_NONE);

    // This request is left pending on purpose: vibration_dest must clear waiting slots as well as
    // running rumbles and motors.
    vibration_request(0, VIBRATION_RUMBLE, 40);
    vibration_dest();
    for (int p = 0; p < PAD_COUNT; ++p)
        EXPECT_FALSE(motor_on(p)) << "pad " << p;
    EXPECT_EQ(vibration_req[0].type, VIBRATION_NONE);
    EXPECT_EQ(vibration_state[3].type, VIBRATION_NONE);
}

TEST(VibrationMain, WaitsOutTheAttractMode) {
    vibration_rig rig;
    rig.hold(0, pad_holding());
    rig.settle(0);
    // In this mode vibration_main leaves the request in its slot instead of dropping it, and the
    // first call after the return to game mode starts the motor.
    set_mode(MD_ADV, 8, -1);
    vibration_request(0, VIBRATION_RUMBLE, 30);
    vibration_main();
    EXPECT_FALSE(motor_on(0));
    EXPECT_EQ(vibration_req[0].type, VIBRATION_RUMBLE);
    set_mode(MD_GAME, 50, 0);
    vibration_main();
    EXPECT_TRUE(motor_on(0));
}

TEST(PadMotors, EachPadTakesItsOwnCommand) {
    vibration_rig rig;
    rig.hold(0, pad_holding());
    rig.settle(0);
    // Pad 2 has never been seen: its rumble must not land on pad 0.
    PadEmuStartMotor(2);
    EXPECT_FALSE(motor_on(0));

    rig.hold(2, pad_holding());
    rig.settle(2);
    // The array is indexed by pad, one command each. Pads 0 and 2 get the rumble, so a shifted or
    // shared command would show.
    const u32 commands[PAD_COUNT] = {PAD_MOTOR_RUMBLE, PAD_MOTOR_STOP_HARD, PAD_MOTOR_RUMBLE,
                                     PAD_MOTOR_STOP};
    PADSetAllMotors(commands);
    EXPECT_TRUE(motor_on(0));
    EXPECT_TRUE(motor_on(2));
    PADControlMotor(0, 7); // not a command
    EXPECT_TRUE(motor_on(0));
    PADControlMotor(0, PAD_MOTOR_STOP);
    EXPECT_FALSE(motor_on(0));
}

TEST(VibrationMask, GetAndSet) {
    vibration_set_mask(0x5);
    EXPECT_EQ(vibration_get_mask(), 0x5);
    // No rig is used here, so the mask, which outlives the test, is put back by hand.
    vibration_set_mask(0xF);
}

} // namespace
