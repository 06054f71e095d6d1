// Flat rectangles of buffers whose elements are 32-bit words (32-bit frames,
// 24- and 32-bit depth): the whole 8 x 8 blocks inside the rectangle are 256
// contiguous bytes each and are filled as such; the rows and columns round
// them pixel by pixel.
#include "platform/gs/gs_draw.h"

#include <emmintrin.h>

namespace {

u32* const vram32 = reinterpret_cast<u32*>(gs_vram);

// Blocks seen to hold one value in every word: the block's write stamp when
// it was seen so (0: never), and the value. A block stays so while its
// stamp is unchanged. A fill leaves its own token (top bit set, which no
// stamp has) until the writes are marked and it is settled.
u64 uniform_at[GS_VRAM_BLOCKS];
u32 uniform_value[GS_VRAM_BLOCKS];
u64 fill_tokens;

bool known_uniform(u32 block) {
    return uniform_at[block] != 0 && uniform_at[block] == gs_block_written[block];
}

// Blocks whose words were seen to share one top byte: 1 + the top-byte
// stamp of the block's page then (0: never) above the byte. Writes of the
// 24-bit formats keep it, so a 24-bit depth buffer's blocks stay so while
// it is drawn and filled.
u64 top_seen[GS_VRAM_BLOCKS];

bool known_top(u32 block) {
    return top_seen[block] >> 8 == gs_page_top_written[block >> 5] + 1;
}

void fill_pixel(const gs_row_addr& row, s32 x, u32 value, u32 keep) {
    u32& w = vram32[row.at(u32(x))];
    w = value | (w & keep);
}

// Eight pixels of a row from a multiple of 8 lie at the words of one block
// column, two neighbours per 8 bytes.
void fill_row(const gs_row_addr& row, s32 x0, s32 x1, u32 value, u32 keep) {
    s32 x = x0;
    for (; x < x1 && (x & 7); x++)
        fill_pixel(row, x, value, keep);
    const u64 pair = value | u64(value) << 32, kept = keep | u64(keep) << 32;
    for (; x + 8 <= x1; x += 8) {
        u64* group = reinterpret_cast<u64*>(vram32 + row.at(u32(x)));
        for (int k = 0; k < 8; k += 2)
            group[k] = pair | (keep ? group[k] & kept : 0);
    }
    for (; x < x1; x++)
        fill_pixel(row, x, value, keep);
}

void store_block(__m128i* p, __m128i value) {
    for (int i = 0; i < 16; i++)
        _mm_store_si128(p + i, value);
}

// One whole block: a block known to hold one value needs no reading (and no
// writing when it holds the result already); what it holds afterwards is
// recorded under the token when it is one value.
void fill_block(u32 first_word, u32 value, u32 keep, u64 token) {
    __m128i* p = reinterpret_cast<__m128i*>(vram32 + first_word);
    const u32 block = gs_elem_block(5, first_word);
    if (known_uniform(block)) {
        const u32 now = value | (uniform_value[block] & keep);
        if (now != uniform_value[block]) store_block(p, _mm_set1_epi32(s32(now)));
        uniform_value[block] = now;
        uniform_at[block] = token;
        return;
    }
    if (!keep) {
        store_block(p, _mm_set1_epi32(s32(value)));
        uniform_value[block] = value;
        uniform_at[block] = token;
        return;
    }
    const bool top = keep == 0xff000000u;
    if (top && known_top(block)) {
        const u32 now = value | u32(top_seen[block] << 24);
        store_block(p, _mm_set1_epi32(s32(now)));
        uniform_value[block] = now;
        uniform_at[block] = token;
        return;
    }
    // Kept bits that are all alike leave the block one value too.
    const __m128i v = _mm_set1_epi32(s32(value)), k = _mm_set1_epi32(s32(keep));
    const u32 first_kept = vram32[first_word] & keep;
    const __m128i kept0 = _mm_set1_epi32(s32(first_kept));
    __m128i alike = _mm_set1_epi32(-1);
    for (int i = 0; i < 16; i++) {
        const __m128i kept = _mm_and_si128(_mm_load_si128(p + i), k);
        alike = _mm_and_si128(alike, _mm_cmpeq_epi32(kept, kept0));
        _mm_store_si128(p + i, _mm_or_si128(v, kept));
    }
    const bool one = _mm_movemask_epi8(alike) == 0xffff;
    uniform_value[block] = value | first_kept;
    uniform_at[block] = one ? token : 0;
    if (top && one) {
        top_seen[block] = (gs_page_top_written[block >> 5] + 1) << 8 | first_kept >> 24;
    }
}

} // namespace

u64 gs_fill_token() {
    return (u64(1) << 63) | ++fill_tokens;
}

void gs_fill_rect32(const gs_layout& l, u32 bp, u32 ppr, s32 x0, s32 y0, s32 x1, s32 y1, u32 value,
                    u32 keep, u64 token) {
    if (x0 >= x1 || y0 >= y1) return;
    // Whole pages (clears, display copies): their blocks in a row.
    if (x0 >= 0 && y0 >= 0 &&
        gs_for_whole_pages(l, bp, ppr, u32(x0), u32(y0), u32(x1), u32(y1), [&](u32 page) {
            for (u32 b = page * 32; b < page * 32 + 32; b++)
                fill_block(b << 6, value, keep, token);
        }))
        return;
    const s32 bx0 = (x0 + 7) & ~7, bx1 = x1 & ~7, by0 = (y0 + 7) & ~7, by1 = y1 & ~7;
    const bool blocks = bx0 < bx1 && by0 < by1;
    const s32 mid0 = blocks ? by0 : y1, mid1 = blocks ? by1 : y1;
    for (s32 y = y0; y < y1; y++) {
        if (y == mid0) y = mid1;
        if (y >= y1) break;
        fill_row(gs_row_addr(l, bp, ppr, u32(y)), x0, x1, value, keep);
    }
    if (!blocks) return;
    for (s32 y = by0; y < by1; y += 8) {
        const gs_row_addr top(l, bp, ppr, u32(y));
        for (s32 x = bx0; x < bx1; x += 8)
            fill_block(top.at(u32(x)), value, keep, token);
        for (s32 r = y; r < y + 8; r++) {
            const gs_row_addr row(l, bp, ppr, u32(r));
            fill_row(row, x0, bx0, value, keep);
            fill_row(row, bx1, x1, value, keep);
        }
    }
}

void gs_settle_fill(const gs_layout& l, u32 bp, u32 ppr, s32 x0, s32 y0, s32 x1, s32 y1,
                    u64 token) {
    if (x0 >= 0 && y0 >= 0 &&
        gs_for_whole_pages(l, bp, ppr, u32(x0), u32(y0), u32(x1), u32(y1), [&](u32 page) {
            for (u32 b = page * 32; b < page * 32 + 32; b++)
                if (uniform_at[b] == token) uniform_at[b] = gs_block_written[b];
        }))
        return;
    const s32 bx0 = (x0 + 7) & ~7, bx1 = x1 & ~7, by0 = (y0 + 7) & ~7, by1 = y1 & ~7;
    for (s32 y = by0; y < by1; y += 8) {
        const gs_row_addr top(l, bp, ppr, u32(y));
        for (s32 x = bx0; x < bx1; x += 8) {
            const u32 block = gs_elem_block(5, top.at(u32(x)));
            if (uniform_at[block] == token) uniform_at[block] = gs_block_written[block];
        }
    }
}

void gs_find_uniform_blocks(const gs_layout& l, u32 bp, u32 ppr, s32 x0, s32 y0, s32 x1, s32 y1) {
    const s32 bx0 = (x0 + 7) & ~7, bx1 = x1 & ~7, by0 = (y0 + 7) & ~7, by1 = y1 & ~7;
    for (s32 y = by0; y < by1; y += 8) {
        const gs_row_addr top(l, bp, ppr, u32(y));
        for (s32 x = bx0; x < bx1; x += 8) {
            const u32 first = top.at(u32(x));
            const __m128i* p = reinterpret_cast<const __m128i*>(vram32 + first);
            const __m128i v = _mm_set1_epi32(s32(vram32[first]));
            __m128i same = _mm_cmpeq_epi32(_mm_load_si128(p), v);
            for (int i = 1; i < 16; i++)
                same = _mm_and_si128(same, _mm_cmpeq_epi32(_mm_load_si128(p + i), v));
            if (_mm_movemask_epi8(same) != 0xffff) continue;
            const u32 block = gs_elem_block(5, first);
            uniform_at[block] = gs_block_written[block];
            uniform_value[block] = vram32[first];
        }
    }
}

void gs_note_uniform_block(u32 first_word, u32 value) {
    const u32 block = gs_elem_block(5, first_word);
    uniform_at[block] = gs_block_written[block];
    uniform_value[block] = value;
}

int gs_uniform_texels(u32 tbp, u32 tbw, s32 x0, s32 y0, s32 x1, s32 y1, u32* value) {
    const gs_layout& l = *gs_psm(GS_PSMCT32)->layout;
    const u32 ppr = gs_pages_per_row(l, tbw);
    int found = 1;
    bool first = true;
    for (s32 y = y0 & ~7; y <= y1; y += 8) {
        const gs_row_addr row(l, tbp, ppr, u32(y));
        for (s32 x = x0 & ~7; x <= x1; x += 8) {
            const u32 block = gs_elem_block(5, row.at(u32(x)));
            if (!known_uniform(block)) return 0;
            if (first)
                *value = uniform_value[block];
            else if (uniform_value[block] != *value)
                found = 2;
            first = false;
        }
    }
    return first ? 0 : found;
}
