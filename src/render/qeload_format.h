// The records of the two model files, TPL (texture images) and GMA (named
// models in the GCMF layout), as they lie in memory once loaded: the file
// layout itself, with the address words that loading fills in. All values
// are little-endian; address words hold offsets in the file and pointers
// after relocation.
#pragma once
#include "platform/ee/ptr32.h"
#include "platform/types.h"

struct texture_object;

// --- TPL -----------------------------------------------------------------------

enum : u32 {
    TPL_FORMAT_MASK = 0x1f,   // the texture format of the texture objects
    TPL_FORMAT_EMPTY = 0x100, // a slot without an image
};

struct tpl_entry {
    u32 format;
    u32 offset; // of the image, from the start of the file
    u16 width;
    u16 height;
    u16 levels; // mipmap levels, level 0 included
    u16 picture_width;
    u16 picture_height;
    u16 key_unit; // the image's key is its 32-bit word at 16 x key_unit
};
static_assert(sizeof(tpl_entry) == 20);

// A loaded TPL: this header, then the file copy.
struct tpl_set {
    u32 count;
    ptr32<tpl_entry> entries;
    ptr32<u8> file;
    u32 last; // bit 0: never freed (the bitmap layer keeps its objects here)
};
static_assert(sizeof(tpl_set) == 16);

// --- GMA -----------------------------------------------------------------------

struct gcmf_model;

// In the file: {model offset from the model base or GMA_EMPTY_SLOT, name
// offset from the name block}; after loading the two pointers.
struct gma_entry {
    ptr32<gcmf_model> model;
    ptr32<char> name;
};
static_assert(sizeof(gma_entry) == 8);

constexpr u32 GMA_EMPTY_SLOT = 0xffffffff;

struct gma_model_set {
    u32 count;
    ptr32<u8> model_base;
    ptr32<gma_entry> entries;
    ptr32<char> names;
    u32 last; // bit 0: never freed; GMA_SET_WARNED
};
static_assert(sizeof(gma_model_set) == 20);
// A model the set lacks was asked of it and warned of.
constexpr u32 GMA_SET_WARNED = 0x2;

constexpr u32 GCMF_MAGIC = 0x47434d46;

enum : u32 {
    GCMF_MULTI_MATRIX = 0x04,
    GCMF_SKINNED = 0x08,
    GCMF_EFFECTIVE_B = 0x10,
    GCMF_PACKETS_BUILT = 0x20,
    GCMF_NO_SKIN_PASS = 0x40,
};

// Models whose vertices live in two vertex buffers inside the model (drawn
// through packets built at their first draw).
inline bool gcmf_is_effective(u32 flags) {
    return (flags & (GCMF_SKINNED | GCMF_EFFECTIVE_B)) != 0;
}

struct gcmf_texture {
    u32 flags;
    u16 tpl_index;
    s8 lod_bias; // tenths
    u8 max_aniso;
    ptr32<texture_object> texobj;
    u8 pad0;
    u8 texture_number;
    u8 pad1[2];
    u32 coord_nibbles;
    ptr32<u8> image;
    u8 pad2[8];
};
static_assert(sizeof(gcmf_texture) == 32);

enum : u32 {
    GCMF_TEX_WRAP_S_SHIFT = 2,
    GCMF_TEX_WRAP_T_SHIFT = 4,
    GCMF_TEX_BIAS_CLAMP = 0x40,
    GCMF_TEX_MAX_LEVEL_SHIFT = 7,
    GCMF_TEX_NEAREST = 0x800,
    GCMF_TEX_NONE = 0x200000,
};

struct gcmf_model {
    u32 magic;
    u32 flags;
    f32 centre[3];
    f32 radius;
    u16 texture_count;
    u16 layer1_count;
    u16 layer2_count;
    u8 matrix_count;
    u8 pad0;
    u32 mesh_offset; // from the model's first byte
    ptr32<texture_object> texobjs;
    u8 matrix_ids[8];
    u8 pad1[8];
    u32 vertex_buffer_select;
    u8 pad2[4];
    f32 box[2][4];
    // Then texture_count descriptors and matrix_count 64-byte matrices.
    gcmf_texture* textures() { return reinterpret_cast<gcmf_texture*>(this + 1); }
};
static_assert(sizeof(gcmf_model) == 96);

enum : u32 {
    GCMF_MESH_PRELIT = 0x01,
    GCMF_MESH_DOUBLE_SIDED = 0x02,
    GCMF_MESH_COLOUR = 0x08,
    GCMF_MESH_UNTEXTURED = 0x80,
    GCMF_MESH_VERTEX_COLOURS = 0x100,
};

enum : u32 {
    GCMF_LIST0 = 0x1,
    GCMF_LIST1 = 0x2,
    GCMF_LIST_EXT = 0xc,
};

constexpr u32 GX_VA_CLR0_BIT = 0x800;

struct gcmf_mesh {
    u32 flags;
    u8 colour[3];
    u8 pad0;
    u8 ambient[3];
    u8 pad1[6];
    u8 alpha;
    u8 layer_count;
    u8 list_mask;
    u8 pad2;
    u8 group;
    u16 texture_index;
    u8 pad3[4];
    u32 attr_mask;
    u8 matrix_ids[8];
    u32 list_size[2];
    u8 pad4[16];
    u32 blend;
    u8 pad5[4];
    ptr32<u8> packet0[2];
    u32 packet_size[2];
    ptr32<u8> packet1[2];
};
static_assert(sizeof(gcmf_mesh) == 96);

struct gcmf_effective_header {
    u32 vertex_count;
    u32 skin_source_offset; // offsets from the header's first byte
    u32 vertex_buffer_offset;
    u32 strip_offset;
    u32 skin_data_offset;
    u8 pad[8];
    u32 model_flags; // copied at load
};
static_assert(sizeof(gcmf_effective_header) == 32);

constexpr u32 GCMF_VERTEX_SIZE = 96;
constexpr u32 GCMF_VERTEX_INFLUENCES = 76; // s8 in a vertex record
constexpr u32 GCMF_INFLUENCE_SIZE = 48;
