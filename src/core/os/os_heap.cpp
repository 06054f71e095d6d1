// The OS heaps: up to NumHeaps descriptors, each with an address-ordered free
// list and a newest-first allocated list of 32-byte-headed cells.
#include "core/os/os.h"

#include "platform/ee/ee_memory.h"

#include <algorithm>
#include <cstring>

os_heap_desc* HeapArray;
s32 NumHeaps;
u8* ArenaStart;
u8* ArenaEnd;

namespace {

const char* const source_name = "os_heap.cpp";
constexpr u8 cell_magic[4] = {'D', 'T', 'Z', 'Q'};

s32 current_heap = -1;

u8* round_up(u8* p, uintptr_t align) {
    auto a = reinterpret_cast<uintptr_t>(p);
    return reinterpret_cast<u8*>((a + align - 1) / align * align);
}
u8* round_down(u8* p, uintptr_t align) {
    auto a = reinterpret_cast<uintptr_t>(p);
    return reinterpret_cast<u8*>(a / align * align);
}

u8* bytes(os_heap_cell* c) {
    return reinterpret_cast<u8*>(c);
}
os_heap_cell* cell_at(u8* p) {
    return reinterpret_cast<os_heap_cell*>(p);
}
os_heap_cell* cell_of(void* user) {
    return cell_at(static_cast<u8*>(user) - OS_HEAP_HEADER_SIZE);
}

bool has_magic(const os_heap_cell* c) {
    return std::memcmp(c->magic, cell_magic, 4) == 0;
}
void clear_magic(os_heap_cell* c) {
    std::memset(c->magic, 0, 4);
}

// A handle that names no heap would index outside the table or use a
// forgotten descriptor's stale lists.
os_heap_desc& heap_desc(s32 heap, const char* caller) {
    if (!HeapArray || heap < 0 || heap >= NumHeaps || HeapArray[heap].size < 0) {
        OSPanic(source_name, __LINE__, "%s: %d is not a heap", caller, heap);
    }
    return HeapArray[heap];
}

[[maybe_unused]] bool is_allocated_in(const os_heap_desc& hd, os_heap_cell* cell) {
    if (!ee_memory_contains(cell, sizeof *cell) || !has_magic(cell)) return false;
    for (os_heap_cell* c = hd.allocated; c; c = c->next) {
        if (c == cell) return true;
    }
    return false;
}

// Links cell into the address-ordered free list and merges it with the
// neighbours it touches; returns the new head.
os_heap_cell* free_list_insert(os_heap_cell* head, os_heap_cell* cell) {
    os_heap_cell* prev = nullptr;
    os_heap_cell* next = head;
    while (next && next < cell) {
        prev = next;
        next = next->next;
    }
    cell->prev = prev;
    cell->next = next;
    if (next) {
        next->prev = cell;
        if (bytes(cell) + cell->size == bytes(next)) {
            cell->size += next->size;
            cell->next = next->next;
            if (cell->next) cell->next->prev = cell;
        }
    }
    if (!prev) return cell;
    prev->next = cell;
    if (bytes(prev) + prev->size == bytes(cell)) {
        prev->size += cell->size;
        prev->next = cell->next;
        if (prev->next) prev->next->prev = prev;
    }
    return head;
}

// Sizes arrive as 64-bit so that a request near 4 GB fails instead of
// wrapping into a small cell.
void* alloc_cell(s32 heap, u64 size) {
    os_heap_desc& hd = heap_desc(heap, "OSAllocFromHeap");
    size = std::min<u64>(size, u64{1} << 40); // beyond any heap; keeps the rounding exact
    // The header rounded up to the alignment; even an empty request needs a
    // whole cell, or the lists would hold one smaller than the minimum.
    u64 needed = std::max<u64>((size + OS_HEAP_HEADER_SIZE + OS_HEAP_ALIGNMENT - 1) &
                                   ~u64{OS_HEAP_ALIGNMENT - 1},
                               OS_HEAP_MIN_CELL);
    os_heap_cell* cell = hd.free;
    while (cell && cell->size < needed)
        cell = cell->next;
    if (!cell) {
        OSReport("OSAllocFromHeap: Warning- failed to allocate %d bytes from heap %d,all size is "
                 "%d , free is %d\n",
                 static_cast<s32>(std::min<u64>(needed, 0x7fffffff)), heap, hd.size,
                 hd.free ? static_cast<s32>(hd.free->size) : 0);
        return nullptr;
    }
    // The cell leaves the free list: either a free cell made of its tail
    // takes its place, or it is unlinked whole and its neighbours join.
    os_heap_cell* prev = cell->prev;
    os_heap_cell* next = cell->next;
    if (cell->size - needed >= OS_HEAP_MIN_CELL) {
        os_heap_cell* rest = cell_at(bytes(cell) + needed);
        rest->size = cell->size - static_cast<u32>(needed);
        clear_magic(rest);
        rest->prev = prev;
        rest->next = next;
        cell->size = static_cast<u32>(needed);
        if (next) next->prev = rest;
        if (prev) {
            prev->next = rest;
        } else {
            hd.free = rest;
        }
    } else {
        if (next) next->prev = prev;
        if (prev) {
            prev->next = next;
        } else {
            hd.free = next;
        }
    }

    std::memcpy(cell->magic, cell_magic, 4);
    cell->prev = nullptr;
    cell->next = hd.allocated;
    if (hd.allocated) hd.allocated->prev = cell;
    hd.allocated = cell;
    return bytes(cell) + OS_HEAP_HEADER_SIZE;
}

void* align_block64(s32 heap, u64 size) {
    auto* p = static_cast<u8*>(alloc_cell(heap, size + OS_HEAP_HEADER_SIZE));
    if (!p) return nullptr;
    if (reinterpret_cast<uintptr_t>(p) % 64 == 0) return p;
    // The checked free looks for a header's magic 20 bytes before the pointer
    // it is given; make sure stale data there cannot pass for one.
    std::memset(p + OS_HEAP_HEADER_SIZE - 20, 0, 4);
    return p + OS_HEAP_HEADER_SIZE;
}

} // namespace

void* OSInitAlloc(void* start, void* end, s32 max_heaps) {
    HeapArray = static_cast<os_heap_desc*>(start);
    NumHeaps = max_heaps;
    for (s32 i = 0; i < max_heaps; ++i) {
        HeapArray[i].size = -1;
        HeapArray[i].free = nullptr;
        HeapArray[i].allocated = nullptr;
    }
    current_heap = -1;
    ArenaEnd = round_down(static_cast<u8*>(end), OS_HEAP_ALIGNMENT);
    ArenaStart =
        round_up(static_cast<u8*>(start) + sizeof(os_heap_desc) * max_heaps, OS_HEAP_ALIGNMENT);
    return ArenaStart;
}

s32 OSCreateHeap(void* start, void* end) {
    for (s32 i = 0; i < NumHeaps; ++i) {
        os_heap_desc& hd = HeapArray[i];
        if (hd.size >= 0) continue;
        u8* lo = round_up(static_cast<u8*>(start), OS_HEAP_ALIGNMENT);
        u8* hi = round_down(static_cast<u8*>(end), OS_HEAP_ALIGNMENT);
        if (hi < lo || hi - lo < OS_HEAP_MIN_CELL) {
            OSPanic(source_name, __LINE__, "OSCreateHeap: [%p, %p) is too small for a heap", start,
                    end);
        }
        os_heap_cell* cell = cell_at(lo);
        cell->prev = nullptr;
        cell->next = nullptr;
        cell->size = static_cast<u32>(hi - lo);
        clear_magic(cell);
        hd.size = static_cast<s32>(cell->size);
        hd.free = cell;
        hd.allocated = nullptr;
        return i;
    }
    return -1;
}

void OSDestroyHeap(s32 heap) {
    os_heap_desc& hd = heap_desc(heap, "OSDestroyHeap");
    for (os_heap_cell* c = hd.allocated; c; c = c->next)
        clear_magic(c);
    for (os_heap_cell* c = hd.free; c; c = c->next)
        clear_magic(c);
    hd.size = -1;
    // Forgetting the lists keeps a second destroy from touching cells that
    // may by then belong to another heap.
    hd.free = nullptr;
    hd.allocated = nullptr;
}

s32 OSSetCurrentHeap(s32 heap) {
    s32 previous = current_heap;
    current_heap = heap;
    return previous;
}

s32 OSGetCurrentHeap() {
    return current_heap;
}

void* OSAllocFromHeap(s32 heap, u32 size) {
    return alloc_cell(heap, size);
}

void OSFreeToHeap(s32 heap, void* ptr) {
    if (!ptr) return;
    os_heap_desc& hd = heap_desc(heap, "OSFreeToHeap");
    os_heap_cell* cell = cell_of(ptr);
#ifndef NDEBUG
    // A pointer that is not an allocated block of this heap (freed twice,
    // never allocated, moved, or from another heap) would otherwise be linked
    // into the lists and corrupt them.
    if (!is_allocated_in(hd, cell)) {
        OSPanic(source_name, __LINE__, "OSFreeToHeap: %p is not an allocated block of heap %d", ptr,
                heap);
    }
#endif
    clear_magic(cell);
    if (cell->next) cell->next->prev = cell->prev;
    if (cell->prev) {
        cell->prev->next = cell->next;
    } else {
        hd.allocated = cell->next;
    }
    hd.free = free_list_insert(hd.free, cell);
}

void* OSAlignBlock64(s32 heap, u32 size) {
    return align_block64(heap, size);
}

void* OSAllocFromCurrentHeap64(u32 size) {
    return align_block64(current_heap, size);
}

void OSFreeToHeapChecked(s32 heap, void* ptr) {
    if (!ptr) return;
    auto* p = static_cast<u8*>(ptr);
    os_heap_cell* cell = cell_of(p);
    if (!ee_memory_contains(cell, sizeof *cell) || !has_magic(cell)) p -= OS_HEAP_HEADER_SIZE;
    OSFreeToHeap(heap, p);
}

void OSFreeToCurrentHeap(void* ptr) {
    OSFreeToHeapChecked(current_heap, ptr);
}

void* os_heap_object::operator new(std::size_t size) noexcept {
    return alloc_cell(current_heap, size);
}

void* os_heap_object::operator new[](std::size_t size) noexcept {
    return os_heap_object::operator new(size);
}

void os_heap_object::operator delete(void* ptr) noexcept {
    OSFreeToHeap(current_heap, ptr);
}

void os_heap_object::operator delete[](void* ptr) noexcept {
    OSFreeToHeap(current_heap, ptr);
}
