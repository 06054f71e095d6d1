// The plane frames of a stage's triangles, worked out once when the stage is
// relocated. Ball queries look each nearby triangle's frame up here instead
// of turning it out of the triangle's three angles in every pass; the frames
// are the very matrices coli_tri_plane_frame gives, so answers do not change.
#pragma once
#include "core/math/math_types.h"
#include "platform/types.h"

struct stagedef;

// Replaces the table with the frames of every triangle the stage's trees
// list (host memory; a stage without trees gets an empty table).
void coli_frames_build(const stagedef* stage);
void coli_frames_clear();
// What a query needs of one triangle beyond the triangle itself: its plane
// frame, and for each edge the turn that lays x along it in that frame.
struct coli_tri_frames {
    const mtx* plane;     // indexed like the group's triangles
    const s16* edge_turn; // three a triangle
};
// Group g's frames; both null unless the table was built for this stage and
// the lookups are on.
coli_tri_frames coli_frames_of(const stagedef* stage, u32 group);
// The turn of an edge with inward normal m, as the edge test works it out.
s16 coli_edge_turn(const f32 m[2]);
// Off: every query builds its frames itself (for comparing both ways).
extern bool coli_frames_enabled;
