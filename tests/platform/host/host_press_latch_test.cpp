// Presses that come and go between two reads: a key or gamepad button
// pressed and let go before the next tick's read still counts, for that one
// read only, and only on the gamepad that was pressed.
#include "platform/host/host_press_latch.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <vector>

namespace {

class PressLatch : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
        host_press_latch_start();
    }
    void TearDown() override {
        host_press_latch_stop();
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
    }
    static void key(Uint32 type, SDL_Scancode code, Uint8 repeat = 0) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.scancode = code;
        e.key.repeat = repeat;
        SDL_PushEvent(&e);
    }
    static void button(Uint32 type, SDL_JoystickID pad, Uint8 which) {
        SDL_Event e{};
        e.type = type;
        e.cbutton.which = pad;
        e.cbutton.button = which;
        SDL_PushEvent(&e);
    }
    static std::vector<Uint8> read() {
        std::vector<Uint8> keys(SDL_NUM_SCANCODES, 0);
        host_press_latch_keys(keys.data(), int(keys.size()));
        return keys;
    }
};

TEST_F(PressLatch, AKeyTappedBetweenTwoReadsCountsForOneRead) {
    key(SDL_KEYDOWN, SDL_SCANCODE_Z);
    key(SDL_KEYUP, SDL_SCANCODE_Z);
    key(SDL_KEYDOWN, SDL_SCANCODE_RETURN);
    key(SDL_KEYUP, SDL_SCANCODE_RETURN);
    std::vector<Uint8> keys = read();
    EXPECT_EQ(keys[SDL_SCANCODE_Z], 1);
    EXPECT_EQ(keys[SDL_SCANCODE_RETURN], 1);
    EXPECT_EQ(keys[SDL_SCANCODE_X], 0);
    keys = read();
    EXPECT_EQ(keys[SDL_SCANCODE_Z], 0);
    EXPECT_EQ(keys[SDL_SCANCODE_RETURN], 0);
    // A key's own repeats are not fresh presses.
    key(SDL_KEYDOWN, SDL_SCANCODE_Z, 1);
    EXPECT_EQ(read()[SDL_SCANCODE_Z], 0);
    // A read that cannot take them still forgets them.
    key(SDL_KEYDOWN, SDL_SCANCODE_Z);
    host_press_latch_keys(nullptr, 0);
    EXPECT_EQ(read()[SDL_SCANCODE_Z], 0);
}

TEST_F(PressLatch, AButtonTappedCountsOnItsOwnGamepadForOneRead) {
    button(SDL_CONTROLLERBUTTONDOWN, 7, SDL_CONTROLLER_BUTTON_A);
    button(SDL_CONTROLLERBUTTONUP, 7, SDL_CONTROLLER_BUTTON_A);
    button(SDL_CONTROLLERBUTTONDOWN, 7, SDL_CONTROLLER_BUTTON_START);
    button(SDL_CONTROLLERBUTTONDOWN, 9, SDL_CONTROLLER_BUTTON_B);
    EXPECT_EQ(host_press_latch_buttons(7),
              (1u << SDL_CONTROLLER_BUTTON_A) | (1u << SDL_CONTROLLER_BUTTON_START));
    EXPECT_EQ(host_press_latch_buttons(7), 0u);
    EXPECT_EQ(host_press_latch_buttons(8), 0u);
    EXPECT_EQ(host_press_latch_buttons(9), 1u << SDL_CONTROLLER_BUTTON_B);
    // More gamepads than the latch keeps: the oldest is forgotten, the rest
    // keep theirs.
    for (SDL_JoystickID pad = 100; pad < 109; ++pad)
        button(SDL_CONTROLLERBUTTONDOWN, pad, SDL_CONTROLLER_BUTTON_X);
    EXPECT_EQ(host_press_latch_buttons(100), 0u);
    for (SDL_JoystickID pad = 101; pad < 109; ++pad)
        EXPECT_EQ(host_press_latch_buttons(pad), 1u << SDL_CONTROLLER_BUTTON_X) << pad;
}

} // namespace
