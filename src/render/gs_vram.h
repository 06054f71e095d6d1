// The block allocator of the GS's 4 MB of video memory. VRAM is 16384 blocks
// of 256 bytes; an allocation is a run of blocks with a use mask that says
// which bits of each 32-bit word it occupies, so that 4-bit and 8-bit
// textures stored in the top bits of words (PSMT4HL, PSMT4HH, PSMT8H) can
// share the blocks of a 24-bit buffer whose top byte is unused. Runs are
// handed out from the top of memory downwards.
#pragma once
#include "platform/types.h"

constexpr u32 GS_VRAM_BLOCK_COUNT = 16384;
constexpr u16 GS_VRAM_NONE = 0xffff;

// Use masks: which bits of every word of a run are taken.
enum : u16 {
    VRAM_USE_FREE = 0,
    VRAM_USE_LOW24 = 1, // 24-bit colour or depth
    VRAM_USE_4HL = 2,   // bits 24-27
    VRAM_USE_4HH = 4,   // bits 28-31
    VRAM_USE_8H = 6,    // bits 24-31
    VRAM_USE_FULL = 7,
    VRAM_INNER = 0x8000, // a block inside a run, not its first
};

// One node per block. The run fields are meaningful at a run's first
// block; `start` points from a run's other blocks (and always from its last)
// back to the first.
struct gs_vram_block {
    u16 mask;
    s16 length;
    u16 prev_free;
    u16 next_free;
    u16 start;
};

struct gs_vram_alloc {
    gs_vram_block block[GS_VRAM_BLOCK_COUNT];
    // Runs that are completely free or partly used, newest first.
    u16 free_head;
};

// The one allocator of the video memory.
extern gs_vram_alloc gs_vram_allocator;

// Puts the allocator into a defined empty state (before any set-up).
void GsVramConstruct(gs_vram_alloc* alloc);
// One free run over all of VRAM.
void GsVramInit(gs_vram_alloc* alloc);

// The use mask of a GS pixel format (0 for formats the allocator does not
// place).
u16 gs_vram_use_mask(u32 psm);

// Blocks a w x h image of a format takes, and the padded size (w_out,
// h_out, may be null) it is padded to: small images become squares of whole
// GS blocks, larger ones whole pages. The count covers every block the
// image's pixels reach in the format's block arrangement.
u32 GsPsmBlockSize(u32 psm, u32 w, u32 h, u32* w_out, u32* h_out);

// The alignment (as a mask of block-number bits that must be 0) of a run of
// blocks: the power of two that holds it, at most one page, so that an
// image's block numbers never carry into its base's.
u32 gs_vram_align_mask(u32 blocks);

// The first block of a new run for an image, or -1 when nothing fits.
// Page alignment is for images the GS draws into.
s32 GsVramAllocImage(gs_vram_alloc* alloc, u32 psm, u32 w, u32 h, u32* w_out, u32* h_out,
                     bool page_aligned);
// The same for a raw count of blocks.
s32 GsVramAllocBlocks(gs_vram_alloc* alloc, u32 psm, u32 blocks);
// Gives back the bits of mask of the run that holds block start.
void GsVramFree(gs_vram_alloc* alloc, u32 start, u16 mask);
