// Angles are signed 16-bit, 65536 units to a turn (0x4000 a quarter turn);
// arithmetic on them wraps. Sines, cosines and tangents are table lookups
// without interpolation; the arc functions turn radians back into units,
// always rounding toward minus infinity.
#pragma once
#include "platform/types.h"

#include <bit>

constexpr f32 ANG_UNITS_PER_DEGREE = 182.04445f;
constexpr f32 ANG_UNITS_PER_RADIAN = 10430.378f; // 65536 / 2 pi in single precision

constexpr int ANG_QUARTER_ENTRIES = 16384;

// One quarter turn: {sine, cosine} of i * 2 pi / 65536, both non-negative.
extern f32 ang_sin_cos_table[ANG_QUARTER_ENTRIES][2];
// tan(i * 2 pi / 65536) for i = 0 .. 16383, then +infinity.
extern f32 ang_tan_table[ANG_QUARTER_ENTRIES + 1];

// Builds the tables (also done once at load, so the lookups work before it).
void math_init();

// Only the low 16 bits count. In the second and fourth quarters the pair is
// read swapped; the signs come from bits 15 of a and of a + 0x4000 and are set
// into the magnitude, so a zero with its sign set is -0.0.
inline void ang_sin_cos(s16 angle, f32* sine, f32* cosine) {
    u32 a = static_cast<u16>(angle);
    u32 i = a & 0x3fff;
    u32 swap = (a >> 14) & 1;
    u32 sine_sign = (a & 0x8000) << 16;
    u32 cosine_sign = ((a + 0x4000) & 0x8000) << 16;
    *sine = std::bit_cast<f32>(std::bit_cast<u32>(ang_sin_cos_table[i][swap]) | sine_sign);
    *cosine = std::bit_cast<f32>(std::bit_cast<u32>(ang_sin_cos_table[i][swap ^ 1]) | cosine_sign);
}

inline void ang_sin_cos_v(s16 angle, f32 out[2]) {
    ang_sin_cos(angle, &out[0], &out[1]);
}

inline f32 ang_sin(u16 angle) {
    u32 a = angle;
    u32 sign = (a & 0x8000) << 16;
    return std::bit_cast<f32>(std::bit_cast<u32>(ang_sin_cos_table[a & 0x3fff][(a >> 14) & 1]) |
                              sign);
}

// Repeats every half turn; a quarter turn gives -infinity.
f32 ang_tan(u16 angle);

s16 ang_atan(f32 x);
s16 ang_atan2(f32 y, f32 x);
// Out of [-1, 1]: the nearest end of the range (+-0x4000 for asin; 0 or a
// half turn for acos).
s16 ang_asin(f32 x);
s16 ang_acos(f32 x);

// x to the power n by repeated squaring; n < 0 gives the reciprocal.
f32 float_pow_int(f32 x, s32 n);
