#include "platform/gs/dma/dma_memory.h"

#include "platform/stop/ee_fatal.h"
#include "platform/ee/ee_memory.h"

// Bounds of the executable's image, from the linker (the program is linked
// at a fixed low address, so its static data has 32-bit addresses).
extern "C" char __executable_start[];
extern "C" char _end[];

bool dma_readable(const void* p, size_t size) {
    if (ee_memory_contains(p, size)) return true;
    auto a = reinterpret_cast<uintptr_t>(p);
    auto lo = reinterpret_cast<uintptr_t>(__executable_start);
    auto hi = reinterpret_cast<uintptr_t>(_end);
    return a >= lo && a <= hi && size <= hi - a;
}

const u8* dma_source(u32 addr, u32 qwc, const char* what) {
    // The common case first: an aligned run inside the console memory block,
    // which is mapped once and stays where it is.
    static const uintptr_t block = reinterpret_cast<uintptr_t>(ee_memory_base());
    const u32 stripped = ee_strip_mirror(addr);
    if (!(addr & 0x80000000u) && !(stripped & 15) && stripped >= block &&
        u64(stripped - block) + u64(qwc) * 16 <= EE_MEMORY_SIZE) {
        return reinterpret_cast<const u8*>(uintptr_t(stripped));
    }
    if (addr & 0x80000000u) ee_emulation_fatal("%s: DMA address 0x%08x is in the scratchpad", what, addr);
    u32 plain = ee_strip_mirror(addr);
    if (plain & 15) ee_emulation_fatal("%s: DMA address 0x%08x is not quadword-aligned", what, addr);
    auto* p = reinterpret_cast<const u8*>(uintptr_t(plain));
    if (!dma_readable(p, size_t(qwc) * 16)) {
        ee_emulation_fatal("%s: DMA reads %u quadwords at 0x%08x, outside main memory", what, qwc, addr);
    }
    return p;
}
