#include "core/util/lz.h"

#include "core/os/os.h"

#include <cstring>

namespace {

u32 read_u32le(const u8* p) {
    return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24;
}

// Copies a match of len bytes that starts dist bytes back from out. The
// window holds exactly the last 4096 output bytes, so the output buffer
// itself serves as the window; bytes before the start of the output are the
// window's zero fill.
void copy_match(u8* dst, u8* out, u32 dist, u32 len, const u8* out_end) {
    s64 written = out - dst;
    if (written < dist) {
        for (u32 k = 0; k < len; ++k) {
            s64 from = written + k - dist;
            out[k] = from >= 0 ? dst[from] : 0;
        }
        return;
    }
    const u8* from = out - dist;
    u32 blocks = (len + 7) & ~7u;
    if (dist >= 8 && u32(out_end - out) >= blocks) {
        // Eight bytes at a time; each block reads only bytes already written
        // since dist >= 8. Up to 7 bytes past the match are scribbled, inside
        // the buffer, and rewritten by what follows.
        for (u32 k = 0; k < blocks; k += 8)
            std::memcpy(out + k, from + k, 8);
        return;
    }
    if (dist == 1) {
        std::memset(out, *from, len);
        return;
    }
    for (u32 k = 0; k < len; ++k)
        out[k] = from[k];
}

// The stream ends when the input runs out; a well-formed one has produced
// exactly the unpacked size by then.
lz_status unpack_stream(const u8* in, const u8* in_end, u8* dst, u8* out_end) {
    u8* out = dst;
    while (in != in_end) {
        u32 flags = *in++;
        for (int item = 0; item < 8; ++item, flags >>= 1) {
            if (flags & 1) {
                if (in == in_end) break;
                if (out == out_end) return LZ_OVERRUN;
                *out++ = *in++;
                continue;
            }
            if (in_end - in < 2) {
                in = in_end;
                break;
            }
            u32 pos = in[0] | (in[1] & 0xf0) << 4;
            u32 len = (in[1] & 0x0f) + LZ_MIN_MATCH;
            in += 2;
            if (u32(out_end - out) < len) return LZ_OVERRUN;
            u32 write_pos = (LZ_WINDOW_START + u32(out - dst)) % LZ_WINDOW_SIZE;
            u32 dist = (write_pos - pos) % LZ_WINDOW_SIZE;
            copy_match(dst, out, dist == 0 ? LZ_WINDOW_SIZE : dist, len, out_end);
            out += len;
        }
    }
    return out == out_end ? LZ_OK : LZ_SHORT_STREAM;
}

} // namespace

const char* lz_status_text(lz_status status) {
    switch (status) {
    case LZ_OK:
        return "ok";
    case LZ_SHORT_HEADER:
        return "file is shorter than its 8-byte header";
    case LZ_ZERO_SIZE:
        return "header gives a size of 0";
    case LZ_BAD_PACKED_SIZE:
        return "packed size in the header does not match the file";
    case LZ_NO_ROOM:
        return "unpacked size is larger than the buffer given";
    case LZ_OVERRUN:
        return "stream goes on past the unpacked size";
    case LZ_SHORT_STREAM:
        return "stream ends before the unpacked size";
    }
    return "unknown fault";
}

lz_status lz_read_header(const u8* image, u32 image_size, u32 file_size, lz_header* header) {
    *header = {};
    if (image_size < LZ_HEADER_SIZE || file_size < LZ_HEADER_SIZE) return LZ_SHORT_HEADER;
    header->packed_size = read_u32le(image);
    header->unpacked_size = read_u32le(image + 4);
    if (header->packed_size == 0 || header->unpacked_size == 0) return LZ_ZERO_SIZE;
    if (header->packed_size < LZ_HEADER_SIZE || header->packed_size > file_size)
        return LZ_BAD_PACKED_SIZE;
    return LZ_OK;
}

u32 lz_decompress(const u8* src, u32 src_size, u8* dst, u32 dst_size, lz_status* status) {
    lz_header header;
    lz_status result = lz_read_header(src, src_size, src_size, &header);
    if (result == LZ_OK && header.unpacked_size > dst_size) result = LZ_NO_ROOM;
    if (result == LZ_OK)
        result = unpack_stream(src + LZ_HEADER_SIZE, src + header.packed_size, dst,
                               dst + header.unpacked_size);
    if (status) *status = result;
    return result == LZ_OK ? header.unpacked_size : 0;
}

lz_header lz_file_header(const char* name, const u8* head, u32 head_size, u32 file_size) {
    lz_header header;
    lz_status status = lz_read_header(head, head_size, file_size, &header);
    if (status != LZ_OK)
        OSPanicReason("lz.cpp", __LINE__,
                      "%s: %s (header: packed %u, unpacked %u; file of %u bytes)", name,
                      lz_status_text(status), header.packed_size, header.unpacked_size, file_size);
    return header;
}

u32 lz_file_unpack(const char* name, const u8* image, u32 image_size, u8* dst, u32 dst_size) {
    lz_status status;
    u32 size = lz_decompress(image, image_size, dst, dst_size, &status);
    if (status != LZ_OK) {
        lz_header header;
        lz_read_header(image, image_size, image_size, &header);
        OSPanicReason("lz.cpp", __LINE__,
                      "%s: %s (header: packed %u, unpacked %u; %u bytes read, buffer of %u)", name,
                      lz_status_text(status), header.packed_size, header.unpacked_size, image_size,
                      dst_size);
    }
    return size;
}
