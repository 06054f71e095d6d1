// Skeleton instances: the run-time form of an ape's motion lists (".mal").
// Named motions are chains of nodes; a node names the clip the body pose
// plays with its frame range, speed, blend and loop rules, and carries
// per-channel keys that drive the face, hands and tail in step with it.
// Motions below the extra base come from the common list; the extra list
// (the loaded motion set) is numbered from the extra base on.
#pragma once
#include "ball/motion_format.h"
#include "ball/pose.h"

struct motion_node {
    u16 flags; // NODE_* bits
    u16 clip;  // resolved from the clip name
    u8 carried4;
    u8 blend_frames;
    u16 carried6;
    u16 start, end, loop;
    u16 carried14;
    u16 cleared;
    f32 speed_threshold; // km/h
    f32 speed;
    u32 clip_name; // offsets into the list's names block
    u32 carried24;
    u32 status_name;
    motion_channel* channels;
    motion_node* prev; // editing form; null in arrays
    motion_node* next;
};

struct motion {
    const char* name;
    motion_node* first;
    u16 node_count;
    u16 current; // current node
};

// Skeleton flags.
constexpr u16 SKEL_NODE_ARRAY = 0x1;
constexpr u16 SKEL_POSE_NOT_OWNED = 0x2;
constexpr u16 SKEL_KEY_ARRAYS = 0x4; // set on every loaded skeleton

struct skeleton {
    u8 kind;
    u8 channel_count;
    u16 flags;
    motion_table* clips; // the body pose's clip table
    pose* body;
    motion_node* nodes;
    u16 node_count;
    u16 current_motion;
    const char* names;
    u32 names_size;
    motion_table* joint_trees; // "skel.ska"
    motion_key* keys;
    u16 key_count;
    u8 motion_count;
    u8 extra_motion_count;
    motion* motions;
    motion_key* current_keys; // one state per channel
    motion_key* next_keys;
    motion* extra_motions;
    motion_node* extra_nodes;
    motion_key* extra_keys;
    const char* extra_names;
    u32 extra_names_size;
    u16 extra_node_count;
    u16 extra_key_count;
    u8 extra_base;
    // Editing form: keys the key array has room for (key_count for a loaded
    // skeleton, whose keys are not edited).
    u16 key_capacity;
    // The motion lists' files (cut to fit), for the messages of a motion
    // asked of a list that lacks it.
    char file[24];
    char extra_file[24];
};

// What the runtime gets per channel: the targets around the current frame
// and how far it is from one to the other.
struct channel_blend {
    u16 current_target;
    u16 next_target;
    f32 mix;
    u16 next_flags;
};

// Builds an instance from the motion list `name` (size bytes at image),
// checking every offset, count and index against the bytes first; a
// damaged file stops the program naming it. The image must stay loaded
// (the channel resolvers rewrite its keys).
skeleton* skel_instance_create(const char* name, void* image, u32 size);
void skel_set_joint_table(skeleton* s, motion_table* joint_trees);
pose* skel_pose_alloc(skeleton* s, u32 kind);
void skel_set_motion_table(skeleton* s, motion_table* clips);
void skel_motion_assign(skeleton* s);
void skel_set_extra_base(skeleton* s, u32 base);
// The second list, checked like the first; its channel tables must cover
// the skeleton's channels.
void skel_add_motion_list(skeleton* s, const char* name, void* image, u32 size);
typedef u16 (*channel_resolver)(void* user, const char* name);
void skel_channel_resolve(skeleton* s, u32 channel, channel_resolver resolver, void* user);

void skel_motion_request(skeleton* s, u32 motion_number, u32 node);
void skel_node_start(skeleton* s, u32 motion_number, u32 node);
void skel_update(skeleton* s);
void skel_channel_blend(skeleton* s, u32 channel, channel_blend* out);

motion* motion_get_entry(skeleton* s, u32 motion_number);
// The same under the name the debug pages use.
inline motion* motion_get_key(skeleton* s, u32 motion_number) {
    return motion_get_entry(s, motion_number);
}
motion_node* motion_get_node(skeleton* s);
motion_node* motion_node_at(skeleton* s, u32 motion_number, u32 i);
motion_node* motion_current_node_at(skeleton* s, u32 i);
void skel_current_motion_info(skeleton* s, s32* motion_number, s32* node);
const motion_key* channel_key_current(skeleton* s, u32 channel);
const motion_key* channel_key_next(skeleton* s, u32 channel);

void skel_free(skeleton* s);

// Editing form (for the loadable modules): nodes in linked lists, channel
// keys in binary trees by frame, converted to the array form and packed into
// a motion-list image.
skeleton* skel_create_empty();
motion_node* motion_node_init(motion_node* node, u8 byte);
void motion_nodes_append(skeleton* s, u32 n);
// The keys a list-form skeleton edits, with room for capacity keys; the
// skeleton takes them over (skel_free frees them).
void skel_set_key_storage(skeleton* s, motion_key* keys, u16 capacity);
void channel_key_insert(skeleton* s, u32 channel, u32 target, u32 frame, f32 weight);
void channel_key_delete(skeleton* s, u32 channel, u32 frame);
u32 channel_keys_copy(skeleton* s, u32 channel, motion_key* out);
u16 key_tree_build(motion_key* keys, u32 n);
skeleton* skel_to_array(skeleton* s);
// A motion-list image from the current heap (null unless in array form);
// its size in bytes goes to size when given.
void* skel_pack(skeleton* s, u32* size);
