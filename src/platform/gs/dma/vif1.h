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
// Whether the unpack code takes exactly qwc quadwords of data, with no
// earlier code waiting for its data: a reference tag whose codes are a
// padding word and this unpack may then hand its data to vif1_unpack, as
// the stream would deliver it, without the word-by-word walk.
bool vif1_unpack_whole(u32 code, u32 qwc);
void vif1_unpack(u32 code, const u32* data);

// What a recorded display list has set so far as its stream is walked.
struct vif1_list_state {
    bool cycle_set = false;
    u32 cycle_length = 0;
    u32 write_length = 0;
    // When input_qwords is not 0, every unpack writes either a batch's input,
    // inside that many quadwords from TOPS, or the renderer's state below
    // state_qwords; every program start finds at TOPS a GIF tag the batch
    // entry can fill: the tag quadword's words as last unpacked.
    u32 input_qwords = 0;
    u32 state_qwords = 0;
    u8 tag_state = 0; // 0 none since the last start, 1 known, 2 not four plain words
    u32 tag[4] = {};
};
// Whether count words of a recorded display list that reach VIF1 together
// (one DMA tag's two codes and its data: pos 2 for the codes) run here as
// the draw will run them: only codes and unpack forms this emulation has,
// every code's data inside those words, unpacks under a cycle it has, the
// vector unit started only where a program begins and no code uploaded
// (and, with input_qwords set, each batch's input and tag as above).
// why tells the first fault.
bool vif1_list_runs(const u32* words, u32 count, u32 pos, vif1_list_state* state, char* why,
                    u32 why_size);
