/*
 * Hands out boot memory by raising the arena's low end, and runs a small page allocator inside one
 * of the blocks it takes. The local cache has to come first: the display record lives in it, and
 * the packet buffer setup writes through that record. Matrix stack and work-area pages then come
 * from the arena or from the page table, whose bytes say which pages are free and how long each
 * allocation is.
 */
#include "render/qesystem.h"

#include "core/math/math_mtx.h"
#include "core/os/os.h"
#include "render/gs_display.h"
#include "render/gs_draw.h"
#include "render/gs_packet.h"
#include "render/gx_state.h"

#include <new>

gs_display_rec* gs_display_record;
u8* qesystem_local_cache;
// One byte per page; an allocation of 3 pages reads 3, 2, 1, so its first byte gives the length to
// free.
u8 qesystem_locked_pages[QESYSTEM_LOCKED_PAGES];
u32 qesystem_flags;
u32 qesystem_debug_window[2];
u32 qesystem_fifo_size;
void* draw_work_area;
qesystem_scratch_defaults qesystem_scratch;

namespace {

// Pages 0-4 hold the display record and other records.
constexpr u32 FIRST_LOCKED_PAGE = 5;
constexpr u32 LAST_FREE_PAGE = 14;

// Takes size bytes (rounded up to align) from the bottom of the arena.
void* arena_take(u32 size, u32 align) {
    // Both roundings rely on align being a power of two. With align 64, a request for 100 bytes
    // moves the low end 128 past the aligned start.
    auto lo = reinterpret_cast<uintptr_t>(OSGetArenaLo());
    lo = (lo + align - 1) & ~uintptr_t(align - 1);
    void* block = reinterpret_cast<void*>(lo);
    OSSetArenaLo(reinterpret_cast<void*>(lo + ((size + align - 1) & ~(align - 1))));
    return block;
}

} // namespace

void qesystem_alloc_local_cache() {
    qesystem_local_cache = static_cast<u8*>(arena_take(QESYSTEM_LOCAL_CACHE_SIZE, 64));
    OSReport("2.Malloc LocalCache for OSSystem! size = %d !\n", QESYSTEM_LOCAL_CACHE_SIZE);
    // Pages 5 to 14 start free; page 15 starts as a one-page allocation, so the search passes over
    // it.
    for (u32 i = 0; i < QESYSTEM_LOCKED_PAGES; ++i) {
        qesystem_locked_pages[i] = i < FIRST_LOCKED_PAGE ? QESYSTEM_PAGE_RESERVED
                                   : i <= LAST_FREE_PAGE ? QESYSTEM_PAGE_FREE
                                                         : 1;
    }
    // Built in place in the reserved pages, so the page allocator can't hand out its memory; the
    // braces zero its fields.
    gs_display_record = new (qesystem_local_cache) gs_display_rec{};
}

void* qesystem_locked_cache_alloc(u32 pages) {
    // A request for 0 pages skips the loop and ends in the panic, as does one with no long enough
    // run.
    for (u32 start = 0; pages > 0 && start + pages <= QESYSTEM_LOCKED_PAGES; ++start) {
        u32 run = 0;
        while (run < pages && qesystem_locked_pages[start + run] == QESYSTEM_PAGE_FREE)
            ++run;
        if (run < pages) continue;
        for (u32 i = 0; i < pages; ++i)
            qesystem_locked_pages[start + i] = u8(pages - i);
        return qesystem_local_cache + start * QESYSTEM_LOCKED_PAGE_SIZE;
    }
    OSPanic("qesystem", 165, "\n\n... Not enough Locked Cache.\n");
}

void qesystem_locked_cache_free(void* ptr) {
    // A pointer inside a page rounds down to that page.
    u32 page = u32((static_cast<u8*>(ptr) - qesystem_local_cache) / QESYSTEM_LOCKED_PAGE_SIZE);
    if (page >= QESYSTEM_LOCKED_PAGES) return;
    u32 n = qesystem_locked_pages[page];
    if (n == QESYSTEM_PAGE_FREE || n == QESYSTEM_PAGE_RESERVED) return;
    for (u32 i = 0; i < n && page + i < QESYSTEM_LOCKED_PAGES; ++i)
        qesystem_locked_pages[page + i] = QESYSTEM_PAGE_FREE;
}

void qesystem_detect_memory() {
    qesystem_debug_window[0] = 0;
    qesystem_debug_window[1] = 0;
    qesystem_scratch = {0.0f, 1.0f, 0.5f, 1.5f, -1.0f, {0, 1, 1, 0}};
}

void qesystem_init(u32 n, u32 use_locked) {
    if (n == 0) OSPanic("qesystem", 483, "Matrix Stack is 0.\nnot support system.\n");
    void* stack;
    if (use_locked && (qesystem_flags & QESYSTEM_LOCKED_MATRIX_STACK)) {
        // Rounds up to whole pages: 20 matrices are 1280 bytes and take 2 pages.
        stack = qesystem_locked_cache_alloc((n * 64 + QESYSTEM_LOCKED_PAGE_SIZE - 1) /
                                            QESYSTEM_LOCKED_PAGE_SIZE);
    } else {
        stack = arena_take(n * 64, 32);
    }
    mtx_lib_init_stack(static_cast<mtx*>(stack), int(n));
}

void qesystem_alloc_fifo(u32 double_buffer, u32 size, u32 unused) {
    // The rounded size is what gets recorded and given to both buffers: 1000 becomes 1024.
    size = (size + 31) & ~31u;
    void* fifo_a = arena_take(size, 64);
    OSReport("5.Malloc Fifo(DMA) size for OSSystem! size = %d !\n", size);
    qesystem_fifo_size = size;

    gs_display_record->packet[0] = GsVideoInit(fifo_a, size, unused);
    gs_display_record->packet[1] = nullptr;
    if (double_buffer) {
        qesystem_flags |= QESYSTEM_DOUBLE_FIFO;
        void* fifo_b = arena_take(size, 64);
        gs_packet_buf* b = &gs_packet_fifo[1];
        GsPacketInit(b, fifo_b, size);
        GsPacketReset(b, fifo_b, fifo_b);
        gs_display_record->packet[1] = b;
    }

    gs_display_record->frame[0] = GsGetFrameBase(0);
    gs_display_record->frame[1] = GsGetFrameBase(1);
    gs_display_record->displayed = gs_display_record->frame[1];
    gs_display_record->frame_counter = 0;
    gs_display_record->index = 0;

    const u16 w = gx->fb_width, h = gx->fb_height;
    GXUploadViewProjection(0, 0, w, h, 0.0f, 1.0f);
    GXSetScissor(0, 0, w, h);
    GXSetCopyClear(0xff000000, 0xffffff);
    GXCopyDisp(gs_display_record->frame[0], 1);

    // The second slot is null with a single buffer.
    for (gs_packet_buf* buf : gs_display_record->packet) {
        if (!buf) continue;
        GsSetDisplayRegs();
        GsPacketBegin(buf);
        GsFlushDCache();
        GsWaitPathsIdle();
        GsPacketKick(buf);
    }

    GXCopyDisp(gs_display_record->frame[1], 0);
    GXCopyDisp(gs_display_record->frame[0], 0);
    GsFrameSwap();
    if (gs_render_mode.tv_mode & 1) GsFrameSwap();
}
