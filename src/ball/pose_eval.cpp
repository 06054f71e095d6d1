// Evaluating a pose: each joint's curves on a track (or between two frames
// of track 0), the two-bone fit of chain ends, and the composition of the
// world matrices with a running blend.
#include "ball/pose.h"
#include "core/math/math_float.h"
#include "core/math/math_mtx.h"
#include "core/math/math_quat.h"
#include "core/math/math_vec.h"

namespace {

// Turns the curves of a pose into one world matrix per joint, in two passes. The first evaluates
// each joint from its parent's fresh matrix and hands chain ends to the two-bone fit; the second,
// pose_compose, places the joints again with the pose scale and a running blend. Both go in index
// order, so a parent must come before its children. mtx_a is the shared working matrix, which
// pose_update and pose_update_between save and restore. pose_update moves the clock last, so it
// shows the frame the track held on entry.
s16 degrees_to_angle(f32 degrees) {
    return s16(math_trunc_s32(degrees * 182.04445f));
}

vec3 mtx_translation(const mtx& m) {
    return vec3{m[3][0], m[3][1], m[3][2]};
}

void mtx_a_set_translation(const vec3& t) {
    mtx_a[3][0] = t.x;
    mtx_a[3][1] = t.y;
    mtx_a[3][2] = t.z;
}

f32& axis_of(vec3& v, u32 a) {
    return (&v.x)[a];
}

// Replaces each axis of v that has a curve in the slot group.
void apply_curves(const pose_joint* src, u32 kind, u32 track, f32 frame, vec3* v, bool* any) {
    for (u32 a = 0; a < 3; ++a) {
        u32 slot = pose_slot(kind, track, a);
        // An axis without a curve keeps the caller's default: the offset for translation, 0 for
        // rotation, 1 for scale.
        if (!src->key_count[slot]) continue;
        axis_of(*v, a) = curve_eval(src->key_count[slot], src->keys[slot], frame);
        if (any) *any = true;
    }
}

// Rotations do not commute, so the order z, y, x must stay. 90 degrees becomes 16384, a quarter of
// the 65536 steps of a full turn.
void mtx_a_rotate_zyx(const vec3& degrees) {
    mtx_a_rotate_z(degrees_to_angle(degrees.z));
    mtx_a_rotate_y(degrees_to_angle(degrees.y));
    mtx_a_rotate_x(degrees_to_angle(degrees.x));
}

// A non-end joint keeps its position relative to its parent; a chain end is
// placed by the fit.
void finish_joint(pose* p, u32 j) {
    pose_joint* pj = &p->joints[j];
    if (pj->flags & JOINT_CHAIN_END) {
        pose_joint_fit(p, j);
    } else if (pj->parent != JOINT_NO_PARENT) {
        // pos goes back to the parent's space because pose_compose applies it again once the
        // parent has its scale and blend. The parent's matrix holds no scale yet, so a rigid
        // inverse is enough.
        mtx_a_from_mtx(&p->joints[pj->parent].world);
        mtx_a_rigid_inv_tf_point(&pj->pos, &pj->pos);
    }
}

} // namespace

void pose_joint_eval(pose* p, u32 j, u32 track) {
    pose_joint* pj = &p->joints[j];
    vec3 parent_scale{1, 1, 1};
    if (pj->parent != JOINT_NO_PARENT) {
        const pose_joint* parent = &p->joints[pj->parent];
        mtx_a_from_mtx(&parent->world);
        parent_scale = parent->scale;
    } else {
        mtx_a_identity();
    }
    const motion_mirror* m = p->flags & POSE_MIRRORED ? pj->mirror : nullptr;
    const pose_joint* src = pj;
    if (m && !(m->flags & MIRROR_OWN_CURVES) && m->partner < p->joint_count) {
        src = &p->joints[m->partner];
    }
    f32 frame = p->track[track].frame;
    bool chain_end = pj->flags & JOINT_CHAIN_END;

    vec3 t = pj->offset;
    // A chain end's translation curves are world positions, so its offset is brought to world
    // space first and the result is not transformed again below.
    if (chain_end) mtx_a_tf_point(&pj->offset, &t);
    apply_curves(src, POSE_TRANSLATE, track, frame, &t, nullptr);
    if (m) {
        for (u32 a = 0; a < 3; ++a) {
            if (m->flags & (MIRROR_NEGATE_TX << a)) axis_of(t, a) = -axis_of(t, a);
        }
    }
    if (!chain_end) mtx_a_tf_point(&t, &t);
    mtx_a_set_translation(t);
    pj->pos = t;

    mtx_a_mul_right(&pj->bind_a);
    if (m) {
        // One step of 45 degrees is 8192 units: 2 gives 16384, and 4 wraps to -32768, the same
        // half turn.
        mtx_a_rotate_z(s16(m->rot_z * 8192));
        mtx_a_rotate_y(s16(m->rot_y * 8192));
        mtx_a_rotate_x(s16(m->rot_x * 8192));
    }

    vec3 r{0, 0, 0};
    bool rotated = false;
    apply_curves(src, POSE_ROTATE, track, frame, &r, &rotated);
    if (rotated) {
        if (m) {
            for (u32 a = 0; a < 3; ++a) {
                if (m->flags & (MIRROR_NEGATE_RX << a)) axis_of(r, a) = -axis_of(r, a);
            }
        }
        mtx_a_rotate_zyx(r);
    } else {
        // bind_b is used only when no axis has a rotation curve; with even one curve, the axes
        // without one are 0 degrees.
        mtx_a_mul_right(&pj->bind_b);
    }

    vec3 s{1, 1, 1};
    apply_curves(src, POSE_SCALE, track, frame, &s, nullptr);
    pj->scale = vec3{s.x * parent_scale.x, s.y * parent_scale.y, s.z * parent_scale.z};
    mtx_a_to_mtx(&pj->world);
    finish_joint(p, j);
}

void pose_joint_eval_between(pose* p, u32 j, f32 frame_a, f32 frame_b, f32 w) {
    pose_joint* pj = &p->joints[j];
    vec3 parent_scale{1, 1, 1};
    if (pj->parent != JOINT_NO_PARENT) {
        const pose_joint* parent = &p->joints[pj->parent];
        mtx_a_from_mtx(&parent->world);
        if (pj->flags & JOINT_NO_INHERIT) {
            // Hangs on the parent's position without its turn or scale.
            mtx_a_identity_rot();
        } else {
            parent_scale = parent->scale;
        }
    } else {
        mtx_a_identity();
    }
    bool chain_end = pj->flags & JOINT_CHAIN_END;

    vec3 base = pj->offset;
    if (chain_end) mtx_a_tf_point(&pj->offset, &base);
    vec3 ta = base, tb = base, t;
    apply_curves(pj, POSE_TRANSLATE, 0, frame_a, &ta, nullptr);
    apply_curves(pj, POSE_TRANSLATE, 0, frame_b, &tb, nullptr);
    vec_lerp(&ta, &tb, &t, w);
    if (!chain_end) mtx_a_tf_point(&t, &t);
    mtx_a_set_translation(t);
    pj->pos = t;

    mtx_a_mul_right(&pj->bind_a);
    vec3 ra{0, 0, 0}, rb{0, 0, 0}, r;
    bool rotated = false;
    apply_curves(pj, POSE_ROTATE, 0, frame_a, &ra, &rotated);
    apply_curves(pj, POSE_ROTATE, 0, frame_b, &rb, &rotated);
    if (rotated) {
        // Angles are blended as plain numbers: 10 and 50 at weight 0.25 give 20, with no wrap at
        // 360.
        vec_lerp(&ra, &rb, &r, w);
        if (p->flags & POSE_MIRRORED) {
            r.x = -r.x;
            r.y = -r.y;
        }
        mtx_a_rotate_zyx(r);
    } else {
        mtx_a_mul_right(&pj->bind_b);
    }

    vec3 sa{1, 1, 1}, sb{1, 1, 1}, s;
    apply_curves(pj, POSE_SCALE, 0, frame_a, &sa, nullptr);
    apply_curves(pj, POSE_SCALE, 0, frame_b, &sb, nullptr);
    vec_lerp(&sa, &sb, &s, w);
    pj->scale = vec3{s.x * parent_scale.x, s.y * parent_scale.y, s.z * parent_scale.z};
    mtx_a_to_mtx(&pj->world);
    finish_joint(p, j);
}

void mtx_a_aim_x(const vec3* d) {
    vec3 z{mtx_a[2][0], mtx_a[2][1], mtx_a[2][2]};
    // d must have unit length and not be parallel to the old Z, or the cross product has no
    // direction. With Z (0, 0, 1) and d (1, 0, 0), Y is (0, 1, 0) and Z comes back unchanged.
    vec3 y = vec3_cross(z, *d);
    vec_normalize_len(&y);
    vec3 nz = vec3_cross(*d, y);
    mtx_a[0][0] = d->x, mtx_a[0][1] = d->y, mtx_a[0][2] = d->z;
    mtx_a[1][0] = y.x, mtx_a[1][1] = y.y, mtx_a[1][2] = y.z;
    mtx_a[2][0] = nz.x, mtx_a[2][1] = nz.y, mtx_a[2][2] = nz.z;
}

void pose_joint_fit(pose* p, u32 end_index) {
    pose_joint* end = &p->joints[end_index];
    // A chain end without a parent has nothing to fit: it stays where its
    // own evaluation put it.
    if (end->parent == JOINT_NO_PARENT) return;
    u32 chain[2];
    u32 n = 0;
    u32 j = end->parent;
    while (!(p->joints[j].flags & JOINT_CHAIN_STOP) && n < 2 &&
           p->joints[j].parent != JOINT_NO_PARENT) {
        chain[n++] = j;
        j = p->joints[j].parent;
    }
    u32 stop = j;
    // A parent that is itself a stop or a root is aimed alone. With one joint collected, the stop
    // joint serves as the upper bone, unless the collected joint's bone has no length.
    if (n == 0) {
        chain[n++] = stop;
    } else if (n == 1 && p->joints[chain[0]].bone_length > MATH_EPSILON) {
        chain[n++] = stop;
    }

    mtx_a_from_mtx(&p->joints[stop].world);
    vec3 end_pos = mtx_translation(end->world);
    vec3 d{end_pos.x - mtx_a[3][0], end_pos.y - mtx_a[3][1], end_pos.z - mtx_a[3][2]};
    f32 dist = vec_normalize_len(&d);
    mtx_a_aim_x(&d);

    if (n == 1) {
        mtx_a_to_mtx(&p->joints[chain[0]].world);
    } else {
        pose_joint* mid = &p->joints[chain[0]];
        pose_joint* upper = &p->joints[chain[1]];
        // By the law of cosines, x is how far the middle joint lies along the line to the target
        // and h how far beside it. With a = b = 5 and dist 8, x = 64 / 16 = 4 and h = 3. At dist
        // 12, x would be 6, past a, so it is cut to 5 and the chain lies straight, short of the
        // target.
        f32 a = mid->bone_length, b = end->bone_length;
        // A target on the upper joint itself (dist 0) saturates x to a:
        // the chain lies straight.
        f32 x = math_div(a * a - b * b + dist * dist, 2 * dist);
        f32 h;
        if (x >= a) {
            x = a;
            h = 0;
        } else {
            f32 hh = a * a - x * x;
            h = std::sqrt(hh > 0 ? hh : 0);
        }
        if (!(mid->flags & JOINT_BEND_POSITIVE)) h = -h;
        vec3 o;
        mtx_a_tf_vec_xyz(&o, x, h, 0);
        vec3 up = mtx_translation(upper->world);
        // Taken before o is normalized, while it still has its full length.
        vec3 middle{up.x + o.x, up.y + o.y, up.z + o.z};
        vec_normalize_len(&o);
        mtx_a_aim_x(&o);
        mtx_a_to_mtx(&upper->world);
        vec3 e{end_pos.x - middle.x, end_pos.y - middle.y, end_pos.z - middle.z};
        vec_normalize_len(&e);
        mtx_a_aim_x(&e);
        mtx_a_set_translation(middle);
        mtx_a_to_mtx(&mid->world);
    }
    // The end goes one bone length along the last aimed X, not to the target itself, so the bone
    // keeps its length. The move needs the aimed rotation and therefore comes before that rotation
    // is cleared.
    mtx_a_translate(end->bone_length, 0, 0);
    if (end->flags & JOINT_NO_INHERIT) mtx_a_identity_rot();
    mtx_a_to_mtx(&end->world);
}

void pose_compose(pose* p) {
    f32 w;
    if (p->blend_elapsed < p->blend_length) {
        // The weight is taken before the count moves: a blend of 4 frames shows 0, 0.25, 0.5 and
        // 0.75, then 1 on the fifth call, which also ends the cross fade.
        w = p->blend_elapsed / p->blend_length;
        p->blend_elapsed += 1.0f;
    } else {
        p->blend_elapsed = 0;
        p->blend_length = 0;
        p->flags &= ~POSE_CROSS_FADE;
        w = 1.0f;
    }
    for (u32 j = 0; j < p->joint_count; ++j) {
        pose_joint* pj = &p->joints[j];
        vec3 t;
        if (j == 0) {
            const vec3& s = p->root_snapshot;
            t = vec3{s.x + w * (p->root_pos.x * p->scale.x - s.x),
                     s.y + w * (p->root_pos.y * p->scale.y - s.y),
                     s.z + w * (p->root_pos.z * p->scale.z - s.z)};
        } else {
            if (pj->parent != JOINT_NO_PARENT) {
                mtx_a_from_mtx(&p->joints[pj->parent].world);
            } else {
                mtx_a_identity();
            }
            if (pj->flags & (JOINT_CHAIN_END | JOINT_LENGTH_ALONG_X)) {
                t = vec3{pj->bone_length * p->scale.x, 0, 0};
                if (p->flags & POSE_BIND_TRANSLATION) t.x *= pj->length_scale;
            } else {
                t = p->flags & POSE_BIND_TRANSLATION ? pj->offset_copy : pj->pos;
            }
            mtx_a_tf_point(&t, &t);
        }
        mtx_a_from_mtx(&pj->world);
        // Multiplied in place, so the joints must be evaluated afresh before each call, or the
        // pose scale builds up.
        pj->scale =
            vec3{pj->scale.x * p->scale.x, pj->scale.y * p->scale.y, pj->scale.z * p->scale.z};
        if (w < 1.0f) {
            quat now, q;
            quat_from_mtx_a(&now);
            quat_nlerp(&q, &pj->snapshot, &now, w);
            mtx_a_from_quat(&q);
        }
        mtx_a_set_translation(t);
        mtx_a_scale(pj->scale.x, pj->scale.y, pj->scale.z);
        mtx_a_to_mtx(&pj->world);
    }
}

void pose_advance(pose* p) {
    pose_track_advance(&p->track[0], p->rate);
    if (p->flags & POSE_CROSS_FADE) pose_track_advance(&p->track[1], p->rate);
}

void pose_update(pose* p) {
    mtx_a_push();
    if (p->flags & POSE_CROSS_FADE) {
        // The old clip passes through the same joints first; only its rotations are kept, in
        // snapshot, before track 0 overwrites the rest.
        for (u32 j = 0; j < p->joint_count; ++j)
            pose_joint_eval(p, j, 1);
        for (u32 j = 0; j < p->joint_count; ++j) {
            mtx_a_from_mtx(&p->joints[j].world);
            quat_from_mtx_a(&p->joints[j].snapshot);
        }
    }
    for (u32 j = 0; j < p->joint_count; ++j)
        pose_joint_eval(p, j, 0);
    // Read before pose_compose, which overwrites joint 0's matrix.
    if (p->joint_count) p->root_pos = mtx_translation(p->joints[0].world);
    pose_compose(p);
    mtx_a_pop();
    // A pause stops the clock only; a running blend goes on, because pose_compose counts it.
    if (!(p->flags & POSE_PAUSED)) pose_advance(p);
    if (p->track[0].flags & TRACK_HELD) {
        p->flags |= POSE_HELD;
    } else {
        p->flags &= ~POSE_HELD;
    }
}

void pose_update_between(pose* p, f32 frame_a, f32 frame_b, f32 weight) {
    mtx_a_push();
    for (u32 j = 0; j < p->joint_count; ++j)
        pose_joint_eval_between(p, j, frame_a, frame_b, weight);
    if (p->joint_count) p->root_pos = mtx_translation(p->joints[0].world);
    // Neither track's clock is read or moved, but a running blend still goes one step further per
    // call.
    pose_compose(p);
    mtx_a_pop();
}
