/*
 * Builds, searches and frees the trees that take a point in a collision group's frame to a run of
 * triangle indices. stage_tree_build reads a tag, allocates the root and passes one shared cursor
 * down the recursion, so nodes are consumed in stream order and the cursor ends just past the
 * tree. Nodes live on the heap, but their lists point straight into the image, which must
 * therefore outlive the tree. The plain lookup and the one that also returns a cell must take the
 * same branches, or a caller would keep a list for points that belong to another leaf.
 */
#include "stage/stage_tree.h"

#include "core/memory/alloc.h"
#include "core/os/os.h"
#include "core/util/image_reloc.h"
#include "stage/stcoli_format.h"

#include <cstring>

namespace {

// Both marks are the same word and are told apart only by where they stand: in place of a list
// length, or of the first child's marker.
constexpr u16 NO_LIST = 0xffff;
constexpr u16 LEAF = 0xffff;

u16 read_u16(const u8** cursor, const stage_tree_source* src, const char* what) {
    u64 at = reloc_offset_of(src->img, *cursor);
    if (at + 2 > src->end)
        reloc_fail(src->img, "tree stream: %s at offset %llu runs past its end", what,
                   static_cast<unsigned long long>(at));
    // Copied as bytes, so the read itself asks nothing of the cursor's alignment.
    u16 v;
    std::memcpy(&v, *cursor, 2);
    *cursor += 2;
    return v;
}

f32 read_f32(const u8** cursor, const stage_tree_source* src) {
    u64 at = reloc_offset_of(src->img, *cursor);
    if (at + 4 > src->end)
        reloc_fail(src->img, "tree stream: a node centre at offset %llu runs past its end",
                   static_cast<unsigned long long>(at));
    f32 v;
    std::memcpy(&v, *cursor, 4);
    *cursor += 4;
    return v;
}

// The list of n entries at the cursor: inside the stream, ended by a
// negative entry within its n entries, and naming only the group's triangles.
const u16* read_list(const u8** cursor, const stage_tree_source* src, u16 n) {
    u64 at = reloc_offset_of(src->img, *cursor);
    if (at + 2 * u64(n) > src->end) {
        reloc_fail(src->img, "tree stream: a list of %u entries at offset %llu runs past its end",
                   n, static_cast<unsigned long long>(at));
    }
    const u8* p = *cursor;
    for (u32 i = 0;; ++i) {
        // Tested before the entry is read, so a length of 0 fails at once: an empty list needs a
        // length of at least 1 to hold its end mark.
        if (i == n) {
            reloc_fail(src->img,
                       "tree stream: the list at offset %llu has no end mark among its %u entries",
                       static_cast<unsigned long long>(at), n);
        }
        u16 e;
        std::memcpy(&e, p + 2 * i, 2);
        // Any entry with the top bit set ends the list, so 32767 is the highest index a list can
        // name.
        if (s16(e) < 0) break;
        if (e >= src->tri_count) {
            reloc_fail(src->img, "tree stream: the list at offset %llu names triangle %u of %u",
                       static_cast<unsigned long long>(at), e, src->tri_count);
        }
    }
    *cursor += 2 * u64(n);
    // The length is dropped here, so later readers depend on the end mark alone. Reads move the
    // cursor by even amounts, which keeps the entries aligned if the tree starts at an even
    // address.
    return reinterpret_cast<const u16*>(p);
}

// Leaves list and centre unset: the node must go through tree_load before anything reads them.
void tree_clear(stage_tree* node, u16 kind) {
    node->kind = kind;
    node->slot = STAGE_TREE_NO_SLOT;
    for (stage_tree*& c : node->child)
        c = nullptr;
}

// The node's kind must be set beforehand, since it decides how many floats and children are read.
void tree_load(stage_tree* node, const u8** cursor, const stage_tree_source* src, s32 depth) {
    // The root is depth 0, so depth 24 still loads and 25 fails. This also bounds the recursion of
    // the later walks over the tree.
    if (depth > STAGE_TREE_MAX_DEPTH) {
        reloc_fail(src->img, "tree stream: nodes nest deeper than %d levels at offset %llu",
                   STAGE_TREE_MAX_DEPTH,
                   static_cast<unsigned long long>(reloc_offset_of(src->img, *cursor)));
    }
    bool octree = node->kind == STAGE_TREE_OCTREE;
    u16 n = read_u16(cursor, src, "a list length");
    node->list = n == NO_LIST ? nullptr : read_list(cursor, src, n);
    node->centre[0] = read_f32(cursor, src);
    node->centre[1] = octree ? read_f32(cursor, src) : 0.0f;
    node->centre[2] = read_f32(cursor, src);
    // The leaf mark is the first child's marker word: each child is read
    // after a marker, and only the first one's value decides.
    if (read_u16(cursor, src, "a node marker") == LEAF) return;
    *cursor -= 2;
    s32 children = octree ? 8 : 4;
    for (s32 i = 0; i < children; ++i) {
        // For the first child this reads again the word that the leaf test looked at and stepped
        // back over.
        read_u16(cursor, src, "a child marker");
        auto* child = static_cast<stage_tree*>(heap_alloc_or_panic(
            HEAP_CURRENT, sizeof(stage_tree), octree ? "Octree" : "QuadTree", __LINE__));
        tree_clear(child, node->kind);
        tree_load(child, cursor, src, depth + 1);
        node->child[i] = child;
    }
}

// Octree example: centre (0, 10, 0) and point (5, 3, -2) give 4 for y, 2 for x and 0 for z, so
// child 6. A quadtree never adds the 4 and stays within 0 to 3.
s32 child_index(const stage_tree* node, f32 x, f32 y, f32 z) {
    s32 i = 0;
    // A coordinate equal to the centre goes to the side without the bit;
    // NaN x or z to the side with it, NaN y to the side without.
    if (node->kind == STAGE_TREE_OCTREE && y < node->centre[1]) i += 4;
    if (!(x <= node->centre[0])) i += 2;
    if (!(z <= node->centre[2])) i += 1;
    return i;
}

const u16* tree_find(const stage_tree* node, f32 x, f32 y, f32 z) {
    while (node->child[0]) {
        node = node->child[child_index(node, x, y, z)];
        if (!node) return nullptr;
    }
    return node->list;
}

// tree_find narrowing the box around the point at every node on the way:
// each side that a centre sends the point to bounds the box at that centre.
const stage_tree* tree_find_cell(const stage_tree* node, f32 x, f32 y, f32 z,
                                 stage_tree_cell* cell) {
    const f32 inf = __builtin_inff();
    *cell = {{-inf, -inf, -inf}, {inf, inf, inf}};
    while (node->child[0]) {
        const f32* c = node->centre;
        if (node->kind == STAGE_TREE_OCTREE) {
            if (y < c[1]) {
                // A bound only ever tightens, as a deeper centre may lie outside the box so far:
                // for y = 5, centres 10 and then 20 leave hi at 10.
                if (c[1] < cell->hi[1]) cell->hi[1] = c[1];
            } else if (c[1] > cell->lo[1]) {
                cell->lo[1] = c[1];
            }
        }
        if (x <= c[0]) {
            if (c[0] < cell->hi[0]) cell->hi[0] = c[0];
        } else if (c[0] > cell->lo[0]) {
            cell->lo[0] = c[0];
        }
        if (z <= c[2]) {
            if (c[2] < cell->hi[2]) cell->hi[2] = c[2];
        } else if (c[2] > cell->lo[2]) {
            cell->lo[2] = c[2];
        }
        // Must follow the narrowing, which needs the centre of the node being left.
        node = node->child[child_index(node, x, y, z)];
        if (!node) return nullptr;
    }
    return node;
}

void tree_destroy(stage_tree* node) {
    // Nodes go back to the heap current at the call, so the caller must first select the one they
    // were allocated from, as stcoli_free does.
    s32 heap = OSGetCurrentHeap();
    for (stage_tree* c : node->child) {
        if (!c) continue;
        tree_destroy(c);
        OSFreeToHeap(heap, c);
    }
}

} // namespace

void octree_clear(stage_tree* node) {
    tree_clear(node, STAGE_TREE_OCTREE);
}
void quadtree_clear(stage_tree* node) {
    tree_clear(node, STAGE_TREE_QUADTREE);
}
// The node must already be cleared as an octree: its kind, not the function called, picks the
// layout.
void octree_load(stage_tree* node, const u8** cursor, const stage_tree_source* src, s32 depth) {
    tree_load(node, cursor, src, depth);
}
void quadtree_load(stage_tree* node, const u8** cursor, const stage_tree_source* src, s32 depth) {
    tree_load(node, cursor, src, depth);
}
const u16* octree_find(const stage_tree* node, f32 x, f32 y, f32 z) {
    return tree_find(node, x, y, z);
}
const u16* quadtree_find(const stage_tree* node, f32 x, f32 y, f32 z) {
    return tree_find(node, x, y, z);
}
void octree_destroy(stage_tree* node) {
    tree_destroy(node);
}
void quadtree_destroy(stage_tree* node) {
    tree_destroy(node);
}

stage_tree* stage_tree_build(const stage_tree_source* src, u64 at, u64* end) {
    const u8* cursor = src->img->base + at;
    u16 tag = read_u16(&cursor, src, "the tree tag");
    stage_tree* root = nullptr;
    if (tag == STAGE_TREE_OCTREE || tag == STAGE_TREE_QUADTREE) {
        root = static_cast<stage_tree*>(heap_alloc_or_panic(
            HEAP_CURRENT, sizeof(stage_tree), tag == STAGE_TREE_OCTREE ? "Octree" : "QuadTree",
            __LINE__));
        tree_clear(root, tag);
        tree_load(root, &cursor, src, 0);
    }
    // For an unknown tag only the tag was read, so a tree at offset 100 reports an end of 102.
    if (end) *end = reloc_offset_of(src->img, cursor);
    return root;
}

void stage_tree_free(stage_tree* root) {
    if (!root) return;
    tree_destroy(root);
    OSFreeToHeap(OSGetCurrentHeap(), root);
}

const u16* stage_tree_find(const stage_tree* root, f32 x, f32 y, f32 z) {
    return root ? tree_find(root, x, y, z) : nullptr;
}

const stage_tree* stage_tree_find_cell(const stage_tree* root, f32 x, f32 y, f32 z,
                                       stage_tree_cell* cell) {
    // With no tree the box is unbounded, so a caller can keep the null answer for every finite
    // point.
    if (root) return tree_find_cell(root, x, y, z, cell);
    const f32 inf = __builtin_inff();
    *cell = {{-inf, -inf, -inf}, {inf, inf, inf}};
    return nullptr;
}

const u16* stage_coli_cell_lookup(const coli_header* group, f32 x, f32 y, f32 z) {
    return stage_tree_find(group->tree.get(), x, y, z);
}

// Counts inner nodes' lists too, though lookups return only leaf lists. Lists {3, 7} and {5} give
// 8, which the loader uses to size the triangle span it marks.
u32 stage_tree_listed_end(const stage_tree* node) {
    if (!node) return 0;
    u32 end = 0;
    if (node->list) {
        for (const u16* e = node->list; s16(*e) >= 0; ++e)
            if (u32(*e) + 1 > end) end = u32(*e) + 1;
    }
    for (const stage_tree* c : node->child) {
        u32 n = stage_tree_listed_end(c);
        if (n > end) end = n;
    }
    return end;
}
