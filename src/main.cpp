// kovir: the game's executable. Boot and the main loop come with the system
// core; until then it sets up the console memory, the arena and the game
// heaps as boot and the main-loop start do, puts the disc in the drive, and
// reports what it built.
#include "core/alloc.h"
#include "core/ar.h"
#include "core/os.h"
#include "platform/disc/disc.h"
#include "platform/ee/ee_fatal.h"
#include "platform/ee/ee_memory.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

void print_heap(const char* name, s32 heap, u32 free_at_build) {
    if (heap < 0) {
        std::printf("  %-10s  absent\n", name);
        return;
    }
    std::printf("  %-10s  heap %d, %8d bytes, %8u free\n", name, heap, HeapArray[heap].size,
                free_at_build);
}

} // namespace

int main(int argc, char** argv) {
    std::string disc_path;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf("usage: kovir [--disc DIR|ISO] [--help]\n"
                        "  --disc DIR|ISO  the disc to play: a folder or an ISO 9660 image\n"
                        "                  (default: the demo disc the build wrote)\n"
                        "The game does not boot yet: this build sets up the console memory, "
                        "the arena and the game heaps, mounts the disc, and exits.\n");
            return 0;
        }
        if (std::strcmp(argv[i], "--disc") == 0) {
            if (i + 1 >= argc) ee_fatal("--disc needs a folder or an ISO image");
            disc_path = argv[++i];
        }
    }
    u8* base = ee_memory_init();
    std::printf("kovir: console memory of %u MB mapped at %p\n", EE_MEMORY_SIZE >> 20,
                static_cast<void*>(base));

    if (disc_path.empty()) disc_path = disc_demo_path();
    if (disc_path.empty()) ee_fatal("no disc: give one with --disc, or build the demo disc");
    std::string why;
    if (!disc_mount(disc_path, &why)) ee_fatal("cannot use the disc: %s", why.c_str());
    std::printf("kovir: disc %s mounted\n", disc_path.c_str());

    OSInit();
    std::printf("kovir: arena of %u bytes at [%p, %p)\n", OS_ARENA_SIZE, OSGetArenaLo(),
                OSGetArenaHi());
    AramEmuInit();
    std::printf("kovir: emulated ARAM of %u KB at 0x%08x\n", ARAM_EMU_SIZE >> 10, AramEmuGetBase());
    s32 system_heap = system_heap_init();
    std::printf("kovir: system heap %d with %d bytes free\n", system_heap,
                OSCheckHeap(system_heap));

    // The main-loop start: the rest of the arena is the first main heap, from
    // which regions A and B and then heap layout 0 are made.
    MainHeap = OSCreateHeap(OSGetArenaLo(), OSGetArenaHi());
    OSSetArenaLo(OSGetArenaHi());
    heap_region_a_init();
    heap_layout_setup();
    std::printf("kovir: region A of %ld bytes, region B of %ld bytes\n",
                static_cast<long>(heap_region_a.high - heap_region_a.low),
                static_cast<long>(heap_region_b.high - heap_region_b.low));
    std::printf("kovir: heap layout %d built:\n", heap_layout_id);
    print_heap("main", MainHeap, heap_free_at_build.main);
    print_heap("stage", StageHeap, heap_free_at_build.stage);
    print_heap("background", BackgroundHeap, heap_free_at_build.background);
    print_heap("chara", CharaHeap, heap_free_at_build.chara);
    print_heap("replay", ReplayHeap, heap_free_at_build.replay);
    std::printf("kovir: the game does not boot yet; nothing more to run\n");
    OSFreeArena();
    return 0;
}
