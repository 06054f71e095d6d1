// kovir: the game's executable. Boot and the main loop come with the system
// core; until then it brings up the console memory, puts the disc in the
// drive and reports what it did.
#include "core/game_rand.h"
#include "platform/disc/disc.h"
#include "platform/ee/ee_fatal.h"
#include "platform/ee/ee_memory.h"

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    std::string disc_path;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf("usage: kovir [--disc DIR|ISO] [--help]\n"
                        "  --disc DIR|ISO  the disc to play: a folder or an ISO 9660 image\n"
                        "                  (default: the demo disc the build wrote)\n"
                        "The game does not boot yet: this build sets up the console memory, "
                        "mounts the disc and exits.\n");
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
    std::printf("kovir: the game does not boot yet; nothing more to run\n");
    return 0;
}
