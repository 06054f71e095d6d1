// How the PC's heap serves the game's host allocations.
#pragma once
#include "platform/types.h"

// Blocks of 128 kB and more (pictures, decoded movie planes, the drawing
// queue's pieces) come from the system on their own and go back to it when
// freed, rather than the heap's threshold rising after the first such
// frees and leaving them in the heap, where blocks of other sizes split the
// space they leave and the run grows a little with every attract cycle.
// Run once, first thing.
void host_memory_setup();

// Gives the system back the whole free pages inside the heap. Called where
// the game changes mode: what one page left freed goes back then, rather
// than the run growing with the holes each page's allocations leave.
void host_memory_trim();

// What the process holds, in kB: resident now and at its largest, and the
// heap's share (its span, what is allocated in it, what lies free inside
// it, and the blocks the system mapped on their own). -1 where the system
// does not say.
struct host_memory_figures {
    s64 resident_kb;
    s64 peak_kb;
    s64 heap_kb;
    s64 heap_used_kb;
    s64 heap_free_kb;
    s64 mapped_kb;
};
host_memory_figures host_memory_measure();
