// What code below the ball asks of the ape riding in a ball. The apes are
// built above the stage, so the game's top fills these in at boot; an empty
// one does nothing (no voice, kind -1, no reaction, no facing).
#pragma once
#include "core/math/math_types.h"
#include "platform/types.h"

struct ape;

// The ape's voice lines: label, the ape's kind, the player (null: silent).
extern void (*ape_voice_hook)(u32 label, s32 variant, s32 player);

struct ape_call_hooks {
    s32 (*kind)(const ape* a) = nullptr;
    // The ape's reaction to a floor lost on time, with its parameter.
    void (*lose)(ape* a, s32 param) = nullptr;
    // The ape's forward direction (its facing applied to (0, 0, -1)).
    vec3 (*forward)(const ape* a) = nullptr;
};
extern ape_call_hooks ape_calls;

// The kind of the ape, or -1 without one.
s32 ape_kind_of(const ape* a);
