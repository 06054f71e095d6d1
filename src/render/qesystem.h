// The display system's memory, carved from the arena at boot: the local
// cache (which holds the display record and, in 10 of its 16 pages, the
// locked cache that work areas borrow a page at a time), the matrix stack,
// and the two DMA packet buffers.
#pragma once
#include "platform/types.h"

struct gs_packet_buf;

constexpr u32 QESYSTEM_LOCAL_CACHE_SIZE = 16384;
constexpr u32 QESYSTEM_LOCKED_PAGE_SIZE = 1024;
constexpr u32 QESYSTEM_LOCKED_PAGES = 16;
// Page-table values: reserved, free, else the pages left in the allocation.
constexpr u8 QESYSTEM_PAGE_RESERVED = 255;
constexpr u8 QESYSTEM_PAGE_FREE = 0;

enum : u32 {
    QESYSTEM_LOCKED_MATRIX_STACK = 0x2, // never set: the stack comes from the arena
    QESYSTEM_DOUBLE_FIFO = 0x4,
};

// The display record: which frame buffer is shown, the frame count and the
// packet buffers; it lives at the start of the local cache.
struct gs_display_rec {
    u16* displayed; // address of a frame buffer's VRAM base word (GsGetFrameBase)
    u16* frame[2];
    u32 frame_counter; // +1 per GsVSyncWait
    u32 index;         // toggles per GsVSyncWait
    gs_packet_buf* packet[2];
};
extern gs_display_rec* gs_display_record;

extern u8* qesystem_local_cache;
extern u8 qesystem_locked_pages[QESYSTEM_LOCKED_PAGES];
extern u32 qesystem_flags;
extern u32 qesystem_debug_window[2];
extern u32 qesystem_fifo_size;
// The draw work area: a locked-cache page the main loop takes at each run
// (null outside one); making a camera current fills its view matrices.
extern void* draw_work_area;

// The matrix library's defaults that the display system resets.
struct qesystem_scratch_defaults {
    f32 zero, one, half, one_and_half, minus_one;
    u8 bytes[4];
};
extern qesystem_scratch_defaults qesystem_scratch;

// Takes 16384 bytes from the bottom of the arena, sets the page table and
// places the display record.
void qesystem_alloc_local_cache();
// pages contiguous pages of the locked cache (first fit); stops the program
// when none fit.
void* qesystem_locked_cache_alloc(u32 pages);
void qesystem_locked_cache_free(void* ptr);
// Clears the debug memory window and resets the matrix library's defaults;
// the emulated 32 MB change nothing else.
void qesystem_detect_memory();
// The matrix stack of n entries from the arena (n = 0 stops the program);
// A = identity, B = A.
void qesystem_init(u32 n, u32 use_locked);
// The display system: packet buffer A (and B when double) of size bytes each
// from the arena, the display record, both frames cleared to black and shown
// once. The third argument is unused.
void qesystem_alloc_fifo(u32 double_buffer, u32 size, u32 unused);
