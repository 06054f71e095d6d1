// Packs data into a whole ".lz" file (header and stream) that the game's
// lz_decompress turns back into the same bytes.
#pragma once
#include "platform/types.h"

#include <vector>

// Throws std::length_error when the data or the packed file would not fit
// the header's 32-bit sizes.
std::vector<u8> lz_pack(const u8* data, size_t size);

inline std::vector<u8> lz_pack(const std::vector<u8>& data) {
    return lz_pack(data.data(), data.size());
}
