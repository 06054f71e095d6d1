/*
 * Turns each pad's status into two records per call: one as PADRead delivers it, one with sticks
 * and triggers reshaped. Both go through the same edge step, which compares the new button word
 * with the one left by the previous call, so a second pad_read in the same tick would lose that
 * tick's edges. pad_init has to run first, because it starts the pad layer and clears that
 * history. The main stick gates are shared state, copied out and in as one block and used by the
 * next pad_read.
 */
#include "core/pad/pad.h"

#include "core/math/math_float.h"
#include "core/pad/pad_emu.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

pad_record pad_raw[PAD_COUNT];
pad_record pad_records[PAD_COUNT];
pad_record pad_shadow[PAD_COUNT];
pad_words pad_dirs[PAD_COUNT];
u32 pad_repeat_count[PAD_COUNT];
pad_words pad_merged;
pad_words pad_merged_dirs;
u8 pad_reset_combo;
u32 pad_free_mask;
s32 player_pad_map[PAD_COUNT];

// A typical main stick's gate; the player's own is restored from the save.
pad_gate_corner pad_stick_gate[PAD_COUNT][PAD_GATE_CORNERS] = {
    {{84, 0}, {59, 59}, {0, 84}, {-59, 59}, {-84, 0}, {-59, -59}, {0, -84}, {59, -59}},
    {{84, 0}, {59, 59}, {0, 84}, {-59, 59}, {-84, 0}, {-59, -59}, {0, -84}, {59, -59}},
    {{84, 0}, {59, 59}, {0, 84}, {-59, 59}, {-84, 0}, {-59, -59}, {0, -84}, {59, -59}},
    {{84, 0}, {59, 59}, {0, 84}, {-59, 59}, {-84, 0}, {-59, -59}, {0, -84}, {59, -59}},
};

namespace {

constexpr pad_gate_corner pad_substick_gate[PAD_GATE_CORNERS] = {
    {80, 0}, {56, 56}, {0, 80}, {-56, 56}, {-80, 0}, {-56, -56}, {0, -80}, {56, -56}};

// Every gate is stretched onto this octagon before the curve.
constexpr pad_gate_corner pad_stick_target[PAD_GATE_CORNERS] = {
    {105, 0}, {105, 105}, {0, 105}, {-105, 105}, {-105, 0}, {-105, -105}, {0, -105}, {105, -105}};

// Gentle near the centre for fine steering, steeper towards the rim.
constexpr u8 pad_stick_curve[] = {
    0,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  2,  2,  2,  2,  2,  2,  2,
    3,  3,  3,  3,  3,  4,  4,  4,  5,  5,  5,  6,  6,  6,  7,  7,  7,  8,  8,  9,
    9,  10, 10, 11, 11, 12, 12, 13, 14, 14, 15, 15, 16, 17, 17, 18, 19, 19, 20, 21,
    22, 22, 23, 24, 25, 25, 26, 27, 28, 29, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38,
    39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 54, 55, 56, 57, 58, 60};
static_assert(sizeof pad_stick_curve == 100);

// Looks up the magnitude and puts the sign back, so both directions match: -50 gives -15. Gate
// targets reach 105, past the table, so anything from 99 up gives 60.
s8 curve(int v) {
    int out = pad_stick_curve[std::min(std::abs(v), 99)];
    return static_cast<s8>(v < 0 ? -out : out);
}

// Triggers start after a little travel and reach 140 at full pressure.
u8 scale_trigger(u8 v) {
    // The first 16 units are dropped and travel stops at 180, so a raw 106 gives 70 and 196 or
    // more gives 140.
    f32 travel = static_cast<f32>(std::clamp(v - 16, 0, 180));
    return static_cast<u8>(travel * 0.7777778f);
}

// previous keeps the button word (and err, on the pad records); the edges
// follow from the new button word.
void take(pad_record& r, const pad_status& now, bool keep_err) {
    // The old word must be saved before current is overwritten. Going from 0x03 to 0x05 gives
    // pressed 0x04 and released 0x02.
    u16 old = r.current.button;
    r.previous.button = old;
    if (keep_err) r.previous.err = r.current.err;
    r.current = now;
    r.pressed.button = static_cast<u16>(now.button & ~old);
    r.released.button = static_cast<u16>(old & ~now.button);
}

// Lets pad_init run again to clear the records without reopening the ports.
bool pad_emu_started;

} // namespace

void pad_stick_map_gate(s8 stick[2], const pad_gate_corner gate[PAD_GATE_CORNERS]) {
    f32 sx = stick[0];
    f32 sy = stick[1];
    for (s32 k = 0; k < PAD_GATE_CORNERS; ++k) {
        const pad_gate_corner& p = gate[k];
        const pad_gate_corner& q = gate[(k + 1) % PAD_GATE_CORNERS];
        f32 det = static_cast<f32>(p.x * q.y - q.x * p.y);
        // det is a whole number, so this skips only zero: two corners in line with the centre span
        // no sector and would divide by zero.
        if (std::fabs(det) < 1.0f / 8388608.0f) continue;
        // stick = a * p + b * q
        f32 a = (q.y * sx - q.x * sy) / det;
        f32 b = (p.x * sy - p.y * sx) / det;
        // Both weights are non-negative only between the two corner directions. Readings beyond
        // the gate's edge still match, with a + b above 1, and curve caps them.
        if (a < 0 || b < 0) continue;
        // Gate and target corners pair up by index, so a gate must list its corners in the
        // target's order. With the default gate, {59, 59} becomes {105, 105} and ends as {60, 60}.
        const pad_gate_corner& tp = pad_stick_target[k];
        const pad_gate_corner& tq = pad_stick_target[(k + 1) % PAD_GATE_CORNERS];
        int x = math_trunc_s32(a * tp.x + b * tq.x);
        int y = math_trunc_s32(a * tp.y + b * tq.y);
        stick[0] = curve(x);
        stick[1] = curve(y);
        return;
    }
}

void pad_init() {
    if (!pad_emu_started) {
        PADInit();
        pad_emu_started = true;
    }
    // With the history zeroed, a button still held shows up as newly pressed on the next read. The
    // stick gates are left alone.
    std::memset(pad_raw, 0, sizeof pad_raw);
    std::memset(pad_records, 0, sizeof pad_records);
    std::memset(pad_shadow, 0, sizeof pad_shadow);
    std::memset(pad_dirs, 0, sizeof pad_dirs);
    std::memset(pad_repeat_count, 0, sizeof pad_repeat_count);
    std::fill(std::begin(player_pad_map), std::end(player_pad_map), -1);
}

void pad_read() {
    pad_status now[PAD_COUNT];
    PADRead(now);
    for (s32 n = 0; n < PAD_COUNT; ++n) {
        take(pad_raw[n], now[n], false);
        pad_status mapped = now[n];
        mapped.trigger_l = scale_trigger(mapped.trigger_l);
        mapped.trigger_r = scale_trigger(mapped.trigger_r);
        s8 stick[2] = {mapped.stick_x, mapped.stick_y};
        pad_stick_map_gate(stick, pad_stick_gate[n]);
        mapped.stick_x = stick[0];
        mapped.stick_y = stick[1];
        s8 substick[2] = {mapped.substick_x, mapped.substick_y};
        pad_stick_map_gate(substick, pad_substick_gate);
        mapped.substick_x = substick[0];
        mapped.substick_y = substick[1];
        take(pad_records[n], mapped, true);
    }
}

void pad_stick_gate_get(void* dst) {
    std::memcpy(dst, pad_stick_gate, PAD_STICK_GATE_BYTES);
}

void pad_stick_gate_set(const void* src) {
    std::memcpy(pad_stick_gate, src, PAD_STICK_GATE_BYTES);
}
