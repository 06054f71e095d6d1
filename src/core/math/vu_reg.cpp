/*
 * Keeps one working matrix, vu_mtx, and applies the shared mtxop formulas to it. Callers load it
 * from matrix A, matrix B or memory, or build it from a turn, translation or quaternion, then
 * change it, send points and directions through it and copy it back if they need it. Changes stay
 * in vu_mtx until a store function is called, so A and B do not follow it by themselves.
 */
#include "core/math/vu_reg.h"

#include "core/math/math_angle.h"
#include "core/math/math_mtx.h"
#include "core/math/math_mtx_ops.h"

// One global with no stack of its own: a function that loads it destroys what its caller had
// there, so store it first if it is needed again.
mtx vu_mtx;

void vu_mtx_a_load() {
    vu_mtx = mtx_a;
}
void vu_mtx_b_load() {
    vu_mtx = mtx_b;
}
void vu_mtx_load(const mtx* m) {
    vu_mtx = *m;
}
void vu_mtx_a_store() {
    mtx_a = vu_mtx;
}
void vu_mtx_store(mtx* m) {
    *m = vu_mtx;
}

void vu_set_translation(vec4 v) {
    // All four lanes are stored, so v.w replaces the row's w, unlike mtxop_set_translation, which
    // writes 1.
    row_store(vu_mtx[3], row_of(v));
}
vec4 vu_get_translation() {
    return vec4_of(row_load(vu_mtx[3]));
}
vec4 vu_get_row1() {
    return vec4_of(row_load(vu_mtx[1]));
}
vec4 vu_get_row2() {
    return vec4_of(row_load(vu_mtx[2]));
}
void vu_store_row1(vec4* out) {
    *out = vu_get_row1();
}

vec4 vu_tf_point(vec4 p) {
    row4 r = mtxop_tf_point(vu_mtx, p.x, p.y, p.z);
    // The translation is added whatever p.w is; p.w just passes through, so a radius kept there
    // survives.
    return vec4{r[0], r[1], r[2], p.w};
}
void vu_tf_point_to_vec3(vec4 p, vec3* out) {
    vec4 r = vu_tf_point(p);
    *out = vec3{r.x, r.y, r.z};
}
void vu_tf_point_to_qw(vec4 p, vec4* out) {
    *out = vu_tf_point(p);
}

vec4 vu_tf_vec(vec4 v) {
    row4 r = mtxop_tf_vec(vu_mtx, v.x, v.y, v.z);
    return vec4{r[0], r[1], r[2], v.w};
}
void vu_tf_vec_to_vec3(vec4 v, vec3* out) {
    vec4 r = vu_tf_vec(v);
    *out = vec3{r.x, r.y, r.z};
}
void vu_tf_vec_to_qw(vec4 v, vec4* out) {
    *out = vu_tf_vec(v);
}

vec4 vu_rigid_inv_tf_point_r(vec4 p) {
    // Subtracting row 3 and taking dots with rows 0-2 inverts the matrix only when those rows are
    // unit length and perpendicular. With a uniform scale of 2 the result comes out 4 times too
    // large.
    vec3 r = mtxop_rigid_inv_point(vu_mtx, p.x, p.y, p.z);
    return vec4{r.x, r.y, r.z, 0.0f};
}
void vu_rigid_inv_tf_point(vec4 p, vec3* out) {
    *out = mtxop_rigid_inv_point(vu_mtx, p.x, p.y, p.z);
}
vec4 vu_rigid_inv_tf_vec(vec4 v) {
    vec3 r = mtxop_rigid_inv_vec(vu_mtx, v.x, v.y, v.z);
    return vec4{r.x, r.y, r.z, 0.0f};
}
void vu_rigid_inv_tf_vec_to_vec3(vec4 v, vec3* out) {
    *out = mtxop_rigid_inv_vec(vu_mtx, v.x, v.y, v.z);
}
f32 vu_local_x_of_point(vec4 p) {
    return mtxop_rigid_inv_point(vu_mtx, p.x, p.y, p.z).x;
}

void vu_mtx_identity_rot() {
    // Row 3 is not touched, so the position survives.
    mtxop_identity_rot(vu_mtx);
}
void vu_mtx_from_translate(vec4 t) {
    mtxop_identity_rot(vu_mtx);
    mtxop_set_translation(vu_mtx, t.x, t.y, t.z);
}
void vu_mtx_from_translate_v(const vec3* t) {
    mtxop_identity_rot(vu_mtx);
    mtxop_set_translation(vu_mtx, t->x, t->y, t->z);
}
void vu_mtx_translate_q(vec4 v) {
    mtxop_translate(vu_mtx, v.x, v.y, v.z);
}
void vu_mtx_translate(f32 x, f32 y, f32 z) {
    mtxop_translate(vu_mtx, x, y, z);
}
void vu_mtx_translate_v(const vec3* v) {
    mtxop_translate(vu_mtx, v->x, v->y, v->z);
}
void vu_mtx_translate_neg_q(vec4 v) {
    mtxop_translate(vu_mtx, -v.x, -v.y, -v.z);
}
void vu_mtx_move_along_y(f32 d) {
    // Moves along the matrix's own y axis, so a scaled row 1 scales the distance too.
    row_store(vu_mtx[3], row_load(vu_mtx[3]) + row_splat(d) * row_load(vu_mtx[1]));
}
void vu_mtx_move_along_z(f32 d) {
    row_store(vu_mtx[3], row_load(vu_mtx[3]) + row_splat(d) * row_load(vu_mtx[2]));
}
void vu_mtx_add_translation(vec4 v) {
    // Added in the outer space, not along the matrix's own axes as vu_mtx_translate does. After a
    // quarter turn about y, x = 1 moves along +x here but along -z there. The 0 keeps the row's w.
    row_store(vu_mtx[3], row_load(vu_mtx[3]) + row4{v.x, v.y, v.z, 0.0f});
}
void vu_mtx_scale(f32 x, f32 y, f32 z) {
    // Row 3 stays as it is: a scale of 2 on a pure translation of (5, 0, 0) takes (1, 0, 0) to (7,
    // 0, 0).
    mtxop_scale(vu_mtx, x, y, z);
}
void vu_mtx_scale_uniform(f32 s) {
    mtxop_scale(vu_mtx, s, s, s);
}

void vu_mtx_from_rot_y_sc(vec4 sc) {
    mtxop_rot_y_sc(vu_mtx, sc.x, sc.y);
}
void vu_mtx_from_rot_z_sc(vec4 sc) {
    mtxop_rot_z_sc(vu_mtx, sc.x, sc.y);
}
void vu_mtx_rotate_x_sc(vec4 sc) {
    mtxop_rotate_x_sc(vu_mtx, sc.x, sc.y);
}
void vu_mtx_rotate_y_sc(vec4 sc) {
    mtxop_rotate_y_sc(vu_mtx, sc.x, sc.y);
}
void vu_mtx_rotate_z_sc(vec4 sc) {
    mtxop_rotate_z_sc(vu_mtx, sc.x, sc.y);
}

namespace {
// Sine in x and cosine in y, the order the _sc functions read.
vec4 packed_sin_cos(s16 angle) {
    vec4 sc{0.0f, 0.0f, 0.0f, 0.0f};
    ang_sin_cos(angle, &sc.x, &sc.y);
    return sc;
}
} // namespace

void vu_mtx_from_rot_y(s16 angle) {
    vu_mtx_from_rot_y_sc(packed_sin_cos(angle));
}
void vu_mtx_from_rot_z(s16 angle) {
    vu_mtx_from_rot_z_sc(packed_sin_cos(angle));
}
void vu_mtx_init_rot_y(s16 angle) {
    // The turn writes rows 0-2 alone, so the translation has to be cleared separately.
    vu_mtx_from_rot_y(angle);
    mtxop_set_translation(vu_mtx, 0.0f, 0.0f, 0.0f);
}
void vu_mtx_rotate_x(s16 angle) {
    vu_mtx_rotate_x_sc(packed_sin_cos(angle));
}
void vu_mtx_rotate_y(s16 angle) {
    vu_mtx_rotate_y_sc(packed_sin_cos(angle));
}
void vu_mtx_rotate_z(s16 angle) {
    vu_mtx_rotate_z_sc(packed_sin_cos(angle));
}

void vu_mtx_mul_right(const mtx* m) {
    // m acts first, then the old vu_mtx.
    mtxop_mul(vu_mtx, *m, vu_mtx);
}

void vu_mtx_from_quat(const quat* q) {
    mtxop_from_quat(vu_mtx, *q);
    mtxop_set_translation(vu_mtx, 0.0f, 0.0f, 0.0f);
}


bool vu_sphere_overlap(const void* ref_points, const vec3* ref_point, f32 bound_radius,
                       const vec4* sphere) {
    // ref_points is tested but not read; null counts as an overlap, before ref_point is used.
    if (ref_points == nullptr) return true;
    f32 dx = ref_point->x - sphere->x, dy = ref_point->y - sphere->y, dz = ref_point->z - sphere->z;
    f32 reach = bound_radius + sphere->w;
    // Comparing squares avoids a root, and touching counts: centres (3, 4, 0) apart with radii 2
    // and 3 give 25 - 25 = 0, so true. Squaring loses the sign of reach, so the radii must not be
    // negative.
    return dx * dx + dy * dy + dz * dz - reach * reach <= 0.0f;
}
