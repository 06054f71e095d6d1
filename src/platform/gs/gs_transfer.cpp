// Image transfers: host to local memory (HWREG / IMAGE data), local to host,
// and local to local, pixels packed as the storage mode packs them (24-bit
// pixels take 3 bytes, 4-bit pixels go low nibble first).
#include "platform/gs/gs_bands.h"
#include "platform/gs/gs_draw.h"
#include "platform/gs/gs_host_image.h"

#include <cstring>
#include <emmintrin.h>
#include <algorithm>
#include <vector>

namespace {

constexpr u32 coord_mask = 2047;

// The blocks of the block row that a 32-bit picture is writing two rows at a
// time: whether every pixel so far is the block's first, and that pixel. A
// block row written whole so is recorded as it completes, while its pixels
// are still at hand, and the finished picture needs no second look.
struct block_run {
    u32 value;
    bool alike;
};
block_run block_runs[(coord_mask + 1) / 8];
u32 run_block_row, run_rows;
// The block rows of the picture recorded so (by block row in local memory).
u64 recorded_block_rows[(coord_mask + 1) / 8 / 64];

void advance(gs_transfer_state& t) {
    if (++t.x < t.w) return;
    t.x = 0;
    if (++t.y >= t.h) t.dir = 3;
}

// Marks the rows that pixels went to since first_row. While nothing else
// was written or decoded since the last mark, the block row marked then
// needs no second mark, so data that arrives a quadword at a time costs one
// mark per block row.
void mark_rows(gs_transfer_state& t, u32 first_row) {
    const u32 last_row = t.dir != 0 ? t.h - 1 : (t.x == 0 ? t.y - 1 : t.y);
    if (t.dir == 0 && t.x == 0 && t.y == 0) return;
    if (gs_write_clock == t.mark_clock && first_row < t.mark_end) first_row = t.mark_end;
    if (first_row > last_row) return;
    gs_mark_rect(t.psm, t.bp, t.bw, t.x0, t.y0 + first_row, t.x0 + t.w, t.y0 + last_row + 1);
    const u32 bh_mask = (1u << gs_psm(t.psm)->layout->log2_bh) - 1;
    t.mark_clock = gs_write_clock;
    t.mark_end = (((t.y0 + last_row) | bh_mask) + 1) - t.y0;
}

void copy_local_to_local() {
    u32 spsm = u32(gs.bitbltbuf >> 24) & 0x3f, dpsm = u32(gs.bitbltbuf >> 56) & 0x3f;
    u32 sbp = u32(gs.bitbltbuf) & 0x3fff, sbw = u32(gs.bitbltbuf >> 16) & 0x3f;
    u32 dbp = u32(gs.bitbltbuf >> 32) & 0x3fff, dbw = u32(gs.bitbltbuf >> 48) & 0x3f;
    u32 sx = u32(gs.trxpos) & 0x7ff, sy = u32(gs.trxpos >> 16) & 0x7ff;
    u32 dx = u32(gs.trxpos >> 32) & 0x7ff, dy = u32(gs.trxpos >> 48) & 0x7ff;
    u32 dir = u32(gs.trxpos >> 59) & 3;
    u32 w = u32(gs.trxreg) & 0xfff, h = u32(gs.trxreg >> 32) & 0xfff;
    if (!gs_psm(spsm) || !gs_psm(dpsm)) return;
    // The direction bits say which corner goes first, which matters when
    // source and destination overlap.
    bool up = dir & 1, left = dir & 2;
    for (u32 j = 0; j < h; j++) {
        u32 row = up ? h - 1 - j : j;
        for (u32 i = 0; i < w; i++) {
            u32 col = left ? w - 1 - i : i;
            u32 v = gs_read_pixel(spsm, sbp, sbw, (sx + col) & coord_mask, (sy + row) & coord_mask);
            gs_write_pixel(dpsm, dbp, dbw, (dx + col) & coord_mask, (dy + row) & coord_mask, v);
        }
    }
    gs_mark_rect(dpsm, dbp, dbw, dx, dy, dx + w, dy + h);
}

// Rows t.y and t.y + 1 of a 32-bit picture whose rows start and end on
// block columns, from the 2 x w pixels at data: in a block column, the pairs
// of an even row and the row below share 16 bytes. False when the layout
// does not pair rows so (the caller then goes pixel by pixel).
bool write_row_pair(gs_transfer_state& t, const gs_layout& l, u32 ppr, const u64* data,
                    u32 first_row, bool notes) {
    u32* const vram32 = reinterpret_cast<u32*>(gs_vram);
    const u32 ya = t.y0 + t.y;
    const gs_row_addr upper_row(l, t.bp, ppr, ya), lower_row(l, t.bp, ppr, ya + 1);
    if (lower_row.at(t.x0) != upper_row.at(t.x0) + 2) return false;
    const u32 in_block = ya & 7;
    const bool track =
        notes && (in_block == 0 || (run_block_row == ya >> 3 && run_rows == in_block));
    const u64* const upper = data;
    const u64* const lower = data + t.w / 2;
    for (u32 g = 0; g < t.w / 8; g++) {
        __m128i* const group = reinterpret_cast<__m128i*>(vram32 + upper_row.at(t.x0 + 8 * g));
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(upper + 4 * g));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(upper + 4 * g + 2));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lower + 4 * g));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lower + 4 * g + 2));
        _mm_storeu_si128(group, _mm_unpacklo_epi64(a, c));
        _mm_storeu_si128(group + 1, _mm_unpackhi_epi64(a, c));
        _mm_storeu_si128(group + 2, _mm_unpacklo_epi64(b, d));
        _mm_storeu_si128(group + 3, _mm_unpackhi_epi64(b, d));
        if (!track) continue;
        block_run& run = block_runs[g];
        if (in_block == 0) {
            run.value = u32(upper[4 * g]);
            run.alike = true;
        }
        const __m128i v = _mm_set1_epi32(s32(run.value));
        const __m128i same =
            _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi32(a, v), _mm_cmpeq_epi32(b, v)),
                          _mm_and_si128(_mm_cmpeq_epi32(c, v), _mm_cmpeq_epi32(d, v)));
        run.alike = run.alike && _mm_movemask_epi8(same) == 0xffff;
    }
    t.y += 2;
    if (t.y >= t.h) t.dir = 3;
    if (!notes) return true;
    run_block_row = ya >> 3;
    run_rows = track ? in_block + 2 : ~0u;
    if (run_rows != 8) return true;
    // The block row is whole: marked now, its one-value blocks are recorded
    // under the stamp the mark gave them.
    mark_rows(t, first_row);
    const gs_row_addr top(l, t.bp, ppr, ya - 6);
    for (u32 g = 0; g < t.w / 8; g++)
        if (block_runs[g].alike) gs_note_uniform_block(top.at(t.x0 + 8 * g), block_runs[g].value);
    recorded_block_rows[run_block_row / 64] |= u64(1) << (run_block_row % 64);
    return true;
}

} // namespace

void gs_transfer_start() {
    gs_transfer_state& t = gs.xfer;
    u32 dir = u32(gs.trxdir) & 3;
    t.dir = 3;
    t.acc = 0;
    t.acc_bits = 0;
    t.x = t.y = 0;
    t.mark_clock = 0;
    t.mark_end = 0;
    run_rows = ~0u;
    std::memset(recorded_block_rows, 0, sizeof recorded_block_rows);
    t.w = u32(gs.trxreg) & 0xfff;
    t.h = u32(gs.trxreg >> 32) & 0xfff;
    if (dir == 2) {
        const u64 b = gs.bitbltbuf, p = gs.trxpos;
        gs_bands_finish_for(u32(b >> 24) & 0x3f, u32(b) & 0x3fff, u32(b >> 16) & 0x3f,
                            (u32(p) & 0x7ff) + t.w, u32(p >> 16) & 0x7ff,
                            (u32(p >> 16) & 0x7ff) + t.h, false);
        gs_bands_finish_for(u32(b >> 56) & 0x3f, u32(b >> 32) & 0x3fff, u32(b >> 48) & 0x3f,
                            (u32(p >> 32) & 0x7ff) + t.w, u32(p >> 48) & 0x7ff,
                            (u32(p >> 48) & 0x7ff) + t.h, true);
        copy_local_to_local();
        return;
    }
    if (dir == 3 || t.w == 0 || t.h == 0) return;
    if (dir == 0) {
        t.psm = u8((gs.bitbltbuf >> 56) & 0x3f);
        t.bp = u32(gs.bitbltbuf >> 32) & 0x3fff;
        t.bw = u32(gs.bitbltbuf >> 48) & 0x3f;
        t.x0 = u32(gs.trxpos >> 32) & 0x7ff;
        t.y0 = u32(gs.trxpos >> 48) & 0x7ff;
    } else {
        t.psm = u8((gs.bitbltbuf >> 24) & 0x3f);
        t.bp = u32(gs.bitbltbuf) & 0x3fff;
        t.bw = u32(gs.bitbltbuf >> 16) & 0x3f;
        t.x0 = u32(gs.trxpos) & 0x7ff;
        t.y0 = u32(gs.trxpos >> 16) & 0x7ff;
    }
    if (!gs_psm(t.psm)) return;
    t.dir = u8(dir);
}

namespace {

void write_image_data(gs_transfer_state& t, const u64* data, u32 count, bool notes);

// Moves t on over count quadwords as writing them does, writing nothing:
// whole 32-bit words two to a quadword, other pixels through the bits they
// straddle.
void skip_image_data(gs_transfer_state& t, const u64* data, u32 count, u32 pixels) {
    const gs_psm_info& p = *gs_psm(t.psm);
    if (p.bits == 32 && p.mask == 0xffffffffu && t.acc_bits == 0) {
        const u64 at = u64(t.y) * t.w + t.x + pixels;
        t.y = u32(at / t.w);
        t.x = u32(at % t.w);
        if (t.y >= t.h) t.dir = 3;
        return;
    }
    for (u32 i = 0; i < count && t.dir == 0; i++)
        for (u32 b = 0; b < 8 && t.dir == 0; b++) {
            t.acc |= ((data[i] >> (b * 8)) & 0xff) << t.acc_bits;
            t.acc_bits += 8;
            while (t.acc_bits >= p.bits && t.dir == 0) {
                t.acc >>= p.bits;
                t.acc_bits -= p.bits;
                advance(t);
            }
        }
}

} // namespace

void gs_write_image_data(const u64* data, u32 count) {
    gs_transfer_state& t = gs.xfer;
    if (t.dir != 0) return;
    // Lazily, with queued drawing under the rectangle, a piece of the
    // picture is queued behind it as it came (the transfer where it begins
    // and the quadwords it fills pixels from), to be written when the queue
    // is drawn: a picture that is overwritten before anything reads it (a
    // movie's, once drawn, or the depth it lands in) then lets the work
    // under it go undrawn too. Its writes are marked now, as the pieces
    // around it mark theirs.
    const u32 bits = gs_psm(t.psm)->bits;
    const u64 left = u64(t.h - t.y) * t.w - t.x;
    const u32 pixels = u32(std::min<u64>((t.acc_bits + u64(count) * 64) / bits, left));
    const u32 used = u32(std::min<u64>(count, (u64(pixels) * bits - t.acc_bits + 63) / 64));
    // Quadwords from memory an image is placed over (a movie picture not yet
    // converted) are made from it here, or, queued, made only if written.
    static std::vector<u64> made;
    auto bytes = [&] {
        if (!gs_host_image_meets(data, size_t(count) * 8)) return data;
        made.resize(count);
        return reinterpret_cast<const u64*>(
            gs_host_image_read(data, size_t(count) * 8, reinterpret_cast<u8*>(made.data())));
    };
    const gs_psm_info& p = *gs_psm(t.psm);
    const bool words = p.bits == 32 && p.mask == 0xffffffffu && t.acc_bits == 0;
    const bool banded = words && !(t.w & 1) && !(t.x & 1);
    if (!gs_bands_upload_waits(t.psm, t.bp, t.bw, t.x0 + t.w, t.y0, t.y0 + t.h,
                               size_t(used) * 8, banded)) {
        write_image_data(t, bytes(), count, true);
        return;
    }
    if (pixels == 0) return;
    size_t image_offset = 0;
    const auto* image = words ? gs_host_image_at(data, size_t(used) * 8, &image_offset) : nullptr;
    if (image) {
        // Whole words move the transfer on without their bytes.
        gs_bands_push_upload(t, nullptr, used, pixels, image, image_offset);
    } else {
        data = bytes();
        gs_bands_push_upload(t, data, used, pixels);
    }
    const u32 first_row = t.y;
    skip_image_data(t, data, count, pixels);
    run_rows = ~0u; // its one-value blocks are not known
    mark_rows(t, first_row);
}

void gs_transfer_replay(const gs_transfer_state& at, u32 count, const gs_band_rows* rows,
                        const gs_upload_bytes& bytes) {
    if (!rows) {
        gs_transfer_state t = at;
        write_image_data(t, bytes(0, count), count, false);
        return;
    }
    // Whole words from an even pixel, rows of an even width: every row's
    // part starts on a quadword.
    const u64 first = u64(at.y) * at.w + at.x;
    const u64 end = std::min(first + u64(count) * 2, u64(at.h) * at.w);
    for (u64 px = first; px < end;) {
        const u32 y = u32(px / at.w);
        const u64 row_end = std::min(end, u64(y + 1) * at.w);
        if (rows->owns(s32((at.y0 + y) & coord_mask))) {
            gs_transfer_state t = at;
            t.y = y;
            t.x = u32(px % at.w);
            const u32 n = u32((row_end - px) / 2);
            write_image_data(t, bytes(u32((px - first) / 2), n), n, false);
        }
        px = row_end;
    }
}

namespace {

// The pixels of count quadwords, from where t stands; notes: the rows
// written are marked and blocks of one value recorded (not when a queued
// piece is written again).
void write_image_data(gs_transfer_state& t, const u64* data, u32 count, bool notes) {
    const u32 bits = gs_psm(t.psm)->bits;
    const u32 pixel_mask = bits == 32 ? 0xffffffffu : (1u << bits) - 1;
    const u32 first_row = t.y;
    u32 i = 0;
    // Whole 32-bit pixels, two to a word, straight to their row's addresses.
    if (bits == 32 && gs_psm(t.psm)->mask == 0xffffffffu && t.acc_bits == 0) {
        const gs_layout& l = *gs_psm(t.psm)->layout;
        const u32 ppr = gs_pages_per_row(l, t.bw);
        u32* const vram32 = reinterpret_cast<u32*>(gs_vram);
        u32 row_y = t.y;
        gs_row_addr row(l, t.bp, ppr, (t.y0 + t.y) & coord_mask);
        auto put = [&](u32 v) {
            if (t.y != row_y) {
                row_y = t.y;
                row = gs_row_addr(l, t.bp, ppr, (t.y0 + t.y) & coord_mask);
            }
            vram32[row.at((t.x0 + t.x) & coord_mask)] = v;
            advance(t);
        };
        const bool pairs = !(t.x0 & 7) && !(t.w & 7) && t.x0 + t.w <= coord_mask + 1 &&
                           t.y0 + t.h <= coord_mask + 1 && !gs_reference_path;
        for (; i < count && t.dir == 0; i++) {
            if (pairs && t.x == 0 && !((t.y0 + t.y) & 1) && t.y + 2 <= t.h && count - i >= t.w &&
                write_row_pair(t, l, ppr, data + i, first_row, notes)) {
                i += t.w - 1;
                continue;
            }
            const u32 x = (t.x0 + t.x) & coord_mask;
            // Eight pixels from an x that is a multiple of 8 lie at the words
            // of one block column, two neighbours per 8 bytes.
            if (!(x & 7) && t.x + 8 <= t.w && i + 4 <= count && !gs_reference_path) {
                if (t.y != row_y) {
                    row_y = t.y;
                    row = gs_row_addr(l, t.bp, ppr, (t.y0 + t.y) & coord_mask);
                }
                u32* const group = vram32 + row.at(x);
                for (u32 k = 0; k < 4; k++)
                    std::memcpy(group + 4 * k, data + i + k, 8);
                i += 3;
                t.x += 8;
                if (t.x == t.w) {
                    t.x = 0;
                    if (++t.y >= t.h) t.dir = 3;
                }
                continue;
            }
            // A pixel at an even x and its right neighbour share 8 bytes.
            if (!(x & 1) && t.x + 2 <= t.w && !gs_reference_path) {
                if (t.y != row_y) {
                    row_y = t.y;
                    row = gs_row_addr(l, t.bp, ppr, (t.y0 + t.y) & coord_mask);
                }
                std::memcpy(vram32 + row.at(x), data + i, 8);
                t.x += 2;
                if (t.x == t.w) {
                    t.x = 0;
                    if (++t.y >= t.h) t.dir = 3;
                }
                continue;
            }
            put(u32(data[i]));
            if (t.dir == 0) put(u32(data[i] >> 32));
        }
    }
    for (; i < count && t.dir == 0; i++) {
        u64 word = data[i];
        for (u32 b = 0; b < 8 && t.dir == 0; b++) {
            t.acc |= ((word >> (b * 8)) & 0xff) << t.acc_bits;
            t.acc_bits += 8;
            while (t.acc_bits >= bits && t.dir == 0) {
                gs_write_pixel(t.psm, t.bp, t.bw, (t.x0 + t.x) & coord_mask,
                               (t.y0 + t.y) & coord_mask, u32(t.acc) & pixel_mask);
                t.acc >>= bits;
                t.acc_bits -= bits;
                advance(t);
            }
        }
    }
    if (!notes) return;
    mark_rows(t, first_row);
    // A 32-bit picture that is done may hold blocks of one colour, which a
    // copy of it need not filter; the block rows not recorded as they were
    // written are looked at now.
    if (t.dir == 3 && bits == 32 && gs_psm(t.psm)->mask == 0xffffffffu && !gs_reference_path &&
        t.x0 + t.w <= coord_mask + 1 && t.y0 + t.h <= coord_mask + 1) {
        const gs_layout& l = *gs_psm(t.psm)->layout;
        const u32 ppr = gs_pages_per_row(l, t.bw);
        const bool columns = !(t.x0 & 7) && !(t.w & 7);
        for (u32 y = (t.y0 + 7) & ~7u; y + 8 <= t.y0 + t.h; y += 8) {
            const u32 block_row = y / 8;
            if (columns && (recorded_block_rows[block_row / 64] >> (block_row % 64) & 1)) continue;
            gs_find_uniform_blocks(l, t.bp, ppr, s32(t.x0), s32(y), s32(t.x0 + t.w), s32(y + 8));
        }
    }
}

} // namespace

u32 gs_read_image_data(u64* out, u32 count) {
    gs_transfer_state& t = gs.xfer;
    u32 produced = 0;
    if (t.dir != 1) return 0;
    gs_bands_finish_for(t.psm, t.bp, t.bw, t.x0 + t.w, t.y0, t.y0 + t.h, false);
    const u32 bits = gs_psm(t.psm)->bits;
    while (produced < count && t.dir == 1) {
        // Fill 64 bits, carrying a straddling pixel's rest into the next word.
        unsigned __int128 acc = t.acc;
        u32 acc_bits = t.acc_bits;
        while (acc_bits < 64 && t.dir == 1) {
            u32 v = gs_read_pixel(t.psm, t.bp, t.bw, (t.x0 + t.x) & coord_mask,
                                  (t.y0 + t.y) & coord_mask);
            acc |= static_cast<unsigned __int128>(v) << acc_bits;
            acc_bits += bits;
            advance(t);
        }
        out[produced++] = u64(acc);
        t.acc = acc_bits > 64 ? u64(acc >> 64) : 0;
        t.acc_bits = acc_bits > 64 ? acc_bits - 64 : 0;
        if (t.dir != 1 && t.acc_bits && produced < count) {
            out[produced++] = t.acc;
            t.acc_bits = 0;
        }
    }
    return produced;
}
