// Memory fill and copy for large aligned blocks. The console versions chose
// 16-byte, word or byte stores by the pointers' alignment; the result is
// the same bytes, which the C library gives here at least as fast.
#pragma once
#include "platform/types.h"

// size bytes at dst set to the low byte of value.
void mem_fill_fast(void* dst, u32 value, u32 size);
void mem_copy_fast(void* dst, const void* src, u32 size);
