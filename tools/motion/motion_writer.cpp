/*
 * Serialises joint trees, clips and motion lists into byte vectors. Joint trees and clips go out
 * in one forward pass; tables and motion lists reserve room for offsets first and fill them in
 * with put_at once positions are known. mta_build turns each clip into bytes with clip_build and
 * hands the results to motion_table_build. mal_build gathers nodes, channel tables, keys, motions
 * and names in separate buffers, then joins them behind a 40-byte header. Offsets count from the
 * start of the returned buffer, but a motion list's name offsets count from the start of its names
 * block.
 */
#include "motion/motion_writer.h"

#include <cstring>
#include <map>
#include <stdexcept>

namespace {

// Copies values as they lie in memory, so the output has the host's byte order. T sets the width
// of a field, which is why callers spell out put<u16>.
struct byte_writer {
    std::vector<u8> out;

    template <class T> void put(T v) {
        u8 b[sizeof(T)];
        std::memcpy(b, &v, sizeof(T));
        out.insert(out.end(), b, b + sizeof(T));
    }
    // Overwrites without growing the buffer: at + sizeof(T) must already lie inside it.
    template <class T> void put_at(size_t at, T v) { std::memcpy(out.data() + at, &v, sizeof(T)); }
    void align(size_t n) {
        while (out.size() % n)
            out.push_back(0);
    }
    void bytes(const std::vector<u8>& b) { out.insert(out.end(), b.begin(), b.end()); }
};

// A names block: strings packed, each offset remembered.
struct names_block {
    std::vector<u8> bytes;
    std::map<std::string, u32> at;

    // Returns the string's offset in the block and appends it, with a closing zero, the first time
    // it is seen. "run" then "walk" give 0 and 4; "run" again gives 0.
    u32 add(const std::string& s) {
        auto it = at.find(s);
        if (it != at.end()) return it->second;
        u32 off = u32(bytes.size());
        bytes.insert(bytes.end(), s.begin(), s.end());
        bytes.push_back(0);
        at.emplace(s, off);
        return off;
    }
};

} // namespace

std::vector<u8> skl_build(const std::vector<skl_joint>& joints) {
    byte_writer w;
    w.put<u16>(u16(joints.size()));
    w.put<u16>(0);
    for (const skl_joint& j : joints) {
        w.put<u16>(j.parent);
        w.put<u16>(j.flags);
        for (f32 v : j.bind_a)
            w.put(v);
        for (f32 v : j.bind_b)
            w.put(v);
        for (f32 v : j.offset)
            w.put(v);
        // Leaves at least one zero after the name and rounds up to 4: length 3 takes 4 bytes,
        // length 4 takes 8. Records therefore vary in length and have to be read in order.
        size_t pad = (j.name.size() + 4) & ~size_t(3);
        std::vector<u8> name(pad, 0);
        std::memcpy(name.data(), j.name.data(), j.name.size());
        w.bytes(name);
    }
    return w.out;
}

std::vector<u8> clip_build(const mta_clip& clip) {
    byte_writer w;
    w.put<u16>(clip.length);
    w.put<u16>(u16(clip.joints.size()));
    for (const mta_joint& j : clip.joints) {
        // Curves are stored without a channel number, so this mask is what tells them apart:
        // curves in channels 3 and 6 give 0x48.
        u16 mask = 0;
        for (u32 c = 0; c < 9; ++c) {
            if (!j.curves[c].empty()) mask |= u16(1u << c);
        }
        w.put<u16>(mask);
        w.put<u16>(0);
        for (const auto& curve : j.curves) {
            if (curve.empty()) continue;
            w.put<u16>(u16(curve.size()));
            w.put<u16>(0);
            for (const mta_key& k : curve) {
                w.put<u16>(k.flags);
                w.put<u16>(k.frame);
                w.put(k.value);
                w.put(k.in);
                w.put(k.out);
            }
        }
    }
    return w.out;
}

std::vector<u8> motion_table_build(const std::vector<motion_table_entry_bytes>& entries) {
    byte_writer w;
    w.put<u32>(u32(entries.size()));
    w.put<u32>(0); // names offset, below
    for (size_t i = 0; i < entries.size(); ++i)
        w.put<u32>(0);
    // Names start right behind the offset slots, at 16 for two entries. They have no offsets of
    // their own and are found by counting terminators in entry order.
    w.put_at<u32>(4, u32(w.out.size()));
    for (const auto& e : entries) {
        w.out.insert(w.out.end(), e.name.begin(), e.name.end());
        w.out.push_back(0);
    }
    // Entries with equal bytes are stored once.
    std::map<std::vector<u8>, u32> stored;
    for (size_t i = 0; i < entries.size(); ++i) {
        auto it = stored.find(entries[i].bytes);
        u32 at;
        if (it != stored.end()) {
            at = it->second;
        } else {
            // Padding is added just for new data; a repeated entry reuses the earlier offset and
            // leaves the buffer as it is. Its name is still listed separately.
            w.align(16);
            at = u32(w.out.size());
            w.bytes(entries[i].bytes);
            stored.emplace(entries[i].bytes, at);
        }
        w.put_at<u32>(8 + 4 * i, at);
    }
    w.align(16);
    return w.out;
}

std::vector<u8> mta_build(const std::vector<mta_clip>& clips) {
    std::vector<motion_table_entry_bytes> entries;
    // clip_build leaves the name out of its bytes, so clips that differ in name alone share one
    // stored copy.
    for (const mta_clip& c : clips)
        entries.push_back({c.name, clip_build(c)});
    return motion_table_build(entries);
}

std::vector<u8> mal_build(const mal_file& file) {
    if (file.motions.size() > 255) throw std::invalid_argument("more than 255 motions");
    names_block names;
    std::vector<const mal_node*> nodes;
    for (const mal_motion& m : file.motions) {
        names.add(m.name);
        for (const mal_node& n : m.nodes) {
            // These pointers reach into the caller's file, which stays unchanged during the call.
            // The order must match the motion loop below, because channel tables belong to nodes
            // by position.
            nodes.push_back(&n);
            if (n.channels.size() > file.channel_count) {
                throw std::invalid_argument("node \"" + n.status + "\" has more channels than " +
                                            "the list");
            }
        }
    }
    if (nodes.size() > 65535) throw std::invalid_argument("more than 65535 nodes");

    // Keys channel by channel, node by node; channel tables beside them.
    std::vector<u8> keys, tables;
    u32 key_count = 0;
    auto put = [](std::vector<u8>& v, auto x) {
        u8 b[sizeof x];
        std::memcpy(b, &x, sizeof x);
        v.insert(v.end(), b, b + sizeof x);
    };
    for (const mal_node* n : nodes) {
        // Every node gets channel_count rows of 4 bytes, absent channels included, so a row can be
        // found by arithmetic: with 3 channels, node 2's channel 1 is row 7, at byte 28.
        for (u32 c = 0; c < file.channel_count; ++c) {
            const std::vector<mal_key>* ks = c < n->channels.size() ? &n->channels[c] : nullptr;
            u32 count = ks ? u32(ks->size()) : 0;
            if (count > 255) throw std::invalid_argument("more than 255 keys in a channel");
            put(tables, u8(0));
            put(tables, u8(count));
            // Index of the channel's first key among all keys of the file, or 0 if it has none.
            // Channels of 2 and 3 keys start at 0 and 2.
            put(tables, u16(count ? key_count : 0));
            for (u32 k = 0; k < count; ++k) {
                const mal_key& key = (*ks)[k];
                put(keys, key.flags);
                put(keys, key.frame);
                put(keys, key.weight);
                put(keys, u8(c));
                put(keys, u8(0));
                put(keys, names.add(key.target));
                put(keys, u16(0xffff));
                put(keys, u16(0xffff));
                ++key_count;
            }
        }
    }
    // Start indices above may already have been cut to 16 bits by now, but throwing here discards
    // the buffers that hold them.
    if (key_count > 65535) throw std::invalid_argument("more than 65535 keys");

    std::vector<u8> node_bytes, motion_bytes;
    u32 first = 0;
    for (const mal_motion& m : file.motions) {
        // A motion names its nodes as a range: with 2 and 3 nodes, the motions start at 0 and 2.
        put(motion_bytes, u16(first));
        put(motion_bytes, u16(m.nodes.size()));
        put(motion_bytes, names.add(m.name));
        first += u32(m.nodes.size());
        for (const mal_node& n : m.nodes) {
            // One node takes 36 bytes; the zero fields keep the floats and name offsets on 4-byte
            // boundaries.
            put(node_bytes, n.flags);
            put(node_bytes, u16(0));
            put(node_bytes, u8(0));
            put(node_bytes, n.blend_frames);
            put(node_bytes, u16(0));
            put(node_bytes, n.start);
            put(node_bytes, n.end);
            put(node_bytes, n.loop);
            put(node_bytes, u16(0));
            put(node_bytes, n.speed_threshold);
            put(node_bytes, n.speed);
            put(node_bytes, u32(0));
            put(node_bytes, names.add(n.clip));
            put(node_bytes, names.add(n.status));
        }
    }

    byte_writer w;
    w.out.resize(40);
    auto section = [&](const std::vector<u8>& b) {
        w.align(4);
        u32 at = u32(w.out.size());
        w.bytes(b);
        return at;
    };
    u32 node_at = section(node_bytes);
    u32 table_at = section(tables);
    u32 key_at = section(keys);
    u32 motion_at = section(motion_bytes);
    // Must come after the last names.add, since the block is copied here as it stands.
    u32 names_at = section(names.bytes);
    w.align(16);
    w.put_at<f32>(0, 1.0f);
    w.put_at<u16>(4, u16(nodes.size()));
    w.put_at<u8>(6, u8(file.motions.size()));
    w.put_at<u32>(8, node_at);
    w.put_at<u32>(12, table_at);
    w.put_at<u16>(16, u16(key_count));
    w.put_at<u32>(20, key_at);
    w.put_at<u32>(24, u32(names.bytes.size()));
    w.put_at<u32>(28, names_at);
    w.put_at<u8>(32, file.kind);
    w.put_at<u8>(33, file.channel_count);
    w.put_at<u16>(34, 1); // nodes form one array
    w.put_at<u32>(36, motion_at);
    return w.out;
}
