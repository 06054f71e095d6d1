// The texture cache. Every texture gets an entry and an id; binding an entry
// makes it resident in VRAM (uploading it from main memory if it is not
// there), builds its GS register images and appends them to the packet.
// Entries nobody bound for a while leave VRAM at a frame start, and a bind
// that finds VRAM full evicts others. The frame and depth buffers are
// pinned VRAM-only entries of the same cache.
//
// All cache memory comes from the texture heap (GsSetTexHeap); every cache
// call makes it current for its allocations and puts the previous heap back.
#pragma once
#include "core/os/os.h"
#include "platform/types.h"
#include "render/gs_vram.h"

struct texture_object;
class tex_cache_entry;

constexpr u32 TEX_CACHE_NONE = 0xffffffff;
// The key of VRAM-only buffers.
constexpr u32 TEX_KEY_VRAM = 100000;
// The key of images that are drawn into (screen capture).
constexpr u32 TEX_KEY_RENDER = 0xfffffffd;
// The age a bind gives; an entry leaves VRAM at the 66th frame start after
// its last bind.
constexpr s32 TEX_AGE_FRESH = 64;
constexpr u32 TEX_MAX_LEVELS = 7;

enum : u32 {
    TEX_KIND_VRAM = 0,     // frame buffers and depth blocks: nothing to upload
    TEX_KIND_IMAGE = 1,    // an image in main memory
    TEX_KIND_RESIDENT = 3, // a small texture kept in VRAM for good
};

// A growable array of list nodes; a node's index is stable for its life
// (the entry list's node index is the entry's id).
struct tex_node {
    u8 used;
    ptr32<tex_cache_entry> entry;
    s32 prev;
    s32 next;
};
static_assert(sizeof(tex_node) == 16);

struct tex_node_list {
    tex_node* nodes;
    s32 head;
    s32 tail;
    s32 count;
    s32 capacity;
    s32 hint; // where the search for a free node starts
};

// Where an image (or a palette) lives in main memory and how it is laid out.
struct tex_image_desc {
    const u8* data;
    const u8* level[TEX_MAX_LEVELS];
    u8 level_count; // mip levels after level 0
    u8 bits;        // bits per pixel in memory
    u8 preset;      // the GS format is given, not chosen from the bits
    u16 width;
    u16 height;
};

// A texture object that refers to an entry, and the buffer it was made from:
// entries shared by several objects outlive each object's own buffer.
struct tex_user {
    tex_user* next;
    texture_object* obj;
    const u8* image;
};

class tex_cache_entry : public os_heap_object {
  public:
    virtual ~tex_cache_entry();

    u32 kind;
    u32 id;
    u8 pinned; // never aged, evicted or freed through a texture object
    u8 locked; // not evicted
    u8 resident;
    s32 age;
    tex_image_desc palette;
    tex_image_desc image;
    u64 log2_w;
    u64 log2_h;
    u8 has_palette;
    u8 needs_upload;
    u8 psm;                          // GS pixel format in VRAM
    u8 palette_psm;                  // GS pixel format of the palette
    u16 level_base[TEX_MAX_LEVELS];  // VRAM blocks; level 0 is the texture base
    u16 level_width[TEX_MAX_LEVELS]; // buffer width in pixels
    u16 palette_base;
    u8 palette_uploaded;
    u8 tex_func;
    u8 lod_l;
    s16 lod_k; // 1/16 units
    u8 min_filter;
    u8 mag_filter;
    u8 clamp_s;
    u8 clamp_t;
    u64 reg_texa, reg_tex0, reg_tex1, reg_miptbp1, reg_miptbp2, reg_clamp;
    u32 key;
    // Identity of the content behind the key: entries are shared only by
    // images that really are equal, whatever the key says.
    u64 content_hash;
    u8 hashed;
    u8 shareable;
    s32 resident_node; // node in the resident list, -1 when not resident
    tex_user* users;
    u8 warned_no_room; // the "does not fit" warning was given once
};

struct gs_tex_cache {
    tex_cache_entry* current;
    u32 current_id; // TEX_CACHE_NONE: the next bind sends the full register set
    gs_vram_alloc* vram;
    tex_node_list entries;
    tex_node_list resident; // newest first
};

extern gs_tex_cache gs_tex_cache_block;
extern gs_tex_cache* gs_tex_cache_ptr;
extern u8 gs_tex_cache_ready;
// Set by the screen capture while it binds its target: VRAM for it is page
// aligned, since the GS draws into it.
extern u8 gs_tex_render_target;

void GsSetTexHeap(s32 heap);

// Bytes of one w x h level of an image in memory: what its upload sends
// (whole quadwords, a part-filled byte counted whole), so that levels follow
// each other at 16-byte boundaries and a 4-bit 1 x 1 level takes 16 bytes.
inline u32 gs_tex_level_bytes(u32 w, u32 h, u32 bits) {
    u64 bytes = (u64(w) * h * bits + 7) / 8;
    return u32((bytes + 15) & ~u64(15));
}

// VRAM blocks an image of w x h in a GS format with `levels` mip levels
// after the first takes as one run, as the cache places it; offsets (may be
// null) receives each level's first block within the run.
u32 gs_tex_run_blocks(u32 psm, u32 w, u32 h, u32 levels, u32* offsets);
// The VRAM a 32-bit texture can count on: what the frame the game draws
// (640 x 448) leaves beside its two frame buffers, its depth buffer and a
// held screen capture, 1920 blocks (480 KB). A 32-bit texture has no other
// GS format to fall back on, so one larger than this finds no room while a
// capture is held (the pause menu's) and is drawn untextured; the disc
// writer keeps our own textures under it. The loaders take such a file,
// which can still be drawn when no capture is held.
u32 gs_tex_direct_room();

// Makes the texture heap current for its lifetime; every cache call that may
// allocate or free holds one.
struct tex_heap_scope {
    tex_heap_scope();
    ~tex_heap_scope();
    tex_heap_scope(const tex_heap_scope&) = delete;
    tex_heap_scope& operator=(const tex_heap_scope&) = delete;
    s32 previous;
};

// Constructs the cache and the VRAM allocator and marks the cache ready.
void GsTexCacheSetup();

// --- Lists -------------------------------------------------------------------

// The list calls allocate from the current heap (the texture heap).
bool tex_list_init(tex_node_list* list, s32 capacity);
// A used node for entry, at the tail or before node `before`; -1 when the
// array cannot grow.
s32 tex_list_append(tex_node_list* list, tex_cache_entry* entry);
s32 tex_list_insert_before(tex_node_list* list, s32 before, tex_cache_entry* entry);
void tex_list_remove(tex_node_list* list, s32 index);
bool GsTexCacheIsValid(const tex_node_list* list, u32 id);

// --- Entries -----------------------------------------------------------------

// The entry of an id, or null for an id whose node is not in use.
tex_cache_entry* GsTexCacheEntry(gs_tex_cache* cache, u32 id);

// An entry for an image, shared with an existing entry of the same key and
// the same content (levels: mip levels after level 0; palette: 16 or 256
// colours, or null). Does not upload. -1 when no memory is left.
s32 GsTexCacheFindOrCreate(gs_tex_cache* cache, u32 key, u32 levels, u32 w, u32 h, u32 bits,
                           const u8* pixels, const u8* palette, u32 colours);
// A pinned small texture in a preset GS format, made resident at once; -1
// when that fails.
s32 GsTexObjCreate(gs_tex_cache* cache, u32 key, const u8* pixels, u32 w, u32 h, u32 psm,
                   const u8* palette, u32 colours);
// A VRAM-only buffer of w x h in a GS format (key 100000); pinned and made
// resident at once when alloc_now. Returns the id or -1.
s32 GsTexCacheCreateVram(gs_tex_cache* cache, u32 w, u32 h, u32 psm, u8 alloc_now);
// An entry for an image the GS draws into: never shared with another.
s32 gs_tex_cache_create_target(gs_tex_cache* cache, const u8* pixels, u32 w, u32 h, u32 bits);
// Frees the entry's VRAM and the entry. An id not in use is ignored.
void GsTexCacheRelease(gs_tex_cache* cache, u32 id);
// Locking keeps a resident entry in VRAM: neither evicted nor aged out.
void GsTexCacheLock(gs_tex_cache* cache, u32 id);
void GsTexCacheUnlock(gs_tex_cache* cache, u32 id);

// Image pointer and level addresses; marks the image for upload.
void gs_tex_entry_set_image(tex_cache_entry* e, const u8* pixels, u8 preset);
// 16 colours as an 8 x 2 palette image, 256 as 16 x 16; returns the count.
u32 gs_tex_entry_set_clut(tex_cache_entry* e, u32 colours, const u8* data);
// Register images from the entry's fields.
void gs_tex_entry_build_regs(tex_cache_entry* e);

// Users: the texture objects an entry belongs to. Releasing the last user
// releases the entry.
bool gs_tex_cache_add_user(gs_tex_cache* cache, u32 id, texture_object* obj, const u8* image);
// False when obj is not a user of the entry (a copy of an object, or one
// made again since).
bool gs_tex_cache_drop_user(gs_tex_cache* cache, u32 id, texture_object* obj);

// --- Residency ---------------------------------------------------------------

// Makes the entry resident (uploading what it needs) and current, and
// appends its GS texture registers to the packet: the full set when another
// entry was current, TEX0 alone when it was this one. An entry that finds no
// room even after evicting the others is drawn untextured, with a warning.
void GsTexCacheLoad(gs_tex_cache* cache, u32 id, u32 context);
// Makes an entry resident without binding it, evicting others when VRAM is
// full; false when nothing more can be evicted.
bool gs_tex_cache_make_resident(gs_tex_cache* cache, tex_cache_entry* e);
// A resident entry's image uploaded again now (age fresh).
void GsTexCacheRefresh(gs_tex_cache* cache, u32 id);
// Frame start: entries not bound for 65 frames leave VRAM; the next bind
// sends the full register set.
void GsTexCacheAge();
// Takes a resident entry out of VRAM.
void gs_tex_cache_evict(gs_tex_cache* cache, tex_cache_entry* e);

// The VRAM base of an entry, in blocks (0 when it is not resident).
u16 GsTexCacheVramBase(s32 id);
