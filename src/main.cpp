// kovir: the game's executable. Boot and the main loop come with the system
// core; until then it brings up the console memory and reports what it did.
#include "core/game_rand.h"
#include "platform/ee/ee_memory.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf("usage: kovir [--help]\n"
                        "The game does not boot yet: this build sets up the console memory and "
                        "exits.\n");
            return 0;
        }
    }
    u8* base = ee_memory_init();
    std::printf("kovir: console memory of %u MB mapped at %p\n", EE_MEMORY_SIZE >> 20,
                static_cast<void*>(base));
    std::printf("kovir: the game does not boot yet; nothing more to run\n");
    return 0;
}
