// The character files: the joint trees every kind keeps for the program's
// life, and per kind the clip tables, motion lists, models and textures,
// cached in the character heap and counted per kind, level of detail and
// skin variant. Every file is read whole from the directory "ape" and
// checked against its bytes before anything uses it.
#include "ball/ape.h"

#include "ball/motion_table.h"
#include "core/disc/GCDVDEmu.h"
#include "core/disc/file.h"
#include "core/disc/file_request.h"
#include "core/memory/alloc.h"
#include "core/os/os.h"
#include "render/qeload.h"
#include "stage/stage_load.h"

#include <cstdio>
#include <cstring>

// Loads, shares and frees the character files, with ape_cache and ape_refs as the state the
// functions here have in common. An acquire fills the empty entries of a kind's cache from the
// disc and adds a reference; a release takes one away and, through ape_assets_drop, frees a
// level's models when its count reaches zero and the clips and motion lists when the whole kind's
// total does. An ape gets private copies of the motion lists but borrows the clip tables and joint
// trees. The cache loaders take the current directory and heap as they find them, so their caller
// sets both first.
ape_kind_cache ape_cache[APE_KINDS];
motion_table* ape_tail_clips;
s32 ape_refs[APE_KINDS][APE_LODS][APE_SKINS];
motion_table* ape_joint_trees;
void* ape_face_trees[APE_KINDS];
void* ape_hand_r_trees[APE_KINDS];
void* ape_hand_l_trees[APE_KINDS];
void* ape_tail_tree;

namespace {

// Lets read_whole allocate in either of the two ways below; the line number is what gets reported
// when memory runs out.
typedef void* (*file_alloc_fn)(u32 size, int line);

void* alloc_current(u32 size, int line) {
    return heap_alloc_or_panic(HEAP_CURRENT, size, "new_ape.cpp", line);
}
void* alloc_current64(u32 size, int line) {
    void* p = OSAllocFromCurrentHeap64(size);
    if (!p) OSPanic("new_ape.cpp", line, "cannot allocate memory");
    return p;
}

// Reads the file whole into a buffer of its length rounded up to 32 bytes;
// null when it does not open. The bytes past the file read as zero.
u8* read_whole(const char* name, u32* size, file_alloc_fn alloc, int line) {
    file_handle fh;
    if (!file_open(name, &fh)) return nullptr;
    s32 length = file_length(&fh);
    if (length < 0) length = 0;
    // Rounds up to a multiple of 32: a length of 100 gives 131 & ~31 = 128, and 128 stays 128. An
    // empty file still gets a zeroed 32-byte buffer, so a null result means only that the file did
    // not open.
    u32 rounded = (u32(length) + 31) & ~31u;
    auto* buffer = static_cast<u8*>(alloc(rounded ? rounded : 32, line));
    std::memset(buffer, 0, rounded ? rounded : 32);
    // Asks for the rounded length, which the buffer has room for; the size handed back is the true
    // length, for the checks that follow.
    if (length > 0) file_read(&fh, buffer, s32(rounded), 0);
    file_close(&fh);
    *size = u32(length);
    return buffer;
}

// For files a kind cannot do without: a missing one stops the program with its name. Optional
// files, and those with a fallback, go through read_whole and are tested for null.
u8* read_required(const char* name, u32* size, file_alloc_fn alloc, int line) {
    u8* b = read_whole(name, size, alloc, line);
    if (!b) OSPanicReason("new_ape.cpp", line, "File not found : %s", name);
    return b;
}

motion_table* load_clips(const char* name, u8* image, u32 size) {
    return motion_table_load(name, image, size, MOTION_TABLE_CLIPS);
}

// The result is the file image itself, used in place as the tree, so the buffer has to stay
// allocated as long as the tree is in use.
void* load_tree(const char* name, int line) {
    u32 size = 0;
    u8* image = read_required(name, &size, alloc_current, line);
    joint_tree_check(name, image, size);
    // A part (face, hand, tail) is placed and skinned by its tree's joints,
    // from the root on: a tree without any has lost its count.
    if (reinterpret_cast<const joint_tree_header*>(image)->joint_count == 0) {
        OSPanicReason("new_ape.cpp", line, "%s: the part's joint tree holds no joints", name);
    }
    return image;
}

bool disc_has(const char* name) {
    return DVDConvPToE(name, 1, nullptr, nullptr) >= 0;
}

// Makes a heap the current one until the end of the enclosing block and puts the former one back
// on leaving it. A negative handle leaves the current heap alone.
struct heap_scope {
    s32 previous;
    explicit heap_scope(s32 heap) : previous(OSGetCurrentHeap()) {
        if (heap >= 0) OSSetCurrentHeap(heap);
    }
    ~heap_scope() { OSSetCurrentHeap(previous); }
};

// Frees to the current heap, so the heap the block came from must be selected. Null is ignored,
// which lets the release functions run on half-filled records.
void free_block(void* p) {
    if (p) OSFreeToCurrentHeap(p);
}

bool kind_ok(s32 kind) {
    return kind >= 0 && kind < APE_KINDS;
}
bool lod_ok(s32 lod) {
    return lod >= 0 && lod < APE_LODS;
}
// Returns a usable set number, not a yes or no: 0 to 48 pass unchanged, and anything else, such as
// 49 or -1, becomes 1.
s32 set_ok(s32 set) {
    return set >= 0 && set < APE_MOTION_SETS ? set : 1;
}

} // namespace

// The character heap, or the main heap in a layout without one.
s32 ape_heap() {
    if (CharaHeap >= 0) return CharaHeap;
    if (MainHeap >= 0) return MainHeap;
    return OSGetCurrentHeap();
}

// Each pointer is tested before its file is read, so a repeated call reads only what is missing.
// The memory comes from whatever heap is current at the call.
void ape_permanent_load() {
    DVDEmuChangeDir("ape");
    if (!ape_joint_trees) {
        u32 size = 0;
        u8* image = read_required("skel.ska", &size, alloc_current, 1612);
        ape_joint_trees = motion_table_load("skel.ska", image, size, MOTION_TABLE_JOINT_TREES);
    }
    char name[64];
    for (s32 k = 0; k < APE_KINDS; ++k) {
        const char* kn = ape_kind_table[k].name;
        std::snprintf(name, sizeof name, "%s_face.skl", kn);
        if (!ape_face_trees[k]) ape_face_trees[k] = load_tree(name, 1456);
        std::snprintf(name, sizeof name, "%s_handr.skl", kn);
        if (!ape_hand_r_trees[k]) ape_hand_r_trees[k] = load_tree(name, 1456);
        std::snprintf(name, sizeof name, "%s_handl.skl", kn);
        if (!ape_hand_l_trees[k]) ape_hand_l_trees[k] = load_tree(name, 1456);
    }
    if (!ape_tail_tree) {
        // One tail tree, named after kind 4, serves both tail kinds.
        std::snprintf(name, sizeof name, "%s_tail.skl", ape_kind_table[4].name);
        ape_tail_tree = load_tree(name, 1456);
    }
    DVDEmuChangeDir("..");
}

void ape_permanent_forget() {
    // Nulling the pointers is what makes the tests in ape_permanent_load pass again; no memory is
    // freed here.
    ape_joint_trees = nullptr;
    for (s32 k = 0; k < APE_KINDS; ++k)
        ape_face_trees[k] = ape_hand_r_trees[k] = ape_hand_l_trees[k] = nullptr;
    ape_tail_tree = nullptr;
}

// Fills the clip tables the kind's cache lacks. The set matters only while body_clips is empty: a
// cached table stays, whatever set a later call names, until ape_kind_motions_release clears it.
void ape_skel_load(s32 kind, s32 set) {
    ape_kind_cache& c = ape_cache[kind];
    const char* kn = ape_kind_table[kind].name;
    char name[64];
    u32 size = 0;
    if (!c.body_clips) {
        std::snprintf(name, sizeof name, "%s_%s.mta", kn, ape_motion_set_table[set_ok(set)]);
        u8* image = read_whole(name, &size, alloc_current64, 860);
        // A kind without a clip file for this set falls back to its main file, and loading stops
        // only if that is missing too.
        if (!image) {
            std::snprintf(name, sizeof name, "%s_main.mta", kn);
            image = read_required(name, &size, alloc_current64, 866);
        }
        c.body_clips = load_clips(name, image, size);
    }
    if (!c.face_clips) {
        std::snprintf(name, sizeof name, "%s_face.mta", kn);
        // The size is read once the file is: a call's arguments may be
        // worked out in any order.
        u8* image = read_required(name, &size, alloc_current64, 884);
        c.face_clips = load_clips(name, image, size);
    }
    if (!c.hand_clips) {
        std::snprintf(name, sizeof name, "%s_hand.mta", kn);
        u8* image = read_required(name, &size, alloc_current64, 907);
        c.hand_clips = load_clips(name, image, size);
    }
    if (ape_kind_has_tail(kind) && !ape_tail_clips) {
        std::snprintf(name, sizeof name, "%s_tail.mta", kn);
        u8* image = read_required(name, &size, alloc_current64, 929);
        ape_tail_clips = load_clips(name, image, size);
    }
}

// The low bit of row picks the skin variant's file suffix. A model or texture file that is not on
// the disc leaves its cache entry null and is no error here.
void ape_model_load(s32 kind, s32 lod, s32 row) {
    ape_kind_cache& c = ape_cache[kind];
    const char* kn = ape_kind_table[kind].name;
    const char* suffix = ape_lod_suffix[row & 1][lod];
    char name[64];
    // While this hook is set the qe loaders allocate from the current heap, which matches the free
    // hook in ape_model_release. The old hook has to go back at the end, or later loads elsewhere
    // would keep using this one.
    qe_alloc_hook old_alloc = qeSetAllocHook(OSAllocFromCurrentHeap64);
    std::snprintf(name, sizeof name, "%s_%s.tpl", kn, suffix);
    // The textures come first because qeLoadModel below is handed them.
    if (!c.textures[lod] && disc_has(name)) c.textures[lod] = qeLoadTexture(name);
    std::snprintf(name, sizeof name, "%s_rep.tpl", kn);
    if (!c.replace_textures) {
        u32 size = 0;
        // The replacement file is optional. Without it the pointer stays null and ape_draw_model
        // leaves the body's own picture in place.
        c.replace_textures = read_whole(name, &size, alloc_current64, 1700);
        if (c.replace_textures) {
            tpl_check_file(name, c.replace_textures, size);
            c.replace_size = size;
        }
    }
    std::snprintf(name, sizeof name, "%s_%s.gma", kn, suffix);
    if (!c.models[lod] && disc_has(name)) c.models[lod] = qeLoadModel(name, c.textures[lod]);
    qeSetAllocHook(old_alloc);
}

// The kind's common and set motion lists into its cache. A kind without a
// list of the set plays the "main" list.
static void kind_lists_load(s32 kind, s32 set) {
    ape_kind_cache& c = ape_cache[kind];
    const char* kn = ape_kind_table[kind].name;
    char name[64];
    if (!c.common_list) {
        std::snprintf(name, sizeof name, "%s_common.mal", kn);
        c.common_list = read_required(name, &c.common_size, alloc_current, 1180);
    }
    if (!c.set_list) {
        std::snprintf(name, sizeof name, "%s_%s.mal", kn, ape_motion_set_table[set_ok(set)]);
        c.set_list = read_whole(name, &c.set_size, alloc_current, 1210);
        if (!c.set_list) {
            std::snprintf(name, sizeof name, "%s_main.mal", kn);
            c.set_list = read_required(name, &c.set_size, alloc_current, 1214);
        }
        // name holds whichever file was really opened, so after the fallback the label says "main"
        // and still matches the bytes in set_list.
        std::snprintf(c.set_name, sizeof c.set_name, "%s", name);
    }
}

// Builds the ape's skeleton from the cached files. The body clips must be in the cache already,
// since only the motion lists are loaded here when absent. The common list creates the skeleton;
// the set list is added to it at the end.
void ape_motion_lists_load(ape* a, s32 kind, s32 set) {
    ape_kind_cache& c = ape_cache[kind];
    const char* kn = ape_kind_table[kind].name;
    a->body_clips = c.body_clips;
    kind_lists_load(kind, set);
    char name[64];
    std::snprintf(name, sizeof name, "%s_common.mal", kn);
    if (!a->common_list) {
        a->common_list = static_cast<u8*>(
            heap_alloc_or_panic(HEAP_CURRENT, (c.common_size + 31) & ~31u, "new_ape.cpp", 1186));
    }
    // The skeleton is given the ape's own copy, so the cached image stays as it was read for the
    // next ape of the kind.
    std::memcpy(a->common_list, c.common_list, c.common_size);
    a->skel = skel_instance_create(name, a->common_list, c.common_size);
    skel_set_joint_table(a->skel, ape_joint_trees);
    a->body = skel_pose_alloc(a->skel, u32(kind));
    a->skel->kind = u8(kind);
    skel_set_motion_table(a->skel, c.body_clips);
    skel_motion_assign(a->skel);

    if (!a->set_list) {
        a->set_list = static_cast<u8*>(
            heap_alloc_or_panic(HEAP_CURRENT, (c.set_size + 31) & ~31u, "new_ape.cpp", 1220));
    }
    std::memcpy(a->set_list, c.set_list, c.set_size);
    // The set list's motions are numbered from 100, so the one at offset 3 is asked for as 103 and
    // stays apart from the common motions below 100.
    skel_set_extra_base(a->skel, APE_EXTRA_BASE);
    skel_add_motion_list(a->skel, c.set_name, a->set_list, c.set_size);
}

// Trees and clip tables are borrowed from the shared cache, so their pointers are only cleared;
// the poses and list copies belong to the ape and are freed. The heap they came from must be
// current.
void ape_parts_free(ape* a) {
    a->face_tree = a->hand_r_tree = a->hand_l_tree = a->tail_tree = nullptr;
    a->face_clips = a->hand_r_clips = a->hand_l_clips = a->tail_clips = nullptr;
    a->joint_trees = nullptr;
    a->body_clips = nullptr;
    // The skeleton does not own the body pose: freed here, once.
    free_block(a->body);
    free_block(a->face);
    free_block(a->hand_r);
    free_block(a->hand_l);
    free_block(a->tail);
    a->body = a->face = a->hand_r = a->hand_l = a->tail = nullptr;
    // Cleared before skel_free so that the skeleton no longer points at the pose freed above.
    if (a->skel) a->skel->body = nullptr;
    free_block(a->common_list);
    free_block(a->set_list);
    a->common_list = a->set_list = nullptr;
    if (a->skel) skel_free(a->skel);
    a->skel = nullptr;
}

void ape_model_release(s32 kind, s32 lod) {
    heap_scope hs(ape_heap());
    ape_kind_cache& c = ape_cache[kind];
    if (stage_draw_wait) stage_draw_wait();
    // Must match the allocation hook of ape_model_load: both work on the current heap, which
    // heap_scope has set to the character heap.
    qe_free_hook old_free = qeSetFreeHook(OSFreeToCurrentHeap);
    if (c.models[lod]) qeFreeModel(c.models[lod]);
    c.models[lod] = nullptr;
    // The replacement textures belong to the kind as long as any level does.
    bool other_level = false;
    // If level 2 goes while level 0 still has a model or textures, the replacement file stays;
    // when level 0 goes as well, it is freed.
    for (s32 l = 0; l < APE_LODS; ++l)
        other_level |= l != lod && (c.models[l] || c.textures[l]);
    if (!other_level) {
        free_block(c.replace_textures);
        c.replace_textures = nullptr;
        c.replace_size = 0;
        // The warning is given once per loaded file, so a file read later may warn again.
        c.replace_warned = 0;
    }
    if (c.textures[lod]) qeFreeTexture(c.textures[lod]);
    c.textures[lod] = nullptr;
    qeSetFreeHook(old_free);
}

// Frees the clips and lists shared by all levels of the kind. Its callers come here only once the
// kind's own counts are zero.
void ape_kind_motions_release(s32 kind) {
    heap_scope hs(ape_heap());
    ape_kind_cache& c = ape_cache[kind];
    free_block(c.hand_clips);
    free_block(c.face_clips);
    free_block(c.body_clips);
    c.hand_clips = c.face_clips = c.body_clips = nullptr;
    if (ape_kind_has_tail(kind)) {
        // Both tail kinds share the table: it goes with the last of them.
        s32 other = kind == 4 ? 12 : 4;
        s32 held = 0;
        for (s32 l = 0; l < APE_LODS; ++l)
            for (s32 s = 0; s < APE_SKINS; ++s)
                held += ape_refs[other][l][s] > 0;
        // Looks at the other tail kind's counts alone: releasing kind 4 while kind 12 has a
        // reference leaves the tail table for kind 12 to free.
        if (!held) {
            free_block(ape_tail_clips);
            ape_tail_clips = nullptr;
        }
    }
    free_block(c.common_list);
    free_block(c.set_list);
    c.common_list = c.set_list = nullptr;
    c.common_size = c.set_size = 0;
}

// Call it after the count has been lowered. With one reference each on levels 0 and 2, releasing
// level 2 frees that level's models but leaves a total of 1, so the clips stay; releasing level 0
// then brings the total to 0 and everything goes.
void ape_assets_drop(s32 kind, s32 lod, s32 skin) {
    s32 total = 0;
    for (s32 l = 0; l < APE_LODS; ++l)
        for (s32 s = 0; s < APE_SKINS; ++s)
            total += ape_refs[kind][l][s];
    if (ape_refs[kind][lod][skin] <= 0) ape_model_release(kind, lod);
    if (total <= 0) ape_kind_motions_release(kind);
}

// Every acquisition takes a reference, loaded or not: a release must never
// drop a reference that an ape or another holder counts on.
void ape_asset_acquire(s32 kind, s32 lod, s32, s32 set) {
    if (!kind_ok(kind) || !lod_ok(lod)) return;
    ape_kind_cache& c = ape_cache[kind];
    // Each loader skips what is cached, so a second level of the same kind adds only its own model
    // and texture files.
    if (!(c.models[lod] && c.textures[lod])) {
        heap_scope hs(ape_heap());
        DVDEmuChangeDir("ape");
        ape_skel_load(kind, set);
        ape_model_load(kind, lod, 1);
        kind_lists_load(kind, set);
        DVDEmuChangeDir("..");
    }
    ++ape_refs[kind][lod][APE_ACQUIRE_SKIN];
}

// Acquisitions are counted under the variant they were taken with, whatever
// variant the caller names.
void ape_asset_release(s32 kind, s32 lod, s32) {
    if (!kind_ok(kind) || !lod_ok(lod)) return;
    // A reference into the table, so ape_assets_drop sees the lowered count. A release with
    // nothing counted returns early and cannot push it below zero.
    s32& count = ape_refs[kind][lod][APE_ACQUIRE_SKIN];
    if (count <= 0) return;
    --count;
    ape_assets_drop(kind, lod, APE_ACQUIRE_SKIN);
}

// Takes the set before the kind, the reverse of the loaders. It only requests the files those
// loaders will read, and expects the "ape" directory to be current.
void ape_motion_preload(s32 set, s32 kind) {
    const char* kn = ape_kind_table[kind].name;
    char name[64];
    std::snprintf(name, sizeof name, "%s_%s.mta", kn, ape_motion_set_table[set_ok(set)]);
    file_request_by_path(name);
    std::snprintf(name, sizeof name, "%s_face.mta", kn);
    file_request_by_path(name);
    std::snprintf(name, sizeof name, "%s_hand.mta", kn);
    file_request_by_path(name);
    if (ape_kind_has_tail(kind)) file_request_by_path("madh_tail.mta");
    std::snprintf(name, sizeof name, "%s_common.mal", kn);
    file_request_by_path(name);
    std::snprintf(name, sizeof name, "%s_%s.mal", kn, ape_motion_set_table[set_ok(set)]);
    file_request_by_path(name);
}

// Takes no reference and fills no cache entry; ape_asset_acquire still has to follow.
void ape_asset_preload(s32 kind, s32 lod, s32, s32 set) {
    if (!kind_ok(kind) || !lod_ok(lod)) return;
    DVDEmuChangeDir("ape");
    ape_motion_preload(set, kind);
    const char* kn = ape_kind_table[kind].name;
    char name[64];
    std::snprintf(name, sizeof name, "%s_%s.gma", kn, ape_lod_suffix[1][lod]);
    file_request_by_path(name);
    std::snprintf(name, sizeof name, "%s_%s.tpl", kn, ape_lod_suffix[1][lod]);
    file_request_by_path(name);
    std::snprintf(name, sizeof name, "%s_rep.tpl", kn);
    file_request_by_path(name);
    DVDEmuChangeDir("..");
}

void ape_assets_release_all() {
    for (s32 k = 0; k < APE_KINDS; ++k) {
        for (s32 l = 0; l < APE_LODS; ++l) {
            // The counts go to zero first. Kind 4 may leave the shared tail table because kind 12
            // is still counted, but by the time kind 12 is reached kind 4 has no counts left, so
            // the table is freed then.
            for (s32 v = 0; v < APE_SKINS; ++v)
                ape_refs[k][l][v] = 0;
            if (ape_cache[k].models[l] || ape_cache[k].textures[l]) ape_model_release(k, l);
        }
        ape_kind_motions_release(k);
    }
}
