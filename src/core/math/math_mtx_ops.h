// Operations on any matrix, shared by matrix A's library and the register
// matrix: one formula per operation, so both give the same bits.
#pragma once
#include "core/math/math_row.h"

inline void mtxop_identity_rot(mtx& m) {
    row_store(m[0], row4{1.0f, 0.0f, 0.0f, 0.0f});
    row_store(m[1], row4{0.0f, 1.0f, 0.0f, 0.0f});
    row_store(m[2], row4{0.0f, 0.0f, 1.0f, 0.0f});
}

inline void mtxop_set_translation(mtx& m, f32 x, f32 y, f32 z) {
    row_store(m[3], row4{x, y, z, 1.0f});
}

// Rows 0-2 of the elementary rotations, right-handed, sine s and cosine c.
inline void mtxop_rot_x_sc(mtx& m, f32 s, f32 c) {
    row_store(m[0], row4{1.0f, 0.0f, 0.0f, 0.0f});
    row_store(m[1], row4{0.0f, c, s, 0.0f});
    row_store(m[2], row4{0.0f, -s, c, 0.0f});
}
inline void mtxop_rot_y_sc(mtx& m, f32 s, f32 c) {
    row_store(m[0], row4{c, 0.0f, -s, 0.0f});
    row_store(m[1], row4{0.0f, 1.0f, 0.0f, 0.0f});
    row_store(m[2], row4{s, 0.0f, c, 0.0f});
}
inline void mtxop_rot_z_sc(mtx& m, f32 s, f32 c) {
    row_store(m[0], row4{c, s, 0.0f, 0.0f});
    row_store(m[1], row4{-s, c, 0.0f, 0.0f});
    row_store(m[2], row4{0.0f, 0.0f, 1.0f, 0.0f});
}

// Turns in the matrix's own frame (m = m o X).
inline void mtxop_rotate_x_sc(mtx& m, f32 s, f32 c) {
    row4 r1 = row_load(m[1]), r2 = row_load(m[2]);
    row_store(m[1], row_splat(c) * r1 + row_splat(s) * r2);
    row_store(m[2], row_splat(c) * r2 - row_splat(s) * r1);
}
inline void mtxop_rotate_y_sc(mtx& m, f32 s, f32 c) {
    row4 r0 = row_load(m[0]), r2 = row_load(m[2]);
    row_store(m[0], row_splat(c) * r0 - row_splat(s) * r2);
    row_store(m[2], row_splat(s) * r0 + row_splat(c) * r2);
}
inline void mtxop_rotate_z_sc(mtx& m, f32 s, f32 c) {
    row4 r0 = row_load(m[0]), r1 = row_load(m[1]);
    row_store(m[0], row_splat(c) * r0 + row_splat(s) * r1);
    row_store(m[1], row_splat(c) * r1 - row_splat(s) * r0);
}

inline void mtxop_translate(mtx& m, f32 x, f32 y, f32 z) {
    row_store(m[3],
              row_affine(row_load(m[3]), row_load(m[0]), row_load(m[1]), row_load(m[2]), x, y, z));
}

// Only the x, y and z lanes scale: w stays exactly as it was.
inline void mtxop_scale(mtx& m, f32 x, f32 y, f32 z) {
    row_store(m[0], row_load(m[0]) * row4{x, x, x, 1.0f});
    row_store(m[1], row_load(m[1]) * row4{y, y, y, 1.0f});
    row_store(m[2], row_load(m[2]) * row4{z, z, z, 1.0f});
}

// out = m1 o m2 (m2 acts first). m1 is read whole before any store and each
// row of m2 before its own row of out, so out may be either input.
inline void mtxop_mul(const mtx& m1, const mtx& m2, mtx& out) {
    row4 a0 = row_load(m1[0]), a1 = row_load(m1[1]), a2 = row_load(m1[2]), a3 = row_load(m1[3]);
    for (int i = 0; i < 3; i++) {
        f32 x = m2[i][0], y = m2[i][1], z = m2[i][2];
        row_store(out[i], row_linear(a0, a1, a2, x, y, z));
    }
    f32 x = m2[3][0], y = m2[3][1], z = m2[3][2];
    row_store(out[3], row_affine(a3, a0, a1, a2, x, y, z));
}

inline row4 mtxop_tf_point(const mtx& m, f32 x, f32 y, f32 z) {
    return row_affine(row_load(m[3]), row_load(m[0]), row_load(m[1]), row_load(m[2]), x, y, z);
}
inline row4 mtxop_tf_vec(const mtx& m, f32 x, f32 y, f32 z) {
    return row_linear(row_load(m[0]), row_load(m[1]), row_load(m[2]), x, y, z);
}

inline f32 mtxop_dot3(const f32* a, f32 x, f32 y, f32 z) {
    return a[0] * x + a[1] * y + a[2] * z;
}

// The direction (x, y, z) seen in the matrix's frame: dots with rows 0-2.
inline vec3 mtxop_rigid_inv_vec(const mtx& m, f32 x, f32 y, f32 z) {
    return vec3{mtxop_dot3(m[0], x, y, z), mtxop_dot3(m[1], x, y, z), mtxop_dot3(m[2], x, y, z)};
}
inline vec3 mtxop_rigid_inv_point(const mtx& m, f32 x, f32 y, f32 z) {
    return mtxop_rigid_inv_vec(m, x - m[3][0], y - m[3][1], z - m[3][2]);
}

// Rows 0-2 of the rotation q v q* (Hamilton), row-vector form; q is used as
// given, a unit quaternion is expected.
inline void mtxop_from_quat(mtx& m, const quat& q) {
    f32 x = q.x, y = q.y, z = q.z, w = q.w;
    row_store(m[0], row4{1.0f - 2.0f * y * y - 2.0f * z * z, 2.0f * x * y + 2.0f * z * w,
                         2.0f * x * z - 2.0f * y * w, 0.0f});
    row_store(m[1], row4{2.0f * x * y - 2.0f * z * w, 1.0f - 2.0f * x * x - 2.0f * z * z,
                         2.0f * y * z + 2.0f * x * w, 0.0f});
    row_store(m[2], row4{2.0f * x * z + 2.0f * y * w, 2.0f * y * z - 2.0f * x * w,
                         1.0f - 2.0f * x * x - 2.0f * y * y, 0.0f});
}
