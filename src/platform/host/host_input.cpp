/*
 * Turns SDL gamepads and the keyboard into the state of up to PAD_SOURCE_PADS pads.
 * host_input_start must succeed before reads return anything but default states; each read first
 * matches the open gamepads to what is plugged in, then samples them and lays the keyboard over
 * pad 0. Rumble requests are remembered per pad and sent again on each read, so a motor runs on
 * only while reads keep coming. Presses go through a latch, so a tap between two reads still
 * counts.
 */
#include "platform/host/host_input.h"

#include "platform/host/host_keyboard.h"
#include "platform/host/host_press_latch.h"

#include <SDL.h>
#include <cstdio>
#include <cstring>

namespace {

// controller is null for a free slot. id is SDL's instance id, which stays the same while device
// indexes shift as gamepads come and go.
struct gamepad {
    SDL_GameController* controller;
    SDL_JoystickID id;
};

struct motors {
    bool small_on;
    u8 large_speed;
};

// A rumble lasts this long unless refreshed, so a stalled game stops shaking.
constexpr Uint32 RUMBLE_MS = 1000;
// How far an analog trigger travels before it also counts as pressed.
constexpr Sint16 TRIGGER_PRESS = 8192;

bool started;
bool haptic_started;
bool keyboard_seen;
gamepad pads_in_use[PAD_SOURCE_PADS];
// Kept apart from the gamepad: close_pad leaves it alone, so a gamepad that takes over the slot
// picks up the requested rumble.
motors motor_state[PAD_SOURCE_PADS];

void send_rumble(int n) {
    SDL_GameController* gc = pads_in_use[n].controller;
    if (gc == nullptr) return;
    const motors& m = motor_state[n];
    // 257 stretches a byte over 16 bits: 255 * 257 = 65535, and 0 stays 0.
    Uint16 low = static_cast<Uint16>(m.large_speed * 257);
    Uint16 high = m.small_on ? 0xFFFF : 0;
    SDL_GameControllerRumble(gc, low, high, low || high ? RUMBLE_MS : 0);
}

void close_pad(int n) {
    if (pads_in_use[n].controller == nullptr) return;
    SDL_GameControllerRumble(pads_in_use[n].controller, 0, 0, 0);
    SDL_GameControllerClose(pads_in_use[n].controller);
    pads_in_use[n] = {};
}

bool in_use(SDL_JoystickID id) {
    for (const gamepad& g : pads_in_use)
        if (g.controller != nullptr && g.id == id) return true;
    return false;
}

// Drops gamepads that went away and gives new ones a free pad.
void follow_plugging() {
    SDL_GameControllerUpdate();
    // Unplugged gamepads go first, so their slots are free for the search below.
    for (int n = 0; n < PAD_SOURCE_PADS; ++n) {
        SDL_GameController* gc = pads_in_use[n].controller;
        if (gc != nullptr && !SDL_GameControllerGetAttached(gc)) close_pad(n);
    }
    int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i) {
        if (!SDL_IsGameController(i) || in_use(SDL_JoystickGetDeviceInstanceID(i))) continue;
        bool held[PAD_SOURCE_PADS];
        for (int n = 0; n < PAD_SOURCE_PADS; ++n)
            held[n] = pads_in_use[n].controller != nullptr;
        const int free = host_input_pad_for_new_gamepad(held);
        // No slot is left, so the remaining devices need no look.
        if (free < 0) return;
        SDL_GameController* gc = SDL_GameControllerOpen(i);
        if (gc == nullptr) continue;
        pads_in_use[free] = {gc, SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(gc))};
        SDL_GameControllerSetPlayerIndex(gc, free);
        send_rumble(free);
    }
}

struct button_map {
    SDL_GameControllerButton button;
    u16 bit;
    int pressure;
    const char* name; // as the controls chart names it
};

constexpr button_map GAMEPAD_BUTTONS[] = {
    {SDL_CONTROLLER_BUTTON_A, PAD_LIB_CROSS, PAD_PRESS_CROSS, "A"},
    {SDL_CONTROLLER_BUTTON_B, PAD_LIB_CIRCLE, PAD_PRESS_CIRCLE, "B"},
    {SDL_CONTROLLER_BUTTON_X, PAD_LIB_SQUARE, PAD_PRESS_SQUARE, "X"},
    {SDL_CONTROLLER_BUTTON_Y, PAD_LIB_TRIANGLE, PAD_PRESS_TRIANGLE, "Y"},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, PAD_LIB_L2, PAD_PRESS_L2, "LB"},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, PAD_LIB_R2, PAD_PRESS_R2, "RB"},
    {SDL_CONTROLLER_BUTTON_DPAD_UP, PAD_LIB_UP, PAD_PRESS_UP, "D-pad up"},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, PAD_LIB_DOWN, PAD_PRESS_DOWN, "D-pad down"},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, PAD_LIB_LEFT, PAD_PRESS_LEFT, "D-pad left"},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, PAD_LIB_RIGHT, PAD_PRESS_RIGHT, "D-pad right"},
    {SDL_CONTROLLER_BUTTON_START, PAD_LIB_START, -1, "Start"},
    {SDL_CONTROLLER_BUTTON_BACK, PAD_LIB_SELECT, -1, "Back"},
    {SDL_CONTROLLER_BUTTON_LEFTSTICK, PAD_LIB_L3, -1, "L3"},
    {SDL_CONTROLLER_BUTTON_RIGHTSTICK, PAD_LIB_R3, -1, "R3"},
};

struct axis_map {
    SDL_GameControllerAxis axis;
    int stick;
};

constexpr axis_map GAMEPAD_STICKS[] = {{SDL_CONTROLLER_AXIS_LEFTX, PAD_STICK_LX},
                                       {SDL_CONTROLLER_AXIS_LEFTY, PAD_STICK_LY},
                                       {SDL_CONTROLLER_AXIS_RIGHTX, PAD_STICK_RX},
                                       {SDL_CONTROLLER_AXIS_RIGHTY, PAD_STICK_RY}};

// The analog triggers play L1 and R1, whose pressures are the game's triggers.
struct trigger_map {
    SDL_GameControllerAxis axis;
    u16 bit;
    int pressure;
};

constexpr trigger_map GAMEPAD_TRIGGERS[] = {
    {SDL_CONTROLLER_AXIS_TRIGGERLEFT, PAD_LIB_L1, PAD_PRESS_L1},
    {SDL_CONTROLLER_AXIS_TRIGGERRIGHT, PAD_LIB_R1, PAD_PRESS_R1},
};

// latched: SDL's button bits pressed since the last read (a tap counts).
pad_source_state read_gamepad(SDL_GameController* gc, u32 latched) {
    pad_source_state s = pad_source_idle();
    for (const button_map& b : GAMEPAD_BUTTONS) {
        // A button counts when it is down now or its bit is set in latched, which catches one
        // already released.
        if (!SDL_GameControllerGetButton(gc, b.button) && !(latched >> b.button & 1)) continue;
        s.buttons |= b.bit;
        if (b.pressure >= 0) s.pressure[b.pressure] = 255;
    }
    // Maps -32768..32767 to 0..255: -32768 gives 0, a centred 0 gives 128 and 32767 gives 255.
    for (const axis_map& a : GAMEPAD_STICKS)
        s.stick[a.stick] = static_cast<u8>((SDL_GameControllerGetAxis(gc, a.axis) + 32768) >> 8);
    for (const trigger_map& t : GAMEPAD_TRIGGERS) {
        Sint16 v = SDL_GameControllerGetAxis(gc, t.axis);
        if (v <= 0) continue;
        // A full pull of 32767 gives 255. At 8192 the pressure is 63 and the button bit sets in; a
        // lighter pull gives pressure alone.
        s.pressure[t.pressure] = static_cast<u8>(v * 255 / 32767);
        if (v >= TRIGGER_PRESS) s.buttons |= t.bit;
    }
    return s;
}

// The keyboard belongs to the presenter's window: it plays pad 0 once a window
// has had the focus, and for as long as video runs.
bool keyboard_available() {
    // Once set, the flag survives a loss of focus; only video shutting down or host_input_stop
    // clears it.
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        keyboard_seen = false;
    else if (SDL_GetKeyboardFocus() != nullptr)
        keyboard_seen = true;
    return keyboard_seen;
}

} // namespace

const char* host_gamepad_button_name(u16 bit) {
    for (const button_map& b : GAMEPAD_BUTTONS)
        if (b.bit == bit) return b.name;
    return "";
}

// Compares case-sensitively and ORs the bits of every match; a null name gives 0.
u16 host_gamepad_named_buttons(const char* name) {
    u16 bits = 0;
    for (const button_map& b : GAMEPAD_BUTTONS)
        if (name && SDL_strcmp(b.name, name) == 0) bits |= b.bit;
    return bits;
}

bool host_input_start() {
    // A second start changes nothing, so starts are not counted and one stop ends them all.
    if (started) return true;
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK) != 0) {
        std::fprintf(stderr, "kovir: gamepads cannot be used: %s\n", SDL_GetError());
        return false;
    }
    // Gamepad rumble does not need the haptic subsystem; it is only a bonus.
    haptic_started = SDL_InitSubSystem(SDL_INIT_HAPTIC) == 0;
    host_press_latch_start();
    started = true;
    return true;
}

// Gamepads are closed while SDL's subsystem is still up, and haptic is quit only if it was
// started, since SDL counts each init.
void host_input_stop() {
    if (!started) return;
    for (int n = 0; n < PAD_SOURCE_PADS; ++n) {
        close_pad(n);
        motor_state[n] = {};
    }
    host_press_latch_stop();
    if (haptic_started) SDL_QuitSubSystem(SDL_INIT_HAPTIC);
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK);
    started = haptic_started = keyboard_seen = false;
}

void host_input_read(pad_source_state pads[PAD_SOURCE_PADS]) {
    for (int n = 0; n < PAD_SOURCE_PADS; ++n)
        pads[n] = pad_source_state{};
    if (!started) return;
    follow_plugging();
    for (int n = 0; n < PAD_SOURCE_PADS; ++n) {
        if (pads_in_use[n].controller == nullptr) continue;
        pads[n] =
            read_gamepad(pads_in_use[n].controller, host_press_latch_buttons(pads_in_use[n].id));
        // Refreshes the rumble before its RUMBLE_MS run out; a pad with both motors off needs no
        // call.
        if (motor_state[n].small_on || motor_state[n].large_speed) send_rumble(n);
    }
    if (keyboard_available()) {
        int count = 0;
        const Uint8* held = SDL_GetKeyboardState(&count);
        static Uint8 keys[SDL_NUM_SCANCODES];
        // SDL owns the array it returns, so the latch and the keyboard code work on a copy, cut to
        // the buffer's size.
        count = count < SDL_NUM_SCANCODES ? count : SDL_NUM_SCANCODES;
        std::memcpy(keys, held, size_t(count));
        host_press_latch_keys(keys, count);
        // A gamepad already on pad 0 keeps its state and the keyboard adds to it.
        if (!pads[0].connected) pads[0] = pad_source_idle();
        host_keyboard_apply(keys, count, pads[0]);
    } else {
        // Presses made while the keyboard is not ours are not kept for later.
        host_press_latch_keys(nullptr, 0);
    }
    // The game reads pads 1 to 3 only while pad 0 is in.
    for (int n = 1; n < PAD_SOURCE_PADS; ++n)
        if (pads[n].connected && !pads[0].connected) pads[0] = pad_source_idle();
}

// With no pad held the answer is 1, not 0; with 1 to 3 held it is 0.
int host_input_pad_for_new_gamepad(const bool held[PAD_SOURCE_PADS]) {
    for (int n = 1; n < PAD_SOURCE_PADS; ++n)
        if (!held[n]) return n;
    return held[0] ? -1 : 0;
}

void host_input_rumble(int pad, bool small_on, u8 large_speed) {
    if (pad < 0 || pad >= PAD_SOURCE_PADS) return;
    // Stored even before start or with no gamepad there, so follow_plugging can send it when one
    // arrives.
    motor_state[pad] = {small_on, large_speed};
    if (started) send_rumble(pad);
}
