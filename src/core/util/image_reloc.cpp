/*
 * Guards the in-place relocation of a loaded file with bounds checks and two bitmaps that hold one
 * bit for each 4-byte word. reloc_begin sets up the image before the other calls; places in it are
 * handed out through reloc_span, and claims test a word's bit before setting it. A failed check
 * ends in reloc_fail, which does not return, so the code after a check can rely on it.
 */
#include "core/util/image_reloc.h"

#include "core/os/os.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <initializer_list>

void reloc_begin(reloc_image* img, const char* name, void* base, u32 size) {
    img->name = name;
    img->base = static_cast<u8*>(base);
    img->size = size;
    img->context[0] = '\0';
    // An offset equal to the size passes reloc_span, so the word just past the end needs a bit
    // too: 256 bytes are 64 words, and word 64 lies in the second entry, which the + 1 adds.
    img->claimed.assign((size_t(size) / 4 + 63) / 64 + 1, 0);
    img->shared.assign(img->claimed.size(), 0);
}

void reloc_context(reloc_image* img, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(img->context, sizeof img->context, format, args);
    va_end(args);
}

void reloc_fail(const reloc_image* img, const char* format, ...) {
    char message[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    OSPanicReason("reloc.cpp", __LINE__, "%s: %s%s%s", img->name, img->context,
                  img->context[0] ? ": " : "", message);
}

u8* reloc_span(const reloc_image* img, u64 offset, u64 size, u32 align, const char* what) {
    // Comparing with what is left after offset avoids a sum that could wrap. In a 100-byte image,
    // offset 96 with size 8 fails because 8 > 4.
    if (offset > img->size || size > img->size - offset) {
        reloc_fail(img, "%s at offset %llu (%llu bytes) runs past the end of the file (%u bytes)",
                   what, static_cast<unsigned long long>(offset),
                   static_cast<unsigned long long>(size), img->size);
    }
    // The address is tested, not the offset: with base 0x1008 and align 16, offset 8 passes and
    // offset 16 does not.
    if (align > 1 && (reinterpret_cast<uintptr_t>(img->base) + offset) % align != 0) {
        reloc_fail(img, "%s at offset %llu is not aligned to %u bytes", what,
                   static_cast<unsigned long long>(offset), align);
    }
    return img->base + offset;
}

const char* reloc_string(const reloc_image* img, u64 offset, const char* what) {
    const u8* p = reloc_span(img, offset, 0, 1, what);
    if (!std::memchr(p, 0, img->size - offset)) {
        reloc_fail(img, "%s at offset %llu has no end inside the file", what,
                   static_cast<unsigned long long>(offset));
    }
    return reinterpret_cast<const char*>(p);
}

u64 reloc_offset_of(const reloc_image* img, const void* p) {
    return u64(static_cast<const u8*>(p) - img->base);
}

void reloc_numbers(const reloc_image* img, const f32* v, u32 n, const char* what) {
    for (u32 k = 0; k < n; ++k) {
        if (!std::isfinite(v[k]))
            reloc_fail(img, "%s: %g at offset %llu where a number must stand", what,
                       double(v[k]), static_cast<unsigned long long>(reloc_offset_of(img, &v[k])));
    }
}

void reloc_claim(reloc_image* img, u64 offset, const char* what) {
    reloc_span(img, offset, 0, 1, what);
    // Offset 260 is word 65, bit 1 of entry 1. Offsets 12 and 14 are both word 3, so claiming the
    // two fails.
    u64 word = offset / 4;
    u64& bits = img->claimed[word / 64];
    u64 bit = u64(1) << (word % 64);
    if (bits & bit) {
        reloc_fail(img, "%s at offset %llu is reached a second time", what,
                   static_cast<unsigned long long>(offset));
    }
    bits |= bit;
}

u8* reloc_word(reloc_image* img, u32* word, u64 from, u64 size, u32 align, const char* what) {
    // Claimed before it is read: once the caller has stored a pointer here, the word no longer
    // holds an offset.
    reloc_claim(img, reloc_offset_of(img, word), what);
    return reloc_span(img, from + *word, size, align, what);
}

namespace {

bool word_in(const std::vector<u64>& bits, u64 word) {
    return (bits[word / 64] >> (word % 64)) & 1;
}

// Marks the words of a span in `mark`; a word already in any of `taken`
// fails the load.
void mark_span(reloc_image* img, u64 offset, u64 size, const char* what, std::vector<u64>& mark,
               std::initializer_list<const std::vector<u64>*> taken) {
    reloc_span(img, offset, size, 1, what);
    // An empty span must mark nothing; the rounding below would still give word 1 for offset 6.
    if (size == 0) return;
    // Words touched in part count whole: offset 6 with size 4 marks words 1 and 2.
    for (u64 word = offset / 4, end = (offset + size + 3) / 4; word < end; ++word) {
        for (const std::vector<u64>* bits : taken) {
            if (word_in(*bits, word)) {
                reloc_fail(img,
                           "%s at offset %llu (%llu bytes) overlaps another part of the file at "
                           "offset %llu",
                           what, static_cast<unsigned long long>(offset),
                           static_cast<unsigned long long>(size),
                           static_cast<unsigned long long>(word * 4));
            }
        }
        mark[word / 64] |= u64(1) << (word % 64);
    }
}

} // namespace

u8* reloc_part_word(reloc_image* img, u32* word, u64 from, u64 size, u32 align, const char* what) {
    u64 at = reloc_offset_of(img, word);
    // word_in has no bounds check, so the word must be known to lie inside the image first.
    reloc_span(img, at, 4, 4, what);
    if (!word_in(img->claimed, at / 4)) {
        reloc_fail(img, "%s at offset %llu lies in no part of the file read before it", what,
                   static_cast<unsigned long long>(at));
    }
    return reloc_span(img, from + *word, size, align, what);
}

void reloc_claim_span(reloc_image* img, u64 offset, u64 size, const char* what) {
    mark_span(img, offset, size, what, img->claimed, {&img->claimed, &img->shared});
}

// Shared bits are not tested here, but reloc_claim_span tests them, so a shared and a claimed span
// collide in either order.
void reloc_share_span(reloc_image* img, u64 offset, u64 size, const char* what) {
    mark_span(img, offset, size, what, img->shared, {&img->claimed});
}
