// Immediate-mode primitives: begin a primitive with a type and a vertex
// count, write each vertex's attributes, end it. The writers store the
// attributes straight into vector-unit vertex batches in the packet; every
// full batch, and the end, starts the current program's batch entry.
#pragma once
#include "render/gx_state.h"

// One entry of a vertex-format list; attribute 255 ends the list.
struct gx_vtx_attr_fmt_entry {
    u32 attr;
    u32 count;
    u32 type;
    u8 frac;
};
constexpr u32 GX_VA_NULL = 255;

// Component types (colours: 0-5, all stored as bytes).
enum : u32 { GX_U8 = 0, GX_S8 = 1, GX_U16 = 2, GX_S16 = 3, GX_F32 = 4 };
constexpr u32 GX_RGBA8 = 5;

void GXSetVtxAttrFmtv(u32 fmt, const gx_vtx_attr_fmt_entry* list);
void GXSetVtxAttrFmt(u32 fmt, u32 attr, u32 count, u32 type, u8 frac);
// Formats 0, 1 and 7 back to their defaults (every frame start).
void prim_vtx_fmt_defaults();
