/*
 * Builds, composes, saves and applies the shared current matrix A. Rows 0 to 2 hold its linear
 * part and row 3 its translation. The from functions replace A, the translate, scale, rotate and
 * mul functions compose onto it, and the tf functions carry points and directions through it. A, B
 * and the stack pointer are global state, so code that must keep A brackets its work with a push
 * and a pop.
 */
#include "core/math/math_mtx.h"

#include "core/math/math_angle.h"
#include "core/math/math_float.h"
#include "core/math/math_mtx_ops.h"
#include "core/math/math_vec.h"
#include "core/os/os.h"

#include <cstring>

mtx_lib_block mtx_lib;

namespace {

// The stack fits balanced use; a 33rd push or a pop of an empty stack would
// write or read outside it, so they stop the program instead.
[[noreturn, gnu::cold, gnu::noinline]] void mtx_stack_fault(const char* what) {
    OSPanic("math_mtx.cpp", __LINE__, "matrix stack %s (%d entries)\n", what,
            static_cast<int>(mtx_lib.stack_end - mtx_lib.stack_base));
}

// Constructing this object at load gives the stack its pointers. Until then all of them are null,
// and a push or a pop would stop the program as a stack fault.
struct lib_start {
    lib_start() { mtx_lib_init(); }
} lib_start_at_load;

} // namespace

void mtx_lib_init() {
    mtx_lib_init_stack(mtx_lib.mtx_stack, MTX_STACK_ENTRIES);
}

// The empty stack points one past its last entry because a push decrements before it stores.
// Calling this again forgets whatever was pushed. A must become the identity before it is copied
// to B.
void mtx_lib_init_stack(mtx* base, int entries) {
    mtx_lib.stack_base = base;
    mtx_lib.stack_end = base + entries;
    mtx_lib.stack_ptr = mtx_lib.stack_end;
    mtx_a_identity();
    mtx_a_to_mtx_b();
}

void mtx_identity(mtx* m) {
    mtxop_identity_rot(*m);
    mtxop_set_translation(*m, 0.0f, 0.0f, 0.0f);
}
void mtx_a_identity() {
    mtx_identity(&mtx_a);
}
void mtx_a_identity_rot() {
    mtxop_identity_rot(mtx_a);
}

void mtx_a_from_translate(f32 x, f32 y, f32 z) {
    mtxop_identity_rot(mtx_a);
    mtxop_set_translation(mtx_a, x, y, z);
}
void mtx_a_from_translate_v(const vec3* v) {
    mtx_a_from_translate(v->x, v->y, v->z);
}

void mtx_a_from_rot_x_sc(f32 s, f32 c) {
    mtxop_rot_x_sc(mtx_a, s, c);
    mtxop_set_translation(mtx_a, 0.0f, 0.0f, 0.0f);
}
void mtx_a_from_rot_y_sc(f32 s, f32 c) {
    mtxop_rot_y_sc(mtx_a, s, c);
    mtxop_set_translation(mtx_a, 0.0f, 0.0f, 0.0f);
}
void mtx_a_from_rot_z_sc(f32 s, f32 c) {
    mtxop_rot_z_sc(mtx_a, s, c);
    mtxop_set_translation(mtx_a, 0.0f, 0.0f, 0.0f);
}
void mtx_a_from_rot_x(s16 angle) {
    f32 s, c;
    ang_sin_cos(angle, &s, &c);
    mtx_a_from_rot_x_sc(s, c);
}
void mtx_a_from_rot_y(s16 angle) {
    f32 s, c;
    ang_sin_cos(angle, &s, &c);
    mtx_a_from_rot_y_sc(s, c);
}
void mtx_a_from_rot_z(s16 angle) {
    f32 s, c;
    ang_sin_cos(angle, &s, &c);
    mtx_a_from_rot_z_sc(s, c);
}

// Starts again from B, so what A held is lost, while B stays as it was for the next call.
void mtx_a_from_mtx_b_translate(f32 x, f32 y, f32 z) {
    mtx_a_from_mtx_b();
    mtxop_translate(mtx_a, x, y, z);
}
void mtx_a_from_mtx_b_translate_v(const vec3* v) {
    mtx_a_from_mtx_b_translate(v->x, v->y, v->z);
}

// Scales each axis row to unit length and leaves row 3 alone; the factor 1 keeps the fourth
// component. A row (0, 3, 4) gets k = 0.2 and becomes (0, 0.6, 0.8). A zero row gets k = FLT_MAX
// and stays zero.
void mtx_a_normalize_rows() {
    for (int i = 0; i < 3; i++) {
        f32* r = mtx_a[i];
        f32 k = math_rsqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
        row_store(r, row_load(r) * row4{k, k, k, 1.0f});
    }
}

void mtx_a_push() {
    if (mtx_lib.stack_ptr == mtx_lib.stack_base) mtx_stack_fault("overflow");
    *--mtx_lib.stack_ptr = mtx_a;
}
void mtx_a_pop() {
    if (mtx_lib.stack_ptr == mtx_lib.stack_end) mtx_stack_fault("underflow");
    mtx_a = *mtx_lib.stack_ptr++;
}
// Reloads A without taking the entry off, so one push can serve several restores. The entry still
// needs a pop at the end.
void mtx_a_peek() {
    if (mtx_lib.stack_ptr == mtx_lib.stack_end) mtx_stack_fault("underflow");
    mtx_a = *mtx_lib.stack_ptr;
}

void mtx_copy(const mtx* src, mtx* dst) {
    // memmove rather than memcpy, because source and destination may be the same matrix.
    std::memmove(dst, src, sizeof(mtx));
}
void mtx_a_to_mtx(mtx* m) {
    mtx_copy(&mtx_a, m);
}
void mtx_a_from_mtx(const mtx* m) {
    mtx_copy(m, &mtx_a);
}
void mtx_a_from_mtx_b() {
    mtx_copy(&mtx_b, &mtx_a);
}
void mtx_a_to_mtx_b() {
    mtx_copy(&mtx_a, &mtx_b);
}

void mtx_a_rot_to_mtx(mtx* m) {
    std::memmove(m, &mtx_a, 3 * sizeof mtx_a.m[0]);
    mtxop_set_translation(*m, 0.0f, 0.0f, 0.0f);
}
// Row 3 is not copied, so A takes the other matrix's orientation and keeps its own position.
void mtx_a_rot_from_mtx(const mtx* m) {
    std::memmove(&mtx_a, m, 3 * sizeof mtx_a.m[0]);
}

namespace {

vec3 row3_of(const f32* r) {
    return vec3{r[0], r[1], r[2]};
}

// Rows 0-2 already hold the inverse rotation; row 3 becomes -(t applied to them).
void finish_inverse_translation(f32 tx, f32 ty, f32 tz) {
    row4 t = -row_linear(row_load(mtx_a[0]), row_load(mtx_a[1]), row_load(mtx_a[2]), tx, ty, tz);
    // The sum carries the w of the three rows, not that of the translation, so A's own w is put
    // back before row 3 is overwritten.
    t[3] = mtx_a[3][3];
    row_store(mtx_a[3], t);
}

} // namespace

// General inverse, valid with scale and shear: the cross products of the rows become the columns
// of the inverse, divided by the determinant r0 . (r1 x r2). The old rows and translation are
// copied out first because the stores overwrite A. With rows of 2 on the diagonal and translation
// (4, 0, 0), c0 is (4, 0, 0), q is 1/8, row 0 becomes (0.5, 0, 0) and row 3 (-2, 0, 0). A zero
// determinant makes q the largest finite float, so zero cofactors stay zero instead of turning
// into NaN.
void mtx_a_invert() {
    vec3 r0 = row3_of(mtx_a[0]), r1 = row3_of(mtx_a[1]), r2 = row3_of(mtx_a[2]);
    vec3 c0 = vec3_cross(r1, r2), c1 = vec3_cross(r2, r0), c2 = vec3_cross(r0, r1);
    f32 q = math_div(1.0f, vec3_dot(r0, c0));
    f32 tx = mtx_a[3][0], ty = mtx_a[3][1], tz = mtx_a[3][2];
    row_store(mtx_a[0], row4{c0.x, c1.x, c2.x, 0.0f} * row_splat(q));
    row_store(mtx_a[1], row4{c0.y, c1.y, c2.y, 0.0f} * row_splat(q));
    row_store(mtx_a[2], row4{c0.z, c1.z, c2.z, 0.0f} * row_splat(q));
    finish_inverse_translation(tx, ty, tz);
}

// The transpose stands in for the inverse, which holds only for orthonormal rows: a scale of 2
// would stay 2 instead of becoming 0.5. All three new rows are gathered before the first store,
// since storing row 0 destroys elements that n1 and n2 need.
void mtx_a_rigid_invert() {
    mtx& a = mtx_a;
    row4 n0{a[0][0], a[1][0], a[2][0], 0.0f};
    row4 n1{a[0][1], a[1][1], a[2][1], 0.0f};
    row4 n2{a[0][2], a[1][2], a[2][2], 0.0f};
    row_store(a[0], n0);
    row_store(a[1], n1);
    row_store(a[2], n2);
    finish_inverse_translation(a[3][0], a[3][1], a[3][2]);
}

void mtx_mul(const mtx* m1, const mtx* m2, mtx* out) {
    mtxop_mul(*m1, *m2, *out);
}
// m acts before A here, in A's own frame; in mtx_a_mul_left it acts after A, in the outer frame.
void mtx_a_mul_right(const mtx* m) {
    mtxop_mul(mtx_a, *m, mtx_a);
}
void mtx_a_mul_quat(const quat* q) {
    // Starts uninitialised: the quaternion fills the rotation rows and the next call row 3, so
    // both must come before the product.
    mtx r;
    mtxop_from_quat(r, *q);
    mtxop_set_translation(r, 0.0f, 0.0f, 0.0f);
    mtxop_mul(mtx_a, r, mtx_a);
}
void mtx_a_mul_left(const mtx* m) {
    mtxop_mul(*m, mtx_a, mtx_a);
}

void mtx_a_translate(f32 x, f32 y, f32 z) {
    mtxop_translate(mtx_a, x, y, z);
}
void mtx_a_translate_v(const vec3* v) {
    mtxop_translate(mtx_a, v->x, v->y, v->z);
}
// Undoes a translate by the same amounts. To turn about a pivot, translate to it, rotate, then
// call this with the pivot.
void mtx_a_translate_neg(f32 x, f32 y, f32 z) {
    mtxop_translate(mtx_a, -x, -y, -z);
}
void mtx_a_translate_neg_v(const vec3* v) {
    mtxop_translate(mtx_a, -v->x, -v->y, -v->z);
}

// Factors other than 1 leave the rows without unit length, after which the rigid inverse functions
// no longer give the inverse; mtx_a_invert does.
void mtx_a_scale(f32 x, f32 y, f32 z) {
    mtxop_scale(mtx_a, x, y, z);
}
void mtx_a_scale_v(const vec3* v) {
    mtxop_scale(mtx_a, v->x, v->y, v->z);
}
void mtx_a_scale_uniform(f32 s) {
    mtxop_scale(mtx_a, s, s, s);
}

void mtx_a_rotate_x_sc(f32 s, f32 c) {
    mtxop_rotate_x_sc(mtx_a, s, c);
}
void mtx_a_rotate_y_sc(f32 s, f32 c) {
    mtxop_rotate_y_sc(mtx_a, s, c);
}
void mtx_a_rotate_z_sc(f32 s, f32 c) {
    mtxop_rotate_z_sc(mtx_a, s, c);
}
void mtx_a_rotate_x(s16 angle) {
    f32 s, c;
    ang_sin_cos(angle, &s, &c);
    mtxop_rotate_x_sc(mtx_a, s, c);
}
void mtx_a_rotate_y(s16 angle) {
    f32 s, c;
    ang_sin_cos(angle, &s, &c);
    mtxop_rotate_y_sc(mtx_a, s, c);
}
void mtx_a_rotate_z(s16 angle) {
    f32 s, c;
    ang_sin_cos(angle, &s, &c);
    mtxop_rotate_z_sc(mtx_a, s, c);
}

namespace {
void store3(vec3* out, row4 r) {
    *out = vec3{r[0], r[1], r[2]};
}
} // namespace

// The coordinates come by value, so the pointer forms built on this can write the result over
// their input.
void mtx_a_tf_point_xyz(vec3* out, f32 x, f32 y, f32 z) {
    store3(out, mtxop_tf_point(mtx_a, x, y, z));
}
void mtx_a_tf_vec_xyz(vec3* out, f32 x, f32 y, f32 z) {
    store3(out, mtxop_tf_vec(mtx_a, x, y, z));
}
void mtx_a_tf_point(const vec3* in, vec3* out) {
    mtx_a_tf_point_xyz(out, in->x, in->y, in->z);
}
void mtx_a_tf_vec(const vec3* in, vec3* out) {
    mtx_a_tf_vec_xyz(out, in->x, in->y, in->z);
}

void mtx_a_tf_point_q(const vec4* in, vec4* out) {
    *out = vec4_of(mtxop_tf_point(mtx_a, in->x, in->y, in->z));
}
void mtx_a_tf_points4(vec4* p0, vec4* p1, vec4* p2, vec4* p3) {
    mtx_a_tf_point_q(p0, p0);
    mtx_a_tf_point_q(p1, p1);
    mtx_a_tf_point_q(p2, p2);
    mtx_a_tf_point_q(p3, p3);
}
void mtx_a_tf_vec_q(const f32* in, f32* out) {
    row4 r = mtxop_tf_vec(mtx_a, in[0], in[1], in[2]);
    // The input's w is read before anything is stored, so in and out may be the same address.
    r[3] = in[3];
    row_store(out, r);
}

void mtx_a_rigid_inv_tf_point_xyz(vec3* out, f32 x, f32 y, f32 z) {
    *out = mtxop_rigid_inv_point(mtx_a, x, y, z);
}
void mtx_a_rigid_inv_tf_point(const vec3* p, vec3* out) {
    mtx_a_rigid_inv_tf_point_xyz(out, p->x, p->y, p->z);
}
// Takes the world origin through the inverse: the offset 0 - t is turned by the inverse rotation,
// which equals row 3 of the rigid inverse. With no rotation, a translation (1, 2, 3) gives (-1,
// -2, -3).
void mtx_a_rigid_inv_origin(vec3* out) {
    *out = mtxop_rigid_inv_vec(mtx_a, -mtx_a[3][0], -mtx_a[3][1], -mtx_a[3][2]);
}
void mtx_a_rigid_inv_tf_vec_xyz(vec3* out, f32 x, f32 y, f32 z) {
    *out = mtxop_rigid_inv_vec(mtx_a, x, y, z);
}
void mtx_a_rigid_inv_tf_vec(const vec3* v, vec3* out) {
    mtx_a_rigid_inv_tf_vec_xyz(out, v->x, v->y, v->z);
}
// w passes through unchanged, and the result is complete before out is written, so the two may
// coincide.
void mtx_a_rigid_inv_tf_vec_q(const vec4* in, vec4* out) {
    vec3 r = mtxop_rigid_inv_vec(mtx_a, in->x, in->y, in->z);
    *out = vec4{r.x, r.y, r.z, in->w};
}

void mtx_a_from_quat(const quat* q) {
    mtxop_from_quat(mtx_a, *q);
    mtxop_set_translation(mtx_a, 0.0f, 0.0f, 0.0f);
}
