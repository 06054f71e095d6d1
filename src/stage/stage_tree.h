// Spatial trees of the collision groups: for a point in a group's own frame,
// the list of the group's triangles that can touch it. An octree splits
// space in x, y and z, a quadtree only in x and z. Both are built once from
// a compact stream in the stage image when the stage loads; their triangle
// lists stay inside the image (runs of u16 indices ended by a negative one).
#pragma once
#include "platform/types.h"

struct reloc_image;
struct coli_header;

constexpr u16 STAGE_TREE_OCTREE = 'O';
constexpr u16 STAGE_TREE_QUADTREE = 'Q';
// Deeper nesting than this is a damaged stream: real trees stop far earlier.
constexpr s32 STAGE_TREE_MAX_DEPTH = 24;
constexpr u32 STAGE_TREE_NO_SLOT = 0xffffffff;

// One node; a node whose child[0] is null is a leaf. A quadtree node uses
// centre x and z (centre[1] is 0) and four children.
struct stage_tree {
    u16 kind; // STAGE_TREE_OCTREE or STAGE_TREE_QUADTREE
    // A leaf's place in a table of data kept per leaf by the collision's
    // caches (STAGE_TREE_NO_SLOT while none is kept).
    u32 slot;
    const u16* list;
    f32 centre[3];
    stage_tree* child[8];
};

// What a tree stream may use: the stage image (for the end bound and the
// messages) and how many triangles the group's array holds, so that every
// list names triangles of the group.
struct stage_tree_source {
    reloc_image* img;
    u64 end;       // the stream may not read at or past this image offset
    u32 tri_count; // triangles of the group
};

void octree_clear(stage_tree* node);
void quadtree_clear(stage_tree* node);
// Read the node at *cursor and its children, advancing the cursor past them.
// A stream that runs past its end, nests too deep or names a triangle the
// group does not have stops the program naming the stage.
void octree_load(stage_tree* node, const u8** cursor, const stage_tree_source* src, s32 depth);
void quadtree_load(stage_tree* node, const u8** cursor, const stage_tree_source* src, s32 depth);
const u16* octree_find(const stage_tree* node, f32 x, f32 y, f32 z);
const u16* quadtree_find(const stage_tree* node, f32 x, f32 y, f32 z);
// Frees the node's children and theirs, not the node itself.
void octree_destroy(stage_tree* node);
void quadtree_destroy(stage_tree* node);

// A tree built from the stream at image offset `at` (tag first), from the
// current heap; null for a tag that is neither octree nor quadtree. When
// `end` is given it receives the offset just past the bytes read, so that
// the loader can keep other parts of the file off the stream.
stage_tree* stage_tree_build(const stage_tree_source* src, u64 at, u64* end = nullptr);
// One past the highest triangle index the tree's lists name (0: none).
u32 stage_tree_listed_end(const stage_tree* node);
// Destroys the tree and frees its root.
void stage_tree_free(stage_tree* root);
// The list for a point of the tree's kind; null for no tree.
const u16* stage_tree_find(const stage_tree* root, f32 x, f32 y, f32 z);

// The box of points that reach the same leaf as the point a lookup started
// from: lo < x <= hi and lo < z <= hi (ties go to the low side), lo <= y < hi
// (ties go up). Unbounded sides are infinite.
struct stage_tree_cell {
    f32 lo[3];
    f32 hi[3];
};
// The leaf that stage_tree_find takes its list from (null where that gives
// null for want of a node), and the leaf's box, so that a caller asking
// again from a point inside it can keep the list it has.
const stage_tree* stage_tree_find_cell(const stage_tree* root, f32 x, f32 y, f32 z,
                                       stage_tree_cell* cell);
// False for NaN coordinates, whose leaf is left to a new lookup.
inline bool stage_tree_cell_holds(const stage_tree_cell& c, f32 x, f32 y, f32 z) {
    return c.lo[0] < x && x <= c.hi[0] && c.lo[1] <= y && y < c.hi[1] && c.lo[2] < z &&
           z <= c.hi[2];
}

// The triangle list of the group's tree for a point in the group's frame,
// null when the group has no tree or the point's cell has no list.
const u16* stage_coli_cell_lookup(const coli_header* group, f32 x, f32 y, f32 z);
