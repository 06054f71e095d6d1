#include "platform/iop/iop_modules.h"

#include "platform/disc/disc.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// The I/O processor's 2 MB of memory, handed out from the bottom.
constexpr u32 IOP_MEMORY_SIZE = 2 * 1024 * 1024;

std::unique_ptr<u8[]> iop_memory;
u32 iop_memory_used;
iop_module_record modules[IOP_MODULES_MAX];
s32 module_count;

} // namespace

s32 iop_reboot(const char* image_path) {
    disc_entry image;
    if (!disc_find(image_path, &image) || image.is_dir) return -1;
    if (!iop_memory) iop_memory = std::make_unique<u8[]>(IOP_MEMORY_SIZE);
    iop_memory_used = 0;
    module_count = 0;
    return 1;
}

s32 iop_reboot_done() {
    return 1;
}

void* iop_alloc(u32 size) {
    u32 rounded = (size + 255) & ~255u;
    if (!iop_memory || rounded > IOP_MEMORY_SIZE - iop_memory_used) return nullptr;
    u8* p = iop_memory.get() + iop_memory_used;
    iop_memory_used += rounded;
    return p;
}

void iop_dma_to(void* iop_dest, const void* src, u32 size) {
    std::memcpy(iop_dest, src, size);
}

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
