// The port layer's memory. Blocks come from an OS heap with a 64-byte header
// in front of a 64-byte-aligned user area; the header remembers the heap, so
// a block goes back where it came from whatever heap is current then.
#pragma once
#include "platform/types.h"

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
