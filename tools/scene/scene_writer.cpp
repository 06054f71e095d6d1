/*
 * Builds a scene data file in one growing byte buffer. scene_file_write reserves the fixed-size
 * tables as zeros (20-byte entries, then for each scene its 16-byte object records and 28-byte
 * node blocks), appends each object's key arrays and name, and patches their offsets into the
 * reserved places. Offsets count from the start of the file, and numbers are stored low byte
 * first. Positions are kept as offsets, not pointers, because the buffer may move when it grows.
 */
#include "scene/scene_writer.h"

#include "scene/scnplay_file.h"

#include <cstring>

namespace {

struct scene_out {
    std::vector<u8> bytes;

    u32 here() const { return u32(bytes.size()); }
    void align(u32 a) {
        while (bytes.size() % a) bytes.push_back(0);
    }
    void u8_(u8 v) { bytes.push_back(v); }
    void u16_(u16 v) {
        bytes.push_back(u8(v));
        bytes.push_back(u8(v >> 8));
    }
    void u32_(u32 v) {
        u16_(u16(v));
        u16_(u16(v >> 16));
    }
    void f32_(f32 v) {
        u32 w;
        std::memcpy(&w, &v, 4);
        u32_(w);
    }
    // Overwrites four bytes that must already exist; the caller reserves them before the offset is
    // known.
    void patch32(u32 at, u32 v) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = u8(v >> (8 * i));
    }
    u32 string(const std::string& s) {
        u32 at = here();
        bytes.insert(bytes.end(), s.begin(), s.end());
        bytes.push_back(0);
        return at;
    }
};

// The node block's arrays, channel after channel in binding order.
void write_node_block(scene_out& o, const scene_object_desc& obj, u32 block_at) {
    // The four loops further down walk this one list, which keeps counts, times, kinds and values
    // in step.
    std::vector<const std::vector<scene_key_desc>*> bound;
    o.align(4);
    const u32 map_at = o.here();
    // A node with keys for alpha and position only gets the mask 0x200 | 0x100 | 0x80 | 0x40 =
    // 0x3c0; an empty slot adds no bit, count or key.
    for (const scene_node_desc& n : obj.nodes) {
        u16 mask = 0;
        for (u32 s = 0; s < 10; ++s) {
            if (!n.channels[s].empty()) {
                mask |= scene_channel_bit(s);
                bound.push_back(&n.channels[s]);
            }
        }
        o.u16_(n.node);
        o.u16_(mask);
    }
    // A pair no node index matches keeps the binding from reading on.
    o.u16_(0xffff);
    o.u16_(0);
    const u32 counts_at = o.here();
    for (auto* ch : bound) o.u16_(u16(ch->size()));
    o.align(2);
    const u32 times_at = o.here();
    for (auto* ch : bound)
        for (const scene_key_desc& k : *ch) o.u16_(k.time);
    const u32 kinds_at = o.here();
    for (auto* ch : bound)
        for (const scene_key_desc& k : *ch) o.u8_(k.kind);
    // The kinds are single bytes and can end at any offset, while the floats start on a multiple
    // of 4.
    o.align(4);
    const u32 values_at = o.here();
    for (auto* ch : bound) {
        for (const scene_key_desc& k : *ch) {
            // The kind alone fixes how many floats a key takes, so missing values are written as 0
            // and surplus ones dropped; otherwise every later key's values would shift.
            for (u32 i = 0; i < scn_key_floats(k.kind); ++i)
                o.f32_(i < k.values.size() ? k.values[i] : 0.0f);
        }
    }
    o.patch32(block_at + 8, map_at);
    o.patch32(block_at + 12, counts_at);
    o.patch32(block_at + 16, times_at);
    o.patch32(block_at + 20, kinds_at);
    o.patch32(block_at + 24, values_at);
}

} // namespace

scene_key_desc scene_key_step(u16 time, f32 value) {
    return {time, 5, {value}};
}
scene_key_desc scene_key_linear(u16 time, f32 value) {
    return {time, 4, {value}};
}
scene_key_desc scene_key_smooth(u16 time, f32 value) {
    return {time, 1, {value}};
}

scene_node_desc scene_node_at(u16 node, f32 x, f32 y, f32 z) {
    scene_node_desc n;
    n.node = node;
    n.channels[0] = {scene_key_step(0, 1.0f)};
    n.channels[1] = {scene_key_step(0, x)};
    n.channels[2] = {scene_key_step(0, y)};
    n.channels[3] = {scene_key_step(0, z)};
    return n;
}

std::vector<u8> scene_file_write(const std::vector<scene_desc>& scenes) {
    scene_out o;
    // Entries, then the zero entry that ends the list.
    o.bytes.resize((scenes.size() + 1) * 20, 0);
    for (size_t s = 0; s < scenes.size(); ++s) {
        const scene_desc& sc = scenes[s];
        const u32 e = u32(s * 20);
        o.align(4);
        const u32 objects_at = o.here();
        o.bytes.resize(o.bytes.size() + sc.objects.size() * 16, 0);
        std::vector<u32> block_at(sc.objects.size());
        // All blocks of a scene are reserved before its first array. With one scene of two
        // objects, the entries fill 40 bytes, the records start at 40, the blocks at 72 and 100,
        // and the first array at 128.
        for (size_t i = 0; i < sc.objects.size(); ++i) {
            o.align(4);
            block_at[i] = o.here();
            o.bytes.resize(o.bytes.size() + 28, 0);
        }
        for (size_t i = 0; i < sc.objects.size(); ++i) {
            const scene_object_desc& obj = sc.objects[i];
            const u32 r = objects_at + u32(i * 16);
            o.bytes[r] = u8(obj.kind);
            o.bytes[r + 1] = u8(obj.kind >> 8);
            o.patch32(r + 4, block_at[i]);
            o.bytes[r + 12] = u8(obj.param);
            o.bytes[r + 13] = u8(obj.param >> 8);
            o.bytes[r + 14] = u8(obj.link);
            o.bytes[r + 15] = u8(obj.link >> 8);
            o.bytes[block_at[i] + 4] = u8(obj.node_count);
            o.bytes[block_at[i] + 5] = u8(obj.node_count >> 8);
            write_node_block(o, obj, block_at[i]);
            o.patch32(r + 8, o.string(obj.name));
        }
        o.patch32(e, objects_at);
        o.patch32(e + 4, o.string(sc.name));
        o.bytes[e + 8] = u8(sc.objects.size());
        o.bytes[e + 9] = u8(sc.objects.size() >> 8);
        o.bytes[e + 10] = u8(sc.length);
        o.bytes[e + 11] = u8(sc.length >> 8);
        o.patch32(e + 12, sc.stage);
        o.patch32(e + 16, sc.kind);
    }
    o.align(4);
    return o.bytes;
}
