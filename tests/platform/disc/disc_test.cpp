/*
 * Mounts a folder as a disc and checks finding, listing and reading through it, by bytes and by
 * whole sectors, along with the errors each gives. A disc_entry from disc_find or disc_list
 * carries the path, size and first sector that the reads then use. The folder is built anew for
 * each test, so a test may damage its files.
 */
#include "platform/disc/disc.h"

#include "afs/afs_writer.h"
#include "support/test_disc.h"
#include "support/test_support.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using test_support::pattern_bytes;

// Writes a small disc tree into a temporary folder but does not mount it: each test mounts it
// itself, since one of them asks about the folder beforehand.
class DiscTest : public testing::Test {
  protected:
    void SetUp() override {
        test_support::write_file(dir_ / "KOVIR/MODULES/KOVIR.IRX", irx_);
        test_support::write_file(dir_ / "KOVIR/MODULES/IOPRP300.IMG", pattern_bytes(4096, 7));
        test_support::write_file(dir_ / "KOVIR/data/stage/stage.afs",
                                 afs_build({pattern_bytes(100), pattern_bytes(5000)}));
        test_support::write_file(dir_ / "KOVIR/data/Bmp/Bmp.scp", pattern_bytes(10));
    }
    test_support::temp_dir dir_;
    // Kept as a member so that tests can compare what they read with what was written. Its 3000
    // bytes end inside the second sector, which the reads at the end of the file and the zero
    // padding depend on.
    std::vector<u8> irx_ = pattern_bytes(3000);
};

TEST_F(DiscTest, FindsFilesHoweverTheGameSpellsThem) {
    test_support::mounted_disc disc(dir_.path());
    for (const char* path : {"cdrom0:\\KOVIR\\MODULES\\KOVIR.IRX;1", "\\kovir\\modules\\kovir.irx",
                             "KOVIR/MODULES/KOVIR.IRX"}) {
        disc_entry e;
        ASSERT_TRUE(disc_find(path, &e)) << path;
        // The entry carries the name as stored on the disc, not as the caller spelled it.
        EXPECT_EQ(e.path, "KOVIR/MODULES/KOVIR.IRX");
        EXPECT_EQ(e.size, 3000u);
        EXPECT_FALSE(e.is_dir);
    }
    disc_entry e;
    EXPECT_FALSE(disc_find("cdrom0:\\KOVIR\\MODULES\\MISSING.IRX;1", &e));
    EXPECT_NE(disc_last_error().find("MISSING.IRX"), std::string::npos);
    EXPECT_FALSE(disc_find("KOVIR\\MODULES\\KOVIR.IRX\\x", &e)); // a file has no children
}

// A folder is asked for the modules before it is mounted, each name matched
// as the disc matches it.
TEST_F(DiscTest, AFolderIsAskedForAFileBeforeItIsMounted) {
    const std::string top = dir_.path().string();
    // A folder counts as held too, as the last path shows.
    for (const char* path : {"cdrom0:\\KOVIR\\MODULES\\IOPRP300.IMG;1",
                             "kovir/modules/ioprp300.img", "KOVIR/data/stage"})
        EXPECT_TRUE(disc_folder_holds(top, path)) << path;
    // In turn: a name that is not there, a child of a file, an empty path and a path that climbs
    // above the top.
    for (const char* path :
         {"KOVIR/MODULES/MISSING.IMG", "KOVIR/MODULES/KOVIR.IRX/x", "", "..\\KOVIR"})
        EXPECT_FALSE(disc_folder_holds(top, path)) << path;
    EXPECT_FALSE(disc_folder_holds(top + "/nowhere", "KOVIR"));
}

TEST_F(DiscTest, ReadsAcrossSectorsAndStopsAtTheEnd) {
    test_support::mounted_disc disc(dir_.path());
    disc_entry e;
    ASSERT_TRUE(disc_find("KOVIR\\MODULES\\KOVIR.IRX", &e));

    u8 ten[10];
    // With sectors of 2048 bytes this takes the last 4 bytes of the first sector and 6 of the
    // second.
    ASSERT_EQ(disc_read(e, 2044, ten, 10), 10);
    EXPECT_TRUE(std::equal(ten, ten + 10, irx_.begin() + 2044));

    // Larger than the file and filled with a marker, so a write beyond the 3000 bytes read would
    // show.
    std::vector<u8> all(4000, 0xee);
    ASSERT_EQ(disc_read(e, 0, all.data(), all.size()), 3000);
    EXPECT_TRUE(std::equal(irx_.begin(), irx_.end(), all.begin()));
    EXPECT_EQ(all[3000], 0xee); // nothing written past the count

    // Only 10 bytes remain after 2990, so the count is cut to 10. Starting exactly at the end
    // gives 0, which is not an error; a failed read gives -1.
    EXPECT_EQ(disc_read(e, 2990, all.data(), 100), 10);
    EXPECT_EQ(disc_read(e, 3000, all.data(), 100), 0);
}

TEST_F(DiscTest, SectorReadsPadTheLastSectorWithZeros) {
    test_support::mounted_disc disc(dir_.path());
    disc_entry e;
    ASSERT_TRUE(disc_find("KOVIR\\MODULES\\KOVIR.IRX", &e));
    // Filled with a nonzero marker first, so the zeros after byte 3000 can only come from the
    // read.
    std::vector<u8> sectors(2 * DISC_SECTOR_SIZE, 0xee);
    ASSERT_TRUE(disc_read_sectors(e.lsn, 2, sectors.data()));
    EXPECT_TRUE(std::equal(irx_.begin(), irx_.end(), sectors.begin()));
    EXPECT_TRUE(std::all_of(sectors.begin() + 3000, sectors.end(), [](u8 b) { return b == 0; }));
    EXPECT_FALSE(disc_read_sectors(0xfffff000u, 1, sectors.data())); // past the disc's end
}

TEST_F(DiscTest, ListsDirectoriesInNameOrderIgnoringCase) {
    test_support::mounted_disc disc(dir_.path());
    std::vector<disc_entry> list;
    ASSERT_TRUE(disc_list("cdrom0:\\KOVIR\\DATA", &list));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].name, "Bmp");
    EXPECT_EQ(list[1].name, "stage");
    EXPECT_TRUE(list[0].is_dir && list[1].is_dir);

    // The list still holds the two folders from above; a size of 2 again shows that disc_list
    // replaces what it is given.
    ASSERT_TRUE(disc_list("KOVIR/MODULES", &list));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].name, "IOPRP300.IMG");
    EXPECT_EQ(list[0].size, 4096u);
    EXPECT_EQ(list[1].path, "KOVIR/MODULES/KOVIR.IRX");

    EXPECT_FALSE(disc_list("KOVIR/MODULES/KOVIR.IRX", &list));
}

TEST_F(DiscTest, ReadOfAFileThatShrankFailsNamingIt) {
    test_support::mounted_disc disc(dir_.path());
    disc_entry e;
    ASSERT_TRUE(disc_find("KOVIR\\MODULES\\KOVIR.IRX", &e));
    // Cut only after the entry was found, so the entry still says 3000 bytes. The read must then
    // fail with -1 and not pass off the 1000 bytes left as a normal short count.
    fs::resize_file(dir_ / "KOVIR/MODULES/KOVIR.IRX", 1000);
    std::vector<u8> buf(3000);
    EXPECT_EQ(disc_read(e, 0, buf.data(), buf.size()), -1);
    EXPECT_NE(disc_last_error().find("KOVIR.IRX"), std::string::npos) << disc_last_error();
    EXPECT_FALSE(disc_read_sectors(e.lsn, 2, buf.data()));
}

TEST_F(DiscTest, MountRefusesWhatIsNoDiscAndKeepsTheDiscItHad) {
    test_support::mounted_disc disc(dir_.path());
    test_support::temp_dir other;
    // Long enough to reach past sector 16, where ISO 9660 keeps its first descriptor, so it is
    // refused for what it holds and not for being too short.
    test_support::write_file(other / "junk.iso", pattern_bytes(100000));
    struct bad_case {
        fs::path path;
        const char* reason;
    } cases[] = {
        {other / "missing", "no such folder or disc image"},
        {other / "junk.iso", "not an ISO 9660 image"},
    };
    for (const bad_case& c : cases) {
        std::string why;
        EXPECT_FALSE(disc_mount(c.path.string(), &why));
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
        EXPECT_NE(why.find(c.path.string()), std::string::npos) << why;
    }
    // The first disc must still answer after both refusals: a failed mount leaves the mounted one
    // in place.
    disc_entry e;
    EXPECT_TRUE(disc_find("KOVIR\\MODULES\\KOVIR.IRX", &e));
}

} // namespace
