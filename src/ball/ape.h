// The characters (apes): the record every ape on screen lives in, the
// registry of 64 slots, the kind, level-of-detail and motion-set tables, the
// per-kind asset cache with its reference counts, and the APE event that
// runs each ball's ape once per tick.
#pragma once
#include "ball/skeleton.h"
#include "core/math/math_types.h"
#include "platform/types.h"
#include "world/ape_calls.h"
#include "world/draw_view.h"

struct gma_model_set;
struct gcmf_model;
struct tpl_set;
struct texture_object;
struct ape_part_entry;
struct ape_part_row;

constexpr s32 APE_KINDS = 17;
constexpr s32 APE_LODS = 4;
constexpr s32 APE_SKINS = 2;
constexpr s32 APE_SLOTS = 64;
constexpr s32 APE_MOTION_SETS = 49;
constexpr s32 APE_EXTRA_BASE = 100;
// The skin variant every ape and acquisition is made and counted under.
constexpr s32 APE_ACQUIRE_SKIN = 1; // motions of the loaded set are numbered from here

// Part models an ape binds at creation.
constexpr u32 APE_PART_MODELS = 40;
constexpr u32 APE_EYE_MODELS = 15;
constexpr u32 APE_FACE_MODELS = 10;

// The part caches of the per-tick update hold this while they must be
// refreshed.
constexpr u16 APE_CLIP_NONE = 65535;

// Ape flags.
enum : u32 {
    APE_FLAG_STILL = 0x1,
    APE_FLAG_FALLING = 0x2,
    APE_FLAG_NO_PLACE = 0x8,
    APE_FLAG_BALL_STATE = 0x10,
    APE_FLAG_HIDDEN = 0x20,
    APE_FLAG_CLIP_END = 0x2000,
    APE_FLAG_GOAL_SPIN = 0x4000,
    APE_FLAG_TRANSLUCENT = 0x100000,
    APE_FLAG_NO_BODY_OFFSET = 0x1000000,
    APE_FLAG_HEAD_HIDDEN = 0x2000000,
    APE_FLAG_NO_VIEW_TEST = 0x4000000,
    APE_FLAG_NO_EDGE_PROBE = 0x8000000,
    APE_FLAG_FROZEN = 0x10000000,
    APE_FLAG_CUT_IN = 0x20000000,
    APE_FLAG_UNSORTED = 0x40000000,
    APE_FLAG_BODY_FACE_ONLY = 0x80000000,
};

// Channels of the motion lists as the runtime reads them.
enum : u32 {
    APE_CH_FACE = 0,
    APE_CH_HAND_L = 1,
    APE_CH_HAND_R = 2,
    APE_CH_TAIL = 3, // kinds 4 and 12; the left ear for the others
    APE_CH_EAR_L = 3,
    APE_CH_EAR_R = 4,
};

// The reaction block.
struct ape_reaction {
    s16 timer;
    s16 counter;
    s16 param;
    s8 state;
    s8 step;
};

typedef void (*ape_callback)(struct ape* a, s32 arg);

struct ape {
    // 1. Skeleton and body.
    skeleton* skel;
    u8* common_list; // private copies of the motion-list images
    u8* set_list;
    pose* body;
    motion_table* joint_trees; // "skel.ska"
    motion_table* body_clips;
    // 2. Face, right hand, left hand, tail.
    pose* face;
    const void* face_tree;
    motion_table* face_clips;
    pose* hand_r;
    const void* hand_r_tree;
    motion_table* hand_r_clips;
    pose* hand_l;
    const void* hand_l_tree;
    motion_table* hand_l_clips;
    pose* tail;
    const void* tail_tree;
    motion_table* tail_clips;
    // 3. Models.
    const ape_part_row* parts;
    gma_model_set* models;
    tpl_set* textures;
    u32 unused3[2];
    // 4.
    ape_callback callback; // null: ape_control_default
    // 5.
    f32 request_blend;
    u16 default_hand_clip;
    u16 default_tail_clip;
    // 6. The motion request.
    u16 request_set;
    s32 request_motion;
    s32 request_node;
    // 7. What plays.
    u16 current_set;
    u8 skin;
    s32 current_motion;
    s32 current_node;
    // 8.
    ape_reaction rc;
    // 9.
    s32 serial;
    // 10. Secondary parts.
    u16 hand_r_clip;
    u16 hand_l_clip;
    u16 face_target;
    u16 tail_clip;
    f32 hand_l_mix;
    f32 hand_r_mix;
    u16 hand_l_flags;
    u16 hand_r_flags;
    u16 tail_flags;
    s32 twitch_timer;
    s32 blink;
    f32 face_mix100;
    f32 ear_l_angle;
    f32 ear_r_angle;
    u32 unused10;
    s32 eye_state;
    // 11. Model handles.
    gcmf_model* part_models[APE_PART_MODELS];
    gcmf_model* eye_models[APE_EYE_MODELS];
    gcmf_model* kind_eye_models[APE_EYE_MODELS];
    gcmf_model* face_models[APE_FACE_MODELS];
    gcmf_model* hand_models[4]; // HANDL_GHA, HANDL_PHA, HANDR_GHA, HANDR_PHA
    // 12.
    f32 request_frame;
    u16 open_hand_clip; // + 1
    // 13. Prop-visibility words A, B, C.
    u32 props[3];
    u32 unused13[7];
    // 14.
    s32 kind;
    u32 flags;
    u32 unused14a;
    u32 game_state; // read by the ball sound service
    u32 unused14b;
    // 15. Placement.
    vec3 position;
    vec3 body_offset;
    vec3 motion_vec;
    u32 ball_word;
    f32 scale;
    quat facing;
    s32 slot;
    u32 counter; // rank, player and slot on the line-up; the ball-ape code's counter
    s32 lod;
    u32 unused15a;
    vec4 look_dir;
    u32 unused15b;
    s32 replace_texture; // replacement body texture number, 0 none
    // 16.
    s8 player;
    u8 camera_hide; // bit n hides the ape in camera n
    s16 streak_threshold;
    u8 colour;
    // 17. Channel caches: face, left hand, right hand.
    channel_blend cache[3];
};

// --- Tables --------------------------------------------------------------------------

struct ape_kind_info {
    const char* name; // forms every file name of the kind
    const char* code; // forms the names of its hand clips
};
extern const ape_kind_info ape_kind_table[APE_KINDS];
extern const char* const ape_lod_names[APE_LODS];
extern const char* const ape_skin_names[APE_SKINS];
// Model-file suffixes by skin variant and level of detail.
extern const char* const ape_lod_suffix[APE_SKINS][APE_LODS];
extern const char* const ape_motion_set_table[APE_MOTION_SETS];
extern const s32 ape_motion_set_map[APE_MOTION_SETS];

inline bool ape_kind_has_tail(s32 kind) {
    return kind == 4 || kind == 12;
}

// --- Registry ------------------------------------------------------------------------

extern ape* ape_slots[APE_SLOTS];
extern f32 ape_slot_alpha[APE_SLOTS];
extern s32 ape_serial_counter;
// While 1, ape_free keeps the record's memory.
extern s32 ape_free_mode;
// Set by the scene player while it builds its cast: apes get no models.
extern u8 ape_cutscene_flag;
// A flag word of the ball-ape code, set by APE init.
extern s32 ape_ball_flag;

void ape_init();
void ape_main();
void ape_dest(s32 reason);

ape* ape_create(s32 kind, s32 lod, s32 set, s32 unused = 0);
ape* ape_create_simple(s32 kind, s32 lod, s32 set);
ape* ape_create_for_game(s32 kind, s32 lod, s32 extra);
ape* ape_create_for_game_1(s32 kind, s32 lod);
// The motion set ape_create_for_game gives the current game.
s32 ape_game_motion_set();
void ape_free(ape* a);
void ape_free_all();
ape* ape_slot_get(s32 n);

// --- Assets --------------------------------------------------------------------------

// One kind's cached files.
struct ape_kind_cache {
    motion_table* body_clips;
    motion_table* face_clips;
    motion_table* hand_clips;
    u8* common_list;
    u32 common_size;
    u8* set_list;
    u32 set_size;
    char set_name[64]; // the file set_list was read from (a set without one reads "main")
    gma_model_set* models[APE_LODS];
    tpl_set* textures[APE_LODS];
    u8* replace_textures; // the "%s_rep.tpl" file image
    u32 replace_size;
    u8 replace_warned; // a picture of it did not fit the body: said once
};
extern ape_kind_cache ape_cache[APE_KINDS];
extern motion_table* ape_tail_clips; // shared by both tail kinds
extern s32 ape_refs[APE_KINDS][APE_LODS][APE_SKINS];
// The permanent files.
extern motion_table* ape_joint_trees;
extern void* ape_face_trees[APE_KINDS];
extern void* ape_hand_r_trees[APE_KINDS];
extern void* ape_hand_l_trees[APE_KINDS];
extern void* ape_tail_tree;

void ape_asset_preload(s32 kind, s32 lod, s32 extra, s32 set);
void ape_asset_acquire(s32 kind, s32 lod, s32 extra, s32 set);
void ape_asset_release(s32 kind, s32 lod, s32 skin);

void ape_permanent_load();
// The permanent files lie in the main heap, which goes with the run: the
// end of a run forgets them, so the next run loads them again rather than
// reading trees that its own heaps have since written over.
void ape_permanent_forget();
void ape_skel_load(s32 kind, s32 set);
void ape_model_load(s32 kind, s32 lod, s32 row);
void ape_motion_lists_load(ape* a, s32 kind, s32 set);
void ape_poses_setup(ape* a, s32 kind);
void ape_channels_setup(ape* a, s32 kind, s32 set);
void ape_parts_free(ape* a);
void ape_kind_motions_release(s32 kind);
void ape_model_release(s32 kind, s32 lod);
void ape_motion_preload(s32 set, s32 kind);
// Drops what a kind holds once its counts allow (the rules of ape_free).
void ape_assets_drop(s32 kind, s32 lod, s32 skin);
// Drops every kind's cached files and counts, acquisitions included: the
// heaps they live in are about to go.
void ape_assets_release_all();
// The heap the character files live in.
s32 ape_heap();

// --- Motion control ------------------------------------------------------------------

void ape_set_motion(ape* a, s32 set, s32 motion, s32 node);
void ape_set_motion_force(ape* a, s32 set, s32 motion, s32 node);
void ape_request_motion(ape* a, s32 set, s32 motion, s32 node);
void ape_set_motion_by_clip(ape* a, s32 set, const char* clip);
// The name the scene and ending code use.
void ape_find_motion_index(ape* a, s32 set, const char* clip);
void ape_set_motion_rate(ape* a, f32 rate);
void ape_set_motion_frame(ape* a, f32 frame);

bool ape_motion_done(const ape* a);
bool ape_motion_flag8(const ape* a);
f32 ape_motion_speed(const ape* a);
f32 ape_motion_frame(const ape* a);
// The name the ending code uses.
f32 ape_get_motion_rate(const ape* a);
f32 ape_motion_length(const ape* a);
f32 ape_node_clip_length(ape* a, bool extra, s32 motion, s32 node);
bool ape_is_node(const ape* a, s32 ignored, s32 node);
bool ape_is_motion(const ape* a, s32 set, s32 motion);
mtx* ape_get_joint_matrix(ape* a, s32 joint);
mtx* ape_joint12_matrix(ape* a);
mtx* ape_joint8_matrix(ape* a);

const char* ape_kind_name(s32 kind);
const char* ape_lod_name(s32 lod);
const char* ape_skin_name(s32 skin);
const char* ape_face_name(const ape* a);
// The face clip names: kinds of the second face set (4, 5, 10, 11, 12, 15,
// 16) use set b; kind 13 has a face of its own; every other kind set a.
constexpr u32 APE_FACE_NAMES_A = 9;
constexpr u32 APE_FACE_NAMES_B = 10;
extern const char* const ape_face_names_a[APE_FACE_NAMES_A];
extern const char* const ape_face_names_b[APE_FACE_NAMES_B];
bool ape_kind_uses_face_b(s32 kind);
const char* ape_motion_set_name(const ape* a);
const char* ape_motion_category_name(ape* a);
const char* ape_motion_status_name(ape* a);

void ape_update(ape* a);
void ape_control_default(ape* a, s32 arg = 0);

// The kind-13 eye cycle, shared by every ape and by the draw.
struct ape_eye_cycle_state {
    s32 counter;
    s32 length;
    const u8* list;
    s32 target; // the face target the list was chosen for, -1 none
    u32 frame;  // the frame counter at the last advance
};
extern ape_eye_cycle_state ape_eye_cycle;
void ape_eye_cycle_select(u16 target);

// --- Reactions -----------------------------------------------------------------------

enum : s8 {
    RC_MOTION,
    RC_MOVE,
    RC_LOSE,
    RC_GOAL,
    RC_SUSPEND,
    RC_GAMESTART,
    RC_CONTINUE,
    RC_COMMEND,
    RC_GUEST,
    RC_COUNT
};
extern const char* const ape_rc_names[RC_COUNT];
// The guest motion table: two rows of eight entries of motions A, B, C.
extern const s8 ape_rc_guest_table[2][8][9];

void ape_rc_exec(ape* a);
// The handlers, in state order; ape_rc_exec runs the current state's.
void ape_rc_motion(ape* a);
void ape_rc_move(ape* a);
void ape_rc_lose(ape* a);
void ape_rc_goal(ape* a);
void ape_rc_suspend(ape* a);
void ape_rc_gamestart(ape* a);
void ape_rc_continue(ape* a);
void ape_rc_commend(ape* a);
void ape_rc_guest(ape* a);
void ape_rc_set_param(ape* a, s32 state, s32 param);
void ape_rc_set(ape* a, s32 state);

// --- Drawing -------------------------------------------------------------------------

// The camera the draw is for and its yaw (ape_draw_camera and
// ape_draw_camera_yaw) are the drawn view's, in world/draw_view.h.
// The draw-layer word's ape bit (64) gates all ape drawing.
extern u32 ape_draw_layer;
constexpr u32 APE_DRAW_LAYER_BIT = 64;

void ape_parts_bind(ape* a);
gcmf_model* ape_model_find(const gma_model_set* set, const char* name);
void ape_draw(ape* a);
void ape_draw_model(ape* a, f32 alpha);
// The body shows the texture's picture in place of its own, where the two
// are of one size and format; false when it keeps its own.
bool ape_body_texture_set(ape* a, const texture_object* texture);
void ape_body_texture_reset(ape* a);
// What the draw shows for a part: the eye model for the blink, eye state or
// eye cycle (model when none applies); the fist or open hand of the low
// levels; the ear twitch turn (angle units) at a twitch timer value.
gcmf_model* ape_eye_pick(const ape* a, gcmf_model* model);
gcmf_model* ape_low_hand(const ape* a, bool left);
s16 ape_twitch_turn(s32 timer);
// Whether part entry e is drawn for the ape's prop words and flags.
bool ape_part_shown(const ape* a, const ape_part_entry* e);

// Voices and effects the reactions ask for, filled in by the game's top: the
// voice label with the explicit sound variant (-1 none) and player
// (ape_voice_hook, in world/ape_calls.h, which the stage calls too), and an
// effect kind with the ape's serial and slot. Null: nothing is played.
extern void (*ape_effect_hook)(s32 kind, s32 serial, s32 slot);
// The praise stars' kind into the effect pool's tables (once, at boot).
void ape_praise_stars_install();
