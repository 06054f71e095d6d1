// The vector-unit programs and how the drawing back end picks one. Each of
// the 76 program blocks is a piece of DMA chain in the program's data: a cnt
// tag whose VIF codes upload the block's microcode to instruction address 0,
// the microcode, and a ret tag, so that a DMA call of the block loads the
// program and comes back to the frame's chain.
#pragma once
#include "platform/types.h"

#include <array>

struct alignas(16) gs_vu1_block {
    u64 head[2]; // DMA cnt 1: NOP, MPG
    u64 code[2]; // the program's id (vu1_map.h)
    u64 tail[2]; // DMA ret
};

constexpr u32 GS_VU1_COLUMNS = 13;
constexpr u32 GS_VU1_ROWS = 12;
constexpr u32 GS_VU1_KINDS = 6;
constexpr u32 GS_VU1_BLOCKS = 98;

// Input-area layouts: base in the low half, double-buffer offset in the high.
constexpr u32 GS_VU1_LAYOUT_A = 0x01ba008c;
constexpr u32 GS_VU1_LAYOUT_B = 0x01550134;
// A batch's input fits the smaller half of either double buffer, so that it
// never reaches the other half nor the templates above them.
constexpr u32 GS_VU1_BATCH_INPUT_QWORDS =
    (GS_VU1_LAYOUT_A >> 16) < (GS_VU1_LAYOUT_B >> 16) ? GS_VU1_LAYOUT_A >> 16 : GS_VU1_LAYOUT_B >> 16;
// The state (matrices, lights, parameters) lies below both input areas.
constexpr u32 GS_VU1_STATE_QWORDS = (GS_VU1_LAYOUT_A & 0xffff) < (GS_VU1_LAYOUT_B & 0xffff)
                                        ? GS_VU1_LAYOUT_A & 0xffff
                                        : GS_VU1_LAYOUT_B & 0xffff;

// Column = position of the vertex-attribute mask in the key list.
extern const u16 gs_vu1_key_list[GS_VU1_COLUMNS];
// Row = texture-generation kind x 2 + (cull mode != 0); null = no program.
extern const std::array<std::array<const gs_vu1_block*, GS_VU1_COLUMNS>, GS_VU1_ROWS>
    gs_vu1_program_table;
extern const u32 gs_vu1_layout_table[GS_VU1_KINDS][GS_VU1_COLUMNS];
extern const std::array<gs_vu1_block, GS_VU1_BLOCKS> gs_vu1_blocks;

// Picks the program for the vertex-attribute mask, the texture-generation
// kind and the cull mode; a change marks the program dirty.
void GsSelectVu1Program();
// Whether a program draws vertices of the attribute mask under the
// texture-generation kind (the culling rows of a kind hold the same columns).
bool gs_vu1_serves(u32 mask, u32 kind);
// Forgets the last mask looked up (power-on state of the lookup cache).
void gs_vu1_forget_lookup();
