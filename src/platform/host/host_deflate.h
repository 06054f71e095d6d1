// A fast zlib-stream compressor for filtered picture rows. It looks for one
// kind of repeat only, bytes equal to those one pixel back (after the "up"
// filter: flat areas, and rows that change by the same amount across), and
// codes everything in one block with Huffman codes made for the data. Several
// times faster than zlib's fastest level, at a similar size on rendered
// frames; any inflater reads it.
#pragma once
#include "platform/types.h"

#include <vector>

// Writes the zlib stream (header, deflate data, check value) of data to the
// start of *buffer and returns its length. The buffer grows as needed and
// never shrinks, so one kept from call to call is not cleared again.
// pixel_bytes is the distance at which repeats are looked for (1 to 4).
size_t host_deflate_pixels(const u8* data, size_t size, u32 pixel_bytes, std::vector<u8>* buffer);
