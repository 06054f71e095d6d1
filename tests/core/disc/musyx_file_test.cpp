/*
 * Loads files from a test disc through the mxe calls, both loose files under KOVIR and members of
 * the pack "snd", and checks what lands in memory. Loading places a 64-byte head, starting with
 * the length, in front of the data, while a plain read places the data alone. A disc error
 * callback counts failures, so the tests can also tell which calls raise an error and which just
 * answer no.
 */
#include "core/disc/MusyXEmuFile.h"

#include "core/util/Utility.h"
#include "platform/sound/adxf/adxf.h"
#include "support/dvd_rig.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>

namespace {

using test_support::pattern_bytes;

// 5000 bytes take three sectors of 2048 and the 3000 below take two, so both files end in padding.
const std::vector<u8> plain = pattern_bytes(5000, 2);
const std::vector<u8> banked = pattern_bytes(3000, 4);

class MxeFile : public test_support::dvd_rig {
  protected:
    void SetUp() override {
        dvd_rig::SetUp();
        mkdisc_desc d;
        d.loose.push_back({"KOVIR/plain.bin", plain});
        d.loose.push_back({"KOVIR/empty.bin", {}});
        d.packs.push_back({"snd", {{"bank.acx", banked}}});
        boot(d);
        // Installed after the boot and removed before the rig's teardown, so the count covers the
        // test body. It starts from 0 because the counter is static and shared between tests.
        DVDEmuSetErrorCallback(count_error);
        errors = 0;
    }
    void TearDown() override {
        DVDEmuSetErrorCallback(nullptr);
        dvd_rig::TearDown();
    }
    static void count_error(s32 code) { errors += code == -1; }
    // Rounds the vector's start up to a 64-byte boundary and then steps off it by misalign. The
    // vector must have up to 63 + misalign bytes to spare: 0x1010 with 0x10 gives 0x1050.
    static u8* aligned(std::vector<u8>& v, u32 misalign) {
        auto at = (reinterpret_cast<uintptr_t>(v.data()) + 63) & ~uintptr_t{63};
        return reinterpret_cast<u8*>(at) + misalign;
    }
    static inline s32 errors;
};

TEST_F(MxeFile, LoadFileWritesTheLengthWordThenTheSectors) {
    std::vector<u8> space(64 + 0x10 + 64 + 3 * 2048, 0xee);
    // A buffer 0x10 past a boundary: the head goes to the next one.
    u8* buffer = aligned(space, 0x10);
    ASSERT_EQ(mxeLoadFile("KOVIR\\plain.bin", buffer, 0), buffer);
    // 0x10 + 0x30 reaches the next 64-byte boundary. The call still returns the pointer it was
    // given, not the head.
    u8* head = buffer + 0x30;
    u32 length;
    std::memcpy(&length, head, 4);
    // The file's own length: the sectors' padding is no part of it.
    EXPECT_EQ(length, 5000u);
    EXPECT_TRUE(std::equal(plain.begin(), plain.end(), head + 64));
    // The first padding byte was 0xee before the load, while the bytes in front of the head stay
    // untouched.
    EXPECT_EQ(head[64 + 5000], 0);
    EXPECT_EQ(buffer[0], 0xee);

    // From a pack, by game path; without a buffer, through the hook.
    mxeSetMemHooks(UtilAlloc, UtilFree);
    // The last argument of 1 selects the pack lookup; 0 takes a disc path.
    void* block = mxeLoadFile("snd/bank.acx", nullptr, 1);
    ASSERT_NE(block, nullptr);
    // UtilUserPtr gives the address of the data here, so the head lies 64 bytes before it.
    head = static_cast<u8*>(UtilUserPtr(block)) - 64;
    std::memcpy(&length, head, 4);
    EXPECT_EQ(length, 3000u);
    EXPECT_TRUE(std::equal(banked.begin(), banked.end(), head + 64));
    UtilFree(block);

    // An empty file has a length of 0 and nothing to read.
    ASSERT_EQ(mxeLoadFile("KOVIR/empty.bin", buffer, 0), buffer);
    // This word held 5000 from the first load, so the 0 shows that an empty file still gets its
    // length written.
    std::memcpy(&length, buffer + 0x30, 4);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(errors, 0);
}

TEST_F(MxeFile, MissingFilesWarnRaiseTheErrorAndFail) {
    std::vector<u8> space(8192);
    EXPECT_EQ(mxeLoadFile("KOVIR\\none.bin", space.data(), 0), nullptr);
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(mxeLoadFile("snd/none.acx", space.data(), 1), nullptr);
    EXPECT_EQ(errors, 2);
    EXPECT_EQ(mxeReadFile("KOVIR\\none.bin", space.data()), nullptr);
    s32 need = 0;
    EXPECT_EQ(mxeGetFileSize("KOVIR\\none.bin", &need), -1);
    // The plain read and the size query raised one error each, which brings the count from 2 to 4.
    EXPECT_EQ(errors, 4);
    // Without a place for the needed size the query fails with the same -1 but raises nothing.
    EXPECT_EQ(mxeGetFileSize("KOVIR\\none.bin", nullptr), -1);
    EXPECT_EQ(errors, 4);
    EXPECT_EQ(DVDEmuGetError(), -1);
}

TEST_F(MxeFile, SizesExistenceAndPlainReads) {
    s32 need = 0;
    EXPECT_EQ(mxeGetFileSize("KOVIR\\plain.bin", &need), 5000);
    // 5000 rounds up to 6144, three sectors, and 64 more for the head or for alignment make 6208.
    EXPECT_EQ(need, 6208);
    EXPECT_EQ(mxeGetFileSize("KOVIR\\plain.bin", nullptr), 5000);

    EXPECT_EQ(mxeFileExists("KOVIR\\plain.bin", 0), 1);
    EXPECT_EQ(mxeFileExists("KOVIR\\none.bin", 0), 0);
    EXPECT_EQ(mxeFileExists("snd/bank.acx", 1), 1);
    EXPECT_EQ(mxeFileExists("snd/none.acx", 1), 0);
    EXPECT_EQ(mxeFileExists("nopack/bank.acx", 1), 0);
    // Existence checks answer 0 without raising an error, even when the pack itself is missing.
    EXPECT_EQ(errors, 0);

    std::vector<u8> space(64 + 64 + 3 * 2048);
    u8* buffer = aligned(space, 1);
    u8* out = static_cast<u8*>(mxeReadFile("KOVIR\\plain.bin", buffer));
    // The buffer is 1 past a boundary, so the data starts 63 bytes on. With no head in between, 63
    // + 6144 still fits the 6208 reported above.
    EXPECT_EQ(out, buffer + 63);
    EXPECT_TRUE(std::equal(plain.begin(), plain.end(), out));
}

TEST_F(MxeFile, PartitionsAreRegisteredWithTheirFileCount) {
    ASSERT_EQ(mxeLoadAfsPartition(7, "KOVIR\\data\\snd\\snd.afs", 1, 0), 1);
    EXPECT_EQ(ADXF_GetNumFiles(7), 1);
    // A damaged archive fails its load and raises the disc error.
    std::filesystem::resize_file(dir_ / "KOVIR/data/snd/snd.afs", 100);
    EXPECT_EQ(mxeLoadAfsPartition(8, "KOVIR\\data\\snd\\snd.afs", 1, 1), 0);
    EXPECT_EQ(errors, 1);
}

using MxeFileDeathTest = MxeFile;

// Each statement runs in a child process, so the exits do not end the test run. The values sit
// just outside the ranges: 0 files and partition 256.
TEST_F(MxeFileDeathTest, BadPartitionsStop) {
    EXPECT_EXIT(mxeLoadAfsPartition(7, "KOVIR\\data\\snd\\snd.afs", 0, 0),
                testing::ExitedWithCode(1), "snd.afs: 0 files is not 1 to 65535");
    EXPECT_EXIT(mxeLoadAfsPartition(256, "KOVIR\\data\\snd\\snd.afs", 1, 0),
                testing::ExitedWithCode(1), "partition 256 is not one of 0 to 255");
    EXPECT_EXIT(mxeLoadAfsPartition(7, "KOVIR\\data\\snd\\none.afs", 1, 0),
                testing::ExitedWithCode(1), "the archive KOVIR/data/snd/none.afs cannot be opened");
    EXPECT_EXIT(mxeLoadFile(nullptr, nullptr, 0), testing::ExitedWithCode(1),
                "Fatal Error \\[ File:MusyXEmu.cpp");
}

} // namespace
