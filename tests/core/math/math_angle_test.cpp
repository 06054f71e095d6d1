/*
 * Checks the angle functions, which measure a full turn as 65536 units, so that 0x4000 is a
 * quarter turn and 16-bit overflow is simply the next turn. math_init fills the quarter-turn
 * tables, which are compared with the standard library. The sines, cosines, tangents and inverses
 * are then held to exact values, signed zeros included.
 */
#include "core/math/math_angle.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace {

TEST(AngleTables, EntriesAreTheRoundedFunctionValues) {
    math_init();
    const double step = 2.0 * 3.14159265358979323846 / 65536.0;
    for (int i = 0; i < ANG_QUARTER_ENTRIES; i++) {
        // 2^-23 is an absolute limit for sine and cosine. The tangent grows without bound towards
        // the quarter turn, so its error is measured as a ratio.
        const double bound = std::ldexp(1.0, -23);
        ASSERT_LE(std::fabs(ang_sin_cos_table[i][0] - std::sin(i * step)), bound) << i;
        ASSERT_LE(std::fabs(ang_sin_cos_table[i][1] - std::cos(i * step)), bound) << i;
        // tan(0) is 0, and the ratio below would be 0 / 0.
        if (i == 0) continue;
        ASSERT_LE(std::fabs(ang_tan_table[i] / std::tan(i * step) - 1.0), bound) << i;
    }
    EXPECT_EQ(ang_sin_cos_table[0][0], 0.0f);
    EXPECT_EQ(ang_sin_cos_table[0][1], 1.0f);
    EXPECT_EQ(ang_tan_table[0x2000], 1.0f);
    // One entry past the loop's range stands for the quarter turn itself.
    EXPECT_EQ(ang_tan_table[ANG_QUARTER_ENTRIES], INFINITY);
}

TEST(AngleSinCos, QuarterAnglesAndSignedZeros) {
    struct row {
        u16 angle;
        f32 sine, cosine;
    };
    const row rows[] = {
        {0x0000, 0.0f, 1.0f},
        {0x4000, 1.0f, -0.0f},
        {0x8000, -0.0f, -1.0f},
        {0xC000, -1.0f, 0.0f},
        {0x2000, 0.70710677f, 0.70710677f},
        {0xE000, -0.70710677f, 0.70710677f},
    };
    for (const row& r : rows) {
        f32 s, c;
        // The cast turns 0xC000 into -0x4000, the same direction.
        ang_sin_cos(static_cast<s16>(r.angle), &s, &c);
        EXPECT_EQ(s, r.sine) << std::hex << r.angle;
        EXPECT_EQ(c, r.cosine) << std::hex << r.angle;
        // -0.0f compares equal to 0.0f, so the sign needs a check of its own.
        EXPECT_EQ(std::signbit(s), std::signbit(r.sine)) << std::hex << r.angle;
        EXPECT_EQ(std::signbit(c), std::signbit(r.cosine)) << std::hex << r.angle;
        EXPECT_EQ(ang_sin(r.angle), s);
    }
}

TEST(AngleSinCos, EveryAngleAgreesWithTheShiftedSine) {
    // Callers take the cosine as the sine a quarter turn on.
    for (u32 a = 0; a < 0x10000; a++) {
        f32 s, c, v[2];
        ang_sin_cos(static_cast<s16>(a), &s, &c);
        ang_sin_cos_v(static_cast<s16>(a), v);
        // Comparing bits also tells the two zeros apart.
        ASSERT_EQ(std::bit_cast<u32>(s), std::bit_cast<u32>(ang_sin(static_cast<u16>(a)))) << a;
        // The cast wraps the sum: 0xF000 + 0x4000 becomes 0x3000.
        ASSERT_EQ(std::bit_cast<u32>(c), std::bit_cast<u32>(ang_sin(static_cast<u16>(a + 0x4000))))
            << a;
        ASSERT_EQ(std::bit_cast<u32>(v[0]), std::bit_cast<u32>(s));
        ASSERT_EQ(std::bit_cast<u32>(v[1]), std::bit_cast<u32>(c));
    }
}

TEST(AngleTan, QuarterTurnsAndPeriod) {
    // Both quarter turns give minus infinity, although the table's last entry is positive.
    EXPECT_EQ(ang_tan(0x4000), -INFINITY);
    EXPECT_EQ(ang_tan(0xC000), -INFINITY);
    EXPECT_EQ(ang_tan(0x2000), 1.0f);
    EXPECT_EQ(ang_tan(0x6000), -1.0f);
    // The tangent repeats every half turn: 0xA000 - 0x8000 is 0x2000.
    EXPECT_EQ(ang_tan(0xA000), ang_tan(0x2000));
    EXPECT_EQ(ang_tan(0x0000), 0.0f);
}

TEST(AngleArc, RoundsTowardMinusInfinity) {
    // A half turn is 32768, one more than an s16 holds, so it comes out as -32768 for either zero.
    EXPECT_EQ(ang_atan2(0.0f, -1.0f), -32768);
    EXPECT_EQ(ang_atan2(-0.0f, -1.0f), -32768);
    EXPECT_EQ(ang_atan2(1.0f, 0.0f), 16384);
    EXPECT_EQ(ang_atan2(-1.0f, 0.0f), -16384);
    EXPECT_EQ(ang_atan2(0.0f, 1.0f), 0);
    EXPECT_EQ(ang_atan(1.0f), 8192);
    EXPECT_EQ(ang_atan(-1.0f), -8192);
    // 0.00001 radians is about 0.1 units. Rounding down takes -0.1 to -1 and 0.1 to 0.
    EXPECT_EQ(ang_atan(-0.00001f), -1);
    EXPECT_EQ(ang_atan(0.00001f), 0);
    EXPECT_EQ(ang_atan(-0.0f), 0);
    EXPECT_EQ(ang_atan(NAN), 0);
}

TEST(AngleArc, SineAndCosineInverses) {
    struct row {
        f32 x;
        s16 asin, acos;
    };
    // Inputs beyond 1 or -1 behave like the limit itself. For 0.5 the angles are 5461.33 and
    // 10922.67 units, rounded down to 0x1555 and 0x2aaa.
    const row rows[] = {
        {2.0f, 0x4000, 0},        {-2.0f, -0x4000, -32768}, {1.0f, 0x4000, 0},
        {-1.0f, -0x4000, -32768}, {0.0f, 0, 0x4000},        {0.5f, 0x1555, 0x2aaa},
    };
    for (const row& r : rows) {
        EXPECT_EQ(ang_asin(r.x), r.asin) << r.x;
        EXPECT_EQ(ang_acos(r.x), r.acos) << r.x;
    }
}

TEST(FloatPowInt, SquaresAndReciprocals) {
    EXPECT_EQ(float_pow_int(2.0f, 10), 1024.0f);
    EXPECT_EQ(float_pow_int(2.0f, -2), 0.25f);
    EXPECT_EQ(float_pow_int(-2.0f, 3), -8.0f);
    EXPECT_EQ(float_pow_int(123.0f, 0), 1.0f);
    // A reciprocal of zero yields the largest float, not infinity.
    EXPECT_EQ(float_pow_int(0.0f, -1), FLT_MAX);
}

} // namespace
