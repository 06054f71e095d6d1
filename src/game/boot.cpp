/*
 * Brings the system up in a fixed order, loads the data that stays in memory for the whole run,
 * then runs the main-loop module over and over. load_static_data turns the arena into a temporary
 * heap, loads into it and hands back what is left as a smaller arena. game_main reads those bounds
 * once after boot_init and gives them to each main_module_run, so every run starts with the same
 * free memory above the static data.
 */
#include "game/boot.h"
#include "game/game_hooks.h"

#include "core/disc/GCDVDEmu.h"
#include "core/disc/file.h"
#include "core/memory/alloc.h"
#include "core/memory/ar.h"
#include "core/module/overlay.h"
#include "core/os/os.h"
#include "core/pad/pad.h"
#include "core/util/Utility.h"
#include "core/util/util_report.h"
#include "game/call_trace.h"
#include "game/iop_boot.h"
#include "game/main_loop.h"
#include "render/draw_sync.h"
#include "render/font_sys.h"
#include "render/gs_display.h"
#include "render/gs_tex_cache.h"
#include "render/model_disp.h"
#include "render/qeload.h"
#include "render/qesystem.h"
#include "render/resident_tex.h"
#include "render/startup_picture.h"
#include "sound/movie.h"
#include "sound/sound_system.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

const char ape_select_tpl_names[APE_SELECT_FILES][30] = {
    "/ape/kolo_sl.tpl",   "/ape/kolo_sm.tpl",   "/ape/nuunuu_sl.tpl", "/ape/nuunuu_sm.tpl",
    "/ape/vevi_sl.tpl",   "/ape/vevi_sm.tpl",   "/ape/rakrak_sl.tpl", "/ape/rakrak_sm.tpl",
};

const rel_module main_module_table[2] = {
    {main_loop_prolog, main_loop_epilog, main_loop_unresolved},
    {nullptr, nullptr, nullptr},
};
// The row main_module_run starts next. It must name a row with a prolog, which is called without a
// test.
s32 next_module_index;
rel_module current_module;

namespace {

// Shared by the pack lists and the stream scripts at boot.
alignas(32) u8 dvd_boot_buffer[DVD_PACK_BUFFER_SIZE];

void* ape_select_files[APE_SELECT_FILES];

void set_tick_rate() {
    tick_rate = 50;
    tick_rate_f = 50.0f;
}

// The mask works only for an align that is a power of two: 0x1234 with 16 gives 0x1240.
uintptr_t round_up(uintptr_t v, uintptr_t align) {
    return (v + align - 1) & ~(align - 1);
}

// The texel bits of a texture format number, for finding what follows an
// image; 4-bit formats unless known otherwise.
u32 format_bits(u32 format) {
    switch (format) {
    case 1: case 2: case 9: case 35: return 8;
    case 3: case 4: case 5: case 10: return 16;
    case 6: return 32;
    default: return 4;
    }
}

[[noreturn]] void bad_file(const char* path, const char* what) {
    OSPanicReason("boot.cpp", __LINE__, "%s: %s", path, what);
}

// Registers every texture of a character-select file as a small resident
// texture keyed by the word after its pixels.
void register_select_textures(const char* path, u8* file, u32 length) {
    // The checks every texture file gets (its table, each image's format,
    // size and levels, after the table and inside the file), then those of
    // this layout.
    tpl_check_file(path, file, length);
    u32 count;
    std::memcpy(&count, file, 4);
    // The ape select draws each file's pictures: one without any has lost
    // its count, or the words that give its one picture an image (the empty
    // mark or a side of 0 say none).
    u32 images = 0;
    // Counts the drawable images before any is registered; the second loop skips the others by the
    // same test.
    for (u32 i = 0; i < count; ++i) {
        const tpl_entry* e = qeGetTextureEntry(file, i);
        images += !(e->format & TPL_FORMAT_EMPTY) && e->width != 0 && e->height != 0;
    }
    if (images == 0) bad_file(path, "holds no textures, but the ape select draws from it");
    for (u32 i = 0; i < count; ++i) {
        // Entries are 20 bytes each after the 4-byte count, so entry 2 starts at 44.
        const u8* e = file + 4 + i * 20;
        u32 format, offset;
        u16 w, h;
        std::memcpy(&format, e, 4);
        std::memcpy(&offset, e + 4, 4);
        std::memcpy(&w, e + 8, 2);
        std::memcpy(&h, e + 10, 2);
        if ((format & TPL_FORMAT_EMPTY) || w == 0 || h == 0) continue;
        uintptr_t pixels = round_up(reinterpret_cast<uintptr_t>(file) + offset + 64, 16);
        // The key sits at the next 16-byte boundary after the pixels. A 64 x 64 image of 4 bits
        // takes 64 x 64 x 4 / 8 = 2048 bytes. The product is formed in 64 bits because two 16-bit
        // sides times the bit count can pass 32.
        uintptr_t key_at = round_up(pixels + u64{w} * h * format_bits(format & 0x1f) / 8, 16);
        if (key_at + 4 > reinterpret_cast<uintptr_t>(file) + length)
            bad_file(path, "a texture runs past the file");
        u32 key;
        std::memcpy(&key, reinterpret_cast<const void*>(key_at), 4);
        // The pointer leads into the file's buffer, so that buffer has to outlive its use;
        // load_static_data waits before it frees the files.
        resident_tex_add(key, w, h, reinterpret_cast<const void*>(pixels));
    }
}

} // namespace

void static_data_names(s32 language, char gma[32], char tpl[32]) {
    const char* suffix = language_suffix_table[language];
    std::snprintf(gma, 32, "common%s.gma", suffix);
    std::snprintf(tpl, 32, "common%s.tpl", suffix);
}

// Needs a current heap. The buffers stay in ape_select_files until load_static_data frees them.
void load_ape_select_tpl() {
    call_trace("load_ape_select_tpl");
    for (s32 i = 0; i < APE_SELECT_FILES; ++i) {
        const char* path = ape_select_tpl_names[i];
        DVDEmuFileInfo info;
        if (!DVDEmuOpen(path, &info)) {
            const char* why = DVDEmuWhyNotOpened(path);
            UtilDiscFileFatal("%s: cannot be opened: %s", path, why);
        }
        const u32 length = static_cast<u32>(DVDEmuGetLength(&info));
        // The read below asks for the rounded size, so the buffer must have it too: 1000 bytes
        // become 1024. The checks still use the true length.
        const u32 size = (length + 31) & ~31u;
        u8* file = static_cast<u8*>(OSAllocFromHeap(OSGetCurrentHeap(), size));
        if (!file) bad_file(path, "no room in the heap");
        DVDEmuRead(&info, file, static_cast<s32>(size), 0);
        register_select_textures(path, file, length);
        ape_select_files[i] = file;
        DVDEmuClose(&info);
    }
}

void load_static_data() {
    call_trace("load_static_data");
    s32 heap = OSCreateHeap(OSGetArenaLo(), OSGetArenaHi());
    OSSetCurrentHeap(heap);

    GsDrawSyncBegin();
    load_ape_select_tpl();
    GsDrawSyncWait();
    GsVSyncWait();
    // With the wait above, four vertical syncs pass before the select files are freed.
    for (int i = 0; i < 3; ++i) {
        GsDrawSyncBegin();
        GsDrawSyncWait();
        GsVSyncWait();
    }
    for (void*& file : ape_select_files) {
        if (file) OSFreeToHeap(heap, file);
        file = nullptr;
    }

    char gma[32];
    char tpl[32];
    static_data_names(language_index, gma, tpl);
    // The names have no directory, so the loads depend on this change, and the root is put back
    // after them. The textures come first because the model load takes them.
    DVDEmuChangeDir("/init/");
    common_tpl = qeLoadTexture(tpl);
    common_gma = qeLoadModel(gma, common_tpl);
    DVDEmuChangeDir("/");

    ARAMFont_DVDRead();

    // What is left becomes the arena; everything loaded above stays below it
    // for the whole run.
    s32 free_bytes = OSCheckHeap(heap);
    void* block = OSAllocFromHeap(heap, static_cast<u32>(free_bytes));
    // The heap is given up, but block stays valid as an address: it is the new lower bound of the
    // arena.
    OSDestroyHeap(heap);
    OSSetArenaLo(block);
    OSSetArenaHi(static_cast<u8*>(block) + free_bytes);
}

void startup_picture_step() {
    call_trace("startup_picture_step");
    startup_picture_show();
}

void boot_init(int, char**) {
    game_hooks_install();
    call_trace("OSInit");
    OSInit();
    IopBootModules();
    call_trace("qesystem_alloc_local_cache");
    qesystem_alloc_local_cache();
    qesystem_detect_memory();
    call_trace("AramEmuInit");
    AramEmuInit();
    aram_file_area_init();
    call_trace("system_heap_init");
    GsSetTexHeap(system_heap_init());
    call_trace("pad_init");
    pad_init();
    call_trace("GsApplyRenderMode");
    // Writes the adjusted copy into gs_render_mode, so it must come before that mode is applied.
    GXAdjustForOverscan(&gs_render_mode_pal640, &gs_render_mode, 0, 16);
    GsApplyRenderMode(&gs_render_mode);
    set_tick_rate();
    display_50hz = 1;
    call_trace("qesystem_init");
    qesystem_alloc_fifo(1, 0x200000, 0);
    qesystem_init(32, 1);
    GsDisplayInit();
    qedisp_init();
    call_trace("sound");
    emxSetupIop();
    // mxeInit goes before emxInit, which is given its handle pool.
    mxeInit();
    emxInit(mxeGetHandlePool());
    call_trace("DVDEmuInit");
    DVDEmuInit();
    // Both loads use the one boot buffer, so they must run one after the other.
    DVDEmuLoadPacks(dvd_boot_buffer, DVD_PACK_BUFFER_SIZE);
    DVDEmuLoadStreamScripts(dvd_boot_buffer, DVD_STREAM_SCRIPT_SIZE);
    call_trace("file_records_reset");
    qeResetFileRecord();
    model_disp_files_reset();
    font_files_close();
    call_trace("MovieInit");
    MovieSetAllocHooks(UtilAllocCurHeap, UtilFree, UtilUserPtr);
    MovieInit(0, 0);
    set_tick_rate();
    // Has to be set before load_static_data, which picks the common files by it.
    language_index = OSGetLanguage() & 0xff;
    load_static_data();
    call_trace("font_cache_reset");
    font_cache_reset();
    startup_picture_step();
}

void main_module_run(void* arena_lo, void* arena_hi) {
    // Resetting the bounds drops whatever the last run took from the arena.
    OSSetArenaLo(arena_lo);
    OSSetArenaHi(arena_hi);
    const rel_module& row = main_module_table[next_module_index];
    // Reset before the prolog, so that a row chosen during the run is still there for the next
    // one.
    next_module_index = 0;
    current_module = row;
    current_module.prolog();
    // Tests the live copy after the prolog has returned, not the table row, so a change made to
    // current_module during the run counts.
    if (current_module.epilog) {
        current_module.epilog();
        current_module = {};
    }
    startup_picture_step();
}

void game_main(int argc, char** argv) {
    InitOverlayBase();
    boot_init(argc, argv);
    // Read after boot_init, when the lower bound already lies above the static data.
    void* lo = OSGetArenaLo();
    void* hi = OSGetArenaHi();
    next_module_index = 0;
    for (;;)
        main_module_run(lo, hi);
}
