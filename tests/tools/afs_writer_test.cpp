/*
 * Compares archives built in memory with offsets worked out by hand, then checks that the file
 * writer puts the same bytes on disk or names the path it failed on.
 */
#include "afs/afs_writer.h"

#include "support/test_disc.h"
#include "support/test_support.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace {

using test_support::pattern_bytes;

u32 u32_at(const std::vector<u8>& v, size_t at) {
    // Little-endian. The top byte is cast before its shift because a u8 promotes to a signed int,
    // where 0x80 << 24 does not fit.
    return v[at] | v[at + 1] << 8 | v[at + 2] << 16 | static_cast<u32>(v[at + 3]) << 24;
}

TEST(AfsWriter, EntriesStartOnSectorsAfterTheTableAndArePaddedWithZeros) {
    std::vector<u8> a = pattern_bytes(3000, 1), b = pattern_bytes(2048, 2);
    std::vector<u8> afs = afs_build({a, {}, b});
    // The explicit length keeps the zero byte, at which a plain C string would end.
    EXPECT_EQ(std::string(afs.begin(), afs.begin() + 4), std::string("AFS\0", 4));
    EXPECT_EQ(u32_at(afs, 4), 3u);
    // The 32-byte table fills sector 0. The first entry ends at 2048 + 3000 = 5048, rounded up to
    // 6144; the empty one takes no sector, so the third shares its offset.
    const u32 want[3][2] = {{2048, 3000}, {6144, 0}, {6144, 2048}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(u32_at(afs, 8 + 8 * i), want[i][0]) << i;
        EXPECT_EQ(u32_at(afs, 12 + 8 * i), want[i][1]) << i;
    }
    EXPECT_EQ(afs.size(), 8192u);
    EXPECT_TRUE(std::equal(a.begin(), a.end(), afs.begin() + 2048));
    EXPECT_TRUE(std::equal(b.begin(), b.end(), afs.begin() + 6144));
    EXPECT_TRUE(std::all_of(afs.begin() + 32, afs.begin() + 2048, [](u8 x) { return x == 0; }));
    EXPECT_TRUE(std::all_of(afs.begin() + 5048, afs.begin() + 6144, [](u8 x) { return x == 0; }));
}

TEST(AfsWriter, ALargeTableTakesMoreThanOneSector) {
    std::vector<std::vector<u8>> entries(300, std::vector<u8>(1, 7));
    std::vector<u8> afs = afs_build(entries);
    EXPECT_EQ(u32_at(afs, 8), 4096u); // 8 + 300 * 8 bytes of table round up to two sectors
    // Each one-byte entry still takes a whole sector.
    EXPECT_EQ(afs.size(), 4096u + 300 * 2048);
}

TEST(AfsWriter, WritesTheFileOrSaysWhichItCouldNot) {
    test_support::temp_dir dir;
    std::string why;
    ASSERT_TRUE(afs_write_file((dir / "sub/p.afs").string(), {pattern_bytes(5)}, &why)) << why;
    std::ifstream in(dir / "sub/p.afs", std::ios::binary);
    std::vector<u8> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, afs_build({pattern_bytes(5)}));

    // A plain file stands where the folder would have to be, so the path cannot be created.
    test_support::write_file(dir / "file", {1});
    EXPECT_FALSE(afs_write_file((dir / "file/p.afs").string(), {}, &why));
    EXPECT_NE(why.find("file/p.afs"), std::string::npos) << why;
}

} // namespace
