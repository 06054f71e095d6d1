// Items: the small pick-ups of a floor in a pool of 256 records. The
// resident program has one kind, the banana (single or bunch); loadable
// modules register further kinds in the operation table. The ITEM event
// creates the stage's bananas, moves the items and finds the ground under
// them; the object collision event hands a touching ball to an item's hit
// operation.
#pragma once
#include "core/math/math_types.h"
#include "platform/types.h"
#include "stage/stage_probe.h"

struct ball_contact;
struct effect_entry;
struct coli_sphere;
struct gcmf_model;
struct view;

constexpr s32 ITEM_MAX = 256;
constexpr s32 ITEM_KIND_COUNT = 24;
constexpr s16 ITEM_SERIAL_FREE = -1; // 0xFFFF
constexpr s16 ITEM_KIND_BANANA = 0;

// Bits of item_entry.flags.
enum : u32 {
    ITEM_FLAG_TAKEN = 0x1, // not drawn, no shadow
    ITEM_FLAG_TOUCHABLE = 0x2,
    ITEM_FLAG_PROBE = 0x4,   // ground probe every tick
    ITEM_FLAG_REWIND = 0x8,  // touch test moves both back to the touching point
    ITEM_FLAG_BOUNCE = 0x10, // bounces off the ball
    ITEM_FLAG_SHADOW = 0x20,
    ITEM_FLAG_GROUND = 0x40, // the probe found ground this tick
    ITEM_FLAG_FIXED_GROUND = 0x80,
};

enum : u8 {
    ITEM_STATUS_LIVE = 1,
    ITEM_STATUS_REMOVE = 3,
};

// A level-of-detail list entry; an index of 0 or below ends the list.
struct item_lod {
    s32 model;    // index in the common model set
    f32 min_size; // projected size in 480-line screen units
};

struct item_entry;
typedef void (*item_fn)(item_entry* item);
typedef void (*item_hit_fn)(item_entry* item, ball_contact* rec);

struct item_entry {
    u16 slot;
    s16 serial;
    s16 kind;
    s16 sub_kind; // banana: 0 single, 1 bunch
    u32 flags;
    s16 lockout; // touch lockout in ticks
    s16 state;
    s16 timer;
    s16 life;  // -1 endless
    f32 scale; // also the touch radius
    f32 mass;  // relative to a ball
    const item_lod* lods;
    vec3 position; // collision-group space
    vec3 velocity;
    s16 rot[3];
    s16 rot_speed[3];
    vec3 prev_position;
    s16 prev_rot[3];
    item_hit_fn hit;
    s8 group;
    s16 taken_timer; // floor timer when taken, -1 never
    const void* source;
    u8 shadow_shown;
    gcmf_model* shadow_model;
    s16 shadow_tilt[2];
    s16 shadow_turn;
    f32 ground_height; // relative to the item (negative: above the ground)
    u8 shadow_colour[4];
    vec3 shadow_size;
    f32 shadow_alpha;
    vec3 world_position;
    coli_probe_result probe;
};

struct item_ops {
    item_fn init;
    item_fn main;
    item_fn draw;
    item_hit_fn hit;
    item_fn dest;
    item_fn reset;
    item_fn debug;
};

// One banana row per sub-kind.
struct banana_row {
    const item_lod* lods;
    f32 scale;
    s16 bananas;
    s16 score_kind;
    s16 score;
    s16 rot_speed[3];
};
extern const banana_row banana_rows[2];

extern item_entry item_pool[ITEM_MAX];
extern item_ops item_kind_ops[ITEM_KIND_COUNT];
// Called first by every main pass when a module sets it; our stand-in
// modules have no such pass and leave it empty.
extern void (*item_pre_hook)();

// What a picked-up banana reaches outside the stage, installed by the game's
// top (null: nothing): the ball's banana count, the goal score, the pick-up
// effect, the background and the voice.
extern void (*item_bananas_hook)(s32 player, s32 count);
extern void (*item_score_hook)(s32 kind, s32 score);
extern s32 (*item_pickup_effect_hook)(const effect_entry* desc);
extern void (*item_bg_notify_hook)(s32 bunch);

// The party games' rules on the stage's bananas, installed by the game's
// top: whether a stage is on the special list of the game information, and
// the competition settings word (bit 0x8: keep the stage's bananas). Null:
// no stage is special, no setting is on.
extern bool (*item_special_stage_hook)(s32 stage);
extern u32 (*item_comp_settings_hook)();

// The ITEM event.
void item_init();
void item_main();
void item_exit(s32 reason);

s32 item_create(const item_entry* desc);
void item_stage_bananas();
void item_kind_set(s32 kind, const item_ops* ops);
void item_kind_table_reset();
// Every live item taken at a floor timer not above t runs its reset.
void item_reset_all(s32 t);
void item_draw_view(const view* v);
void item_draw();
gcmf_model* item_lod_select(const item_lod* list);

// The current ball (its contact record, and its sphere at the start of the
// object collision in the static world) touching the items.
void item_touch_ball(ball_contact* rec, const coli_sphere* sphere);

// Bananas of the floor still to be taken (a bunch counts as its row's
// count); the game information reads it.
s32 item_bananas_left();

void item_coin_init(item_entry* item);
void item_coin_main(item_entry* item);
void item_coin_draw(item_entry* item);
void item_coin_hit(item_entry* item, ball_contact* rec);
void item_coin_reset(item_entry* item);
void item_coin_print(item_entry* item);
