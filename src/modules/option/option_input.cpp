// The options' screens read the pads alike (see option_input.h).
#include "modules/option/option_input.h"

#include "core/pad/pad.h"

// Reduces the merged pads' presses to a yes or no, where one button of the mask is enough, and to
// steps of -1, 0 or 1 built on that test.
bool option_pressed(u16 buttons) {
    return (pad_merged.pressed & buttons) != 0;
}

s32 option_moved() {
    // Up is tested first, so up and down pressed in the same tick give -1.
    if ((pad_merged_dirs.pressed & PAD_DIR_UP) || option_pressed(PAD_BTN_UP)) return -1;
    if ((pad_merged_dirs.pressed & PAD_DIR_DOWN) || option_pressed(PAD_BTN_DOWN)) return 1;
    return 0;
}

s32 option_sideways() {
    if ((pad_merged_dirs.pressed & PAD_DIR_LEFT) || option_pressed(PAD_BTN_LEFT)) return -1;
    if ((pad_merged_dirs.pressed & PAD_DIR_RIGHT) || option_pressed(PAD_BTN_RIGHT)) return 1;
    return 0;
}
