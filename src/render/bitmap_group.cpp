// The 26 bitmap groups: which TPL file each one is per language, loading
// and freeing them, and the look-ups the quad drawer makes.
#include "core/disc/file.h"
#include "core/disc/file_request.h"
#include "core/memory/alloc.h"
#include "core/os/language.h"
#include "core/os/os.h"
#include "core/util/lz.h"
#include "platform/stop/ee_fatal.h"
#include "render/bitmap.h"
#include "render/gs_texture.h"
#include "render/gs_tex_cache.h"
#include "render/qeload.h"
#include "render/sprite_quad.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

const char SOURCE[] = "bitmap.cpp";

// Column 0 alone is filled, so each language falls back to it: SAME("bmp_com") gives
// "bmp/bmp_com.tpl" and five nulls. The columns stand in the order of language_index.
#define SAME(name)                                                                                 \
    { "bmp/" name ".tpl", nullptr, nullptr, nullptr, nullptr, nullptr }
// The Japanese column stays null here, so that language reads column 0.
#define VARIANTS(name)                                                                             \
    {                                                                                              \
        "bmp/" name ".tpl", "bmp/" name "_g.tpl", "bmp/" name "_f.tpl", "bmp/" name "_s.tpl",      \
            "bmp/" name "_i.tpl", nullptr                                                          \
    }
// The party games' call-outs and the boards' headings are words: Japanese has
// its own file.
#define VARIANTS_JA(name)                                                                          \
    {                                                                                              \
        "bmp/" name ".tpl", "bmp/" name "_g.tpl", "bmp/" name "_f.tpl", "bmp/" name "_s.tpl",      \
            "bmp/" name "_i.tpl", "bmp/" name "_j.tpl"                                             \
    }

} // namespace

// A null column uses the English file; Japanese reads it but for the groups
// that have a Japanese file.
const char* const bitmap_group_files[BITMAP_GROUP_COUNT][BITMAP_LANGUAGE_COLUMNS + 1] = {
    SAME("bmp_com"),      SAME("bmp_tvset"),    SAME("bmp_adv"),        SAME("bmp_end"),
    VARIANTS_JA("bmp_rnk"), SAME("bmp_sel"),      VARIANTS("bmp_nml"),    VARIANTS("bmp_bwl"),
    VARIANTS("bmp_rac"),  VARIANTS("bmp_bil"),  SAME("bmp_fgt"),        SAME("bmp_glf"),
    VARIANTS("bmp_tgt"),  VARIANTS("bmp_how"),  SAME("bmp_cmd"),        VARIANTS("bmp_boa"),
    VARIANTS("bmp_stm2"), VARIANTS("bmp_glf2"), VARIANTS("bmp_fut2"),   VARIANTS("bmp_dog2"),
    VARIANTS("bmp_fgt2"), VARIANTS("bmp_gun2"), VARIANTS_JA("bmp_tennis"), VARIANTS_JA("bmp_bbl"),
    VARIANTS("bmp_sel2"), SAME("bmp_save"),
};

#undef SAME
#undef VARIANTS
#undef VARIANTS_JA

// Until bitmap_init runs, each row names its bare file.
bitmap_group bitmap_groups[BITMAP_GROUP_COUNT] = {
    {0, "bmp_com.tpl", "BMP_COM", nullptr, 0},       {0, "bmp_tvset.tpl", "BMP_TVSET", nullptr, 0},
    {0, "bmp_adv.tpl", "BMP_ADV", nullptr, 0},       {0, "bmp_end.tpl", "BMP_END", nullptr, 0},
    {0, "bmp_rnk.tpl", "BMP_RNK", nullptr, 0},       {0, "bmp_sel.tpl", "BMP_SEL", nullptr, 0},
    {0, "bmp_nml.tpl", "BMP_NML", nullptr, 0},       {0, "bmp_bwl.tpl", "BMP_BWL", nullptr, 0},
    {0, "bmp_rac.tpl", "BMP_RAC", nullptr, 0},       {0, "bmp_bil.tpl", "BMP_BIL", nullptr, 0},
    {0, "bmp_fgt.tpl", "BMP_FGT", nullptr, 0},       {0, "bmp_glf.tpl", "BMP_GLF", nullptr, 0},
    {0, "bmp_tgt.tpl", "BMP_TGT", nullptr, 0},       {0, "bmp_how.tpl", "BMP_HOW", nullptr, 0},
    {0, "bmp_cmd.tpl", "BMP_CMD", nullptr, 0},       {0, "bmp_boa.tpl", "BMP_BOA", nullptr, 0},
    {0, "bmp_stm2.tpl", "BMP_STM2", nullptr, 0},     {0, "bmp_glf2.tpl", "BMP_GLF2", nullptr, 0},
    {0, "bmp_fut2.tpl", "BMP_FUT2", nullptr, 0},     {0, "bmp_dog2.tpl", "BMP_DOG2", nullptr, 0},
    {0, "bmp_fgt2.tpl", "BMP_FGT2", nullptr, 0},     {0, "bmp_gun2.tpl", "BMP_GUN2", nullptr, 0},
    {0, "bmp_tennis.tpl", "BMP_TENNIS", nullptr, 0}, {0, "bmp_bbl.tpl", "BMP_BBL", nullptr, 0},
    {0, "bmp_sel2.tpl", "BMP_SEL2", nullptr, 0},     {0, "bmp_save.tpl", "BMP_SAVE", nullptr, 0},
};

namespace {

// Per group: a picture past its file's entries was asked of it since the
// file was read.
u8 group_warned[BITMAP_GROUP_COUNT];

// Rounds up to a multiple of 32: 33 becomes 64, while 32 and 0 stay as they are.
u32 round32(u32 n) {
    return (n + 31) & ~31u;
}

// The array's address is kept as an integer in last, written by bitmap_load_group; it has to be
// turned back into a pointer before use.
texture_object* texobjs_of(const tpl_set* set) {
    return reinterpret_cast<texture_object*>(static_cast<uintptr_t>(set->last));
}

// The length test comes first, so that a path shorter than three characters is not read from
// before its start. The match is on lower case only.
bool ends_with_lz(const char* path) {
    const size_t n = std::strlen(path);
    return n >= 3 && std::strcmp(path + n - 3, ".lz") == 0;
}

// A packed file: the image unpacked into a block of the current heap, 64
// bytes in (image_size bytes, data_size of them unpacked); null when a read
// or the close fails.
u8* load_packed(const char* path, file_handle* fh, u32 length, u8** image, u32* image_size,
                u32* data_size) {
    // Zeroed, so that a file shorter than 32 bytes leaves zeros behind its own bytes rather than
    // stack contents.
    u8 head[32] = {};
    const u32 head_size = length < 32 ? length : 32;
    // The read is rounded up to whole words: a 30-byte file asks for 32 bytes, which still fits
    // head.
    file_read(fh, head, s32((head_size + 3) & ~3u), 0);
    const lz_header h = lz_file_header(path, head, head_size, length);
    // No stream gives more than 9 bytes for each it holds: a header asking
    // for more is damaged and must not size an allocation.
    if (u64(h.unpacked_size) > u64(h.packed_size - LZ_HEADER_SIZE) * 9) {
        OSPanicReason(SOURCE, __LINE__,
                      "%s: unpacked size %u is more than %u packed bytes can give", path,
                      h.unpacked_size, h.packed_size);
    }
    *image_size = round32(h.unpacked_size);
    *data_size = h.unpacked_size;
    // The 64 bytes in front of the image are room for the tpl_set that bitmap_load_group puts
    // there.
    auto* block =
        static_cast<u8*>(heap_alloc_or_panic(HEAP_CURRENT, *image_size + 64, SOURCE, 512));
    // A temporary copy of the whole packed file, header included, read again from offset 0. It
    // lives in MainHeap whatever heap is current, and is freed on both ways out.
    auto* packed =
        static_cast<u8*>(heap_alloc_or_panic(MainHeap, round32(h.packed_size), SOURCE, 513));
    const bool read_ok = file_read(fh, packed, s32(round32(h.packed_size)), 0) >= 0;
    // Closed whatever the read gave, so a failed read does not leave the handle open. A close that
    // fails counts as a failed load too.
    const bool closed = file_close(fh) == 1;
    if (!read_ok || !closed) {
        // Each block goes back to the heap it came from: the packed copy to MainHeap, the image's
        // to the current one.
        OSFreeToHeap(MainHeap, packed);
        OSFreeToHeapChecked(OSGetCurrentHeap(), block);
        return nullptr;
    }
    *image = block + 64;
    // The bytes between the unpacked size and its rounding are cleared too: for 100 unpacked bytes
    // the image is 128 long and the last 28 are padding.
    std::memset(*image, 0, *image_size);
    lz_file_unpack(path, packed, h.packed_size, *image, *image_size);
    OSFreeToHeap(MainHeap, packed);
    return block;
}

// The unpacked counterpart of load_packed, with the same layout: 64 bytes, then the image. The
// size comes in already rounded to 32. A failed allocation gives null here, after closing the
// file.
u8* load_plain(file_handle* fh, u32 size, u8** image) {
    auto* block = static_cast<u8*>(OSAllocFromCurrentHeap64(size + 64));
    if (!block) {
        file_close(fh);
        return nullptr;
    }
    *image = block + 64;
    const bool read_ok = file_read(fh, *image, s32(size), 0) >= 0;
    const bool closed = file_close(fh) == 1;
    if (!read_ok || !closed) {
        OSFreeToHeapChecked(OSGetCurrentHeap(), block);
        return nullptr;
    }
    return block;
}

// Textures leave the cache before the memory goes, or the cache would still hold entries for freed
// pictures. The object array goes before the set, because its address is kept in the set. Freeing
// the set gives back the file image as well, since both are one block.
void free_set(tpl_set* set, s32 heap) {
    if (texture_object* objs = texobjs_of(set)) {
        // Empty pictures carry TEX_CACHE_NONE and have nothing in the cache to give up.
        for (u32 i = 0; i < set->count; ++i)
            if (objs[i].cache_id != TEX_CACHE_NONE) GsTexFree(&objs[i]);
        OSFreeToHeap(heap, objs);
    }
    OSFreeToHeapChecked(heap, set);
}

// The gate for the look-ups by picture: id 0x0160 is group 1, picture 96. The group is checked
// before it indexes the table, so an id of BITMAP_PICTURE_GROUP (27) gives null, as does a group
// not loaded.
const tpl_set* loaded_set(u32 id) {
    const u32 group = id >> 8;
    if (group >= u32(BITMAP_GROUP_COUNT) || !bitmap_groups[group].loaded) return nullptr;
    const bitmap_group& g = bitmap_groups[group];
    const tpl_set* set = g.set;
    if (!set) return nullptr;
    if ((id & 0xff) >= set->count) {
        // A screen's picture is no reason to stop the game, but a file that
        // lost it is damaged: said once for each time the file is read.
        if (!group_warned[group]) {
            ee_warning("%s: picture %u asked of a file of %u pictures; drawn without it", g.file,
                       id & 0xff, set->count);
            group_warned[group] = 1;
        }
        return nullptr;
    }
    return set;
}

} // namespace

// Builds a set in three parts: the header in the block's first 64 bytes, the file image behind it,
// and a separate array with one texture object per entry. The heap current now owns both
// allocations, so it must also be the heap they are freed to.
tpl_set* bitmap_load_group(const char* path) {
    file_handle fh;
    if (!file_open(path, &fh)) return nullptr;
    const u32 length = u32(file_length(&fh));
    u8* image = nullptr;
    u32 image_size = round32(length);
    u32 data_size = length;
    // Both loaders close the file before returning, so it is not closed here. A packed file
    // replaces image_size and data_size with its unpacked sizes; a plain one keeps those set
    // above.
    u8* block = ends_with_lz(path) ? load_packed(path, &fh, length, &image, &image_size, &data_size)
                                   : load_plain(&fh, image_size, &image);
    if (!block) return nullptr;
    // Every entry's image, palette and key must lie inside the file's own
    // bytes (its unpacked size), not the zeros the buffer is rounded up with.
    tpl_check_file(path, image, data_size);
    tpl_check_pictures(path, image, data_size);

    // The set shares its address with the block, which is why freeing the set frees the image.
    auto* set = reinterpret_cast<tpl_set*>(block);
    // The file starts with its picture count, and the entries follow at byte 4. They are used in
    // place, not copied, so entry pointers last only as long as the block.
    std::memcpy(&set->count, image, 4);
    set->entries = reinterpret_cast<tpl_entry*>(image + 4);
    set->file = image;
    // At least one object is allocated, so that a file of no pictures does not ask for zero bytes.
    auto* objs = static_cast<texture_object*>(heap_alloc_or_panic(
        HEAP_CURRENT, std::max<u32>(set->count, 1) * sizeof(texture_object), SOURCE, 540));
    set->last = addr32(objs);
    for (u32 i = 0; i < set->count; ++i) {
        const tpl_entry& e = set->entries[i];
        // An empty entry still takes its place in the array, so that objs[i] and entries[i] stay
        // the same picture. Its cache_id is set to TEX_CACHE_NONE so that the freeing loops pass
        // over it.
        if ((e.format & TPL_FORMAT_EMPTY) || e.width == 0 || e.height == 0) {
            objs[i] = {};
            objs[i].cache_id = TEX_CACHE_NONE;
            continue;
        }
        // Entry offsets count from the start of the file image, not from the block or the entry
        // table.
        GsTexObjInit(&objs[i], image + e.offset, e.width, e.height, e.format & TPL_FORMAT_MASK, 0,
                     0, 0, &e);
    }
    GsTexInvalidateAll();
    return set;
}

// Frees to the heap current now, so the caller must have the loading heap current again. Groups in
// the table go through bitmap_release_group, which uses the heap remembered for them.
void bitmap_free_group(tpl_set* set) {
    if (set) free_set(set, OSGetCurrentHeap());
}

// Asking for a loaded group does nothing. When loading fails the row stays unloaded with a null
// set, so a later request tries the file again.
void bitmap_request_group(s32 group) {
    if (group < 0 || group >= BITMAP_GROUP_COUNT) return;
    bitmap_group& g = bitmap_groups[group];
    if (g.loaded) return;
    g.set = bitmap_load_group(g.file);
    if (!g.set) return;
    // Remembered because another heap may be current when the group is released.
    g.heap = OSGetCurrentHeap();
    g.loaded = 1;
    // A fresh read of the file may warn again.
    group_warned[group] = 0;
}

// BITMAP_ALL_GROUPS (26) becomes the range 1 to 25; any other value is a range of one, so 0 does
// release group 0. Values such as -1 or 27 fail the range test and do nothing.
void bitmap_release_group(s32 group) {
    const s32 first = group == BITMAP_ALL_GROUPS ? 1 : group;
    const s32 last = group == BITMAP_ALL_GROUPS ? BITMAP_GROUP_COUNT - 1 : group;
    if (first < 0 || last >= BITMAP_GROUP_COUNT) return;
    for (s32 i = first; i <= last; ++i) {
        bitmap_group& g = bitmap_groups[i];
        if (!g.loaded) continue;
        free_set(g.set, g.heap);
        g.set = nullptr;
        g.loaded = 0;
    }
}

// Drops the cache entries and the row's pointer but frees no memory. It reads the set and its
// objects to do so, so it has to run before the heap holding them is given up or reused.
void bitmap_forget_group(s32 group) {
    if (group < 0 || group >= BITMAP_GROUP_COUNT) return;
    bitmap_group& g = bitmap_groups[group];
    if (!g.loaded) return;
    if (texture_object* objs = texobjs_of(g.set))
        for (u32 i = 0; i < g.set->count; ++i)
            if (objs[i].cache_id != TEX_CACHE_NONE) GsTexFree(&objs[i]);
    g.set = nullptr;
    g.loaded = 0;
}

void bitmap_free_all_groups() {
    for (s32 i = 1; i < BITMAP_GROUP_COUNT; ++i)
        bitmap_release_group(i);
}

// Uses the file name the row holds now, so the language should be chosen first for the right file
// to be read ahead.
void bitmap_preload_group(s32 group) {
    if (group < 0 || group >= BITMAP_GROUP_COUNT || bitmap_groups[group].loaded) return;
    file_request_by_path(bitmap_groups[group].file);
}

// Changes names only: a group already loaded keeps its pictures until it is released and requested
// again. With index 3, bmp_nml takes "bmp/bmp_nml_s.tpl", while bmp_com has a null there and takes
// "bmp/bmp_com.tpl".
void bitmap_groups_select_language() {
    // Index 5 takes the Japanese column; anything outside 0 to 5 falls back to column 0.
    const s32 column =
        language_index >= 0 && language_index <= BITMAP_JAPANESE_COLUMN ? language_index : 0;
    for (s32 i = 0; i < BITMAP_GROUP_COUNT; ++i) {
        const char* f = bitmap_group_files[i][column];
        bitmap_groups[i].file = f ? f : bitmap_group_files[i][0];
    }
}

// The pointer leads into the loaded file image, so it must not be kept past the group's release.
const tpl_entry* bitmap_entry(u32 id) {
    const tpl_set* set = loaded_set(id);
    return set ? &set->entries[id & 0xff] : nullptr;
}

texture_object* bitmap_texobj(u32 id) {
    const tpl_set* set = loaded_set(id);
    return set ? &texobjs_of(set)[id & 0xff] : nullptr;
}

u16 bitmap_width(u32 id) {
    const tpl_entry* e = bitmap_entry(id);
    return e ? e->picture_width : 0;
}

u16 bitmap_height(u32 id) {
    const tpl_entry* e = bitmap_entry(id);
    return e ? e->picture_height : 0;
}

// Formats into one static buffer, so the next call overwrites the text returned before. The group
// need not be loaded and the index is not checked: 0x0160 gives "BMP_TVSET #96". Null comes back
// only for a group past the table.
const char* bitmap_picture_name(u32 id) {
    static char name[32];
    const u32 group = id >> 8;
    if (group >= u32(BITMAP_GROUP_COUNT)) return nullptr;
    std::snprintf(name, sizeof name, "%s #%u", bitmap_groups[group].label, id & 0xff);
    return name;
}
