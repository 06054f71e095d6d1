// What the ball query keeps of a stage's triangles, worked out once when the
// stage is relocated: each triangle's plane frame and edge turns (the very
// values coli_tri_plane_frame and the edge test give, so answers do not
// change), each tree leaf's triangles packed for plane tests four at a time,
// and the query's rejection marks, kept here so that the triangles stay
// untouched while a query runs.
#pragma once
#include "core/math/math_types.h"
#include "platform/types.h"
#include "stage/stage_tree.h"

struct stagedef;

// Replaces the table with that of the stage (host memory; a stage without
// trees gets an empty table) and clears the rejection mark left in any
// triangle the stage's trees list: the mark means something only inside a
// query.
void coli_frames_build(stagedef* stage);
void coli_frames_clear();

// What the face test reads of four listed triangles, one lane each, in list
// order; a leaf's list fills as many packs as it needs, the last one padded.
// The plane frame's origin is vertex 1 (a triangle whose frame says
// otherwise keeps its group out of the packs).
struct alignas(16) coli_face4 {
    f32 v1[3][4];
    f32 n[3][4];
    f32 rot[3][3][4]; // rows 0-2 of the plane frame
    f32 v2[2][4];
    f32 v3[2][4];
    f32 edge2_normal[2][4];
    f32 edge3_normal[2][4];
    u16 tri[4]; // the lanes' triangles
    u16 lanes;  // lanes in use
    u16 packs;  // packs of the leaf from this one on
};

// The leaves that the latest lookups in a group's tree found, with their
// boxes: a ball asks from about the same place tick after tick.
struct coli_leaf_memo {
    static constexpr u32 SIZE = 4;
    const stage_tree* leaf[SIZE];
    stage_tree_cell cell[SIZE];
    u32 next;
};

// What a query needs of one group beyond its triangles.
struct coli_tri_frames {
    const mtx* plane;         // indexed like the group's triangles
    const s16* edge_turn;     // three a triangle
    const coli_face4* leaves; // a leaf's packs start at its slot
    u32* marks;               // per triangle: the stamp of the query that marked it
    coli_leaf_memo* memo;
};
// Group g's frames; all null unless the table was built for this stage and
// the lookups are on.
coli_tri_frames coli_frames_of(const stagedef* stage, u32 group);
// The stamp of a new query: marks of every earlier query read as unmarked.
u32 coli_frames_new_stamp();
// The leaf of the group's tree for a point of the group's frame and its box,
// as stage_tree_find_cell gives them, from the memo when a leaf there holds
// the point.
const stage_tree* coli_frames_leaf(const coli_tri_frames& f, const stage_tree* root, f32 x, f32 y,
                                   f32 z, stage_tree_cell* cell);
// The turn of an edge with inward normal m, as the edge test works it out.
s16 coli_edge_turn(const f32 m[2]);
// Off: every query builds its frames itself and marks the triangles (for
// comparing both ways).
extern bool coli_frames_enabled;
