// Matrix builders and comparisons for the maths tests.
#pragma once
#include "core/math/math_types.h"

#include <gtest/gtest.h>

// Takes the matrix row by row. The translation t fills row 3, whose last lane is 1; the other rows
// end in 0.
inline mtx make_mtx(vec3 r0, vec3 r1, vec3 r2, vec3 t) {
    mtx m;
    const vec3 rows[4] = {r0, r1, r2, t};
    for (int i = 0; i < 4; i++) {
        m[i][0] = rows[i].x;
        m[i][1] = rows[i].y;
        m[i][2] = rows[i].z;
        m[i][3] = i == 3 ? 1.0f : 0.0f;
    }
    return m;
}

// Exact equality of all 16 values (-0.0 equals 0.0).
inline bool same_values(const mtx& a, const mtx& b) {
    // A NaN lane makes the result false, even when a matrix is compared with itself.
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            if (!(a[i][j] == b[i][j])) return false;
    return true;
}

// Reports each differing lane with its position and does not stop at the first one.
inline void expect_mtx_near(const mtx& actual, const mtx& expected, f32 tolerance) {
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            EXPECT_NEAR(actual[i][j], expected[i][j], tolerance) << "row " << i << " lane " << j;
}

// With tolerance 0 this demands equality, though -0.0 still matches 0.0.
inline void expect_vec3_near(const vec3& actual, const vec3& expected, f32 tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}
