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

u64 dma_memory_block = u64(1) << 63;

const u8* dma_source_checked(u32 addr, u32 qwc, const char* what) {
    if (dma_memory_block >> 32) {
        // The block is mapped before the first chain runs: from here on the
        // quick test in dma_source knows it.
        dma_memory_block = reinterpret_cast<uintptr_t>(ee_memory_base());
        if (!(dma_memory_block >> 32)) return dma_source(addr, qwc, what);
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
