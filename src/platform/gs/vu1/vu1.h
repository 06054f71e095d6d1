// Vector unit 1: its 16 KB data memory, its microcode memory, and the
// programs that a VIF1 start runs. The program blocks of the drawing back end
// carry no real microcode: each names its program by id (vu1_map.h), and the
// work of that program is done here in C++.
#pragma once
#include "platform/gs/vu1/vu1_map.h"
#include "platform/types.h"

// Data memory as 32-bit lanes, four to a quadword.
extern u32 vu1_mem[VU1_DATA_QWORDS][4];
// Element width each quadword was last unpacked from (32, 16, 8), so that
// the programs read 16- and 8-bit vertex data as the fixed point it is.
extern u8 vu1_mem_width[VU1_DATA_QWORDS];
extern u64 vu1_code[VU1_CODE_INSTRUCTIONS];

// Clears both memories and the program state.
void vu1_reset();
// Runs the loaded program from an entry (VU1_SETUP_ENTRY or
// VU1_BATCH_ENTRY), with the VIF's TOP (the batch's input quadword).
void vu1_run(u32 entry, u32 top);
// Where a continue (MSCNT) starts: the entry after the last one run.
u32 vu1_next_entry();
// Whether a GIF tag (a batch's quadword at TOP, or a template) is one the
// batch entry can fill: PACKED, with only the registers a vertex gives.
bool vu1_vertex_tag(const u32 tag[4]);
