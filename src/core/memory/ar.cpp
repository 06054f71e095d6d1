/*
 * Reserves a block at the low end of the arena and carries out transfers as immediate copies
 * between 32-bit addresses. AramEmuInit must run before the base is used, but a transfer does not
 * look at the base: it checks both ranges against main memory.
 */
#include "core/memory/ar.h"

#include "core/os/os.h"
#include "platform/ee/ee_memory.h"

#include <cstring>

namespace {

const char* const source_name = "ar.c";
u32 aram_base;

uintptr_t round_up32(uintptr_t a) {
    return (a + 31) & ~uintptr_t{31};
}

void* address(u32 a) {
    return reinterpret_cast<void*>(static_cast<uintptr_t>(a));
}

} // namespace

void AramEmuInit() {
    uintptr_t base = round_up32(reinterpret_cast<uintptr_t>(OSGetArenaLo()));
    uintptr_t end = round_up32(base + ARAM_EMU_SIZE);
    if (end > reinterpret_cast<uintptr_t>(OSGetArenaHi())) {
        OSPanic(source_name, 33, "Error:Can't Allocate ARAM memory!\n");
    }
    aram_base = addr32(reinterpret_cast<void*>(base));
    OSSetArenaLo(reinterpret_cast<void*>(end));
}

u32 AramEmuGetBase() {
    return aram_base;
}

void AramEmuTransfer(void*, u32, u32, u32, u32 source, u32 dest, u32 length, ARQCallback callback) {
    // Both sides are main memory; a range outside it is a caller's fault that
    // must not become a wild copy.
    if (!ee_memory_contains(address(source), length) ||
        !ee_memory_contains(address(dest), length)) {
        OSPanic(source_name, __LINE__,
                "AramEmuTransfer: %u bytes from 0x%08x to 0x%08x leave the console memory", length,
                source, dest);
    }
    // memmove, because source and destination lie in the same memory and may overlap.
    std::memmove(address(dest), address(source), length);
    // Runs before this function returns, so the caller must be ready for it when it starts the
    // transfer.
    if (callback) callback(0);
}
