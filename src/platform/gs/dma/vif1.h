// VIF1: reads the word stream that DMA channel 1 delivers (the two VIF codes
// of each tag, then the tag's data) and carries out its codes: unpacks into
// VU1 data memory, microcode uploads, program starts, and DIRECT packets for
// GIF path 2. Everything runs to its end at once.
#pragma once
#include "platform/types.h"

struct vif1_regs {
    u32 cycle_length; // STCYCL
    u32 write_length;
    u32 base; // double-buffer base and offset of the VU1 input area
    u32 offset;
    u32 tops; // where the next TOPS-relative unpack goes
    u32 top;  // input area of the running program
    u32 dbf;  // which half of the double buffer TOPS names
    u32 itops;
    u32 itop;
    u32 mask_path3;
};

extern vif1_regs vif1;

void vif1_reset();
// Feeds words to the stream; pos is the place of the first word inside its
// quadword (2 for the codes of a DMA tag, 0 for data).
void vif1_transfer(const u32* words, u32 count, u32 pos);
