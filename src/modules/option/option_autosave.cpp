// The autosave screen: on, the game saves after every game without asking;
// off, the end-of-game save asks first and nothing is written as a run ends.
#include "core/mode/mode.h"
#include "frontend/settings.h"
#include "modules/option/option_menu.h"
#include "screens/screen_menu_text.h"

namespace {

s32 autosave_get() {
    return settings_autosave() ? 1 : 0;
}
void autosave_set(s32 v) {
    settings_set_autosave(v == 1);
}

void autosave_note_draw(const sprite*, f32 top) {
    screen_say_centred(
        top + 20.0f, 0xc0c0c0,
        option_text(settings_autosave() ? OPT_TEXT_AUTOSAVE_NOTE_ON : OPT_TEXT_AUTOSAVE_NOTE_OFF));
}

constexpr option_row autosave_rows[] = {
    {OPT_TEXT_AUTOSAVE, 2, OPT_TEXT_OFF, autosave_get, autosave_set, nullptr},
};
constexpr option_screen autosave_screen = {OPT_TEXT_AUTOSAVE, autosave_rows, 1,
                                           OPT_TEXT_SCREEN_HELP, autosave_note_draw};

} // namespace

void option_autosave_init() {
    option_screen_open(&autosave_screen, 0);
    sub_mode_request = SMD_OPTION_AUTOSAVE_MAIN;
}

void option_autosave_main() {
    if (option_screen_tick()) option_back_to_menu();
}
