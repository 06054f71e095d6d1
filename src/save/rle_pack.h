// The run-length packer of saved replays: an 8-byte header {version 1,
// flags, unpacked size} and runs behind it. A control byte below 128 copies
// that many literal bytes; from 128 up it repeats the next byte (c - 128)
// times. Data that would not shrink is stored as it is (flag bit 0).
#pragma once
#include "platform/types.h"

struct rle_header {
    u16 version;
    u16 flags;
    u32 size; // unpacked
};
static_assert(sizeof(rle_header) == 8);
constexpr u32 RLE_HEADER_SIZE = sizeof(rle_header);
constexpr u16 RLE_VERSION = 1;
constexpr u16 RLE_FLAG_STORED = 0x1;

// Packs size bytes of src into dst and returns the packed size, header
// included (at most size + 8). A null dst writes nothing and returns the
// same size, at the same cost.
u32 rle_pack(const void* src, void* dst, u32 size);

// Unpacks the stream at src, reading no further than packed_size bytes,
// into dst (capacity bytes). Refuses (0) a header that is not version 1, an
// unpacked size beyond the capacity and runs that end before the unpacked
// size is reached; on refusal dst may hold part of the data. Bytes behind
// the last run are not read: a card's data file pads the stream to its
// 8-KB size. 1 when dst holds every unpacked byte.
s32 rle_unpack(const void* src, u32 packed_size, void* dst, u32 capacity);

// The unpacked size a header names, or 0 when fewer than 8 bytes are given.
u32 rle_unpacked_size(const void* src, u32 packed_size);
