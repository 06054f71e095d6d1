// The port layer's memory. Blocks come from an OS heap with a 64-byte header
// in front of a 64-byte-aligned user area; the header remembers the heap, so
// a block goes back where it came from whatever heap is current then.
#pragma once
#include "platform/types.h"

#include <new>

// Where port-layer objects (the script parser's buffers and pools) get their
// memory, so that tests can give them their own.
class UtilAllocator {
  public:
    // Null when there is no memory left.
    virtual void* Allocate(u32 size) = 0;
    virtual void Release(void* p) = 0;

  protected:
    ~UtilAllocator() = default;
};

// Bit 31 of a size asks for the user area to be zero-filled; bits 0-30 are
// the size.
constexpr u32 UTIL_ALLOC_CLEAR = 0x80000000;

// A block from OS heap 0, the system heap (made current for the call and
// restored). Pass the block to UtilUserPtr for its memory and to UtilFree.
void* UtilAlloc(u32 size);
// The same from the current heap.
void* UtilAllocCurHeap(u32 size);
// The block's 64-byte-aligned user area.
void* UtilUserPtr(void* block);
// Returns the block to the heap it came from; null does nothing.
void UtilFree(void* block);

// A port-layer object built in a zero-filled block of the system heap (the
// block's user area; it is never destroyed).
template <class T> T* UtilNewInSystemHeap() {
    return new (UtilUserPtr(UtilAlloc(sizeof(T) | UTIL_ALLOC_CLEAR))) T();
}

// Blocks of UtilAlloc, for port-layer objects that take an allocator.
UtilAllocator* UtilSystemAllocator();
