#include "core/util/image_reloc.h"
#include "platform/stop/ee_fatal.h"
#include "render/gs_tex_cache.h"
#include "render/gs_texture.h"
#include "render/qeload.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <unordered_map>

namespace {

// The GS addresses textures up to 1024 texels a side.
constexpr u32 MAX_TEXTURE_SIDE = 1024;
// The GS draws into a space 4096 pixels square: no picture is larger.
constexpr u32 MAX_PICTURE_SIDE = 4096;

// An entry with an image: a slot not marked empty and with texels (a side
// of 0 is the format's other way of saying no image).
bool has_image(const tpl_entry& e) {
    return !(e.format & TPL_FORMAT_EMPTY) && e.width != 0 && e.height != 0;
}

// The file's entry table, checked to lie inside it; its count in *count.
const tpl_entry* entry_table(reloc_image* img, const char* name, const u8* file, u32 length,
                             u32* count) {
    reloc_begin(img, name, const_cast<u8*>(file), length);
    reloc_context(img, "entry table");
    *count = *reloc_array<u32>(img, 0, 1, "entry count");
    return reloc_array<tpl_entry>(img, 4, *count, "entry table");
}

} // namespace

void tpl_check_file(const char* name, const u8* file, u32 length) {
    reloc_image img;
    u32 count;
    const tpl_entry* entries = entry_table(&img, name, file, length, &count);
    // A set of no textures holds nothing after its count but padding: images
    // there say the count was lost (what is asked of the set is refused or
    // warned of then; said here too, for a set nothing asks of yet).
    if (count == 0 && std::any_of(file + 4, file + length, [](u8 b) { return b != 0; }))
        ee_warning("%s: a file of 0 textures holds images after its count; they are left out",
                   name);
    std::unordered_map<u32, u64> images; // offset -> bytes
    for (u32 i = 0; i < count; ++i) {
        const tpl_entry& e = entries[i];
        // The word holds the format number and the empty mark alone: other
        // bits are damage, which would otherwise pass for an empty slot.
        if (e.format & ~u32(TPL_FORMAT_MASK | TPL_FORMAT_EMPTY)) {
            reloc_context(&img, "entry %u", i);
            reloc_fail(&img, "format word 0x%08x has bits no texture format has", e.format);
        }
        if (e.format & TPL_FORMAT_EMPTY) continue;
        reloc_context(&img, "entry %u", i);
        if (e.width == 0 || e.height == 0) {
            // A side of 0 is the format's other way of saying no image, and
            // the slot gets no texture. Beside the other words of an image
            // it is a lost side, which would drop the picture unnoticed:
            // said, naming the file. (A slot of zeros says nothing else.)
            static constexpr tpl_entry none{};
            if (std::memcmp(&e, &none, sizeof e) != 0) {
                ee_warning("%s: entry %u: a %u x %u image (format %u at offset %u) has a side "
                           "of 0 and is left out",
                           name, i, e.width, e.height, e.format & TPL_FORMAT_MASK, e.offset);
            }
            continue;
        }
        // Images follow the table: one on it would be drawn from the entries.
        if (u64(e.offset) < 4 + u64(count) * sizeof(tpl_entry)) {
            reloc_fail(&img, "image at offset %u lies on the entry table (%u entries)", e.offset,
                       count);
        }
        u32 format = e.format & TPL_FORMAT_MASK;
        u32 bits = gs_tex_format_bits(format);
        if (bits == 0) reloc_fail(&img, "texture format %u is not one this program draws", format);
        if (e.width > MAX_TEXTURE_SIDE || e.height > MAX_TEXTURE_SIDE) {
            reloc_fail(&img, "a %u x %u texture is larger than the GS draws", e.width, e.height);
        }
        // An image holds at least its first level, the picture itself.
        if (e.levels == 0) reloc_fail(&img, "an image of 0 mipmap levels, without its first");
        // Each level halves both sides; the last must still be a texel wide
        // and high. Bounded before any shift by the count.
        u32 levels = e.levels;
        if (levels > u32(std::bit_width(std::min<u32>(e.width, e.height)))) {
            reloc_fail(&img, "%u mipmap levels are more than a %u x %u texture has", levels,
                       e.width, e.height);
        }
        u64 palette = gs_tex_palette_bytes(format);
        u64 size = palette;
        for (u32 l = 0; l < levels; ++l) {
            size += gs_tex_level_bytes(u32(e.width) >> l, u32(e.height) >> l, bits);
            // Without its TPL entry an image is keyed by the word after its
            // first level's pixels.
            if (l == 0) reloc_span(&img, u64(e.offset) + size, 4, 4, "key after the pixels");
        }
        reloc_span(&img, e.offset, size, 16, "image");
        // Each image has bytes of its own (two entries may name the very same
        // image): one reaching into another's was moved by a damaged offset
        // and would be drawn from the other's bytes.
        auto [same, first] = images.try_emplace(e.offset, size);
        if (first)
            reloc_claim_span(&img, e.offset, size, "image");
        else if (same->second != size)
            reloc_fail(&img, "image at offset %u (%llu bytes) is another entry's image of %llu",
                       e.offset, static_cast<unsigned long long>(size),
                       static_cast<unsigned long long>(same->second));
        reloc_span(&img, u64(e.offset) + 16 * u64(e.key_unit), 4, 4, "key");
    }
}

void tpl_check_pictures(const char* name, const u8* file, u32 length) {
    reloc_image img;
    u32 count;
    const tpl_entry* entries = entry_table(&img, name, file, length, &count);
    for (u32 i = 0; i < count; ++i) {
        const tpl_entry& e = entries[i];
        if (!has_image(e)) continue;
        // The picture is the size the 2-D layer draws the texture at: none
        // means nothing drawn, and no picture outgrows the drawing space.
        if (e.picture_width == 0 || e.picture_height == 0 ||
            e.picture_width > MAX_PICTURE_SIDE || e.picture_height > MAX_PICTURE_SIDE) {
            reloc_context(&img, "entry %u", i);
            reloc_fail(&img, "a %u x %u picture is not one the GS draws (1 to %u a side)",
                       e.picture_width, e.picture_height, MAX_PICTURE_SIDE);
        }
    }
}
