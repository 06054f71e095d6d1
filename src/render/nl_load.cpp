// Loading NL models: the file read whole (or unpacked), every offset turned
// into a pointer through the checked relocation, the runtime flags of the
// objects set, and the textures bound.
#include "core/disc/file.h"
#include "core/memory/alloc.h"
#include "core/os/os.h"
#include "core/util/image_reloc.h"
#include "core/util/lz.h"
#include "render/gs_tex_cache.h"
#include "render/gs_texture.h"
#include "render/nl_model.h"
#include "render/qeload.h"
#include "render/qeload_format.h"

#include <cstdio>
#include <cstring>

namespace {

u32 round32(u32 n) {
    // Adding 31 and clearing the low five bits rounds up to a multiple of 32: 33 becomes 64, while
    // 0 and 32 stay as they are.
    return (n + 31) & ~31u;
}

bool packed_name(const char* name) {
    // The length test runs first, so a name shorter than three characters never has a pointer
    // formed in front of it. The match is case-sensitive.
    size_t n = std::strlen(name);
    return n >= 3 && std::strcmp(name + n - 3, ".lz") == 0;
}

// Reads a file whole into a block of the current heap, room bytes into it
// (unpacking a ".lz" name). Null when the file does not open, or a packed
// file's close fails.
u8* read_whole(const char* name, u32 room, u32* size, u8** block_out) {
    file_handle fh;
    if (!file_open(name, &fh)) return nullptr;
    s32 length = file_length(&fh);
    // A negative length counts as an empty file, so the casts to u32 below cannot turn it into a
    // huge size.
    if (length < 0) length = 0;
    if (!packed_name(name)) {
        u32 bytes = round32(u32(length));
        auto* block = static_cast<u8*>(
            heap_alloc_or_panic(HEAP_CURRENT, bytes + room + 32, "nl2ngc", __LINE__));
        // The caller gets both pointers: data for the contents, and the block start, which is the
        // address that must later be freed.
        u8* data = block + room;
        // Clears the rounded size, not just the length, so the padding starts as zeros: for a
        // 100-byte file, bytes 100 to 127.
        std::memset(data, 0, bytes);
        file_read(&fh, data, length, 0);
        file_close(&fh);
        *size = u32(length);
        *block_out = block;
        return data;
    }
    alignas(4) u8 head[32] = {};
    // A file shorter than 32 bytes gives a shorter head. The read size is rounded up to a multiple
    // of 4 and still fits the buffer, since 29 to 32 all give 32.
    u32 head_size = u32(length < 32 ? length : 32);
    file_read(&fh, head, s32((head_size + 3) & ~3u), 0);
    lz_header h = lz_file_header(name, head, head_size, u32(length));
    // Tested before the output block is allocated, so a damaged header cannot ask for an absurd
    // size: 100 bytes after the header allow at most 900 unpacked. The product is taken in 64 bits
    // so that it cannot wrap.
    if (u64(h.unpacked_size) > u64(h.packed_size - LZ_HEADER_SIZE) * 9) {
        OSPanicReason("nl2ngc", __LINE__,
                      "%s: unpacked size %u is more than %u packed bytes can give", name,
                      h.unpacked_size, h.packed_size);
    }
    u32 image_size = round32(h.unpacked_size);
    auto* block = static_cast<u8*>(
        heap_alloc_or_panic(HEAP_CURRENT, image_size + room + 32, "nl2ngc", __LINE__));
    u8* data = block + room;
    u32 read_size = round32(h.packed_size);
    auto* packed =
        static_cast<u8*>(heap_alloc_or_panic(HEAP_CURRENT, read_size, "nl2ngc", __LINE__));
    file_read(&fh, packed, s32(read_size), 0);
    // The caller receives no block pointer on this path, so both blocks have to be released here.
    if (file_close(&fh) != 1) {
        OSFreeToCurrentHeap(packed);
        OSFreeToCurrentHeap(block);
        return nullptr;
    }
    std::memset(data, 0, image_size);
    lz_file_unpack(name, packed, h.packed_size, data, image_size);
    OSFreeToCurrentHeap(packed);
    *size = h.unpacked_size;
    *block_out = block;
    return data;
}

u32 word_at(const reloc_image* img, u64 offset, const char* what) {
    return *reloc_array<u32>(img, offset, 1, what);
}

// Turns an offset word into the address of a target of size bytes.
u8* relocate(reloc_image* img, u32* word, u64 size, u32 align, const char* what) {
    // The word holds an offset before this call and an address after it. A caller that still needs
    // the offset must copy it first, as the record walk does.
    u8* p = reloc_word(img, word, 0, size, align, what);
    *word = addr32(p);
    return p;
}

// Relocates a non-zero offset word to a target somewhere in the file.
void relocate_loose(reloc_image* img, u32* word, const char* what) {
    // Zero stays zero and so reads as null afterwards. What the target holds is not known here, so
    // only one byte at any alignment is asked for.
    if (*word) relocate(img, word, 1, 1, what);
}

// Walks three levels: the list, its records, and each record's pairs. At each level the offset is
// saved before its word is overwritten, and the walk goes on from the saved offset, so every
// access goes through the checked lookup.
void relocate_records(reloc_image* img, u32* list_word) {
    if (!*list_word) return;
    reloc_context(img, "record list");
    u64 list = *list_word;
    relocate(img, list_word, 4, 4, "record list");
    for (u64 at = list;; at += 4) {
        u32* entry = reloc_array<u32>(img, at, 1, "record list entry");
        if (!*entry) break;
        u64 record = *entry;
        relocate(img, entry, 8, 4, "record");
        u32* words = reloc_array<u32>(img, record, 2, "record");
        u64 pairs = words[1];
        relocate_loose(img, &words[0], "record word");
        if (!words[1]) continue;
        relocate(img, &words[1], 8, 4, "record pair list");
        // Steps 8 bytes a pair until a pair's first word is 0. Only that first word is relocated;
        // the second keeps its file value.
        for (u64 p = pairs;; p += 8) {
            u32* pair = reloc_array<u32>(img, p, 2, "record pair");
            if (!pair[0]) break;
            relocate_loose(img, &pair[0], "record pair");
        }
    }
}

// Walks the blocks of one mesh by file offset and stops the program at the first entry that does
// not fit. A mesh with no data passes, as the loop never starts.
void check_display_data(const reloc_image* img, u64 data, u32 size) {
    u64 at = data, end = data + size;
    while (at < end) {
        if (end - at < sizeof(nl_block)) reloc_fail(img, "display data ends inside a block head");
        const nl_block* b = reloc_array<nl_block>(img, at, 1, "block");
        if (!(b->flags & (NL_PRIM_STRIP | NL_PRIM_TRIANGLES | NL_PRIM_QUADS)))
            reloc_fail(img, "block at offset %llu has no primitive type", (unsigned long long)at);
        // Strip wins over triangles and triangles over quads, the same order as nl_block_vertices.
        // The product is 64-bit because a count of 0x55555556 triangles would wrap to 2 vertices
        // in 32 bits and pass the limit below.
        u64 vertices = (b->flags & NL_PRIM_STRIP)       ? u64(b->count)
                       : (b->flags & NL_PRIM_TRIANGLES) ? 3 * u64(b->count)
                                                        : 4 * u64(b->count);
        if (vertices > 0xffff)
            reloc_fail(img, "block at offset %llu has %llu vertices", (unsigned long long)at,
                       (unsigned long long)vertices);
        at += sizeof(nl_block);
        for (u64 v = 0; v < vertices; ++v) {
            // Both words of an entry are read before its size is known, so 8 bytes must be left
            // first; the full 32 are tested once bit 0 shows an inline vertex.
            if (end - at < NL_REFERENCE_SIZE) reloc_fail(img, "a vertex runs past the mesh's data");
            // The entry is read as integers and its target checked against
            // the file before any address is formed from it.
            const u32* entry = reloc_array<u32>(img, at, 2, "vertex");
            u32 size = (entry[0] & 1) ? NL_VERTEX_SIZE : NL_REFERENCE_SIZE;
            if (end - at < size) reloc_fail(img, "a vertex runs past the mesh's data");
            if (size == NL_REFERENCE_SIZE) {
                // The same sum as nl_vertex_of, in signed 64 bits because references may point
                // backwards: an entry at 200 with offset -108 gives 200 + 8 - 108 = 100. The span
                // check below then makes sure that all 32 bytes fit.
                s64 target = s64(at) + NL_REFERENCE_SIZE + s64(s32(entry[1]));
                if (target < 0 || u64(target) > img->size)
                    reloc_fail(img, "a vertex reference at offset %llu points outside the file",
                               (unsigned long long)at);
                reloc_span(img, u64(target), NL_VERTEX_SIZE, 4, "referenced vertex");
            }
            // Advances by the entry's own size; where a reference leads has no effect on the walk.
            at += size;
        }
    }
}

// An object's name, once every word the loader rewrites is final: the game
// reads it as a string, so it must end inside the file, and it may lie on
// no word the loader rewrites (a relocated address, an object's flags, a
// mesh's texture word bound later), whose new bytes would move its end.
void check_object_name(reloc_image* img, const nl_object* obj) {
    const auto* word = reinterpret_cast<const ptr32<const char>*>(
        reinterpret_cast<const u8*>(obj) - 2 * sizeof(u32));
    const char* name = word->get();
    // A null word, or one leading back to the object itself, means there is no name to check.
    if (!name || name == reinterpret_cast<const char*>(obj)) return;
    const u64 at = reloc_offset_of(img, name);
    // The search for the ending zero is bounded by the bytes left in the image. It has to succeed
    // before strlen below may run over the name.
    if (at >= img->size || !std::memchr(img->base + at, 0, img->size - at))
        reloc_fail(img, "the object's name at offset %llu runs past the end of the file",
                   (unsigned long long)at);
    reloc_share_span(img, at, std::strlen(name) + 1, "the object's name");
}

// Checks an object's mesh list up to its zero word and works out the runtime flags on the way.
// Later walks, such as the texture binding, follow data_size without checks and depend on this
// pass.
void check_object(reloc_image* img, nl_object* obj) {
    u64 at = reloc_offset_of(img, obj) + sizeof(nl_object);
    // Runtime bits stored in the file are dropped and worked out afresh: 0xf02 starts as 0x2.
    u32 flags = obj->flags & ~NL_OBJ_RUNTIME;
    for (u32 n = 0;; ++n) {
        // Only one word is read here, because the end of the list is a single word and need not
        // have a whole mesh header's room after it.
        if (word_at(img, at, "mesh head") == 0) break;
        reloc_context(img, "object at offset %llu, mesh %u",
                      (unsigned long long)reloc_offset_of(img, obj), n);
        nl_mesh* m = reloc_array<nl_mesh>(img, at, 1, "mesh");
        u64 data = at + sizeof(nl_mesh);
        // data_size comes from the file, so its span is checked before the display data is read or
        // the next mesh is located from it.
        reloc_span(img, data, m->data_size, 4, "display data");
        reloc_claim_span(img, at, sizeof(nl_mesh) + u64(m->data_size), "mesh");
        if (m->vertex_kind != NL_VTX_SKIP) check_display_data(img, data, m->data_size);
        // The file's value must not be taken for a pointer. Untextured meshes keep this null; the
        // others get theirs in nl_model_bind_textures.
        m->texobj = nullptr;
        flags |= nl_mesh_blended(m) ? NL_OBJ_BLENDED : NL_OBJ_OPAQUE;
        at = data + m->data_size;
    }
    // The zero word that ends the list is what every later walk stops at: no
    // other part (another object's flags, rewritten below) may lie on it.
    reloc_claim_span(img, at, 4, "end of the mesh list");
    // An object with only opaque meshes gets 0x200 and 0x400; one with no meshes at all gets 0x400
    // and 0x800.
    if (!(flags & NL_OBJ_BLENDED)) flags |= NL_OBJ_NO_BLENDED;
    if (!(flags & NL_OBJ_OPAQUE)) flags |= NL_OBJ_NO_OPAQUE;
    obj->flags = flags;
}

} // namespace

// Works in place, so the returned model is the image address itself, which the freeing code relies
// on to find the block. It must run once per image, since afterwards the words hold addresses
// instead of offsets.
nl_model* nl_model_relocate(const char* name, u8* image, u32 size) {
    reloc_image img;
    reloc_begin(&img, name, image, size);
    reloc_context(&img, "head");
    reloc_array<u32>(&img, 0, 2, "head");
    auto* model = reinterpret_cast<nl_model*>(image);
    // Entry i lies at byte 4 + 4 * i, so the entry at byte 12 is reported as number 2.
    for (u64 at = 4;; at += 4) {
        reloc_context(&img, "object list entry %llu", (unsigned long long)(at / 4 - 1));
        u32* word = reloc_array<u32>(&img, at, 1, "object list entry");
        if (!*word) break;
        u64 offset = *word;
        // The two words are read from offset - 8, which would wrap around for a smaller offset.
        if (offset < 8)
            reloc_fail(&img, "object at offset %llu has no room for its two words",
                       (unsigned long long)offset);
        auto* obj =
            reinterpret_cast<nl_object*>(relocate(&img, word, sizeof(nl_object), 4, "object"));
        // The loader writes the object's flags: its head lies on no other part.
        reloc_claim_span(&img, offset, sizeof(nl_object), "object");
        u32* before = reloc_array<u32>(&img, offset - 8, 2, "words before the object");
        // The first word leads to the object's name (checked below), or back
        // to the object when it has none.
        relocate_loose(&img, &before[0], "word before the object");
        relocate_loose(&img, &before[1], "word before the object");
        // An empty object has its head and its two leading words handled but its meshes left
        // unchecked, so no later code may walk them. The binding skips such objects too.
        if (obj->empty != NL_EMPTY_OBJECT) check_object(&img, obj);
    }
    relocate_records(&img, reinterpret_cast<u32*>(image));
    // A pass of its own, because the objects later in the list and the records must have been
    // relocated before any name is checked.
    for (u32 i = 0; model->objects[i]; ++i) {
        reloc_context(&img, "object %u", i);
        check_object_name(&img, model->objects[i]);
    }
    return model;
}

// Empty objects are counted too, since only the null entry ends the list.
u32 nl_model_object_count(const nl_model* model) {
    u32 n = 0;
    while (model->objects[n])
        ++n;
    return n;
}

texture_object* nl_texture_objects(const tpl_set* set) {
    return reinterpret_cast<texture_object*>(uintptr_t(set->last));
}

void nl_model_bind_textures(const char* name, nl_model* model, const tpl_set* textures) {
    texture_object* objs = textures ? nl_texture_objects(textures) : nullptr;
    // Without a set the count is 0, so a model with no textured meshes passes and the first
    // textured one stops the program.
    u32 count = textures ? textures->count : 0;
    for (u32 i = 0; model->objects[i]; ++i) {
        nl_object* obj = model->objects[i];
        if (obj->empty == NL_EMPTY_OBJECT) continue;
        for (nl_mesh* m = nl_object_meshes(obj); m->flags != 0; m = nl_mesh_next(m)) {
            if (m->texture_index < 0) continue;
            if (u32(m->texture_index) >= count) {
                OSPanicReason("nl2ngc", __LINE__,
                              "%s: object %u: texture %d is not in the texture set (%u)", name, i,
                              m->texture_index, count);
            }
            texture_object* t = &objs[m->texture_index];
            u32 w = m->texture;
            // The texture's own wrap mode wins over mirroring, and repeat is the default: with
            // only 0x40000 set, S mirrors and T repeats. The result is stored in the texture
            // object, which meshes with the same index share.
            u32 wrap_s = (w & NL_TEX_OWN_WRAP_S) ? GsTexGetWrapS(t)
                         : (w & NL_TEX_MIRROR_S) ? GX_MIRROR
                                                 : GX_REPEAT;
            u32 wrap_t = (w & NL_TEX_OWN_WRAP_T) ? GsTexGetWrapT(t)
                         : (w & NL_TEX_MIRROR_T) ? GX_MIRROR
                                                 : GX_REPEAT;
            GsTexSetWrapMode(t, wrap_s, wrap_t);
            bool mip = GsTexGetMipmap(t) != 0;
            // Either of the two filter bits is enough to choose linear filtering.
            if (w & NL_TEX_FILTER_LINEAR) {
                GsTexSetFilter(t, mip ? GX_LIN_MIP_LIN : GX_LINEAR, GX_LINEAR);
            } else {
                GsTexSetFilter(t, mip ? GX_LIN_MIP_NEAR : GX_NEAR, GX_NEAR);
            }
            m->texobj = t;
        }
    }
}

// Builds the set's header in the room ahead of the image, so header and image are one block and
// the set pointer is the block's start. The block then belongs to the set and goes with it in
// nl_texture_free.
tpl_set* nl_texture_set_make(const char* name, u8* block, u32 size) {
    u8* image = block + NL_TEXTURE_ROOM;
    tpl_check_file(name, image, size);
    auto* set = reinterpret_cast<tpl_set*>(block);
    std::memcpy(&set->count, image, 4);
    set->entries = reinterpret_cast<tpl_entry*>(image + 4);
    set->file = image;
    // An empty set still gets a 32-byte block, so the address kept in last is a real allocation
    // that can be freed like any other.
    auto* objs = static_cast<texture_object*>(heap_alloc_or_panic(
        HEAP_CURRENT, set->count ? set->count * u32(sizeof(texture_object)) : 32, "nl2ngc",
        __LINE__));
    set->last = addr32(objs);
    for (u32 i = 0; i < set->count; ++i) {
        const tpl_entry& e = set->entries[i];
        objs[i] = {};
        // Entries with format bit 0x100 or a zero dimension get no texture. TEX_CACHE_NONE marks
        // them, so that nl_texture_free does not release what was never set up.
        if (!(e.format & 0x100) && e.width && e.height) {
            GsTexObjInit(&objs[i], image + e.offset, e.width, e.height, e.format & 31, 0, 0, 0, &e);
        } else {
            objs[i].cache_id = TEX_CACHE_NONE;
        }
    }
    GsTexInvalidateAll();
    return set;
}

tpl_set* nl_texture_load(const char* path) {
    u32 size = 0;
    u8* block = nullptr;
    if (!read_whole(path, NL_TEXTURE_ROOM, &size, &block)) return nullptr;
    return nl_texture_set_make(path, block, size);
}

// The object array's address is kept in the set, so the textures go first, then the array, and the
// set last.
void nl_texture_free(tpl_set* set) {
    if (!set) return;
    texture_object* objs = nl_texture_objects(set);
    for (u32 i = 0; i < set->count; ++i)
        if (objs[i].cache_id != TEX_CACHE_NONE) GsTexFree(&objs[i]);
    OSFreeToCurrentHeap(objs);
    OSFreeToCurrentHeap(set);
}

namespace {
// The block each loaded model came in (its image starts 32 bytes in).
constexpr u32 MODEL_ROOM = 32;
} // namespace

// Both pointers must be null or come from an earlier load, because what they hold is freed. The
// old model goes before the new one is read, but the old textures only once the new model is
// ready; if the model file fails, *textures is unchanged.
s32 nl2ngc_load(nl_model** model, tpl_set** textures, const char* model_file,
                const char* texture_file) {
    if (*model) OSFreeToCurrentHeap(reinterpret_cast<u8*>(*model) - MODEL_ROOM);
    *model = nullptr;
    u32 size = 0;
    u8* block = nullptr;
    u8* image = read_whole(model_file, MODEL_ROOM, &size, &block);
    if (!image) return 0;
    *model = nl_model_relocate(model_file, image, size);
    nl_texture_free(*textures);
    *textures = nl_texture_load(texture_file);
    if (!*textures) return 0;
    nl_model_bind_textures(model_file, *model, *textures);
    return 1;
}

// Either pointer may be null, and since both are cleared, a second call frees nothing.
s32 nl_model_free(nl_model** model, tpl_set** textures) {
    if (*model) OSFreeToCurrentHeap(reinterpret_cast<u8*>(*model) - MODEL_ROOM);
    nl_texture_free(*textures);
    *model = nullptr;
    *textures = nullptr;
    return 1;
}

void nl_slot_load(nl_model_slot* slot, const char* texture_file, const char* model_file) {
    // The slot keeps at most 31 characters of each name, while the load below uses the full
    // strings.
    std::snprintf(slot->texture_file, sizeof slot->texture_file, "%s", texture_file);
    std::snprintf(slot->model_file, sizeof slot->model_file, "%s", model_file);
    nl2ngc_load(&slot->model, &slot->textures, model_file, texture_file);
    slot->loaded = 1;
}

void nl_slot_free(nl_model_slot* slot) {
    // Tests the pointers and not loaded, since a load whose texture file failed leaves a model
    // without textures that still has to be freed.
    if (slot->model || slot->textures) nl_model_free(&slot->model, &slot->textures);
    *slot = {};
}
