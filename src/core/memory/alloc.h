// The game heaps. Game memory is split into five OS heaps whose sizes depend
// on what is being played; a heap layout is one row of a fixed table giving
// the stage, background, character and replay heap sizes, and the main heap
// takes what is left. Changing layout frees everything that lives in the game
// heaps, then rebuilds them.
#pragma once
#include "platform/types.h"

struct heap_layout {
    u32 stage_size;
    u32 background_size;
    u32 chara_size;
    u32 replay_size;
    u32 flags;
};

// Build in region A (else region B).
constexpr u32 HEAP_LAYOUT_REGION_A = 0x1;
// Every heap of size 0 is the main heap itself (else it is absent, -1).
constexpr u32 HEAP_LAYOUT_ALIAS_MAIN = 0x2;
constexpr s32 HEAP_LAYOUT_COUNT = 19;

extern const heap_layout heap_layout_table[HEAP_LAYOUT_COUNT];

// Region A is all the memory a main-loop run leaves for heaps; region B is
// region A less the resident sound groups loaded at its start.
struct heap_region {
    u8* low;
    u8* high;
};
extern heap_region heap_region_a;
extern heap_region heap_region_b;

// OS heap handles of the current layout; -1 = absent.
extern s32 MainHeap;
extern s32 StageHeap;
extern s32 BackgroundHeap;
extern s32 CharaHeap;
extern s32 ReplayHeap;
// Made at boot; also the texture heap.
extern s32 SystemHeap;

// Free bytes of each game heap when the layout was built (0 when absent), for
// the heap display.
struct heap_free_sizes {
    u32 main;
    u32 stage;
    u32 background;
    u32 chara;
    u32 replay;
};
extern heap_free_sizes heap_free_at_build;

extern s32 heap_layout_id;

// Boot: the heap table (six heaps) and the 4 MB system heap from the bottom
// of the arena; returns the system heap.
s32 system_heap_init();
// Main-loop set-up, once the main heap covers the rest of the arena: region A
// becomes that heap's whole free space, and a new main heap covers it.
void heap_region_a_init();
// Main-loop set-up, after the resident sound groups were loaded into the main
// heap: region B is what they left; builds layout 0.
void heap_layout_setup();

// What a heap-layout change asks of the game above the heaps: release all that
// lives in the game heaps before they go, and unload the resident sound groups
// when region A is taken or reload them (into the current heap) when it comes
// back. The game's top fills these at start-up; an empty one is skipped.
struct heap_layout_client {
    void (*release_all)();
    void (*sound_groups_unload)();
    void (*sound_groups_reload)();
};
extern heap_layout_client heap_layout_clients;

void heap_layout_build(s32 id);
void heap_layout_free();
// Frees every user of the game heaps and rebuilds them as layout id; nothing
// when id is the current layout.
void heap_layout_change(s32 id);

// The handle that stands for whichever heap is current.
constexpr s32 HEAP_CURRENT = -2;

// A block from heap (or the current heap), or a panic "cannot allocate
// memory" naming the caller's file and line.
void* heap_alloc_or_panic(s32 heap, u32 size, const char* file, int line);
