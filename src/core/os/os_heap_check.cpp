// OSCheckHeap: walks both lists of a heap and reports the first broken
// invariant. Each check keeps the line number the heap code has always
// reported, so that logs from any build read the same.
#include "core/os/os.h"

namespace {

s32 failed(const char* what, int line) {
    OSReport("OSCheckHeap: Failed %s in %d", what, line);
    return -1;
}

bool in_range(const os_heap_cell* c) {
    auto* p = reinterpret_cast<const u8*>(c);
    return p >= ArenaStart && p < ArenaEnd;
}

bool aligned(uintptr_t v) {
    return v % OS_HEAP_ALIGNMENT == 0;
}
bool aligned(const os_heap_cell* c) {
    return aligned(reinterpret_cast<uintptr_t>(c));
}

// A link that leaves the arena or splits a cell cannot be followed safely;
// the test on it fails instead of reading wild memory.
bool readable(const os_heap_cell* c) {
    return in_range(c) && aligned(c);
}

// The tests both lists share, with the lines of the allocated list; the free
// list's lines are 22 further on.
s32 check_cell(const os_heap_cell* cell, int line_offset) {
    if (!in_range(cell)) return failed("InRange(cell, ArenaStart, ArenaEnd)", 978 + line_offset);
    if (!aligned(cell)) return failed("OFFSET(cell, ALIGNMENT) == 0", 979 + line_offset);
    const os_heap_cell* next = cell->next;
    if (next && !(readable(next) && next->prev.get() == cell)) {
        return failed("cell->next == NULL || cell->next->prev == cell", 980 + line_offset);
    }
    if (cell->size < OS_HEAP_MIN_CELL) return failed("MINOBJSIZE <= cell->size", 981 + line_offset);
    if (!aligned(cell->size))
        return failed("OFFSET(cell->size, ALIGNMENT) == 0", 982 + line_offset);
    return 0;
}

} // namespace

s32 OSCheckHeap(s32 heap) {
    if (!HeapArray) return failed("HeapArray", 969);
    if (!(0 <= heap && heap < NumHeaps)) return failed("0 <= heap && heap < NumHeaps", 970);
    const os_heap_desc* hd = &HeapArray[heap];
    if (!(0 <= hd->size)) return failed("0 <= hd->size", 973);

    const os_heap_cell* head = hd->allocated;
    if (head && readable(head) && head->prev) {
        return failed("hd->allocated == NULL || hd->allocated->prev == NULL", 975);
    }
    s64 total = 0;
    for (const os_heap_cell* cell = head; cell; cell = cell->next) {
        if (check_cell(cell, 0) < 0) return -1;
        total += cell->size;
        if (!(0 < total && total <= hd->size)) return failed("0 < total && total <= hd->size", 985);
    }

    head = hd->free;
    if (head && readable(head) && head->prev) {
        return failed("hd->free == NULL || hd->free->prev == NULL", 997);
    }
    s32 free_bytes = 0;
    for (const os_heap_cell* cell = head; cell; cell = cell->next) {
        if (check_cell(cell, 22) < 0) return -1;
        auto* end = reinterpret_cast<const u8*>(cell) + cell->size;
        if (cell->next && !(end < reinterpret_cast<const u8*>(cell->next.get()))) {
            return failed("cell->next == NULL || (char*) cell + cell->size < (char*) cell->next",
                          1005);
        }
        total += cell->size;
        if (!(0 < total && total <= hd->size))
            return failed("0 < total && total <= hd->size", 1009);
        free_bytes += static_cast<s32>(cell->size - OS_HEAP_HEADER_SIZE);
    }

    if (!(total == hd->size)) return failed("total == hd->size", 1020);
    return free_bytes;
}
