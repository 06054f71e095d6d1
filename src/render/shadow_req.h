// Projected-shadow requests: a caster's shadow thrown from a source point
// onto what lies around a target, with its texture. The rendering services
// take them through the shadow hook, which in this program draws nothing.
#pragma once
#include "core/math/math_types.h"
#include "platform/types.h"
#include "render/gs_texture.h"

struct shadow_req {
    const void* owner;
    vec3 source;
    f32 reach;
    vec3 target;
    f32 size;
    vec3 direction;
    s16 steps;
    u16 mask;
    f32 near_fade;
    f32 strength;
    u8 red, green, blue;
    u8 flag_a, flag_b;
    u16 flag_c;
    texture_object texture;
};

// Takes a request and answers 1; draws nothing.
s32 ret_true_hook(const shadow_req* req);
// Where shadow requests go (ret_true_hook unless replaced).
extern s32 (*shadow_hook)(const shadow_req* req);
