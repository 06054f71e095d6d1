#include "platform/host/host_scale.h"

#include <cstring>
#include <emmintrin.h>
#include <vector>

namespace {

// For one output pixel: the two source pixels it lies between and the
// second one's weight in 256ths.
struct tap {
    u32 first, second, weight;
};

// Output pixel d's centre (d + 1/2) maps to source position
// (d + 1/2) x in / out - 1/2, which is what a GPU's linear filter samples;
// worked in 256ths of a pixel so every machine gets the same picture.
void make_taps(u32 in, u32 out, std::vector<tap>* taps) {
    taps->resize(out);
    for (u32 d = 0; d < out; d++) {
        s64 pos = s64(2 * d + 1) * in * 256 / (2 * s64(out)) - 128;
        if (pos < 0) pos = 0;
        tap& t = (*taps)[d];
        t.first = u32(pos >> 8);
        t.weight = u32(pos & 255);
        t.second = t.first + 1;
        if (t.second >= in) {
            t.first = t.second = in - 1;
            t.weight = 0;
        }
    }
}

// The columns' weights as 16-bit lanes, one lane per channel: the first
// pixel's weights of two neighbouring output pixels in one vector, the
// second pixel's in the next.
void make_column_weights(const std::vector<tap>& columns, std::vector<u16>* weights) {
    const size_t pairs = (columns.size() + 1) / 2;
    weights->assign(pairs * 16, 0);
    for (size_t x = 0; x < columns.size(); x++) {
        u16* w = weights->data() + (x / 2) * 16 + (x % 2) * 4;
        for (int k = 0; k < 4; k++) {
            w[k] = u16(256 - columns[x].weight);
            w[8 + k] = u16(columns[x].weight);
        }
    }
}

// One source row mixed across into the output's columns: each channel in a
// 16-bit lane, the channel times 256 (at most 255 x 256, which fits); with
// swap, the first and third channels change places on the way.
template <bool swap>
void scale_row(const u8* src, const std::vector<tap>& columns, const u16* weights, u16* out) {
    const __m128i zero = _mm_setzero_si128();
    const size_t n = columns.size();
    size_t x = 0;
    for (; x + 2 <= n; x += 2) {
        const tap& c0 = columns[x];
        const tap& c1 = columns[x + 1];
        u32 a0, a1, b0, b1;
        std::memcpy(&a0, src + size_t(c0.first) * 4, 4);
        std::memcpy(&a1, src + size_t(c1.first) * 4, 4);
        std::memcpy(&b0, src + size_t(c0.second) * 4, 4);
        std::memcpy(&b1, src + size_t(c1.second) * 4, 4);
        __m128i a = _mm_unpacklo_epi8(
            _mm_unpacklo_epi32(_mm_cvtsi32_si128(s32(a0)), _mm_cvtsi32_si128(s32(a1))), zero);
        __m128i b = _mm_unpacklo_epi8(
            _mm_unpacklo_epi32(_mm_cvtsi32_si128(s32(b0)), _mm_cvtsi32_si128(s32(b1))), zero);
        if constexpr (swap) {
            a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(a, _MM_SHUFFLE(3, 0, 1, 2)),
                                    _MM_SHUFFLE(3, 0, 1, 2));
            b = _mm_shufflehi_epi16(_mm_shufflelo_epi16(b, _MM_SHUFFLE(3, 0, 1, 2)),
                                    _MM_SHUFFLE(3, 0, 1, 2));
        }
        const u16* w = weights + x * 8;
        const __m128i wa = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w));
        const __m128i wb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w + 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x * 4),
                         _mm_add_epi16(_mm_mullo_epi16(a, wa), _mm_mullo_epi16(b, wb)));
    }
    for (; x < n; x++) {
        const tap& c = columns[x];
        for (int k = 0; k < 4; k++) {
            const int from = swap && k != 1 && k != 3 ? 2 - k : k;
            out[x * 4 + k] = u16(src[size_t(c.first) * 4 + from] * (256 - c.weight) +
                                 src[size_t(c.second) * 4 + from] * c.weight);
        }
    }
}

// Eight lanes of a and b mixed down: (a x wa + b x wb + 32768) >> 16, the
// sums taken whole in 32 bits. The lanes (at most 255 x 256) are moved down
// by 32768 into signed range, so one multiply-add takes both products of a
// lane; weights is wa and wb in turn. What the move took off comes back as
// 32768 x (wa + wb) = 32768 x 256, with the rounding.
inline __m128i mix_down(__m128i a, __m128i b, __m128i weights) {
    const __m128i bias = _mm_set1_epi16(s16(0x8000));
    a = _mm_xor_si128(a, bias);
    b = _mm_xor_si128(b, bias);
    const __m128i back = _mm_set1_epi32(32768 * 256 + 32768);
    const __m128i lo =
        _mm_srli_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(a, b), weights), back), 16);
    const __m128i hi =
        _mm_srli_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(a, b), weights), back), 16);
    return _mm_packs_epi32(lo, hi); // at most 255 each
}

void mix_rows(const u16* a, const u16* b, u32 weight, size_t count, u8* dst) {
    const u32 wb = weight, wa = 256 - wb;
    const __m128i weights = _mm_set1_epi32(s32(wa | wb << 16));
    size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m128i lo =
            mix_down(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i)),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i)), weights);
        const __m128i hi =
            mix_down(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i + 8)),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i + 8)), weights);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(lo, hi));
    }
    for (; i < count; i++)
        dst[i] = u8((a[i] * wa + b[i] * wb + 32768) >> 16);
}

} // namespace

void host_scale_bilinear(const u8* in, u32 in_width, u32 in_height, u8* out, u32 width,
                         u32 height, size_t out_stride, bool swap_red_blue) {
    if (!in_width || !in_height || !width || !height) return;
    thread_local std::vector<tap> columns, rows;
    thread_local std::vector<u16> column_weights;
    make_taps(in_width, width, &columns);
    make_taps(in_height, height, &rows);
    make_column_weights(columns, &column_weights);
    const auto across_row = swap_red_blue ? scale_row<true> : scale_row<false>;
    // Source rows mixed across, two at a time (the rows go down in order),
    // then each output row mixed from two of them.
    thread_local std::vector<u16> across[2];
    s64 held[2] = {-1, -1};
    for (auto& row : across)
        row.resize(size_t(width) * 4);
    const size_t stride = size_t(in_width) * 4;
    u8* dst = out;
    for (u32 y = 0; y < height; y++) {
        const tap& r = rows[y];
        const u16* lanes[2];
        for (int k = 0; k < 2; k++) {
            const s64 want = k == 0 ? r.first : r.second;
            int slot = held[0] == want ? 0 : held[1] == want ? 1 : -1;
            if (slot < 0) {
                // Replace the row the other tap does not need.
                const s64 other = k == 0 ? r.second : r.first;
                slot = held[0] == other ? 1 : 0;
                across_row(in + stride * size_t(want), columns, column_weights.data(),
                           across[slot].data());
                held[slot] = want;
            }
            lanes[k] = across[slot].data();
        }
        mix_rows(lanes[0], lanes[1], r.weight, size_t(width) * 4, dst);
        dst += out_stride;
    }
}
