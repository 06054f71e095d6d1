/*
 * Models the I/O processor's memory and its list of loaded modules. Blocks are handed out upwards
 * from one host buffer, made on first use; iop_address and iop_pointer convert between host
 * pointers and the processor's addresses by the offset into it. A reboot empties the block list
 * and the module table but keeps the buffer, so earlier pointers then lead into memory that will
 * be handed out again.
 */
#include "platform/iop/iop_modules.h"

#include "platform/disc/disc.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// The I/O processor's 2 MB of memory, handed out from the bottom.
constexpr u32 IOP_MEMORY_SIZE = 2 * 1024 * 1024;

// Our programs' addresses start above the kernel's low memory, so that no
// block sits at address 0.
constexpr u32 IOP_ADDRESS_BASE = 0x10000;

std::unique_ptr<u8[]> iop_memory;
u32 iop_memory_used;

// Blocks lie end to end in the order of the list; a freed one stays listed until all those above
// it are freed.
struct iop_block {
    u32 offset;
    u32 size;
    bool freed;
};
std::vector<iop_block> iop_blocks;

void ensure_memory() {
    if (!iop_memory) iop_memory = std::make_unique<u8[]>(IOP_MEMORY_SIZE);
}
iop_module_record modules[IOP_MODULES_MAX];
s32 module_count;

} // namespace

s32 iop_reboot(const char* image_path) {
    disc_entry image;
    // An image that is not found leaves memory and modules as they were.
    if (!disc_find_file(image_path, &image)) return -1;
    ensure_memory();
    iop_memory_used = 0;
    iop_blocks.clear();
    module_count = 0;
    return 1;
}

s32 iop_reboot_done() {
    return 1;
}

void* iop_alloc(u32 size) {
    ensure_memory();
    // Rounds up to 256 bytes: 1 gives 256, 300 gives 512, and 0 stays 0 and is refused. The 64-bit
    // sum keeps a size near 4 GB from wrapping to a small one.
    u64 rounded = (u64{size} + 255) & ~u64{255};
    if (rounded == 0 || rounded > IOP_MEMORY_SIZE - iop_memory_used) return nullptr;
    u8* p = iop_memory.get() + iop_memory_used;
    iop_blocks.push_back({iop_memory_used, u32(rounded), false});
    iop_memory_used += u32(rounded);
    return p;
}

void iop_free(void* block) {
    if (!iop_memory || !block) return;
    const u8* p = static_cast<const u8*>(block);
    if (p < iop_memory.get() || p >= iop_memory.get() + IOP_MEMORY_SIZE) return;
    // Only the start of a block matches; a pointer into its middle frees nothing.
    const u32 offset = u32(p - iop_memory.get());
    for (iop_block& b : iop_blocks)
        if (b.offset == offset && !b.freed) b.freed = true;
    // Space returns only from the top. With blocks of 256 and 512 bytes, freeing the first leaves
    // 768 in use; freeing the second then drops both, back to 0.
    while (!iop_blocks.empty() && iop_blocks.back().freed) {
        iop_memory_used = iop_blocks.back().offset;
        iop_blocks.pop_back();
    }
}

u32 iop_block_size(u32 address) {
    if (address < IOP_ADDRESS_BASE) return 0;
    for (const iop_block& b : iop_blocks)
        if (!b.freed && b.offset == address - IOP_ADDRESS_BASE) return b.size;
    return 0;
}

u32 iop_address(const void* p) {
    ensure_memory();
    return u32(static_cast<const u8*>(p) - iop_memory.get()) + IOP_ADDRESS_BASE;
}

u8* iop_pointer(u32 address, u32 size) {
    ensure_memory();
    if (address < IOP_ADDRESS_BASE) return nullptr;
    const u64 offset = address - IOP_ADDRESS_BASE;
    // The 64-bit sum cannot wrap. The limit is the end of the 2 MB, whichever blocks are handed
    // out: 0x20FFFF with size 1 is the last byte that passes.
    if (offset + size > IOP_MEMORY_SIZE) return nullptr;
    return iop_memory.get() + offset;
}

bool iop_dma_to_address(u32 address, const void* src, u32 size) {
    u8* dest = iop_pointer(address, size);
    if (!dest || !src) return false;
    std::memcpy(dest, src, size);
    return true;
}

// Unlike iop_reboot, keeps the module table.
void iop_memory_reset() {
    iop_memory_used = 0;
    iop_blocks.clear();
}

u32 iop_memory_in_use() {
    return iop_memory_used;
}

void iop_dma_to(void* iop_dest, const void* src, u32 size) {
    std::memcpy(iop_dest, src, size);
}

// Keeps the size and the first bytes, zero-filled when the module is shorter. The id returned is
// the table index, from 0; a full table gives -1.
s32 iop_load_module_buffer(const void* buffer, u32 size) {
    if (module_count >= IOP_MODULES_MAX) return -1;
    iop_module_record& m = modules[module_count];
    m.size = size;
    std::memset(m.head, 0, sizeof m.head);
    std::memcpy(m.head, buffer, std::min<u32>(size, IOP_MODULE_HEAD_BYTES));
    return module_count++;
}

s32 iop_module_count() {
    return module_count;
}

const iop_module_record* iop_module(s32 id) {
    return id >= 0 && id < module_count ? &modules[id] : nullptr;
}
