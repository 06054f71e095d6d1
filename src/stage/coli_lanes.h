// Four packed triangles against the ball at once, as lane masks (bit k for
// lane k), where the processor has four-wide float arithmetic. Without it
// the ball query walks its leaves one triangle at a time.
#pragma once
#include "platform/types.h"
#include "stage/coli_frames.h"

struct coli_ball_q;

#if defined(__SSE__)
#define COLI_LANES 1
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
coli_face_answers coli_face_lanes(const coli_face4& p, const coli_ball_q& q);
coli_edge_answers coli_edge_lanes(const coli_face4& p, const coli_ball_q& q);
#endif
