// Four packed triangles against the ball at once, as lane masks (bit k for
// lane k), where the processor has four-wide float arithmetic. Without it
// the ball query walks its leaves one triangle at a time.
#pragma once
#include "platform/types.h"
#include "stage/coli_frames.h"
#include "stage/stage_coli.h"

#if defined(__SSE__)
#define COLI_LANES 1
#include <xmmintrin.h>
#else
#define COLI_LANES 0
#endif

// The face test: reject, the plane steps rule the triangle out; respond,
// the face pushes the ball; mark, the triangle is out for the rest of the
// query (rejected, or the ball is far outside an edge).
struct coli_face_answers {
    u32 reject, respond, mark;
};
// The edge tests: settled, they surely find nothing (the plane steps, an
// edge that the ball stays far outside, each edge's first check of its
// reach); mark, of those the ones that the tests mark.
struct coli_edge_answers {
    u32 settled, mark;
};

#if COLI_LANES
// The face and edge tests' own arithmetic, step for step, four lanes wide.
namespace coli_lanes_detail {

inline __m128 ld(const f32* a) {
    return _mm_load_ps(a);
}
inline __m128 dot3(__m128 x, __m128 y, __m128 z, __m128 a, __m128 b, __m128 c) {
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, a), _mm_mul_ps(y, b)), _mm_mul_ps(z, c));
}
inline __m128 either(__m128 a, __m128 b, __m128 c) {
    return _mm_or_ps(_mm_or_ps(a, b), c);
}

// What every triangle test works out first: the ball's previous and current
// positions from vertex 1, the plane steps (rejected lanes), and both
// positions in the plane frame with the three edge values of each.
struct lanes_start {
    __m128 cx, cy, cz;      // current position from vertex 1
    __m128 lqx, lqy;        // current position in the plane frame
    __m128 prev[3], now[3]; // edge values 1-3 of both positions
    u32 reject;
};

inline bool start(const coli_face4& p, const coli_ball_q& q, lanes_start& s) {
    __m128 nx = ld(p.n[0]), ny = ld(p.n[1]), nz = ld(p.n[2]);
    __m128 px = _mm_sub_ps(_mm_set1_ps(q.prev_pos.x), ld(p.v1[0]));
    __m128 py = _mm_sub_ps(_mm_set1_ps(q.prev_pos.y), ld(p.v1[1]));
    __m128 pz = _mm_sub_ps(_mm_set1_ps(q.prev_pos.z), ld(p.v1[2]));
    s.cx = _mm_sub_ps(_mm_set1_ps(q.pos.x), ld(p.v1[0]));
    s.cy = _mm_sub_ps(_mm_set1_ps(q.pos.y), ld(p.v1[1]));
    s.cz = _mm_sub_ps(_mm_set1_ps(q.pos.z), ld(p.v1[2]));
    __m128 behind = _mm_cmplt_ps(dot3(px, py, pz, nx, ny, nz), _mm_setzero_ps());
    __m128 beyond = _mm_cmpnle_ps(dot3(s.cx, s.cy, s.cz, nx, ny, nz), _mm_set1_ps(q.radius));
    s.reject = u32(_mm_movemask_ps(_mm_or_ps(behind, beyond)));
    if (s.reject == 15) return false;
    __m128 r0x = ld(p.rot[0][0]), r0y = ld(p.rot[0][1]), r0z = ld(p.rot[0][2]);
    __m128 r1x = ld(p.rot[1][0]), r1y = ld(p.rot[1][1]), r1z = ld(p.rot[1][2]);
    __m128 lpx = dot3(px, py, pz, r0x, r0y, r0z), lpy = dot3(px, py, pz, r1x, r1y, r1z);
    s.lqx = dot3(s.cx, s.cy, s.cz, r0x, r0y, r0z);
    s.lqy = dot3(s.cx, s.cy, s.cz, r1x, r1y, r1z);
    auto edge = [](__m128 x, __m128 y, const f32(*v)[4], const f32(*m)[4]) {
        return _mm_add_ps(_mm_mul_ps(_mm_sub_ps(x, ld(v[0])), ld(m[0])),
                          _mm_mul_ps(_mm_sub_ps(y, ld(v[1])), ld(m[1])));
    };
    s.prev[0] = lpy;
    s.prev[1] = edge(lpx, lpy, p.v2, p.edge2_normal);
    s.prev[2] = edge(lpx, lpy, p.v3, p.edge3_normal);
    s.now[0] = s.lqy;
    s.now[1] = edge(s.lqx, s.lqy, p.v2, p.edge2_normal);
    s.now[2] = edge(s.lqx, s.lqy, p.v3, p.edge3_normal);
    return true;
}

} // namespace coli_lanes_detail

inline coli_face_answers coli_face_lanes(const coli_face4& p, const coli_ball_q& q) {
    using namespace coli_lanes_detail;
    lanes_start s;
    if (!start(p, q, s)) return {15, 0, 15};
    __m128 eps = _mm_set1_ps(-COLI_EPSILON), nr = _mm_set1_ps(-q.radius);
    __m128 out_p = either(_mm_cmplt_ps(s.prev[0], eps), _mm_cmplt_ps(s.prev[1], eps),
                          _mm_cmplt_ps(s.prev[2], eps));
    __m128 o[3];
    for (s32 e = 0; e < 3; ++e)
        o[e] = _mm_cmplt_ps(s.now[e], eps);
    // The first edge that the ball is now outside decides.
    __m128 first[3] = {o[0], _mm_andnot_ps(o[0], o[1]), _mm_andnot_ps(_mm_or_ps(o[0], o[1]), o[2])};
    __m128 far = _mm_setzero_ps();
    for (s32 e = 0; e < 3; ++e) {
        __m128 both = _mm_and_ps(_mm_cmplt_ps(s.prev[e], nr), _mm_cmplt_ps(s.now[e], nr));
        far = _mm_or_ps(far, _mm_and_ps(first[e], both));
    }
    u32 outside_p = u32(_mm_movemask_ps(out_p));
    u32 outside_q = u32(_mm_movemask_ps(either(o[0], o[1], o[2])));
    coli_face_answers out;
    out.reject = s.reject;
    out.respond = ~s.reject & (~outside_p | ~outside_q) & 15;
    out.mark = s.reject | (~s.reject & outside_p & u32(_mm_movemask_ps(far)));
    return out;
}

inline coli_edge_answers coli_edge_lanes(const coli_face4& p, const coli_ball_q& q) {
    using namespace coli_lanes_detail;
    lanes_start s;
    if (!start(p, q, s)) return {15, 15};
    __m128 nr = _mm_set1_ps(-q.radius);
    __m128 far = _mm_setzero_ps();
    for (s32 e = 0; e < 3; ++e) {
        __m128 both = _mm_and_ps(_mm_cmplt_ps(s.prev[e], nr), _mm_cmplt_ps(s.now[e], nr));
        far = _mm_or_ps(far, both);
    }
    // An edge's reach: the ball must end within r of the edge line.
    __m128 lqz = dot3(s.cx, s.cy, s.cz, ld(p.rot[2][0]), ld(p.rot[2][1]), ld(p.rot[2][2]));
    __m128 r = _mm_set1_ps(q.radius);
    const __m128 sign = _mm_set1_ps(-0.0f);
    __m128 rr = _mm_mul_ps(_mm_mul_ps(r, r), _mm_set1_ps(1.0001f));
    __m128 zz = _mm_mul_ps(lqz, lqz);
    auto out_of_reach = [&](__m128 ax, __m128 ay, __m128 mx, __m128 my) {
        __m128 dx = _mm_sub_ps(s.lqx, ax), dy = _mm_sub_ps(s.lqy, ay);
        __m128 across = _mm_andnot_ps(sign, _mm_add_ps(_mm_mul_ps(dx, mx), _mm_mul_ps(dy, my)));
        __m128 slack =
            _mm_add_ps(_mm_mul_ps(_mm_set1_ps(2e-4f),
                                  _mm_add_ps(_mm_andnot_ps(sign, dx), _mm_andnot_ps(sign, dy))),
                       _mm_set1_ps(1e-5f));
        __m128 low = _mm_sub_ps(across, slack);
        return _mm_and_ps(_mm_cmpgt_ps(across, slack),
                          _mm_cmpgt_ps(_mm_add_ps(_mm_mul_ps(low, low), zz), rr));
    };
    __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
    __m128 none = _mm_and_ps(
        _mm_and_ps(
            out_of_reach(zero, zero, zero, one),
            out_of_reach(ld(p.v2[0]), ld(p.v2[1]), ld(p.edge2_normal[0]), ld(p.edge2_normal[1]))),
        out_of_reach(ld(p.v3[0]), ld(p.v3[1]), ld(p.edge3_normal[0]), ld(p.edge3_normal[1])));
    u32 mark = s.reject | (~s.reject & u32(_mm_movemask_ps(far)) & 15);
    return {mark | u32(_mm_movemask_ps(none)), mark};
}
#endif
