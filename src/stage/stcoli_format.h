// The stage definition file as it lies in memory once loaded: one image that
// begins with the `stagedef` table. In the file every address word holds a
// byte offset from the image start; the loader turns each into an address in
// place, so these records read the same before (as .addr) and after.
#pragma once
#include "platform/ee/ptr32.h"
#include "platform/types.h"

struct gcmf_model;
struct stage_tree;

// A curve key: mode 0 holds its value until the next key, 1 runs straight to
// it, any other value is a cubic Hermite span with the two tangents.
struct keyframe_key {
    u32 mode;
    f32 time;
    f32 value;
    f32 in_tangent;
    f32 out_tangent;
};
static_assert(sizeof(keyframe_key) == 20);

struct keyframe_curve {
    u32 count;
    ptr32<keyframe_key> keys;
};

// {count, address of the first of count consecutive records}.
template <class T> struct stage_list {
    u32 count;
    ptr32<T> items;
};

struct stage_start {
    f32 pos[3];
    s16 rot[3];
    u16 pad;
};
static_assert(sizeof(stage_start) == 20);

struct stage_goal {
    f32 pos[3];
    s16 rot[3];
    u8 kind; // 0, 1, 2: the blue, green and red goal
    u8 pad;
};
static_assert(sizeof(stage_goal) == 20);

// Bumpers and bars share it.
struct stage_bumper {
    f32 pos[3];
    s16 rot[3];
    u16 pad;
    f32 scale[3];
};
static_assert(sizeof(stage_bumper) == 32);

struct stage_banana {
    f32 pos[3];
    u16 kind; // 0 single, 1 bunch
    u16 pad;
};
static_assert(sizeof(stage_banana) == 16);

struct stage_cone {
    f32 pos[3]; // base centre
    s16 rot[3];
    u16 surface;
    f32 radius;
    f32 height;
    u32 pad;
};
static_assert(sizeof(stage_cone) == 32);

struct stage_sphere {
    f32 centre[3];
    f32 radius;
    u16 surface;
    u16 pad;
};
static_assert(sizeof(stage_sphere) == 20);

struct stage_cylinder {
    f32 centre[3];
    f32 radius;
    f32 height;
    s16 rot[3];
    u16 surface;
};
static_assert(sizeof(stage_cylinder) == 28);

// The unit box [-0.5, 0.5]^3 scaled by size, turned and moved to centre.
struct stage_fallout_box {
    f32 centre[3];
    f32 size[3];
    s16 rot[3];
    u16 pad;
};
static_assert(sizeof(stage_fallout_box) == 32);

struct stage_switch {
    f32 pos[3];
    s16 rot[3];
    u16 play_state; // play, stop, reverse, fast forward, fast reverse
    s16 anim_id;
    u16 pad;
};
static_assert(sizeof(stage_switch) == 24);

struct stage_wormhole {
    u32 flags; // bit 0: exists as a stage object
    f32 pos[3];
    s16 rot[3];
    u16 pad;
    ptr32<stage_wormhole> partner;
};
static_assert(sizeof(stage_wormhole) == 28);

struct group_ref_point {
    f32 point[3];
    f32 radius;
};
static_assert(sizeof(group_ref_point) == 16);

struct stage_model_lod {
    u32 word0;
    ptr32<const char> name;
    ptr32<gcmf_model> model; // found by name when the stage's models are in
    f32 threshold;           // projected pixels above which this level is used
};
static_assert(sizeof(stage_model_lod) == 16);

constexpr u32 STAGE_MODEL_LATE = 8;    // drawn in the late pass without depth writes
constexpr u32 STAGE_MODEL_SORTED = 16; // drawn depth-sorted

struct stage_model_def {
    u32 flags;
    u32 lod_count;
    ptr32<stage_model_lod> lods;
};
static_assert(sizeof(stage_model_def) == 12);

struct stage_model_place {
    ptr32<stage_model_def> def;
    f32 pos[3];
    s16 rot[3];
    u16 view_mask;
    f32 scale[3];
};
static_assert(sizeof(stage_model_place) == 36);

struct stage_effect_model {
    u32 word0; // an address word nothing reads
    f32 loop_start;
    f32 loop_end;
    f32 pos[3];
    s16 rot[3];
    u16 pad;
    // scale x, y, z, one not read, red, green, blue, alpha (drawn as 1 - value)
    keyframe_curve curves[8];
    u8 unread96[16];
};
static_assert(sizeof(stage_effect_model) == 112);

// A scenery object's key-frame animation: the loop in seconds, then scale
// x, y, z, rotation x, y, z (degrees), position x, y, z, visibility, fade.
struct bg_anim {
    f32 loop_start;
    f32 loop_end;
    keyframe_curve curves[11];
};
static_assert(sizeof(bg_anim) == 96);

// A part drawn from a model picked by a letter's frame sequence.
struct bg_frame_part {
    f32 pos[3];
    s16 rot[3];
    s8 letter; // 'A' to 'G'
    u8 pad;
};
static_assert(sizeof(bg_frame_part) == 20);
// A part that always faces the camera, its picture stepping with the frame.
struct bg_billboard_part {
    f32 pos[3];
    s8 phase;
    u8 pad[3];
};
static_assert(sizeof(bg_billboard_part) == 16);

// A scenery object's extra parts and its texture scroll.
struct bg_object_extra {
    s32 frame_count;
    ptr32<bg_frame_part> frames;
    s32 billboard_count;
    ptr32<bg_billboard_part> billboards;
    ptr32<f32> scroll; // {u, v} in texture units per 60 ticks, or null
};
static_assert(sizeof(bg_object_extra) == 20);

// Background and foreground objects.
struct bg_object {
    u32 flags;
    ptr32<const char> name;
    ptr32<gcmf_model> model; // found by name when the stage's models are in
    f32 pos[3];
    s16 rot[3];
    u16 anim_mode; // bit 0: stop at the end; bits 14-15: the clock it follows
    f32 scale[3];
    f32 fade; // 0 opaque to 1 invisible
    ptr32<bg_anim> anim;
    ptr32<bg_object_extra> extra;
};
static_assert(sizeof(bg_object) == 56);
// Flags of the old form carry this bit and their upper half four bits lower.
constexpr u32 STAGE_BG_OLD_FLAGS = 0x8000;

struct tex_scroll {
    f32 speed_u;
    f32 speed_v;
};

struct stage_prop {
    u32 flags;
    f32 pos[3];
    s16 rot[3];
    u16 pad;
    f32 vector[3];
};
static_assert(sizeof(stage_prop) == 36);

struct fog_anim_record {
    // start, end, red, green, blue and one nothing reads
    keyframe_curve curves[6];
};
static_assert(sizeof(fog_anim_record) == 48);

struct light_anim_record {
    u32 word0;
    u32 word1;
    keyframe_curve dir[3]; // the light direction x, y, z
    u8 rest[128];
};
static_assert(sizeof(light_anim_record) == 160);

struct group_anim {
    keyframe_curve rot[3]; // degrees
    keyframe_curve pos[3];
};
static_assert(sizeof(group_anim) == 48);

struct bg_guest_spot {
    f32 pos[3];
    s16 rot[3];
    s8 texture;
    s8 guest;
    f32 scale;
    u8 rest[8];
};
static_assert(sizeof(bg_guest_spot) == 32);

// The first byte is the fog-animation kind.
struct stage_fog_settings {
    u8 kind;
};

// Thirteen lists nothing reads; the fourth holds records of three lists.
struct stage_aux_a {
    stage_list<u8> lists[13];
};
static_assert(sizeof(stage_aux_a) == 104);
struct stage_aux_a_row {
    stage_list<u8> lists[3];
};
static_assert(sizeof(stage_aux_a_row) == 24);

struct stage_aux_b {
    u32 words[3];
    ptr32<group_anim> anim_a;
    ptr32<group_anim> anim_b;
};
static_assert(sizeof(stage_aux_b) == 20);

// A collision triangle: vertex 1 and the normal in the group's frame, the
// other two vertices and the inward normals of edges 2 and 3 in the plane
// frame (vertex 1 at the origin, edge 1 along +x, the normal along +z).
struct coli_tri {
    f32 v1[3];
    f32 normal[3];
    s16 rot_x;
    s16 rot_y;
    s16 rot_z;
    u16 surface;
    f32 v2[2];
    f32 v3[2];
    f32 edge2_normal[2];
    f32 edge3_normal[2];
};
static_assert(sizeof(coli_tri) == 64);

constexpr u16 COLI_GROUP_ONE_SHOT = 1;
constexpr u16 COLI_GROUP_SEESAW = 2;

struct coli_header {
    f32 origin[3];
    s16 rest_rot[3];
    u16 flags;
    ptr32<group_anim> anim;
    f32 conveyor[3];
    ptr32<coli_tri> tris;
    ptr32<stage_tree> tree; // a stream offset in the file
    u32 unread44[6];
    stage_list<stage_goal> goals;
    stage_list<stage_bumper> bumpers;
    stage_list<stage_bumper> bars;
    stage_list<stage_banana> bananas;
    stage_list<stage_cone> cones;
    stage_list<stage_sphere> spheres;
    stage_list<stage_cylinder> cylinders;
    stage_list<stage_fallout_box> fallout_boxes;
    stage_list<u8> unread132;
    stage_list<stage_model_place> model_places;    // window into the stage's array
    stage_list<ptr32<stage_model_def>> model_defs; // window into the stage's array
    stage_list<stage_effect_model> effect_models;  // window into the stage's array
    s16 anim_id;
    u8 coli_mask;
    u8 draw_mask;
    stage_list<stage_switch> switches;
    stage_list<group_ref_point> ref_points;
    f32 seesaw_sensitivity;
    f32 seesaw_friction;
    f32 seesaw_spring;
    stage_list<stage_wormhole> wormholes; // window into the stage's array
    u32 initial_play_state;
    f32 loop_start;
    f32 loop_end;
    ptr32<tex_scroll> scroll;
    u8 unread220[960];
};
static_assert(sizeof(coli_header) == 1180);

struct stagedef {
    f32 loop_start;
    f32 loop_end;
    u32 group_count;
    ptr32<coli_header> groups;
    ptr32<stage_start> start;
    ptr32<f32> fallout_height;
    stage_list<stage_goal> goals;
    stage_list<u8> unread32[4];
    u32 unread64[2];
    stage_list<u8> unread72[2];
    stage_list<bg_object> bg_objects;
    stage_list<bg_object> fg_objects;
    ptr32<stage_aux_a> aux_a;
    u32 unread108;
    stage_list<u32> unread112; // 12-byte records led by an address word
    ptr32<stage_aux_b> aux_b;
    stage_list<stage_prop> props;
    stage_list<stage_model_place> model_places;
    stage_list<stage_model_def> model_defs;
    stage_list<ptr32<stage_model_def>> group_model_defs;
    stage_list<stage_effect_model> effect_models;
    u32 unread164;
    stage_list<stage_switch> switches;
    ptr32<fog_anim_record> fog_anim;
    stage_list<stage_wormhole> wormholes;
    ptr32<stage_fog_settings> fog_settings;
    stage_list<bg_guest_spot> guest_places;
    ptr32<u8> unread200;
    stage_list<light_anim_record> light_anims;
    ptr32<stage_start> start2;
};
static_assert(sizeof(stagedef) == 216);
