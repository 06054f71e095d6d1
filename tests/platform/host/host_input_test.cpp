// Which pad a gamepad takes when it is plugged in: the keyboard keeps pad 0,
// gamepads fill pads 1 to 3 in the order they come and only a fourth shares
// pad 0 with the keyboard.
#include "platform/host/host_input.h"

#include <gtest/gtest.h>

namespace {

TEST(HostInput, GamepadsTakePadsOneToThreeFirstAndPadZeroLast) {
    struct plug_case {
        bool held[PAD_SOURCE_PADS];
        int pad;
    };
    const plug_case cases[] = {
        {{false, false, false, false}, 1},
        {{false, true, false, false}, 2},
        {{false, true, true, false}, 3},
        {{false, false, true, true}, 1}, // pad 1's gamepad was pulled out
        {{false, true, true, true}, 0},
        {{true, true, true, true}, -1},
        {{true, false, false, false}, 1},
    };
    for (const plug_case& c : cases)
        EXPECT_EQ(host_input_pad_for_new_gamepad(c.held), c.pad)
            << c.held[0] << c.held[1] << c.held[2] << c.held[3];
}

} // namespace
