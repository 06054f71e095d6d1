#include "platform/host/host_deflate.h"

#include <algorithm>
#include <cstring>
#include <emmintrin.h>
#include <queue>

namespace {

// The zlib stream's check value, sixteen bytes a step: the plain sum in
// sums of absolute differences, the position-weighted sum in multiply-adds.
// Blocks are short enough that no lane overflows before the reduction.
u32 adler32_sse2(const u8* p, size_t n) {
    constexpr u32 base = 65521;
    u64 a = 1, b = 0;
    const __m128i zero = _mm_setzero_si128();
    const __m128i w_lo = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
    const __m128i w_hi = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
    while (n >= 16) {
        const size_t block = std::min<size_t>(n, 4096) & ~size_t(15);
        n -= block;
        __m128i s1 = zero, s1_before = zero, s2 = zero;
        for (size_t i = 0; i < block; i += 16, p += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            s1_before = _mm_add_epi32(s1_before, s1);
            s1 = _mm_add_epi32(s1, _mm_sad_epu8(v, zero));
            s2 = _mm_add_epi32(s2, _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(v, zero), w_lo),
                                                 _mm_madd_epi16(_mm_unpackhi_epi8(v, zero), w_hi)));
        }
        alignas(16) u32 l1[4], l1b[4], l2[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(l1), s1);
        _mm_store_si128(reinterpret_cast<__m128i*>(l1b), s1_before);
        _mm_store_si128(reinterpret_cast<__m128i*>(l2), s2);
        b += a * block + 16 * (u64(l1b[0]) + l1b[2]) + u64(l2[0]) + l2[1] + l2[2] + l2[3];
        a += u64(l1[0]) + l1[2];
        a %= base;
        b %= base;
    }
    for (; n; n--) {
        a += *p++;
        b += a;
    }
    return u32((b % base) << 16 | (a % base));
}

// Walks data as literals and repeats: a repeat is a stretch of at least four
// bytes each equal to the byte `distance` before it.
template <class Literal, class Repeat>
void tokenize(const u8* p, size_t n, size_t distance, Literal literal, Repeat repeat) {
    size_t i = 0;
    while (i < n) {
        bool repeats = false;
        if (i >= distance && i + 4 <= n) {
            u32 here, back;
            std::memcpy(&here, p + i, 4);
            std::memcpy(&back, p + i - distance, 4);
            repeats = here == back;
        }
        if (repeats) {
            size_t j = i + 4;
            for (;;) {
                if (j + 16 > n) {
                    while (j < n && p[j] == p[j - distance])
                        j++;
                    break;
                }
                const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + j));
                const __m128i b =
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + j - distance));
                const u32 same = u32(_mm_movemask_epi8(_mm_cmpeq_epi8(a, b)));
                if (same != 0xffff) {
                    j += u32(__builtin_ctz(~same));
                    break;
                }
                j += 16;
            }
            repeat(j - i);
            i = j;
        } else {
            literal(p[i]);
            i++;
        }
    }
}

// A repeat of any length as matches of 3 to 258 bytes.
template <class Match> void split_repeat(size_t length, Match match) {
    while (length) {
        size_t part = length;
        if (length > 258) part = length - 258 < 3 ? length - 3 : 258;
        match(u32(part));
        length -= part;
    }
}

// Length symbols 257..285: the first length of each, and its extra bits.
constexpr u16 length_base[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr u8 length_extra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};

struct length_code {
    u16 symbol, extra_value;
    u8 extra_bits;
};

const length_code* length_codes() {
    static length_code table[259];
    static bool made;
    if (!made) {
        for (u32 s = 0; s < 29; s++) {
            const u32 end = s == 28 ? 259 : length_base[s + 1];
            for (u32 len = length_base[s]; len < end && len < 259; len++)
                table[len] = {u16(257 + s), u16(len - length_base[s]), length_extra[s]};
        }
        table[258] = {285, 0, 0};
        made = true;
    }
    return table;
}

// Code lengths of at most `limit` bits for the symbols' counts. Counts are
// halved (staying above zero) until the tree fits: cheap, and near enough to
// optimal for the few symbols that go that deep. Two symbols at least get a
// code, so the code is always complete.
void huffman_lengths(const u32* counts, u32 n, u32 limit, u8* lengths) {
    std::vector<u32> c(counts, counts + n);
    u32 used = 0;
    for (u32 v : c)
        used += v != 0;
    for (u32 s = 0; used < 2 && s < n; s++)
        if (!c[s]) c[s] = 1, used++;
    std::vector<u32> parent(2 * n);
    for (;;) {
        using node = std::pair<u64, u32>; // weight, index
        std::priority_queue<node, std::vector<node>, std::greater<node>> heap;
        for (u32 s = 0; s < n; s++)
            if (c[s]) heap.push({c[s], s});
        u32 next = n;
        while (heap.size() > 1) {
            const node a = heap.top();
            heap.pop();
            const node b = heap.top();
            heap.pop();
            parent[a.second] = parent[b.second] = next;
            heap.push({a.first + b.first, next++});
        }
        std::vector<u8> depth(next, 0);
        for (u32 k = next - 1; k-- > n;) // parents come after their children
            depth[k] = u8(depth[parent[k]] + 1);
        u32 longest = 0;
        for (u32 s = 0; s < n; s++) {
            lengths[s] = c[s] ? u8(depth[parent[s]] + 1) : 0;
            longest = std::max<u32>(longest, lengths[s]);
        }
        if (longest <= limit) return;
        for (u32& v : c)
            if (v) v = (v + 1) / 2;
    }
}

// Canonical codes for the lengths, bit-reversed for writing low bit first.
void canonical_codes(const u8* lengths, u32 n, u16* codes) {
    u32 count[16] = {}, next[16] = {};
    for (u32 s = 0; s < n; s++)
        count[lengths[s]]++;
    count[0] = 0;
    u32 code = 0;
    for (u32 len = 1; len < 16; len++) {
        code = (code + count[len - 1]) << 1;
        next[len] = code;
    }
    for (u32 s = 0; s < n; s++) {
        const u32 len = lengths[s];
        if (!len) continue;
        u32 c = next[len]++, reversed = 0;
        for (u32 k = 0; k < len; k++)
            reversed |= ((c >> k) & 1) << (len - 1 - k);
        codes[s] = u16(reversed);
    }
}

struct bit_writer {
    u8* out;
    u64 bits = 0;
    u32 count = 0;
    void put(u32 value, u32 n) { // n <= 16
        bits |= u64(value) << count;
        count += n;
        if (count >= 32) {
            const u32 word = u32(bits);
            std::memcpy(out, &word, 4); // little-endian host
            out += 4;
            bits >>= 32;
            count -= 32;
        }
    }
    void finish() {
        while (count > 0) {
            *out++ = u8(bits);
            bits >>= 8;
            count = count > 8 ? count - 8 : 0;
        }
    }
};

} // namespace

size_t host_deflate_pixels(const u8* data, size_t size, u32 pixel_bytes, std::vector<u8>* buffer) {
    const length_code* lengths_of = length_codes();
    const u32 distance_code = pixel_bytes - 1; // distances 1 to 4, no extra bits

    // Counting pass: which symbols the data needs, and how often.
    u32 counts[286] = {};
    tokenize(
        data, size, pixel_bytes, [&](u8 byte) { counts[byte]++; },
        [&](size_t length) {
            split_repeat(length, [&](u32 part) { counts[lengths_of[part].symbol]++; });
        });
    counts[256] = 1; // the end of the block
    u8 lit_len[286];
    huffman_lengths(counts, 286, 15, lit_len);
    u16 lit_code[286] = {};
    canonical_codes(lit_len, 286, lit_code);
    // Two distance codes of one bit: the one used and code 0 (or 1), so the
    // distance code is complete whatever the data.
    u8 dist_len[4] = {};
    dist_len[distance_code] = 1;
    dist_len[distance_code == 0 ? 1 : 0] = 1;
    u16 dist_code[4] = {};
    canonical_codes(dist_len, 4, dist_code);

    // The code lengths themselves, coded plainly (no run codes) with a code
    // of their own.
    u8 all_lengths[290];
    std::memcpy(all_lengths, lit_len, 286);
    std::memcpy(all_lengths + 286, dist_len, 4);
    u32 length_counts[19] = {};
    for (u8 len : all_lengths)
        length_counts[len]++;
    u8 cl_len[19];
    huffman_lengths(length_counts, 19, 7, cl_len);
    u16 cl_code[19] = {};
    canonical_codes(cl_len, 19, cl_code);
    static const u8 cl_order[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                    11, 4,  12, 3, 13, 2, 14, 1, 15};
    u32 hclen = 19;
    while (hclen > 4 && cl_len[cl_order[hclen - 1]] == 0)
        hclen--;

    // Room for the worst case: every byte a literal of 15 bits.
    const size_t room = 2 + 400 + size * 2 + 16 + 4;
    if (buffer->size() < room) buffer->resize(room);
    u8* p = buffer->data();
    *p++ = 0x78; // deflate, 32 KB window
    *p++ = 0x01; // fastest level; header check bits
    bit_writer w{p};
    w.put(1, 1); // the last block
    w.put(2, 2); // dynamic codes
    w.put(286 - 257, 5);
    w.put(4 - 1, 5);
    w.put(hclen - 4, 4);
    for (u32 k = 0; k < hclen; k++)
        w.put(cl_len[cl_order[k]], 3);
    for (u8 len : all_lengths)
        w.put(cl_code[len], cl_len[len]);

    const u32 dcode = dist_code[distance_code], dlen = dist_len[distance_code];
    tokenize(
        data, size, pixel_bytes, [&](u8 byte) { w.put(lit_code[byte], lit_len[byte]); },
        [&](size_t length) {
            split_repeat(length, [&](u32 part) {
                const length_code& lc = lengths_of[part];
                w.put(lit_code[lc.symbol], lit_len[lc.symbol]);
                if (lc.extra_bits) w.put(lc.extra_value, lc.extra_bits);
                w.put(dcode, dlen);
            });
        });
    w.put(lit_code[256], lit_len[256]);
    w.finish();
    p = w.out;
    const u32 check = adler32_sse2(data, size);
    for (int shift = 24; shift >= 0; shift -= 8)
        *p++ = u8(check >> shift);
    return size_t(p - buffer->data());
}
