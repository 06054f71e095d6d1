#include "core/math/math_angle.h"

#include "core/math/math_float.h"

#include <cmath>
#include <limits>

f32 ang_sin_cos_table[ANG_QUARTER_ENTRIES][2];
f32 ang_tan_table[ANG_QUARTER_ENTRIES + 1];

namespace {

struct tables_at_load {
    tables_at_load() { math_init(); }
} build_tables_at_load;

// The single-precision value of an arc function: evaluated in double and
// rounded once, so every host's maths library gives the same bits.
f32 single(f64 v) {
    return static_cast<f32>(v);
}

// Radians to units, rounding toward minus infinity: a negative angle is taken
// up by a whole turn before truncation, and the low 16 bits are kept.
s16 units_from_radians(f32 r) {
    f32 v = r * ANG_UNITS_PER_RADIAN;
    if (r < 0.0f) v = 65536.0f + v;
    return static_cast<s16>(static_cast<u16>(math_trunc_s32(v)));
}

} // namespace

void math_init() {
    const f64 step = 2.0 * 3.14159265358979323846 / 65536.0;
    for (int i = 0; i < ANG_QUARTER_ENTRIES; i++) {
        f64 a = i * step;
        ang_sin_cos_table[i][0] = single(std::sin(a));
        ang_sin_cos_table[i][1] = single(std::cos(a));
        ang_tan_table[i] = single(std::tan(a));
    }
    ang_tan_table[ANG_QUARTER_ENTRIES] = std::numeric_limits<f32>::infinity();
}

f32 ang_tan(u16 angle) {
    u32 i = angle & 0x3fff;
    if (angle & 0x4000) return -ang_tan_table[ANG_QUARTER_ENTRIES - i];
    return ang_tan_table[i];
}

s16 ang_atan(f32 x) {
    return units_from_radians(single(std::atan(static_cast<f64>(x))));
}

s16 ang_atan2(f32 y, f32 x) {
    return units_from_radians(single(std::atan2(static_cast<f64>(y), static_cast<f64>(x))));
}

s16 ang_asin(f32 x) {
    if (x > 1.0f) return 0x4000;
    if (x < -1.0f) return -0x4000;
    return ang_atan(math_div(x, std::sqrt(1.0f - x * x)));
}

s16 ang_acos(f32 x) {
    if (x > 1.0f) return 0;
    if (x < -1.0f) return -0x8000;
    return ang_atan2(std::sqrt(1.0f - x * x), x);
}

f32 float_pow_int(f32 x, s32 n) {
    if (n == 0) return 1.0f;
    u32 bits = n < 0 ? 0u - static_cast<u32>(n) : static_cast<u32>(n);
    f32 result = 1.0f;
    for (f32 square = x; bits != 0; bits >>= 1) {
        if (bits & 1) result *= square;
        square *= square;
    }
    return n < 0 ? math_div(1.0f, result) : result;
}
