#include "render/gs_tex_cache.h"

#include <vector>

u8 gs_tex_cache_ready;

namespace {

constexpr u32 VRAM_BLOCKS = 16384;
constexpr u32 PAGE_BLOCKS = 32;

u32 vram_top;
std::vector<u16> bases;

// Blocks of a w x h buffer: whole pages (64 x 32 pixels at 32 bits, 64 x 64
// at 16 bits).
u32 buffer_blocks(u32 w, u32 h, u32 format) {
    bool sixteen_bit = (format & 0xf) == 2 || (format & 0xf) == 10;
    u32 page_h = sixteen_bit ? 64 : 32;
    u32 pages_w = (w + 63) / 64, pages_h = (h + page_h - 1) / page_h;
    return pages_w * pages_h * PAGE_BLOCKS;
}

} // namespace

void GsTexCacheSetup() {
    vram_top = VRAM_BLOCKS;
    bases.clear();
    gs_tex_cache_ready = 1;
}

s32 GsTexCacheCreateVram(u32 w, u32 h, u32 format, u8 alloc_now) {
    (void)alloc_now;
    u32 blocks = buffer_blocks(w, h, format);
    if (blocks > vram_top) return -1;
    vram_top -= blocks;
    bases.push_back(u16(vram_top));
    return s32(bases.size() - 1);
}

u16 GsTexCacheVramBase(s32 id) {
    return id >= 0 && size_t(id) < bases.size() ? bases[size_t(id)] : 0;
}

void GsTexCacheAge() {}
