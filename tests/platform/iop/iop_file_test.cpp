/*
 * Builds a small folder tree, mounts it as the disc and reads it back by two routes: descriptors
 * from iop_file_open and iop_dopen, and sector numbers from iop_disc_search_file. The descriptor
 * calls report failure as IOP_E codes, while the sector route answers 1 for success and 0 for
 * failure. The mount is a local of the test body, made after SetUp has written the files and gone
 * before the fixture removes its folder.
 */
#include "platform/iop/iop_disc.h"
#include "platform/iop/iop_file.h"

#include "support/test_disc.h"
#include "support/test_support.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

using test_support::pattern_bytes;

class IopFileTest : public testing::Test {
  protected:
    void SetUp() override {
        test_support::write_file(dir_ / "KOVIR/MODULES/KOVIR.IRX", irx_);
        test_support::write_file(dir_ / "KOVIR/MAINGAME.BIN", pattern_bytes(3000, 9));
        // Its contents are not read; it puts the lower-case folder "data" into the listing of
        // KOVIR.
        test_support::write_file(dir_ / "KOVIR/data/stage/stage.afs", pattern_bytes(10));
    }
    test_support::temp_dir dir_;
    // A whole number of sectors on purpose: it makes the sector test's size / 2048 + 1 ask for one
    // sector past the data.
    std::vector<u8> irx_ = pattern_bytes(4096); // exactly two sectors
};

TEST_F(IopFileTest, SeekToTheEndGivesTheLengthAndReadsFollowThePosition) {
    test_support::mounted_disc disc(dir_.path());
    s32 fd = iop_file_open("cdrom0:\\KOVIR\\MAINGAME.BIN;1", IOP_O_RDONLY);
    ASSERT_GT(fd, 0);
    EXPECT_EQ(iop_file_lseek(fd, 0, IOP_SEEK_END), 3000);
    // Four bytes short of the 2048-byte sector boundary, so the ten bytes read next straddle two
    // sectors.
    EXPECT_EQ(iop_file_lseek(fd, 2044, IOP_SEEK_SET), 2044);
    u8 ten[10];
    ASSERT_EQ(iop_file_read(fd, ten, 10), 10);
    std::vector<u8> want = pattern_bytes(3000, 9);
    EXPECT_TRUE(std::equal(ten, ten + 10, want.begin() + 2044));
    EXPECT_EQ(iop_file_lseek(fd, 0, IOP_SEEK_CUR), 2054);

    std::vector<u8> rest(5000);
    // Only 3000 - 2054 = 946 bytes remain, so a longer request comes back short; the next one gets
    // 0, which means the end and not an error.
    EXPECT_EQ(iop_file_read(fd, rest.data(), 5000), 946);
    EXPECT_EQ(iop_file_read(fd, rest.data(), 5000), 0);
    EXPECT_EQ(iop_file_lseek(fd, -1, IOP_SEEK_SET), IOP_EINVAL);
    EXPECT_EQ(iop_file_close(fd), 0);
    EXPECT_EQ(iop_file_close(fd), IOP_EBADF);
    EXPECT_EQ(iop_file_read(fd, rest.data(), 1), IOP_EBADF);
}

TEST_F(IopFileTest, OpenSaysWhyItFails) {
    test_support::mounted_disc disc(dir_.path());
    struct open_case {
        const char* path;
        s32 flags;
        s32 result;
    } cases[] = {
        {"cdrom0:\\KOVIR\\NOPE.BIN;1", IOP_O_RDONLY, IOP_ENOENT},
        {"KOVIR\\MAINGAME.BIN", IOP_O_RDONLY, IOP_ENODEV},
        {"host0:KOVIR\\MAINGAME.BIN", IOP_O_RDONLY, IOP_ENODEV},
        {"cdrom0:\\KOVIR\\MAINGAME.BIN;1", IOP_O_RDWR, IOP_EACCES},
        {"cdrom0:\\KOVIR\\MODULES", IOP_O_RDONLY, IOP_EISDIR},
        {nullptr, IOP_O_RDONLY, IOP_EINVAL},
    };
    for (const open_case& c : cases) {
        // A null path is one of the cases, so it is named in words rather than streamed.
        EXPECT_EQ(iop_file_open(c.path, c.flags), c.result) << (c.path ? c.path : "null");
    }
}

// Files and directories draw on one pool of descriptors: with files holding them all, iop_dopen is
// refused too.
TEST_F(IopFileTest, DescriptorsRunOutAndComeBack) {
    test_support::mounted_disc disc(dir_.path());
    std::vector<s32> fds;
    for (int i = 0; i < IOP_MAX_DESCRIPTORS; ++i) {
        fds.push_back(iop_file_open("cdrom0:\\KOVIR\\MAINGAME.BIN;1", IOP_O_RDONLY));
        ASSERT_GT(fds.back(), 0);
    }
    EXPECT_EQ(iop_file_open("cdrom0:\\KOVIR\\MAINGAME.BIN;1", IOP_O_RDONLY), IOP_EMFILE);
    EXPECT_EQ(iop_dopen("cdrom0:\\KOVIR"), IOP_EMFILE);
    EXPECT_EQ(iop_file_close(fds[5]), 0);
    // The freed number is handed out again, so fds still lists the open descriptors once each and
    // the closing loop fits.
    EXPECT_EQ(iop_file_open("cdrom0:\\KOVIR\\MAINGAME.BIN;1", IOP_O_RDONLY), fds[5]);
    for (s32 fd : fds)
        EXPECT_EQ(iop_file_close(fd), 0);
}

// No disc is mounted here though SetUp has written the files, so the answer is a missing device,
// not a missing file.
TEST_F(IopFileTest, WithoutADiscNothingOpens) {
    EXPECT_EQ(iop_file_open("cdrom0:\\KOVIR\\MAINGAME.BIN;1", IOP_O_RDONLY), IOP_ENODEV);
    EXPECT_EQ(iop_dopen("cdrom0:\\KOVIR"), IOP_ENODEV);
}

TEST_F(IopFileTest, DirectoriesListDotsThenEntriesWithTheirAttributes) {
    test_support::mounted_disc disc(dir_.path());
    s32 dd = iop_dopen("cdrom0:\\KOVIR");
    ASSERT_GT(dd, 0);
    std::vector<std::pair<std::string, u32>> seen;
    iop_dirent entry;
    while (iop_dread(dd, &entry) > 0)
        seen.emplace_back(entry.name, entry.attr);
    // The loop also stops on a negative code; asking again shows that it stopped at the end of the
    // listing, and that the end stays put.
    EXPECT_EQ(iop_dread(dd, &entry), 0);
    EXPECT_EQ(iop_dclose(dd), 0);
    // Names are ordered without regard to case: by byte value "data" would come after "MODULES".
    std::vector<std::pair<std::string, u32>> want = {{".", IOP_ATTR_DIR},
                                                     {"..", IOP_ATTR_DIR},
                                                     {"data", IOP_ATTR_DIR},
                                                     {"MAINGAME.BIN", IOP_ATTR_FILE},
                                                     {"MODULES", IOP_ATTR_DIR}};
    EXPECT_EQ(seen, want);

    EXPECT_EQ(iop_dopen("cdrom0:\\KOVIR\\MAINGAME.BIN;1"), IOP_ENOTDIR);
    EXPECT_EQ(iop_dopen("cdrom0:\\NOWHERE"), IOP_ENOENT);
    s32 fd = iop_file_open("cdrom0:\\KOVIR\\MAINGAME.BIN;1", IOP_O_RDONLY);
    EXPECT_EQ(iop_dread(fd, &entry), IOP_EBADF); // a file is not a directory descriptor
    EXPECT_EQ(iop_dclose(fd), IOP_EBADF);
    // Succeeds only if the refused iop_dclose left the file open.
    EXPECT_EQ(iop_file_close(fd), 0);
}

TEST_F(IopFileTest, DiscSearchAndSectorReadFetchTheModuleFile) {
    test_support::mounted_disc disc(dir_.path());
    iop_disc_file file;
    ASSERT_EQ(iop_disc_search_file(&file, "\\KOVIR\\MODULES\\KOVIR.IRX;1"), 1);
    EXPECT_EQ(file.size, 4096u);
    EXPECT_STREQ(file.name, "KOVIR.IRX");
    // The boot reads size / 2048 + 1 sectors: one more than the file has here.
    std::vector<u8> buf(3 * 2048, 0xee);
    // 4096 / 2048 + 1 = 3 sectors, which the buffer must have room for. The read still counts as
    // done although the file fills only two.
    ASSERT_EQ(iop_disc_read_sectors(file.lsn, file.size / 2048 + 1, buf.data()), 1);
    EXPECT_TRUE(std::equal(irx_.begin(), irx_.end(), buf.begin()));

    EXPECT_EQ(iop_disc_search_file(&file, "\\KOVIR\\MODULES\\MISSING.IRX;1"), 0);
    EXPECT_EQ(iop_disc_search_file(&file, "\\KOVIR\\MODULES"), 0);
}

TEST_F(IopFileTest, AFailedReadIsNeverReportedAsDone) {
    test_support::mounted_disc disc(dir_.path());
    s32 fd = iop_file_open("cdrom0:\\KOVIR\\MAINGAME.BIN;1", IOP_O_RDONLY);
    ASSERT_GT(fd, 0);
    // Shrinks the file behind the open descriptor: the read must give IOP_EIO, not a short count
    // of 100.
    std::filesystem::resize_file(dir_ / "KOVIR/MAINGAME.BIN", 100);
    std::vector<u8> buf(3000);
    EXPECT_EQ(iop_file_read(fd, buf.data(), 3000), IOP_EIO);
    EXPECT_EQ(iop_file_lseek(fd, 0, IOP_SEEK_CUR), 0); // nothing counted as read
    EXPECT_EQ(iop_file_close(fd), 0);

    iop_disc_file file;
    // The search still succeeds after the file has shrunk, so the failure shows only when its
    // sectors are read.
    ASSERT_EQ(iop_disc_search_file(&file, "\\KOVIR\\MAINGAME.BIN;1"), 1);
    EXPECT_EQ(iop_disc_read_sectors(file.lsn, 2, buf.data()), 0);
    EXPECT_EQ(iop_disc_read_sectors(0x7fffffff, 1, buf.data()), 0);
}

} // namespace
