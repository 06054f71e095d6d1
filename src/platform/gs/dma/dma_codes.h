// The words that DMA packets for VIF1 are made of: source-chain DMA tags and
// VIF codes (GIF tags come with the GS registers, platform/gs/gs_regs.h).
// The game's packet writers build their quadwords from these and the DMA
// walker and VIF1 read them back with the same names.
#pragma once
#include "platform/types.h"

// --- DMA tags (low 64 bits of a tag quadword; the high 64 bits carry two
// VIF codes, sent to VIF1 ahead of the tag's data) ---------------------------

enum : u32 {
    DMA_TAG_REFE = 0,
    DMA_TAG_CNT = 1,
    DMA_TAG_NEXT = 2,
    DMA_TAG_REF = 3,
    DMA_TAG_REFS = 4,
    DMA_TAG_CALL = 5,
    DMA_TAG_RET = 6,
    DMA_TAG_END = 7,
};

constexpr u64 dma_tag(u32 id, u32 qwc, u32 addr = 0) {
    return u64(qwc & 0xffff) | u64(id & 7) << 28 | u64(addr) << 32;
}
constexpr u64 DMA_END_TAG = 0x70000000;

// --- VIF1 codes ---------------------------------------------------------------

constexpr u32 VIF_NOP = 0x00000000;
constexpr u32 VIF_FLUSHE = 0x10000000;
constexpr u32 VIF_FLUSH = 0x11000000;
constexpr u32 VIF_FLUSHA = 0x13000000;

constexpr u32 vif_stcycl(u32 cycle, u32 write) {
    return 0x01000000 | (write & 0xff) << 8 | (cycle & 0xff);
}
constexpr u32 vif_offset(u32 offset) {
    return 0x02000000 | (offset & 0x3ff);
}
constexpr u32 vif_base(u32 base) {
    return 0x03000000 | (base & 0x3ff);
}
constexpr u32 vif_itop(u32 itop) {
    return 0x04000000 | (itop & 0x3ff);
}
constexpr u32 vif_mskpath3(bool masked) {
    return 0x06000000 | (masked ? 0x8000u : 0u);
}
// Start the microprogram at an instruction address (in 64-bit instructions).
constexpr u32 vif_mscal(u32 addr) {
    return 0x14000000 | (addr & 0xffff);
}
constexpr u32 VIF_MSCNT = 0x17000000;
// Upload of num 64-bit instructions (0 = 256) to an instruction address.
constexpr u32 vif_mpg(u32 num, u32 addr) {
    return 0x4a000000 | (num & 0xff) << 16 | (addr & 0xffff);
}
// qwc quadwords of GIF packets for path 2 (0 = 65536).
constexpr u32 vif_direct(u32 qwc) {
    return 0x50000000 | (qwc & 0xffff);
}
constexpr u32 vif_directhl(u32 qwc) {
    return 0x51000000 | (qwc & 0xffff);
}

// Unpack element formats: vector count in the high two bits, element width
// in the low two.
enum : u32 {
    VIF_S_32 = 0x0,
    VIF_S_16 = 0x1,
    VIF_S_8 = 0x2,
    VIF_V2_32 = 0x4,
    VIF_V2_16 = 0x5,
    VIF_V2_8 = 0x6,
    VIF_V3_32 = 0x8,
    VIF_V3_16 = 0x9,
    VIF_V3_8 = 0xa,
    VIF_V4_32 = 0xc,
    VIF_V4_16 = 0xd,
    VIF_V4_8 = 0xe,
    VIF_V4_5 = 0xf,
};
// Unpack address flags: zero-extend 8- and 16-bit elements, and add the
// double-buffer base of the microprogram's input area.
constexpr u32 VIF_UNPACK_UNSIGNED = 0x4000;
constexpr u32 VIF_UNPACK_TOPS = 0x8000;

constexpr u32 vif_unpack(u32 format, u32 num, u32 addr, u32 flags = 0) {
    return (0x60u | format) << 24 | (num & 0xff) << 16 | (addr & 0x3ff) | flags;
}

// Bytes that one unpacked vector takes in the VIF stream.
constexpr u32 vif_unpack_vector_bytes(u32 format) {
    if (format == VIF_V4_5) return 2;
    u32 elements = (format >> 2) + 1;
    u32 width = 4 >> (format & 3);
    return elements * width;
}
