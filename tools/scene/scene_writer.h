// Writes scene data files: a list of scenes, each with its object records,
// and for every object a node block with its channel map and the key counts,
// times, kinds and values of every bound channel. Tests, fuzz seeds and the
// demo disc make their cut scenes with it.
#pragma once
#include "platform/types.h"

#include <array>
#include <string>
#include <vector>

// One key; the values a key stores follow its kind: 0 none, 1/4/5 {value},
// 2 {tangent, value}, 3 {in-tangent, out-tangent, value}, others none.
struct scene_key_desc {
    u16 time = 0;
    u8 kind = 4;
    std::vector<f32> values;
};

// Channel slots: 0 alpha, 1-3 position x/y/z, 4-6 rotation x/y/z, 7-9 scale
// x/y/z. A slot with keys is bound (its mask bit is set).
struct scene_node_desc {
    u16 node = 0;
    std::array<std::vector<scene_key_desc>, 10> channels;
};

struct scene_object_desc {
    u16 kind = 0;
    std::string name;
    u16 param = 0;
    u16 link = 0;
    u16 node_count = 1;
    std::vector<scene_node_desc> nodes; // ascending node order
};

struct scene_desc {
    std::string name;
    u16 length = 60; // 60-Hz ticks
    u32 stage = 0;
    u32 kind = 0;
    std::vector<scene_object_desc> objects;
};

// The mask bit of channel slot s.
constexpr u16 scene_channel_bit(u32 slot) {
    return u16(0x200 >> slot);
}

// Shorthands for keys: a kind-5 hold, a kind-4 line, a kind-1 smooth key.
scene_key_desc scene_key_step(u16 time, f32 value);
scene_key_desc scene_key_linear(u16 time, f32 value);
scene_key_desc scene_key_smooth(u16 time, f32 value);

// A node whose alpha is 1.0 from tick 0 and whose position is held at p.
scene_node_desc scene_node_at(u16 node, f32 x, f32 y, f32 z);

std::vector<u8> scene_file_write(const std::vector<scene_desc>& scenes);
