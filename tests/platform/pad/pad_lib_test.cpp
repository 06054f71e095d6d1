/*
 * Drives the pad library with pad states set by hand in the pad host and checks the replies,
 * request outcomes, port mapping and motors that come back. A state given to pad_host_set reaches
 * the library at the next poll, which lib_rig::update makes. Mode and motor alignment changes are
 * requests: the call only accepts or refuses them, and later polls carry an accepted one from busy
 * to its outcome. Each test therefore sets a state, updates, makes a request and finishes it
 * before checking the effect.
 */
#include "platform/pad/pad_lib.h"

#include "platform/pad/pad_host.h"

#include <gtest/gtest.h>

namespace {

struct lib_rig {
    // The alignment applies to the start of the array, so buffer[1] has it only while
    // PAD_LIB_BUFFER_SIZE is a multiple of PAD_LIB_BUFFER_ALIGN.
    alignas(PAD_LIB_BUFFER_ALIGN) u8 buffer[2][PAD_LIB_BUFFER_SIZE];
    lib_rig() {
        // Drops the pad source an earlier test may have left before the libraries start afresh.
        pad_host_use_none();
        pad_lib_init();
        mtap_lib_init();
        EXPECT_EQ(pad_lib_port_open(0, 0, buffer[0]), 1);
        EXPECT_EQ(pad_lib_port_open(1, 2, buffer[1]), 1);
    }
    ~lib_rig() { pad_host_use_none(); }
    void update() { pad_host_poll(0); }
    // Lets a request run to its end: busy first, then its outcome.
    int finish(int port, int slot) {
        // Call this straight after a request is accepted, before any update, or the busy check
        // fails. Five polls at most, so a stuck request returns busy instead of hanging the test.
        EXPECT_EQ(pad_lib_request_state(port, slot), PAD_LIB_REQ_BUSY);
        for (int i = 0; i < 5 && pad_lib_request_state(port, slot) == PAD_LIB_REQ_BUSY; ++i)
            update();
        return pad_lib_request_state(port, slot);
    }
};

pad_source_state holding(u16 buttons) {
    pad_source_state s = pad_source_idle();
    s.buttons = buttons;
    // The values differ from each other and from the idle 128, so swapped reply bytes show up.
    s.stick[PAD_STICK_LX] = 10;
    s.stick[PAD_STICK_RY] = 250;
    s.pressure[PAD_PRESS_L1] = 77;
    s.pressure[PAD_PRESS_R2] = 99;
    return s;
}

TEST(PadLib, RepliesGrowWithTheModes) {
    lib_rig rig;
    pad_host_set(0, holding(PAD_LIB_CROSS | PAD_LIB_UP));
    rig.update();
    u8 data[PAD_LIB_READ_SIZE];

    // Digital when plugged in: buttons only, 0 = held.
    ASSERT_EQ(pad_lib_read(0, 0, data), 4);
    EXPECT_EQ(data[0], 0);
    // The low digit counts the 16-bit words after the two header bytes: 0x41 gives 2 + 1 x 2 = 4
    // bytes, 0x73 gives 8 and 0x79 gives 20.
    EXPECT_EQ(data[1], 0x41);
    // Up clears bit 0x10 here, and cross clears bit 0x40 in the next byte.
    EXPECT_EQ(data[2], 0xEF);
    EXPECT_EQ(data[3], 0xBF);
    EXPECT_EQ(pad_lib_current_id(0, 0), PAD_LIB_ID_DIGITAL);
    EXPECT_EQ(pad_lib_actuator_count(0, 0), 0);

    ASSERT_EQ(pad_lib_set_main_mode(0, 0, 1, 3), 1);
    EXPECT_EQ(pad_lib_set_main_mode(0, 0, 1, 3), 0); // one request at a time
    EXPECT_EQ(rig.finish(0, 0), PAD_LIB_REQ_COMPLETE);
    ASSERT_EQ(pad_lib_read(0, 0, data), 8);
    EXPECT_EQ(data[1], 0x73);
    EXPECT_EQ(data[4], 128); // right x
    EXPECT_EQ(data[5], 250); // right y
    EXPECT_EQ(data[6], 10);  // left x
    EXPECT_EQ(data[7], 128); // left y

    ASSERT_EQ(pad_lib_enter_pressure_mode(0, 0), 1);
    EXPECT_EQ(rig.finish(0, 0), PAD_LIB_REQ_COMPLETE);
    ASSERT_EQ(pad_lib_read(0, 0, data), 20);
    EXPECT_EQ(data[1], 0x79);
    EXPECT_EQ(data[8 + PAD_PRESS_L1], 77);
    EXPECT_EQ(data[8 + PAD_PRESS_R2], 99);
    // Cross is held but its pressure was left at 0, so pressure bytes come from the source's
    // pressures and not from its buttons.
    EXPECT_EQ(data[8 + PAD_PRESS_CROSS], 0);
}

TEST(PadLib, PortsAndMultitap) {
    lib_rig rig;
    // With every pad plugged in, a disconnected answer below can only come from the port not being
    // open.
    for (int p = 0; p < PAD_SOURCE_PADS; ++p)
        pad_host_set(p, holding(0));
    rig.update();
    EXPECT_EQ(pad_lib_get_state(0, 0), PAD_LIB_STATE_STABLE);
    EXPECT_EQ(pad_lib_get_state(1, 2), PAD_LIB_STATE_STABLE);       // pad 3
    EXPECT_EQ(pad_lib_get_state(1, 0), PAD_LIB_STATE_DISCONNECTED); // never opened
    EXPECT_EQ(pad_lib_port_open(1, 0, rig.buffer[0] + 1), 0);       // not 64-byte aligned
    EXPECT_EQ(pad_lib_port_open(0, 0, rig.buffer[0]), 0);           // already open
    EXPECT_EQ(pad_lib_port_open(2, 0, rig.buffer[0]), 0);

    EXPECT_EQ(mtap_lib_connection(1), -1); // port not open
    mtap_lib_port_open(0);
    mtap_lib_port_open(1);
    EXPECT_EQ(mtap_lib_connection(0), 0);
    EXPECT_EQ(mtap_lib_connection(1), 1);
}

TEST(PadLib, MotorsNeedAlignmentAndStopOnUnplug) {
    lib_rig rig;
    pad_host_set(3, holding(0));
    rig.update();
    const u8 on[PAD_LIB_ACTUATORS] = {1, 200, 0, 0, 0, 0};
    // Each place says which motor takes that byte of the command: byte 0 goes to the small motor,
    // byte 1 to the large one, and 0xFF assigns none. With the command above, that gives small on
    // and large at 200.
    const u8 align[PAD_LIB_ACTUATORS] = {0, 1, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(pad_lib_set_actuators(1, 2, on), 0);
    EXPECT_EQ(pad_lib_set_actuator_align(1, 2, align), 0); // digital mode: no motors
    ASSERT_EQ(pad_lib_set_main_mode(1, 2, 1, 3), 1);
    rig.finish(1, 2);
    EXPECT_EQ(pad_lib_actuator_count(1, 2), 2);
    ASSERT_EQ(pad_lib_set_actuator_align(1, 2, align), 1);
    rig.finish(1, 2);
    ASSERT_EQ(pad_lib_set_actuators(1, 2, on), 1);
    EXPECT_TRUE(pad_lib_motor_state(3).small_on);
    EXPECT_EQ(pad_lib_motor_state(3).large_speed, 200);

    // A default state is an unplugged pad. The motors must stop at the next poll, without a call
    // to pad_lib_set_actuators.
    pad_host_set(3, pad_source_state{});
    rig.update();
    EXPECT_FALSE(pad_lib_motor_state(3).small_on);
    EXPECT_EQ(pad_lib_motor_state(3).large_speed, 0);
    pad_host_set(3, holding(0));
    rig.update();
    EXPECT_EQ(pad_lib_current_id(1, 2), PAD_LIB_ID_DIGITAL); // set up again from scratch
}

TEST(PadLib, ModelsAnswerSetUpDifferently) {
    const struct {
        u8 model;
        int mode_count;
        int pressure;
    } cases[] = {
        {PAD_MODEL_PRESSURE, 2, 1}, {PAD_MODEL_ANALOG, 2, 0}, {PAD_MODEL_DIGITAL, 0, 0}};
    for (const auto& c : cases) {
        // A new rig per model, so modes set for one do not carry over to the next.
        lib_rig rig;
        pad_host_set(0, pad_source_idle(c.model));
        rig.update();
        EXPECT_EQ(pad_lib_mode_count(0, 0), c.mode_count);
        EXPECT_EQ(pad_lib_extended_id(0, 0), 0);
        if (c.mode_count == 0) {
            EXPECT_EQ(pad_lib_set_main_mode(0, 0, 1, 3), 0);
            continue;
        }
        ASSERT_EQ(pad_lib_set_main_mode(0, 0, 1, 3), 1);
        rig.finish(0, 0);
        EXPECT_EQ(pad_lib_pressure_supported(0, 0), c.pressure);
        // Entering pressure mode is accepted exactly when the model supports it, so one expected
        // value serves both checks.
        EXPECT_EQ(pad_lib_enter_pressure_mode(0, 0), c.pressure);
    }
}

} // namespace
