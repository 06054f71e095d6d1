// Residency: placing entries in VRAM, uploading them, their GS register
// images, binds, eviction and the frame-start ageing.
#include "core/util/util_report.h"
#include "platform/gs/dma/dma_codes.h"
#include "platform/gs/gs_regs.h"
#include "render/gs_packet.h"
#include "render/gs_tex_cache.h"
#include "render/gs_upload.h"
#include "render/gx_state.h"

#include <algorithm>
#include <cstdio>

namespace {

// The first three nodes of the resident list hold the buffers of the video
// set-up and are never aged.
constexpr s32 AGED_FROM_NODE = 3;

// GS formats to try for an image of a given depth, in order: the 4-bit and
// 8-bit ones may also go into the unused top byte of a 24-bit buffer.
struct format_choice {
    u8 psm[3];
    u8 count;
};

// A preset image or a VRAM-only buffer has one choice, the psm it already holds. For the others
// the bits decide, not e->psm, so an image that last went into GS_PSMT4HL starts again from
// GS_PSMT4 when it is placed anew.
format_choice formats_for(const tex_cache_entry* e) {
    if (e->image.preset || e->kind == TEX_KIND_VRAM) return {{e->psm}, 1};
    switch (e->image.bits) {
    case 4:
        return {{GS_PSMT4, GS_PSMT4HL, GS_PSMT4HH}, 3};
    case 8:
        return {{GS_PSMT8, GS_PSMT8H}, 2};
    case 16:
        return {{GS_PSMCT16}, 1};
    case 24:
        return {{GS_PSMCT24}, 1};
    default:
        return {{GS_PSMCT32}, 1};
    }
}

u32 level_w(const tex_cache_entry* e, u32 i) {
    return std::max(1u, u32(e->image.width) >> i);
}
u32 level_h(const tex_cache_entry* e, u32 i) {
    return std::max(1u, u32(e->image.height) >> i);
}
// Row width in 64-pixel units, as BITBLTBUF, TEX0 and MIPTBP take it.
u32 tbw(const tex_cache_entry* e, u32 i) {
    // place_image leaves widths above 64 at multiples of 64, so the division is exact there; a 32
    // pixel level gives 0 and is raised to 1.
    return std::max(1u, u32(e->level_width[i]) / 64);
}

// Places the image (all its levels as one run) in the first format that
// fits; false when none does.
bool place_image(gs_tex_cache* cache, tex_cache_entry* e) {
    format_choice choice = formats_for(e);
    const u32 levels = e->image.level_count;
    for (u32 f = 0; f < choice.count; ++f) {
        u32 psm = choice.psm[f];
        s32 base;
        if (levels == 0) {
            // An image without mip levels is allocated by its size, with the render target flag
            // passed on; one with levels is first measured as a run and then allocated as plain
            // blocks.
            base = GsVramAllocImage(cache->vram, psm, e->image.width, e->image.height, nullptr,
                                    nullptr, gs_tex_render_target != 0);
            if (base >= 0) e->level_base[0] = u16(base);
        } else {
            u32 offsets[TEX_MAX_LEVELS];
            const u32 total =
                gs_tex_run_blocks(psm, e->image.width, e->image.height, levels, offsets);
            base = GsVramAllocBlocks(cache->vram, psm, total);
            // offsets[0] is 0, so level_base[0] is the address the allocator gave out, the one
            // eviction hands back. The base test keeps a failed allocation from writing addresses.
            for (u32 i = 0; base >= 0 && i <= levels; ++i)
                e->level_base[i] = u16(u32(base) + offsets[i]);
        }
        if (base < 0) continue;
        e->psm = u8(psm);
        for (u32 i = 0; i <= levels; ++i) {
            u32 w = level_w(e, i);
            // A level 100 pixels wide becomes (100 + 63) / 64 * 64 = 128; one of 64 or less keeps
            // its width.
            e->level_width[i] = u16(w > 64 ? (w + 63) / 64 * 64 : w);
        }
        return true;
    }
    return false;
}

void upload_palette(tex_cache_entry* e) {
    const tex_image_desc& p = e->palette;
    GsUploadImage(e->palette_base, 1, 0, 0, p.width, p.height, p.data, e->palette_psm);
}

void upload_levels(tex_cache_entry* e) {
    for (u32 i = 0; i <= e->image.level_count; ++i) {
        GsUploadImage(e->level_base[i], tbw(e, i), 0, 0, level_w(e, i), level_h(e, i),
                      e->image.level[i], e->psm);
    }
    e->needs_upload = 0;
}

// VRAM for the palette and the image, then both uploads; nothing is taken
// when either does not fit.
bool place(gs_tex_cache* cache, tex_cache_entry* e) {
    // palette_uploaded also says whether the palette holds VRAM. new_palette remembers that this
    // call took the blocks, so the failure paths below give back just those.
    bool new_palette = e->has_palette && !e->palette_uploaded;
    if (new_palette) {
        s32 base = GsVramAllocImage(cache->vram, e->palette_psm, e->palette.width,
                                    e->palette.height, nullptr, nullptr, false);
        if (base < 0) return false;
        e->palette_base = u16(base);
    }
    if (!place_image(cache, e)) {
        if (new_palette) GsVramFree(cache->vram, e->palette_base, gs_vram_use_mask(e->palette_psm));
        return false;
    }
    // Inserting at the head keeps the list newest first. It comes before the uploads because it
    // can fail, and at this point nothing has been sent and the blocks can simply be freed.
    s32 node = tex_list_insert_before(&cache->resident, cache->resident.head, e);
    if (node < 0) {
        GsVramFree(cache->vram, e->level_base[0], gs_vram_use_mask(e->psm));
        if (new_palette) GsVramFree(cache->vram, e->palette_base, gs_vram_use_mask(e->palette_psm));
        return false;
    }
    if (new_palette) {
        upload_palette(e);
        e->palette_uploaded = 1;
    }
    if (e->kind != TEX_KIND_VRAM) upload_levels(e);
    e->resident_node = node;
    e->resident = 1;
    gs_tex_entry_build_regs(e);
    return true;
}

// Evicts the newest resident entry that is neither pinned nor locked.
bool evict_one(gs_tex_cache* cache) {
    const tex_node_list& list = cache->resident;
    // Newest means last placed, not last bound: binding a resident entry does not move its node.
    // The walk stops after one eviction, which removes the node it stands on.
    for (s32 i = list.head; i >= 0; i = list.nodes[i].next) {
        tex_cache_entry* e = list.nodes[i].entry;
        if (e->pinned || e->locked) continue;
        gs_tex_cache_evict(cache, e);
        return true;
    }
    return false;
}

void send_all(const tex_cache_entry* e) {
    gs_ad_write w[7] = {
        {e->reg_texa, GS_TEXA},         {0, GS_TEXFLUSH},           {e->reg_tex0, GS_TEX0_1},
        {e->reg_tex1, GS_TEX1_1},       {e->reg_clamp, GS_CLAMP_1}, {e->reg_miptbp1, GS_MIPTBP1_1},
        {e->reg_miptbp2, GS_MIPTBP2_1},
    };
    // The two MIPTBP writes stand last so that an image without mip levels can leave them off by
    // sending 5 of the 7.
    gs_pkt_gs_writes(w, e->image.level_count ? 7 : 5, VIF_NOP);
}

void texture_available(bool available) {
    // The dirty flag is raised on a change alone, so a row of binds with the same outcome causes
    // no extra state update.
    if (!gx || gx->texture_missing == !available) return;
    gx->texture_missing = !available;
    gx->dirty |= GX_DIRTY_PRIM_ATTR;
}

} // namespace

u32 gs_tex_run_blocks(u32 psm, u32 w, u32 h, u32 levels, u32* offsets) {
    // Each level starts at its own alignment inside the run; levels whose
    // sizes are powers of two follow each other without gaps.
    u32 total = 0;
    for (u32 i = 0; i <= levels && i < TEX_MAX_LEVELS; ++i) {
        const u32 size =
            GsPsmBlockSize(psm, std::max(1u, w >> i), std::max(1u, h >> i), nullptr, nullptr);
        const u32 mask = gs_vram_align_mask(size);
        // Rounds up to the level's alignment: with a mask of 3 and 5 blocks used so far, the level
        // starts at (5 + 3) & ~3 = 8. The gap counts in the total.
        const u32 at = (total + mask) & ~mask;
        if (offsets) offsets[i] = at;
        total = at + size;
    }
    return total;
}

void gs_tex_entry_build_regs(tex_cache_entry* e) {
    e->reg_tex0 = gs_tex0(e->level_base[0], tbw(e, 0), e->psm, e->log2_w, e->log2_h, 1, e->tex_func,
                          e->palette_base, e->palette_psm, 0, 0, e->has_palette ? 1 : 0);
    e->reg_tex1 = gs_tex1(0, e->image.level_count, e->mag_filter & 1, e->min_filter, 0, e->lod_l,
                          u64(s64(e->lod_k)));
    // Levels the image lacks stay 0. Each register takes three levels, 1 to 3 and 4 to 6.
    u64 mip[TEX_MAX_LEVELS][2] = {};
    for (u32 i = 1; i <= e->image.level_count; ++i) {
        mip[i][0] = e->level_base[i];
        mip[i][1] = tbw(e, i);
    }
    e->reg_miptbp1 = gs_miptbp(mip[1][0], mip[1][1], mip[2][0], mip[2][1], mip[3][0], mip[3][1]);
    e->reg_miptbp2 = gs_miptbp(mip[4][0], mip[4][1], mip[5][0], mip[5][1], mip[6][0], mip[6][1]);
    e->reg_clamp = gs_clamp(e->clamp_s ? GS_WRAP_CLAMP : GS_WRAP_REPEAT,
                            e->clamp_t ? GS_WRAP_CLAMP : GS_WRAP_REPEAT);
    // TEXA gives texels of the 16-bit and 24-bit formats their alpha. 0x80 is 1.0 on the GS, so
    // both states of the 16-bit alpha bit come out opaque.
    e->reg_texa = gs_texa(0x80, 0, 0x80);
}

// Does not look at pinned or locked: evict_one and GsTexCacheAge test them before the call, while
// GsTexCacheRelease evicts regardless.
void gs_tex_cache_evict(gs_tex_cache* cache, tex_cache_entry* e) {
    if (!e->resident) return;
    GsVramFree(cache->vram, e->level_base[0], gs_vram_use_mask(e->psm));
    if (e->palette_uploaded) {
        GsVramFree(cache->vram, e->palette_base, gs_vram_use_mask(e->palette_psm));
        e->palette_uploaded = 0;
    }
    tex_list_remove(&cache->resident, e->resident_node);
    e->resident_node = -1;
    e->resident = 0;
    e->needs_upload = 1;
    // The TEX0 last sent points at blocks that are now free, so the next bind has to send the full
    // set again.
    if (cache->current == e) {
        cache->current = nullptr;
        cache->current_id = TEX_CACHE_NONE;
    }
}

bool gs_tex_cache_make_resident(gs_tex_cache* cache, tex_cache_entry* e) {
    tex_heap_scope scope;
    // e must not be resident yet, or place would take a second run and a second node. Each round
    // evicts one entry, so the loop ends with a fit or with nothing left to evict; entries evicted
    // on the way stay out even on failure.
    while (!place(cache, e)) {
        if (!evict_one(cache)) return false;
    }
    return true;
}

void GsTexCacheLoad(gs_tex_cache* cache, u32 id, u32 context) {
    (void)context; // every bind is for drawing context 1
    tex_cache_entry* e = GsTexCacheEntry(cache, id);
    if (!e) return;
    if (id == cache->current_id && e->resident) {
        // Rebuilt even for the entry already bound, so that a field of TEX0 changed since, such as
        // tex_func, takes effect.
        gs_tex_entry_build_regs(e);
        const gs_ad_write w{e->reg_tex0, GS_TEX0_1};
        gs_pkt_gs_writes(&w, 1, VIF_NOP);
    } else {
        if (!e->resident && !gs_tex_cache_make_resident(cache, e)) {
            if (!e->warned_no_room) {
                e->warned_no_room = 1;
                char text[128];
                std::snprintf(text, sizeof text,
                              "a %u x %u texture does not fit in video memory and is drawn "
                              "without its texture",
                              e->image.width, e->image.height);
                UtilWarning("gs_tex_bind.cpp", __LINE__, text);
            }
            // No register is sent and the age is not renewed on this path.
            texture_available(false);
            return;
        }
        gs_tex_entry_build_regs(e);
        cache->current = e;
        cache->current_id = id;
        send_all(e);
    }
    e->age = TEX_AGE_FRESH;
    texture_available(true);
}

void GsTexCacheRefresh(gs_tex_cache* cache, u32 id) {
    tex_cache_entry* e = GsTexCacheEntry(cache, id);
    if (!e || !e->resident) return;
    if (e->has_palette) upload_palette(e);
    if (e->kind != TEX_KIND_VRAM) upload_levels(e);
    e->age = TEX_AGE_FRESH;
}

void GsTexCacheAge() {
    gs_tex_cache* cache = gs_tex_cache_ptr;
    tex_node_list& list = cache->resident;
    for (s32 i = list.head, next; i >= 0; i = next) {
        // Read before the eviction, which takes node i off the list.
        next = list.nodes[i].next;
        tex_cache_entry* e = list.nodes[i].entry;
        // The node's index is compared, not its place in the walk: nodes are inserted at the head,
        // so the walk reaches the oldest ones last.
        if (i < AGED_FROM_NODE || e->pinned || e->locked) continue;
        // An age of 64 falls to 0 at the 64th frame start and to -1 at the 65th; the 66th finds it
        // negative and evicts.
        if (e->age < 0) {
            gs_tex_cache_evict(cache, e);
        } else {
            --e->age;
        }
    }
    cache->current = nullptr;
    cache->current_id = TEX_CACHE_NONE;
}

u16 GsTexCacheVramBase(s32 id) {
    // Until GsTexCacheSetup has run the cache pointer is null and the answer is 0.
    tex_cache_entry* e = gs_tex_cache_ptr ? GsTexCacheEntry(gs_tex_cache_ptr, u32(id)) : nullptr;
    return e && e->resident ? e->level_base[0] : 0;
}
