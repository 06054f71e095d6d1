// Writes NL model files: a list of objects, each a run of meshes whose
// vertices are stored inline or as references to an earlier inline vertex
// of the same mesh (the writer makes a reference for every repeated vertex).
#pragma once
#include "platform/types.h"

#include <string>
#include <vector>

struct nl_vtx {
    f32 pos[3] = {0, 0, 0};
    f32 normal[3] = {0, 1, 0}; // lit meshes
    u32 colour = 0xffffffff;   // pre-lit meshes: a r g b from the top byte down
    f32 st[2] = {0, 0};
};

enum nl_prim_kind : u32 { NL_WRITE_QUADS = 0x4, NL_WRITE_TRIANGLES = 0x8, NL_WRITE_STRIP = 0x10 };

struct nl_block_desc {
    nl_prim_kind prim = NL_WRITE_TRIANGLES;
    u32 cull = 2; // cull index: 0 all, 1 none, 2 back, 3 front
    std::vector<nl_vtx> verts;
};

// Texture-word bits: linear filtering (bits 13-14), and the texture's own
// wrap rule (its file's: clamped) across (bit 16) or down (bit 15) in place
// of repeating.
inline constexpr u32 NL_TEXTURE_LINEAR = 0x6000;
inline constexpr u32 NL_TEXTURE_OWN_WRAP_T = 1u << 15;
inline constexpr u32 NL_TEXTURE_OWN_WRAP_S = 1u << 16;

struct nl_mesh_desc {
    u32 blend_kind = 0; // 0 opaque
    u32 blend_src = 4;
    u32 blend_dst = 5;
    u32 depth_index = 4;
    bool no_depth_write = false;
    u32 texture_bits = 0; // wrap and filter bits of the texture word
    s32 texture = -1;     // index into the texture set; negative: untextured
    s32 kind = -1;        // -3 pre-lit, -2 not drawn, else lit
    f32 ambient = 1.0f;
    f32 alpha = 1.0f;
    f32 diffuse[3] = {1, 1, 1};
    bool references = true; // repeated vertices as references
    std::vector<nl_block_desc> blocks;
};

struct nl_object_desc {
    // Looked up by the game where it asks for a model by name (stage 892's
    // shape field); empty: the object has no name.
    std::string name;
    bool empty = false;
    bool prelit = false;
    f32 centre[3] = {0, 0, 0};
    f32 radius = 1.0f;
    std::vector<nl_mesh_desc> meshes;
};

std::vector<u8> nl_build(const std::vector<nl_object_desc>& objects);

// A small model: a pre-lit textured quad, a lit cube of two meshes (one
// blended), an empty object and a mesh that is never drawn.
std::vector<nl_object_desc> nl_demo_objects();
std::vector<u8> nl_make_demo();
