/*
 * Keeps callback lists as doubly linked chains inside one node array supplied by the caller. Each
 * list begins with a permanent anchor, so linking and unlinking need no case for an empty list,
 * and a new node goes right behind the anchor, so the newest runs first. Nodes move between the
 * lists and a free chain. The node being called and the walks in progress are shared state, which
 * lets callbacks remove nodes or start nested runs. timer_list_init must come first.
 */
#include "core/memory/timer_list.h"

#include "core/os/os.h"

namespace {

const char* const source_name = "timer_list.cpp";

callback_list_node* pool;
s32 pool_count;
callback_list_node* free_head;
callback_list_node* current;

// The node each running walk goes on with. A callback may remove any node,
// not only itself; a walk whose next node goes is moved on past it rather
// than led into the free pool.
struct walk {
    callback_list_node* next;
    walk* outer;
};
// The innermost running walk; the records live on the stack of timer_list_run and are chained
// through outer.
walk* walks;

int anchor_fn(u32, int, callback_list_node*) {
    return 0;
}

void unlink_to_free(callback_list_node* node) {
    // Must come before node->next is reused for the free chain, since a walk is moved on by that
    // link.
    for (walk* w = walks; w; w = w->outer) {
        if (w->next == node) w->next = node->next;
    }
    // prev needs no null check: a listed node has at least the anchor before it.
    node->prev->next = node->next;
    if (node->next) node->next->prev = node->prev;
    node->list = 0;
    node->prev = nullptr;
    node->next = free_head;
    if (free_head) free_head->prev = node;
    free_head = node;
}

// Anchors and free nodes are in no list a caller could take them out of;
// doing so would corrupt the lists or the pool.
void require_listed(s32 index, const char* caller) {
    if (index < TIMER_LIST_COUNT || index >= pool_count || pool[index].list == 0) {
        OSPanic(source_name, __LINE__, "%s: node %d is not in a callback list", caller, index);
    }
}

} // namespace

void timer_list_init(callback_list_node* nodes, s32 count) {
    if (count <= TIMER_LIST_COUNT) {
        OSPanic(source_name, __LINE__, "timer_list_init: %d nodes leave none for the lists", count);
    }
    pool = nodes;
    pool_count = count;
    current = nodes;
    walks = nullptr;
    for (s32 i = 0; i < count; ++i) {
        callback_list_node& n = nodes[i];
        n.fn = nullptr;
        n.arg = 0;
        n.spare[0] = n.spare[1] = 0;
        n.index = i;
        n.list = 0;
        n.prev = i > 0 ? &nodes[i - 1] : nullptr;
        n.next = i + 1 < count ? &nodes[i + 1] : nullptr;
    }
    for (s32 i = 0; i < TIMER_LIST_COUNT; ++i) {
        callback_list_node& anchor = nodes[i];
        anchor.fn = anchor_fn;
        anchor.next = nullptr;
        anchor.prev = nullptr;
        anchor.list = static_cast<u32>(i + 1);
    }
    // Nodes 16 and up are still chained from the loop above; only the link back to the last anchor
    // has to be cut.
    free_head = &nodes[TIMER_LIST_COUNT];
    free_head->prev = nullptr;
}

void timer_list_run(u32 mask) {
    for (s32 i = 0; i < TIMER_LIST_COUNT; ++i) {
        // A set bit skips its list: a mask of ~(1u << 4) runs list 4 alone.
        if (mask & (1u << i)) continue;
        walk w{nullptr, walks};
        walks = &w;
        for (callback_list_node* node = &pool[i]; node; node = w.next) {
            current = node;
            // Saved before the call, because the callback may unlink its own node and so change
            // node->next.
            w.next = node->next;
            node->fn(node->arg, TIMER_LIST_RUN, node);
        }
        walks = w.outer;
    }
}

s32 timer_list_add(s32 list, timer_list_fn fn, u32 arg) {
    if (list < 0 || list >= TIMER_LIST_COUNT) {
        OSPanic(source_name, __LINE__, "timer_list_add: there is no list %d", list);
    }
    callback_list_node* node = free_head;
    if (!node) return -1;
    free_head = node->next;
    if (free_head) free_head->prev = nullptr;

    callback_list_node* anchor = &pool[list];
    node->fn = fn;
    node->arg = arg;
    node->list = static_cast<u32>(list + 1);
    // Placed behind the anchor, which a running walk has already passed, so that walk does not
    // meet the new node.
    node->prev = anchor;
    node->next = anchor->next;
    if (anchor->next) anchor->next->prev = node;
    anchor->next = node;
    return node->index;
}

int timer_list_remove(s32 index) {
    require_listed(index, "timer_list_remove");
    callback_list_node* node = &pool[index];
    unlink_to_free(node);
    callback_list_node* running = current;
    // The node counts as current during its own callback, then the interrupted one is restored. It
    // is already free by now, so an add made from the callback takes this same node again.
    current = node;
    int result = node->fn(node->arg, TIMER_LIST_REMOVED, node);
    current = running;
    return result;
}

void timer_list_remove_current() {
    require_listed(current->index, "timer_list_remove_current");
    unlink_to_free(current);
}
