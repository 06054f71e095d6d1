/*
 * Checks crc16 against fixed checksums and requires 0 for a zero length and for a negative length
 * with a null pointer.
 */
#include "core/util/crc16.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(Crc16, KnownChecksums) {
    const char* check = "123456789";
    const char* abc = "abc";
    EXPECT_EQ(crc16(9, reinterpret_cast<const u8*>(check)), 0xD64E);
    EXPECT_EQ(crc16(3, reinterpret_cast<const u8*>(abc)), 0xAEB5);
    EXPECT_EQ(crc16(0, reinterpret_cast<const u8*>(abc)), 0);
    EXPECT_EQ(crc16(-5, nullptr), 0);
}

} // namespace
