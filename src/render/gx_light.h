// The GX light-object calls: a light object is a vector and a colour; the
// emulated lighting is directional, so loading one stores its normalised
// vector and colour in a light slot of the graphics state.
#pragma once
#include "platform/types.h"

// The 28-byte light object as the light calls take it.
struct gx_light_obj {
    f32 pos[3];
    f32 dir[3];
    u8 colour[4]; // r, g, b, a
};
static_assert(sizeof(gx_light_obj) == 28);

void GXLightObjEmptyCall();
void GXGetLightPos(const gx_light_obj* obj, f32* x, f32* y, f32* z);
// Light n is the index of the mask's bit (1 << n). A vector equal to the
// one the previous load left is skipped, whatever slot it was for.
void GXLoadLightObjImm(const gx_light_obj* obj, u32 light_mask);
// Forgets the remembered vector (a fresh program start).
void gx_light_forget_last();
