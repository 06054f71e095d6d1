// Building a pose from a joint tree and putting clips on its tracks.
#include "ball/motion_table.h"
#include "ball/pose.h"
#include "core/math/math_mtx.h"
#include "core/math/math_quat.h"
#include "core/math/math_vec.h"
#include "core/os/os.h"

#include <cstring>

// Builds a pose over a joint-tree image and puts clips on its tracks. A pose is created first,
// then given its clip table, and only then a motion, because starting a clip looks it up in that
// table. The joints keep pointers into the clip's keys instead of copies. A blended start saves
// what the old clip showed before the new one is loaded, and sets the blend fields afterwards,
// because loading a clip clears them.
const motion_mirror hand_mirror_table[HAND_MIRROR_COUNT] = {
    {0x18, 0, 0, 0, 0},  {0x18, 0, 0, 0, 1},  {0x18, 0, 0, 0, 2},  {0x18, 0, 0, 0, 3},
    {0x18, 0, 0, 0, 4},  {0x18, 0, 0, 0, 5},  {0x18, 0, 0, 0, 6},  {0x18, 0, 0, 0, 7},
    {0x18, 0, 0, 0, 8},  {0x18, 0, 0, 0, 9},  {0x18, 0, 0, 0, 10}, {0x18, 0, 0, 0, 11},
    {0x18, 0, 0, 0, 12}, {0x18, 0, 0, 0, 13}, {0x18, 0, 0, 0, 14}, {0x18, 0, 0, 0, 15},
};

namespace {

void mtx_from_quat_array(mtx* out, const f32* q) {
    quat r{q[0], q[1], q[2], q[3]};
    mtx_a_push();
    mtx_a_from_quat(&r);
    mtx_a_to_mtx(out);
    mtx_a_pop();
}

void track_reset(pose_track* t) {
    *t = pose_track{};
    t->speed = 1.0f;
}

// A two-key curve whose keys hold one value is played as a constant.
u16 reduced_count(u16 count, const curve_key* k) {
    if (count != 2 || k[0].value != k[1].value) return count;
    // Equal end values alone do not make a Hermite curve flat: a non-zero tangent bends it between
    // the keys, so it keeps both. Only key 0's kind matters, because curve_eval takes a segment's
    // kind from its first key.
    if ((k[0].flags & 3) != CURVE_HERMITE) return 1;
    return k[0].out_tangent == 0.0f && k[1].in_tangent == 0.0f ? 1 : 2;
}

f32 track_span(const pose_track* t) {
    return f32(t->end) - f32(t->start);
}

} // namespace

u32 pose_block_size(u32 joint_count) {
    // The record is rounded up to 16 exactly as in pose_block_joints; the two must change
    // together, or the last joint can run past the block.
    u32 head = (sizeof(pose) + 15) & ~15u;
    return (head + joint_count * u32(sizeof(pose_joint)) + 31) & ~31u;
}

void pose_create(pose* p, pose_joint* joints, const void* joint_tree) {
    auto* head = static_cast<const joint_tree_header*>(joint_tree);
    p->joint_count = head->joint_count;
    p->flags = 0;
    p->rate = 1.0f;
    p->joints = joints;
    p->scale = vec3{1, 1, 1};
    p->root_pos = vec3{0, 0, 0};
    p->table = nullptr;
    p->blend_elapsed = 0;
    p->blend_length = 0;
    p->root_snapshot = vec3{0, 0, 0};
    p->mirror = nullptr;
    p->mirror_count = 0;
    track_reset(&p->track[0]);
    track_reset(&p->track[1]);

    // Each record is followed by its name, so records differ in length and the tree can only be
    // walked in order.
    auto* at = reinterpret_cast<const u8*>(head + 1);
    for (u32 j = 0; j < p->joint_count; ++j) {
        auto* rec = reinterpret_cast<const joint_record*>(at);
        const char* name = reinterpret_cast<const char*>(rec + 1);
        pose_joint* pj = &joints[j];
        std::memset(pj, 0, sizeof *pj);
        pj->parent = rec->parent;
        pj->flags = rec->flags;
        mtx_from_quat_array(&pj->bind_a, rec->bind_a);
        mtx_from_quat_array(&pj->bind_b, rec->bind_b);
        pj->offset = vec3{rec->offset[0], rec->offset[1], rec->offset[2]};
        vec3 len = pj->offset;
        pj->bone_length = vec_normalize_len(&len);
        pj->offset_copy = pj->offset;
        pj->length_scale = 1.0f;
        pj->name = name;
        pj->mirror = nullptr;
        pj->scale = vec3{1, 1, 1};
        mtx_identity(&pj->world);
        pj->snapshot = quat{0, 0, 0, 1};
        at += joint_record_size(u32(std::strlen(name)));
    }
}

void pose_set_table(pose* p, motion_table* table) {
    motion_table_fixup(table);
    p->table = table;
}

void pose_set_mirror(pose* p, const motion_mirror* table, u32 count) {
    p->mirror = table;
    p->mirror_count = count;
    for (u32 j = 0; j < p->joint_count; ++j) {
        p->joints[j].mirror = table && j < count ? &table[j] : nullptr;
    }
}

void pose_set_motion(pose* p, const clip_range* range, u32 clip) {
    auto* head =
        reinterpret_cast<const clip_header*>(motion_table_entry_checked(p->table, clip, "clip"));
    p->blend_elapsed = 0;
    p->blend_length = 0;
    // Only the mirror and bind-translation flags outlive a clip change; a cross fade, the held
    // flag and a pause all end here.
    p->flags &= POSE_MIRRORED | POSE_BIND_TRANSLATION;
    p->root_snapshot = vec3{0, 0, 0};

    pose_track* t = &p->track[0];
    if (range) {
        // An end of 999 on a 40-frame clip becomes 40; start and loop are stored as given, so the
        // caller keeps them inside the clip.
        t->end = range->end < head->length ? range->end : head->length;
        t->start = range->start;
        t->loop = range->loop;
    } else {
        t->end = head->length;
        t->start = 1;
        t->loop = 1;
    }
    t->loop_count = 0;
    t->flags = 0;
    t->length = f32(head->length);
    t->frame = f32(t->start);

    u32 joints = p->joint_count < head->joint_count ? p->joint_count : head->joint_count;
    auto* at = reinterpret_cast<const u8*>(head + 1);
    for (u32 j = 0; j < joints; ++j) {
        auto* block = reinterpret_cast<const clip_block_header*>(at);
        at += sizeof *block;
        pose_joint* pj = &p->joints[j];
        for (u32 c = 0; c < CLIP_CHANNELS; ++c) {
            // Channel 4 is kind 1, axis 1, which on track 0 is slot 1 * 6 + 0 + 1 = 7.
            u32 slot = pose_slot(c / 3, 0, c % 3);
            pj->key_cursor[slot] = 0;
            if (!(block->mask & (1u << c))) {
                pj->key_count[slot] = 0;
                pj->keys[slot] = nullptr;
                continue;
            }
            auto* curve = reinterpret_cast<const curve_header*>(at);
            auto* keys = reinterpret_cast<const curve_key*>(curve + 1);
            pj->key_count[slot] = reduced_count(curve->key_count, keys);
            pj->keys[slot] = keys;
            // The step uses the stored key count: a curve reduced to one key still takes up two in
            // the clip.
            at += sizeof *curve + curve->key_count * sizeof(curve_key);
        }
    }
}

u16 pose_set_motion_by_name(pose* p, const char* name) {
    s32 clip = motion_find_by_name(p->table, name);
    if (clip < 0) clip = 0;
    pose_set_motion(p, nullptr, u32(clip));
    return u16(clip);
}

void pose_start_motion(pose* p, const clip_range* range, u32 clip, u32 blend_frames,
                       u16 blend_flags) {
    if (blend_frames == 0) {
        pose_set_motion(p, range, clip);
        return;
    }
    pose_track* t0 = &p->track[0];
    // Span and phase must be read before pose_set_motion overwrites track 0: frame 21 of 1 to 41
    // gives 20 / 40 = 0.5.
    f32 old_span = track_span(t0);
    // A track that starts and ends on one frame has no phase to keep.
    f32 phase = old_span != 0.0f ? (t0->frame - f32(t0->start)) / old_span : 0.0f;
    p->track[1] = *t0;

    if (blend_flags & BLEND_CROSS_FADE) {
        for (u32 j = 0; j < p->joint_count; ++j) {
            pose_joint* pj = &p->joints[j];
            for (u32 kind = 0; kind < 3; ++kind) {
                for (u32 axis = 0; axis < 3; ++axis) {
                    u32 from = pose_slot(kind, 0, axis), to = pose_slot(kind, 1, axis);
                    pj->key_count[to] = pj->key_count[from];
                    pj->key_cursor[to] = pj->key_cursor[from];
                    pj->keys[to] = pj->keys[from];
                }
            }
        }
    } else {
        // Without a cross fade the old pose is frozen: each joint's present rotation becomes the
        // start of the blend.
        mtx_a_push();
        for (u32 j = 0; j < p->joint_count; ++j) {
            mtx_a_from_mtx(&p->joints[j].world);
            quat_from_mtx_a(&p->joints[j].snapshot);
        }
        mtx_a_pop();
    }

    pose_set_motion(p, range, clip);

    // In a cross fade, an old span of 40 against a new one of 20 doubles the old clip's speed, so
    // both take the same number of updates.
    f32 new_span = track_span(t0);
    if (blend_flags & BLEND_CROSS_FADE) {
        p->flags |= POSE_CROSS_FADE;
        // Both clips reach their ends together; a new clip of one frame
        // leaves the old one at its own speed.
        if (new_span != 0.0f) p->track[1].speed *= old_span / new_span;
    }
    // With phase 0.5, a new clip from 1 to 21 starts on frame 1 + 20 * 0.5 = 11.
    if (blend_flags & BLEND_KEEP_PHASE) t0->frame = f32(t0->start) + new_span * phase;
    p->blend_length = f32(blend_frames);
    if (p->joint_count) {
        // Loading the clip did not touch the world matrices, so this is still the position the
        // root had before the change.
        const mtx& root = p->joints[0].world;
        p->root_snapshot = vec3{root[3][0], root[3][1], root[3][2]};
    }
}

void pose_skin_matrices(const pose* p, const s8* list, mtx* slots) {
    for (u32 k = 0; list[k] != -1; ++k) {
        s32 j = list[k];
        // Slot k counts skipped entries too, so slots needs as many places as the list has entries
        // before its -1.
        if (j < 0 || u32(j) >= p->joint_count) continue;
        slots[k] = p->joints[j].world;
    }
}
