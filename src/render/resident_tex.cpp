/*
 * Books small textures into a fixed table of keys and loads each through the texture cache. A
 * reset must come before the first add, since it sets the capacity from the frame size and add
 * refuses everything while that is 0.
 */
#include "render/resident_tex.h"

#include "core/os/os.h"
#include "platform/gs/gs_regs.h"
#include "render/gs_tex_cache.h"

resident_tex_table resident_tex;

namespace {

constexpr u32 DEPTH_BLOCK = 64;
constexpr u32 PALETTE_BYTES = 16 * 4;

} // namespace

void resident_tex_reset(u32 w, u32 h) {
    resident_tex.count = 0;
    // Only whole blocks count: 640 x 448 gives 10 x 7 blocks and so 140 textures, the length of
    // keys.
    resident_tex.capacity = s32((w / DEPTH_BLOCK) * (h / DEPTH_BLOCK) * 2);
    for (u32& key : resident_tex.keys)
        key = 0;
}

s32 resident_tex_add(u32 key, u32 w, u32 h, const void* pixels) {
    if (resident_tex.count >= resident_tex.capacity || w > RESIDENT_TEX_MAX_SIZE ||
        h > RESIDENT_TEX_MAX_SIZE)
        return 0;
    // The first half of the blocks' top nibbles first, then the second.
    const u32 psm = resident_tex.count < resident_tex.capacity / 2 ? GS_PSMT4HL : GS_PSMT4HH;
    const u8* image = static_cast<const u8*>(pixels);
    gs_tex_cache* cache = gs_tex_cache_ptr;
    const s32 id = GsTexObjCreate(cache, key, image, w, h, psm, image - PALETTE_BYTES, 16);
    if (id < 0) return 0;
    tex_cache_entry* e = GsTexCacheEntry(cache, u32(id));
    e->clamp_s = 0;
    e->clamp_t = 0;
    e->min_filter = GS_FILTER_LINEAR;
    e->mag_filter = GS_FILTER_LINEAR;
    // Built after the clamp and filter fields change, so that the registers carry them.
    gs_tex_entry_build_regs(e);

    s32 slot = 0;
    while (slot < RESIDENT_TEX_SLOTS && resident_tex.keys[slot] != 0)
        ++slot;
    if (slot == RESIDENT_TEX_SLOTS) {
        OSPanic("resident_tex.cpp", __LINE__, "all %d resident texture slots are taken\n",
                RESIDENT_TEX_SLOTS);
    }
    resident_tex.keys[slot] = key;
    ++resident_tex.count;
    return 1;
}
