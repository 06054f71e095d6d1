// The sound screen: stereo or mono, and the effects' volume. A change takes
// effect at once, and the choice's own sound is heard in it.
#include "core/mode/mode.h"
#include "frontend/settings.h"
#include "modules/option/option_menu.h"

namespace {

s32 output_get() {
    return settings_mono() ? 1 : 0;
}
void output_set(s32 v) {
    settings_set_mono(v == 1);
}
s32 effects_get() {
    return settings_effects_volume();
}
void effects_set(s32 v) {
    settings_set_effects_volume(v);
}

constexpr option_row sound_rows[] = {
    {OPT_TEXT_OUTPUT, 2, OPT_TEXT_STEREO, output_get, output_set, nullptr},
    {OPT_TEXT_EFFECTS_VOLUME, SETTINGS_EFFECTS_STEPS, -1, effects_get, effects_set, nullptr},
};
constexpr option_screen sound_screen = {OPT_TEXT_SOUND, sound_rows, 2, OPT_TEXT_SCREEN_HELP,
                                        nullptr};

} // namespace

void option_sound_init() {
    option_screen_open(&sound_screen, 0);
    sub_mode_request = SMD_OPTION_SOUND_MAIN;
}

void option_sound_main() {
    if (option_screen_tick()) option_back_to_menu();
}
