/*
 * Defines the ape hooks, which start empty, and a kind lookup that needs both an ape and a filled
 * hook.
 */
#include "world/ape_calls.h"

void (*ape_voice_hook)(u32 label, s32 variant, s32 player);
ape_call_hooks ape_calls;

s32 ape_kind_of(const ape* a) {
    return a && ape_calls.kind ? ape_calls.kind(a) : -1;
}
