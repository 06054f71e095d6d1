/*
 * Plays a pad from an array of held keys through two fixed tables, one for buttons and one for
 * stick axes. The same tables answer the controls chart's questions: which keys press a button or
 * move an axis, and which buttons a key name stands for. host_keyboard_apply keeps no state of its
 * own; the key-name lookups build their text in static buffers.
 */
#include "platform/host/host_keyboard.h"

#include <SDL.h>

namespace {

struct key_button {
    SDL_Scancode key;
    u16 bit;
    int pressure;     // -1 for buttons without one
    const char* name; // as the controls chart names it; null: left unnamed
};

constexpr key_button KEY_BUTTONS[] = {
    {SDL_SCANCODE_W, PAD_LIB_UP, PAD_PRESS_UP, "W"},
    {SDL_SCANCODE_S, PAD_LIB_DOWN, PAD_PRESS_DOWN, "S"},
    {SDL_SCANCODE_A, PAD_LIB_LEFT, PAD_PRESS_LEFT, "A"},
    {SDL_SCANCODE_D, PAD_LIB_RIGHT, PAD_PRESS_RIGHT, "D"},
    {SDL_SCANCODE_Z, PAD_LIB_CROSS, PAD_PRESS_CROSS, "Z"},
    {SDL_SCANCODE_SPACE, PAD_LIB_CROSS, PAD_PRESS_CROSS, "Space"},
    {SDL_SCANCODE_X, PAD_LIB_CIRCLE, PAD_PRESS_CIRCLE, "X"},
    {SDL_SCANCODE_C, PAD_LIB_SQUARE, PAD_PRESS_SQUARE, "C"},
    {SDL_SCANCODE_V, PAD_LIB_TRIANGLE, PAD_PRESS_TRIANGLE, "V"},
    {SDL_SCANCODE_Q, PAD_LIB_L1, PAD_PRESS_L1, "Q"},
    {SDL_SCANCODE_E, PAD_LIB_R1, PAD_PRESS_R1, "E"},
    {SDL_SCANCODE_F, PAD_LIB_L2, PAD_PRESS_L2, "F"},
    {SDL_SCANCODE_R, PAD_LIB_R2, PAD_PRESS_R2, "R"},
    {SDL_SCANCODE_RETURN, PAD_LIB_START, -1, "Return"},
    {SDL_SCANCODE_KP_ENTER, PAD_LIB_START, -1, nullptr},
    // A PC player reaches for Escape to pause, and again to play on.
    {SDL_SCANCODE_ESCAPE, PAD_LIB_START, -1, "Esc"},
    {SDL_SCANCODE_BACKSPACE, PAD_LIB_SELECT, -1, "Backspace"},
};

// Two keys per stick axis: towards 0 and towards 255.
struct key_axis {
    SDL_Scancode low;
    SDL_Scancode high;
    int axis;
};

constexpr key_axis KEY_AXES[] = {
    {SDL_SCANCODE_LEFT, SDL_SCANCODE_RIGHT, PAD_STICK_LX},
    {SDL_SCANCODE_UP, SDL_SCANCODE_DOWN, PAD_STICK_LY},
    {SDL_SCANCODE_J, SDL_SCANCODE_L, PAD_STICK_RX},
    {SDL_SCANCODE_I, SDL_SCANCODE_K, PAD_STICK_RY},
};

} // namespace

const char* host_keyboard_button_keys(u16 bit) {
    // Each button's keys joined once: "Z / Space", "Return / Esc".
    static char joined[16][40];
    // The text is built on the first call and stays put, so returned pointers remain valid.
    static bool made;
    if (!made) {
        made = true;
        for (int b = 0; b < 16; ++b) {
            char* out = joined[b];
            size_t n = 0;
            for (const key_button& k : KEY_BUTTONS) {
                if (k.bit != (1u << b) || !k.name) continue;
                // SDL_snprintf returns the length the full text needs: "Z" makes n 1 and " /
                // Space" makes it 9. On a cut n reaches the buffer size, and going on would make
                // the remaining size wrap.
                n += size_t(SDL_snprintf(out + n, sizeof joined[b] - n, "%s%s", n ? " / " : "",
                                         k.name));
                if (n >= sizeof joined[b]) break;
            }
        }
    }
    // Only a single bit matches; 0 or several bits together give an empty string.
    for (int b = 0; b < 16; ++b)
        if (bit == (1u << b)) return joined[b];
    return "";
}

const char* host_keyboard_axis_keys(int axis) {
    // One buffer per axis, so the text for one axis outlives a call for another.
    static char joined[PAD_STICK_COUNT][24];
    for (const key_axis& a : KEY_AXES) {
        if (a.axis != axis) continue;
        char* out = joined[axis];
        SDL_snprintf(out, sizeof joined[axis], "%s / %s", SDL_GetScancodeName(a.low),
                     SDL_GetScancodeName(a.high));
        return out;
    }
    return "";
}

u16 host_keyboard_named_buttons(const char* name) {
    u16 bits = 0;
    for (const key_button& k : KEY_BUTTONS)
        if (name && k.name && SDL_strcmp(k.name, name) == 0) bits |= k.bit;
    return bits;
}

// Adds to pad without clearing it, so what a gamepad put there stays unless a key overrides it.
void host_keyboard_apply(const u8* keys, int key_count, pad_source_state& pad) {
    auto held = [&](SDL_Scancode k) { return k < key_count && keys[k] != 0; };
    for (const key_button& b : KEY_BUTTONS) {
        if (!held(b.key)) continue;
        pad.buttons |= b.bit;
        if (b.pressure >= 0) pad.pressure[b.pressure] = 255;
    }
    bool half = held(SDL_SCANCODE_LSHIFT) || held(SDL_SCANCODE_RSHIFT);
    for (const key_axis& a : KEY_AXES) {
        // Opposite keys held together give 0 and leave the stick as it was.
        int dir = (held(a.high) ? 1 : 0) - (held(a.low) ? 1 : 0);
        // Shift halves the travel: 192 and 64 lie 64 either side of 128.
        if (dir > 0) pad.stick[a.axis] = half ? 192 : 255;
        if (dir < 0) pad.stick[a.axis] = half ? 64 : 0;
    }
}
