// Writes the character animation files: joint trees (".skl"), named tables
// of clips (".mta") or of joint trees ("skel.ska"), and motion lists
// (".mal"), laid out as the game reads them (little-endian, records on
// 4-byte boundaries, table entries on 16-byte boundaries).
#pragma once
#include "platform/types.h"

#include <array>
#include <string>
#include <vector>

struct skl_joint {
    std::string name = {};
    u16 parent = 0xffff; // none
    u16 flags = 0;
    std::array<f32, 4> bind_a = {0, 0, 0, 1}; // quaternion x, y, z, w
    std::array<f32, 4> bind_b = {0, 0, 0, 1};
    std::array<f32, 3> offset = {0, 0, 0};
};
std::vector<u8> skl_build(const std::vector<skl_joint>& joints);

struct mta_key {
    u16 flags = 0; // interpolation towards the next key: 0 Hermite, 1 linear, 2 step
    u16 frame = 0;
    f32 value = 0;
    f32 in = 0;
    f32 out = 0;
};
// Curves by channel: 0-2 scale x, y, z; 3-5 rotation x, y, z (degrees);
// 6-8 translation x, y, z. An empty curve leaves its mask bit clear.
struct mta_joint {
    std::array<std::vector<mta_key>, 9> curves = {};
};
struct mta_clip {
    std::string name = {};
    u16 length = 0;
    std::vector<mta_joint> joints = {};
};
std::vector<u8> clip_build(const mta_clip& clip);

// A named table of ready-made entries.
struct motion_table_entry_bytes {
    std::string name;
    std::vector<u8> bytes;
};
std::vector<u8> motion_table_build(const std::vector<motion_table_entry_bytes>& entries);
std::vector<u8> mta_build(const std::vector<mta_clip>& clips);

struct mal_key {
    u16 flags = 0;
    u16 frame = 0;
    s16 weight = 0; // x 10000
    std::string target = {};
};
struct mal_node {
    u16 flags = 0;
    u8 blend_frames = 0;
    u16 start = 1, end = 0, loop = 1;
    f32 speed_threshold = 0;
    f32 speed = 1.0f;
    std::string clip = {};
    std::string status = {};
    // Keys per channel (fewer than the list's channel count: the rest empty).
    std::vector<std::vector<mal_key>> channels = {};
};
struct mal_motion {
    std::string name = {};
    std::vector<mal_node> nodes = {};
};
struct mal_file {
    u8 kind = 0;
    u8 channel_count = 0;
    std::vector<mal_motion> motions = {};
};
// Throws std::invalid_argument for what the format cannot hold (more than
// 255 motions or keys in one channel, 65535 nodes or keys in all).
std::vector<u8> mal_build(const mal_file& file);
