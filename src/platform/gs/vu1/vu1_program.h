// What a program does, decoded from its id; and the batch it runs.
#pragma once
#include "platform/types.h"

struct vu1_program {
    u32 id;
    bool mtx_index; // the position quadword's w holds the matrix id
    bool normal;    // lit from the light block
    bool colour;    // vertex colour
    u32 texcoords;  // texture coordinates per vertex (0 to 3)
    u32 texgen_kind;
    bool culls; // the culling variant: the cull sign says which faces go
    u32 attrs;  // quadwords per vertex in the batch
};

// Stops the program for an id that names no program.
vu1_program vu1_program_decode(u32 id);
// Transforms, lights, clips, culls and sends to GIF path 1 the batch at top.
void vu1_program_batch(const vu1_program& p, u32 top);
