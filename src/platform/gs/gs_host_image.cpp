/*
 * Keeps a list of images laid over host memory, found by address range, and serves reads by
 * handing out the covering image or patching its bytes over a copy.
 */
#include "platform/gs/gs_host_image.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

struct placed_image {
    const u8* begin;
    size_t size;
    std::shared_ptr<const gs_host_image> image;
};
// A movie player places one; a handful at most.
std::vector<placed_image> placed;

} // namespace

void gs_host_image_place(const void* begin, size_t size, std::shared_ptr<const gs_host_image> image) {
    // Done before the check, so an empty size or null image still clears what begin held.
    gs_host_image_remove(begin);
    if (size == 0 || !image) return;
    placed.push_back({static_cast<const u8*>(begin), size, std::move(image)});
}

void gs_host_image_remove(const void* begin) {
    std::erase_if(placed, [&](const placed_image& i) { return i.begin == begin; });
}

const std::shared_ptr<const gs_host_image>* gs_host_image_at(const void* p, size_t size,
                                                             size_t* offset) {
    const u8* b = static_cast<const u8*>(p);
    // Testing size first keeps i.size - size from wrapping: in 100 bytes, 20 fit up to offset 80.
    for (const placed_image& i : placed)
        if (b >= i.begin && size <= i.size && size_t(b - i.begin) <= i.size - size) {
            *offset = size_t(b - i.begin);
            // Points into the list, so the next place or remove may invalidate it.
            return &i.image;
        }
    return nullptr;
}

bool gs_host_image_meets(const void* p, size_t size) {
    const u8* b = static_cast<const u8*>(p);
    return std::any_of(placed.begin(), placed.end(), [&](const placed_image& i) {
        return size != 0 && b < i.begin + i.size && i.begin < b + size;
    });
}

const u8* gs_host_image_read(const void* p, size_t size, u8* scratch) {
    if (!gs_host_image_meets(p, size)) return static_cast<const u8*>(p);
    const u8* b = static_cast<const u8*>(p);
    std::memcpy(scratch, b, size);
    for (const placed_image& i : placed) {
        const u8* lo = std::max(b, i.begin);
        const u8* hi = std::min(b + size, i.begin + i.size);
        // An image of 50 bytes at 100, read over [90, 120), fills 20 bytes from offset 0 at
        // scratch + 10; where images overlap, the later placed wins.
        if (lo < hi) i.image->fill(size_t(lo - i.begin), size_t(hi - lo), scratch + (lo - b));
    }
    return scratch;
}
