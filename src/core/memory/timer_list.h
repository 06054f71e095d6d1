// Callback lists: sixteen numbered lists of {function, argument} nodes taken
// from one node pool. The main loop runs list 4 before and list 5 after the
// events every tick; the world draw runs list 7.
#pragma once
#include "platform/types.h"

struct callback_list_node;

// code is TIMER_LIST_RUN when the list runs, TIMER_LIST_REMOVED when the node
// is taken out with timer_list_remove.
typedef int (*timer_list_fn)(u32 arg, int code, callback_list_node* node);

constexpr int TIMER_LIST_RUN = 0;
constexpr int TIMER_LIST_REMOVED = 3;
constexpr s32 TIMER_LIST_COUNT = 16;

struct callback_list_node {
    timer_list_fn fn;
    u32 arg;
    callback_list_node* next;
    callback_list_node* prev;
    u32 spare[2];
    s32 index; // the node's number in the pool
    u32 list;  // the list holding the node, plus 1; 0 while the node is free
};

// Nodes 0 to 15 become the anchors of the lists, the rest the free pool.
void timer_list_init(callback_list_node* nodes, s32 count);
// Runs every list whose bit in mask is 0, each from its anchor on.
void timer_list_run(u32 mask);
// Links fn/arg into list; returns the node's index (the handle for
// timer_list_remove), or -1 when no node is free. A node added while its list
// runs waits for the next run.
s32 timer_list_add(s32 list, timer_list_fn fn, u32 arg);
// Takes the node out of its list, then calls it with TIMER_LIST_REMOVED;
// returns what it returns.
int timer_list_remove(s32 index);
// Takes out the node being run, without calling it; the run goes on with the
// node after it.
void timer_list_remove_current();
