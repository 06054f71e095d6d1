// The bowling hall: flexible pipes hang from the scenery as chains of point
// masses on rigid links. Gravity pulls them, the links keep their lengths,
// the middle and the end joints bounce off the stage, and for the first
// seconds each pipe end recoils and spits puffs.
#include "background/bg_skin.h"
#include "background/bg_worlds.h"
#include "effect/effect.h"
#include "core/math/math_mtx.h"
#include "core/math/math_quat.h"
#include "core/math/math_vec.h"
#include "core/memory/alloc.h"
#include "core/os/game_rand.h"
#include "core/os/os.h"
#include "render/gx_state.h"
#include "render/light.h"
#include "render/model_disp.h"
#include "render/qedisp.h"
#include "render/qeload_format.h"
#include "stage/stage_probe.h"
#include "stage/stcoli_format.h"
#include "world/view_frustum.h"

#include <cmath>
#include <cstring>

// Simulates hanging pipes in the local frame of each pipe object and bends the skinned models to
// match. bg_bow2_au_init builds a joint array per pipe from the model's rest matrices and parent
// table. bow2_chain_update then applies gravity, damping, recoil, link lengths and stage contact
// to one joint after another, each step using what the one before left behind. Drawing turns the
// joints back into bone matrices through bow2_bone_matrices. The joint arrays live on the
// background heap and are freed by bg_bow2_au_exit; a pipe with joint_count 0 is not simulated and
// is drawn in its rest pose.
static_assert(sizeof(bg_bow2_work) <= 388);

bg_bow2_work* bg_bow2_work_of() {
    return bg_type == 41 && bg_state.work ? static_cast<bg_bow2_work*>(bg_state.work) : nullptr;
}

namespace {

vec3 bow2_sub(const vec3& a, const vec3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
vec3 bow2_add(const vec3& a, const vec3& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
vec3 bow2_mul(const vec3& a, f32 s) {
    return {a.x * s, a.y * s, a.z * s};
}
f32 bow2_len(const vec3& v) {
    return std::sqrt(vec3_dot(v, v));
}
// The unit vector of v; a zero v keeps `keep`.
vec3 bow2_unit_or(const vec3& v, const vec3& keep) {
    const f32 l = bow2_len(v);
    return l > 0.0f ? bow2_mul(v, 1.0f / l) : keep;
}

// Up to 16 pipes are taken; further matches are ignored.
u8 bow2_object_cb(s32, bg_object* o) {
    bg_bow2_work* w = bg_bow2_work_of();
    if (w && w->pipe_count < 16) w->pipes[w->pipe_count++].object = o;
    return 1;
}
constexpr bg_name_row bow2_objects[] = {{0, "AUT_PIPE_"}, {0, nullptr}};

// Builds the chain in three passes: rest data from the bind matrices, then the parent and child
// links, then the flags that need finished links. The count and pointer are cleared first, so an
// early return leaves a pipe that the update and exit code pass over.
void bow2_joints_setup(bg_bow2_pipe& p) {
    p.joint_count = 0;
    p.joints = nullptr;
    const bg_object* o = p.object.get();
    gcmf_model* model = o ? o->model.get() : nullptr;
    const s32 n = model ? model->matrix_count : 0;
    if (n == 0) return;
    // The scratch list is asked for before the heap allocation, so running out of scratch leaves
    // nothing to free.
    mtx** list = bg_skin_scratch_list(n);
    if (!list) {
        OSReport("bg_bow2_au: %d joints do not fit the scratch\n", n);
        return;
    }
    auto* joints = static_cast<pipe_joint*>(heap_alloc_or_panic(
        bg_skin_heap(BackgroundHeap), u32(n) * sizeof(pipe_joint), "bg_bow2_au", 316));
    std::memset(joints, 0, u32(n) * sizeof(pipe_joint));
    p.joints = joints;
    p.joint_count = n;
    qedisp_copy_rest_matrices(model, list);
    for (s32 i = 0; i < n; ++i) {
        pipe_joint& j = joints[i];
        const mtx& bind = *list[i];
        j.position = {bind[3][0], bind[3][1], bind[3][2]};
        // Each joint starts as a root, which here means it is held in place. The flag is dropped
        // below once a parent at a real distance is found.
        j.flags = PIPE_JOINT_ROOT;
        mtx_copy(&bind, &j.rest_rotation);
        // Keeps just the turn; the position is stored separately and changes with the simulation.
        j.rest_rotation[3][0] = j.rest_rotation[3][1] = j.rest_rotation[3][2] = 0.0f;
    }
    s16 table[256];
    if (qedisp_get_skin_table(model, table)) {
        for (s32 k = 0; k < n; ++k) {
            if (table[k] < 0) continue;
            pipe_joint& j = joints[k];
            pipe_joint& parent = joints[table[k]];
            j.parent = &parent;
            const vec3 d = bow2_sub(j.position, parent.position);
            j.rest_parent_distance = bow2_len(d);
            j.rest_from_parent = bow2_unit_or(d, {0.0f, 0.0f, 0.0f});
            // A joint lying exactly on its parent has no link direction to swing about, so it
            // stays a root and does not move.
            if (j.rest_parent_distance > 0.0f) j.flags &= ~PIPE_JOINT_ROOT;
            // With several children the last one in table order is kept, so the pipe's bend
            // follows that branch.
            parent.child = &j;
            parent.rest_to_child = j.rest_from_parent;
            parent.rest_child_distance = j.rest_parent_distance;
        }
    }
    for (s32 i = 0; i < n; ++i) {
        pipe_joint& j = joints[i];
        if (!j.child) {
            j.flags |= PIPE_JOINT_END;
            continue;
        }
        if (j.rest_child_distance != 0.0f) continue;
        // Past children on top of each other to the first one apart; a ring
        // of them ends the walk after n steps.
        pipe_joint* c = j.child.get();
        // For a chain A, B, C with B on top of A, A skips B and takes C as its child, which gives
        // it a usable direction.
        for (s32 step = 0; c && c->rest_parent_distance == 0.0f && step < n; ++step)
            c = c->child.get();
        if (!c || c->rest_parent_distance == 0.0f) {
            j.child = nullptr;
            j.flags |= PIPE_JOINT_END;
            continue;
        }
        j.child = c;
        const vec3 d = bow2_sub(c->position, j.position);
        j.rest_child_distance = bow2_len(d);
        j.rest_to_child = bow2_unit_or(d, {0.0f, 0.0f, 0.0f});
        // The child found can lie at this joint's own position, for example when the chain doubles
        // back. There is no direction then either, so the joint is treated as an end.
        if (j.rest_child_distance == 0.0f) {
            j.child = nullptr;
            j.flags |= PIPE_JOINT_END;
        }
    }
    for (s32 i = 0; i < n; ++i) {
        pipe_joint& j = joints[i];
        j.direction = j.child ? j.rest_from_parent : j.rest_to_child;
        // Stage contact is tested for the ends and one middle joint, which keeps the number of
        // queries low. For 7 or 8 joints the middle one is index 4.
        if ((j.flags & PIPE_JOINT_END) || i == n - n / 2) j.flags |= PIPE_JOINT_COLLIDE;
    }
}

// Matrix A = the pipe object's place and turn (no scale).
void bow2_pipe_frame(const bg_object& o) {
    bg_skin_object_matrix(nullptr, o, false);
}

// Hangs the chain straight down. World down is brought into the pipe's frame first, since joint
// positions are local. Joints are placed in array order from the parent's current position, so a
// parent that comes earlier has already moved. The small random push is added to the velocity the
// joint already has, which keeps the pipes from moving in step.
void bow2_chain_reset(bg_bow2_pipe& p) {
    bow2_pipe_frame(*p.object.get());
    vec3 down;
    mtx_a_rigid_inv_tf_vec_xyz(&down, 0.0f, -1.0f, 0.0f);
    pipe_joint* joints = p.joints.get();
    for (s32 i = 0; i < p.joint_count; ++i) {
        pipe_joint& j = joints[i];
        if ((j.flags & PIPE_JOINT_ROOT) || !j.parent) continue;
        j.position = bow2_add(j.parent->position, bow2_mul(down, j.rest_parent_distance));
        j.velocity.x += 0.1f * (bg_world_rand() - 0.5f);
        j.velocity.y += 0.1f * (bg_world_rand() - 0.5f);
        j.velocity.z += 0.1f * (bg_world_rand() - 0.5f);
    }
}

// Takes a joint in the pipe's frame and emits the puff in world space. It overwrites matrix A,
// hence the frame passed in as a copy.
void bow2_spit_puff(const pipe_joint& j, const mtx& frame) {
    mtx_a_from_mtx(&frame);
    effect_entry d = {};
    d.kind = EFFECT_PIPE_PUFF;
    // Lasts 30 frames with a random 0 and 45 with a random 1.
    d.life = s32(60.0f * (0.5f + 0.25f * bg_world_rand()));
    vec3 pos, dir, vel;
    mtx_a_tf_point(&j.position, &pos);
    mtx_a_tf_vec(&j.direction, &dir);
    mtx_a_tf_vec(&j.velocity, &vel);
    d.pos = pos;
    // The puff leaves along the joint's direction and inherits half of the joint's own speed. The
    // scatter below is scaled by the resulting speed, so slow puffs spread less.
    vec3 v = bow2_add(bow2_mul(dir, 0.2f * (1.0f + 0.3f * bg_world_rand())), bow2_mul(vel, 0.5f));
    const f32 speed = bow2_len(v);
    v.x += 0.05f * speed * (bg_world_rand() - 0.5f);
    v.y += 0.05f * speed * (bg_world_rand() - 0.5f);
    v.z += 0.05f * speed * (bg_world_rand() - 0.5f);
    d.vel = v;
    effect_work& work = effect_work_of(&d);
    work.a.x = 0.5f * (1.0f + bg_world_rand());
    work.a.y = work.a.x * (1.0f + bg_world_rand()) / 30.0f;
    d.scale[0] = 1.0f;
    d.scale[1] = 1.2f;
    d.scale[2] = 1.4f;
    d.rot[2] = s16(s32(game_rand() & 0x7fff) - 32767);
    effect_create(&d);
}

// Works in world space, where the stage is, and goes back to the pipe's frame at the end. The
// rigid inverses are right only because bow2_pipe_frame leaves the scale out.
void bow2_stage_bounce(pipe_joint& j, const mtx& frame) {
    mtx_a_from_mtx(&frame);
    vec3 pos, vel;
    mtx_a_tf_point(&j.position, &pos);
    mtx_a_tf_vec(&j.velocity, &vel);
    stage_probe_result hit = {};
    if (!(stage_coli_sphere(&pos, &hit, nullptr) & 1)) return;
    // Loaded again so the inverse transforms below do not depend on what the stage query left in
    // matrix A.
    mtx_a_from_mtx(&frame);
    const vec3& n = hit.normal;
    // Distance from the contact plane along its normal. At 0.2 the joint is pushed out by 0.3, so
    // that it ends up 0.5 from the surface.
    const f32 s = vec3_dot(bow2_sub(pos, hit.point), n);
    if (s < 0.5f) {
        pos = bow2_sub(pos, bow2_mul(n, s - 0.5f));
        const f32 vn = vec3_dot(vel, n);
        // Just a velocity going into the surface is changed. Taking away 1.5 to 1.7 times the
        // inward part turns an inward speed of 1.0 into an outward 0.5 to 0.7, so bounces die
        // down.
        if (vn < 0.0f) vel = bow2_sub(vel, bow2_mul(n, vn * (1.5f + 0.2f * bg_world_rand())));
        mtx_a_rigid_inv_tf_point(&pos, &j.position);
        mtx_a_rigid_inv_tf_vec(&vel, &j.velocity);
    }
}

void bow2_chain_update(bg_bow2_pipe& p) {
    if (p.spit_countdown > 0) --p.spit_countdown;
    if (bg_story_scene()) {
        u8 hints[2] = {0, 0};
        bg_scene_status_bg_hook(hints);
        // The reset is handled before the freeze, so a frame asking for both leaves the pipe
        // hanging straight and then still. The reset also ends the spitting.
        if (hints[1]) {
            bow2_chain_reset(p);
            p.spit_countdown = 0;
        }
        if (hints[0]) return;
    }
    bow2_pipe_frame(*p.object.get());
    // The puff and bounce helpers load matrix A themselves, so the frame is kept here for them.
    mtx frame;
    mtx_a_to_mtx(&frame);
    vec3 g;
    // Gravity is turned into the pipe's frame once, because every joint velocity is stored there.
    mtx_a_rigid_inv_tf_vec_xyz(&g, 0.0f, -0.016f, 0.0f);
    pipe_joint* joints = p.joints.get();
    for (s32 i = 0; i < p.joint_count; ++i) {
        pipe_joint& j = joints[i];
        if (j.flags & PIPE_JOINT_ROOT) continue;
        pipe_joint* parent = j.parent.get();
        j.velocity = bow2_add(j.velocity, g);
        if (parent) {
            const vec3 d = bow2_unit_or(bow2_sub(j.position, parent->position), j.direction);
            // A joint bent against its parent is damped more.
            j.velocity = bow2_mul(j.velocity, 0.9f + 0.1f * 0.5f * (1.0f + vec3_dot(d, parent->direction)));
        }
        if ((j.flags & PIPE_JOINT_END) && p.spit_countdown > 0 && parent) {
            const vec3 d = bow2_unit_or(bow2_sub(j.position, parent->position), j.direction);
            // The recoil pushes the end back towards its parent and weakens as the countdown runs:
            // 0.128 at 180 frames left, 0.085 at 60. Even the weakest push is about four times
            // gravity, which makes the pipe thrash.
            j.velocity = bow2_add(j.velocity, bow2_mul(d, -0.064f * (1.0f + f32(p.spit_countdown) / 180.0f)));
            bow2_spit_puff(j, frame);
        }
        j.velocity = bow2_mul(j.velocity, 0.98f);
        j.position = bow2_add(j.position, j.velocity);
        if (parent) {
            const vec3 d = bow2_unit_or(bow2_sub(j.position, parent->position), j.direction);
            const vec3 target = bow2_add(parent->position, bow2_mul(d, j.rest_parent_distance));
            j.direction = d;
            const vec3 c = bow2_sub(target, j.position);
            // The link correction is also added to the velocity, and the parent gets the opposite.
            // With a rest length of 1.0 and a joint at 1.2, the joint gains 0.2 towards the parent
            // and the parent 0.2 towards the joint. A root takes up such pushes without moving,
            // since the loop skips it.
            j.velocity = bow2_add(j.velocity, c);
            parent->velocity = bow2_sub(parent->velocity, c);
            j.position = target;
        }
        // Comes after the link correction, so contact has the last word on the position. The link
        // may be off its length until the next frame; the drawing stretches the bone to cover
        // that.
        if (j.flags & PIPE_JOINT_COLLIDE) bow2_stage_bounce(j, frame);
    }
}

// Fills one matrix per joint, built in matrix A, so callers must save their own matrix first.
void bow2_bone_matrices(const bg_bow2_pipe& p, mtx* table) {
    const pipe_joint* joints = p.joints.get();
    for (s32 i = 0; i < p.joint_count; ++i) {
        const pipe_joint& j = joints[i];
        const pipe_joint* c = j.child.get();
        const bool end = (j.flags & PIPE_JOINT_END) || !c;
        vec3 d = {0.0f, 0.0f, 0.0f};
        f32 l = 0.0f;
        if (!end) {
            l = bow2_len(bow2_sub(c->position, j.position));
            d = bow2_unit_or(bow2_sub(c->position, j.position), j.rest_to_child);
        }
        if (!end && !(j.flags & PIPE_JOINT_ROOT)) {
            quat q;
            // The bone is turned by the rotation that takes its rest direction to the present one,
            // applied on top of its rest rotation. Ends and roots keep their rest rotation.
            quat_from_two_dirs(&q, &j.rest_to_child, &d);
            mtx_a_from_quat(&q);
            mtx_a_mul_right(&j.rest_rotation);
        } else {
            mtx_a_from_mtx(&j.rest_rotation);
        }
        // Stretches the bone along its x axis to reach the child: at a rest length of 2.0 and a
        // present distance of 2.2 the factor is 1.1. The test avoids dividing by zero.
        if (!end && j.rest_child_distance > 0.0f) mtx_a_scale(l / j.rest_child_distance, 1.0f, 1.0f);
        mtx_a_to_mtx(&table[i]);
        // Written after the copy so that the joint's simulated position replaces whatever
        // translation matrix A held.
        table[i][3][0] = j.position.x;
        table[i][3][1] = j.position.y;
        table[i][3][2] = j.position.z;
    }
}

} // namespace

void bg_bow2_au_init() {
    bg_default_init();
    bg_bow2_work* w = bg_bow2_work_of();
    if (!w) return;
    w->pipe_count = 0;
    bg_world_find_objects(bow2_objects, bow2_object_cb);
    for (s32 i = 0; i < w->pipe_count; ++i) {
        bow2_joints_setup(w->pipes[i]);
        // Between 60 and 180 frames of spitting, drawn separately for each pipe so that they do
        // not stop together.
        w->pipes[i].spit_countdown = s32(60.0f * (1.0f + 2.0f * bg_world_rand()));
    }
}

void bg_bow2_au_main() {
    bg_default_main();
    bg_bow2_work* w = bg_bow2_work_of();
    if (bg_is_paused() || !w) return;
    for (s32 i = 0; i < w->pipe_count; ++i)
        if (w->pipes[i].joint_count > 0) bow2_chain_update(w->pipes[i]);
}

void bg_bow2_au_draw() {
    bg_bow2_work* w = bg_bow2_work_of();
    if (w) {
        const u32 mask = bg_view_mask();
        light_group_load(bg_state.light_group_fg);
        for (s32 i = 0; i < w->pipe_count; ++i) {
            const bg_bow2_pipe& p = w->pipes[i];
            const bg_object* o = p.object.get();
            gcmf_model* model = o ? o->model.get() : nullptr;
            if (!model || !(o->flags & mask)) continue;
            bg_skin_object_matrix(&bg_world_flat_view(), *o);
            const vec3 centre = bg_model_centre(model);
            if (!view_point_visible_b(&centre, model->radius * o->scale[0])) continue;
            mtx* table = p.joint_count > 0 ? bg_skin_scratch_table(p.joint_count) : nullptr;
            mtx view;
            // Saved before the bone matrices are built, because that step overwrites matrix A.
            mtx_a_to_mtx(&view);
            if (table) {
                bow2_bone_matrices(p, table);
                qedisp_set_mesh_matrices(model, table);
            } else {
                // Without joints or scratch space the model still needs valid mesh matrices, so
                // the rest pose is used.
                qedisp_copy_rest_matrices(model, nullptr);
            }
            GXLoadPosMtxImm(&view, 0);
            GXLoadNrmMtxImm(&view, 0);
            model_draw(model);
        }
    }
    bg_default_draw();
}

void bg_bow2_au_exit() {
    bg_bow2_work* w = bg_bow2_work_of();
    if (!w) return;
    for (s32 i = 0; i < w->pipe_count; ++i) {
        bg_bow2_pipe& p = w->pipes[i];
        // Pointer and count are cleared after the free, so a second exit would find nothing left
        // to release.
        if (p.joints) OSFreeToHeap(bg_skin_heap(BackgroundHeap), p.joints.get());
        p.joints = nullptr;
        p.joint_count = 0;
    }
}
