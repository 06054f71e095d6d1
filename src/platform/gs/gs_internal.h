// State shared by the GS's own files; nothing outside platform/gs includes it.
#pragma once
#include "platform/gs/gs.h"
#include "platform/gs/gs_memory.h"

// Registers of one drawing context.
struct gs_context_regs {
    u64 tex0, clamp, tex1, xyoffset, miptbp1, miptbp2, scissor, alpha, test, fba, frame, zbuf;
};

struct gs_vertex {
    s32 x, y; // window coordinates, 12.4 fixed point (XYOFFSET taken off)
    u32 z;
    u8 r, g, b, a, f;
    f32 s, t, q;
    u16 u, v; // 10.4 fixed point
};

// Image transfer between host and local memory.
struct gs_transfer_state {
    u8 dir;      // 0 host to local, 1 local to host, 3 none
    u8 psm;
    u32 bp, bw;
    u32 x0, y0, w, h; // destination (or source) rectangle
    u32 x, y;         // next pixel, relative to x0, y0
    u64 acc;          // bits of a pixel that straddles two words
    u32 acc_bits;
    // Rows (relative) before mark_end are marked written, as of mark_clock.
    u64 mark_clock;
    u32 mark_end;
};

struct gs_state {
    gs_context_regs ctx[2];
    u64 prim, rgbaq, st, uv, fog, prmodecont, prmode, texclut, scanmsk, texa, fogcol;
    u64 dimx, dthe, colclamp, pabe, bitbltbuf, trxpos, trxreg, trxdir, signal, finish, label;
    u64 tex2[2];

    // Vertex queue of the current primitive.
    gs_vertex queue[3];
    u32 queue_count; // vertices held
    f32 q;           // Q latched by ST in PACKED mode

    gs_transfer_state xfer;
};

extern gs_state gs;
// Moves on at every register write that may change the drawing state (not
// at those each vertex brings: RGBAQ, ST, UV, FOG, the XYZ kicks; nor at a
// PRIM or TEX0 that brings the attributes or texture already set): while
// it stands still, every register the drawing state is made from is as it
// was.
extern u64 gs_regs_version;

// Primitive attributes in effect (PRIM or PRMODE, as PRMODECONT selects).
inline u32 gs_prim_attrs() {
    return u32(gs.prmodecont & 1 ? gs.prim : gs.prmode) & 0x7f8;
}

// Registers, queues, CLUT and GIF paths back to their reset state; local
// memory and the display registers are kept (a CSR reset).
void gs_reset_drawing();

// An XYZ2/XYZF2 (draw) or XYZ3/XYZF3 (no draw) write: queues a vertex made
// of the registers and the position, and draws when the primitive is whole.
void gs_vertex_kick(u64 xyz, bool with_fog, bool draw);

// A PACKED quadword's RGBAQ (without Q), XYZF2 and XYZ2 as register values,
// and whether its XYZ kick draws (ADC clear).
inline u64 gs_packed_rgba(u64 lo, u64 hi) {
    return (lo & 0xff) | ((lo >> 32) & 0xff) << 8 | (hi & 0xff) << 16 | ((hi >> 32) & 0xff) << 24;
}
inline u64 gs_packed_xyzf(u64 lo, u64 hi) {
    return (lo & 0xffff) | ((lo >> 32) & 0xffff) << 16 | ((hi >> 4) & 0xffffff) << 32 |
           ((hi >> 36) & 0xff) << 56;
}
inline u64 gs_packed_xyz(u64 lo, u64 hi) {
    return (lo & 0xffff) | ((lo >> 32) & 0xffff) << 16 | (hi & 0xffffffff) << 32;
}
inline bool gs_packed_draws(u64 hi) { return !((hi >> 47) & 1); }

// The register orders of a PACKED packet that bring one vertex per loop,
// as the vector unit sends them; any other is written register by register.
enum gs_packed_order : u8 {
    gs_packed_other,
    gs_packed_st_rgbaq_xyzf2,
    gs_packed_st_rgbaq_xyz2,
    gs_packed_rgbaq_xyzf2,
    gs_packed_rgbaq_xyz2,
};
// Writes `vertices` whole loops of such a packet, as writing their registers
// one by one would.
void gs_packed_vertices(const u64* qwords, u32 vertices, gs_packed_order order);

// Drawing: called by the vertex kick with the primitive's vertices in order.
void gs_draw_primitive(u32 type, const gs_vertex* v);

// Transfers (gs_transfer.cpp).
void gs_transfer_start();

// CLUT buffer (gs_texture.cpp): loads per TEX0's CLD when TEX0 or TEX2 is set.
void gs_clut_load(u64 tex0);
void gs_clut_reset();
// Forgets every decoded texture (after a reset).
void gs_texture_cache_reset();
// Bytes the decoded textures hold.
size_t gs_texture_cache_held();
// Drops every partly read GIF packet.
void gs_gif_reset();
