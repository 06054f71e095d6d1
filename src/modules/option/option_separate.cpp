// The screen layout: the three-player competition's split layout (as the
// competition's own SCREEN LAYOUT sets it) and the widescreen picture, whose
// cameras take the 16:9 aspect at once.
#include "core/mode/mode.h"
#include "modules/option/option_menu.h"
#include "render/camera_select.h"

namespace {

constexpr s32 SPLIT_LAYOUTS = 4;

s32 layout_get() {
    return mode.split_layout < SPLIT_LAYOUTS ? mode.split_layout : 0;
}
void layout_set(s32 v) {
    mode.split_layout = u8(v);
}
s32 wide_get() {
    return mode.widescreen ? 1 : 0;
}
void wide_set(s32 v) {
    mode.widescreen = u32(v);
    camera_update_aspect();
}

constexpr option_row layout_rows[] = {
    {OPT_TEXT_THREE_PLAYERS, SPLIT_LAYOUTS, OPT_TEXT_LAYOUT_1, layout_get, layout_set, nullptr},
    {OPT_TEXT_WIDESCREEN, 2, OPT_TEXT_WIDE_OFF, wide_get, wide_set, nullptr},
};
constexpr option_screen layout_screen = {OPT_TEXT_LAYOUT, layout_rows, 2, OPT_TEXT_SCREEN_HELP,
                                         nullptr};

} // namespace

void option_separate_init() {
    option_screen_open(&layout_screen, 0);
    sub_mode_request = SMD_OPTION_SEPARATE_MAIN;
}

void option_separate_main() {
    if (option_screen_tick()) option_back_to_menu();
}
