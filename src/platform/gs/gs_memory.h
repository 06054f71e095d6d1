// The GS local memory: 4 MB in 8 KB pages of 32 blocks of 256 bytes, with the
// page, block and column arrangement of every pixel storage mode. Addresses are
// counted in storage elements of the mode (words, halfwords, bytes or nibbles)
// and wrap at the end of memory, as the hardware's do.
#pragma once
#include "platform/types.h"

constexpr u32 GS_VRAM_BYTES = 4u << 20;
constexpr u32 GS_VRAM_BLOCKS = GS_VRAM_BYTES / 256;
constexpr u32 GS_VRAM_PAGES = GS_VRAM_BYTES / 8192;

extern u8 gs_vram[GS_VRAM_BYTES];

// One page arrangement: a table of element offsets inside a page for every
// pixel of the page, row by row.
struct gs_layout {
    u8 log2_pw, log2_ph; // page size in pixels
    u8 log2_bw, log2_bh; // block size in pixels
    u8 log2_bits;        // element size: 5 words, 4 halfwords, 3 bytes, 2 nibbles
    const u16* table;    // [ph][pw]
};

// How a storage mode keeps its pixels: the arrangement, and which bits of the
// element are its own (PSMCT24 and PSMZ24 the low 24 bits, PSMT8H the top byte,
// PSMT4HL and PSMT4HH the nibbles of the top byte).
struct gs_psm_info {
    const gs_layout* layout;
    u8 bits;   // bits per pixel in a host transfer
    u8 shift;  // first bit inside the element
    u32 mask;  // pixel bits, before shifting
    bool is_z; // depth layout
};

// Null for codes that are not storage modes.
const gs_psm_info* gs_psm(u32 psm);

// Pages per row of a buffer whose width is bw x 64 pixels: never 0, and the
// 128-wide pages of the indexed modes round up.
inline u32 gs_pages_per_row(const gs_layout& l, u32 bw) {
    u32 ppr = (bw * 64 + (1u << l.log2_pw) - 1) >> l.log2_pw;
    return ppr ? ppr : 1;
}

// Element index of pixel (x, y) of a buffer at block bp, width bw.
inline u32 gs_elem_addr(const gs_layout& l, u32 bp, u32 bw, u32 x, u32 y) {
    u32 page = (y >> l.log2_ph) * gs_pages_per_row(l, bw) + (x >> l.log2_pw);
    u32 in_page =
        l.table[((y & ((1u << l.log2_ph) - 1)) << l.log2_pw) + (x & ((1u << l.log2_pw) - 1))];
    u32 total = GS_VRAM_BYTES * 8 >> l.log2_bits;
    return (((bp + page * 32) << (11 - l.log2_bits)) + in_page) & (total - 1);
}

// Element addresses along row y of a buffer at block bp with ppr pages per
// row: the row's table and page-row base worked out once.
struct gs_row_addr {
    const u16* table;
    u32 base, mask, pw_mask, log2_pw, page_shift, log2_bits;
    gs_row_addr(const gs_layout& l, u32 bp, u32 ppr, u32 y) {
        const u32 shift = 11 - l.log2_bits;
        table = l.table + ((y & ((1u << l.log2_ph) - 1)) << l.log2_pw);
        base = (bp + (y >> l.log2_ph) * ppr * 32) << shift;
        mask = (GS_VRAM_BYTES * 8 >> l.log2_bits) - 1;
        pw_mask = (1u << l.log2_pw) - 1;
        log2_pw = l.log2_pw;
        page_shift = 5 + shift;
        log2_bits = l.log2_bits;
    }
    u32 at(u32 x) const { return (base + ((x >> log2_pw) << page_shift) + table[x & pw_mask]) & mask; }
};

inline u32 gs_load_elem(u32 log2_bits, u32 e) {
    switch (log2_bits) {
    case 5: return reinterpret_cast<const u32*>(gs_vram)[e];
    case 4: return reinterpret_cast<const u16*>(gs_vram)[e];
    case 3: return gs_vram[e];
    default: return (gs_vram[e >> 1] >> ((e & 1) * 4)) & 15;
    }
}
inline void gs_store_elem(u32 log2_bits, u32 e, u32 v) {
    switch (log2_bits) {
    case 5: reinterpret_cast<u32*>(gs_vram)[e] = v; break;
    case 4: reinterpret_cast<u16*>(gs_vram)[e] = u16(v); break;
    case 3: gs_vram[e] = u8(v); break;
    default: {
        u8& b = gs_vram[e >> 1];
        u32 s = (e & 1) * 4;
        b = u8((b & ~(15u << s)) | ((v & 15) << s));
    }
    }
}

// A pixel's value in its mode (24 bits for PSMCT24, an index for PSMT8H ...),
// and its store, which leaves the element's other bits alone. Plain memory
// access: with drawing threads (gs_set_draw_threads) or lazy drawing, only
// once a transfer, gs_read_buffer or the display read-out has waited for
// what is queued.
u32 gs_read_pixel(u32 psm, u32 bp, u32 bw, u32 x, u32 y);
void gs_write_pixel(u32 psm, u32 bp, u32 bw, u32 x, u32 y, u32 v);

// The block (256 bytes) that holds element e.
inline u32 gs_elem_block(u32 log2_bits, u32 e) {
    return e >> (11 - log2_bits);
}

// Marks of what was written where, so that decoded textures know when to go
// stale: a clock that ticks at every write batch and every decode, and each
// block's and each page's last tick (the page marks are the cheap first look).
extern u64 gs_write_clock;
extern u64 gs_page_written[GS_VRAM_PAGES];
extern u64 gs_block_written[GS_VRAM_BLOCKS];
// Each page's last tick of a write that may have changed the top byte of its
// 32-bit words: every write but those of the 24-bit formats, which keep it.
extern u64 gs_page_top_written[GS_VRAM_PAGES];
// A rectangle of whole pages of a buffer at block bp (on a page), ppr pages
// per row: visit(page) for each of its pages, whose 32 blocks all lie in it,
// and true; false, and no visit, when it is not made of whole pages.
template <class F>
bool gs_for_whole_pages(const gs_layout& l, u32 bp, u32 ppr, u32 x0, u32 y0, u32 x1, u32 y1,
                        F&& visit) {
    const u32 pw = (1u << l.log2_pw) - 1, ph = (1u << l.log2_ph) - 1;
    if ((bp & 31) || ((x0 | x1) & pw) || ((y0 | y1) & ph) || x0 >= x1 || y0 >= y1) return false;
    for (u32 py = y0 >> l.log2_ph; py < y1 >> l.log2_ph; py++)
        for (u32 px = x0 >> l.log2_pw; px < x1 >> l.log2_pw; px++)
            visit(((bp >> 5) + py * ppr + px) & (GS_VRAM_PAGES - 1));
    return true;
}

// Marks every block (and page) that a rectangle of a buffer touches.
void gs_mark_rect(u32 psm, u32 bp, u32 bw, u32 x0, u32 y0, u32 x1, u32 y1);
