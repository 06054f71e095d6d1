/*
 * Loads texture sets and models through replaceable hooks and frees them again. Each loader calls
 * load_file, which runs the file hooks in a fixed order and hands back one block; the loader then
 * builds a set header at its front, or returns the block itself as a single model. The hooks are
 * shared state, so the free hook in force at a free must suit the allocation hook in force at the
 * load. Texture objects are allocated apart from the block and found through the model, so they
 * are released before it. Bound models keep image addresses inside their texture set's block.
 */
#include "render/qeload.h"

#include "core/disc/GCDVDEmu.h"
#include "core/os/os.h"
#include "core/util/image_reloc.h"
#include "platform/stop/ee_fatal.h"
#include "render/gs_texture.h"

#include <cstdio>
#include <cstring>

namespace {

// The one record behind the default hooks, so they serve one open file at a time; load_file closes
// it before it returns.
DVDEmuFileInfo file_record;

void* default_record(const char*) {
    return &file_record;
}
s32 default_open(const char* name, void* record) {
    return DVDEmuOpen(name, static_cast<DVDEmuFileInfo*>(record));
}
s32 default_length(void* record) {
    return DVDEmuGetLength(static_cast<DVDEmuFileInfo*>(record));
}
s32 default_read(void* record, void* buffer, s32 length, s32 offset) {
    return DVDEmuRead(static_cast<DVDEmuFileInfo*>(record), buffer, length, offset);
}
s32 default_close(void* record) {
    return DVDEmuClose(static_cast<DVDEmuFileInfo*>(record));
}
// Does nothing, but must exist: load_file calls each hook without testing for null.
void default_after_close(void*) {}

// No block records its heap here, so the heap current at the free must be the one that was current
// at the allocation.
void* default_alloc(u32 size) {
    return OSAllocFromHeap(OSGetCurrentHeap(), size);
}
void default_free(void* block) {
    OSFreeToHeap(OSGetCurrentHeap(), block);
}

constexpr qe_file_hooks default_file_hooks = {default_record, default_open,  default_length,
                                              default_read,   default_close, default_after_close};

qe_file_hooks file_hooks = default_file_hooks;
qe_alloc_hook alloc_hook = default_alloc;
qe_free_hook free_hook = default_free;

// Room in front of the file copy for the set's header, and in it, after a
// tag, the name of the file the set was loaded from.
constexpr u32 HEADER_ROOM = 64;
// Four characters without a terminator, so sizeof is the exact tag length.
constexpr char NAME_TAG[4] = {'n', 'a', 'm', 'e'};

// The file's name into the room after a set's header of header_size bytes
// (cut to fit).
void keep_name(void* set, u32 header_size, const char* name) {
    auto* room = static_cast<char*>(set) + header_size;
    std::memcpy(room, NAME_TAG, sizeof NAME_TAG);
    std::snprintf(room + sizeof NAME_TAG, HEADER_ROOM - header_size - sizeof NAME_TAG, "%s", name);
}

// The name keep_name left, or null when the set's file copy is not behind
// its header room (a set made otherwise) or the room holds no name.
const char* kept_name(const void* set, u32 header_size, const void* file) {
    const auto* room = static_cast<const char*>(set) + header_size;
    const u32 size = HEADER_ROOM - header_size - sizeof NAME_TAG;
    // The address test comes first: only when the file copy starts 64 bytes in are the bytes after
    // the header known to be the name's room. The terminator is then looked for inside the room,
    // so the result can be read as a string.
    if (file != static_cast<const u8*>(set) + HEADER_ROOM ||
        std::memcmp(room, NAME_TAG, sizeof NAME_TAG) != 0 ||
        !std::memchr(room + sizeof NAME_TAG, 0, size)) {
        return nullptr;
    }
    return room + sizeof NAME_TAG;
}

// Rounds up to a multiple of 32: 33 gives 64, while 32 and 0 stay as they are.
u32 round32(u32 v) {
    return (v + 31) & ~31u;
}

// block is what the free hook takes; data is where the file starts, the same address for a single
// model. length is the file's own, not the rounded size.
struct loaded_file {
    void* block;
    u8* data;
    u32 length;
};

// Texture and model loads differ here only in the out-of-memory message; a single model also drops
// the header room.
enum load_kind { LOAD_TEXTURE, LOAD_MODEL, LOAD_SINGLE_MODEL };

// Reads the whole file into a block from the allocation hook: behind 64
// bytes of header room, or at the block's start for a single model. False
// when the file does not open.
bool load_file(const char* name, load_kind kind, loaded_file* out) {
    void* record = file_hooks.record(name);
    if (!file_hooks.open(name, record)) return false;
    s32 length = file_hooks.length(record);
    // Must come before the cast: -1 would become 0xffffffff, which round32 wraps to 0, leaving a
    // block of header room alone.
    if (length < 0) OSPanicReason("qeload", __LINE__, "%s: the file has no length", name);
    u32 room = kind == LOAD_SINGLE_MODEL ? 0 : HEADER_ROOM;
    // A model set of 100 bytes takes 128 + 64 = 192 bytes. As the room is a multiple of 32, data
    // is aligned like the block.
    void* block = alloc_hook(round32(u32(length)) + room);
    if (!block) {
        char text[256];
        std::snprintf(text, sizeof text,
                      kind == LOAD_TEXTURE ? "alloc: tex:<%s> not enough memory."
                                           : "alloc: <%s> not enough memory.",
                      name);
        OSPanic("qeload", __LINE__, "%s", text);
    }
    if (reinterpret_cast<uintptr_t>(block) & 31) {
        OSPanic("qeload", __LINE__, "%s: the allocation hook gave a block not aligned to 32\n",
                name);
    }
    u8* data = static_cast<u8*>(block) + room;
    file_hooks.read(record, data, length, 0);
    file_hooks.close(record);
    file_hooks.after_close(record);
    *out = {block, data, u32(length)};
    return true;
}

// The objects are one array from the allocation hook: each is released first, then the array.
// Clearing the pointer makes a second call harmless.
void free_texture_objects(gcmf_model* model) {
    texture_object* objs = model->texobjs;
    if (!objs) return;
    for (u32 i = 0; i < model->texture_count; ++i)
        GsTexFree(&objs[i]);
    qeCallFree(objs);
    model->texobjs = nullptr;
}

// The vertex packets an effective model built at its first draw.
void free_packets(gcmf_model* model) {
    if (!gcmf_is_effective(model->flags) || !(model->flags & GCMF_PACKETS_BUILT)) return;
    // An effective model's meshes lie back to back after its header, with no display lists between
    // them, so a plain increment reaches the next.
    auto* mesh = reinterpret_cast<gcmf_mesh*>(reinterpret_cast<u8*>(model) + model->mesh_offset +
                                              sizeof(gcmf_effective_header));
    for (u32 i = 0; i < u32(model->layer1_count) + model->layer2_count; ++i, ++mesh) {
        for (u32 list = 0; list < 2; ++list) {
            // A list_mask of 2 skips list 0 and visits packet0[1] and packet1[1].
            if (!(mesh->list_mask & (1u << list))) continue;
            for (ptr32<u8>* packet : {&mesh->packet0[list], &mesh->packet1[list]}) {
                // Packets go back to heap 1 by number, not through the free hook.
                if (*packet) OSFreeToHeap(1, *packet);
                *packet = nullptr;
            }
        }
    }
}

} // namespace

// Copies the table, so the caller's need not outlive the call. All six hooks must be set.
void qeSetFileHooks(const qe_file_hooks* hooks) {
    file_hooks = *hooks;
}

void qeSetDefaultFileHooks() {
    file_hooks = default_file_hooks;
}

qe_alloc_hook qeSetAllocHook(qe_alloc_hook hook) {
    qe_alloc_hook old = alloc_hook;
    alloc_hook = hook;
    return old;
}

qe_free_hook qeSetFreeHook(qe_free_hook hook) {
    qe_free_hook old = free_hook;
    free_hook = hook;
    return old;
}

void qeSetDefaultMemHooks() {
    alloc_hook = default_alloc;
    free_hook = default_free;
}

void* qeCallAlloc(u32 size) {
    return alloc_hook(size);
}

void qeCallFree(void* block) {
    free_hook(block);
}

void qeResetFileRecord() {
    DVDEmuFileInfoReset(&file_record);
}

tpl_set* qeLoadTexture(const char* name) {
    loaded_file f;
    if (!load_file(name, LOAD_TEXTURE, &f)) return nullptr;
    // The count and entries are used only after this check has passed.
    tpl_check_file(name, f.data, f.length);
    auto* set = static_cast<tpl_set*>(f.block);
    std::memcpy(&set->count, f.data, 4);
    set->entries = reinterpret_cast<tpl_entry*>(f.data + 4);
    set->file = f.data;
    set->last = 0;
    // The room between the header and the file copy keeps the file's name,
    // for the messages of the models bound to the set.
    keep_name(set, sizeof(tpl_set), name);
    return set;
}

const char* qeTextureName(const tpl_set* set) {
    return set ? kept_name(set, sizeof(tpl_set), set->file.get()) : nullptr;
}

gma_model_set* qeLoadModel(const char* name, tpl_set* tpl) {
    loaded_file f;
    if (!load_file(name, LOAD_MODEL, &f)) return nullptr;
    auto* set = static_cast<gma_model_set*>(f.block);
    qedisp_load_model_set(set, f.data, f.length, tpl, name);
    // For the messages of whoever asks the set for a model it lacks.
    keep_name(set, sizeof(gma_model_set), name);
    return set;
}

const char* qeModelSetName(const gma_model_set* set) {
    if (!set) return nullptr;
    // The entry table lies 8 bytes into the file copy.
    const auto* file = reinterpret_cast<const u8*>(set->entries.get()) - 8;
    return kept_name(set, sizeof(gma_model_set), file);
}

gcmf_model* qeModelAt(gma_model_set* set, u32 index) {
    if (!set) return nullptr;
    // Valid indices end at count - 1: a set of 3 models refuses index 3. The warned bit is
    // separate from the static bit, so a warned set is still freed.
    if (index >= set->count) {
        if (!(set->last & GMA_SET_WARNED)) {
            const char* name = qeModelSetName(set);
            ee_warning("%s: model %u asked of a file of %u models; drawn without it",
                       name ? name : "a model set", index, set->count);
            set->last |= GMA_SET_WARNED;
        }
        return nullptr;
    }
    return set->entries[index].model;
}

gcmf_model* qeLoadSingleModel(const char* name, tpl_set* tpl) {
    loaded_file f;
    if (!load_file(name, LOAD_SINGLE_MODEL, &f)) return nullptr;
    u32 magic = 0;
    // A file shorter than 4 bytes leaves magic at 0 and is refused as no model.
    if (f.length >= 4) std::memcpy(&magic, f.data, 4);
    if (magic != GCMF_MAGIC) {
        OSReport("invalid model format<%s>\n", name);
        qeCallFree(f.block);
        return nullptr;
    }
    reloc_image img;
    reloc_begin(&img, name, f.data, f.length);
    gcmf_check_model(&img, 0, "Single Load Model");
    auto* model = reinterpret_cast<gcmf_model*>(f.data);
    // Must run before the textures are bound: it clears the texobjs pointer and mesh marks that
    // the binding sets.
    gcmf_clear_runtime(model);
    qedisp_init_model_textures(model, tpl, nullptr, "Single Load Model", name);
    return model;
}

void qeFreeTexture(tpl_set* set) {
    if (!(set->last & 1)) qeCallFree(set);
}

// The entries and models lie inside the set's block, so what they own goes first. A static set
// loses its packets and texture objects too; only its block is kept.
void qeFreeModel(gma_model_set* set) {
    gma_entry* entries = set->entries;
    for (u32 i = 0; i < set->count; ++i) {
        gcmf_model* model = entries[i].model;
        if (!model) continue;
        free_packets(model);
        free_texture_objects(model);
    }
    if (!(set->last & 1)) qeCallFree(set);
}

void qeFreeSingleModel(gcmf_model* model) {
    free_texture_objects(model);
    // The model is the start of its block, as single models load without header room.
    qeCallFree(model);
}

const tpl_entry* qeGetTextureEntry(const u8* tpl_file, u32 index) {
    u32 count;
    std::memcpy(&count, tpl_file, 4);
    if (index >= count) return nullptr;
    // Entries are 20 bytes each after the 4-byte count, so index 2 lies at byte 44.
    return reinterpret_cast<const tpl_entry*>(tpl_file + 4) + index;
}

u8* qeGetTextureImage(u8* tpl_file, u32 index) {
    u32 count;
    std::memcpy(&count, tpl_file, 4);
    if (index >= count) return nullptr;
    const auto* entries = reinterpret_cast<const tpl_entry*>(tpl_file + 4);
    // The offset counts from the file's first byte, not from the entry table. The format is not
    // looked at here, so callers must know that the entry has an image.
    return tpl_file + entries[index].offset;
}
