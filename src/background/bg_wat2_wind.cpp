// The second water world's wind, sails and ropes. The wind blows along the
// ship, gusts sideways and up, and turns stormy once near the end of the
// floor. Sails are cloths of skinned-model joints that gravity pulls, the
// wind fills and the deck (their z = 0) holds; ropes are joint chains on
// springs with drag, kept within 2% of their rest lengths and twisting with
// their motion.
#include "background/bg_skin.h"
#include "background/bg_wat2.h"
#include "background/bg_worlds.h"
#include "core/math/math_angle.h"
#include "core/math/math_mtx.h"
#include "core/math/math_proj.h"
#include "core/math/math_quat.h"
#include "core/math/math_vec.h"
#include "core/memory/alloc.h"
#include "core/os/game_rand.h"
#include "core/os/os.h"
#include "render/gx_state.h"
#include "render/light.h"
#include "render/model_disp.h"
#include "render/ordering_table.h"
#include "render/qedisp.h"
#include "render/qeload_format.h"
#include "render/world_draw.h"
#include "stage/info.h"
#include "stage/stcoli_format.h"
#include "world/view_frustum.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Simulates cloth and rope skins as joints that live in their object's own frame, and draws them.
// Setup copies a model's rest matrices into a joint array and links the joints through the skin
// table. Each tick bg_wat2_wind_main works out the wind, leaves it in w->wind and steps the sails,
// and bg_wat2_rope_main steps the ropes with that stored wind. Drawing turns joints back into
// matrices in a scratch table, at once for ropes and through the ordering table for sails. Several
// helpers overwrite the global matrix A, so a matrix needed later is copied out first.
constexpr u32 WIND_NO_LAYERS = 0x80;
// Rope setup takes a rest length below this as no neighbour. Joints start zeroed, so an unlinked
// side has length 0 and falls under it.
constexpr f32 WIND_NO_LENGTH = 1.19209e-7f;
// Also the size of the local skin tables in both setups, so w2_rest_matrices must refuse larger
// skins before those tables are filled.
constexpr s32 WIND_SKIN_JOINTS_MAX = 256;

// One queued sail. The head has to stay the first member, because bg_wat2_sail_draw casts the
// ot_request pointer back to this type. The object and sail are held by pointer and must outlive
// the queue; the matrix is a copy, since matrix A has changed by the time the request is drawn.
struct wat2_sail_request {
    ot_request head;
    s32 light_group;
    ptr32<bg_object> object;
    ptr32<bg_wat2_skin> sail;
    u32 pad;
    mtx matrix;
};

vec3 w2_sub(const vec3& a, const vec3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
vec3 w2_add(const vec3& a, const vec3& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
vec3 w2_mul(const vec3& a, f32 s) {
    return {a.x * s, a.y * s, a.z * s};
}
f32 w2_len(const vec3& v) {
    return std::sqrt(vec3_dot(v, v));
}
// The unit vector of v, or `keep` for a zero (or broken) v.
vec3 w2_unit_or(const vec3& v, const vec3& keep) {
    // A NaN length fails the first test and an infinite one the second, so both give `keep`.
    const f32 l = w2_len(v);
    return l > 0.0f && std::isfinite(l) ? w2_mul(v, 1.0f / l) : keep;
}
vec3 w2_cross(const vec3& a, const vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
f32 w2_r() {
    return bg_world_rand();
}

// Matrix A = the object's rotations z, y, x.
void w2_object_rotation(const bg_object& o) {
    mtx_a_from_rot_z(o.rot[2]);
    mtx_a_rotate_y(o.rot[1]);
    mtx_a_rotate_x(o.rot[0]);
}

// A vector into the object's own frame (its rotation undone).
vec3 w2_into_object(const bg_object& o, const vec3& v) {
    w2_object_rotation(o);
    vec3 out;
    mtx_a_rigid_inv_tf_vec(&v, &out);
    return out;
}

// The skin's joint count and the rest matrices in the scratch, or 0.
s32 w2_rest_matrices(const bg_wat2_skin& skin, mtx*** list) {
    const bg_object* o = skin.object.get();
    gcmf_model* model = o ? o->model.get() : nullptr;
    const s32 n = model ? s32(model->matrix_count) : 0;
    // A result of 0 makes setup leave the skin without joints, and the step and draw loops pass
    // over such a skin.
    if (n <= 0 || n > WIND_SKIN_JOINTS_MAX) return 0;
    *list = bg_skin_scratch_list(n);
    if (!*list) return 0;
    qedisp_copy_rest_matrices(model, *list);
    return n;
}

// Row 3 holds the translation. It is cleared because drawing multiplies by this matrix for its
// turn alone and writes the joint's position in afterwards.
void w2_rest_rotation(const mtx& m, mtx* out) {
    mtx_copy(&m, out);
    (*out)[3][0] = (*out)[3][1] = (*out)[3][2] = 0.0f;
}

// The heap must be the one the setups allocate from. Clearing both fields makes a second call do
// nothing and keeps the step loops off the freed joints.
void w2_free(bg_wat2_skin& skin) {
    if (skin.joints) OSFreeToHeap(bg_skin_heap(BackgroundHeap), skin.joints.get());
    skin.joints = nullptr;
    skin.joint_count = 0;
}

// The skin's own matrices into the scratch, handed to its model.
mtx* w2_table(const bg_wat2_skin& skin) {
    return skin.joint_count > 0 ? bg_skin_scratch_table(s32(skin.joint_count)) : nullptr;
}

// Advances one sail joint by a tick, in the sail's frame. Bending forces and drag change the
// velocity, the joint moves, and then it is put back at its exact rest length from the parent. A
// joint without a parent returns at once, so it stays at its rest place and holds up the cloth
// below it. The step also writes to the parent's velocity.
void w2_sail_joint_step(bg_wat2_sail_joint& j, const vec3& wind) {
    bg_wat2_sail_joint* p = j.parent.get();
    if (!p) return;
    j.velocity.y -= 0.016f;
    const f32 l0 = j.rest_length;
    // Guards the division by l0 below. The force opposes the part of the segment's direction that
    // leans along the parent's side or facing, and the parent takes the opposite push. Dividing by
    // l0 makes short segments stiffer.
    if (l0 > 0.0f) {
        const vec3 d = w2_unit_or(w2_sub(j.position, p->position), p->facing);
        const vec3 f = w2_mul(w2_add(w2_mul(p->side, -0.03f * vec3_dot(d, p->side)),
                                     w2_mul(p->facing, -0.01f * vec3_dot(d, p->facing))),
                              1.0f / l0);
        j.velocity = w2_add(j.velocity, f);
        p->velocity = w2_sub(p->velocity, f);
    }
    // Drag toward the wind, strongest across the cloth.
    s16 pitch = 0, yaw = 0;
    // Velocity and wind are both turned through the same matrix, eased together axis by axis and
    // turned back by its inverse. The z axis takes 6% of the difference and the others 0.1%, so
    // from rest a wind of 1 adds 0.06 along z but 0.001 along x.
    mtx_to_angles(&j.facing, &pitch, &yaw);
    mtx_a_from_rot_y(yaw);
    mtx_a_rotate_x(pitch);
    vec3 t, u;
    mtx_a_tf_vec(&j.velocity, &t);
    mtx_a_tf_vec(&wind, &u);
    t.x += 0.001f * (u.x - t.x);
    t.y += 0.001f * (u.y - t.y);
    t.z += 0.06f * (u.z - t.z);
    mtx_a_rigid_inv_tf_vec(&t, &j.velocity);
    j.position = w2_add(j.position, j.velocity);
    // The deck stops the joint and returns 80% of its speed: a z velocity of -0.5 becomes 0.4. One
    // already moving up keeps its speed.
    if (j.position.z < 0.0f) {
        j.position.z = 0.0f;
        if (j.velocity.z < 0.0f) j.velocity.z *= -0.8f;
    }
    // Puts the joint exactly l0 from the parent along the present direction. The shift is added to
    // the velocity as well, otherwise the next tick would carry on with a motion the joint did not
    // make.
    const vec3 d = w2_unit_or(w2_sub(j.position, p->position), p->facing);
    const vec3 moved = w2_add(p->position, w2_mul(d, l0));
    j.velocity = w2_add(j.velocity, w2_sub(moved, j.position));
    j.position = moved;
    // Speed along the segment would only stretch or squash it, so it is taken out and the joint is
    // left with its swing.
    const f32 k = vec3_dot(d, j.velocity);
    j.velocity = w2_sub(j.velocity, w2_mul(d, k));
    p->velocity = w2_sub(p->velocity, w2_mul(d, k));
    // Sideways speed tilts the side vector: a velocity.x of 1 gives (1, 0, -0.3) before it is made
    // a unit.
    j.side = w2_unit_or({1.0f, 0.0f, -0.3f * j.velocity.x}, {1.0f, 0.0f, 0.0f});
    // For a segment hanging straight down, side (1, 0, 0) crossed with (0, -1, 0) gives (0, 0,
    // -1), the rest facing. Swapping the operands would turn the cloth inside out.
    vec3 n = w2_unit_or(w2_cross(j.side, d), j.facing);
    n = w2_unit_or(w2_add(n, w2_mul(p->facing, 0.05f)), j.facing);
    // Closes 40% of the gap each tick, so 60%, 36% and then about 22% of a sudden turn remains.
    // This smooths the shading and the drag, which both follow the facing.
    j.facing = w2_add(j.facing, w2_mul(w2_sub(n, j.facing), 0.4f));
}

// Advances one rope joint by a tick, writing to that joint alone. Anchored joints skip the motion
// but still turn and twist unless they are tips. Directions and lengths to the neighbours are
// taken before the move, and a neighbour on the same spot gives a zero direction and so no pull.
void w2_rope_joint_step(bg_wat2_rope_joint& j, const vec3& down, const vec3& wind) {
    const bg_wat2_rope_joint* p = j.parent.get();
    const bg_wat2_rope_joint* c = j.child.get();
    vec3 dp = {0, 0, 0}, dc = {0, 0, 0};
    f32 lp = 0.0f, lc = 0.0f;
    if (p) {
        const vec3 d = w2_sub(p->position, j.position);
        lp = w2_len(d);
        dp = w2_unit_or(d, dp);
    }
    if (c) {
        const vec3 d = w2_sub(c->position, j.position);
        lc = w2_len(d);
        dc = w2_unit_or(d, dc);
    }
    if (!(j.flags & WAT2_ROPE_ANCHORED)) {
        // A stretched side pulls and a squashed side pushes. With a rest length of 10 and a
        // distance of 11, the parent spring adds 0.08 toward the parent and the child spring 0.12
        // toward the child.
        if (p) j.velocity = w2_add(j.velocity, w2_mul(dp, 0.08f * (lp - j.rest_parent)));
        if (c) j.velocity = w2_add(j.velocity, w2_mul(dc, 0.12f * (lc - j.rest_child)));
        j.velocity = w2_add(j.velocity, w2_mul(down, 0.004f));
        const f32 wl = w2_len(wind), dl = w2_len(j.direction);
        // Drag depends on how the rope lies to the wind: along it the cosine is 1 or -1 and only
        // drag_base is left, across it the whole drag_gain is added. Still air or a zero direction
        // counts as lying across.
        const f32 cosine = wl > 0.0f && dl > 0.0f ? vec3_dot(j.direction, wind) / (wl * dl) : 0.0f;
        const f32 k = j.drag_base + j.drag_gain * (1.0f - std::fabs(cosine));
        j.velocity = w2_add(j.velocity, w2_mul(w2_sub(wind, j.velocity), k));
        j.position = w2_add(j.position, j.velocity);
        if (p) {
            // An anchored parent may be held at another joint's position, and the length limit has
            // to start from where the parent is drawn. Setup makes each anchored joint its own
            // anchor.
            const bg_wat2_rope_joint* held = (p->flags & WAT2_ROPE_ANCHORED) && p->anchor ? p->anchor.get() : p;
            const vec3 from = held->position;
            const vec3 off = w2_sub(j.position, from);
            const f32 l = w2_len(off);
            const vec3 e = w2_unit_or(off, w2_mul(dp, -1.0f));
            const f32 rest = j.rest_parent;
            // The springs alone would let a strong gust overstretch the rope. At a rest length of
            // 10, a joint at 10.5 is put back to 10.2, and an outward speed of 0.4 loses 0.6, so
            // it returns at 0.2. The branch below mirrors this at 9.8.
            if (l > 1.02f * rest) {
                j.position = w2_add(from, w2_mul(e, 1.02f * rest));
                const f32 ev = vec3_dot(e, j.velocity);
                if (ev > 0.0f) j.velocity = w2_sub(j.velocity, w2_mul(e, 1.5f * ev));
            } else if (l < 0.98f * rest) {
                j.position = w2_add(from, w2_mul(e, 0.98f * rest));
                const f32 ev = vec3_dot(e, j.velocity);
                if (ev < 0.0f) j.velocity = w2_sub(j.velocity, w2_mul(e, 1.5f * ev));
            }
        }
    }
    if (j.flags & WAT2_ROPE_TIP) return;
    // Moves the direction halfway toward the child and makes it a unit again. If the two are
    // exactly opposite the blend is zero and the old direction stays.
    if (dc.x != 0.0f || dc.y != 0.0f || dc.z != 0.0f)
        j.direction = w2_unit_or(w2_add(j.direction, w2_mul(w2_sub(dc, j.direction), 0.5f)), j.direction);
    // The joint's own motion sets a twist target, which its neighbours then pull on. With both
    // present the weights come out as a quarter own, a quarter parent and half child, because the
    // child is blended in last.
    f32 t = 24576.0f * (j.velocity.x + 0.5f * j.velocity.y);
    if (p) t += 0.5f * (p->twist - t);
    if (c) t += 0.5f * (c->twist - t);
    // A damped spring: the twist speed eases 10% toward a quarter of the gap, then loses 2%. From
    // rest, a gap of 1000 gives 0.98 * 25 = 24.5 in the first tick.
    j.twist_velocity = 0.98f * (j.twist_velocity + 0.1f * (0.25f * (t - j.twist) - j.twist_velocity));
    j.twist += j.twist_velocity;
}

// A twist as an angle, whatever its size.
s16 w2_twist_angle(f32 twist) {
    if (!std::isfinite(twist)) return 0;
    // The twist keeps adding up, so it is reduced before the cast to stay in s32 range. 70000
    // becomes 4464, and 40000 wraps to -25536, which is the same angle.
    return s16(s32(std::fmod(twist, 65536.0f)));
}

void w2_load(const mtx& m) {
    GXLoadPosMtxImm(&m, 0);
    GXLoadNrmMtxImm(&m, 0);
}

} // namespace

// Builds the sail's joints from its model's rest pose. The joints point at each other inside one
// array, so it must not be moved or copied while in use.
void bg_wat2_sail_setup(bg_wat2_skin* sail) {
    sail->joint_count = 0;
    sail->joints = nullptr;
    mtx** list = nullptr;
    const s32 n = w2_rest_matrices(*sail, &list);
    if (n == 0) return;
    auto* joints = static_cast<bg_wat2_sail_joint*>(heap_alloc_or_panic(
        bg_skin_heap(BackgroundHeap), u32(n) * sizeof(bg_wat2_sail_joint), "bg_wat2.cpp", 2442));
    std::memset(joints, 0, u32(n) * sizeof(bg_wat2_sail_joint));
    sail->joints = joints;
    sail->joint_count = u32(n);
    for (s32 i = 0; i < n; ++i) {
        bg_wat2_sail_joint& j = joints[i];
        const mtx& m = *list[i];
        j.position = {m[3][0], m[3][1], m[3][2]};
        w2_rest_rotation(m, &j.rest_rotation);
        j.facing = {0.0f, 0.0f, -1.0f};
        j.side = {1.0f, 0.0f, 0.0f};
        j.velocity = {w2_r() - 0.5f, w2_r() - 0.5f, w2_r() - 0.5f};
    }
    s16 table[WIND_SKIN_JOINTS_MAX];
    // Without a skin table no joint gets a parent, so the step moves none of them and the sail
    // keeps its rest shape.
    if (!qedisp_get_skin_table(sail->object->model.get(), table)) return;
    for (s32 i = 0; i < n; ++i) {
        // A negative or out-of-range entry, or a joint naming itself, leaves that joint without a
        // parent and therefore fixed.
        if (table[i] < 0 || table[i] >= n || table[i] == i) continue;
        joints[i].parent = &joints[table[i]];
        joints[i].rest_length = w2_len(w2_sub(joints[i].position, joints[table[i]].position));
    }
}

// Like the sail setup, but linked both ways, since a rope joint is pulled from both sides. The
// ends become anchors, so the rope hangs between fixed points.
void bg_wat2_rope_setup(bg_wat2_skin* rope) {
    rope->joint_count = 0;
    rope->joints = nullptr;
    mtx** list = nullptr;
    const s32 n = w2_rest_matrices(*rope, &list);
    if (n == 0) return;
    auto* joints = static_cast<bg_wat2_rope_joint*>(heap_alloc_or_panic(
        bg_skin_heap(BackgroundHeap), u32(n) * sizeof(bg_wat2_rope_joint), "bg_wat2.cpp", 3000));
    std::memset(joints, 0, u32(n) * sizeof(bg_wat2_rope_joint));
    rope->joints = joints;
    rope->joint_count = u32(n);
    for (s32 i = 0; i < n; ++i) {
        bg_wat2_rope_joint& j = joints[i];
        const mtx& m = *list[i];
        j.position = {m[3][0], m[3][1], m[3][2]};
        w2_rest_rotation(m, &j.rest_rotation);
        j.velocity = {w2_r() - 0.5f, w2_r() - 0.5f, w2_r() - 0.5f};
        j.direction = j.rest_direction = {0.0f, 0.0f, -1.0f};
        j.drag_base = 0.01f * (0.5f + w2_r());
        j.drag_gain = 0.075f * (0.5f + w2_r());
    }
    s16 table[WIND_SKIN_JOINTS_MAX];
    if (qedisp_get_skin_table(rope->object->model.get(), table)) {
        for (s32 i = 0; i < n; ++i) {
            if (table[i] < 0 || table[i] >= n || table[i] == i) continue;
            bg_wat2_rope_joint& j = joints[i];
            bg_wat2_rope_joint& p = joints[table[i]];
            const f32 l = w2_len(w2_sub(j.position, p.position));
            j.parent = &p;
            j.rest_parent = l;
            // There is one child slot, so when two joints name the same parent the later one
            // replaces the earlier, together with its rest length.
            p.child = &j;
            p.rest_child = l;
        }
    }
    for (s32 i = 0; i < n; ++i) {
        bg_wat2_rope_joint& j = joints[i];
        const bool no_parent = std::fabs(j.rest_parent) < WIND_NO_LENGTH;
        const bool no_child = std::fabs(j.rest_child) < WIND_NO_LENGTH;
        if (no_parent || no_child) {
            j.flags |= WAT2_ROPE_ANCHORED;
            j.anchor = &j;
        }
        // A tip has no direction to follow and keeps its rest rotation when drawn. Leaving here
        // also protects the child pointer used below, which may be null for a tip.
        if (no_child) {
            j.flags |= WAT2_ROPE_TIP;
            continue;
        }
        j.direction = j.rest_direction =
            w2_unit_or(w2_sub(j.child->position, j.position), j.rest_direction);
    }
    // A parent chain that comes back on itself would never end a walk up
    // it: the walk gives up after as many steps as there are joints.
    for (s32 i = 0; i < n; ++i) {
        const bg_wat2_rope_joint& start = joints[i];
        if (!(start.flags & WAT2_ROPE_ANCHORED) || !start.child) continue;
        const bg_wat2_rope_joint* at = &start;
        s32 steps = 0;
        while (at->parent && at->parent.get() != at && steps < n) {
            at = at->parent.get();
            ++steps;
        }
        // A cycle is only printed and counted; the links stay as they are.
        if ((at->parent && at->parent.get() == at) || steps >= n) {
            OSReport("Error Dead Cycle!\n");
            ++bg_wat2_cycle_reports;
        }
    }
}

void bg_wat2_wind_init(bg_wat2_work* w) {
    w->wind = {0.0f, 0.0f, 0.0f};
    w->gusts = {};
    // Without sails the wind stays at zero here and in bg_wat2_wind_main, so ropes then feel still
    // air.
    if (w->sail_count == 0) return;
    bg_wat2_wind_state& g = w->gusts;
    g.strong = 1.0f + 0.5f * w2_r();
    // Separate statements fix the order of the two draws, which C++ would leave open inside one
    // expression.
    const f32 r2 = w2_r();
    const f32 r3 = w2_r();
    g.calm = 0.2f * g.strong * r3 - 0.05f * r2;
    g.phase = 0;
    // The rate is added to the phase each tick. A draw of 0.5 gives 136, so one swell from calm to
    // strong and back takes about 482 ticks.
    g.rate = s16(s32(136.53334f * (0.5f + w2_r())));
    g.side_amplitude = w2_r() - 0.5f;
    g.vertical_amplitude = w2_r() - 0.5f;
    g.side_phase = s16(game_rand() & 0x7fff);
    g.vertical_phase = s16(game_rand() & 0x7fff);
    // Rates and amplitudes centred on zero let the gusts start toward either side.
    g.side_rate = s16(s32(546.1333f * (w2_r() - 0.5f)));
    g.vertical_rate = s16(s32(546.1333f * (w2_r() - 0.5f)));
    for (u32 i = 0; i < w->sail_count; ++i)
        bg_wat2_sail_setup(&w->sails[i]);
}

void bg_wat2_wind_main(bg_wat2_work* w) {
    if (w->sail_count == 0) return;
    bg_wat2_wind_state& g = w->gusts;
    // The flag makes this happen once; without it the wind would be multiplied again every tick.
    // With a draw of 0.5 each value doubles.
    if (!(w->flags & WAT2_FLAG_STORMY) && info.timer < WAT2_STORM_TICKS) {
        w->flags |= WAT2_FLAG_STORMY;
        g.strong *= 1.5f + w2_r();
        g.calm *= 1.5f + w2_r();
        g.rate = s16(s32(f32(g.rate) * (1.5f + w2_r())));
    }
    // Phases are meant to wrap around the circle: 32700 plus 136 is 32836, stored as -32700.
    g.phase = s16(u16(g.phase) + u16(g.rate));
    g.side_phase = s16(u16(g.side_phase) + u16(g.side_rate));
    g.vertical_phase = s16(u16(g.vertical_phase) + u16(g.vertical_rate));
    // Brings the sine into 0 to 1 to mix the two strengths. With calm 0.1, strong 1.2 and phase 0,
    // s is 0.5 and the strength 0.65.
    const f32 s = 0.5f * (1.0f + ang_sin(u16(g.phase)));
    const f32 strength = g.calm * (1.0f - s) + g.strong * s;
    const vec3 along = {strength * g.side_amplitude * ang_sin(u16(g.side_phase)),
                        strength * g.vertical_amplitude * ang_sin(u16(g.vertical_phase)), strength};
    // Without the ship the wind blows along the world's own z.
    if (const bg_object* ship = w->ship.get()) {
        w2_object_rotation(*ship);
        mtx_a_tf_vec(&along, &w->wind);
    } else {
        w->wind = along;
    }
    for (u32 i = 0; i < w->sail_count; ++i) {
        bg_wat2_skin& sail = w->sails[i];
        const bg_object* o = sail.object.get();
        if (!o || sail.joint_count == 0) continue;
        // The joints are kept in the sail's frame, so the world wind must be turned into it for
        // each sail.
        const vec3 wind = w2_into_object(*o, w->wind);
        auto* joints = static_cast<bg_wat2_sail_joint*>(sail.joints.get());
        for (u32 k = 0; k < sail.joint_count; ++k)
            w2_sail_joint_step(joints[k], wind);
    }
}

void bg_wat2_rope_main(bg_wat2_work* w) {
    bg_wat2_skin* ropes = w->ropes.get();
    if (!ropes) return;
    for (s32 i = 0; i < w->rope_count; ++i) {
        bg_wat2_skin& rope = ropes[i];
        const bg_object* o = rope.object.get();
        if (!o || rope.joint_count == 0) continue;
        // Down is turned into the rope's frame too, so ropes hang toward the world's ground
        // however their object is rotated.
        const vec3 down = w2_into_object(*o, {0.0f, -1.0f, 0.0f});
        const vec3 wind = w2_into_object(*o, w->wind);
        auto* joints = static_cast<bg_wat2_rope_joint*>(rope.joints.get());
        // Joints are stepped in place, so a neighbour earlier in the array has already moved this
        // tick and a later one has not.
        for (u32 k = 0; k < rope.joint_count; ++k)
            w2_rope_joint_step(joints[k], down, wind);
    }
}

void bg_wat2_rope_draw(bg_wat2_work* w) {
    bg_wat2_skin* ropes = w->ropes.get();
    if (!ropes) return;
    const u32 mask = bg_view_mask();
    for (s32 i = 0; i < w->rope_count; ++i) {
        bg_wat2_skin& rope = ropes[i];
        bg_object* o = rope.object.get();
        gcmf_model* model = o ? o->model.get() : nullptr;
        mtx* table = w2_table(rope);
        // A rope without joints or a table is left before its visible flag is cleared. From the
        // next line on, the object counts as handled here even if it turns out to be off screen.
        if (!model || !table || !(o->flags & mask)) continue;
        o->flags &= ~BG_OBJ_VISIBLE;
        bg_world_object_matrix(&bg_world_flat_view(), *o);
        // Building the joint matrices overwrites matrix A, so the object's view matrix is saved
        // for w2_load.
        mtx a;
        mtx_a_to_mtx(&a);
        // The rope's bounds as the model gives them: the object's scale is
        // in the matrix already.
        const vec3 centre = bg_model_centre(model);
        const view_box box = bg_model_box(model);
        if (!view_sphere_visible_scaled(&centre, &box, model->radius)) continue;
        const auto* joints = static_cast<const bg_wat2_rope_joint*>(rope.joints.get());
        for (u32 k = 0; k < rope.joint_count; ++k) {
            const bg_wat2_rope_joint& j = joints[k];
            if (j.flags & WAT2_ROPE_TIP) {
                mtx_a_from_mtx(&j.rest_rotation);
            } else {
                quat q;
                // The turn from the rest direction to the present one goes on top of the rest
                // rotation, and the twist comes last so that it acts about the joint's own x axis.
                quat_from_two_dirs(&q, &j.rest_direction, &j.direction);
                mtx_a_from_quat(&q);
                mtx_a_mul_right(&j.rest_rotation);
                mtx_a_rotate_x(w2_twist_angle(j.twist));
            }
            mtx_a_to_mtx(&table[k]);
            const vec3& at = (j.flags & WAT2_ROPE_ANCHORED) && j.anchor ? j.anchor->position : j.position;
            table[k][3][0] = at.x;
            table[k][3][1] = at.y;
            table[k][3][2] = at.z;
        }
        qedisp_set_mesh_matrices(model, table);
        w2_load(a);
        model_draw(model);
    }
}

// Queues the visible sails by the depth of their centres instead of drawing them now. Joint
// matrices are left to bg_wat2_sail_draw, so the request stays small.
void bg_wat2_sail_queue(bg_wat2_work* w) {
    const u32 mask = bg_view_mask();
    for (u32 i = 0; i < w->sail_count; ++i) {
        bg_wat2_skin& sail = w->sails[i];
        bg_object* o = sail.object.get();
        gcmf_model* model = o ? o->model.get() : nullptr;
        if (!model || sail.joint_count == 0 || !(o->flags & mask)) continue;
        o->flags &= ~BG_OBJ_VISIBLE;
        bg_world_object_matrix(&bg_world_flat_view(), *o);
        const vec3 centre = bg_model_centre(model);
        if (!view_point_visible_b(&centre, model->radius)) continue;
        const ot_request* key = ot_key_of_point(&centre);
        auto* r = reinterpret_cast<wat2_sail_request*>(ot_alloc(sizeof(wat2_sail_request)));
        // With no room for the request the sail is missing from this view, as its visible flag is
        // already off.
        if (!r) continue;
        r->head.set_draw(bg_wat2_sail_draw);
        // The draw runs later, when another light group may be loaded, so the present one travels
        // with the request.
        r->light_group = light_group_current();
        r->object = o;
        r->sail = &sail;
        mtx_a_to_mtx(&r->matrix);
        ot_insert(key, &r->head);
    }
}

void bg_wat2_sail_draw(ot_request* request) {
    auto* r = reinterpret_cast<wat2_sail_request*>(request);
    bg_object* o = r->object.get();
    const bg_wat2_skin* sail = r->sail.get();
    gcmf_model* model = o ? o->model.get() : nullptr;
    mtx* table = sail ? w2_table(*sail) : nullptr;
    if (!model || !table) return;
    light_group_load(r->light_group);
    const auto* joints = static_cast<const bg_wat2_sail_joint*>(sail->joints.get());
    // Must match the facing that sail setup gives, otherwise an unmoved sail would be drawn
    // turned.
    const vec3 rest = {0.0f, 0.0f, -1.0f};
    for (u32 k = 0; k < sail->joint_count; ++k) {
        const bg_wat2_sail_joint& j = joints[k];
        quat q;
        quat_from_two_dirs(&q, &rest, &j.facing);
        mtx_a_from_quat(&q);
        mtx_a_mul_right(&j.rest_rotation);
        mtx_a_to_mtx(&table[k]);
        table[k][3][0] = j.position.x;
        table[k][3][1] = j.position.y;
        table[k][3][2] = j.position.z;
    }
    qedisp_set_mesh_matrices(model, table);
    w2_load(r->matrix);
    if (bg_state.object_mesh_hook && !(draw_state_flags & WIND_NO_LAYERS)) {
        const model_material_hook previous = model_disp_set_material_hook(bg_state.object_mesh_hook);
        model_draw(model);
        // Puts back the hook that was set before, so the sail's one does not reach later models.
        model_disp_set_material_hook(previous);
    } else {
        model_draw(model);
    }
}

void bg_wat2_skins_free(bg_wat2_work* w) {
    // The joints go first, because the pointers to them are inside the array freed after the loop.
    if (bg_wat2_skin* ropes = w->ropes.get()) {
        for (s32 i = 0; i < w->rope_count; ++i)
            w2_free(ropes[i]);
        OSFreeToHeap(bg_skin_heap(BackgroundHeap), ropes);
    }
    w->ropes = nullptr;
    w->rope_capacity = 0;
    w->rope_count = 0;
    for (u32 i = 0; i < w->sail_count; ++i)
        w2_free(w->sails[i]);
}
