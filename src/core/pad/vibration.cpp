/*
 * Requests gather in one pending slot per pad until vibration_main moves them into the running
 * state, drives the motors and counts the rumbles down. Keeping the two apart lets several callers
 * ask within one tick while the motor sees only the merged result. vibration_init clears both
 * arrays without touching a motor; vibration_dest switches the motors off as well.
 */
#include "core/pad/vibration.h"

#include "core/mode/event.h"
#include "core/mode/mode.h"
#include "core/pad/pad_emu.h"

#include <cstring>

u8 vibration_mask = 0xF;
vibration_slot vibration_req[PAD_COUNT];
vibration_slot vibration_state[PAD_COUNT];

namespace {

pad_hook_fn pad_hook;

bool is_stop(u8 type) {
    return type == VIBRATION_STOP || type == VIBRATION_STOP_HARD;
}

// Folds a new request into the one already pending this tick.
void merge(vibration_slot& p, u8 type, u16 ticks) {
    switch (p.type) {
    case VIBRATION_NONE:
        p = {type, ticks};
        break;
    case VIBRATION_RUMBLE:
        // A pending rumble of 30 ticks yields to one of 60 but holds against one of 20 or a soft
        // one. A stop changes the type alone, since vibration_main ignores the ticks of a stop.
        if (type == VIBRATION_RUMBLE && ticks > p.ticks)
            p = {type, ticks};
        else if (is_stop(type))
            p.type = type;
        break;
    case VIBRATION_RUMBLE_SOFT:
        // A plain rumble wins over a soft one even when it is shorter.
        if (type == VIBRATION_RUMBLE)
            p = {type, ticks};
        else if (type == VIBRATION_RUMBLE_SOFT && ticks <= p.ticks)
            p = {type, ticks};
        else if (is_stop(type))
            p.type = type;
        break;
    case VIBRATION_STOP_HARD:
        if (type == VIBRATION_STOP) p.type = type;
        break;
    default: // a pending stop, or a kind nobody knows, holds
        break;
    }
}

} // namespace

u8 vibration_get_mask() {
    return vibration_mask;
}
void vibration_set_mask(u8 mask) {
    vibration_mask = mask;
}

void vibration_request(s32 pad, u8 type, s32 duration) {
    if (event_get_state(EVENT_VIBRATION) != STAT_NORMAL || type == VIBRATION_NONE) return;
    if (pad < 0 || pad >= PAD_COUNT) return;
    // A negative duration would wrap into a rumble of many minutes.
    if (duration < 0 || duration > VIBRATION_MAX_TICKS) return;
    // Bit n stands for pad n. The mask is tested only here, so a rumble already under way runs on
    // after its bit is cleared.
    if (!(vibration_mask & (1u << pad))) return;
    if (is_stop(type)) duration = 0;
    merge(vibration_req[pad], type, static_cast<u16>(duration));
}

void vibration_init() {
    std::memset(vibration_req, 0, sizeof vibration_req);
    std::memset(vibration_state, 0, sizeof vibration_state);
}

void vibration_main() {
    // Pending requests and countdowns both stand still in this mode and resume once it is left.
    if (main_mode == MD_ADV) return;
    for (s32 n = 0; n < PAD_COUNT; ++n) {
        vibration_slot& req = vibration_req[n];
        if (req.type == VIBRATION_NONE) continue;
        vibration_slot& st = vibration_state[n];
        st.type = req.type;
        if (is_stop(req.type)) {
            st.ticks = 0;
        } else if (req.type == VIBRATION_RUMBLE || req.type == VIBRATION_RUMBLE_SOFT) {
            PadEmuStartMotor(n);
            st.ticks = req.ticks;
        }
        req = {};
    }
    // The motor stops when the countdown reaches 1, so a rumble of d ticks
    // lasts d - 2 ticks, and 0 or 1 keeps it going until a stop.
    for (s32 n = 0; n < PAD_COUNT; ++n) {
        vibration_slot& st = vibration_state[n];
        if (st.type == VIBRATION_STOP_HARD) {
            PadEmuStopMotor(n);
            st = {};
        } else if (st.type == VIBRATION_STOP) {
            PADStopMotor(n);
            st = {};
        } else if (st.ticks != 0 && --st.ticks == 1) {
            PADControlMotor(n, st.type == VIBRATION_RUMBLE ? PAD_MOTOR_STOP_HARD : PAD_MOTOR_STOP);
            st = {};
        }
    }
}

void vibration_dest() {
    const u32 off[PAD_COUNT] = {PAD_MOTOR_STOP_HARD, PAD_MOTOR_STOP_HARD, PAD_MOTOR_STOP_HARD,
                                PAD_MOTOR_STOP_HARD};
    // The motors go off first, because vibration_init wipes the countdowns that would have ended a
    // running rumble.
    PADSetAllMotors(off);
    vibration_init();
}

void pad_hook_set(pad_hook_fn hook) {
    pad_hook = hook;
}
pad_hook_fn pad_hook_get() {
    return pad_hook;
}
