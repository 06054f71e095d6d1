// The cut-scene player: runs one scene of the loaded scene file at a time.
// It makes the category's cast, builds a runtime object for every object
// record, moves the scene clock each tick, evaluates every object's key
// channels and gives each object the behaviour of its kind (characters
// animate, balls roll, cameras drive the scene camera, ...).
#pragma once
#include "core/math/math_types.h"
#include "platform/types.h"
#include "scene/scnplay_fx.h"

struct ape;
struct scn_node_state;

// Object flags.
enum : u32 {
    SCN_OBJ_VISIBLE = 1,
    SCN_OBJ_APPEARED = 2,
    SCN_OBJ_DISAPPEARED = 4,
    SCN_OBJ_SEEN = 8,
};

// Object kinds that have behaviour of their own here.
enum : u16 {
    SCN_KIND_CHARACTER = 1,
    SCN_KIND_MOTION = 2,
    SCN_KIND_BALL = 3,
    SCN_KIND_DIALOG = 4,
    SCN_KIND_CAMERA_EYE = 9,
    SCN_KIND_CAMERA_TARGET = 10,
    SCN_KIND_CAMERA_LENS = 11,
    SCN_KIND_EFFECT = 12,
    SCN_KIND_LOOK = 13,
    SCN_KIND_ACCESSORY = 14,
};

struct scnplay_object {
    u16 kind;
    u16 index;
    u16 param;
    u16 link;
    const char* name;
    u32 flags;
    scn_node_state* nodes;
    mtx world;
    void* balloon;
    ape* character;
    scnplay_object* parent;
    void* owned;
    vec3 previous_position;
    quat rotation;
};

struct scnplay_state_record {
    scnplay_object* objects;
    s32 object_count;
    s32 stage;
    s32 kind;
    u16 scene; // 1-based; 0 = none running
    u16 tick;
    u16 length;
    s16 roll;
    u16 fov;
    vec3 eye;
    vec3 look;
    u8 effect_objects; // kinds 6, 7 and 8
    u8 started;
    u16 held;       // ticks the scene has waited for its words
    u16 exit_ticks; // its last ticks that are its way out (a fade): 0 unless set after the start
};
// The longest a scene waits for its words (seconds): a line that cannot
// finish (never drawn) does not stop the scene for good.
constexpr u32 SCNPLAY_WORDS_WAIT_LIMIT = 20;
extern scnplay_state_record scnplay_state;

constexpr s32 SCNPLAY_CAST_KINDS = 17;
constexpr s32 SCNPLAY_CATEGORIES = 22;
extern const char* const scnplay_cast_prefix_table[SCNPLAY_CAST_KINDS];
struct scnplay_cast_row {
    s32 count;
    u8 kinds[SCNPLAY_CAST_KINDS];
};
extern const scnplay_cast_row scnplay_cast_table[SCNPLAY_CATEGORIES];
// One character per kind, made by scnplay_reset while the cast is pending.
extern ape* scnplay_cast[SCNPLAY_CAST_KINDS];

struct dialog_key_swap {
    const char* key;
    const char* replacement;
    u32 condition;
};
extern const dialog_key_swap dialog_key_swap_table[];

extern u8 scnplay_cast_pending;
extern u32 dialog_suppress;
extern u32 scnplay_condition;
extern u16 scnplay_scene_mark;
extern u8 scnplay_sound_finished;
// Resident words the main-game module writes (it is unlinked while a
// playback runs): the three play counters the condition bits read, and the
// stage of the coming floor (-1 none) whose files the story reads ahead.
extern u16 scnplay_counter_c1;
extern s16 scnplay_counter_c2;
extern u32 scnplay_counter_c3;
extern s32 author_next_stage;
// The main-game module's step in the story (outlives the module while a
// scene plays).
extern s32 story_road_place;
// The category the author mode plays.
extern s32 author_category;
// The dialog table of the loaded category (an empty one when it has none).
extern struct dialog_table* scnplay_dialog_table;

void scnplay_reset();
void scnplay_category_load(s32 category);
void scnplay_start(s32 scene, s32 start_tick);
void scnplay_main();
// Whether every dialog line still open, caption or speaker's balloon, has
// its whole text shown and read: a scene holds its tick before its way out
// (its last tick when it has none) until it has.
bool scnplay_words_read();
// The runtime objects of a scene, in the six building passes by kind.
void scnplay_objects_build(const struct scn_entry* e);
void scnplay_draw(s32 kind_mask);
void scnplay_objects_free();
// The scene's sound is over: the finished flag, the music faded out over 30
// ticks and the scene's temporary sound group dropped.
void scnplay_sound_end();
void scnplay_free();
void scnplay_clear();
void Scene_Info_Dump(s32 scene);

void scnplay_condition_update();
// The dialog key under the current condition bits.
const char* scnplay_motion_swap(const char* key);
// The dialog key of a dialog-line object, null when the name has none.
const char* scnplay_dialog_key(const scnplay_object* o);
void scnplay_object_setup(scnplay_object* o, u16 index, const struct scn_object* record);
void scnplay_object_update(scnplay_object* o);
void scnplay_object_draw(scnplay_object* o);
