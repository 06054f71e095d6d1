/*
 * Builds the game's heaps by measuring memory first and carving it second. heap_region_a_init and
 * heap_layout_setup each take a heap's whole free space as one block to learn a region's bounds,
 * and heap_layout_build then splits one of those regions through the OS arena. heap_layout_change
 * runs a full switch: release, free, sound groups, build. All of it shares the global heap
 * handles, the two regions and heap_layout_id, so system_heap_init comes first, then a main heap
 * must exist, then both regions must be measured before other layouts are built.
 */
#include "core/memory/alloc.h"

#include "core/os/os.h"

#include <initializer_list>

namespace {

const char* const source_name = "alloc.cpp";
constexpr u32 system_heap_size = 0x400000;
// One system heap plus the main, stage, background, character and replay heaps. A layout such as 0
// uses all six, so a temporary heap must be destroyed before a build.
constexpr s32 heap_count = 6;

// Goes up to the next multiple of 32 and leaves aligned addresses alone: 0x1001 becomes 0x1020,
// 0x1020 stays.
u8* round_up32(void* p) {
    auto a = reinterpret_cast<uintptr_t>(p);
    return reinterpret_cast<u8*>((a + 31) & ~uintptr_t{31});
}

// An absent heap (-1) counts as 0 free bytes and is not passed to the OS.
u32 free_size(s32 heap) { return heap < 0 ? 0 : static_cast<u32>(OSCheckHeap(heap)); }

s32 create_heap(void* start, void* end) {
    s32 heap = OSCreateHeap(start, end);
    if (heap < 0) OSPanic(source_name, __LINE__, "no heap descriptor is free");
    return heap;
}

// Allocates the heap's whole free space in one block and returns its bounds.
heap_region take_whole_free(s32 heap, int line) {
    // The free total is requested as a single block, so this works only while the free space is in
    // one piece. The block stays allocated: the caller has to free it or destroy the heap.
    s32 size = OSCheckHeap(heap);
    auto* block = size < 0 ? nullptr : static_cast<u8*>(OSAllocFromHeap(heap, size));
    if (!block) OSPanic(source_name, line, "cannot allocate memory");
    return {block, block + size};
}

// Range-checked lookup; ids run from 0 to 18.
const heap_layout& layout_row(s32 id) {
    if (id < 0 || id >= HEAP_LAYOUT_COUNT) {
        OSPanic(source_name, __LINE__, "there is no heap layout %d", id);
    }
    return heap_layout_table[id];
}

// Indexes without a check, so id must have passed layout_row or be the current layout.
bool in_region_a(s32 id) { return heap_layout_table[id].flags & HEAP_LAYOUT_REGION_A; }

// The table is tuned to the console's memory; a region that came out smaller
// would make the carving run below the region's bottom.
void require_fit(s32 id, const heap_layout& row, const heap_region& region) {
    // Summed in 64 bits so that four large u32 sizes cannot wrap round and appear to fit.
    u64 carved = 0;
    for (u32 size : {row.replay_size, row.chara_size, row.background_size, row.stage_size}) {
        // Counts whole 32-byte units, matching the alignment used for carving: a size of 33 would
        // count as 64.
        carved += (u64{size} + 31) / 32 * 32;
    }
    // The bounds are rounded inward, low up and high down, so only fully usable units count as
    // room. Bounds that cross give 0 instead of a huge unsigned difference.
    auto low = reinterpret_cast<uintptr_t>(round_up32(region.low));
    auto high = reinterpret_cast<uintptr_t>(region.high) & ~uintptr_t{31};
    u64 room = high > low ? high - low : 0;
    // The extra 64 bytes leave space for a main heap below the others. Layout 0 carves 11174208
    // bytes, so its region needs at least 11174272.
    if (carved + 64 > room) {
        OSPanic(source_name, __LINE__,
                "heap layout %d does not fit region %c: stage %u + background %u + chara %u + "
                "replay %u bytes and a main heap need more than its %llu bytes",
                id, row.flags & HEAP_LAYOUT_REGION_A ? 'A' : 'B', row.stage_size,
                row.background_size, row.chara_size, row.replay_size,
                static_cast<unsigned long long>(room));
    }
}

} // namespace

// clang-format off
const heap_layout heap_layout_table[HEAP_LAYOUT_COUNT] = {
    //  stage   background  chara    replay  flags
    {4030752,  3473408, 3145728, 524320, 0},                      //  0 main-loop start; after modules
    {3670016,  3473408, 3670016,      0, 0},                      //  1 "rel_sam", "fight2"
    {2097184,     4128, 6815776,      0, 0},                      //  2 "bill"
    {4390944,  3473440, 3670048,      0, 0},                      //  3 "race2"
    {4128800,  3473728, 3932192,      0, 0},                      //  4 "pilot2"
    { 262176,  2687008, 5242912,      0, 0},                      //  5 "futsal"
    {5373984,        0, 3735584,      0, 0},                      //  6 "boat"
    {      0,        0,       0,      0, 0},                      //  7
    {      0,        0,       0,      0, HEAP_LAYOUT_ALIAS_MAIN}, //  8 one heap for everything
    {3563520,      288, 4718592,    288, HEAP_LAYOUT_REGION_A},   //  9 "baseball"
    {5570560,      288, 4849696,    288, HEAP_LAYOUT_REGION_A},   // 10 "tennis"
    {4194336,  2687008, 4063264,      0, 0},                      // 11 "sel_ngc"
    {2621472,  2097184, 6291488,      0, 0},                      // 12
    {5373952,        0, 3997728,      0, 0},                      // 13 "dogfight"
    {2949152,  3342368, 4194336,      0, 0},                      // 14 "bowling"
    {2162720,  3407904, 4390944,      0, 0},                      // 15 "shooting"
    {5570560,  3276800, 3670048,      0, 0},                      // 16 "golf2"
    {5373984,  4718624,       0,      0, 0},                      // 17 "sel_stg"
    {2097184,  2359328, 3538976,      0, 0},                      // 18
};
// clang-format on

heap_region heap_region_a;
heap_region heap_region_b;
s32 MainHeap = -1;
s32 StageHeap = -1;
s32 BackgroundHeap = -1;
s32 CharaHeap = -1;
s32 ReplayHeap = -1;
s32 SystemHeap = -1;
heap_free_sizes heap_free_at_build;
s32 heap_layout_id = 0;

s32 system_heap_init() {
    // OSInitAlloc puts the heap table at the bottom of the arena and returns the first address
    // after it; no heap can be created before this.
    auto* start = round_up32(OSInitAlloc(OSGetArenaLo(), OSGetArenaHi(), heap_count));
    SystemHeap = OSCreateHeap(start, start + system_heap_size);
    // Moves the arena's bottom past the system heap, so later arena users cannot be given its
    // memory.
    OSSetArenaLo(start + system_heap_size);
    OSReport("4.Malloc SystemHeap for OSSystem! size = %d !\n", system_heap_size);
    return SystemHeap;
}

void heap_region_a_init() {
    // The block is taken only to learn its bounds. It is freed again at once, and the new main
    // heap is created over exactly those bounds.
    heap_region_a = take_whole_free(MainHeap, 313);
    OSFreeToHeap(MainHeap, heap_region_a.low);
    OSDestroyHeap(MainHeap);
    MainHeap = create_heap(heap_region_a.low, heap_region_a.high);
    OSSetCurrentHeap(MainHeap);
}

void heap_layout_setup() {
    // This block is never freed: the heap goes away as a whole. The sound groups loaded before lie
    // outside the block, so layouts built in region B do not touch them.
    heap_region_b = take_whole_free(MainHeap, 357);
    OSReport("8.Left size for heaplayout! size = %d !\n",
             static_cast<s32>(heap_region_b.high - heap_region_b.low));
    OSDestroyHeap(MainHeap);
    MainHeap = -1;
    heap_layout_build(0);
}

// Overwrites the heap handles without destroying what they named, so the old heaps must be gone
// before the call.
void heap_layout_build(s32 id) {
    const heap_layout& row = layout_row(id);
    const heap_region& region = in_region_a(id) ? heap_region_a : heap_region_b;
    require_fit(id, row, region);
    // Narrows the arena to the chosen region, so that the allocations from its top below carve up
    // this region and nothing else.
    OSSetArenaLo(region.low);
    OSSetArenaHi(region.high);

    // Carved from the top down: replay highest, stage lowest.
    struct dedicated {
        s32* heap;
        u32 size;
        u32* free;
        void* area;
    };
    dedicated heaps[] = {
        {&ReplayHeap, row.replay_size, &heap_free_at_build.replay, nullptr},
        {&CharaHeap, row.chara_size, &heap_free_at_build.chara, nullptr},
        {&BackgroundHeap, row.background_size, &heap_free_at_build.background, nullptr},
        {&StageHeap, row.stage_size, &heap_free_at_build.stage, nullptr},
    };
    for (dedicated& d : heaps) {
        // A size of 0 takes no space and leaves the area null, as for the background heap of
        // layout 6.
        if (d.size) d.area = OSAllocFromArenaHi(d.size, 32);
    }
    // Must follow the carving: the main heap gets whatever is left between the region's bottom and
    // the lowest carved area.
    MainHeap = create_heap(OSGetArenaLo(), OSGetArenaHi());
    heap_free_at_build.main = free_size(MainHeap);
    // Closes the arena by making its bottom meet its top, since the main heap now owns that space.
    OSSetArenaLo(OSGetArenaHi());

    for (int i = 3; i >= 0; --i) {
        dedicated& d = heaps[i];
        *d.heap = d.size ? create_heap(d.area, static_cast<u8*>(d.area) + d.size) : -1;
        *d.free = free_size(*d.heap);
    }
    OSSetCurrentHeap(MainHeap);
    // In layout 8 all four sizes are 0, so all four handles become MainHeap. Their recorded free
    // sizes stay 0, having been taken before this step. Layout 7 lacks the flag and keeps -1.
    if (row.flags & HEAP_LAYOUT_ALIAS_MAIN) {
        for (dedicated& d : heaps) {
            if (*d.heap < 0) *d.heap = MainHeap;
        }
    }
    heap_layout_id = id;
}

void heap_layout_free() {
    // Reads the row of the layout in force, so this must run before heap_layout_id changes.
    const heap_layout& row = heap_layout_table[heap_layout_id];
    // Aliases of the main heap must not be destroyed a second time.
    if (row.flags & HEAP_LAYOUT_ALIAS_MAIN) {
        if (row.stage_size == 0) StageHeap = -1;
        if (row.background_size == 0) BackgroundHeap = -1;
        if (row.chara_size == 0) CharaHeap = -1;
        if (row.replay_size == 0) ReplayHeap = -1;
    }
    for (s32* heap : {&MainHeap, &StageHeap, &BackgroundHeap, &CharaHeap, &ReplayHeap}) {
        if (*heap != -1) OSDestroyHeap(*heap);
        *heap = -1;
    }
}

heap_layout_client heap_layout_clients;

void heap_layout_change(s32 id) {
    if (id == heap_layout_id) return;
    // Called for its range check alone, so that a bad id panics before anything has been released.
    layout_row(id);

    // Has to come before heap_layout_free, while the heaps that hold the blocks still exist.
    if (heap_layout_clients.release_all) heap_layout_clients.release_all();
    heap_layout_free();

    // heap_layout_id still names the old layout here; heap_layout_build updates it at its end. A
    // change within the same region leaves the sound groups alone.
    bool from_a = in_region_a(heap_layout_id);
    bool to_a = in_region_a(id);
    if (!from_a && to_a) {
        // Region A overlaps the memory of the resident sound groups.
        if (heap_layout_clients.sound_groups_unload) heap_layout_clients.sound_groups_unload();
    } else if (from_a && !to_a) {
        // A temporary heap over all of region A repeats the conditions of the first load, so the
        // groups should land where they were and leave region B free.
        s32 heap = create_heap(heap_region_a.low, heap_region_a.high);
        OSSetCurrentHeap(heap);
        if (heap_layout_clients.sound_groups_reload) heap_layout_clients.sound_groups_reload();
        heap_region rest = take_whole_free(heap, 412);
        // Region B must come back exactly, or blocks placed in it would clash
        // with the groups just reloaded.
        if (rest.low != heap_region_b.low || rest.high != heap_region_b.high) {
            OSPanic(source_name, 414, "sound size conflict");
        }
        // Gives back the heap descriptor for the build; the reloaded groups stay in memory below
        // region B.
        OSDestroyHeap(heap);
    }
    heap_layout_build(id);
    OSReport("Layout_id : %d\n", id);
}

void* heap_alloc_or_panic(s32 heap, u32 size, const char* file, int line) {
    // HEAP_CURRENT is resolved at the time of the call, so the block comes from whichever heap was
    // last made current.
    void* block = OSAllocFromHeap(heap == HEAP_CURRENT ? OSGetCurrentHeap() : heap, size);
    if (!block) OSPanic(file, line, "cannot allocate memory");
    return block;
}
