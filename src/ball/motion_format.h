// The character animation files as they lie on disc and in memory:
// named tables (".mta" clip tables and the joint-tree table "skel.ska"),
// joint trees (".skl"), clips with their key-framed curves, and motion lists
// (".mal"). Words are little-endian; offsets count from the start of the
// image unless a field says otherwise.
#pragma once
#include "platform/ee/ptr32.h"
#include "platform/types.h"

// A named table: {count, names offset, entry offsets [count]}. Once the
// image is relocated bit 31 of the count word is set and the count + 1
// offset words hold addresses.
struct motion_table {
    u32 count_word;
    ptr32<char> names;
    // ptr32<u8> entries[count] follow.
};
constexpr u32 MOTION_TABLE_RELOCATED = 0x80000000u;
constexpr u32 MOTION_TABLE_COUNT_MASK = 0x7fffffffu;

inline u32 motion_table_count(const motion_table* t) {
    return t->count_word & MOTION_TABLE_COUNT_MASK;
}
inline ptr32<u8>* motion_table_entries(motion_table* t) {
    return reinterpret_cast<ptr32<u8>*>(t + 1);
}
inline const ptr32<u8>* motion_table_entries(const motion_table* t) {
    return reinterpret_cast<const ptr32<u8>*>(t + 1);
}

// Joint tree: {u16 joint count, u16 unused}, then one record per joint.
struct joint_tree_header {
    u16 joint_count;
    u16 unused;
};
// A joint record; its NUL-terminated name follows, padded so that the next
// record starts (name length + 4) rounded down to 4 bytes after the name.
struct joint_record {
    u16 parent; // JOINT_NO_PARENT for a root
    u16 flags;
    f32 bind_a[4]; // unit quaternion x, y, z, w
    f32 bind_b[4];
    f32 offset[3]; // from the parent
};
static_assert(sizeof(joint_record) == 48);
constexpr u16 JOINT_NO_PARENT = 0xffff;

inline u32 joint_record_size(u32 name_length) {
    return u32(sizeof(joint_record)) + ((name_length + 4) & ~3u);
}

// Joint flags.
constexpr u16 JOINT_CHAIN_END = 0x01;      // placed by the two-bone fit
constexpr u16 JOINT_CHAIN_STOP = 0x02;     // the fit climbs no further
constexpr u16 JOINT_NO_INHERIT = 0x04;     // keeps an identity rotation
constexpr u16 JOINT_BEND_POSITIVE = 0x08;  // a fitted middle joint bends to +
constexpr u16 JOINT_LENGTH_ALONG_X = 0x10; // translation = bone length along X
constexpr u16 JOINT_FLAGS = 0x1f;

// Clip: {u16 length in frames, u16 joints covered}, then per joint a block
// {u16 channel mask, u16 unused} followed, for each set mask bit in
// ascending order, by a curve {u16 key count, u16 unused, keys}.
struct clip_header {
    u16 length;
    u16 joint_count;
};
struct clip_block_header {
    u16 mask;
    u16 unused;
};
struct curve_header {
    u16 key_count;
    u16 unused;
};
// Channels 0-2 scale x, y, z; 3-5 rotation x, y, z in degrees; 6-8
// translation x, y, z.
constexpr u32 CLIP_CHANNELS = 9;
constexpr u16 CLIP_CHANNEL_MASK = 0x1ff;

struct curve_key {
    u16 flags; // bits 0-1: interpolation towards the next key
    u16 frame;
    f32 value;
    f32 in_tangent;  // ends a Hermite segment
    f32 out_tangent; // starts a Hermite segment
};
static_assert(sizeof(curve_key) == 16);
constexpr u16 CURVE_HERMITE = 0;
constexpr u16 CURVE_LINEAR = 1;
constexpr u16 CURVE_STEP = 2;

// Motion list (".mal") header.
struct mal_header {
    f32 one; // 1.0, not read
    u16 node_count;
    u8 motion_count;
    u8 unused7;
    u32 node_offset;    // node records, MAL_NODE_SIZE each
    u32 channel_offset; // node j's table at + j x channel count x 4
    u16 key_count;
    u16 unused18;
    u32 key_offset;
    u32 names_size;
    u32 names_offset;
    u8 kind;
    u8 channel_count;
    u16 flags;         // MAL_NODE_ARRAY
    u32 motion_offset; // 8 bytes per motion
};
static_assert(sizeof(mal_header) == 40);
constexpr u16 MAL_NODE_ARRAY = 0x1;

struct mal_motion_record {
    u16 first_node;
    u16 node_count;
    u32 name; // into the names block
};
static_assert(sizeof(mal_motion_record) == 8);

struct mal_node_record {
    u16 flags;
    u16 clip; // not read: resolved from the name
    u8 carried4;
    u8 blend_frames;
    u16 carried6;
    u16 start, end, loop;
    u16 carried14;
    f32 speed_threshold; // km/h
    f32 speed;           // frames per update at 60 updates per second
    u32 carried24;
    u32 clip_name;   // into the names block
    u32 status_name; // into the names block
};
static_assert(sizeof(mal_node_record) == 36);

// Node flags.
constexpr u16 NODE_KEEP_PHASE = 0x01;
constexpr u16 NODE_CROSS_FADE = 0x02;
constexpr u16 NODE_PINNED = 0x08; // left only once its clip has held or looped
constexpr u16 NODE_HOLD = 0x10;
constexpr u16 NODE_FLAGS = NODE_KEEP_PHASE | NODE_CROSS_FADE | NODE_PINNED | NODE_HOLD;

struct motion_channel {
    u8 unused;
    u8 key_count;
    u16 first; // first key (array form) or root of the key tree
};
static_assert(sizeof(motion_channel) == 4);

struct motion_key {
    u16 flags;
    u16 frame;
    s16 weight; // x 10000
    u8 channel;
    u8 unused;
    u32 target; // names-block offset, then the resolver's index
    u16 left;   // key tree: earlier frames; KEY_NONE for none
    u16 right;
};
static_assert(sizeof(motion_key) == 16);
constexpr u16 KEY_NONE = 0xffff;
constexpr u16 KEY_PLAY_TARGET = 0x2; // the runtime plays the target clip
constexpr u16 KEY_LOCKED = 0x4;      // in a channel state: not refreshed
