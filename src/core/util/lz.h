// LZSS-packed files (".lz"): stage definitions, NL models and bitmap groups.
//
// A file is an 8-byte header {u32 LE packed size (whole file, header included),
// u32 LE unpacked size} followed by the stream: groups of a flag byte and up to
// eight items, taken from flag bit 0 upwards. A set bit is a literal byte; a
// clear bit is a match of two bytes b0 b1 naming window position
// b0 | (b1 & 0xf0) << 4 and length (b1 & 0x0f) + 3. The 4096-byte window starts
// zero-filled with its write position at 4078; the stream ends when the input
// runs out.
#pragma once
#include "platform/types.h"

constexpr u32 LZ_HEADER_SIZE = 8;
constexpr u32 LZ_WINDOW_SIZE = 4096;
constexpr u32 LZ_WINDOW_START = LZ_WINDOW_SIZE - 18;
constexpr u32 LZ_MIN_MATCH = 3;
constexpr u32 LZ_MAX_MATCH = 18;

enum lz_status : u8 {
    LZ_OK,
    LZ_SHORT_HEADER,    // fewer than 8 bytes to read the header from
    LZ_ZERO_SIZE,       // a header field is 0
    LZ_BAD_PACKED_SIZE, // packed size below the header or beyond the bytes given
    LZ_NO_ROOM,         // unpacked size beyond the output buffer
    LZ_OVERRUN,         // the stream goes on past the unpacked size
    LZ_SHORT_STREAM,    // the stream ends before the unpacked size
};

struct lz_header {
    u32 packed_size;
    u32 unpacked_size;
};

const char* lz_status_text(lz_status status);

// Reads the header from the first image_size bytes of a file whose whole
// length is file_size and checks it against that length.
lz_status lz_read_header(const u8* image, u32 image_size, u32 file_size, lz_header* header);

// Unpacks the file image src (src_size bytes read) into dst (dst_size bytes).
// Returns the unpacked size, or 0 when the image is unusable; status (when
// given) says why. Nothing is read or written outside the two buffers, and a
// damaged stream never writes past the unpacked size.
u32 lz_decompress(const u8* src, u32 src_size, u8* dst, u32 dst_size, lz_status* status = nullptr);

// For loaders: the same two steps, stopping the program with a message that
// names the file and the fault. lz_file_header takes the first bytes of the
// file (head_size of them) and its length; lz_file_unpack takes the whole image.
lz_header lz_file_header(const char* name, const u8* head, u32 head_size, u32 file_size);
u32 lz_file_unpack(const char* name, const u8* image, u32 image_size, u8* dst, u32 dst_size);
