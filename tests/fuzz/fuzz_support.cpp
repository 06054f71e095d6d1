/*
 * Gives each fuzz target a fresh console, guarded memory, served files and a scratch disc. A
 * target calls console_boot first, since it lifts old poisoning, resets the OS and carves the file
 * area out of the arena; video_boot then makes its heap from what is left. Blocks come from that
 * area through area_take, whether a target asks directly or the model loader asks through the
 * hooks. The hooks find their files in a map that console_boot empties, so files are added after
 * it.
 */
#include "fuzz/fuzz_support.h"

#include "core/disc/GCDVDEmu.h"
#include "core/memory/alloc.h"
#include "core/memory/ar.h"
#include "core/disc/file.h"
#include "core/os/os.h"
#include "platform/disc/disc.h"
#include "platform/ee/ee_memory.h"
#include "platform/host/host_sanitizer.h"
#include "platform/stop/ee_stop.h"
#include "platform/sound/adxf/adxf.h"
#include "platform/gs/gs.h"
#include "render/gs_draw.h"
#include "render/gs_packet.h"
#include "render/gs_tex_cache.h"
#include "render/gx_state.h"
#include "render/qeload.h"
#include "support/gx_test_state.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <unistd.h>

#ifdef KOVIR_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace fuzz {

namespace {

// Room at the arena's top for file images and the loader's blocks.
constexpr u32 FILE_AREA_SIZE = 8u << 20;
// Poisoned bytes kept between two blocks of the file area.
constexpr u32 GUARD = 64;

// Set by console_boot. The next pointer only moves forward until the following console_boot, so
// space is not reused within one input.
u8* file_area;
u8* file_area_end;
u8* file_area_next;

// Rounds up to a multiple of 64 and leaves an aligned address alone: an address ending in 0x41
// becomes 0x80, while 0x80 stays.
u8* round64(u8* p) {
    return reinterpret_cast<u8*>((reinterpret_cast<uintptr_t>(p) + 63) & ~uintptr_t(63));
}

// Takes size bytes of the file area, readable; null when it is full.
u8* area_take(size_t size) {
    u8* p = round64(file_area_next);
    // Compares against the room left instead of adding to p, so a huge size cannot wrap around.
    // The guard must fit too, which keeps the next pointer within the area.
    if (size > size_t(file_area_end - p) || size_t(file_area_end - p) - size < GUARD)
        return nullptr;
    // A 100-byte block at offset 0 puts this at 164. The next block starts at 192, leaving 92
    // poisoned bytes between them.
    file_area_next = p + size + GUARD;
    unpoison(p, size);
    return p;
}

struct served_file {
    std::vector<u8> bytes;
};
// Loader records are pointers to these values; a map keeps them in place while more files are
// added.
std::map<std::string, served_file> served;
std::map<void*, size_t> blocks; // the loader's blocks and their sizes

void* qe_record(const char* name) {
    auto it = served.find(name);
    return it == served.end() ? nullptr : &it->second;
}
s32 qe_open(const char*, void* record) {
    return record != nullptr;
}
s32 qe_length(void* record) {
    return s32(static_cast<served_file*>(record)->bytes.size());
}
s32 qe_read(void* record, void* buffer, s32 length, s32 offset) {
    const auto& bytes = static_cast<served_file*>(record)->bytes;
    if (length > 0) std::memcpy(buffer, bytes.data() + offset, size_t(length));
    // The loader rounds its block up; what lies past the file is not the file.
    auto* end = static_cast<u8*>(buffer) + length;
    // A read of 100 bytes to a 64-byte aligned buffer poisons the 28 bytes up to offset 128.
    poison(end, size_t(round64(end) - end));
    return length;
}
s32 qe_close(void*) {
    return 1;
}
void qe_after_close(void*) {}

void* qe_alloc(u32 size) {
    u8* p = area_take(size);
    if (p) blocks[p] = size;
    return p;
}
// The block is poisoned but its space is not handed out again, so a late read through an old
// pointer is still reported. Erasing the entry makes a second free of the same block trap.
void qe_free(void* block) {
    auto it = blocks.find(block);
    if (it == blocks.end()) __builtin_trap(); // a block the loader never gave out
    poison(block, it->second);
    blocks.erase(it);
}

constexpr qe_file_hooks hooks = {qe_record, qe_open, qe_length, qe_read, qe_close, qe_after_close};

// One folder per process, removed at its exit (kept as a plain copy: the
// removal runs after static strings are gone).
const char* scratch_dir() {
    static char dir[64];
    // An empty name marks the first call; later calls return the same folder. The process id keeps
    // fuzzers running side by side apart.
    if (!dir[0]) {
        const char* base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp";
        std::snprintf(dir, sizeof dir, "%s/kovir-fuzz-%d", base, int(getpid()));
        std::filesystem::create_directories(dir);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
        });
    }
    return dir;
}

void write_bytes(const std::string& path, const u8* data, size_t size) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) __builtin_trap();
    // An empty file skips the write but has already been created by the open.
    if (size && std::fwrite(data, 1, size, f) != size) __builtin_trap();
    std::fclose(f);
}

} // namespace

void poison(const void* p, size_t size) {
#ifdef KOVIR_ASAN
    ASAN_POISON_MEMORY_REGION(p, size);
#else
    (void)p;
    (void)size;
#endif
}

void unpoison(const void* p, size_t size) {
#ifdef KOVIR_ASAN
    ASAN_UNPOISON_MEMORY_REGION(p, size);
#else
    (void)p;
    (void)size;
#endif
}

const target* find_target(const std::string& name) {
    for (size_t i = 0; i < target_count; ++i)
        if (name == targets[i].name) return &targets[i];
    return nullptr;
}

bool run(const target& t, const u8* data, size_t size) {
    // A stop of the console emulation (ee_emulation_stop) is no refusal: the
    // input got past its loader into something the program cannot carry out.
#ifdef KOVIR_FUZZ
    try {
        t.run(data, size);
    } catch (const ee_program_stop&) {
        return false;
    }
    return true;
#else
    // Set before the target runs, so a stop ends the process at once with a status a caller can
    // tell from other exits.
    ee_emulation_stop_hook = [] { _exit(EMULATION_STOP_STATUS); };
    t.run(data, size);
    return true;
#endif
}

void console_boot() {
    // The last input left parts of this memory poisoned, and the set-up below writes to it again.
    unpoison(ee_memory_init(), EE_MEMORY_SIZE);
    qeSetDefaultFileHooks();
    qeSetDefaultMemHooks();
    served.clear();
    blocks.clear();
    OSInit();
    AramEmuInit();
    aram_file_area_init();
    // Taken from the top before a heap claims the arena, so heap blocks and file images cannot
    // overlap.
    file_area = static_cast<u8*>(OSAllocFromArenaHi(FILE_AREA_SIZE, 64));
    file_area_end = file_area + FILE_AREA_SIZE;
    file_area_next = file_area;
    poison(file_area, FILE_AREA_SIZE);
    system_heap_init();
}

u8* take(size_t size) {
    return area_take(size);
}

u8* place_file(const u8* data, size_t size) {
    u8* p = area_take(size);
    if (!p) return nullptr;
    if (size) std::memcpy(p, data, size);
    return p;
}

void qe_hooks_serve(const char* name, const u8* data, size_t size) {
    qe_hooks_add(name, std::vector<u8>(data, data + size));
}

void qe_hooks_add(const char* name, std::vector<u8> file) {
    // Adding a name again replaces its bytes and keeps the same record.
    served[name].bytes = std::move(file);
    qeSetFileHooks(&hooks);
    qeSetAllocHook(qe_alloc);
    qeSetFreeHook(qe_free);
}

namespace {
gs_packet_buf* video_packet;
}

void video_boot() {
    gs_reset();
    gx_test_state_640x448();
    GXSetScissor(0, 0, 640, 448);
    // Spans the whole remaining arena, so later arena allocations have no room; the packet buffer
    // below comes out of this heap.
    s32 heap = OSCreateHeap(OSGetArenaLo(), OSGetArenaHi());
    OSSetCurrentHeap(heap);
    gs_tex_cache_ready = 0;
    gs_tex_cache_ptr = nullptr;
    GsSetTexHeap(heap);
    constexpr u32 fifo_size = 1u << 20;
    void* fifo = OSAllocFromHeap(heap, fifo_size);
    video_packet = GsVideoInit(fifo, fifo_size, 0);
    gx->drawn_base = gx->fb_base[0];
    gx->displayed_base = gx->fb_base[1];
    GsPacketBegin(video_packet);
}

// Needs video_boot first. A new packet is opened straight away, so drawing can go on after the
// kick.
void video_kick() {
    GsPacketKick(video_packet);
    GsPacketBegin(video_packet);
}

void disc_boot(const std::vector<std::pair<std::string, std::vector<u8>>>& files) {
    disc_unmount();
    adxf_reset();
    const std::string top = std::string(scratch_dir()) + "/disc";
    // Clears the previous input's files, which would otherwise appear on this disc too.
    std::filesystem::remove_all(top);
    std::filesystem::create_directories(top);
    for (const auto& [path, bytes] : files)
        write_bytes(top + "/" + path, bytes.data(), bytes.size());
    std::string why;
    if (!disc_mount(top, &why)) __builtin_trap(); // the target's own folder
    DVDEmuInit();
    static std::vector<u8> work(DVD_PACK_BUFFER_SIZE);
    DVDEmuLoadPacks(work.data(), DVD_PACK_BUFFER_SIZE);
}

// The file sits beside the disc folder, so disc_boot does not remove it; the same name overwrites
// the earlier file.
std::string scratch_file(const char* name, const u8* data, size_t size) {
    std::string path = std::string(scratch_dir()) + "/" + name;
    write_bytes(path, data, size);
    return path;
}

} // namespace fuzz
