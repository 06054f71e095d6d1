/*
 * Checks AFS archives at two levels: the table parser on bytes in memory, and the ADXF calls on
 * files of a mounted test disc. The parser tests build an archive with afs_build, patch or cut its
 * bytes, and look at the entries or the refusal text. The fixture writes a good archive, a plain
 * file and a file that is no archive. Its tests mount that directory first, then open files by
 * name, or load an archive into a numbered partition and open its entries by index, and read by
 * whole sectors.
 */
#include "platform/sound/adxf/adxf.h"
#include "platform/sound/adxf/afs_table.h"

#include "afs/afs_writer.h"
#include "support/test_disc.h"
#include "support/test_support.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

using test_support::pattern_bytes;

// Stores x low byte first, the order the table's fields are in. Nothing checks the bounds, so at +
// 4 must not pass the end of v.
void put_u32(std::vector<u8>& v, size_t at, u32 x) {
    for (int i = 0; i < 4; ++i)
        v[at + i] = static_cast<u8>(x >> (8 * i));
}

TEST(AfsTable, ReadsTheTableTheWriterMakes) {
    std::vector<u8> afs = afs_build({pattern_bytes(3000), {}, pattern_bytes(2048)});
    std::vector<afs_entry> entries;
    std::string why;
    ASSERT_TRUE(afs_table_parse("a.afs", afs.data(), afs.size(), afs.size(), &entries, &why))
        << why;
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].offset, 2048u);
    EXPECT_EQ(entries[0].size, 3000u);
    EXPECT_EQ(entries[1].size, 0u);
    // The first entry's 3000 bytes fill two sectors, 2048 + 4096 = 6144, and the empty second
    // entry takes up none, so the third starts right there.
    EXPECT_EQ(entries[2].offset, 6144u);
    EXPECT_EQ(entries[2].size, 2048u);
}

TEST(AfsTable, RefusesDamagedArchivesNamingThem) {
    const std::vector<u8> good = afs_build({pattern_bytes(3000), pattern_bytes(100)});
    constexpr int none = -1;
    // The undamaged archive has 3000 bytes at 2048 and 100 bytes at 6144. Its table holds the
    // entry count at byte 4 and then pairs of offset and size from byte 8, so entry 0 is described
    // at 8 and 12 and entry 1 at 16 and 20. Each case either cuts the archive or overwrites one
    // field, so that a single reason applies.
    struct damage {
        const char* what;
        size_t keep; // bytes of the archive kept
        int at;      // byte offset of a u32 overwritten with value, or none
        u32 value;
        const char* reason;
    } cases[] = {
        {"bad magic", good.size(), 0, 0x00534642, "not an AFS archive"},
        {"shorter than a head", 6, none, 0, "not an AFS archive"},
        {"table past the end", good.size(), 4, 0x10000000, "the table of 268435456 entries"},
        {"entry past the end", good.size(), 12, 0x100000,
         "entry 0 (offset 2048, 1048576 bytes) runs past"},
        {"archive cut short", 6144 + 50, none, 0, "entry 1 (offset 6144, 100 bytes) runs past"},
        {"entry off a sector", good.size(), 16, 4100,
         "entry 1 (offset 4100, 100 bytes) does not start"},
        {"entry over the table", good.size(), 8, 0,
         "entry 0 (offset 0, 3000 bytes) overlaps the table"},
    };
    for (const damage& d : cases) {
        std::vector<u8> afs(good.begin(), good.begin() + d.keep);
        if (d.at != none) put_u32(afs, static_cast<size_t>(d.at), d.value);
        std::vector<afs_entry> entries;
        std::string why;
        EXPECT_FALSE(
            afs_table_parse("pack.afs", afs.data(), afs.size(), afs.size(), &entries, &why))
            << d.what;
        // The refusal has to start from the name passed in, since that is what tells the user
        // which file is damaged.
        EXPECT_NE(why.find("pack.afs: "), std::string::npos) << d.what << ": " << why;
        EXPECT_NE(why.find(d.reason), std::string::npos) << d.what << ": " << why;
    }
}

// Two entries naming the same bytes are shared data, which the reader
// serves safely; only an entry over the table cannot be right.
TEST(AfsTable, EntriesMayShareTheirBytes) {
    std::vector<u8> afs = afs_build({pattern_bytes(3000), pattern_bytes(100)});
    // Entry 1 becomes 1000 bytes at 2048, wholly inside entry 0's 3000 and still on a sector
    // start.
    put_u32(afs, 16, 2048);
    put_u32(afs, 20, 1000);
    std::vector<afs_entry> entries;
    std::string why;
    ASSERT_TRUE(afs_table_parse("a.afs", afs.data(), afs.size(), afs.size(), &entries, &why))
        << why;
    EXPECT_EQ(entries[1].offset, entries[0].offset);
}

class AdxfTest : public testing::Test {
  protected:
    void SetUp() override {
        // Fill the archive's padding so that zeros past an entry's end can only
        // come from the reader.
        std::vector<u8> afs = afs_build({entry0_, pattern_bytes(10, 4), pattern_bytes(5000, 5)});
        std::fill(afs.begin() + 2048 + 3000, afs.begin() + 2048 + 4096, 0xee);
        test_support::write_file(dir_ / "KOVIR/data/stage/stage.afs", afs);
        test_support::write_file(dir_ / "KOVIR/data/stage/stage.scp", pattern_bytes(3000, 6));
        // A bare pattern with no AFS head, for the load that has to fail.
        test_support::write_file(dir_ / "KOVIR/data/bad/bad.afs", pattern_bytes(5000));
    }
    test_support::temp_dir dir_;
    std::vector<u8> entry0_ = pattern_bytes(3000, 3);
};

TEST_F(AdxfTest, PartitionEntriesReadByWholeSectorsWithZerosPastTheEnd) {
    // Local to the test, so the mount ends before the fixture's dir_, which holds its files, is
    // destroyed.
    test_support::mounted_disc disc(dir_.path());
    ASSERT_EQ(ADXF_LoadPartitionNw(3, "KOVIR\\data\\stage\\stage.afs", nullptr, nullptr), 0);
    // The partition is ready as soon as the load call returns; no pump call is made in between.
    ASSERT_EQ(ADXF_GetPtStat(3), ADXF_STAT_READEND);
    EXPECT_EQ(ADXF_GetNumFiles(3), 3);

    ADXF f = ADXF_OpenAfs(3, 0);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(ADXF_GetStat(f), ADXF_STAT_STOP);
    // 3000 bytes round up to two sectors, while the byte size below stays exact.
    EXPECT_EQ(ADXF_GetFsizeSct(f) * ADXF_SECTOR_SIZE, 4096);
    EXPECT_EQ(ADXF_GetFsizeByte(f), 3000);

    // Three sectors of 0x55 for an entry of two, so a write past the sectors really read would
    // show at byte 4096.
    std::vector<u8> buf(3 * 2048, 0x55);
    ASSERT_EQ(ADXF_ReadNw(f, 3, buf.data()), 2); // only two sectors left
    EXPECT_EQ(ADXF_GetStat(f), ADXF_STAT_READEND);
    // These ten bytes straddle the sector boundary at 2048.
    EXPECT_TRUE(std::equal(entry0_.begin() + 2044, entry0_.begin() + 2054, buf.begin() + 2044));
    EXPECT_TRUE(std::equal(entry0_.begin(), entry0_.end(), buf.begin()));
    EXPECT_TRUE(std::all_of(buf.begin() + 3000, buf.begin() + 4096, [](u8 b) { return b == 0; }));
    EXPECT_EQ(buf[4096], 0x55);
    EXPECT_EQ(ADXF_Tell(f), 2);
    // At the end a read delivers zero sectors.
    EXPECT_EQ(ADXF_ReadNw(f, 1, buf.data()), 0);

    EXPECT_EQ(ADXF_Seek(f, 1, ADXF_SEEK_SET), 1);
    ASSERT_EQ(ADXF_ReadNw(f, 1, buf.data()), 1);
    EXPECT_TRUE(std::equal(entry0_.begin() + 2048, entry0_.end(), buf.begin()));
    // The read left the position at 2, the end. Seeks past either end are clamped: 2 + 10 gives 2,
    // and 2 - 10 gives 0.
    EXPECT_EQ(ADXF_Seek(f, 10, ADXF_SEEK_CUR), 2);
    EXPECT_EQ(ADXF_Seek(f, -10, ADXF_SEEK_END), 0);
    EXPECT_EQ(ADXF_Stop(f), 0);
    EXPECT_EQ(ADXF_GetStat(f), ADXF_STAT_STOP);
    ADXF_Close(f);

    f = ADXF_OpenAfs(3, 2);
    ASSERT_NE(f, nullptr);
    // 5000 bytes need three sectors, 6144 bytes, which is exactly the buffer's size.
    ASSERT_EQ(ADXF_ReadNw(f, 3, buf.data()), 3);
    std::vector<u8> want = pattern_bytes(5000, 5);
    EXPECT_TRUE(std::equal(want.begin(), want.end(), buf.begin()));
    ADXF_Close(f);

    // With three entries the valid indices are 0 to 2, so this is the first one outside.
    EXPECT_EQ(ADXF_OpenAfs(3, 3), nullptr);
    EXPECT_EQ(ADXF_OpenAfs(3, -1), nullptr);
    EXPECT_EQ(ADXF_OpenAfs(4, 0), nullptr); // never loaded
}

TEST_F(AdxfTest, PlainFilesOpenByName) {
    test_support::mounted_disc disc(dir_.path());
    ADXF f = ADXF_Open("KOVIR\\data\\stage\\stage.scp", nullptr);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(ADXF_GetFsizeSct(f), 2);
    EXPECT_EQ(ADXF_GetFsizeByte(f), 3000);
    std::vector<u8> buf(4096, 0x55);
    ASSERT_EQ(ADXF_ReadNw(f, 2, buf.data()), 2);
    std::vector<u8> want = pattern_bytes(3000, 6);
    EXPECT_TRUE(std::equal(want.begin(), want.end(), buf.begin()));
    EXPECT_EQ(buf[3000], 0);
    ADXF_Close(f);
    EXPECT_EQ(ADXF_GetStat(f), ADXF_STAT_ERROR); // a closed handle is no longer live

    EXPECT_EQ(ADXF_Open("KOVIR\\data\\stage\\none.scp", nullptr), nullptr);
    // A directory is refused just as a missing file is.
    EXPECT_EQ(ADXF_Open("KOVIR\\data\\stage", nullptr), nullptr);
}

TEST_F(AdxfTest, DamagedOrMissingArchiveFailsItsPartition) {
    test_support::mounted_disc disc(dir_.path());
    // The load returns 0 although the file is no archive: the return value tells only that the
    // request was accepted, and the failure shows in the partition's status.
    ASSERT_EQ(ADXF_LoadPartitionNw(0, "KOVIR\\data\\bad\\bad.afs", nullptr, nullptr), 0);
    EXPECT_EQ(ADXF_GetPtStat(0), ADXF_STAT_ERROR);
    EXPECT_EQ(ADXF_GetNumFiles(0), -1);
    EXPECT_EQ(ADXF_OpenAfs(0, 0), nullptr);

    ASSERT_EQ(ADXF_LoadPartitionNw(1, "KOVIR\\data\\gone\\gone.afs", nullptr, nullptr), 0);
    EXPECT_EQ(ADXF_GetPtStat(1), ADXF_STAT_ERROR);

    // Partition numbers end at ADXF_MAX_PARTITIONS - 1. A bad argument, unlike a bad file, is
    // refused by the return value itself.
    EXPECT_EQ(ADXF_LoadPartitionNw(ADXF_MAX_PARTITIONS, "KOVIR\\data\\stage\\stage.afs", nullptr,
                                   nullptr),
              -1);
    EXPECT_EQ(ADXF_LoadPartitionNw(2, nullptr, nullptr, nullptr), -1);
}

TEST_F(AdxfTest, AReadTheDiscCannotDeliverEndsInError) {
    test_support::mounted_disc disc(dir_.path());
    ASSERT_EQ(ADXF_LoadPartitionNw(0, "KOVIR\\data\\stage\\stage.afs", nullptr, nullptr), 0);
    ADXF f = ADXF_OpenAfs(0, 2);
    ASSERT_NE(f, nullptr);
    // Entry 2 starts at 8192, after two sectors of entry 0 and one of entry 1, so a file of 6000
    // bytes has none of it left. The cut comes after the open, which therefore succeeds on the
    // table already loaded.
    std::filesystem::resize_file(dir_ / "KOVIR/data/stage/stage.afs", 6000);
    std::vector<u8> buf(3 * 2048);
    ADXF_ReadNw(f, 3, buf.data());
    EXPECT_EQ(ADXF_GetStat(f), ADXF_STAT_ERROR);
    // A failed read leaves the position where it was.
    EXPECT_EQ(ADXF_Tell(f), 0);
    ADXF_Close(f);
}

TEST_F(AdxfTest, HandlesRunOutAndComeBack) {
    test_support::mounted_disc disc(dir_.path());
    std::vector<ADXF> open;
    for (int i = 0; i < ADXF_MAX_FILES; ++i) {
        open.push_back(ADXF_Open("KOVIR\\data\\stage\\stage.scp", nullptr));
        ASSERT_NE(open.back(), nullptr);
    }
    // Every handle is taken, so one more open gives null until a close returns one.
    EXPECT_EQ(ADXF_Open("KOVIR\\data\\stage\\stage.scp", nullptr), nullptr);
    ADXF_Close(open[0]);
    EXPECT_NE(ADXF_Open("KOVIR\\data\\stage\\stage.scp", nullptr), nullptr);
}

} // namespace
