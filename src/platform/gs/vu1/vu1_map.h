// What the drawing back end and the vector-unit-1 programs agree on: where
// each piece of state sits in VU1 data memory (addresses in quadwords), the
// two program entries, and how a program block names its program.
#pragma once
#include "platform/types.h"

enum : u32 {
    VU1_POS_MTX = 0x000,        // + 4 x slot (10 slots), four rows
    VU1_NRM_MTX = 0x028,        // + 3 x slot (10 slots), three unit rows
    VU1_TEX_MTX = 0x046,        // + 4 x slot (10 slots)
    VU1_TEX_MTX_IDENT = 0x06e,  // texture slot 10: the identity
    VU1_PARAMS = 0x072,         // position slot, texture slot, cull sign (f32), post slot
    VU1_VIEWPORT_PROJ = 0x073,  // viewport x projection, one column per quadword
    VU1_CLIP_MTX = 0x077,       // guard-band clip x projection, one column per quadword
    VU1_CONST_COLOUR = 0x07b,   // r, g, b, a as integers
    VU1_EXTRA = 0x07c,          // model alpha word, 0, 0, model alpha switch
    VU1_LIGHT_DIR = 0x07d,      // row k: component k of light directions 0, 1, 2, 0
    VU1_LIGHT_COLOUR = 0x080,   // lights 0-2 (r, g, b, -), then ambient (r, g, b, alpha)
    VU1_PRIM_SIGN = 0x084,      // x = -1.0 for triangle strips, else 1.0
    VU1_FOG = 0x085,            // fog scale, fog offset, 0, 0
    VU1_SCREEN_MTX = 0x086,     // clip space to screen, four rows
    VU1_TEXGEN = 0x08a,         // texture-generation quadword (kind 1)
    VU1_POST_MTX = 0x08d,       // + 4 x slot (5 slots)
    VU1_POST_MTX_IDENT = 0x0a1, // post slot 5: the identity
    VU1_FAN_TEMPLATE = 0x0a5,   // GIF tag template: triangle fan
    VU1_TRI_TEMPLATE = 0x3ff,   // GIF tag template: triangles
    VU1_DATA_QWORDS = 0x400,
};

// Post-transform slot word meaning "no post-transform matrix".
constexpr u32 VU1_NO_POST_MTX = 0xffffffff;

// Instruction addresses of the two entries every program has.
constexpr u32 VU1_SETUP_ENTRY = 0x00;
constexpr u32 VU1_BATCH_ENTRY = 0x80;
constexpr u32 VU1_CODE_INSTRUCTIONS = 2048;

// A program block's microcode opens with one 64-bit word: this magic in the
// low half and the program id in the high half. The id is the program row
// (texture-generation kind x 2 + culling) above the vertex-attribute mask
// the program reads, so the vector unit knows the program's work from its
// id alone.
constexpr u32 VU1_PROGRAM_MAGIC = 0x3155564b; // "KVU1"
constexpr u32 vu1_program_id(u32 row, u32 attr_mask) {
    return row << 16 | (attr_mask & 0xffff);
}
constexpr u32 vu1_program_row(u32 id) {
    return id >> 16;
}
constexpr u32 vu1_program_mask(u32 id) {
    return id & 0xffff;
}
constexpr u32 VU1_PROGRAM_ROWS = 12;

// Vertex-attribute mask bits of the programs' columns.
enum : u32 {
    VU1_ATTR_MTX_INDEX = 0x0001,
    VU1_ATTR_POSITION = 0x0200,
    VU1_ATTR_NORMAL = 0x0400,
    VU1_ATTR_COLOUR0 = 0x0800,
    VU1_ATTR_TEX0 = 0x2000,
    VU1_ATTR_TEX1 = 0x4000,
    VU1_ATTR_TEX2 = 0x8000,
};
