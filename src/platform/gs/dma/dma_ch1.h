// DMA channel 1 (to VIF1) in source-chain mode with tag transfer. The
// registers are plain state; writing CHCR with the start bit runs the whole
// chain at once, so the VIF, the vector unit and the GS have finished with it
// when the write returns.
#pragma once
#include "platform/types.h"

struct dma_channel {
    u32 chcr;
    u32 madr;
    u32 qwc;
    u32 tadr;
    u32 asr[2]; // return addresses of call tags
};

extern dma_channel dma_ch1;

enum : u32 {
    DMA_CHCR_DIR = 0x001,      // from memory
    DMA_CHCR_MOD_MASK = 0x00c, // 0 normal, 4 chain
    DMA_CHCR_MOD_CHAIN = 0x004,
    DMA_CHCR_ASP_SHIFT = 4, // call depth
    DMA_CHCR_TTE = 0x040,   // tag transfer
    DMA_CHCR_TIE = 0x080,   // tag interrupt
    DMA_CHCR_STR = 0x100,   // start / busy
};

void dma_ch1_write_chcr(u32 value);
void dma_ch1_reset();
