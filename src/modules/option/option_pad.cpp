// The controllers' screens: a menu of the controls chart and the vibration,
// the chart of what each control does on a controller's model (the keyboard
// plays controller 1, gamepads the others), and rumble on or off per
// controller, with a short rumble when it is turned on.
#include "core/mode/event.h"
#include "core/mode/mode.h"
#include "core/pad/pad.h"
#include "core/pad/pad_emu.h"
#include "core/pad/vibration.h"
#include "frontend/fe_sound.h"
#include "modules/option/option_menu.h"
#include "platform/host/host_input.h"
#include "platform/host/host_keyboard.h"
#include "screens/banner.h"
#include "screens/screen_menu_text.h"

namespace {

constexpr s32 TRY_RUMBLE_TICKS = 20;
constexpr s32 CHART_PADS = 4;

// The controllers' menu.
void open_chart() {
    option_screen_close();
    sub_mode_request = SMD_OPTION_PAD_MENU_INIT;
}
void open_vibration() {
    option_screen_close();
    sub_mode_request = SMD_OPTION_PAD_VIB_INIT;
}
constexpr option_row pad_menu_rows[] = {
    {OPT_TEXT_CONTROLS_CHART, 0, 0, nullptr, nullptr, open_chart},
    {OPT_TEXT_VIBRATION, 0, 0, nullptr, nullptr, open_vibration},
};
constexpr option_screen pad_menu_screen = {OPT_TEXT_CONTROLLERS, pad_menu_rows, 2,
                                           OPT_TEXT_MENU_HELP, nullptr};
s32 pad_menu_row;

// The vibration: one row a controller.
template <s32 Pad> s32 vib_get() {
    return (vibration_get_mask() >> Pad) & 1;
}
template <s32 Pad> void vib_set(s32 v) {
    const u8 bit = u8(1u << Pad);
    const u8 mask = vibration_get_mask();
    vibration_set_mask(v ? u8(mask | bit) : u8(mask & ~bit));
    // Felt on the controller just turned on.
    if (v) vibration_request(Pad, VIBRATION_RUMBLE, TRY_RUMBLE_TICKS);
}
constexpr option_row vib_rows[] = {
    {OPT_TEXT_PAD_1, 2, OPT_TEXT_OFF, vib_get<0>, vib_set<0>, nullptr},
    {OPT_TEXT_PAD_2, 2, OPT_TEXT_OFF, vib_get<1>, vib_set<1>, nullptr},
    {OPT_TEXT_PAD_3, 2, OPT_TEXT_OFF, vib_get<2>, vib_set<2>, nullptr},
    {OPT_TEXT_PAD_4, 2, OPT_TEXT_OFF, vib_get<3>, vib_set<3>, nullptr},
};
constexpr option_screen vib_screen = {OPT_TEXT_VIBRATION, vib_rows, 4, OPT_TEXT_SCREEN_HELP,
                                      nullptr};

// The chart: an action and the control that does it, on the keyboard or on
// a gamepad. A button's row names the keys and the gamepad button that press
// the game's button in the language shown (Japanese swaps A and B), taken
// from the input's own tables, so that the chart says what the keys do.
s32 chart_pad;
enum chart_stick : u8 { CHART_BUTTON, CHART_LEFT_STICK, CHART_RIGHT_STICK_Y };
struct chart_row {
    s32 action;
    chart_stick stick;
    u16 game_button; // a PAD_BTN_* bit when stick is CHART_BUTTON
};
constexpr chart_row chart[] = {
    {OPT_TEXT_CHART_TILT, CHART_LEFT_STICK, 0},
    {OPT_TEXT_CHART_CHOOSE, CHART_BUTTON, PAD_BTN_A},
    {OPT_TEXT_CHART_BACK, CHART_BUTTON, PAD_BTN_B},
    {OPT_TEXT_CHART_PAUSE, CHART_BUTTON, PAD_BTN_START},
    // The pause menu's View stage: the second stick up and down.
    {OPT_TEXT_CHART_ZOOM, CHART_RIGHT_STICK_Y, 0},
    // In play, the game's A.
    {OPT_TEXT_CHART_MAP, CHART_BUTTON, PAD_BTN_A},
};
constexpr s32 CHART_ROWS = s32(sizeof chart / sizeof chart[0]);

// The console button that presses a game button in a language; 0 for none.
u16 console_button_of(u16 game_button, s32 language) {
    for (u32 b = 0; b < 16; ++b)
        if (pad_game_buttons(u16(1u << b), language) & game_button) return u16(1u << b);
    return 0;
}

// The control that does a row's action on the keyboard or a gamepad in a
// language.
const char* chart_control(s32 row, bool keyboard, s32 language) {
    if (row < 0 || row >= CHART_ROWS) return "";
    const chart_row& r = chart[row];
    switch (r.stick) {
    case CHART_LEFT_STICK:
        return option_text_in(keyboard ? OPT_TEXT_ARROW_KEYS : OPT_TEXT_LEFT_STICK, language);
    case CHART_RIGHT_STICK_Y:
        return keyboard ? host_keyboard_axis_keys(PAD_STICK_RY)
                        : option_text_in(OPT_TEXT_RIGHT_STICK, language);
    case CHART_BUTTON:
        break;
    }
    const u16 console = console_button_of(r.game_button, language);
    return keyboard ? host_keyboard_button_keys(console) : host_gamepad_button_name(console);
}

// The chart's columns on the options' panel (560 wide, centred), the words
// kept 24 inside its edge.
constexpr f32 CHART_LEFT = 96.0f;
constexpr f32 CHART_CONTROL_LEFT = 380.0f;
constexpr f32 CHART_INNER_RIGHT = 320.0f + 280.0f - 24.0f;

void chart_draw(const sprite*, f32 top) {
    const bool keyboard = chart_pad == 0;
    const s32 language = banner_language();
    screen_say_centred_within(top - 20.0f, 0xffffff, option_text(OPT_TEXT_PAD_1 + chart_pad),
                              CHART_INNER_RIGHT - CHART_LEFT);
    screen_say_centred_within(
        top + 8.0f, 0x80c0ff,
        option_text(keyboard ? OPT_TEXT_CHART_KEYBOARD : OPT_TEXT_CHART_GAMEPAD),
        CHART_INNER_RIGHT - CHART_LEFT);
    for (s32 i = 0; i < CHART_ROWS; ++i) {
        const f32 y = top + 44.0f + 30.0f * f32(i);
        screen_say_within(CHART_LEFT, y, 0xffff00, option_text(chart[i].action),
                          CHART_CONTROL_LEFT - 12.0f - CHART_LEFT);
        screen_say_within(CHART_CONTROL_LEFT, y, 0xffffff,
                          chart_control(i, keyboard, language),
                          CHART_INNER_RIGHT - CHART_CONTROL_LEFT);
    }
}
constexpr option_screen chart_screen = {OPT_TEXT_CONTROLS_CHART, nullptr, 0, OPT_TEXT_CHART_HELP,
                                        chart_draw};

s32 chart_turn() {
    const u16 dirs = pad_merged_dirs.pressed;
    const u16 buttons = pad_merged.pressed;
    if ((dirs & PAD_DIR_LEFT) || (buttons & PAD_BTN_LEFT)) return -1;
    if ((dirs & PAD_DIR_RIGHT) || (buttons & PAD_BTN_RIGHT)) return 1;
    return 0;
}

void back_to_pad_menu() {
    option_screen_close();
    sub_mode_request = SMD_OPTION_PAD_INIT;
}

} // namespace

void option_pad_init() {
    // The rumble is carried out by its event, which the options start.
    if (event_get_state(EVENT_VIBRATION) == STAT_NULL) event_init(EVENT_VIBRATION);
    option_screen_open(&pad_menu_screen, pad_menu_row);
    sub_mode_request = SMD_OPTION_PAD_MAIN;
}

void option_pad_main() {
    pad_menu_row = option_menu.row;
    if (!option_screen_tick()) return;
    pad_menu_row = 0;
    option_back_to_menu();
}

void option_pad_menu_init() {
    chart_pad = 0;
    option_screen_open(&chart_screen, 0);
    sub_mode_request = SMD_OPTION_PAD_MENU_MAIN;
}

void option_pad_menu_main() {
    if (const s32 d = chart_turn()) {
        chart_pad = (chart_pad + d + CHART_PADS) % CHART_PADS;
        fe_sound_request(OPTION_SOUND_MOVE);
    }
    if (option_screen_tick()) back_to_pad_menu();
}

void option_pad_vib_init() {
    option_screen_open(&vib_screen, 0);
    sub_mode_request = SMD_OPTION_PAD_VIB_MAIN;
}

void option_pad_vib_main() {
    if (option_screen_tick()) back_to_pad_menu();
}
