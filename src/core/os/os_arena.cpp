// The arena: one block of the console memory with a low and a high bound that
// boot and the heap code move as they carve it up.
#include "core/os/os.h"

#include "platform/ee/ee_memory.h"

namespace {

uintptr_t arena_lo = 0;
uintptr_t arena_hi = 0x02000000;
void* arena_block;

uintptr_t round_down(uintptr_t a, uintptr_t align) {
    return a - a % align;
}

} // namespace

void OSInit() {
    if (arena_block) OSFreeArena();
    arena_block = ee_memory_take(OS_ARENA_SIZE);
    if (!arena_block)
        OSPanic("os_arena.cpp", __LINE__, "cannot take the %u-byte arena", OS_ARENA_SIZE);
    auto start = reinterpret_cast<uintptr_t>(arena_block);
    arena_lo = round_down(start + 15, 16);
    arena_hi = round_down(start + OS_ARENA_SIZE, 16);
}

void* OSGetArenaLo() {
    return reinterpret_cast<void*>(arena_lo);
}
void* OSGetArenaHi() {
    return reinterpret_cast<void*>(arena_hi);
}
void OSSetArenaLo(void* lo) {
    arena_lo = reinterpret_cast<uintptr_t>(lo);
}
void OSSetArenaHi(void* hi) {
    arena_hi = reinterpret_cast<uintptr_t>(hi);
}

void* OSAllocFromArenaHi(u32 size, u32 align) {
    arena_hi = round_down(arena_hi - size, align);
    return OSGetArenaHi();
}

void OSFreeArena() {
    if (!arena_block) return;
    ee_memory_release(arena_block);
    arena_block = nullptr;
}

void* OSGetArenaBase() {
    return arena_block;
}
