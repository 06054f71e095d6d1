#include "platform/sound/adx/adx.h"

#include "platform/sound/adx/adx_decode_wide.h"

#include <cmath>
#include <cstring>
#include <emmintrin.h>

namespace {

constexpr u8 SIGNATURE[6] = {'(', 'c', ')', 'C', 'R', 'I'};
bool decode_wide_wanted = true;

bool fail(std::string* why, const std::string& text) {
    if (why) *why = text;
    return false;
}

} // namespace

void adx_coefficients(u32 cutoff, u32 rate, s32* coef1, s32* coef2) {
    const double a = std::sqrt(2.0) - std::cos(2.0 * M_PI * cutoff / rate);
    const double b = std::sqrt(2.0) - 1.0;
    // A cutoff at or past half the rate has no real root; no prediction then.
    const double d = (a + b) * (a - b);
    const double c = d < 0 ? 0.0 : (a - std::sqrt(d)) / b;
    *coef1 = s32(std::lrint(c * 8192.0));
    *coef2 = s32(std::lrint(-(c * c) * 4096.0));
}

bool adx_header_parse(const std::string& name, const u8* head, u32 head_size, u64 file_size,
                      adx_header* out, std::string* why) {
    const std::string at = name + ": ";
    if (head_size > file_size) head_size = u32(file_size);
    if (head_size < ADX_HEAD_MIN) return fail(why, at + "too short for an ADX header");
    if (adx_get_u16(head) != 0x8000) return fail(why, at + "not an ADX file (no 0x8000 mark)");
    adx_header h;
    h.data_offset = adx_get_u16(head + 2) + 4;
    if (h.data_offset < ADX_HEAD_MIN + sizeof SIGNATURE)
        return fail(why, at + "the header's copyright offset is too small");
    if (h.data_offset > head_size)
        return fail(why, at + "the header runs past the bytes there are");
    if (std::memcmp(head + h.data_offset - sizeof SIGNATURE, SIGNATURE, sizeof SIGNATURE) != 0)
        return fail(why, at + "the header's signature is missing");
    if (head[4] != 3) return fail(why, at + "encoding " + std::to_string(head[4]) + ", not 3");
    if (head[5] != ADX_BLOCK_BYTES)
        return fail(why, at + "block size " + std::to_string(head[5]) + ", not 18");
    if (head[6] != 4) return fail(why, at + std::to_string(head[6]) + " bits a sample, not 4");
    h.channels = head[7];
    if (h.channels != 1 && h.channels != 2)
        return fail(why, at + std::to_string(h.channels) + " channels, not 1 or 2");
    h.rate = adx_get_u32(head + 8);
    if (h.rate < ADX_RATE_MIN || h.rate > ADX_RATE_MAX)
        return fail(why, at + "sample rate " + std::to_string(h.rate) + " out of range");
    h.samples = adx_get_u32(head + 12);
    if (h.samples == 0) return fail(why, at + "no samples");
    h.cutoff = adx_get_u16(head + 16);
    h.version = head[18];
    if (h.version != 3 && h.version != 4)
        return fail(why, at + "version " + std::to_string(h.version) + ", not 3 or 4");
    if (u64(h.data_offset) + adx_data_bytes(h) > file_size)
        return fail(why, at + std::to_string(h.samples) + " samples do not fit the file");
    // Loop words are read only where the header holds them.
    const u32 loop_at = h.version == 3 ? 0x18 : 0x24;
    if (u64(loop_at) + 20 <= h.data_offset - sizeof SIGNATURE) {
        const u32 flag = adx_get_u32(head + loop_at);
        if (flag > 1)
            return fail(why, at + "loop flag " + std::to_string(flag) + " is neither 0 nor 1");
        h.looped = flag == 1;
    }
    if (h.looped) {
        h.loop_start = adx_get_u32(head + loop_at + 4);
        h.loop_end = adx_get_u32(head + loop_at + 12);
        if (h.loop_start >= h.loop_end || h.loop_end > h.samples)
            return fail(why, at + "loop " + std::to_string(h.loop_start) + " to " +
                                 std::to_string(h.loop_end) + " does not fit " +
                                 std::to_string(h.samples) + " samples");
        // The players seek by sample; the loop's byte offsets only have to
        // agree that the loop lies inside the sample data, in order.
        const u32 start_byte = adx_get_u32(head + loop_at + 8);
        const u32 end_byte = adx_get_u32(head + loop_at + 16);
        const u64 data_end = h.data_offset + adx_data_bytes(h);
        if (start_byte < h.data_offset || end_byte <= start_byte || end_byte > data_end)
            return fail(why, at + "loop bytes " + std::to_string(start_byte) + " to " +
                                 std::to_string(end_byte) + " do not lie in the sample data (" +
                                 std::to_string(h.data_offset) + " to " + std::to_string(data_end) +
                                 ")");
    }
    adx_coefficients(h.cutoff, h.rate, &h.coef1, &h.coef2);
    *out = h;
    return true;
}

bool adx_decode_block(const u8* block, s32 coef1, s32 coef2, adx_history* hist, s16* out) {
    const u32 raw = adx_get_u16(block);
    if (raw & 0x8000) return false;
    const s32 scale = s32(raw);
    s32 s1 = hist->s1, s2 = hist->s2;
    const auto next = [&](s32 nibble) {
        const s32 d = (nibble ^ 8) - 8; // sign-extended
        s32 s = d * scale + ((coef1 * s1 + coef2 * s2) >> 12);
        // Rarely out of range: a branch keeps the clamp off the chain from
        // one sample to the next.
        if (u32(s + 32768) > 65535u) [[unlikely]]
            s = s < 0 ? -32768 : 32767;
        s2 = s1;
        s1 = s;
        return s16(s);
    };
    for (u32 i = 0; i < ADX_BLOCK_SAMPLES / 2; ++i) {
        const u8 byte = block[2 + i];
        out[2 * i] = next(byte >> 4);
        out[2 * i + 1] = next(byte & 15);
    }
    hist->s1 = s1;
    hist->s2 = s2;
    return true;
}

namespace {

// Lane k's vector of four 32-bit values goes to lane k of four vectors.
void transpose4(__m128i& a, __m128i& b, __m128i& c, __m128i& d) {
    const __m128i ab_lo = _mm_unpacklo_epi32(a, b), ab_hi = _mm_unpackhi_epi32(a, b);
    const __m128i cd_lo = _mm_unpacklo_epi32(c, d), cd_hi = _mm_unpackhi_epi32(c, d);
    a = _mm_unpacklo_epi64(ab_lo, cd_lo);
    b = _mm_unpackhi_epi64(ab_lo, cd_lo);
    c = _mm_unpacklo_epi64(ab_hi, cd_hi);
    d = _mm_unpackhi_epi64(ab_hi, cd_hi);
}

// A block's 32 nibbles, sign-extended, times its scale: eight vectors of
// four samples.
void scaled_nibbles(const u8* block, s32 scale, __m128i* out) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 2));
    const __m128i low4 = _mm_set1_epi8(15), eight = _mm_set1_epi8(8);
    const __m128i high = _mm_and_si128(_mm_srli_epi16(bytes, 4), low4);
    const __m128i low = _mm_and_si128(bytes, low4);
    const __m128i halves[2] = {_mm_unpacklo_epi8(high, low), _mm_unpackhi_epi8(high, low)};
    const __m128i scales = _mm_set1_epi32(scale);
    const __m128i zero = _mm_setzero_si128();
    for (u32 h = 0; h < 2; ++h) {
        const __m128i d = _mm_sub_epi8(_mm_xor_si128(halves[h], eight), eight);
        const __m128i words[2] = {_mm_srai_epi16(_mm_unpacklo_epi8(d, d), 8),
                                  _mm_srai_epi16(_mm_unpackhi_epi8(d, d), 8)};
        for (u32 w = 0; w < 2; ++w) {
            // (d, 0) against (scale, scale): d x scale in 32 bits.
            out[4 * h + 2 * w] = _mm_madd_epi16(_mm_unpacklo_epi16(words[w], zero), scales);
            out[4 * h + 2 * w + 1] = _mm_madd_epi16(_mm_unpackhi_epi16(words[w], zero), scales);
        }
    }
}

template <u32 QUADS> void decode_quads(adx_lane* lanes, u32 n) {
    // One 32-bit lane a block: its history as two 16-bit halves (s1 low, s2
    // high) against its coefficients (c1, c2), so one multiply-add of pairs
    // gives c1 x s1 + c2 x s2 for every block; packing to 16 bits with
    // saturation is the clamp. Coefficients and history stay within 16 bits
    // (adx_coefficients gives 0 to 8192 and -4096 to 0; samples are clamped),
    // any that do not go the one-block way. The lanes go four to a vector;
    // two vectors' chains overlap.
    constexpr u32 LANES = 4 * QUADS;
    const auto fits = [](s32 v) { return v >= -32768 && v <= 32767; };
    alignas(16) s32 pairs[LANES] = {}, coefs[LANES] = {};
    __m128i pre[LANES][ADX_BLOCK_SAMPLES / 4];
    bool done[LANES];
    for (u32 k = 0; k < LANES; ++k) {
        done[k] = true;
        adx_lane* l = k < n ? &lanes[k] : nullptr;
        if (l && (!fits(l->coef1) || !fits(l->coef2) || !fits(l->hist->s1) || !fits(l->hist->s2))) {
            l->decoded = adx_decode_block(l->block, l->coef1, l->coef2, l->hist, l->out);
            l = nullptr;
        }
        const u32 raw = l ? adx_get_u16(l->block) : 0;
        if (l) l->decoded = (raw & 0x8000) == 0;
        if (!l || !l->decoded) {
            for (__m128i& v : pre[k])
                v = _mm_setzero_si128();
            continue;
        }
        done[k] = false;
        pairs[k] = s32(u32(u16(l->hist->s1)) | u32(l->hist->s2) << 16);
        coefs[k] = s32(u32(u16(l->coef1)) | u32(l->coef2) << 16);
        // The nibbles times the scale: off the chain, worked out first.
        scaled_nibbles(l->block, s32(raw), pre[k]);
    }
    // pre[4q][g] .. pre[4q + 3][g] become samples 4g .. 4g + 3 of quad q.
    for (u32 q = 0; q < QUADS; ++q)
        for (u32 g = 0; g < ADX_BLOCK_SAMPLES / 4; ++g)
            transpose4(pre[4 * q][g], pre[4 * q + 1][g], pre[4 * q + 2][g], pre[4 * q + 3][g]);
    __m128i pair[QUADS], coef[QUADS], first[QUADS];
    for (u32 q = 0; q < QUADS; ++q) {
        pair[q] = _mm_load_si128(reinterpret_cast<const __m128i*>(pairs + 4 * q));
        coef[q] = _mm_load_si128(reinterpret_cast<const __m128i*>(coefs + 4 * q));
    }
    const __m128i zero = _mm_setzero_si128();
    // got[q][i / 2]: samples i and i + 1 of quad q's four lanes.
    __m128i got[QUADS][ADX_BLOCK_SAMPLES / 2];
#pragma GCC unroll 32
    for (u32 i = 0; i < ADX_BLOCK_SAMPLES; ++i) {
        for (u32 q = 0; q < QUADS; ++q) {
            const __m128i predicted = _mm_srai_epi32(_mm_madd_epi16(pair[q], coef[q]), 12);
            const __m128i sum = _mm_add_epi32(predicted, pre[4 * q + i % 4][i / 4]);
            const __m128i sample = _mm_packs_epi32(sum, sum);
            pair[q] = _mm_or_si128(_mm_slli_epi32(pair[q], 16), _mm_unpacklo_epi16(sample, zero));
            if (i % 2 == 0)
                first[q] = sample;
            else
                got[q][i / 2] = _mm_unpacklo_epi64(first[q], sample);
        }
    }
    for (u32 q = 0; q < QUADS; ++q)
        _mm_store_si128(reinterpret_cast<__m128i*>(pairs + 4 * q), pair[q]);
    // Eight samples of each lane at a time, out of four pairs of samples.
    for (u32 q = 0; q < QUADS; ++q) {
        for (u32 i = 0; i < ADX_BLOCK_SAMPLES; i += 8) {
            const __m128i* g = got[q] + i / 2;
            const __m128i ab_lo = _mm_unpacklo_epi16(g[0], g[1]);
            const __m128i ab_hi = _mm_unpackhi_epi16(g[0], g[1]);
            const __m128i cd_lo = _mm_unpacklo_epi16(g[2], g[3]);
            const __m128i cd_hi = _mm_unpackhi_epi16(g[2], g[3]);
            const __m128i ab01 = _mm_unpacklo_epi16(ab_lo, ab_hi); // lanes 0, 1: i .. i + 3
            const __m128i ab23 = _mm_unpackhi_epi16(ab_lo, ab_hi);
            const __m128i cd01 = _mm_unpacklo_epi16(cd_lo, cd_hi); // i + 4 .. i + 7
            const __m128i cd23 = _mm_unpackhi_epi16(cd_lo, cd_hi);
            const __m128i rows[4] = {_mm_unpacklo_epi64(ab01, cd01), _mm_unpackhi_epi64(ab01, cd01),
                                     _mm_unpacklo_epi64(ab23, cd23),
                                     _mm_unpackhi_epi64(ab23, cd23)};
            for (u32 k = 0; k < 4; ++k)
                if (!done[4 * q + k])
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes[4 * q + k].out + i), rows[k]);
        }
    }
    for (u32 k = 0; k < n; ++k) {
        if (done[k]) continue;
        lanes[k].hist->s1 = s16(u32(pairs[k]));
        lanes[k].hist->s2 = s16(u32(pairs[k]) >> 16);
    }
}

} // namespace

void adx_decode_blocks(adx_lane* lanes, u32 n) {
    // A vector's fixed cost pays from three blocks on.
    if (n > 2 && decode_wide_wanted && adx_decode_wide_available()) {
        adx_decode_blocks_wide(lanes, n);
    } else if (n <= 2) {
        for (u32 k = 0; k < n; ++k)
            lanes[k].decoded = adx_decode_block(lanes[k].block, lanes[k].coef1, lanes[k].coef2,
                                                lanes[k].hist, lanes[k].out);
    } else if (n <= 4) {
        decode_quads<1>(lanes, n);
    } else if (n <= 8) {
        decode_quads<2>(lanes, n);
    } else {
        decode_quads<4>(lanes, n);
    }
}

bool adx_set_wide(bool on) {
    decode_wide_wanted = on;
    return on && adx_decode_wide_available();
}

bool acx_entry_at(const std::string& name, const u8* acx, u64 size, u32 index, acx_entry* out,
                  std::string* why) {
    const std::string at = name + ": ";
    if (size < ACX_HEAD_BYTES) return fail(why, at + "too short for a collection");
    if (adx_get_u32(acx) != 0) return fail(why, at + "not a sample collection");
    const u32 count = adx_get_u32(acx + 4);
    if (count == 0 || count > ACX_MAX_ENTRIES)
        return fail(why, at + "collection count " + std::to_string(count) + " out of range");
    const u64 table_end = ACX_HEAD_BYTES + u64(count) * 8;
    if (table_end > size) return fail(why, at + "the collection's table runs past its bytes");
    if (index >= count)
        return fail(why, at + "entry " + std::to_string(index) + " of a collection of " +
                             std::to_string(count));
    const u8* e = acx + ACX_HEAD_BYTES + u64(index) * 8;
    acx_entry entry{adx_get_u32(e), adx_get_u32(e + 4)};
    if (entry.offset < table_end || u64(entry.offset) + entry.size > size)
        return fail(why, at + "collection entry " + std::to_string(index) +
                             " lies outside the collection");
    *out = entry;
    return true;
}
