/*
 * Packs textures into one binary image: a count, a table of 20-byte entries, then the data of each
 * non-empty texture followed by a key derived from its content. tpl_build drives the work, calling
 * image_bytes to check and encode each texture before choosing its key and filling in its entry.
 * Bad input throws std::invalid_argument naming the entry, so no partial result is returned. The
 * demo builders only make up pictures and pass them through the same path.
 */
#include "tpl/tpl_writer.h"

#include "platform/gs/gs_regs.h"
#include "render/gs_tex_cache.h"

#include <cmath>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>

namespace {

constexpr u32 ENTRY_SIZE = 20;
constexpr u32 EMPTY_FLAG = 0x100;
constexpr u32 NO_KEY = 0xffffffff;

// Zero means the format has no palette, which image_bytes relies on to skip both the palette and
// the texel range check.
u32 colours_of(u32 format) {
    return format == 30 ? 16 : format == 31 ? 256 : 0;
}
u32 bits_of(u32 format) {
    return format == 30 ? 4 : format == 31 ? 8 : 32;
}

// Rounds up to a multiple of a, which need not be a power of two but must not be zero.
size_t align(size_t v, size_t a) {
    return (v + a - 1) / a * a;
}

// Overwrites bytes already in the buffer and never grows it, so callers resize first. The value
// goes out in the host's byte order.
void put32(std::vector<u8>& out, size_t at, u32 v) {
    std::memcpy(out.data() + at, &v, 4);
}
void put16(std::vector<u8>& out, size_t at, u16 v) {
    std::memcpy(out.data() + at, &v, 2);
}

[[noreturn]] void bad(size_t index, const std::string& why) {
    throw std::invalid_argument("TPL entry " + std::to_string(index) + ": " + why);
}

// Where the GS reads colour i of a 16 x 16 palette image: bits 3 and 4 of
// the index swapped.
u32 palette_slot(u32 i) {
    // Index 8 goes to slot 16, 16 to 8, and 24 stays put. The swap is its own inverse.
    return (i & 0xe7) | (i & 0x08) << 1 | (i & 0x10) >> 1;
}

// The image's bytes up to its key: palette, then each level from a 16-byte
// boundary.
std::vector<u8> image_bytes(const tpl_image& img, size_t index) {
    u32 format = img.format;
    u32 colours = colours_of(format), bits = bits_of(format);
    if (format != 30 && format != 31 && format != 6) bad(index, "format must be 30, 31 or 6");
    if (img.width == 0 || img.height == 0 || img.width > 1024 || img.height > 1024) {
        bad(index, "sides must be 1 to 1024 texels");
    }
    // This has to come before the 32-bit check below, which takes the level count minus one and
    // would wrap on an empty list.
    if (img.levels.empty()) bad(index, "no texels");
    if (format == 6) {
        const u32 blocks = gs_tex_run_blocks(GS_PSMCT32, img.width, img.height,
                                             u32(img.levels.size()) - 1, nullptr);
        if (blocks > gs_tex_direct_room()) {
            bad(index, "a 32-bit " + std::to_string(img.width) + " x " +
                           std::to_string(img.height) + " texture takes " +
                           std::to_string(blocks / 4) + " KB of video memory, more than the " +
                           std::to_string(gs_tex_direct_room() / 4) +
                           " KB textures have; store it with a palette");
        }
    }
    // For format 6 the limit is 0, so a 32-bit image that brings a palette is refused.
    if (img.palette.size() > colours) bad(index, "more colours than the format has");
    // The palette is written at full size even when fewer colours are given, with the rest zero.
    // Its 64 or 1024 bytes also leave the first level on a 16-byte boundary.
    std::vector<u8> out(colours * 4, 0);
    for (u32 i = 0; i < img.palette.size(); ++i) {
        u32 slot = colours == 256 ? palette_slot(i) : i;
        std::memcpy(out.data() + slot * 4, &img.palette[i], 4);
    }
    for (size_t l = 0; l < img.levels.size(); ++l) {
        u32 w = img.width >> l, h = img.height >> l;
        // The shorter side sets the limit: 32 x 8 allows four levels, down to 4 x 1, and a fifth
        // would have height 0.
        if (w == 0 || h == 0) bad(index, "more mipmap levels than the size allows");
        const std::vector<u32>& texels = img.levels[l];
        if (texels.size() != size_t(w) * h) {
            bad(index,
                "level " + std::to_string(l) + " must hold " + std::to_string(w * h) + " texels");
        }
        size_t at = out.size();
        // Texels are packed without row padding; only the whole level is rounded up. A single
        // 4-bit texel takes one byte, then grows to 16. The zero fill matters, since 4-bit texels
        // are ORed in.
        out.resize(align(at + (size_t(w) * h * bits + 7) / 8, 16), 0);
        for (size_t i = 0; i < texels.size(); ++i) {
            u32 v = texels[i];
            if (colours && v >= colours) bad(index, "a texel names colour " + std::to_string(v));
            if (bits == 32) {
                std::memcpy(out.data() + at + i * 4, &v, 4);
            } else if (bits == 8) {
                out[at + i] = u8(v);
            } else {
                // The even texel takes the low half of the byte: 3 followed by 10 is stored as
                // 0xA3.
                out[at + i / 2] |= u8(v << (i % 2 * 4));
            }
        }
    }
    return out;
}

u32 fnv1a32(const std::vector<u8>& bytes, u32 salt) {
    u32 h = 0x811c9dc5u ^ salt;
    for (u8 b : bytes) {
        h ^= b;
        h *= 0x01000193u;
    }
    return h;
}

} // namespace

std::vector<u8> tpl_build(const std::vector<tpl_image>& images) {
    size_t n = images.size();
    // Four images need 4 + 80 = 84 bytes of table, so the first texture starts at 96.
    std::vector<u8> out(align(4 + ENTRY_SIZE * n, 32), 0);
    put32(out, 0, u32(n));
    std::map<u32, std::vector<u8>> keys; // key -> the image it names
    for (size_t i = 0; i < n; ++i) {
        const tpl_image& img = images[i];
        size_t entry = 4 + ENTRY_SIZE * i;
        if (img.empty) {
            put32(out, entry, EMPTY_FLAG);
            continue;
        }
        std::vector<u8> bytes = image_bytes(img, i);
        // Shape is added to the bytes because a 16 x 16 and an 8 x 32 image can encode alike yet
        // must not share a key.
        std::vector<u8> identity = bytes;
        for (u32 v : {img.format, u32(img.width), u32(img.height), u32(img.levels.size())})
            identity.insert(identity.end(), reinterpret_cast<u8*>(&v),
                            reinterpret_cast<u8*>(&v) + 4);
        u32 key = fnv1a32(identity, 0);
        // Tries new salts until the key is neither NO_KEY nor taken by different content. An
        // identical image walks the same salts and so ends on the same key, though its bytes are
        // stored again.
        for (u32 salt = 1;; ++salt) {
            auto it = keys.find(key);
            if (key != NO_KEY && (it == keys.end() || it->second == identity)) break;
            key = fnv1a32(identity, salt);
        }
        keys[key] = identity;

        size_t at = out.size();
        size_t key_at = at + bytes.size();
        out.insert(out.end(), bytes.begin(), bytes.end());
        // Keeps the next texture on a 32-byte boundary. The demo checker starts at 96 with 736
        // bytes, so its key sits at 832 and the next texture starts at 864.
        out.resize(align(key_at + 16, 32), 0);
        put32(out, key_at, key);

        put32(out, entry, img.format);
        put32(out, entry + 4, u32(at));
        put16(out, entry + 8, img.width);
        put16(out, entry + 10, img.height);
        put16(out, entry + 12, u16(img.levels.size()));
        put16(out, entry + 14, img.picture_width ? img.picture_width : img.width);
        put16(out, entry + 16, img.picture_height ? img.picture_height : img.height);
        // The key's position is counted in 16-byte units from the texture's start; the checker's
        // 736 bytes give 46.
        put16(out, entry + 18, u16((key_at - at) / 16));
    }
    return out;
}

namespace {

std::vector<tpl_image> demo_common_images() {
    tpl_image checker{.format = 30, .width = 32, .height = 32};
    checker.palette = {0x80ffffff, 0x80303030, 0x800000c0, 0x8000c000};
    // Each level shows the same 8 x 8 checks, four texels wide at size 32 and one at size 8.
    for (u32 size = 32; size >= 8; size /= 2) {
        std::vector<u32> texels(size * size);
        for (u32 y = 0; y < size; ++y)
            for (u32 x = 0; x < size; ++x)
                texels[y * size + x] = ((x * 8 / size) + (y * 8 / size)) % 2;
        checker.levels.push_back(std::move(texels));
    }

    tpl_image gradient{.format = 31, .width = 16, .height = 16};
    for (u32 i = 0; i < 256; ++i)
        gradient.palette.push_back(0x80000000u | i << 16 | (255 - i) << 8 | i);
    // Texel i names colour i, so all 256 palette slots are used and a wrong slot order would show.
    gradient.levels.emplace_back(256);
    for (u32 i = 0; i < 256; ++i)
        gradient.levels[0][i] = i;

    tpl_image colours{.format = 6, .width = 8, .height = 8};
    colours.levels.emplace_back(64);
    for (u32 i = 0; i < 64; ++i)
        colours.levels[0][i] = 0x80000000u | (i * 4) << 16 | (i * 2) << 8 | (255 - i * 4);

    return {checker, gradient, tpl_image{.empty = true}, colours};
}

} // namespace

std::vector<u8> tpl_make_demo_common() {
    return tpl_build(demo_common_images());
}

f32 tpl_demo_spot_level(f32 r) {
    // Falls off as the floor light's rings always did: 1, 0.5, 0.15 and 0
    // at thirds of the radius, straight between them.
    constexpr f32 LEVELS[4] = {1.0f, 0.5f, 0.15f, 0.0f};
    // Written as a negated test so that NaN also gives 0 instead of reaching the integer
    // conversion below.
    if (!(r < 1.0f)) return 0.0f;
    if (r <= 0.0f) return 1.0f;
    const f32 at = r * 3.0f;
    // r is between 0 and 1 here, so i is at most 2 and i + 1 stays inside LEVELS. For r = 0.5, i
    // is 1 and t is 0.5, giving 0.325.
    const u32 i = u32(at);
    const f32 t = at - f32(i);
    return LEVELS[i] + (LEVELS[i + 1] - LEVELS[i]) * t;
}

std::vector<u8> tpl_make_demo_disc_common() {
    std::vector<tpl_image> images = demo_common_images();
    constexpr u32 SIDE = TPL_DEMO_SPOT_SIDE;
    tpl_image spot{.format = 6, .width = SIDE, .height = SIDE};
    spot.levels.emplace_back(SIDE * SIDE);
    for (u32 y = 0; y < SIDE; ++y) {
        for (u32 x = 0; x < SIDE; ++x) {
            // Texel centres, so the spot is round about the middle of the
            // picture and its border texels are black.
            const f32 dx = (f32(x) + 0.5f) / (SIDE / 2.0f) - 1.0f;
            const f32 dy = (f32(y) + 0.5f) / (SIDE / 2.0f) - 1.0f;
            // Rescaled so the radius ends one texel inside the edge. With a side of 64, a border
            // texel's centre is at least 31.5 from the middle, and 31.5 / 31 is past 1, so it gets
            // level 0.
            const f32 r = std::sqrt(dx * dx + dy * dy) * (SIDE / 2.0f) / (SIDE / 2.0f - 1.0f);
            const u32 v = u32(std::lround(255.0f * tpl_demo_spot_level(r)));
            spot.levels[0][y * SIDE + x] = 0x80000000u | v << 16 | v << 8 | v;
        }
    }
    // Sets the count to exactly TPL_DEMO_SPOT so that the spot pushed next gets that index.
    images.resize(TPL_DEMO_SPOT);
    images.push_back(spot);
    return tpl_build(images);
}
