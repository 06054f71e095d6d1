// Quadwords of VU1 data memory as SSE vectors, for the batch paths. Every
// operation is the one the scalar helpers in vu1_vertex.cpp do, lane by lane
// and in the same order (the build contracts no multiply-add), so the batch
// paths give the scalar paths' numbers bit for bit.
#pragma once
#include "platform/gs/vu1/vu1.h"

#include <xmmintrin.h>

inline __m128 vu1_q(u32 qw) {
    return _mm_load_ps(reinterpret_cast<const float*>(vu1_mem[qw % VU1_DATA_QWORDS]));
}

template <int LANE>
inline __m128 vu1_splat(__m128 v) {
    return _mm_shuffle_ps(v, v, _MM_SHUFFLE(LANE, LANE, LANE, LANE));
}

// Up to four consecutive quadwords, read once for a whole batch. Inline, so
// a batch's rows stay in registers: in memory each would be cleared and
// copied through the sanitizer's memset and memcpy for every batch.
struct vu1_rows {
    __m128 r[4];
    [[gnu::always_inline]] static vu1_rows load(u32 addr, u32 rows = 4) {
        vu1_rows m;
        for (u32 i = 0; i < 4; ++i)
            m.r[i] = i < rows ? vu1_q(addr + i) : _mm_setzero_ps();
        return m;
    }
};

// r0 x v.x + r1 x v.y + r2 x v.z + r3 x v.w, as vu1_mul4.
inline __m128 vu1_mul4_rows(const vu1_rows& m, __m128 v) {
    __m128 s = _mm_mul_ps(m.r[0], vu1_splat<0>(v));
    s = _mm_add_ps(s, _mm_mul_ps(m.r[1], vu1_splat<1>(v)));
    s = _mm_add_ps(s, _mm_mul_ps(m.r[2], vu1_splat<2>(v)));
    return _mm_add_ps(s, _mm_mul_ps(m.r[3], vu1_splat<3>(v)));
}

// r0 x v.x + r1 x v.y + r2 x v.z: the three-row product.
inline __m128 vu1_mul3_rows(const vu1_rows& m, __m128 v) {
    __m128 s = _mm_mul_ps(m.r[0], vu1_splat<0>(v));
    s = _mm_add_ps(s, _mm_mul_ps(m.r[1], vu1_splat<1>(v)));
    return _mm_add_ps(s, _mm_mul_ps(m.r[2], vu1_splat<2>(v)));
}

inline f32 vu1_lane0(__m128 v) {
    return _mm_cvtss_f32(v);
}

// x, y, z scaled to length 1, w = 0, as unit3 of vu1_vertex.cpp: the
// squares summed x, y, z in that order, one division by the square root.
inline __m128 vu1_unit3(__m128 v) {
    const __m128 sq = _mm_mul_ps(v, v);
    const __m128 len2 = _mm_add_ss(_mm_add_ss(sq, vu1_splat<1>(sq)), vu1_splat<2>(sq));
    if (_mm_cvtss_f32(len2) == 0.0f) return _mm_setzero_ps();
    const __m128 k = _mm_div_ss(_mm_set_ss(1.0f), _mm_sqrt_ss(len2));
    const __m128 xyz = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
    return _mm_and_ps(xyz, _mm_mul_ps(v, vu1_splat<0>(k)));
}
