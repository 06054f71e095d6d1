/*
 * Keeps doubly linked lists of texture-cache entries in one heap array whose nodes are linked by
 * index, so the links survive when the array grows and moves. Appending and inserting take a node
 * through take_node, link it in and return its index, which names the node until tex_list_remove
 * clears it for reuse. An index of -1 ends the list in both directions and also reports that no
 * node could be had.
 */
#include "core/os/os.h"
#include "render/gs_tex_cache.h"

#include <cstring>

namespace {

tex_node* alloc_nodes(s32 capacity) {
    auto* nodes = static_cast<tex_node*>(
        OSAllocFromHeap(OSGetCurrentHeap(), u32(capacity) * sizeof(tex_node)));
    if (nodes) std::memset(nodes, 0, size_t(capacity) * sizeof(tex_node));
    return nodes;
}

// A free node, from the hint to the end and then from the start; when none
// is free the array doubles (node indices stay as they were). -1 when it
// cannot grow.
s32 take_node(tex_node_list* list) {
    // With capacity 4 and hint 2 the passes look at nodes 2 and 3, then 0 and 1. A capacity of 0
    // goes straight to the growth below.
    for (s32 pass = 0; pass < 2; ++pass) {
        s32 from = pass == 0 ? list->hint : 0;
        s32 to = pass == 0 ? list->capacity : list->hint;
        for (s32 i = from; i < to; ++i) {
            if (!list->nodes[i].used) {
                list->hint = i + 1 < list->capacity ? i + 1 : 0;
                return i;
            }
        }
    }
    s32 capacity = list->capacity ? list->capacity * 2 : 2;
    tex_node* nodes = alloc_nodes(capacity);
    // The list is still untouched here, so a failed growth leaves it usable.
    if (!nodes) return -1;
    if (list->nodes) {
        std::memcpy(nodes, list->nodes, size_t(list->capacity) * sizeof(tex_node));
        OSFreeToHeap(OSGetCurrentHeap(), list->nodes);
    }
    s32 index = list->capacity;
    list->nodes = nodes;
    list->capacity = capacity;
    // Growing from 1 to 2 puts the hint at the capacity; the first pass is then empty and the
    // second covers the whole array.
    list->hint = index + 1;
    return index;
}

} // namespace

bool tex_list_init(tex_node_list* list, s32 capacity) {
    *list = tex_node_list{nullptr, -1, -1, 0, 0, 0};
    if (capacity == 0) return true;
    list->nodes = alloc_nodes(capacity);
    if (!list->nodes) return false;
    list->capacity = capacity;
    return true;
}

s32 tex_list_append(tex_node_list* list, tex_cache_entry* entry) {
    s32 i = take_node(list);
    if (i < 0) return -1;
    // The reference is taken after take_node, which may have freed the old array.
    tex_node& n = list->nodes[i];
    n.used = 1;
    n.entry = entry;
    n.prev = list->tail;
    n.next = -1;
    if (list->tail >= 0) {
        list->nodes[list->tail].next = i;
    } else {
        list->head = i;
    }
    list->tail = i;
    ++list->count;
    return i;
}

s32 tex_list_insert_before(tex_node_list* list, s32 before, tex_cache_entry* entry) {
    if (before < 0) return tex_list_append(list, entry);
    s32 i = take_node(list); // may move the array
    if (i < 0) return -1;
    tex_node& n = list->nodes[i];
    tex_node& b = list->nodes[before];
    n.used = 1;
    n.entry = entry;
    n.prev = b.prev;
    n.next = before;
    if (b.prev >= 0) {
        list->nodes[b.prev].next = i;
    } else {
        list->head = i;
    }
    b.prev = i;
    ++list->count;
    return i;
}

void tex_list_remove(tex_node_list* list, s32 index) {
    tex_node& n = list->nodes[index];
    if (n.prev >= 0) {
        list->nodes[n.prev].next = n.next;
    } else {
        list->head = n.next;
    }
    if (n.next >= 0) {
        list->nodes[n.next].prev = n.prev;
    } else {
        list->tail = n.prev;
    }
    // Cleared last, because the neighbours are joined through this node's links.
    n = tex_node{};
    --list->count;
}

bool GsTexCacheIsValid(const tex_node_list* list, u32 id) {
    // As unsigned, an id of -1 is beyond any capacity and fails too.
    return list->nodes && id < u32(list->capacity) && list->nodes[id].used;
}
