// Gamepads through SDL's virtual joysticks, so no device is needed.
#include "platform/host/host_keyboard.h"
#include "platform/pad/pad_host.h"

#include <SDL.h>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

// Filled in by record_rumble, which reaches it through the descriptor's userdata. The call count
// tells a motor set to zero apart from a motor that was never driven.
struct rumble_seen {
    int calls = 0;
    Uint16 low = 0;
    Uint16 high = 0;
};

// Returning 0 tells SDL that the rumble worked. Only the last strengths are kept, so a test reads
// them straight after the call it checks.
int SDLCALL record_rumble(void* userdata, Uint16 low, Uint16 high) {
    auto* seen = static_cast<rumble_seen*>(userdata);
    ++seen->calls;
    seen->low = low;
    seen->high = high;
    return 0;
}

// A virtual gamepad with every standard button and axis.
struct virtual_pad {
    int index = -1;
    SDL_Joystick* joystick = nullptr;
    rumble_seen rumble;

    virtual_pad() {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        // One bit per axis: with six axes this is 0x3F. Declaring them all, in enum order, lets
        // button() and axis() use the controller enums as raw joystick indices.
        desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
        desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
        desc.name = "test pad";
        // SDL keeps this pointer while the device is attached, so a virtual_pad must stay at its
        // address and not be copied or moved.
        desc.userdata = &rumble;
        desc.Rumble = record_rumble;
        index = SDL_JoystickAttachVirtualEx(&desc);
        // EXPECT, because GoogleTest's ASSERT macros return from the function and cannot be used
        // in a constructor.
        EXPECT_GE(index, 0) << SDL_GetError();
        joystick = SDL_JoystickOpen(index);
        EXPECT_NE(joystick, nullptr) << SDL_GetError();
        // Triggers at rest sit at the bottom of the range.
        axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, SDL_JOYSTICK_AXIS_MIN);
        // A raw axis at 0 is the middle of the range and would read as a trigger pulled halfway.
        axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, SDL_JOYSTICK_AXIS_MIN);
    }
    ~virtual_pad() { unplug(); }
    // The null check makes a second call do nothing, so a test may unplug early and the destructor
    // can still run. The instance id is read before the close, while the handle is valid. Device
    // indices shift as others come and go, so the stored index may be stale and the device is
    // looked up by id.
    void unplug() {
        if (joystick == nullptr) return;
        SDL_JoystickID id = SDL_JoystickInstanceID(joystick);
        SDL_JoystickClose(joystick);
        joystick = nullptr;
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
    }
    // SDL holds values set here and in axis() until its next joystick update, so a test polls
    // before it checks the result.
    void button(SDL_GameControllerButton b, bool down) {
        SDL_JoystickSetVirtualButton(joystick, b, down ? 1 : 0);
    }
    void axis(SDL_GameControllerAxis a, Sint16 v) { SDL_JoystickSetVirtualAxis(joystick, a, v); }
};

class PadDevices : public testing::Test {
  protected:
    void SetUp() override {
        // The dummy drivers are chosen before the pad host starts, so the tests need no display or
        // sound device.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        ASSERT_TRUE(pad_host_use_devices());
    }
    // Runs after the test body's locals are gone, so each virtual_pad detaches while the host
    // still uses devices.
    void TearDown() override { pad_host_use_none(); }
    u32 tick = 0;
    // Gives successive polls the ticks 0, 1, 2 and so on.
    void poll() { pad_host_poll(tick++); }
};

// The keyboard keeps pad 0: the first gamepad plays pad 1, and pad 0 counts
// as plugged in (idle) so that the game reads pad 1.
TEST_F(PadDevices, GamepadPlaysItsPad) {
    virtual_pad pad;
    poll();
    // A reference, not a copy: the checks after the second poll read the new state through it.
    const pad_source_state& s = pad_host_state(1);
    ASSERT_TRUE(s.connected);
    EXPECT_EQ(s.buttons, 0);
    EXPECT_EQ(s.stick[PAD_STICK_LX], 128);
    EXPECT_EQ(s.pressure[PAD_PRESS_L1], 0);
    EXPECT_TRUE(pad_host_state(0).connected);
    EXPECT_EQ(pad_host_state(0).buttons, 0);
    EXPECT_FALSE(pad_host_state(2).connected);

    pad.button(SDL_CONTROLLER_BUTTON_A, true);
    pad.button(SDL_CONTROLLER_BUTTON_B, true);
    pad.button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, true);
    pad.button(SDL_CONTROLLER_BUTTON_START, true);
    pad.axis(SDL_CONTROLLER_AXIS_LEFTX, SDL_JOYSTICK_AXIS_MAX);
    pad.axis(SDL_CONTROLLER_AXIS_LEFTY, SDL_JOYSTICK_AXIS_MIN);
    pad.axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, SDL_JOYSTICK_AXIS_MAX);
    // An eighth of the way: pressure, but not yet a press.
    pad.axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -24576);
    poll();
    // The right shoulder gives R2 and the left trigger L1. R1 is missing because the right trigger
    // is pulled too little to count as a press.
    EXPECT_EQ(s.buttons, PAD_LIB_CROSS | PAD_LIB_CIRCLE | PAD_LIB_R2 | PAD_LIB_START | PAD_LIB_L1);
    EXPECT_EQ(s.stick[PAD_STICK_LX], 255);
    EXPECT_EQ(s.stick[PAD_STICK_LY], 0);
    EXPECT_EQ(s.pressure[PAD_PRESS_L1], 255);
    // (-24576 + 32768) / 65536 is one eighth, about 32 of 255; the margin of 2 allows for
    // rounding.
    EXPECT_NEAR(s.pressure[PAD_PRESS_R1], 32, 2);
    // A plain on/off button reports full pressure while held.
    EXPECT_EQ(s.pressure[PAD_PRESS_CROSS], 255);
}

TEST_F(PadDevices, HotPlugKeepsPadsInTheirPlaces) {
    virtual_pad first;
    // Polling between the two attaches settles the first gamepad on pad 1 before the second
    // appears.
    poll();
    virtual_pad second;
    poll();
    EXPECT_TRUE(pad_host_state(1).connected);
    EXPECT_TRUE(pad_host_state(2).connected);

    first.unplug();
    poll();
    EXPECT_FALSE(pad_host_state(1).connected);
    // The second gamepad stays on pad 2 even though pad 1 is now free; closing the gap would
    // switch players mid-game.
    EXPECT_TRUE(pad_host_state(2).connected);

    virtual_pad third; // takes the lowest free pad of 1 to 3
    poll();
    EXPECT_TRUE(pad_host_state(1).connected);
    EXPECT_FALSE(pad_host_state(3).connected);
}

TEST_F(PadDevices, MotorsRumbleTheGamepad) {
    virtual_pad pad;
    poll();
    pad_host_rumble(1, true, 100);
    EXPECT_GE(pad.rumble.calls, 1);
    // The 8-bit speed is widened to 16 bits by 257, so 100 becomes 25700 and 255 would become
    // 65535.
    EXPECT_EQ(pad.rumble.low, 100 * 257);
    // The small motor is only on or off, so on means full strength.
    EXPECT_EQ(pad.rumble.high, 0xFFFF);
    pad_host_rumble(1, false, 0);
    EXPECT_EQ(pad.rumble.low, 0);
    EXPECT_EQ(pad.rumble.high, 0);
}

TEST(PadKeyboard, DefaultLayout) {
    const struct {
        SDL_Scancode keys[3];
        u16 buttons;
        // -1 skips the stick check. Otherwise it indexes pad.stick, where 128 is the centre; 192
        // is about halfway from there to 255.
        int axis;
        u8 stick;
    } cases[] = {
        {{SDL_SCANCODE_Z}, PAD_LIB_CROSS, -1, 0},
        {{SDL_SCANCODE_SPACE, SDL_SCANCODE_X}, PAD_LIB_CROSS | PAD_LIB_CIRCLE, -1, 0},
        {{SDL_SCANCODE_RETURN, SDL_SCANCODE_Q, SDL_SCANCODE_R},
         PAD_LIB_START | PAD_LIB_L1 | PAD_LIB_R2,
         -1,
         0},
        {{SDL_SCANCODE_ESCAPE}, PAD_LIB_START, -1, 0}, // pauses as Start does
        {{SDL_SCANCODE_C, SDL_SCANCODE_V}, PAD_LIB_SQUARE | PAD_LIB_TRIANGLE, -1, 0},
        {{SDL_SCANCODE_W, SDL_SCANCODE_D}, PAD_LIB_UP | PAD_LIB_RIGHT, -1, 0},
        {{SDL_SCANCODE_LEFT}, 0, PAD_STICK_LX, 0},
        {{SDL_SCANCODE_DOWN}, 0, PAD_STICK_LY, 255},
        {{SDL_SCANCODE_DOWN, SDL_SCANCODE_LSHIFT}, 0, PAD_STICK_LY, 192},
        {{SDL_SCANCODE_LEFT, SDL_SCANCODE_RIGHT}, 0, PAD_STICK_LX, 128}, // cancel out
        {{SDL_SCANCODE_I}, 0, PAD_STICK_RY, 0},
    };
    for (const auto& c : cases) {
        u8 keys[SDL_NUM_SCANCODES] = {};
        // Keys left out of a case are zero, which is SDL_SCANCODE_UNKNOWN, and are skipped.
        for (SDL_Scancode k : c.keys)
            if (k != SDL_SCANCODE_UNKNOWN) keys[k] = 1;
        // A fresh idle pad for each case, so nothing carries over from the one before.
        pad_source_state pad = pad_source_idle();
        host_keyboard_apply(keys, SDL_NUM_SCANCODES, pad);
        EXPECT_EQ(pad.buttons, c.buttons) << "first key " << c.keys[0];
        if (c.axis >= 0) {
            EXPECT_EQ(pad.stick[c.axis], c.stick) << "first key " << c.keys[0];
        }
    }
    // The table checks no pressures, so Q is pressed again on its own here.
    u8 keys[SDL_NUM_SCANCODES] = {};
    keys[SDL_SCANCODE_Q] = 1;
    pad_source_state pad = pad_source_idle();
    host_keyboard_apply(keys, SDL_NUM_SCANCODES, pad);
    EXPECT_EQ(pad.pressure[PAD_PRESS_L1], 255); // a full analog trigger
}

} // namespace
