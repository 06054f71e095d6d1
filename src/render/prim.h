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

// GX type to GS primitive: quads go as triangle fans, one batch per quad.
// Unknown types stop the program. Returns the batch size.
u32 prim_begin_check(u32 type, u32 fmt);
// Components (1-4) and bytes per component of an attribute in a format;
// impossible component counts stop the program.
void prim_vtx_format_check(u32 attr, u32 count, u32 type, u32* components, u32* width);
// 4 for quads, 36 otherwise.
u32 GsPrimBatchSize(u32 type);

// Flushes the dirty state and opens the primitive's first batch. Between
// begin and end no state setter may run and nothing else may be appended.
void GsPrimBegin(u32 type, u32 fmt, u32 count);
// The program processes the last batch. A primitive with fewer vertices
// than announced stops the program.
void GsPrimEnd();

// Vertex writers. The position writer counts the vertex and must come first
// for each vertex; a vertex beyond the announced count stops the program.
void prim_position3f(f32 x, f32 y, f32 z);
void prim_position3f_b(f32 x, f32 y, f32 z);
void prim_position_vec(const f32 xy[2], f32 z);
void prim_normal3f(f32 x, f32 y, f32 z);
// Into the next colour attribute, cycling over the present ones.
void prim_color4u8(u8 r, u8 g, u8 b, u8 a);
// Into the next texture-coordinate attribute, cycling.
void prim_texcoord2f(f32 s, f32 t);
void prim_texcoord2f_b(f32 s, f32 t);
void prim_texcoord_vec(const f32 st[2]);

// Texture-matrix ids written after coordinates whose matrix-index bit is set
// in the vertex-attribute mask (60, the identity, until set).
extern u8 prim_tex_mtx_index[8];
