#include "platform/gs/gs_memory.h"

#include "platform/gs/gs_regs.h"

#include <algorithm>

alignas(64) u8 gs_vram[GS_VRAM_BYTES];
u64 gs_write_clock = 1;
u64 gs_page_written[GS_VRAM_PAGES];
u64 gs_block_written[GS_VRAM_BLOCKS];
u64 gs_page_top_written[GS_VRAM_PAGES];

namespace {

// Block numbers inside a page, row by row.
const u8 blocks_32[4][8] = {{0, 1, 4, 5, 16, 17, 20, 21},
                            {2, 3, 6, 7, 18, 19, 22, 23},
                            {8, 9, 12, 13, 24, 25, 28, 29},
                            {10, 11, 14, 15, 26, 27, 30, 31}};
const u8 blocks_16[8][4] = {{0, 2, 8, 10},    {1, 3, 9, 11},    {4, 6, 12, 14},
                            {5, 7, 13, 15},   {16, 18, 24, 26}, {17, 19, 25, 27},
                            {20, 22, 28, 30}, {21, 23, 29, 31}};
const u8 blocks_16s[8][4] = {{0, 2, 16, 18},   {1, 3, 17, 19},   {8, 10, 24, 26},
                             {9, 11, 25, 27},  {4, 6, 20, 22},   {5, 7, 21, 23},
                             {12, 14, 28, 30}, {13, 15, 29, 31}};
// The depth layouts use the colour ones with the page halves exchanged.
constexpr u32 depth_block_xor = 24;

// Word of a 32-bit column (8 x 2 pixels) that holds pixel (x, y).
u32 column_word(u32 x, u32 y) { return (x & 1) | (y & 1) << 1 | (x >> 1) << 2; }

u16 table_ct32[32 * 64], table_z32[32 * 64];
u16 table_ct16[64 * 64], table_ct16s[64 * 64], table_z16[64 * 64], table_z16s[64 * 64];
u16 table_t8[64 * 128], table_t4[128 * 128];

void build_32(u16* t, u32 xor_blocks) {
    for (u32 y = 0; y < 32; y++)
        for (u32 x = 0; x < 64; x++) {
            u32 b = blocks_32[y >> 3][x >> 3] ^ xor_blocks;
            u32 col = (y & 7) >> 1;
            t[y * 64 + x] = u16(b * 64 + col * 16 + column_word(x & 7, y & 1));
        }
}

// The left half of a 16-bit column shares words with the 32-bit column's
// pixels at the same place (low halves), the right half takes the high halves.
void build_16(u16* t, const u8 (&blocks)[8][4], u32 xor_blocks) {
    for (u32 y = 0; y < 64; y++)
        for (u32 x = 0; x < 64; x++) {
            u32 b = blocks[y >> 3][x >> 4] ^ xor_blocks;
            u32 xb = x & 15, col = (y & 7) >> 1;
            t[y * 64 + x] = u16(b * 128 + col * 32 + column_word(xb & 7, y & 1) * 2 + (xb >> 3));
        }
}

// Indexed columns (16 x 4 bytes, 32 x 4 nibbles) over the 8 x 2 words of a
// 32-bit column: row pairs alternate between the low and high element of each
// byte pair, and every other row pair is turned by half a column (4 words).
u32 indexed_word(u32 xb, u32 yy, u32 col) {
    u32 turn = ((yy >> 1) ^ (col & 1)) ? 4 : 0;
    return column_word(((xb & 7) + turn) & 7, yy & 1);
}

void build_t8() {
    for (u32 y = 0; y < 64; y++)
        for (u32 x = 0; x < 128; x++) {
            u32 b = blocks_32[y >> 4][x >> 4];
            u32 xb = x & 15, yb = y & 15, col = yb >> 2, yy = yb & 3;
            u32 byte = (yy >> 1) + ((xb >> 3) & 1) * 2;
            table_t8[y * 128 + x] = u16(b * 256 + col * 64 + indexed_word(xb, yy, col) * 4 + byte);
        }
}

// Each group of 8 pixels of a row takes the next even nibble of the same
// words (0, 2, 4, 6); the second row pair the odd nibbles.
void build_t4() {
    for (u32 y = 0; y < 128; y++)
        for (u32 x = 0; x < 128; x++) {
            u32 b = blocks_16[y >> 4][x >> 5];
            u32 xb = x & 31, yb = y & 15, col = yb >> 2, yy = yb & 3;
            u32 nib = (yy >> 1) + (xb >> 3) * 2;
            table_t4[y * 128 + x] =
                u16(b * 512 + col * 128 + indexed_word(xb, yy, col) * 8 + nib);
        }
}

struct tables_init {
    tables_init() {
        build_32(table_ct32, 0);
        build_32(table_z32, depth_block_xor);
        build_16(table_ct16, blocks_16, 0);
        build_16(table_ct16s, blocks_16s, 0);
        build_16(table_z16, blocks_16, depth_block_xor);
        build_16(table_z16s, blocks_16s, depth_block_xor);
        build_t8();
        build_t4();
    }
} tables_init_once;

const gs_layout layout_ct32 = {6, 5, 3, 3, 5, table_ct32};
const gs_layout layout_z32 = {6, 5, 3, 3, 5, table_z32};
const gs_layout layout_ct16 = {6, 6, 4, 3, 4, table_ct16};
const gs_layout layout_ct16s = {6, 6, 4, 3, 4, table_ct16s};
const gs_layout layout_z16 = {6, 6, 4, 3, 4, table_z16};
const gs_layout layout_z16s = {6, 6, 4, 3, 4, table_z16s};
const gs_layout layout_t8 = {7, 6, 4, 4, 3, table_t8};
const gs_layout layout_t4 = {7, 7, 5, 4, 2, table_t4};

const gs_psm_info psm_ct32 = {&layout_ct32, 32, 0, 0xffffffff, false};
const gs_psm_info psm_ct24 = {&layout_ct32, 24, 0, 0xffffff, false};
const gs_psm_info psm_ct16 = {&layout_ct16, 16, 0, 0xffff, false};
const gs_psm_info psm_ct16s = {&layout_ct16s, 16, 0, 0xffff, false};
const gs_psm_info psm_t8 = {&layout_t8, 8, 0, 0xff, false};
const gs_psm_info psm_t4 = {&layout_t4, 4, 0, 0xf, false};
const gs_psm_info psm_t8h = {&layout_ct32, 8, 24, 0xff, false};
const gs_psm_info psm_t4hl = {&layout_ct32, 4, 24, 0xf, false};
const gs_psm_info psm_t4hh = {&layout_ct32, 4, 28, 0xf, false};
const gs_psm_info psm_z32 = {&layout_z32, 32, 0, 0xffffffff, true};
const gs_psm_info psm_z24 = {&layout_z32, 24, 0, 0xffffff, true};
const gs_psm_info psm_z16 = {&layout_z16, 16, 0, 0xffff, true};
const gs_psm_info psm_z16s = {&layout_z16s, 16, 0, 0xffff, true};

} // namespace

const gs_psm_info* gs_psm(u32 psm) {
    switch (psm) {
    case GS_PSMCT32: return &psm_ct32;
    case GS_PSMCT24: return &psm_ct24;
    case GS_PSMCT16: return &psm_ct16;
    case GS_PSMCT16S: return &psm_ct16s;
    case GS_PSMT8: return &psm_t8;
    case GS_PSMT4: return &psm_t4;
    case GS_PSMT8H: return &psm_t8h;
    case GS_PSMT4HL: return &psm_t4hl;
    case GS_PSMT4HH: return &psm_t4hh;
    case GS_PSMZ32: return &psm_z32;
    case GS_PSMZ24: return &psm_z24;
    case GS_PSMZ16: return &psm_z16;
    case GS_PSMZ16S: return &psm_z16s;
    default: return nullptr;
    }
}

u32 gs_read_pixel(u32 psm, u32 bp, u32 bw, u32 x, u32 y) {
    const gs_psm_info* p = gs_psm(psm);
    if (!p) return 0;
    const gs_layout& l = *p->layout;
    return (gs_load_elem(l.log2_bits, gs_elem_addr(l, bp, bw, x, y)) >> p->shift) & p->mask;
}

void gs_write_pixel(u32 psm, u32 bp, u32 bw, u32 x, u32 y, u32 v) {
    const gs_psm_info* p = gs_psm(psm);
    if (!p) return;
    const gs_layout& l = *p->layout;
    u32 e = gs_elem_addr(l, bp, bw, x, y);
    if (p->mask == 0xffffffff || l.log2_bits < 5) {
        gs_store_elem(l.log2_bits, e, v);
        return;
    }
    u32 old = gs_load_elem(5, e);
    u32 m = p->mask << p->shift;
    gs_store_elem(5, e, (old & ~m) | ((v << p->shift) & m));
}

namespace {

// The marks of a buffer of 32-bit words (pages of 64 x 32 pixels in blocks
// of 8 x 8), what every primitive drawn to a 32-bit frame or depth buffer
// makes: the block's place in its page read off the layout's table at the
// block's first pixel, with the shifts known. A buffer that starts on a
// page has its page marks made once per page and row of blocks.
void mark_rect_32(const gs_layout& l, u32 bp, u32 ppr, u32 x0, u32 y0, u32 x1, u32 y1, u64 stamp,
                  bool top) {
    const u32 bx0 = x0 >> 3, bx1 = (x1 - 1) >> 3;
    const bool whole_pages = (bp & 31) == 0;
    for (u32 by = y0 >> 3; by <= (y1 - 1) >> 3; by++) {
        const u16* const table = l.table + ((by & 3) << 9);
        const u32 row_base = bp + (by >> 2) * ppr * 32;
        for (u32 bx = bx0; bx <= bx1;) {
            const u32 page_base = row_base + (bx >> 3) * 32;
            const u32 end = std::min(bx1, bx | 7);
            if (whole_pages) {
                const u32 page = (page_base & (GS_VRAM_BLOCKS - 1)) >> 5;
                gs_page_written[page] = stamp;
                if (top) gs_page_top_written[page] = stamp;
                for (; bx <= end; bx++)
                    gs_block_written[(page_base + (table[(bx & 7) << 3] >> 6)) &
                                     (GS_VRAM_BLOCKS - 1)] = stamp;
                continue;
            }
            for (; bx <= end; bx++) {
                const u32 block = (page_base + (table[(bx & 7) << 3] >> 6)) & (GS_VRAM_BLOCKS - 1);
                gs_block_written[block] = stamp;
                gs_page_written[block >> 5] = stamp;
                if (top) gs_page_top_written[block >> 5] = stamp;
            }
        }
    }
}

} // namespace

void gs_mark_rect(u32 psm, u32 bp, u32 bw, u32 x0, u32 y0, u32 x1, u32 y1) {
    const gs_psm_info* p = gs_psm(psm);
    if (!p || x1 <= x0 || y1 <= y0) return;
    const gs_layout& l = *p->layout;
    const u64 stamp = ++gs_write_clock;
    const u32 ppr = gs_pages_per_row(l, bw);
    const bool top = !(p->mask == 0xffffff && p->shift == 0 && l.log2_bits == 5);
    // Whole pages (clears, display copies): their blocks in a row.
    if (gs_for_whole_pages(l, bp, ppr, x0, y0, x1, y1, [&](u32 page) {
            gs_page_written[page] = stamp;
            if (top) gs_page_top_written[page] = stamp;
            std::fill_n(gs_block_written + page * 32, 32, stamp);
        }))
        return;
    if (l.log2_bits == 5 && l.log2_pw == 6 && l.log2_ph == 5 && l.log2_bw == 3 && l.log2_bh == 3) {
        mark_rect_32(l, bp, ppr, x0, y0, x1, y1, stamp, top);
        return;
    }
    for (u32 by = y0 >> l.log2_bh; by <= (y1 - 1) >> l.log2_bh; by++) {
        const gs_row_addr row(l, bp, ppr, by << l.log2_bh);
        for (u32 bx = x0 >> l.log2_bw; bx <= (x1 - 1) >> l.log2_bw; bx++) {
            const u32 block = gs_elem_block(l.log2_bits, row.at(bx << l.log2_bw));
            gs_block_written[block] = stamp;
            gs_page_written[block >> 5] = stamp;
            if (top) gs_page_top_written[block >> 5] = stamp;
        }
    }
}
