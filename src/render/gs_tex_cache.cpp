/*
 * Keeps the main-memory side of the texture cache: it makes entries, finds equal ones to share,
 * records which objects use them and frees an entry when its last user leaves. GsSetTexHeap has to
 * come first, then GsTexCacheSetup, which builds both lists and the VRAM allocator. A create call
 * fills an entry from new_entry and passes it to add_entry, where its list node gives it the id;
 * VRAM is taken at once for pinned entries and otherwise at a bind. Pixels and palettes are not
 * copied, so the buffers behind an entry must outlive its use of them.
 */
#include "render/gs_tex_cache.h"

#include "platform/gs/gs_regs.h"

#include <algorithm>
#include <bit>

gs_tex_cache gs_tex_cache_block;
gs_tex_cache* gs_tex_cache_ptr;
u8 gs_tex_cache_ready;
u8 gs_tex_render_target;

namespace {

// Negative means not set yet; tex_heap_scope panics on it.
s32 tex_heap = -1;

constexpr s32 INITIAL_NODES = 512;
// The GS walks at most six levels below the base.
constexpr u32 MAX_MIP_LEVELS = TEX_MAX_LEVELS - 1;

// Rounds up to the next power of two: 64 gives 6, 100 gives 7, and 0 and 1 both give 0.
u32 ceil_log2(u32 v) {
    return v <= 1 ? 0 : u32(std::bit_width(v - 1));
}

u32 level_bytes(const tex_image_desc& d, u32 i) {
    u32 w = std::max(1u, u32(d.width) >> i), h = std::max(1u, u32(d.height) >> i);
    return gs_tex_level_bytes(w, h, d.bits);
}

u64 fnv1a(u64 hash, const u8* p, u32 n) {
    for (u32 i = 0; i < n; ++i) {
        hash ^= p[i];
        hash *= 0x100000001b3ull;
    }
    return hash;
}

constexpr u64 FNV_START = 0xcbf29ce484222325ull;

// Chains one hash through the palette, at 4 bytes a colour, and then the levels in order. A null
// palette adds no bytes.
u64 content_hash(const tex_image_desc& image, const u8* palette, u32 colours) {
    u64 hash = fnv1a(FNV_START, palette, palette ? colours * 4 : 0);
    for (u32 i = 0; i <= image.level_count; ++i)
        hash = fnv1a(hash, image.level[i], level_bytes(image, i));
    return hash;
}

tex_image_desc image_desc(u32 w, u32 h, u32 bits, u32 levels) {
    tex_image_desc d{};
    d.width = u16(w);
    d.height = u16(h);
    d.bits = u8(bits);
    // The cap of 6 keeps the level loops, which run up to and including level_count, inside the 7
    // elements of level.
    d.level_count = u8(std::min(levels, MAX_MIP_LEVELS));
    return d;
}

// The buffer an entry was made from: the palette comes first when there is
// one.
const u8* entry_buffer(const tex_cache_entry* e) {
    return e->has_palette ? e->palette.data : e->image.data;
}

// Points the entry at another copy of the same image; the VRAM copy stays.
void point_at(tex_cache_entry* e, const u8* buffer) {
    const u8* pixels = buffer;
    if (e->has_palette) {
        e->palette.data = buffer;
        e->palette.level[0] = buffer;
        // The pixels must follow the palette directly: after 8 * 2 * 4 = 64 bytes for 16 colours,
        // after 16 * 16 * 4 = 1024 for 256.
        pixels = buffer + e->palette.width * e->palette.height * 4;
    }
    // gs_tex_entry_set_image marks the image for upload, but the new copy has the same content, so
    // the old flag is put back.
    u8 needs_upload = e->needs_upload;
    gs_tex_entry_set_image(e, pixels, e->image.preset);
    e->needs_upload = needs_upload;
}

tex_cache_entry* new_entry(u32 kind, u32 key) {
    // The parentheses zero the fields: an entry starts unpinned, unlocked, not resident, not
    // shareable and without users, and the callers set what differs.
    auto* e = new tex_cache_entry();
    if (!e) return nullptr;
    e->kind = kind;
    e->key = key;
    e->resident_node = -1;
    e->min_filter = GS_FILTER_LINEAR;
    e->mag_filter = GS_FILTER_LINEAR;
    return e;
}

// Takes ownership of e: when the list cannot grow, e is deleted here and the caller must not touch
// it again.
s32 add_entry(gs_tex_cache* cache, tex_cache_entry* e) {
    s32 id = tex_list_append(&cache->entries, e);
    if (id < 0) {
        delete e;
        return -1;
    }
    e->id = u32(id);
    return id;
}

void set_size(tex_cache_entry* e, u32 w, u32 h) {
    e->log2_w = ceil_log2(w);
    e->log2_h = ceil_log2(h);
}

bool same_image(tex_cache_entry* e, const tex_image_desc& d, const u8* palette, u32 colours,
                u64* hash, bool* hashed) {
    if (e->image.width != d.width || e->image.height != d.height || e->image.bits != d.bits ||
        e->image.level_count != d.level_count || e->has_palette != (palette != nullptr)) {
        return false;
    }
    if (palette && e->palette.width * e->palette.height != colours) return false;
    if (e->image.data == d.data && e->palette.data == palette) return true;
    // The new image is hashed at most once per search, as hash and hashed belong to the caller,
    // and an entry keeps its own hash in content_hash. That one stays valid after point_at, which
    // changes the buffer but not the content.
    if (!*hashed) {
        *hash = content_hash(d, palette, colours);
        *hashed = true;
    }
    if (!e->hashed) {
        e->content_hash = content_hash(e->image, e->palette.data, colours);
        e->hashed = 1;
    }
    return e->content_hash == *hash;
}

} // namespace

tex_cache_entry::~tex_cache_entry() = default;

void GsSetTexHeap(s32 heap) {
    tex_heap = heap;
}

tex_heap_scope::tex_heap_scope() {
    if (tex_heap < 0) {
        OSPanic("gs_tex_cache.cpp", __LINE__,
                "the texture cache has no heap: GsSetTexHeap must come before the video set-up\n");
    }
    // Scopes may nest, since each puts back the heap it found.
    previous = OSSetCurrentHeap(tex_heap);
}

tex_heap_scope::~tex_heap_scope() {
    OSSetCurrentHeap(previous);
}

void GsTexCacheSetup() {
    tex_heap_scope scope;
    gs_tex_cache* c = &gs_tex_cache_block;
    c->current = nullptr;
    c->current_id = TEX_CACHE_NONE;
    c->vram = &gs_vram_allocator;
    if (!tex_list_init(&c->entries, INITIAL_NODES) || !tex_list_init(&c->resident, INITIAL_NODES)) {
        OSPanic("gs_tex_cache.cpp", __LINE__, "no memory for the texture cache's lists\n");
    }
    GsVramInit(&gs_vram_allocator);
    // Published last, once both lists and the VRAM allocator are set up.
    gs_tex_cache_ptr = c;
    gs_tex_cache_ready = 1;
}

tex_cache_entry* GsTexCacheEntry(gs_tex_cache* cache, u32 id) {
    if (!GsTexCacheIsValid(&cache->entries, id)) return nullptr;
    return cache->entries.nodes[id].entry;
}

s32 GsTexCacheFindOrCreate(gs_tex_cache* cache, u32 key, u32 levels, u32 w, u32 h, u32 bits,
                           const u8* pixels, const u8* palette, u32 colours) {
    tex_heap_scope scope;
    tex_image_desc d = image_desc(w, h, bits, levels);
    d.data = pixels;
    d.level[0] = pixels;
    // Levels lie back to back: a 32 x 32 image of 4 bits takes 512 bytes, so level 1 starts at 512
    // and, being 128 bytes long, puts level 2 at 640.
    for (u32 i = 1; i <= d.level_count; ++i)
        d.level[i] = d.level[i - 1] + level_bytes(d, i - 1);
    if (key != TEX_CACHE_NONE) {
        u64 hash = 0;
        bool hashed = false;
        const tex_node_list& list = cache->entries;
        for (s32 i = list.head; i >= 0; i = list.nodes[i].next) {
            tex_cache_entry* e = list.nodes[i].entry;
            if (!e->shareable || e->key != key) continue;
            // A match returns the existing id without recording a user; gs_tex_cache_add_user does
            // that.
            if (same_image(e, d, palette, colours, &hash, &hashed)) return s32(e->id);
        }
    }
    tex_cache_entry* e = new_entry(TEX_KIND_IMAGE, key);
    if (!e) return -1;
    e->shareable = key != TEX_CACHE_NONE;
    e->image = d;
    set_size(e, w, h);
    gs_tex_entry_set_image(e, pixels, 0);
    if (palette) gs_tex_entry_set_clut(e, colours, palette);
    return add_entry(cache, e);
}

s32 GsTexObjCreate(gs_tex_cache* cache, u32 key, const u8* pixels, u32 w, u32 h, u32 psm,
                   const u8* palette, u32 colours) {
    u32 bits = psm == GS_PSMT8 || psm == GS_PSMT8H ? 8 : psm == GS_PSMCT32 ? 32 : 4;
    s32 id;
    {
        tex_heap_scope scope;
        tex_cache_entry* e = new_entry(TEX_KIND_RESIDENT, key);
        if (!e) return -1;
        e->pinned = 1;
        e->shareable = key != TEX_CACHE_NONE;
        e->image = image_desc(w, h, bits, 0);
        e->psm = u8(psm);
        set_size(e, w, h);
        // The preset flag limits placing to the given psm, with no fallback format.
        gs_tex_entry_set_image(e, pixels, 1);
        if (palette) gs_tex_entry_set_clut(e, colours, palette);
        id = add_entry(cache, e);
        if (id < 0) return -1;
    }
    if (!gs_tex_cache_make_resident(cache, GsTexCacheEntry(cache, u32(id)))) {
        // The entry is already in the list here, so it is released to leave no id behind.
        GsTexCacheRelease(cache, u32(id));
        return -1;
    }
    return id;
}

s32 GsTexCacheCreateVram(gs_tex_cache* cache, u32 w, u32 h, u32 psm, u8 alloc_now) {
    s32 id;
    {
        tex_heap_scope scope;
        tex_cache_entry* e = new_entry(TEX_KIND_VRAM, TEX_KEY_VRAM);
        if (!e) return -1;
        // Without alloc_now the buffer is neither pinned nor placed: it gets VRAM at its first
        // bind and can be aged out or evicted like an image.
        e->pinned = alloc_now;
        e->image = image_desc(w, h, 32, 0);
        e->image.preset = 1;
        e->psm = u8(psm);
        set_size(e, w, h);
        id = add_entry(cache, e);
        if (id < 0) return -1;
    }
    if (alloc_now && !gs_tex_cache_make_resident(cache, GsTexCacheEntry(cache, u32(id)))) {
        GsTexCacheRelease(cache, u32(id));
        return -1;
    }
    return id;
}

s32 gs_tex_cache_create_target(gs_tex_cache* cache, const u8* pixels, u32 w, u32 h, u32 bits) {
    tex_heap_scope scope;
    tex_cache_entry* e = new_entry(TEX_KIND_IMAGE, TEX_KEY_RENDER);
    if (!e) return -1;
    e->image = image_desc(w, h, bits, 0);
    set_size(e, w, h);
    gs_tex_entry_set_image(e, pixels, 0);
    return add_entry(cache, e);
}

void GsTexCacheRelease(gs_tex_cache* cache, u32 id) {
    tex_heap_scope scope;
    tex_cache_entry* e = GsTexCacheEntry(cache, id);
    if (!e) return;
    // Eviction comes before the delete because it reads the entry's bases, formats and resident
    // node to give them back.
    if (e->resident) gs_tex_cache_evict(cache, e);
    if (cache->current == e) {
        cache->current = nullptr;
        cache->current_id = TEX_CACHE_NONE;
    }
    tex_list_remove(&cache->entries, s32(id));
    while (tex_user* u = e->users) {
        e->users = u->next;
        OSFreeToHeap(OSGetCurrentHeap(), u);
    }
    delete e;
}

void GsTexCacheLock(gs_tex_cache* cache, u32 id) {
    tex_cache_entry* e = GsTexCacheEntry(cache, id);
    // A lock on an entry outside VRAM is dropped, not kept for later. Locks are not counted: one
    // unlock undoes several.
    if (e && e->resident) e->locked = 1;
}

void GsTexCacheUnlock(gs_tex_cache* cache, u32 id) {
    tex_cache_entry* e = GsTexCacheEntry(cache, id);
    if (e) e->locked = 0;
}

// image must be the start of the object's buffer, the palette when there is one, because
// gs_tex_cache_drop_user compares it with entry_buffer.
bool gs_tex_cache_add_user(gs_tex_cache* cache, u32 id, texture_object* obj, const u8* image) {
    tex_cache_entry* e = GsTexCacheEntry(cache, id);
    if (!e) return false;
    if (e->pinned) return true; // never released through its objects
    tex_heap_scope scope;
    auto* u = static_cast<tex_user*>(OSAllocFromHeap(OSGetCurrentHeap(), sizeof(tex_user)));
    if (!u) return false;
    *u = {e->users, obj, image};
    e->users = u;
    return true;
}

bool gs_tex_cache_drop_user(gs_tex_cache* cache, u32 id, texture_object* obj) {
    tex_cache_entry* e = GsTexCacheEntry(cache, id);
    if (!e) return false;
    // link addresses the pointer that leads to the node, so the head is unlinked in the same way
    // as a later node.
    tex_user** link = &e->users;
    while (*link && (*link)->obj != obj)
        link = &(*link)->next;
    tex_user* u = *link;
    if (!u) return false;
    *link = u->next;
    const u8* image = u->image;
    {
        tex_heap_scope scope;
        OSFreeToHeap(OSGetCurrentHeap(), u);
    }
    if (!e->users) {
        GsTexCacheRelease(cache, id);
        return true;
    }
    // The others may have brought their own copies of the image; the
    // leaving object's copy goes with it.
    if (entry_buffer(e) == image) {
        for (tex_user* other = e->users; other; other = other->next) {
            // The first user with a different buffer supplies the new pointers; when the others
            // share the leaving object's buffer, the entry is left as it is.
            if (other->image != image) {
                point_at(e, other->image);
                break;
            }
        }
    }
    return true;
}

void gs_tex_entry_set_image(tex_cache_entry* e, const u8* pixels, u8 preset) {
    tex_image_desc& d = e->image;
    d.data = pixels;
    d.preset = preset;
    d.level[0] = pixels;
    // Width, height, bits and level_count must be set before the call, as the level addresses are
    // computed from them.
    for (u32 i = 1; i <= d.level_count; ++i)
        d.level[i] = d.level[i - 1] + level_bytes(d, i - 1);
    e->needs_upload = 1;
}

u32 gs_tex_entry_set_clut(tex_cache_entry* e, u32 colours, const u8* data) {
    tex_image_desc& p = e->palette;
    p.data = data;
    p.level[0] = data;
    p.bits = 32;
    p.preset = 1;
    p.width = colours == 256 ? 16 : 8;
    p.height = colours == 256 ? 16 : 2;
    e->palette_psm = GS_PSMCT32;
    e->has_palette = 1;
    // Makes the next placing allocate VRAM for the palette and upload it.
    e->palette_uploaded = 0;
    return colours;
}
