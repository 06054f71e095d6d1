/*
 * Builds the vector-unit program blocks and their lookup table at compile time, then picks one
 * block for the current draw state. The columns_of_kind bits decide which row and column pairs
 * have a program; one pass packs those blocks into gs_vu1_blocks and a second pass, in the same
 * order, points the table at them. GsSelectVu1Program turns the attribute mask into a column, and
 * the generation kind and cull bits into a row. A null pointer means that no program serves the
 * combination.
 */
#include "render/gs_vu1_program.h"

#include "platform/gs/dma/dma_codes.h"
#include "platform/gs/vu1/vu1_map.h"
#include "render/gx_state.h"

namespace {

constexpr u32 P = VU1_ATTR_POSITION, N = VU1_ATTR_NORMAL, C = VU1_ATTR_COLOUR0, T0 = VU1_ATTR_TEX0,
              T1 = VU1_ATTR_TEX1, T2 = VU1_ATTR_TEX2, MI = VU1_ATTR_MTX_INDEX;

// Columns with a program, per texture-generation kind (both rows of a kind).
constexpr u16 columns_of_kind[GS_VU1_KINDS] = {
    0x1fff, // kind 0: every column
    0x02f4, // kinds 1 and 2: columns 2, 4, 5, 6, 7, 9
    0x02f4,
    0x06fe, // kind 3: columns 1-7, 9, 10
    0x0014, // kind 4: columns 2, 4
    // Kind 5 generates from the position, which every column has: a
    // material layer lays its picture over meshes of any attributes.
    0x1fff,
};

// Both rows of a kind share one mask, hence row / 2: rows 6 and 7 read kind 3, whose 0x06fe has
// bit 2 set and bit 0 clear, so column 2 has a program and column 0 has none.
constexpr bool has_program(u32 row, u32 column) {
    return (columns_of_kind[row / 2] >> column) & 1;
}

constexpr u32 A = GS_VU1_LAYOUT_A, B = GS_VU1_LAYOUT_B;

// Last lookup of GsSelectVu1Program: the mask and its column (-1: none).
u32 last_mask = 0xffffffff;
s32 last_column = -1;

} // namespace

constexpr u16 gs_vu1_key_list[GS_VU1_COLUMNS] = {
    P | T0,
    P | N,
    P | N | T0,
    P | N | C,
    P | N | C | T0,
    P | N | T0 | T1,
    P | N | C | T0 | T1,
    P | N | T0 | T1 | T2,
    P | C | T0,
    P | N | C | T0 | T1 | T2,
    MI | P | N | T0,
    P | C,
    P,
};

constexpr u32 gs_vu1_layout_table[GS_VU1_KINDS][GS_VU1_COLUMNS] = {
    {A, B, B, A, B, B, B, B, A, B, A, A, A}, {A, A, B, A, B, B, B, B, A, B, A, A, A},
    {A, A, B, A, B, B, B, B, A, B, A, A, A}, {A, B, B, A, B, B, B, B, A, B, A, A, A},
    {A, A, B, A, B, A, A, A, A, A, A, A, A}, {A, A, B, A, B, A, A, A, A, A, A, A, A},
};

namespace {

constexpr gs_vu1_block make_block(u32 row, u32 column) {
    u32 id = vu1_program_id(row, gs_vu1_key_list[column]);
    // The NOP puts the MPG code in the last word of its quadword, so that the microcode after it
    // starts on the 64-bit boundary MPG needs.
    return {{dma_tag(DMA_TAG_CNT, 1), u64(VIF_NOP) | u64(vif_mpg(2, VU1_SETUP_ENTRY)) << 32},
            {VU1_PROGRAM_MAGIC | u64(id) << 32, 0},
            {dma_tag(DMA_TAG_RET, 0), 0}};
}

constexpr std::array<gs_vu1_block, GS_VU1_BLOCKS> make_blocks() {
    std::array<gs_vu1_block, GS_VU1_BLOCKS> blocks{};
    u32 index = 0;
    for (u32 r = 0; r < GS_VU1_ROWS; ++r) {
        for (u32 c = 0; c < GS_VU1_COLUMNS; ++c) {
            // The set bits, counted once per row, must give GS_VU1_BLOCKS: 2 x (13 + 6 + 6 + 9 + 2
            // + 13) = 98. More would index past the array and stop the compilation.
            if (has_program(r, c)) blocks[index++] = make_block(r, c);
        }
    }
    return blocks;
}

} // namespace

constexpr std::array<gs_vu1_block, GS_VU1_BLOCKS> gs_vu1_blocks = make_blocks();

namespace {

constexpr std::array<std::array<const gs_vu1_block*, GS_VU1_COLUMNS>, GS_VU1_ROWS> make_table() {
    std::array<std::array<const gs_vu1_block*, GS_VU1_COLUMNS>, GS_VU1_ROWS> table{};
    u32 index = 0;
    for (u32 r = 0; r < GS_VU1_ROWS; ++r) {
        for (u32 c = 0; c < GS_VU1_COLUMNS; ++c) {
            // The index has to advance exactly as in make_blocks, or a table entry would point at
            // another combination's program.
            if (has_program(r, c)) table[r][c] = &gs_vu1_blocks[index++];
        }
    }
    return table;
}

} // namespace

constexpr std::array<std::array<const gs_vu1_block*, GS_VU1_COLUMNS>, GS_VU1_ROWS>
    gs_vu1_program_table = make_table();

void GsSelectVu1Program() {
    u32 kind = gx->texgen_kind;
    u32 row = kind * 2 + ((gx->cull_bits & 3) != 0 ? 1 : 0);
    u32 mask = gx->vtx_attr_mask;
    if (mask != last_mask) {
        last_mask = mask;
        // A mask that is not in the key list is remembered as well: the column stays -1, so
        // repeats skip the search and still give null.
        last_column = -1;
        for (u32 c = 0; c < GS_VU1_COLUMNS; ++c) {
            if (gs_vu1_key_list[c] != mask) continue;
            last_column = s32(c);
            if (kind < GS_VU1_KINDS) gx->vu1_layout = gs_vu1_layout_table[kind][c];
            gx->vu1_column = c;
            break;
        }
    }
    const gs_vu1_block* program = nullptr;
    if (last_column >= 0 && row < GS_VU1_ROWS) program = gs_vu1_program_table[row][last_column];
    if (program != gx->vu1_program) {
        gx->vu1_program = program;
        gx->dirty |= GX_DIRTY_PROGRAM;
    }
}

bool gs_vu1_serves(u32 mask, u32 kind) {
    if (kind >= GS_VU1_KINDS) return false;
    for (u32 c = 0; c < GS_VU1_COLUMNS; ++c)
        if (gs_vu1_key_list[c] == mask) return has_program(kind * 2, c);
    return false;
}

void gs_vu1_forget_lookup() {
    last_mask = 0xffffffff;
    last_column = -1;
}
