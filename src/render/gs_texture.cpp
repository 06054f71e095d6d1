/*
 * Ties texture objects to the cache entries that hold their images. Initialising an object finds
 * or creates an entry, records the object as its user and stores the entry's id; later calls reach
 * the entry through that id and leave the cache alone when it is TEX_CACHE_NONE. Wrap modes and
 * filters are kept in the object and copied to the entry at init, at bind and on a change, since
 * objects sharing an entry may sample it differently. New pixels or palettes go to the entry
 * itself, so they show in the other objects that use it. The cache must be set up first, or
 * cache() panics.
 */
#include "render/gs_texture.h"

#include "core/os/os.h"
#include "core/util/util_report.h"
#include "platform/ee/ee_memory.h"
#include "render/gs_tex_cache.h"
#include "render/material_layers.h"
#include "render/qeload_format.h"

#include <cstdio>
#include <cstring>

namespace {

gs_tex_cache* cache() {
    if (!gs_tex_cache_ptr) {
        OSPanic("gs_texture.cpp", __LINE__, "a texture object was used before the video set-up\n");
    }
    return gs_tex_cache_ptr;
}

tex_cache_entry* entry_of(const texture_object* obj) {
    return obj->cache_id == TEX_CACHE_NONE ? nullptr : GsTexCacheEntry(cache(), obj->cache_id);
}

// The image's key, or none when the word is not in main memory (an image
// kept elsewhere, whose buffer may end right after its pixels).
u32 read_key(const u8* at) {
    u32 key = TEX_CACHE_NONE;
    if (ee_memory_contains(at, 4)) std::memcpy(&key, at, 4);
    return key;
}

// A change of sampling state must reach the GS even when the entry is
// bound again as the current one (which sends TEX0 alone).
void sampling_changed(tex_cache_entry* e) {
    gs_tex_cache* c = cache();
    if (c->current == e) {
        c->current = nullptr;
        c->current_id = TEX_CACHE_NONE;
    }
}

// The entry samples as the object does. An entry holds the image that equal
// images share, and its registers the way the last bound object samples it.
void sample_as(tex_cache_entry* e, const texture_object* obj) {
    // Only GX_CLAMP clamps: GX_REPEAT and GX_MIRROR both give 0 and so sample alike.
    const u8 clamp_s = obj->wrap_s == GX_CLAMP, clamp_t = obj->wrap_t == GX_CLAMP;
    // Returning early when nothing differs keeps the entry current, so a repeated bind need not
    // send all its registers again.
    if (e->clamp_s == clamp_s && e->clamp_t == clamp_t && e->min_filter == obj->min_filter &&
        e->mag_filter == obj->mag_filter) {
        return;
    }
    e->clamp_s = clamp_s;
    e->clamp_t = clamp_t;
    e->min_filter = obj->min_filter;
    e->mag_filter = obj->mag_filter;
    sampling_changed(e);
}

void set_filters(texture_object* obj, u32 min_filter, u32 mag_filter) {
    obj->min_filter = gs_filter_code(min_filter);
    obj->mag_filter = gs_filter_code(mag_filter);
}

// The object's share of the entry it was made for before, if any.
void forget_entry(texture_object* obj) {
    // The drop needs the old id, so it comes before the id is overwritten.
    if (obj->cache_id != TEX_CACHE_NONE) gs_tex_cache_drop_user(cache(), obj->cache_id, obj);
    obj->cache_id = TEX_CACHE_NONE;
}

} // namespace

u8 gs_filter_code(u32 gx_filter) {
    // GX and the GS order the two middle mipmap modes differently: GX_LIN_MIP_NEAR, 3, becomes 4
    // and GX_NEAR_MIP_LIN, 4, becomes 3. Values from 6 up fall back to linear.
    static const u8 codes[6] = {0, 1, 2, 4, 3, 5};
    return gx_filter < 6 ? codes[gx_filter] : 1;
}

u32 gs_tex_palette_bytes(u32 format) {
    // Each colour takes 4 bytes: 16 colours make 64 and 256 make 1024.
    return format == TEX_FORMAT_C4 ? 64 : format == TEX_FORMAT_C8 ? 1024 : 0;
}

u32 gs_tex_format_bits(u32 format) {
    switch (format) {
    case TEX_FORMAT_C4:
        return 4;
    case TEX_FORMAT_C8:
        return 8;
    case TEX_FORMAT_RGBA32:
        return 32;
    default:
        return 0;
    }
}

void GsTexObjInit(texture_object* obj, void* image, u32 w, u32 h, u32 format, u32 wrap_s,
                  u32 wrap_t, u8 trilinear, const tpl_entry* entry) {
    // This reads cache_id before anything sets it, so a new object must already hold
    // TEX_CACHE_NONE; leftover memory would be taken for an entry's id.
    forget_entry(obj);
    obj->owned[0] = nullptr;
    obj->owned[1] = nullptr;
    obj->format = format;
    obj->wrap_s = wrap_s;
    obj->wrap_t = wrap_t;
    set_filters(obj, trilinear ? GX_LIN_MIP_LIN : GX_LINEAR, GX_LINEAR);
    u32 bits = gs_tex_format_bits(format);
    // The object is left with the TEX_CACHE_NONE that forget_entry stored, so drawing goes on
    // without this texture.
    if (bits == 0) {
        char text[96];
        std::snprintf(text, sizeof text, "texture format %u is not drawn; the texture is left out",
                      format);
        UtilWarning("gs_texture.cpp", __LINE__, text);
        return;
    }
    auto* buffer = static_cast<u8*>(image);
    u32 palette_bytes = gs_tex_palette_bytes(format);
    const u8* pixels = buffer + palette_bytes;
    u32 levels = 0;
    u32 key;
    if (entry) {
        // The cache counts only the mipmaps beyond level 0: a TPL entry with 3 levels passes 2,
        // and one with 0 or 1 passes 0.
        levels = entry->levels > 1 ? entry->levels - 1u : 0u;
        // The unit counts from the start of the buffer, palette included: key unit 5 reads the
        // word at byte 80.
        key = read_key(buffer + 16 * u32(entry->key_unit));
    } else {
        key = read_key(pixels + gs_tex_level_bytes(w, h, bits));
    }
    gs_tex_cache* c = cache();
    s32 id = GsTexCacheFindOrCreate(c, key, levels, w, h, bits, pixels,
                                    palette_bytes ? buffer : nullptr, palette_bytes / 4);
    if (id < 0) return;
    if (!gs_tex_cache_add_user(c, u32(id), obj, buffer)) {
        tex_cache_entry* e = GsTexCacheEntry(c, u32(id));
        // An entry made just now for this object would be left with no user, so it is released;
        // one that is pinned or has other users stays.
        if (!e->users && !e->pinned) GsTexCacheRelease(c, u32(id));
        return;
    }
    obj->cache_id = u32(id);
    sample_as(GsTexCacheEntry(c, u32(id)), obj);
}

void GsTexObjInitVram(texture_object* obj, void* image, u32 w, u32 h, u32 format, u32 wrap_s,
                      u32 wrap_t, u8 trilinear) {
    if (format != TEX_FORMAT_RGBA32) {
        OSPanic("gs_texture.cpp", __LINE__,
                "GsTexObjInitVram: format %u; images drawn into are 32-bit colour (format 6)\n",
                format);
    }
    forget_entry(obj);
    obj->owned[1] = nullptr;
    obj->format = format;
    obj->wrap_s = wrap_s;
    obj->wrap_t = wrap_t;
    set_filters(obj, trilinear ? GX_LIN_MIP_LIN : GX_LINEAR, GX_LINEAR);
    obj->owned[0] = image;
    gs_tex_cache* c = cache();
    s32 id = gs_tex_cache_create_target(c, static_cast<u8*>(image), w, h, 32);
    if (id < 0) return;
    if (!gs_tex_cache_add_user(c, u32(id), obj, static_cast<u8*>(image))) {
        GsTexCacheRelease(c, u32(id));
        return;
    }
    obj->cache_id = u32(id);
    sample_as(GsTexCacheEntry(c, u32(id)), obj);
}

void GsTexBind(const texture_object* obj) {
    // The material layers see the object first; when they take the bind, the entry is neither
    // resampled nor loaded here.
    if (material_layers_bind(obj)) return;
    tex_cache_entry* e = entry_of(obj);
    if (!e) return;
    // This must precede the load: a change of sampling also clears the cache's current entry, so
    // the load cannot pass over the new registers.
    sample_as(e, obj);
    GsTexCacheLoad(cache(), obj->cache_id, 0);
}

void GsTexFree(texture_object* obj) {
    tex_cache_entry* e = entry_of(obj);
    // An object of a pinned entry keeps its id and its buffers, and can still be bound afterwards.
    if (!e || e->pinned) return;
    // A copy of an object is no user of the entry: the entry stays for the
    // objects that are.
    gs_tex_cache_drop_user(cache(), obj->cache_id, obj);
    // With the id gone, a second call on the same object returns at the top and frees nothing
    // twice.
    obj->cache_id = TEX_CACHE_NONE;
    for (ptr32<void>& buffer : obj->owned) {
        if (buffer) OSFreeToCurrentHeap(buffer);
        buffer = nullptr;
    }
}

void GsTexSetWrapMode(texture_object* obj, u32 wrap_s, u32 wrap_t) {
    obj->wrap_s = wrap_s;
    obj->wrap_t = wrap_t;
    if (tex_cache_entry* e = entry_of(obj)) sample_as(e, obj);
}

void GsTexSetFilter(texture_object* obj, u32 min_filter, u32 mag_filter, f32 min_lod, f32 max_lod,
                    f32 lod_bias, u8 bias_clamp, u8 edge_lod, u8 max_aniso) {
    (void)min_lod, (void)max_lod, (void)lod_bias, (void)bias_clamp, (void)edge_lod, (void)max_aniso;
    set_filters(obj, min_filter, mag_filter);
    if (tex_cache_entry* e = entry_of(obj)) sample_as(e, obj);
}

void GsTexObjReplaceImage(texture_object* obj, const void* image) {
    tex_cache_entry* e = entry_of(obj);
    if (!e) return;
    const auto* buffer = static_cast<const u8*>(image);
    u32 colours = e->image.bits == 4 ? 16 : e->image.bits == 8 ? 256 : 0;
    // Same size and format: a resident entry keeps its VRAM places and has
    // the new data sent to them at once.
    u8 palette_in_vram = e->palette_uploaded;
    // This call may touch the upload flag, so the flag is saved before it and put back after it;
    // the refresh below then sees the palette as it stood in VRAM.
    if (colours) gs_tex_entry_set_clut(e, colours, buffer);
    e->palette_uploaded = palette_in_vram;
    // The pixels start behind the palette: at byte 64 for 4-bit images, 1024 for 8-bit ones and 0
    // for direct colour.
    gs_tex_entry_set_image(e, buffer + colours * 4, e->image.preset);
    // The entry no longer shows the image its key names.
    e->shareable = 0;
    if (e->resident) GsTexCacheRefresh(cache(), e->id);
}

bool gs_tex_obj_accepts(const texture_object* obj, u32 w, u32 h, u32 format, u32 levels) {
    const tex_cache_entry* e = entry_of(obj);
    if (!e) return false;
    // level_count leaves out level 0, so an entry with 2 mipmaps asks for at least 3 levels.
    return w == e->image.width && h == e->image.height && format == obj->format &&
           levels >= e->image.level_count + 1u;
}

u32 gs_tex_obj_levels(const texture_object* obj) {
    const tex_cache_entry* e = entry_of(obj);
    return e ? e->image.level_count + 1u : 0;
}

void GsTexObjSetImage(texture_object* obj, const void* pixels, u8 preset) {
    tex_cache_entry* e = entry_of(obj);
    if (!e) return;
    gs_tex_entry_set_image(e, static_cast<const u8*>(pixels), preset);
    e->shareable = 0;
    // Evicting, where GsTexObjReplaceImage refreshes, puts the upload off until the next bind. An
    // entry that is not resident has nothing in VRAM to give up.
    if (e->resident) gs_tex_cache_evict(cache(), e);
}

u32 GsTexObjSetClut(texture_object* obj, u32 colours, const void* data) {
    tex_cache_entry* e = entry_of(obj);
    // Without an entry no palette is set, and the caller gets its own count back.
    if (!e) return colours;
    if (e->resident) gs_tex_cache_evict(cache(), e);
    e->shareable = 0;
    return gs_tex_entry_set_clut(e, colours, static_cast<const u8*>(data));
}

u32 GsTexGetFormat(const texture_object* obj) {
    return obj->format;
}
u32 GsTexGetWrapS(const texture_object* obj) {
    return obj->wrap_s;
}
u32 GsTexGetWrapT(const texture_object* obj) {
    return obj->wrap_t;
}

u32 GsTexGetWidth(const texture_object* obj) {
    const tex_cache_entry* e = entry_of(obj);
    return e ? e->image.width : 0;
}

u32 GsTexGetHeight(const texture_object* obj) {
    const tex_cache_entry* e = entry_of(obj);
    return e ? e->image.height : 0;
}

void gs_tex_obj_span(const texture_object* obj, f32* across, f32* down) {
    // The exponents give the sides of the sampled texture: a width of 96 with log2_w 7 fills 96 /
    // 128 = 0.75 of it.
    const tex_cache_entry* e = entry_of(obj);
    *across = e ? f32(e->image.width) / f32(u64(1) << e->log2_w) : 1.0f;
    *down = e ? f32(e->image.height) / f32(u64(1) << e->log2_h) : 1.0f;
}

void* GsTexGetData(const texture_object* obj) {
    const tex_cache_entry* e = entry_of(obj);
    if (!e) return nullptr;
    return const_cast<u8*>(e->has_palette ? e->palette.data : e->image.data);
}

u8 GsTexGetMipmap(const texture_object*) {
    return 0;
}

u32 GsTexCalcSize(u32 w, u32 h) {
    // Two pixels share a byte, and 64 bytes of palette are added: 64 x 64 gives 2048 + 64 = 2112.
    return w * h / 2 + 64;
}

void GsTexInvalidateAll() {}
