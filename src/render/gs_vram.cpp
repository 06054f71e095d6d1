#include "render/gs_vram.h"

#include "platform/gs/gs_regs.h"

#include <algorithm>
#include <bit>

gs_vram_alloc gs_vram_allocator;

namespace {

// Zero-initialised memory is not yet an empty allocator (its free list would
// start at block 0), so the instance is put in order before main runs.
const bool gs_vram_constructed = (GsVramConstruct(&gs_vram_allocator), true);

constexpr u32 PAGE_BLOCKS = 32;

u16 run_mask(const gs_vram_block& b) {
    return b.mask & VRAM_USE_FULL;
}
u32 run_length(const gs_vram_block& b) {
    return u32(u16(b.length));
}

// The first block of the run that holds block i.
u32 run_of(const gs_vram_alloc* a, u32 i) {
    return a->block[i].mask & VRAM_INNER ? a->block[i].start : i;
}

void list_push(gs_vram_alloc* a, u32 run) {
    gs_vram_block& b = a->block[run];
    b.prev_free = GS_VRAM_NONE;
    b.next_free = a->free_head;
    if (a->free_head != GS_VRAM_NONE) a->block[a->free_head].prev_free = u16(run);
    a->free_head = u16(run);
}

void list_unlink(gs_vram_alloc* a, u32 run) {
    gs_vram_block& b = a->block[run];
    if (b.prev_free != GS_VRAM_NONE) {
        a->block[b.prev_free].next_free = b.next_free;
    } else {
        a->free_head = b.next_free;
    }
    if (b.next_free != GS_VRAM_NONE) a->block[b.next_free].prev_free = b.prev_free;
    b.prev_free = b.next_free = GS_VRAM_NONE;
}

// Makes [start, start + length) a run: its head, and its last block pointing
// back to it. Blocks in between keep whatever start they had; only
// allocated runs (set_inner) need theirs, since a free run is only ever
// entered at its head or its last block.
void set_run(gs_vram_alloc* a, u32 start, u32 length, u16 mask) {
    gs_vram_block& head = a->block[start];
    head.mask = mask;
    head.length = s16(length);
    head.start = u16(start);
    a->block[start + length - 1].start = u16(start);
}

void set_inner(gs_vram_alloc* a, u32 from, u32 to, u32 start) {
    for (u32 i = from; i < to; ++i) {
        a->block[i].mask = VRAM_INNER;
        a->block[i].start = u16(start);
    }
}

// Takes [at, at + blocks) from the free or partly used run `run`.
void mark_used(gs_vram_alloc* a, u32 run, u32 at, u32 blocks, u16 mask) {
    gs_vram_block& r = a->block[run];
    if (run_mask(r) != VRAM_USE_FREE) {
        // A partly used run takes the new bits over its whole length.
        r.mask |= mask;
        if (run_mask(r) == VRAM_USE_FULL) list_unlink(a, run);
        return;
    }
    u32 end = run + run_length(r);
    if (at == run) {
        list_unlink(a, run);
    } else {
        set_run(a, run, at - run, VRAM_USE_FREE);
    }
    set_run(a, at, blocks, mask);
    set_inner(a, at + 1, at + blocks, at);
    if (at + blocks < end) {
        u32 above = at + blocks;
        set_run(a, above, end - above, VRAM_USE_FREE);
        list_push(a, above);
    }
    if (mask != VRAM_USE_FULL) list_push(a, at);
}

s32 alloc_run(gs_vram_alloc* a, u32 blocks, u16 mask, u32 align) {
    if (blocks == 0 || blocks > GS_VRAM_BLOCK_COUNT || mask == VRAM_USE_FREE) return -1;
    // 8-bit and 4-bit high formats only fill the top bits of a 24-bit buffer.
    bool high_bits_only = (mask & VRAM_USE_LOW24) == 0 && mask != VRAM_USE_FREE;
    for (u32 run = a->free_head; run != GS_VRAM_NONE; run = a->block[run].next_free) {
        const gs_vram_block& r = a->block[run];
        u32 len = run_length(r);
        u16 used = run_mask(r);
        if (len < blocks || (used & mask) != 0) continue;
        if (high_bits_only && used == VRAM_USE_FREE) continue;
        u32 at = run + len - blocks;
        if ((at & align) != 0) {
            if (used != VRAM_USE_FREE || (at & ~align) < run) continue;
            at &= ~align;
        }
        mark_used(a, run, at, blocks, mask);
        return s32(at);
    }
    return -1;
}

// Block numbers inside a page, row by row of blocks: 8 x 4 blocks for the
// 32-bit and 8-bit formats, 4 x 8 for the 16-bit and 4-bit ones.
const u8 blocks_8x4[32] = {0, 1, 4,  5,  16, 17, 20, 21, 2,  3,  6,  7,  18, 19, 22, 23,
                           8, 9, 12, 13, 24, 25, 28, 29, 10, 11, 14, 15, 26, 27, 30, 31};
const u8 blocks_4x8[32] = {0,  2,  8,  10, 1,  3,  9,  11, 4,  6,  12, 14, 5,  7,  13, 15,
                           16, 18, 24, 26, 17, 19, 25, 27, 20, 22, 28, 30, 21, 23, 29, 31};
const u8 blocks_4x8s[32] = {0, 2, 16, 18, 1, 3, 17, 19, 8,  10, 24, 26, 9,  11, 25, 27,
                            4, 6, 20, 22, 5, 7, 21, 23, 12, 14, 28, 30, 13, 15, 29, 31};
// Depth pages number their blocks with the page halves exchanged.
constexpr u32 DEPTH_BLOCK_XOR = 24;

// Page and block sizes, in pixels, and block numbering of a format.
struct psm_class {
    u32 bits, page_w, page_h, block_w, block_h;
    const u8* blocks;
    u32 block_xor;
};

psm_class class_of(u32 psm) {
    switch (psm) {
    case GS_PSMCT16:
        return {16, 64, 64, 16, 8, blocks_4x8, 0};
    case GS_PSMCT16S:
        return {16, 64, 64, 16, 8, blocks_4x8s, 0};
    case GS_PSMZ16:
        return {16, 64, 64, 16, 8, blocks_4x8, DEPTH_BLOCK_XOR};
    case GS_PSMZ16S:
        return {16, 64, 64, 16, 8, blocks_4x8s, DEPTH_BLOCK_XOR};
    case GS_PSMT8:
        return {8, 128, 64, 16, 16, blocks_8x4, 0};
    case GS_PSMT4:
        return {4, 128, 128, 32, 16, blocks_4x8, 0};
    case GS_PSMZ32:
    case GS_PSMZ24:
        return {32, 64, 32, 8, 8, blocks_8x4, DEPTH_BLOCK_XOR};
    default:
        return {32, 64, 32, 8, 8, blocks_8x4, 0};
    }
}

// Blocks from an image's base up to the last block its pixels touch, laid
// out with the row width its upload uses (whole 64-pixel units). Within one
// page that is the highest block number of the blocks it covers; an image
// over several pages takes every page of its rows.
u32 covered_blocks(const psm_class& c, u32 w, u32 h) {
    w = std::max(w, 1u);
    h = std::max(h, 1u);
    if (w > c.page_w || h > c.page_h) {
        u32 row_w = (w + 63) / 64 * 64;
        u32 pages_per_row = (row_w + c.page_w - 1) / c.page_w;
        u32 page_rows = (h + c.page_h - 1) / c.page_h;
        return u32(std::min<u64>(u64(pages_per_row) * page_rows * PAGE_BLOCKS, ~0u));
    }
    const u32 cols = c.page_w / c.block_w;
    u32 last = 0;
    for (u32 by = 0; by < (h + c.block_h - 1) / c.block_h; ++by)
        for (u32 bx = 0; bx < (w + c.block_w - 1) / c.block_w; ++bx)
            last = std::max(last, u32(c.blocks[by * cols + bx]) ^ c.block_xor);
    return last + 1;
}

} // namespace

void GsVramConstruct(gs_vram_alloc* alloc) {
    for (gs_vram_block& b : alloc->block)
        b = {VRAM_INNER, 0, GS_VRAM_NONE, GS_VRAM_NONE, 0};
    alloc->free_head = GS_VRAM_NONE;
}

void GsVramInit(gs_vram_alloc* alloc) {
    GsVramConstruct(alloc);
    set_run(alloc, 0, GS_VRAM_BLOCK_COUNT, VRAM_USE_FREE);
    list_push(alloc, 0);
}

u16 gs_vram_use_mask(u32 psm) {
    switch (psm) {
    case GS_PSMCT32:
    case GS_PSMCT16:
    case GS_PSMCT16S:
    case GS_PSMT8:
    case GS_PSMT4:
    case GS_PSMZ32:
        return VRAM_USE_FULL;
    case GS_PSMCT24:
    case GS_PSMZ24:
        return VRAM_USE_LOW24;
    case GS_PSMT8H:
        return VRAM_USE_8H;
    case GS_PSMT4HL:
        return VRAM_USE_4HL;
    case GS_PSMT4HH:
        return VRAM_USE_4HH;
    default:
        return VRAM_USE_FREE;
    }
}

u32 GsPsmBlockSize(u32 psm, u32 w, u32 h, u32* w_out, u32* h_out) {
    const psm_class c = class_of(psm);
    u32 W, H;
    if (w < c.page_w && h <= c.page_h) {
        // Within one page the GS numbers blocks so that a square of blocks
        // is a contiguous range; a strip of blocks is not.
        W = std::max(w, c.block_w);
        H = std::max(h, c.block_h);
        if (W != c.block_w || H != c.block_h) W = H = std::max(W, H);
    } else {
        W = std::max(w, c.page_w);
        H = std::max(h, c.page_h);
    }
    if (W > 64) W = (W + 63) / 64 * 64;
    if (w_out) *w_out = W;
    if (h_out) *h_out = H;
    // The padded square or page is exact for sides that are powers of two;
    // other sides can reach blocks beyond it (a 3 x 3 square of blocks spans
    // 13 block numbers), and the image owns every block up to its last.
    u64 padded = u64(c.bits / 4) * W * H / 512;
    return u32(std::max<u64>(padded, covered_blocks(c, w, h)));
}

u32 gs_vram_align_mask(u32 blocks) {
    if (blocks >= PAGE_BLOCKS) return PAGE_BLOCKS - 1;
    return std::bit_ceil(std::max(blocks, 1u)) - 1;
}

s32 GsVramAllocImage(gs_vram_alloc* alloc, u32 psm, u32 w, u32 h, u32* w_out, u32* h_out,
                     bool page_aligned) {
    u32 blocks = GsPsmBlockSize(psm, w, h, w_out, h_out);
    u32 align = page_aligned ? PAGE_BLOCKS - 1 : gs_vram_align_mask(blocks);
    return alloc_run(alloc, blocks, gs_vram_use_mask(psm), align);
}

s32 GsVramAllocBlocks(gs_vram_alloc* alloc, u32 psm, u32 blocks) {
    return alloc_run(alloc, blocks, gs_vram_use_mask(psm), gs_vram_align_mask(blocks));
}

void GsVramFree(gs_vram_alloc* alloc, u32 start, u16 mask) {
    if (start >= GS_VRAM_BLOCK_COUNT) return;
    u32 run = run_of(alloc, start);
    gs_vram_block& r = alloc->block[run];
    u16 before = run_mask(r);
    if (before == VRAM_USE_FREE) return;
    r.mask = u16(before & ~mask);
    u16 after = run_mask(r);
    bool was_listed = before != VRAM_USE_FULL;
    if (after != VRAM_USE_FREE) {
        if (!was_listed) list_push(alloc, run);
        return;
    }
    u32 len = run_length(r);
    u32 end = run + len;
    if (end < GS_VRAM_BLOCK_COUNT) {
        gs_vram_block& up = alloc->block[end];
        if (run_mask(up) == VRAM_USE_FREE) {
            list_unlink(alloc, end);
            up.mask = VRAM_INNER;
            len += run_length(up);
            end = run + len;
        }
    }
    if (run > 0) {
        u32 below = run_of(alloc, run - 1);
        if (run_mask(alloc->block[below]) == VRAM_USE_FREE) {
            if (was_listed) list_unlink(alloc, run);
            alloc->block[run].mask = VRAM_INNER;
            set_run(alloc, below, end - below, VRAM_USE_FREE);
            return;
        }
    }
    set_run(alloc, run, len, VRAM_USE_FREE);
    if (!was_listed) list_push(alloc, run);
}
