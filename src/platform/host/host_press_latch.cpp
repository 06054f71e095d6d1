/*
 * Remembers key and gamepad button presses between polls, so that one released again before the
 * next poll still counts. An SDL event watch sets the marks; the two reading functions hand them
 * over and clear them. Both sides hold latch_lock while they touch the marks.
 */
#include "platform/host/host_press_latch.h"

#include <SDL.h>
#include <mutex>

namespace {

constexpr int LATCHED_PADS = 8; // gamepads remembered at once

struct button_latch {
    s32 id;
    u32 buttons;
};

// SDL may report events on a thread other than the game's.
std::mutex latch_lock;
bool watching;
u8 keys_pressed[SDL_NUM_SCANCODES];
button_latch pads_pressed[LATCHED_PADS];
int pads_used;

void latch_button(s32 id, int button) {
    // Keeps the shift inside 32 bits: button 3 sets mask 8.
    if (button < 0 || button >= 32) return;
    for (int i = 0; i < pads_used; ++i)
        if (pads_pressed[i].id == id) {
            pads_pressed[i].buttons |= 1u << button;
            return;
        }
    // More gamepads than rows: the oldest row goes.
    if (pads_used == LATCHED_PADS) {
        for (int i = 1; i < LATCHED_PADS; ++i)
            pads_pressed[i - 1] = pads_pressed[i];
        --pads_used;
    }
    pads_pressed[pads_used++] = {id, 1u << button};
}

int SDLCALL watch(void*, SDL_Event* e) {
    // A held key's repeats are left out, or it would be latched again after each read.
    if (e->type == SDL_KEYDOWN && !e->key.repeat) {
        const int code = e->key.keysym.scancode;
        if (code > 0 && code < SDL_NUM_SCANCODES) {
            std::lock_guard<std::mutex> hold(latch_lock);
            keys_pressed[code] = 1;
        }
    } else if (e->type == SDL_CONTROLLERBUTTONDOWN) {
        std::lock_guard<std::mutex> hold(latch_lock);
        latch_button(e->cbutton.which, e->cbutton.button);
    }
    return 1;
}

} // namespace

void host_press_latch_start() {
    if (watching) return;
    SDL_AddEventWatch(watch, nullptr);
    watching = true;
}

void host_press_latch_stop() {
    if (!watching) return;
    SDL_DelEventWatch(watch, nullptr);
    watching = false;
    // Cleared once the watch is gone, so a later start does not report old presses.
    std::lock_guard<std::mutex> hold(latch_lock);
    for (u8& k : keys_pressed)
        k = 0;
    pads_used = 0;
}

void host_press_latch_keys(u8* keys, int key_count) {
    std::lock_guard<std::mutex> hold(latch_lock);
    for (int code = 0; code < SDL_NUM_SCANCODES; ++code) {
        if (!keys_pressed[code]) continue;
        // A key beyond the caller's array is dropped, not kept for later.
        if (code < key_count) keys[code] = 1;
        keys_pressed[code] = 0;
    }
}

u32 host_press_latch_buttons(s32 joystick_id) {
    std::lock_guard<std::mutex> hold(latch_lock);
    for (int i = 0; i < pads_used; ++i)
        if (pads_pressed[i].id == joystick_id) {
            const u32 b = pads_pressed[i].buttons;
            // The last row fills the gap: with three rows, taking row 0 moves row 2 there and
            // leaves two.
            pads_pressed[i] = pads_pressed[--pads_used];
            return b;
        }
    return 0;
}
