// The libFuzzer entry of one target (KOVIR_FUZZ_TARGET names it). A stop
// through the program's fatal reporter is a refused input; anything else
// that ends the run (a sanitizer report, a signal, a time-out) is a crash.
// The subsystems are wired to each other as the game and the test binaries
// wire them, so a loader reaches what it reaches in the game.
#include "fuzz/fuzz_support.h"
#include "game/game_hooks.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    game_hooks_install();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fuzz::target* target = fuzz::find_target(KOVIR_FUZZ_TARGET);
    if (!target) __builtin_trap();
    if (size > target->max_len) return 0;
    fuzz::run(*target, data, size);
    return 0;
}
