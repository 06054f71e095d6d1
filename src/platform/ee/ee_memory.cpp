/*
 * Maps one block on first use and hands out pieces of it as a stack. memory_used marks where the
 * free part begins, and take_offsets keeps where each held take began, so a release only moves the
 * mark back there. Taking maps the block itself, so no separate start-up call is needed.
 */
#include "platform/ee/ee_memory.h"

#include "platform/stop/ee_fatal.h"

#include <cerrno>
#include <cstring>
#include <sys/mman.h>

namespace {

// 0x40000000 has the mirror bits clear and lies below the sanitizers' shadow.
constexpr uintptr_t preferred_base = 0x40000000;

u8* memory_base;
u32 memory_used;
// Where the takes still held begin, oldest first: releasing the most recent
// makes the one before it the most recent.
constexpr u32 TAKES_MAX = 1024;
u32 take_offsets[TAKES_MAX];
u32 take_count;

// Testing both ends is enough: the block is smaller than the lowest mirror bit (0x10000000), so it
// cannot run into a mirrored range and out again.
bool fits_console_rules(uintptr_t base) {
    uintptr_t end = base + EE_MEMORY_SIZE - 1;
    return end <= 0x7fffffffu && (base & EE_MIRROR_BITS) == 0 && (end & EE_MIRROR_BITS) == 0;
}

u8* map_block() {
    // MAP_FIXED_NOREPLACE fails rather than replace an existing mapping. A kernel that does not
    // know the flag may answer with another address, so the result is still tested.
    void* p = mmap(reinterpret_cast<void*>(preferred_base), EE_MEMORY_SIZE, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    if (p != MAP_FAILED && fits_console_rules(reinterpret_cast<uintptr_t>(p))) {
        return static_cast<u8*>(p);
    }
    if (p != MAP_FAILED) munmap(p, EE_MEMORY_SIZE);
    p = mmap(nullptr, EE_MEMORY_SIZE, PROT_READ | PROT_WRITE,
             MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
    if (p == MAP_FAILED) {
        ee_fatal("cannot map the 32 MB console memory below 2 GB: %s", std::strerror(errno));
    }
    if (!fits_console_rules(reinterpret_cast<uintptr_t>(p))) {
        ee_fatal("console memory mapped at %p overlaps the uncached mirror bits", p);
    }
    return static_cast<u8*>(p);
}

} // namespace

u8* ee_memory_init() {
    if (!memory_base) memory_base = map_block();
    return memory_base;
}

u8* ee_memory_base() { return ee_memory_init(); }

bool ee_memory_contains(const void* p, size_t size) {
    auto a = reinterpret_cast<uintptr_t>(p);
    auto base = reinterpret_cast<uintptr_t>(ee_memory_init());
    // The size is tested before the subtraction so that it cannot wrap.
    return a >= base && size <= EE_MEMORY_SIZE && a - base <= EE_MEMORY_SIZE - size;
}

void* ee_memory_take(u32 size) {
    ee_memory_init();
    u32 rounded = (size + 15u) & ~15u;
    // A size above 0xfffffff0 wraps to 0 when rounded, which the first test catches.
    if (rounded < size || rounded > EE_MEMORY_SIZE - memory_used || take_count == TAKES_MAX)
        return nullptr;
    take_offsets[take_count++] = memory_used;
    memory_used += rounded;
    return memory_base + take_offsets[take_count - 1];
}

void ee_memory_release(void* p) {
    if (p && take_count != 0 && p == memory_base + take_offsets[take_count - 1])
        memory_used = take_offsets[--take_count];
}
