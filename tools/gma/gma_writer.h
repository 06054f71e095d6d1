// Writes GMA files: a table of named GCMF models. The header {model count,
// offset of the model base}, 8-byte entries {model offset from the base or
// 0xFFFFFFFF for an empty slot, name offset in the name block}, the name
// block, then each model from a 32-byte boundary: its 96-byte header, its
// 32-byte texture descriptors, its 64-byte default matrices, and from a
// 32-byte boundary its meshes, each a 96-byte header followed by its display
// lists (ready-made DMA packets, whole quadwords) and, when it has any, an
// extension block: a 32-byte header holding the byte sizes of two more
// lists (at +8 and +12), then those lists, which the game carries and steps
// over but never draws. A multi-matrix model (flag 0x04) poses each vertex
// by a matrix of its own: its meshes name up to eight of the model's
// matrices for the slots 1..8 its vertices pick. An effective model (flags
// & 0x18) keeps its vertices in the model instead: a 32-byte effective
// header, its 96-byte mesh headers, two vertex buffers of 96-byte records,
// the skinning source, the strip lists and the skinning data.
#pragma once
#include "platform/types.h"

#include <array>
#include <string>
#include <vector>

struct gma_texture {
    u32 flags = 0; // wrap modes, filtering and layer behaviour of the material
    u16 tpl_index = 0;
    s8 lod_bias = 0;
    u8 max_aniso = 0;
    u8 texture_number = 0;
};

// One vertex of a display list or a vertex buffer.
struct gma_vertex {
    std::array<f32, 3> position = {0, 0, 0};
    std::array<f32, 3> normal = {0, 0, 1};
    std::array<std::array<f32, 2>, 3> uv = {};
    std::array<u8, 4> colour = {255, 255, 255, 255};
    // Multi-matrix models: the matrix slot (1..8) of the vertex, 0 for the
    // model's own matrix.
    u8 matrix_slot = 0;
};

// A skinning influence of a vertex of a skinned model: the vertex as the
// matrix sees it, the matrix and the weight of its position.
struct gma_influence {
    std::array<f32, 3> position = {0, 0, 0};
    std::array<f32, 3> normal = {0, 0, 1};
    u32 matrix = 0;
    f32 weight = 1.0f;
};

// Triangle strips as a display list, encoded by the game's own immediate-mode
// batch encoder and closed by a DMA ret tag, for a mesh of that
// vertex-attribute mask (bit 0 matrix index, 9 position, 10 normal, 11
// colour, 13-15 texture coordinates 0-2; all as f32 but the colour). The
// drawing culls list 0 with cull mode 1 and list 1 with cull mode 2: faces
// meant to be seen are wound counter-clockwise on the screen in list 0 and
// clockwise in list 1. Throws std::invalid_argument for a mask the vector
// unit has no program for.
std::vector<u8> gma_display_list(u32 attr_mask, const std::vector<std::vector<gma_vertex>>& strips);

struct gma_mesh {
    u32 flags = 0;
    std::array<u8, 3> colour = {255, 255, 255};
    std::array<u8, 3> ambient = {0, 0, 0};
    u8 alpha = 255;
    u8 layer_count = 1; // 0: untextured
    u8 group = 0;
    u16 texture_index = 0;
    u32 attr_mask = 0x2600; // position, normal, texture coordinate 0
    std::array<u8, 8> matrix_ids = {255, 255, 255, 255, 255, 255, 255, 255};
    u32 blend = 0;
    // An empty list is left out of the mesh's list mask.
    std::vector<u8> list0 = {};
    std::vector<u8> list1 = {};
    // The extension block's lists (both empty: no block; bits 2 and 3 of
    // the list mask say which are there).
    std::vector<u8> ext0 = {};
    std::vector<u8> ext1 = {};
    // Effective models: strips of vertex-buffer indices in place of the
    // display lists (an empty list is left out of the mask).
    std::vector<std::vector<u32>> strips0 = {};
    std::vector<std::vector<u32>> strips1 = {};
};

// The vertices of an effective model; for a skinned one (flag 0x08) each
// vertex's influences and the skinning data block the game reads.
struct gma_effective {
    std::vector<gma_vertex> vertices = {};
    std::vector<std::vector<gma_influence>> influences = {};
    std::vector<u8> skin_data = {};
};

struct gma_model {
    std::string name = {};
    bool empty = false; // a slot without a model
    u32 flags = 0;
    std::array<f32, 3> centre = {0, 0, 0};
    f32 radius = 1.0f;
    std::array<f32, 8> box = {-1, -1, -1, 0, 1, 1, 1, 0};
    std::vector<gma_texture> textures = {};
    std::vector<gma_mesh> layer1 = {}; // opaque meshes
    std::vector<gma_mesh> layer2 = {}; // translucent meshes
    std::vector<std::array<f32, 16>> matrices = {};
    std::array<u8, 8> matrix_ids = {255, 255, 255, 255, 255, 255, 255, 255};
    gma_effective effective = {};
};

// Throws std::invalid_argument naming the model for what the game could not
// load (display lists that are not whole quadwords, more than 255 matrices,
// strips naming vertices the model does not have, matrix ids naming
// matrices a multi-matrix model does not have).
std::vector<u8> gma_build(const std::vector<gma_model>& models);

// A flat ring in the xy plane facing +z, inner and outer radius (inner 0: a
// disc), in vertex colours with a lighter spoke every eighth of a turn (so
// its spin shows), seen from both sides, around centre.
gma_model gma_make_ring(const std::string& name, f32 inner, f32 outer, std::array<u8, 4> colour,
                        std::array<f32, 3> centre = {0, 0, 0});

// A cube of side 2 around the origin, one mesh of six faces with texture
// coordinates running 0..1 over each face, drawn through descriptor 0.
gma_model gma_make_cube(const std::string& name);

// The demo disc's common models, whose descriptors index the entries of
// tpl_make_demo_common: a textured plate (an opaque and a translucent
// mesh), an empty slot and a marker in vertex colours.
std::vector<u8> gma_make_demo_common();
std::vector<gma_model> gma_demo_common_models();
