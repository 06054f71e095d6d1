#include "core/util/Utility.h"

#include "core/os/os.h"
#include "core/util/util_report.h"

#include <cstdint>
#include <cstring>

namespace {

const char FILE_NAME[] = "Utility.cpp";

// At the first 64-byte boundary of a block; the user area follows it.
struct util_block_header {
    u32 size;
    s32 heap;
    u32 offset; // from the block to this header
    u8 unused[52];
};
static_assert(sizeof(util_block_header) == 64);

util_block_header* header_of(void* block) {
    uintptr_t at = (reinterpret_cast<uintptr_t>(block) + 63) & ~uintptr_t{63};
    return reinterpret_cast<util_block_header*>(at);
}

// A 64-byte boundary lies within the first 64 bytes of the block, then the
// header, then the user area: 128 bytes over the size cover all of it.
void* alloc_from(s32 heap, u32 size, int overflow_line, int exhausted_line) {
    u32 user_size = size & ~UTIL_ALLOC_CLEAR;
    u64 total = (u64{user_size} + 128 + 31) & ~u64{31};
    UTIL_REQUIRE(total <= 0x7fffffff, FILE_NAME, overflow_line);
    s32 previous = OSSetCurrentHeap(heap);
    void* block = OSAllocFromHeap(heap, u32(total));
    OSSetCurrentHeap(previous);
    UTIL_REQUIRE(block != nullptr, FILE_NAME, exhausted_line);
    util_block_header* header = header_of(block);
    std::memset(header, 0, sizeof *header);
    header->size = user_size;
    header->heap = heap;
    header->offset = u32(reinterpret_cast<u8*>(header) - static_cast<u8*>(block));
    if (size & UTIL_ALLOC_CLEAR) std::memset(header + 1, 0, user_size);
    return block;
}

class system_allocator final : public UtilAllocator {
  public:
    void* Allocate(u32 size) override { return UtilUserPtr(UtilAlloc(size)); }
    void Release(void* p) override {
        if (!p) return;
        auto* header = static_cast<util_block_header*>(p) - 1;
        UtilFree(reinterpret_cast<u8*>(header) - header->offset);
    }
};

} // namespace

void* UtilAlloc(u32 size) {
    return alloc_from(0, size, 99, 106);
}

void* UtilAllocCurHeap(u32 size) {
    s32 heap = OSGetCurrentHeap();
    UTIL_REQUIRE(heap >= 0, FILE_NAME, 78);
    return alloc_from(heap, size, 68, 73);
}

void* UtilUserPtr(void* block) {
    UTIL_REQUIRE(block != nullptr, FILE_NAME, 135);
    return header_of(block) + 1;
}

void UtilFree(void* block) {
    if (!block) return;
    s32 heap = header_of(block)->heap;
    UTIL_REQUIRE(heap >= 0, FILE_NAME, 124);
    s32 previous = OSSetCurrentHeap(heap);
    OSFreeToHeap(heap, block);
    OSSetCurrentHeap(previous);
}

UtilAllocator* UtilSystemAllocator() {
    static system_allocator allocator;
    return &allocator;
}
