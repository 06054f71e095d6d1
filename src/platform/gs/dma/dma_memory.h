// Turning the 32-bit addresses of DMA tags into host pointers. The DMA
// controller only reaches main memory: the console memory block and the
// program's own static data (program blocks and packets kept there). An
// address outside both, misaligned, or in the scratchpad stops the program
// with a message instead of reading somewhere wild.
#pragma once
#include "platform/types.h"

// The host pointer of qwc quadwords at a tag's address (mirror bits
// stripped); `what` names the reader in the message.
const u8* dma_source(u32 addr, u32 qwc, const char* what);
// Whether [p, p + size) is memory the DMA controller may read.
bool dma_readable(const void* p, size_t size);
