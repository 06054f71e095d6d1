// Poses: one or two clips of a clip table played on one joint tree, giving a
// world matrix per joint. A pose and its joints live in one block (see
// pose_block_size); the joint-tree image, the clip table and the mirror
// table it is built on are shared and must outlive it.
#pragma once
#include "ball/motion_format.h"
#include "core/math/math_types.h"

// Mirror entry: how a joint takes its partner's curves.
struct motion_mirror {
    u8 flags;               // MIRROR_* bits
    s8 rot_x, rot_y, rot_z; // extra rotation in steps of 45 degrees
    u16 partner;            // joint whose curves are played
};
constexpr u8 MIRROR_NEGATE_TX = 0x01; // bits 0-2: negate translation x, y, z
constexpr u8 MIRROR_NEGATE_RX = 0x08; // bits 3-5: negate rotation x, y, z
constexpr u8 MIRROR_OWN_CURVES = 0x40;

// Turns right-hand clips into a left hand: rotations about x and y negated.
constexpr u32 HAND_MIRROR_COUNT = 16;
extern const motion_mirror hand_mirror_table[HAND_MIRROR_COUNT];

// Track flags.
constexpr u16 TRACK_HOLD = 0x1;    // stop at the end instead of looping
constexpr u16 TRACK_HELD = 0x2;    // stopped at an end
constexpr u16 TRACK_WRAPPED = 0x4; // wrapped during the last advance
constexpr u16 TRACK_AT_END = 0x8;  // shows the end frame for one advance

struct pose_track {
    u16 flags;
    u16 start, end, loop;
    f32 speed;
    f32 frame;
    f32 length; // the clip's length
    u16 loop_count;
};

// The 18 curve slots of a joint: channel kind (scale, rotation,
// translation) x track (0, 1) x axis.
constexpr u32 POSE_SLOTS = 18;
constexpr u32 pose_slot(u32 kind, u32 track, u32 axis) {
    return kind * 6 + track * 3 + axis;
}
constexpr u32 POSE_SCALE = 0, POSE_ROTATE = 1, POSE_TRANSLATE = 2;

struct pose_joint {
    const char* name; // inside the joint-tree image
    u16 flags;
    u16 parent;
    vec3 offset;
    f32 bone_length;
    vec3 offset_copy;
    f32 length_scale;
    mtx bind_a;
    mtx bind_b;
    mtx world; // evaluated, then composed
    vec3 scale;
    vec3 pos; // evaluated translation (world, then relative to the parent)
    const motion_mirror* mirror;
    u16 key_count[POSE_SLOTS]; // 0: no curve
    u16 key_cursor[POSE_SLOTS];
    const curve_key* keys[POSE_SLOTS];
    quat snapshot; // rotation at the start of a blend, or track 1's rotation
};

// Pose flags.
constexpr u16 POSE_CROSS_FADE = 0x01;
constexpr u16 POSE_MIRRORED = 0x02;
constexpr u16 POSE_HELD = 0x04; // track 0's held flag after each update
constexpr u16 POSE_BIND_TRANSLATION = 0x08;
constexpr u16 POSE_PAUSED = 0x10;

struct pose {
    u16 joint_count;
    u16 flags;
    f32 rate; // frames per update
    pose_joint* joints;
    vec3 scale;
    vec3 root_pos; // joint 0's evaluated position
    motion_table* table;
    f32 blend_elapsed;
    f32 blend_length;
    vec3 root_snapshot;
    const motion_mirror* mirror;
    u32 mirror_count;
    pose_track track[2]; // the current clip, the clip fading out
};

// A clip's frame range: start, end and where a wrap resumes.
struct clip_range {
    u16 unused;
    u16 start;
    u16 end;
    u16 loop;
};

// Blend flags of pose_start_motion.
constexpr u16 BLEND_KEEP_PHASE = 0x1;
constexpr u16 BLEND_CROSS_FADE = 0x2;

// Bytes for a pose of n joints, rounded up to 32.
u32 pose_block_size(u32 joint_count);
// The joints of a pose block start right after the record.
inline pose_joint* pose_block_joints(pose* p) {
    return reinterpret_cast<pose_joint*>(reinterpret_cast<u8*>(p) + ((sizeof(pose) + 15) & ~15u));
}

void pose_create(pose* p, pose_joint* joints, const void* joint_tree);
void pose_set_table(pose* p, motion_table* table);
// Joint j takes mirror entry j; joints past count play their own curves.
void pose_set_mirror(pose* p, const motion_mirror* table, u32 count);
void pose_set_motion(pose* p, const clip_range* range, u32 clip);
u16 pose_set_motion_by_name(pose* p, const char* name);
void pose_start_motion(pose* p, const clip_range* range, u32 clip, u32 blend_frames,
                       u16 blend_flags);

void pose_update(pose* p);
void pose_update_between(pose* p, f32 frame_a, f32 frame_b, f32 weight);
void pose_advance(pose* p);

void pose_track_advance(pose_track* track, f32 rate);
f32 curve_eval(u32 count, const curve_key* keys, f32 frame);

void pose_joint_eval(pose* p, u32 joint, u32 track);
void pose_joint_eval_between(pose* p, u32 joint, f32 frame_a, f32 frame_b, f32 weight);
void pose_compose(pose* p);
void pose_joint_fit(pose* p, u32 end_joint);
// Rows of A: X along the unit direction d, Z kept as near its old direction.
void mtx_a_aim_x(const vec3* d);

// Copies the world matrices of the joints named by a skinning list (joint
// numbers ending with -1; negative entries leave their slot alone) into the
// matrix slots of a skinned model. Joint numbers past the pose leave their
// slot alone too.
void pose_skin_matrices(const pose* p, const s8* list, mtx* slots);
