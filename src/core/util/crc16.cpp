/*
 * Computes the checksum a byte at a time through a 256-entry table built while compiling, so that
 * one lookup replaces eight shift steps.
 */
#include "core/util/crc16.h"

#include <array>

namespace {

// Entry i: the register after shifting i << 8 through eight steps.
constexpr std::array<u16, 256> make_crc16_table() {
    std::array<u16, 256> table{};
    for (u32 i = 0; i < 256; i++) {
        u32 r = i << 8;
        for (int bit = 0; bit < 8; bit++)
            r = (r & 0x8000) ? (r << 1) ^ 0x1021 : r << 1;
        // r is 32 bits wide; the cast drops what was shifted above bit 15.
        table[i] = static_cast<u16>(r);
    }
    return table;
}

constexpr std::array<u16, 256> crc16_table = make_crc16_table();

} // namespace

u16 crc16(s32 length, const u8* data) {
    if (length <= 0) return 0;
    u32 crc = 0xffff;
    for (s32 i = 0; i < length; i++)
        crc = ((crc << 8) ^ crc16_table[((crc >> 8) ^ data[i]) & 0xff]) & 0xffff;
    return static_cast<u16>(~crc);
}
