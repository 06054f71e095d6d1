// One vertex of a batch as the programs carry it from the input area to the
// GIF: clip-space position and everything that is interpolated when a
// triangle is clipped.
#pragma once
#include "platform/gs/vu1/vu1_program.h"
#include "platform/types.h"

struct vu1_vec {
    f32 x, y, z, w;
};

struct vu1_vertex {
    vu1_vec clip;  // guard-band clip space: inside when |x|, |y|, |z| <= w
    f32 s, t;      // texture coordinates before the perspective divide
    f32 rgba[4];   // colour units: 255 = full (128 = 1.0 for textures and alpha)
    f32 eye_depth; // distance in front of the eye, for fog
};

// Reads vertex i of the batch at top and runs the program's per-vertex
// steps on it: transform, lighting or colour, texture coordinates.
vu1_vertex vu1_shade_vertex(const vu1_program& p, u32 top, u32 i);
// vu1_shade_vertex for vertices 0 to n - 1 of the batch, bit for bit, with
// the state every vertex shares read once.
void vu1_shade_batch(const vu1_program& p, u32 top, u32 n, vu1_vertex* out);

// Quadword helpers over VU1 data memory (addresses wrap as on the unit).
vu1_vec vu1_load(u32 qw);
// sum of q[j] x v_j over the four quadwords at addr: how the programs apply
// every matrix (rows of a row-vector matrix, or columns of a transposed one).
vu1_vec vu1_mul4(u32 addr, vu1_vec v);
