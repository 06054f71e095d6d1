#include "core/util/image_reloc.h"
#include "render/gs_tex_cache.h"
#include "render/gs_texture.h"
#include "render/qeload.h"

#include <algorithm>
#include <bit>

namespace {

// The GS addresses textures up to 1024 texels a side.
constexpr u32 MAX_TEXTURE_SIDE = 1024;

} // namespace

void tpl_check_file(const char* name, const u8* file, u32 length) {
    reloc_image img;
    reloc_begin(&img, name, const_cast<u8*>(file), length);
    reloc_context(&img, "entry table");
    u32 count = *reloc_array<u32>(&img, 0, 1, "entry count");
    const tpl_entry* entries = reloc_array<tpl_entry>(&img, 4, count, "entry table");
    for (u32 i = 0; i < count; ++i) {
        const tpl_entry& e = entries[i];
        // The word holds the format number and the empty mark alone: other
        // bits are damage, which would otherwise pass for an empty slot.
        if (e.format & ~u32(TPL_FORMAT_MASK | TPL_FORMAT_EMPTY)) {
            reloc_context(&img, "entry %u", i);
            reloc_fail(&img, "format word 0x%08x has bits no texture format has", e.format);
        }
        if ((e.format & TPL_FORMAT_EMPTY) || e.width == 0 || e.height == 0) continue;
        reloc_context(&img, "entry %u", i);
        u32 format = e.format & TPL_FORMAT_MASK;
        u32 bits = gs_tex_format_bits(format);
        if (bits == 0) reloc_fail(&img, "texture format %u is not one this program draws", format);
        if (e.width > MAX_TEXTURE_SIDE || e.height > MAX_TEXTURE_SIDE) {
            reloc_fail(&img, "a %u x %u texture is larger than the GS draws", e.width, e.height);
        }
        // Each level halves both sides; the last must still be a texel wide
        // and high. Bounded before any shift by the count.
        u32 levels = std::max<u32>(e.levels, 1);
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
        reloc_span(&img, u64(e.offset) + 16 * u64(e.key_unit), 4, 4, "key");
    }
}
