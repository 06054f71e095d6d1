// The NL model format as the loader and the drawer read it. Every offset is
// counted from the start of the file; the loader turns the listed offsets
// into pointers in place.
//
//   +0  offset of the record list (0: none)
//   +4  offsets of the objects, ended by a 0 word
// Each object is preceded by two offset words; the record list is a list of
// record offsets ended by 0, and a record's second word leads to 8-byte
// pairs {offset, word} ended by an offset of 0.
#pragma once
#include "platform/ee/ptr32.h"
#include "platform/types.h"

struct texture_object;

constexpr u32 NL_EMPTY_OBJECT = 0xffffffff;

// Object flags.
enum : u32 {
    NL_OBJ_PRELIT = 0x2,    // position, colour, texture coordinate (else normals)
    NL_OBJ_BLENDED = 0x100, // set at load: has blended meshes
    NL_OBJ_OPAQUE = 0x200,  // set at load: has opaque meshes
    NL_OBJ_NO_BLENDED = 0x400,
    NL_OBJ_NO_OPAQUE = 0x800,
    NL_OBJ_RUNTIME = 0xf00,
};

struct nl_object {
    u32 empty; // NL_EMPTY_OBJECT: never drawn
    u32 flags;
    f32 centre[3];
    f32 radius;
    // meshes follow, until a mesh whose first word is 0
};
static_assert(sizeof(nl_object) == 24);

// Vertex kinds of a mesh.
constexpr s32 NL_VTX_SKIP = -2;
constexpr s32 NL_VTX_PRELIT = -3;

struct nl_mesh {
    u32 flags;                    // bits 24-26 blend kind (0 opaque)
    u32 depth;                    // bits 29-31 depth function index; bit 26 no depth write
    u32 texture;                  // blend factors, wrap and filter bits
    ptr32<texture_object> texobj; // set by the texture binding
    u32 unused0[4];
    s32 texture_index; // negative: untextured
    s32 vertex_kind;
    f32 ambient;
    f32 alpha;
    f32 diffuse[3];
    u32 unused1[4];
    u32 data_size; // bytes of display data after the header
};
static_assert(sizeof(nl_mesh) == 80);

inline bool nl_mesh_blended(const nl_mesh* m) {
    return ((m->flags >> 24) & 7) != 0;
}

// Texture-word fields.
enum : u32 {
    NL_TEX_FILTER_LINEAR = 0x6000, // bits 13-14
    NL_TEX_OWN_WRAP_T = 1u << 15,
    NL_TEX_OWN_WRAP_S = 1u << 16,
    NL_TEX_MIRROR_T = 1u << 17,
    NL_TEX_MIRROR_S = 1u << 18,
};
inline u32 nl_blend_src(u32 texture_word) {
    return texture_word >> 29;
}
inline u32 nl_blend_dst(u32 texture_word) {
    return (texture_word >> 26) & 7;
}
constexpr u32 NL_DEPTH_NO_WRITE = 1u << 26;

// Display data block head.
enum : u32 {
    NL_PRIM_CULL_MASK = 0x3,
    NL_PRIM_QUADS = 0x4,
    NL_PRIM_TRIANGLES = 0x8,
    NL_PRIM_STRIP = 0x10,
};
struct nl_block {
    u32 flags;
    u32 count; // vertices of a strip, else triangles or quads
};

// An inline vertex (32 bytes); bit 0 of its first word marks it. A word
// with bit 0 clear starts an 8-byte reference {word, s32 offset}: the
// vertex is the inline one 8 bytes after (reference + offset).
struct nl_vertex_prelit {
    f32 pos[3];
    u32 unused;
    u32 colour; // a 24-31, r 16-23, g 8-15, b 0-7
    u32 unused2;
    f32 st[2];
};
struct nl_vertex_lit {
    f32 pos[3];
    f32 normal[3];
    f32 st[2];
};
static_assert(sizeof(nl_vertex_prelit) == 32 && sizeof(nl_vertex_lit) == 32);
constexpr u32 NL_VERTEX_SIZE = 32;
constexpr u32 NL_REFERENCE_SIZE = 8;

// The vertices of a block.
inline u32 nl_block_vertices(const nl_block* b) {
    if (b->flags & NL_PRIM_STRIP) return b->count;
    if (b->flags & NL_PRIM_TRIANGLES) return 3 * b->count;
    return 4 * b->count;
}

// The vertex an entry stands for, and the entry's size.
inline const u8* nl_vertex_of(const u8* entry, u32* size) {
    u32 first;
    __builtin_memcpy(&first, entry, 4);
    if (first & 1) {
        *size = NL_VERTEX_SIZE;
        return entry;
    }
    *size = NL_REFERENCE_SIZE;
    s32 offset;
    __builtin_memcpy(&offset, entry + 4, 4);
    // One integer sum, so that no address outside the file is formed on
    // the way to one inside it (the loader checked where it lands).
    return entry + (s64(offset) + s64(NL_REFERENCE_SIZE));
}

// The next mesh: after the header and its display data.
inline nl_mesh* nl_mesh_next(nl_mesh* m) {
    return reinterpret_cast<nl_mesh*>(reinterpret_cast<u8*>(m + 1) + m->data_size);
}
inline nl_mesh* nl_object_meshes(nl_object* o) {
    return reinterpret_cast<nl_mesh*>(o + 1);
}

// A loaded model: the file's first word (the record list) and the object
// list, all turned into pointers.
struct nl_model {
    ptr32<u32> records;
    ptr32<nl_object> objects[1]; // ended by null
};
