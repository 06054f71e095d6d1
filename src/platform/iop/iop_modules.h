// The I/O processor as the boot sees it: a reboot with a replacement image
// from the disc, its memory, DMA into it, and module loads. Our I/O-processor
// services run on the PC, so a loaded module is kept as a record of what was
// handed over (its size and first bytes); nothing of it is executed.
#pragma once
#include "platform/types.h"

constexpr u32 IOP_MODULE_HEAD_BYTES = 32;
constexpr s32 IOP_MODULES_MAX = 32;

struct iop_module_record {
    u32 size;
    u8 head[IOP_MODULE_HEAD_BYTES];
};

// 1 when the reboot is accepted, -1 when the image is not on the disc (a
// request that can never be accepted). Forgets every loaded module.
s32 iop_reboot(const char* image_path);
// 1 once the reboot has finished.
s32 iop_reboot_done();

// size bytes of I/O-processor memory (null when it is used up).
void* iop_alloc(u32 size);
// Gives a block of iop_alloc back. The memory is handed out from the bottom,
// so it comes free for new blocks once every block above it is given back
// too (the sound groups give theirs back in the reverse order of taking).
// A pointer that is no live block does nothing.
void iop_free(void* block);
// The bytes of a live block (rounded as allocated), 0 for anything else.
u32 iop_block_size(u32 address);
// Addresses as the I/O processor's programs see them (what travels in the
// words of a remote call): never 0.
u32 iop_address(const void* p);
// The memory at address when size bytes from there lie inside the
// I/O processor's memory, else null.
u8* iop_pointer(u32 address, u32 size);
// Copies into I/O-processor memory by address; false when the destination
// runs outside it.
bool iop_dma_to_address(u32 address, const void* src, u32 size);
// Tests: every block given back.
void iop_memory_reset();
// Bytes handed out and not given back (from the bottom up to the top block).
u32 iop_memory_in_use();
// Copies size bytes of main memory into I/O-processor memory; complete on return.
void iop_dma_to(void* iop_dest, const void* src, u32 size);
// Loads the module of size bytes held in I/O-processor memory at buffer;
// returns its id, or -1 when no more modules fit.
s32 iop_load_module_buffer(const void* buffer, u32 size);

s32 iop_module_count();
const iop_module_record* iop_module(s32 id);
