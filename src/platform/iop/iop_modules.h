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
// Copies size bytes of main memory into I/O-processor memory; complete on return.
void iop_dma_to(void* iop_dest, const void* src, u32 size);
// Loads the module of size bytes held in I/O-processor memory at buffer;
// returns its id, or -1 when no more modules fit.
s32 iop_load_module_buffer(const void* buffer, u32 size);

s32 iop_module_count();
const iop_module_record* iop_module(s32 id);
