// Host memory whose bytes are made only when something reads them. A movie
// picture decoded but not yet converted is placed over the memory it is to
// be converted into: a transfer that reads the memory takes the bytes from
// the image, and a transfer queued behind drawing that nobody may ever look
// at keeps the image, not a copy, so a picture that is overwritten unseen
// is never converted at all. Everything else that reads placed memory must
// read it through gs_host_image_read.
#pragma once
#include "platform/types.h"

#include <memory>

struct gs_host_image {
    virtual ~gs_host_image() = default;
    // Writes bytes [offset, offset + size) of the image into out.
    virtual void fill(size_t offset, size_t size, u8* out) const = 0;
};

// Places image over [begin, begin + size), in place of any image placed at
// begin before (which lives on while a queued transfer holds it).
void gs_host_image_place(const void* begin, size_t size, std::shared_ptr<const gs_host_image> image);
// The memory at begin holds its own bytes again.
void gs_host_image_remove(const void* begin);

// The image that holds all of [p, p + size), and where in it p lies; null
// when none does.
const std::shared_ptr<const gs_host_image>* gs_host_image_at(const void* p, size_t size,
                                                             size_t* offset);
// The bytes of [p, p + size) as a reader sees them: p itself when no image
// meets them, else scratch filled from the memory and the images over it.
const u8* gs_host_image_read(const void* p, size_t size, u8* scratch);
// Whether any image meets [p, p + size).
bool gs_host_image_meets(const void* p, size_t size);
