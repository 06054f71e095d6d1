// Turning the 32-bit addresses of DMA tags into host pointers. The DMA
// controller only reaches main memory: the console memory block and the
// program's own static data (program blocks and packets kept there). An
// address outside both, misaligned, or in the scratchpad stops the program
// with a message instead of reading somewhere wild.
#pragma once
#include "platform/ee/ee_memory.h"
#include "platform/types.h"

// Where the console memory block lies, once a read has found it mapped;
// until then a value no 32-bit address reaches.
extern u64 dma_memory_block;

// dma_source for every address the quick test in dma_source does not take.
const u8* dma_source_checked(u32 addr, u32 qwc, const char* what);

// The host pointer of qwc quadwords at a tag's address (mirror bits
// stripped); `what` names the reader in the message. Inline, as a frame's
// chain asks for thousands: the common case is an aligned run inside the
// console memory block, which is mapped once and stays where it is.
inline const u8* dma_source(u32 addr, u32 qwc, const char* what) {
    const u32 stripped = ee_strip_mirror(addr);
    if (!(addr & 0x80000000u) && !(stripped & 15) && u64(stripped) >= dma_memory_block &&
        u64(stripped) - dma_memory_block + u64(qwc) * 16 <= EE_MEMORY_SIZE) {
        return reinterpret_cast<const u8*>(uintptr_t(stripped));
    }
    return dma_source_checked(addr, qwc, what);
}
// Whether [p, p + size) is memory the DMA controller may read.
bool dma_readable(const void* p, size_t size);
