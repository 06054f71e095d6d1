// Packing runs in one pass without allocation; the dry run only skips the
// stores. A literal run ends as soon as a byte repeats its predecessor, so a
// pair of equal bytes is split over two runs and only three or more make a
// repeat run.
#include "save/rle_pack.h"

#include <cstring>

namespace {

// Bytes are placed one by one, low byte first, so the header reads the same on any machine and
// needs no alignment: size 0x1234 ends it with 34 12 00 00.
void rle_put_header(u8* d, u16 flags, u32 size) {
    const u8 h[RLE_HEADER_SIZE] = {u8(RLE_VERSION), u8(RLE_VERSION >> 8), u8(flags), u8(flags >> 8),
                                   u8(size), u8(size >> 8), u8(size >> 16), u8(size >> 24)};
    std::memcpy(d, h, sizeof h);
}

// The fallback can come after runs were already written; it starts again at the front of d and
// overwrites them. A destination therefore needs size + 8 bytes, even for data that packs well.
u32 rle_store(const u8* s, u8* d, u32 size) {
    if (d) {
        rle_put_header(d, RLE_FLAG_STORED, size);
        if (size) std::memcpy(d + RLE_HEADER_SIZE, s, size);
    }
    return size + RLE_HEADER_SIZE;
}

u32 rle_rd32(const u8* p) {
    return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24;
}

} // namespace

u32 rle_pack(const void* src, void* dst, u32 size) {
    const auto* s = static_cast<const u8*>(src);
    auto* d = static_cast<u8*>(dst);
    if (size == 0) return rle_store(s, d, size);
    u32 out = RLE_HEADER_SIZE;
    u32 n = 1;
    u32 start = 0; // the run's first byte in the source
    bool repeat = size > 1 && s[1] == s[0];
    u8 prev = s[0];
    for (u32 i = 1; i < size; ++i) {
        const u8 b = s[i];
        // A run starting at A in A B B B C closes its literal at the second B, giving 2 A B, then
        // 130 B, then 1 C. Lengths stop at 127 because the control byte's top bit marks a repeat.
        if (repeat ? (b == prev && n < 127) : !(b == prev || n == 127)) {
            ++n;
            // An open literal run is measured as it grows, so the pass gives up once the packed
            // form, header included, could no longer be smaller than the source.
            if (!repeat && out + n + 1 >= size) return rle_store(s, d, size);
        } else {
            const u32 end = repeat ? out + 2 : out + n + 1;
            if (end >= size) return rle_store(s, d, size);
            if (d) {
                d[out] = u8(repeat ? 128 + n : n);
                if (repeat)
                    d[out + 1] = prev;
                else
                    std::memcpy(d + out + 1, s + start, n);
            }
            out = end;
            n = 1;
            start = i;
            // Looking one byte ahead fixes the kind of the new run, so a repeat run holds at least
            // two bytes. The last source byte has no successor and starts a literal.
            repeat = i + 1 < size && s[i + 1] == b;
        }
        prev = b;
    }
    // The loop closes a run only when another begins, so the last one is written here. 200 equal
    // bytes make runs of 127 and 73, or 8 + 2 + 2 = 12 bytes.
    const u32 end = repeat ? out + 2 : out + n + 1;
    if (end >= size) return rle_store(s, d, size);
    if (d) {
        d[out] = u8(repeat ? 128 + n : n);
        if (repeat)
            d[out + 1] = prev;
        else
            std::memcpy(d + out + 1, s + start, n);
        rle_put_header(d, 0, size);
    }
    return end;
}

// The size is taken as the header states it; version and runs are checked only by rle_unpack.
u32 rle_unpacked_size(const void* src, u32 packed_size) {
    return packed_size < RLE_HEADER_SIZE ? 0 : rle_rd32(static_cast<const u8*>(src) + 4);
}

s32 rle_unpack(const void* src, u32 packed_size, void* dst, u32 capacity) {
    const auto* s = static_cast<const u8*>(src);
    auto* d = static_cast<u8*>(dst);
    if (packed_size < RLE_HEADER_SIZE) return 0;
    const u32 version = u32(s[0]) | u32(s[1]) << 8;
    const u32 flags = u32(s[2]) | u32(s[3]) << 8;
    const u32 size = rle_rd32(s + 4);
    if (version != RLE_VERSION || size > capacity) return 0;
    const u8* in = s + RLE_HEADER_SIZE;
    const u8* const end = s + packed_size;
    if (flags & RLE_FLAG_STORED) {
        if (u64(end - in) < size) return 0;
        if (size) std::memcpy(d, in, size);
        return 1;
    }
    u32 at = 0;
    while (at < size) {
        if (in == end) return 0;
        const u8 c = *in++;
        u32 k = c & 127u;
        // A run reaching past the unpacked size is cut to what is left: with 3 bytes to go, a
        // count of 10 yields 3. As size is within the capacity, no write passes the end of dst.
        if (k > size - at) k = size - at;
        if (c < 128) {
            if (u64(end - in) < k) return 0;
            std::memcpy(d + at, in, k);
            in += k;
        } else {
            if (in == end) return 0;
            std::memset(d + at, *in++, k);
        }
        at += k;
    }
    return 1;
}
