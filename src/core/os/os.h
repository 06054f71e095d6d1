// The console operating-system interface the game is written against: the
// arena, the OS heaps with their first-fit cell allocator, reports and panics,
// the time base and a few system queries. Game code reaches memory through
// these calls only; the arena itself is a block of the console memory.
#pragma once
#include "platform/ee/ptr32.h"
#include "platform/types.h"

#include <cstddef>

// --- Arena ---------------------------------------------------------------

constexpr u32 OS_ARENA_SIZE = 25522288;

// Takes the arena from the console memory and sets ArenaLo/ArenaHi.
void OSInit();
void* OSGetArenaLo();
void* OSGetArenaHi();
void OSSetArenaLo(void* lo);
void OSSetArenaHi(void* hi);
// Moves ArenaHi down by size, aligned down to align; returns the new ArenaHi.
void* OSAllocFromArenaHi(u32 size, u32 align);
// Gives the arena block back to the console memory (when one was taken).
void OSFreeArena();
// The block OSInit took (null when none is held).
void* OSGetArenaBase();

// --- Heaps ---------------------------------------------------------------

constexpr u32 OS_HEAP_ALIGNMENT = 32;
constexpr u32 OS_HEAP_HEADER_SIZE = 32;
constexpr u32 OS_HEAP_MIN_CELL = 64;

// Every block, free or allocated, starts with this header; the user pointer
// is the cell + 32. Free lists are in address order, allocated lists newest
// first.
struct os_heap_cell {
    ptr32<os_heap_cell> prev;
    ptr32<os_heap_cell> next;
    u32 size;    // bytes including the header, a multiple of 32, at least 64
    u8 magic[4]; // "DTZQ" while allocated, 0 otherwise
    u8 unused[16];
};
static_assert(sizeof(os_heap_cell) == OS_HEAP_HEADER_SIZE);

struct os_heap_desc {
    s32 size; // -1 = descriptor unused
    ptr32<os_heap_cell> free;
    ptr32<os_heap_cell> allocated;
};
static_assert(sizeof(os_heap_desc) == 12);

// The heap table lives at the start of the memory handed to OSInitAlloc; the
// checks and the heap display read it.
extern os_heap_desc* HeapArray;
extern s32 NumHeaps;
extern u8* ArenaStart;
extern u8* ArenaEnd;

// Places the heap table at start and returns the first 32-aligned address
// after it. Forgets every heap and the current heap.
void* OSInitAlloc(void* start, void* end, s32 max_heaps);
// A heap over [start, end) as one free cell; -1 when no descriptor is free.
s32 OSCreateHeap(void* start, void* end);
// Forgets the heap; its memory stays as it is, so blocks handed out remain.
void OSDestroyHeap(s32 heap);
// Returns the previous current heap (-1 until one is set).
s32 OSSetCurrentHeap(s32 heap);
s32 OSGetCurrentHeap();
// Null (after a silent report) when no free cell is large enough.
void* OSAllocFromHeap(s32 heap, u32 size);
void OSFreeToHeap(s32 heap, void* ptr);
// The heap's free space (sum of the free cells' sizes less their headers), or
// -1 after reporting the first broken invariant.
s32 OSCheckHeap(s32 heap);

// 64-aligned blocks: allocate 32 bytes more and hand out the first
// 64-aligned address; free them with the checked calls.
void* OSAlignBlock64(s32 heap, u32 size);
void* OSAllocFromCurrentHeap64(u32 size);
// Frees a block from any of the allocation calls, finding its real header.
void OSFreeToHeapChecked(s32 heap, void* ptr);
void OSFreeToCurrentHeap(void* ptr);

// Classes the game creates with new derive from this so that they live in
// the current OS heap; the global operator new stays the C++ one. A failed
// allocation yields a null object, as OSAllocFromHeap does.
struct os_heap_object {
    static void* operator new(std::size_t size) noexcept;
    static void* operator new[](std::size_t size) noexcept;
    static void operator delete(void* ptr) noexcept;
    static void operator delete[](void* ptr) noexcept;
};

// --- Reports and panics ----------------------------------------------------

// The debug print: formats and hands the text to the report hook, which is
// unset in the game, so nothing is printed.
void OSReport(const char* format, ...) __attribute__((format(printf, 1, 2)));
// "Panic in file %s , LINE %d:\n", the message, then exit status 1.
[[noreturn]] void OSPanic(const char* file, int line, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// The same for damaged data: the panic line, then "kovir: fatal: " and the
// message, which names the file and what is wrong with it (one line, no
// final line feed).
[[noreturn]] void OSPanicReason(const char* file, int line, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

typedef void (*os_report_hook)(const char* text);
// Installs the receiver of OSReport texts (null = discard); returns the previous.
os_report_hook OSSetReportHook(os_report_hook hook);

// --- Time and system queries -----------------------------------------------

constexpr u64 OS_TIMER_CLOCK = 147456000; // timer ticks per second

// The 64-bit timer and its low 32 bits.
u64 OSGetTime();
s32 OSGetTick();

struct OSCalendarTime {
    s32 sec;
    s32 min;
    s32 hour;
    s32 mday; // 1..31
    s32 mon;  // 0..11
    s32 year;
    s32 wday; // days since day 0, mod 7
    s32 yday; // 0..365
    s32 msec;
    s32 usec;
};

// Splits a tick count into a proleptic Gregorian date, day 0 being
// 1 January of year 0 (64 bits of ticks reach into year 3964).
void OSTicksToCalendarTime(u64 ticks, OSCalendarTime* out);

// The platform's language setting as the game's language index (0 unless set).
u8 OSGetLanguage();
u32 OSGetPhysicalMemorySize();
u32 OSGetSimulatedMemorySize();
// 1 stereo (the start value), 0 mono.
void OSSetSoundMode(s32 mode);
s32 OSGetSoundMode();
