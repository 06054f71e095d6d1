/*
 * Packs indexed pictures into one buffer of equal-sized records, and makes a patterned demo set
 * through the same path. gct_build checks the shared size first, then fills each record in order:
 * colours, packed texels, and a hash over both. A rejected description throws, so no partial
 * buffer is returned.
 */
#include "gct/gct_writer.h"

#include "frontend/preview.h"

#include <cstring>
#include <stdexcept>
#include <string>

namespace {

[[noreturn]] void bad(size_t index, const std::string& why) {
    throw std::invalid_argument("GCT picture " + std::to_string(index) + ": " + why);
}

u32 fnv1a32(const u8* bytes, size_t n) {
    u32 h = 0x811c9dc5u;
    for (size_t i = 0; i < n; ++i) {
        h ^= bytes[i];
        h *= 0x01000193u;
    }
    return h;
}

} // namespace

std::vector<u8> gct_build(u32 width, u32 height, const std::vector<gct_picture>& pictures) {
    if (width == 0 || height == 0 || width > 1024 || height > 1024)
        bad(0, "sides must be 1 to 1024 texels");
    // Two texels share a byte, so the halved sizes below would drop the last texel of an odd
    // count.
    if (width * height % 2) bad(0, "the texel count must be even");
    const size_t size = gct_picture_bytes(width, height);
    // The zero fill pads short palettes, lets the nibbles be ORed in and leaves the rest of each
    // trailer 0.
    std::vector<u8> out(size * pictures.size(), 0);
    for (size_t p = 0; p < pictures.size(); ++p) {
        const gct_picture& pic = pictures[p];
        u8* at = out.data() + p * size;
        if (pic.palette.size() > 16) bad(p, "more than 16 colours");
        if (pic.texels.size() != size_t(width) * height)
            bad(p, "must hold " + std::to_string(width * height) + " texels");
        for (size_t i = 0; i < pic.palette.size(); ++i)
            std::memcpy(at + i * 4, &pic.palette[i], 4);
        u8* texels = at + GCT_PALETTE_BYTES;
        for (size_t i = 0; i < pic.texels.size(); ++i) {
            if (pic.texels[i] > 15) bad(p, "a texel names colour " + std::to_string(pic.texels[i]));
            // Even i fills the low nibble, odd i the high one: texels 3 then 10 give 0xa3.
            texels[i / 2] |= u8(pic.texels[i] << (i % 2 * 4));
        }
        // Covers the padded palette and the packed texels, so it must come after both loops.
        const u32 key = fnv1a32(at, GCT_PALETTE_BYTES + size_t(width) * height / 2);
        std::memcpy(texels + size_t(width) * height / 2, &key, 4);
    }
    return out;
}

u32 gct_demo_colour(u32 c) {
    const u32 r = (c * 53 + 40) & 0xff, g = (c * 97 + 90) & 0xff, b = (c * 151 + 20) & 0xff;
    return r | g << 8 | b << 16 | 0x80u << 24;
}

std::vector<u8> gct_make_demo(u32 width, u32 height, u32 count) {
    std::vector<gct_picture> pics(count);
    for (u32 i = 0; i < count; ++i) {
        gct_picture& pic = pics[i];
        for (u32 c = 0; c < 16; ++c)
            pic.palette.push_back(gct_demo_colour(c));
        pic.texels.resize(size_t(width) * height);
        // Wraps after four pictures: i = 5 gives 20 % 16 = 4, and picture 4 repeats picture 0, key
        // included.
        const u32 base = 4 * i % 16;
        for (u32 y = 0; y < height; ++y)
            for (u32 x = 0; x < width; ++x)
                pic.texels[size_t(y) * width + x] =
                    u8(base + (x >= width / 2 ? 1 : 0) + (y >= height / 2 ? 2 : 0));
    }
    return gct_build(width, height, pics);
}
