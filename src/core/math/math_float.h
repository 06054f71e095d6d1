// Scalar rules shared by the maths library. The vector unit the game was
// tuned on has no infinities: a division by zero saturates. Normalising a zero
// vector or quaternion therefore leaves it zero (0 * FLT_MAX = 0) instead of
// spreading NaNs through a ball's state.
#pragma once
#include "platform/types.h"

#include <bit>
#include <cfloat>
#include <cmath>

// 2^-23: the library's threshold for "too small to divide by".
constexpr f32 MATH_EPSILON = 1.1920929e-7f;

// a / b; for b = ±0 the largest finite float with the quotient's sign.
inline f32 math_div(f32 a, f32 b) {
    if (b == 0.0f) {
        u32 sign = (std::bit_cast<u32>(a) ^ std::bit_cast<u32>(b)) & 0x80000000u;
        return std::bit_cast<f32>(std::bit_cast<u32>(FLT_MAX) | sign);
    }
    return a / b;
}

// a / sqrt(b): one reciprocal square root, saturating at b = 0.
inline f32 math_div_sqrt(f32 a, f32 b) {
    return math_div(a, std::sqrt(b));
}

inline f32 math_rsqrt(f32 x) {
    return math_div_sqrt(1.0f, x);
}

// Truncation toward zero that saturates instead of overflowing: inputs come
// from callers' physics and must never be undefined behaviour.
inline s32 math_trunc_s32(f32 v) {
    if (!(v > -2147483648.0f)) return v != v ? 0 : INT32_MIN;
    if (v >= 2147483648.0f) return INT32_MAX;
    return static_cast<s32>(v);
}

// The same, held to [lo, hi]: for numbers stored in narrower fixed-point
// fields, which keep their extreme value instead of wrapping.
inline s32 math_trunc_clamp(f32 v, s32 lo, s32 hi) {
    const s32 t = math_trunc_s32(v);
    return t < lo ? lo : t > hi ? hi : t;
}
