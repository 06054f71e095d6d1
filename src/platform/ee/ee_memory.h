// The console's 32 MB of main memory. The game keeps addresses in 32-bit words
// (records with fixed layouts, files relocated in place, DMA tags), so the
// block is mapped low enough that every address in it fits in 32 bits, with
// the mirror bits (0x30000000) clear so that the DMA reader can mask them off.
#pragma once
#include "platform/types.h"

constexpr u32 EE_MEMORY_SIZE = 0x02000000;
constexpr u32 EE_MIRROR_BITS = 0x30000000;

// Maps the block on first use; later calls return the same base.
u8* ee_memory_init();
u8* ee_memory_base();
bool ee_memory_contains(const void* p, size_t size = 1);

// Takes size bytes (16-aligned) from the top of the free part of the block,
// as the C library heap did for the console program; null when it does not
// fit. ee_memory_release gives back the most recent take still held (a
// release of any other is ignored), so takes nest: an inner one released,
// the outer one can be.
void* ee_memory_take(u32 size);
void ee_memory_release(void* p);

// The uncached mirror of an address. On the host memory has no cache, so the
// mirror is the address itself; the DMA reader strips the bits should a tag
// carry them.
template <class T> inline T* ee_uncached(T* p) { return p; }
inline u32 ee_strip_mirror(u32 addr) { return addr & ~EE_MIRROR_BITS; }
