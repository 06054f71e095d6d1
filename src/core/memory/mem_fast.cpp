/*
 * Fills and copies through the C library; copied ranges must not overlap.
 */
#include "core/memory/mem_fast.h"

#include <cstring>

void mem_fill_fast(void* dst, u32 value, u32 size) {
    std::memset(dst, static_cast<int>(value & 0xff), size);
}

void mem_copy_fast(void* dst, const void* src, u32 size) {
    std::memcpy(dst, src, size);
}
