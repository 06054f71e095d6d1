// Creating effects: callers fill a zeroed description and hand it to
// `effect_create`. Until the effect pool and its kinds are built, the
// descriptions are kept in a short record (the newest last) that a debug
// page or a test reads; every creation gets a new serial number.
#pragma once
#include "core/math/math_types.h"
#include "platform/types.h"

// Effect kinds made by the ball and stage-object code.
enum : u8 {
    EFFECT_CONFETTI = 0,
    EFFECT_SPARK = 2,
    EFFECT_BANANA_PICKUP = 3,
    EFFECT_TRAIL = 4,
    EFFECT_LANDING_BIT = 5, // also the bag's burst pieces
    EFFECT_LANDING_RING = 10,
    EFFECT_COMMEND_SPARKLE = 18,
};

struct effect_entry {
    u8 kind;
    u8 kind_arg;
    s8 owner; // player index
    u16 view_mask;
    void* object;
    vec3 position;
    vec3 velocity;
    s16 rotation[3];
    s32 life;
    f32 size;
    f32 growth;
    f32 scale[3];
    f32 spin;
    f32 colour[3];
    f32 target_size;
    f32 alpha;
    // Kind data.
    vec3 normal;
    f32 impact_speed;
    s32 random[3]; // 15-bit values
    vec3 area_centre;
    vec3 up;
    f32 area_radius;
};

// Returns the new effect's serial id, or -1 when all effects are in use.
s32 effect_create(const effect_entry* desc);

constexpr s32 EFFECT_LOG_SIZE = 512;
struct effect_log {
    effect_entry entries[EFFECT_LOG_SIZE];
    s32 count;  // entries held
    s32 first;  // oldest held
    s32 serial; // next serial id
};
extern effect_log effect_record;

void effect_log_clear();
const effect_entry* effect_log_at(s32 i);
s32 effect_log_count(u8 kind);
