// Effects: the EFFECT event runs a fixed pool of short-lived visual objects
// (sparks, confetti, stars, bananas flying to the counter, letters). A
// creator fills a zeroed `effect_entry` and hands it to `effect_create`,
// which copies it into the pool; the entry's kind picks its operations from
// the kind tables.
#pragma once
#include "core/math/math_types.h"
#include "platform/ee/ptr32.h"
#include "platform/types.h"

#include <cstddef>

struct gcmf_model;

// The resident kinds that other subsystems create by number.
enum : s16 {
    EFFECT_CONFETTI = 0,
    EFFECT_BANANA_FLY = 1,
    EFFECT_SPARK = 2,
    EFFECT_BANANA_PICKUP = 3,
    EFFECT_TWINKLE = 4,
    EFFECT_STAR = 5,
    EFFECT_IMPACT_RING = 10,
    EFFECT_RING_LETTER = 15,
    EFFECT_LETTER_POP = 16,
    EFFECT_COMMEND_CONFETTI = 18,
    EFFECT_POP_BIT = 20,
    EFFECT_PRAISE_STARS = 23,
};

constexpr s32 EFFECT_KIND_COUNT = 71; // kinds 0..70
constexpr s32 EFFECT_RESIDENT_KINDS = 24;
constexpr s32 EFFECT_POOL_SIZE = 512;

// Bits of `effect_entry.flags` the pool itself reads.
enum : u32 {
    EFFECT_FLAG_HIDDEN = 0x1,        // ending: no longer drawn
    EFFECT_FLAG_TRAIL_RESET = 0xE,   // a camera placement restarts the trail
    EFFECT_FLAG_END_ON_PLACE = 0x10, // a camera placement ends the effect
};

// Status bytes of the effect slots.
enum : u8 { EFFECT_FREE = 0, EFFECT_LIVE = 1, EFFECT_ENDING = 3 };

struct effect_entry {
    s16 slot;   // written by effect_create
    s16 serial; // -1 while free; written by effect_create
    u32 flags;
    s16 kind;
    s16 state;
    s32 life; // ticks left; -1 endless
    s32 timer;
    s16 player;
    u16 view_mask; // bit n: drawn in view n
    f32 color[3];
    f32 scale[3];
    ptr32<void> model; // a model, or an object the kind works from
    vec3 pos;
    vec3 vel;
    s16 rot[3];
    s16 spin[3];
    vec3 prev_pos;
    vec3 surf_pos;
    vec3 surf_normal;
    u32 extra;
    vec3 surf_vel;
    u8 work[36]; // kind data, read through each kind's own view
};
static_assert(sizeof(effect_entry) == 176);
static_assert(offsetof(effect_entry, model) == 48);
static_assert(offsetof(effect_entry, surf_vel) == 128);
static_assert(offsetof(effect_entry, work) == 140);

// The common layout of `work`: two float triples, three angle words and a
// last float.
struct effect_work {
    vec3 a;
    vec3 b;
    s16 angle[3];
    s16 pad;
    f32 last;
};
static_assert(sizeof(effect_work) == 36);
inline effect_work& effect_work_of(effect_entry* e) {
    return *reinterpret_cast<effect_work*>(e->work);
}
inline const effect_work& effect_work_of(const effect_entry* e) {
    return *reinterpret_cast<const effect_work*>(e->work);
}
inline gcmf_model* effect_model_of(const effect_entry* e) {
    return static_cast<gcmf_model*>(e->model.get());
}

typedef void (*effect_op)(effect_entry* e);
struct effect_ops {
    effect_op init;
    effect_op main;
    effect_op draw;
    effect_op exit;
};

extern effect_entry effect_pool[EFFECT_POOL_SIZE];
extern s16 effect_next_serial;
// The four operation tables, one per operation, indexed by kind (entry 71
// unused).
struct effect_kind_table_set {
    effect_op init[EFFECT_KIND_COUNT + 1];
    effect_op main[EFFECT_KIND_COUNT + 1];
    effect_op draw[EFFECT_KIND_COUNT + 1];
    effect_op exit[EFFECT_KIND_COUNT + 1];
};
extern effect_kind_table_set effect_kind_tables;

// The new effect's serial (0..32767), or -1 when no slot is free or the kind
// lies outside 0..70.
s32 effect_create(const effect_entry* desc);
void effect_kill(s32 serial);
void effect_kill_kind(s32 kind);
// The live or ending effect with that serial, or null.
effect_entry* effect_find(s32 serial);
// Installs a kind's operations; null (or a null entry) installs the empty
// defaults. A kind outside 0..70 is ignored.
void effect_kind_set(s32 kind, const effect_ops* ops);
void effect_default_init(effect_entry* e);
void effect_default_main(effect_entry* e);
void effect_default_draw(effect_entry* e);
void effect_default_exit(effect_entry* e);

// The EFFECT event.
void effect_init();
void effect_main();
void effect_exit(s32 reason);
// The current view's effects (the world draws call it once per view).
void effect_draw();

// One past the highest slot in use since the pool was last cleared.
s32 effect_high_water();
// The slot status byte of an effect (a main may write EFFECT_ENDING).
u8* effect_status(const effect_entry* e);
