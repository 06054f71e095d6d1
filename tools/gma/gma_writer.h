// Writes GMA files: a table of named GCMF models. The header {model count,
// offset of the model base}, 8-byte entries {model offset from the base or
// 0xFFFFFFFF for an empty slot, name offset in the name block}, the name
// block, then each model from a 32-byte boundary: its 96-byte header, its
// 32-byte texture descriptors, its 64-byte default matrices, and from a
// 32-byte boundary its meshes, each a 96-byte header followed by its display
// lists (ready-made DMA packets, whole quadwords).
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
};

// Throws std::invalid_argument naming the model for what the game could not
// load (display lists that are not whole quadwords, more than 255 matrices).
std::vector<u8> gma_build(const std::vector<gma_model>& models);

// The demo disc's common models, whose descriptors index the entries of
// tpl_make_demo_common: a textured plate, an empty slot and an untextured
// marker.
std::vector<u8> gma_make_demo_common();
