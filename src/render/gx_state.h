// The graphics-interface state block. Drawing code is written against GX
// calls; this block holds what they set, in the form the GS and the
// vector-unit programs want. Cached setters store and mark a dirty bit; the
// next primitive's state flush (gs_flush.cpp) sends exactly the dirty
// pieces. Matrix loads go into the packet at once (gx_matrix.cpp).
#pragma once
#include "core/math/math_types.h"
#include "platform/types.h"

struct gs_packet_buf;
struct gs_vu1_block;

// Dirty bits: what the next state flush sends.
enum : u32 {
    GX_DIRTY_PROGRAM = 0x001,   // program block call, layout, set-up entry
    GX_DIRTY_PRIM_ATTR = 0x002, // PRMODE
    GX_DIRTY_CULL = 0x004,      // parameter quadword
    GX_DIRTY_MATRICES = 0x008,  // lights, parameter quadword, set-up entry
    GX_DIRTY_CONST_COLOUR = 0x010,
    GX_DIRTY_BLEND = 0x020,      // ALPHA_1 (while blending is on)
    GX_DIRTY_PRIM_TYPE = 0x040,  // primitive sign
    GX_DIRTY_PIXEL_TEST = 0x080, // TEST_1
    GX_DIRTY_DEPTH = 0x100,      // ZBUF_1
    GX_DIRTY_SCISSOR = 0x200,    // SCISSOR_1
    GX_DIRTY_EXTRA = 0x400,      // extra parameter pair
    GX_DIRTY_ALL = 0x7ff,
};

// Primitive attribute word bits (the GS PRMODE image).
enum : u64 {
    GX_PRIM_GOURAUD = 0x08,
    GX_PRIM_TEXTURE = 0x10,
    GX_PRIM_FOG = 0x20,
    GX_PRIM_BLEND = 0x40,
};

// GX vertex attributes (bits of the vertex-attribute mask, indices of the
// vertex formats).
enum : u32 {
    GX_VA_PNMTXIDX = 0,
    GX_VA_POS = 9,
    GX_VA_NRM = 10,
    GX_VA_CLR0 = 11,
    GX_VA_CLR1 = 12,
    GX_VA_TEX0 = 13,
    GX_VA_COUNT = 26,
};
constexpr u32 GX_VTX_FORMATS = 8;

// GX primitive types.
enum : u32 {
    GX_QUADS = 0x80,
    GX_TRIANGLES = 0x90,
    GX_TRIANGLESTRIP = 0x98,
    GX_TRIANGLEFAN = 0xa0,
    GX_LINES = 0xa8,
    GX_LINESTRIP = 0xb0,
    GX_POINTS = 0xb8,
};

struct gx_vtx_attr_fmt {
    u32 count; // component count code
    u32 type;  // component type
    u8 frac;   // fraction bits
};

// The lighting the vector-unit programs apply to columns with normals.
// Light set-up fills directions and colours per light slot and rebuilds the
// direction matrix; the material set-up fills the four colour quadwords. The
// flush uploads dir_mtx and colour whenever the matrices are dirty.
//   colour[0..2] = (r, g, b, -): light 0-2 already times the material
//                  colour, in colour units (255 = full);
//   colour[3]    = (r, g, b, a): the ambient colour times the material
//                  colour, and the alpha of lit vertices.
// A lit vertex gets colour[3].rgb + sum of max(0, n . L_i) x colour[i].rgb,
// clamped to 255, with L_i pointing from the surface towards light i.
struct gx_light_block {
    f32 dir[8][3]; // normalised light vectors by slot
    u8 rgba[8][4]; // light colours by slot, as given
    alignas(16) f32 dir_mtx[3][4];
    alignas(16) f32 colour[4][4];
};

// The render-mode record (60 bytes).
struct gx_render_mode {
    u32 tv_mode; // 0 NTSC, 4 PAL
    u16 fb_width;
    u16 efb_height;
    u16 xfb_height;
    u16 vi_x_origin;
    u16 vi_y_origin;
    u16 vi_width;
    u16 vi_height;
    u32 xfb_mode; // 0 single field, 1 double field
    u8 field_rendering;
    u8 antialias;
    u8 sample_pattern[12][2];
    u8 vfilter[7];
};
static_assert(sizeof(gx_render_mode) == 60);

struct gx_state {
    // Display mode as given to the graphics library's reset.
    s16 interlace_mode;
    s16 interlace;
    s16 output_mode; // 2 NTSC, 3 PAL
    s16 frame_mode;  // 1 frame, 0 field
    u16 fb_height;
    u16 fb_width;
    // VRAM cache ids and bases (in 64-word blocks) of the buffers.
    u16 fb_cache_id[2];
    u16 fb_base[2];
    u16 depth_cache_id;
    u16 depth_base;
    u16 displayed_base;
    u16 drawn_base;
    u8 colour_bits;
    u8 depth_bits;
    u8 fb_format;
    u8 depth_format;
    u8 clear_colour[4]; // r, g, b, a / 2
    u32 clear_depth;    // 0xffffff - the GX depth: far becomes 0
    u16 scissor[4];     // x, y, width, height
    u32 copy_flags;     // bit 0: clear at the next frame start
    f32 viewport[6];    // x, y, width, height, near, far
    u32 current_mtx_id;
    f32 projection[7]; // type, then six parameters
    mtx proj_flip;     // projection x diag(1, -1, -1, 1)
    gx_light_block lights;
    u32 retrace_count;
    void (*retrace_callback)(u32 count);
    u32 reserved;
    void (*draw_done_callback)();
    u32 vtx_attr_mask;
    gx_vtx_attr_fmt vtx_fmt[GX_VTX_FORMATS][GX_VA_COUNT];
    u32 dirty;
    u32 cull_bits;
    // The vector-unit parameter quadword (the flush multiplies the cull sign
    // by the cull factor).
    u32 pos_slot;
    u32 tex_slot;
    f32 cull_sign;
    u32 post_slot;
    const gs_vu1_block* vu1_program;
    u32 vu1_layout; // input-area base in the low half, double-buffer offset in the high
    u32 vu1_column;
    u64 prim_attr;  // PRMODE image
    u64 pixel_test; // TEST image
    u8 depth_write_off;
    u8 const_colour[4];
    u32 fog_type;
    u8 fog_colour[4];
    f32 fog_start;
    f32 fog_end;
    f32 fog_scale;
    f32 fog_offset;
    f32 fog_extra[2];
    u32 blend_type;
    u32 blend_src;
    u32 blend_dst;
    u8 blend_sel[5]; // A, B, C, D, fixed alpha
    alignas(16) f32 texgen_quad[4];
    u8 texgen_kind;
    u32 vu1_extra[2]; // model alpha word, model alpha switch
    u8 translucent_pass;
    u8 force_opaque;
    // The texture last bound found no room in VRAM: primitives are drawn
    // untextured until a bind succeeds.
    u8 texture_missing;
    // Current primitive and the immediate-mode vertex state.
    u32 prim_type;
    u32 prim_fmt;
    u16 prim_count;
    u16 batch_size;
    u8 gs_prim;
    u8 attr_count;
    u16 batch_verts;
    u8 colour_attrs;
    u8 texcoord_attrs;
    u16 verts_left;
    u8 next_colour;
    u8 next_texcoord;
    u8 pos_mtx_index;
    struct {
        u8* write;
        u32 components;
        u32 bytes;
    } attr[8]; // attributes 9..16
    gs_packet_buf* packet_cur;
    gs_packet_buf* packet_in_flight;
};

// The one block, and the pointer that GXInitEmuState sets to it.
extern gx_state gx_state_block;
extern gx_state* gx;

// Primitive-sign constants: (-1, 0, 0, 0) for triangle strips, (1, 0, 0, 0) else.
// A strip's flush sends its sign to the vector unit, which flips the winding
// of every other triangle only under a negative one.
extern f32 gx_prim_sign_strip[4];
extern f32 gx_prim_sign_other[4];
// Sets the two: the emulation's start does, and so must anything that
// records strips without it (a recorded list keeps the sign it was given).
void gx_prim_signs_init();

// Multiplies the cull sign in every flushed parameter quadword.
extern f32 gx_cull_factor;

// Resets the block: every dirty bit set, no program, fog off, Gouraud
// shading on, retrace count and callbacks cleared. The setters' caches of
// their last arguments stay as they are.
void GXInitEmuState();
// Puts the setters' caches back to their power-on values (a fresh program
// start; the game itself never calls it).
void gx_setter_caches_power_on();

// --- Cached setters ---------------------------------------------------------

void GXSetCullMode(u32 mode); // 0 none, 1 front, 2 back, 3 all
void GXSetScissor(s32 x, s32 y, s32 w, s32 h);
void GXGetScissor(s32* x, s32* y, s32* w, s32* h);
// Colours are words with red in the lowest byte.
void GXSetCopyClear(u32 rgba, u32 z);
void GXCopyDisp(void* buffer, u8 clear);
void GXAdjustForOverscan(const gx_render_mode* in, gx_render_mode* out, u16 hor, u16 ver);
void GXSetFog(u32 type, f32 start, f32 end);
void GXSetFogColor(u32 rgba);
void GXDisableFog();
// Blend factors of GXSetBlendMode (source, destination).
enum : u32 {
    GX_BLEND_ZERO = 0,
    GX_BLEND_ONE = 1,
    GX_BLEND_SRC_ALPHA = 4,
    GX_BLEND_INV_SRC_ALPHA = 5,
};
void GXSetBlendMode(u32 type, u32 src, u32 dst);
void GXSetBlendFixAlpha(u8 alpha);
// Comparison functions of the depth and alpha tests.
enum : u32 {
    GX_CMP_NEVER = 0,
    GX_CMP_LESS = 1,
    GX_CMP_EQUAL = 2,
    GX_CMP_LEQUAL = 3,
    GX_CMP_GREATER = 4,
    GX_CMP_NEQUAL = 5,
    GX_CMP_GEQUAL = 6,
    GX_CMP_ALWAYS = 7,
};
void GXSetZMode(u8 enable, u32 func, u8 update);
void GXGetZMode(u8* enable, u32* func, u8* update);
void GXGetViewportv(f32 out[6]);
void GXGetProjectionv(f32 out[7]);
void GXDrawSyncNop();
void GsFlipCullFactor();

// The alpha test, constant colour, texture switch and texture-coordinate
// generation follow the same cache-and-mark pattern.
void GsSetAlphaCompare(u32 comp, u8 ref);
void GsSetColorReg(u32 id, u32 rgba);
void GsSetColorRegB(u32 id, u32 rgba);
void GXSetTevOrder(u32 stage, u32 coord, u32 map);
// The stage order under the name the background layers set it by; the
// fourth word is not read.
inline void GsSetTestFlag(u32 stage, u32 coord, u32 map, u32) {
    GXSetTevOrder(stage, coord, map);
}
void GsSetTexGenMtx(u32 coord, u32 texmtx, u32 normalize, u32 posttexmtx);
// A material layer's generator set at once: the back end's kind, the
// texture matrix id and the post-transform id (none outside 64-76).
void GsSetLayerTexGen(u32 kind, u32 texmtx, u32 posttexmtx);
// The model display's material constants: the model alpha word (vertex
// alpha x word / 255 for coloured columns while the switch is on) and its
// switch.
void GsSetModelAlpha(u32 alpha);
void GsSetModelAlphaSwitch(u32 on);

// --- Matrices (written into the current packet at once) ----------------------

void GXUploadViewProjection(f32 x, f32 y, f32 w, f32 h, f32 near, f32 far);
void GXSetCurrentMtx(u32 id);
void GXLoadPosMtxImm(const mtx* m, u32 id);
void GXLoadNrmMtxImm(const mtx* m, u32 id);
void GXLoadTexMtxImm(const mtx* m, u32 id);
void GXLoadIdentityMtxImm(const mtx* m, u32 id);
void GXSetProjection(const mtx* m, u32 type); // 0 perspective, 1 orthographic
void GXProjectionFromParams(const f32 desc[7]);
void GXComputeViewportMtx(mtx* vp, mtx* screen);
