/*
 * Runs the disc layer against small discs built from descriptions: paths become entries, entries
 * are opened, read at once or through the queue, and listed. The fixture writes and mounts a
 * sample disc before each test; a test that needs another disc calls DVDEmuInit and then mounts
 * that one. Callbacks can't return anything to a test, so they leave what they heard in variables
 * at namespace scope, which the tests compare afterwards. Calls that are meant to end the game run
 * under EXPECT_EXIT in a child process, so the test itself lives on and checks only the exit code
 * and the text on stderr.
 */
#include "core/disc/GCDVDEmu.h"

#include "core/disc/file.h"
#include "core/os/os.h"
#include "platform/sound/adxf/adxf.h"
#include "support/dvd_rig.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <string>

namespace {

using test_support::pattern_bytes;

// 50000 bytes: 25 sectors, more than one 20-sector chunk of the bounce path.
const std::vector<u8> gma = pattern_bytes(50000, 3);

// The files of "stage" are given out of name order on purpose: the listing test expects them back
// sorted, with st001.tpl last, so the indices on the disc are not the positions in this
// description.
mkdisc_desc sample_disc() {
    mkdisc_desc d;
    d.packs.push_back({"stage",
                       {{"st001.tpl", pattern_bytes(3000, 1)},
                        {"STAGE001.lz", pattern_bytes(100, 2)},
                        {"st001.gma", gma}}});
    // empty.bin exists to be refused by DVDEmuOpen; code that opens every file of this disc has to
    // pass over it, as read_all_files does.
    d.packs.push_back({"init", {{"common.gma", pattern_bytes(700, 4)}, {"empty.bin", {}}}});
    mkdisc_pack many{"many", {}};
    // Two digits in each name keep byte order equal to number order (f02 before f10), so file i
    // gets index i. EveryNameOfAPackIsFoundAtItsIndex depends on that.
    for (int i = 0; i < 40; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "f%02d.bin", i);
        many.files.push_back({name, pattern_bytes(10, static_cast<u8>(i))});
    }
    d.packs.push_back(many);
    return d;
}

class DvdEmu : public test_support::dvd_rig {
  protected:
    void SetUp() override {
        dvd_rig::SetUp();
        boot(sample_disc());
    }
};

// The hook appends instead of assigning, so a message reported in several pieces still compares as
// one string, and an unexpected second message shows up too. Clear it before use.
std::string reported;
void keep_report(const char* text) {
    reported += text;
}

TEST_F(DvdEmu, PathsBecomeAPackAndAFileName) {
    struct row {
        const char* dir;
        const char* path;
        const char* found; // pack and name, or null
    } rows[] = {
        {"/", "stage/st001.tpl", "stage/st001.tpl"},
        {"/", "/stage/st001.tpl", "stage/st001.tpl"},
        {"/", "STAGE\\STAGE001.lz", "stage/STAGE001.lz"}, // pack folders ignore case
        {"stage/", "st001.gma", "stage/st001.gma"},
        {"init/", "../stage/./st001.tpl", "stage/st001.tpl"},
        {"/", "init/common.gma", "init/common.gma"},
        {"/", "stage/ST001.TPL", nullptr}, // file names do not
        {"/", "nopack/st001.tpl", nullptr},
        {"/", "stage/sub/st001.tpl", nullptr},
        {"/", "stage/", nullptr},
    };
    // Each row starts from the top folder, so the folder left by the row before cannot change how
    // this one's path is resolved.
    for (const row& r : rows) {
        DVDEmuChangeDir("/");
        DVDEmuChangeDir(r.dir);
        // 99 is neither -1 nor a pack or index of the sample disc, so a look-up that fails without
        // writing its outputs is noticed.
        s32 pack = 99, index = 99;
        s32 entry = DVDConvPToE(r.path, 1, &pack, &index);
        if (!r.found) {
            EXPECT_EQ(entry, -1) << r.path;
            EXPECT_EQ(pack, -1) << r.path;
            EXPECT_EQ(index, -1) << r.path;
            continue;
        }
        ASSERT_GE(entry, 0) << r.path;
        // An entry holds the pack number above bit 16 and the file's index in the low 16 bits:
        // pack 1, index 2 is 65538. The shift binds tighter than the |, so no brackets are needed.
        EXPECT_EQ(entry, pack << 16 | index) << r.path;
        EXPECT_STREQ(DVDEmuEntryName(entry), r.found) << r.path;
    }
    // From the disc's top, without the current directory.
    DVDEmuChangeDir("init/");
    // With 0 as second argument the path must begin with KOVIR/data; the current folder init/ must
    // play no part. Either separator and any case of "data" are accepted, and both output pointers
    // may be null.
    s32 entry = DVDConvPToE("KOVIR\\data\\stage\\st001.tpl", 0, nullptr, nullptr);
    EXPECT_STREQ(DVDEmuEntryName(entry), "stage/st001.tpl");
    entry = DVDConvPToE("KOVIR/DATA/stage/st001.tpl", 0, nullptr, nullptr);
    EXPECT_STREQ(DVDEmuEntryName(entry), "stage/st001.tpl");
    EXPECT_EQ(DVDEmuConvertPathToEntry("common.gma"), DVDConvPToE("/init/common.gma", 1, 0, 0));
}

TEST_F(DvdEmu, EveryNameOfAPackIsFoundAtItsIndex) {
    // Pack names are kept with a closing backslash, and the look-up takes the name in that form.
    s32 pack = DVDEmuFindPack("many\\");
    ASSERT_GE(pack, 0);
    ASSERT_EQ(DVDEmuPackTable[pack]->count, 40);
    for (int i = 0; i < 40; ++i) {
        char path[32];
        std::snprintf(path, sizeof path, "many/f%02d.bin", i);
        EXPECT_EQ(entry_of(path), pack << 16 | i) << path;
    }
}

TEST_F(DvdEmu, AMissingFileIsReportedWithTheDiscsSeparators) {
    reported.clear();
    // The old hook is put back before the comparison, so that reports made after this test go
    // where they went before.
    os_report_hook previous = OSSetReportHook(keep_report);
    EXPECT_EQ(entry_of("stage\\st002.tpl"), -1);
    EXPECT_EQ(entry_of("nopack/st002.tpl"), -1); // no pack: no report
    OSSetReportHook(previous);
    EXPECT_EQ(reported, "DVDConvPToE warning: can't find file[stage/st002.tpl] in afs pack.\n");
}

using DvdEmuDeathTest = DvdEmu;

TEST_F(DvdEmuDeathTest, PathsOutsideThePacksStop) {
    // 32 characters is one more than a name may have. "stage/" and this name make 38 characters,
    // which fit the 64-byte buffer, so it is the limit on the name that stops the call and not the
    // one on the path.
    const std::string long_name(32, 'n');
    struct row {
        std::string path;
        s32 relative;
        const char* reason;
    } rows[] = {
        {"x.bin", 1, "'x.bin' names no pack folder inside KOVIR/data/"},
        {"KOVIR\\other\\x.bin", 0, "is not a path inside KOVIR/data/"},
        {"KOVIR\\database\\x.bin", 0, "is not a path inside"},
        {"stage/" + long_name, 1, "a pack folder or file name longer than 31 characters"},
        {"stage/" + std::string(60, 'x'), 1, "does not fit the 64-byte path buffer"},
        {"KOVIR\\data\\" + std::string(60, 'x'), 0, "does not fit 64 bytes"},
    };
    // The KOVIR\database row checks that "data" is matched as a whole folder name; comparing only
    // the leading characters would let it through.
    for (const row& r : rows) {
        EXPECT_EXIT(DVDConvPToE(r.path.c_str(), r.relative, nullptr, nullptr),
                    testing::ExitedWithCode(1), r.reason)
            << r.path;
    }
}

// A file's length is its own, as its pack records it, not its whole sectors:
// a loader must not take the padding after a file cut short for its data.
TEST_F(DvdEmu, LengthIsTheFilesOwnAndOpenFilesAreCounted) {
    DVDEmuFileInfo a, b;
    ASSERT_EQ(DVDEmuOpen("stage/st001.tpl", &a), 1);
    EXPECT_EQ(DVDEmuGetLength(&a), 3000);
    ASSERT_EQ(DVDEmuOpen("stage/STAGE001.lz", &b), 1);
    EXPECT_EQ(DVDEmuGetLength(&b), 100);
    EXPECT_EQ(DVDEmuOpenFiles, 2);
    // This failing open is given b while b is still open. The two closes below must still bring
    // the count from 2 to 0, so a failed look-up may not count as an open or spoil the info it was
    // given.
    EXPECT_EQ(DVDEmuOpen("stage/none.tpl", &b), 0);
    DVDEmuClose(&a);
    DVDEmuClose(&b);
    EXPECT_EQ(DVDEmuOpenFiles, 0);
    // A closed info is recognised by -1 in entry and length, while owner keeps pointing at the
    // info itself.
    EXPECT_EQ(a.entry, -1);
    EXPECT_EQ(a.length, -1);
    EXPECT_EQ(a.owner, &a);
}

s32 last_result;
DVDEmuFileInfo* last_info;
void note_result(s32 result, DVDEmuFileInfo* info) {
    last_result = result;
    last_info = info;
}

// Both read paths (straight into an aligned buffer from a sector's start, or
// through the 20-sector bounce buffer) must give the file's bytes and write
// nothing else.
TEST_F(DvdEmu, ReadsGiveTheSameBytesWhateverTheAlignment) {
    std::vector<u8> want = gma;
    // 25 sectors are 51200 bytes, so 1200 zeros follow the 50000 bytes of data. The row at 49996
    // takes the last 4 data bytes and all of those zeros, ending exactly where the last sector
    // ends.
    want.resize(25 * 2048, 0); // the last sector reads zeros past the file's end
    // The sizes sit around sector and chunk edges. 10 bytes at 2044 straddle sectors 0 and 1; 20 *
    // 2048 + 10 bytes at 4 end in sector 20, the 21st, and so need a second chunk; 22 * 2048 + 4
    // bytes at 8 touch 23 sectors.
    struct row {
        s32 offset, size;
        u32 misalign; // of the buffer from a 64-byte boundary
    } rows[] = {
        {0, 50000, 0},          {0, 4096, 0},
        {2048, 100, 0},         {2048, 22 * 2048 + 17, 0},
        {49152, 2048, 0},       {2044, 10, 0},
        {0, 4096, 4},           {4, 20 * 2048 + 10, 0},
        {8, 22 * 2048 + 4, 16}, {0, 21 * 2048 + 100, 32},
        {49996, 1204, 0},
    };
    DVDEmuFileInfo info;
    ASSERT_EQ(DVDEmuOpen("stage/st001.gma", &info), 1);
    // Room for the largest read (50000 bytes) after up to 63 bytes lost to rounding, 64 bytes in
    // front and the row's misalignment, with at least one guard byte left behind it.
    std::vector<u8> space(64 + 64 + 26 * 2048);
    for (const row& r : rows) {
        std::fill(space.begin(), space.end(), 0xee);
        // Rounds the address up to a multiple of 64. The further 64 bytes added below make
        // buffer[-1] a valid guard byte even when the vector happens to start aligned.
        auto at = (reinterpret_cast<uintptr_t>(space.data()) + 63) & ~uintptr_t{63};
        u8* buffer = reinterpret_cast<u8*>(at) + 64 + r.misalign;
        last_result = 0;
        ASSERT_EQ(DVDReadAsync(&info, buffer, r.size, r.offset, note_result), 1);
        // Checked straight after the call: the callback has to have run by the time DVDReadAsync
        // returns, with the byte count asked for as its result.
        EXPECT_EQ(last_result, r.size);
        EXPECT_EQ(last_info, &info);
        EXPECT_TRUE(std::equal(buffer, buffer + r.size, want.begin() + r.offset))
            << r.offset << " " << r.size << " " << r.misalign;
        EXPECT_EQ(buffer[-1], 0xee) << r.offset << " " << r.size;
        EXPECT_EQ(buffer[r.size], 0xee) << r.offset << " " << r.size;
    }
    // A finished read gives its handle back, so an open info holds none between reads.
    EXPECT_EQ(DVDEmuReadsInFlight, 0);
    EXPECT_EQ(info.handle, nullptr);
    DVDEmuClose(&info);
}

TEST_F(DvdEmuDeathTest, BadReadsStop) {
    DVDEmuFileInfo info;
    ASSERT_EQ(DVDEmuOpen("stage/st001.gma", &info), 1);
    std::vector<u8> buffer(60000);
    // Reads may run into the padding of the last sector but not beyond it: 50000 + 2000 is 52000,
    // past 51200. The message gives the file's own length, not the rounded one.
    EXPECT_EXIT(DVDEmuRead(&info, buffer.data(), 2000, 50000), testing::ExitedWithCode(1),
                "reading 2000 bytes at 50000 of stage/st001.gma, which has 50000 bytes");
    // Offset 2 is what is refused here; a length of 10 is accepted elsewhere at offset 2044.
    // Offsets must be multiples of 4, lengths need not be.
    EXPECT_EXIT(DVDEmuRead(&info, buffer.data(), 10, 2), testing::ExitedWithCode(1),
                "Fatal Error \\[ File:GCDVDEmu.cpp");
    EXPECT_EXIT(DVDEmuRead(&info, buffer.data(), 0, 0), testing::ExitedWithCode(1),
                "Fatal Error \\[ File:GCDVDEmu.cpp");
    DVDEmuFileInfo closed;
    EXPECT_EXIT(DVDEmuRead(&closed, buffer.data(), 10, 0), testing::ExitedWithCode(1),
                "Fatal Error \\[ File:GCDVDEmu.cpp");
    EXPECT_EXIT(DVDEmuOpen("init/empty.bin", &closed), testing::ExitedWithCode(1),
                "init.empty.bin is empty");
}

// Lengths are 32-bit words: an entry of 2 GB (the archive is made that long
// without taking the space) is refused by name, not wrapped negative.
TEST_F(DvdEmuDeathTest, AnEntryOfTwoGigabytesStopsNamingIt) {
    // The disc is written with a 10-byte file and its archive then patched, so no 2 GB of test
    // data is needed. 0x80000000 is 2147483648, one more than a signed 32-bit length can hold.
    mkdisc_desc d;
    d.packs.push_back({"big", {{"huge.bin", pattern_bytes(10)}}});
    std::string why;
    ASSERT_TRUE(mkdisc_write_tree(d, dir_.path().string(), &why)) << why;
    const std::filesystem::path afs = dir_.path() / "KOVIR/data/big/big.afs";
    std::vector<u8> bytes(2048);
    {
        std::FILE* f = std::fopen(afs.c_str(), "r+b");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fread(bytes.data(), 1, 16, f), 16u);
        const u32 size = 0x80000000u;
        // Entry 0's offset is in bytes 8 to 11 of the archive and its size in bytes 12 to 15. The
        // seek is also required by C between reading and writing the same stream.
        std::fseek(f, 12, SEEK_SET);
        std::fwrite(&size, 4, 1, f);
        std::fclose(f);
    }
    u32 offset;
    std::memcpy(&offset, &bytes[8], 4);
    // The archive must really reach the end of the enlarged entry; otherwise mounting would
    // already stop because the entry runs past the archive, and DVDEmuOpen would never be tested.
    std::filesystem::resize_file(afs, u64(offset) + 0x80000000u);
    DVDEmuInit();
    mount_and_scan(dir_.path());
    DVDEmuFileInfo info;
    DVDEmuFileInfoInit(&info);
    EXPECT_EXIT(DVDEmuOpen("big/huge.bin", &info), testing::ExitedWithCode(1),
                "big.huge.bin has 2147483648 bytes, more than a file may hold");
}

// Stream 0 is the pack named sndstm and stream 1 the one named sndstmse, in any case; the stored
// name keeps the folder's own spelling.
TEST_F(DvdEmu, StreamPacksAreKnownByNameWhateverTheCase) {
    mkdisc_desc d;
    d.packs.push_back(
        {"SNDSTM", {{"bgm00.adx", pattern_bytes(10)}, {"bgm01.adx", pattern_bytes(10)}}});
    d.packs.push_back({"sndstmse", {{"se00.adx", pattern_bytes(10)}}});
    DVDEmuInit();
    boot(d);
    ASSERT_NE(DVDEmuStreamPack[0], nullptr);
    ASSERT_NE(DVDEmuStreamPack[1], nullptr);
    EXPECT_STREQ(DVDEmuStreamPack[0]->name, "SNDSTM\\");
    EXPECT_STREQ(DVDEmuStreamPack[1]->name, "sndstmse\\");
    // One flag for each of the two files in SNDSTM. The calls that must stop are an index past the
    // pack's files, a stream that was given no table, and a stream number that does not exist.
    u8 flags[2] = {0, 1};
    DVDEmuStreamTable[0] = flags;
    EXPECT_EQ(DVDEmuGetStreamParam(0, 1), 1);
    EXPECT_EXIT(DVDEmuGetStreamParam(0, 2), testing::ExitedWithCode(1), "GCDVDEmu.cpp");
    EXPECT_EXIT(DVDEmuGetStreamParam(1, 0), testing::ExitedWithCode(1), "GCDVDEmu.cpp");
    EXPECT_EXIT(DVDEmuGetStreamParam(2, 0), testing::ExitedWithCode(1), "GCDVDEmu.cpp");
}

// Writes to stderr because that is the output EXPECT_EXIT compares, which lets the test see the
// callback's call from outside the child process.
void say_error(s32 code) {
    std::fprintf(stderr, "disc error %d\n", code);
}

TEST_F(DvdEmuDeathTest, AFailedDiscReadStopsNamingTheFile) {
    DVDEmuFileInfo info;
    ASSERT_EQ(DVDEmuOpen("stage/st001.gma", &info), 1);
    // The archive is cut only after mounting and opening have succeeded, so the read is the first
    // to meet the missing bytes. The pattern below also fixes the order: the callback hears -1
    // first, then the fatal message names the file.
    std::filesystem::resize_file(dir_ / "KOVIR/data/stage/stage.afs", 4096);
    DVDEmuSetErrorCallback(say_error);
    std::vector<u8> buffer(4096);
    EXPECT_EXIT(DVDEmuRead(&info, buffer.data(), 4096, 0), testing::ExitedWithCode(1),
                "disc error -1\n(.|\n)*cannot read stage/st001.gma from the disc: ");
}

s32 errors_raised;
void count_error(s32 code) {
    errors_raised += code == -1;
}

TEST_F(DvdEmu, AFailedOpenRaisesTheErrorAndAnswersZero) {
    // Every middleware handle in use: the entry cannot be opened.
    std::vector<ADXF> held;
    // Takes handles until ADXF_OpenAfs has none left and answers null. The path below is valid, so
    // only the lack of a handle can make the open fail.
    while (ADXF f = ADXF_OpenAfs(0, 0))
        held.push_back(f);
    errors_raised = 0;
    DVDEmuSetErrorCallback(count_error);
    DVDEmuFileInfo info;
    EXPECT_EQ(DVDEmuOpen("stage/st001.tpl", &info), 0);
    EXPECT_EQ(errors_raised, 1);
    EXPECT_EQ(DVDEmuGetError(), -1);
    EXPECT_EQ(DVDEmuOpenFiles, 0);
    // The held handles must be given back, or files opened later would find none free.
    for (ADXF f : held)
        ADXF_Close(f);
    DVDEmuSetErrorCallback(nullptr);
}

// Reads and cancels have separate counters, so a test can tell which of the two callbacks was
// called and how often.
s32 file_done_result, cancel_done_result;
s32 file_done_calls, cancel_done_calls;
void file_done(s32 result, DVDEmuFileInfo*) {
    file_done_result = result;
    ++file_done_calls;
}
void cancel_done(s32 result, DVDEmuFileInfo*) {
    cancel_done_result = result;
    ++cancel_done_calls;
}

TEST_F(DvdEmu, QueuedReadsMoveAHundredSectorsPerServerStep) {
    mkdisc_desc d;
    std::vector<u8> big = pattern_bytes(210 * 2048 + 5, 9);
    d.packs.push_back({"big", {{"big.bin", big}}});
    DVDEmuInit();
    boot(d);
    DVDEmuFileInfo info;
    ASSERT_EQ(DVDEmuOpen("big/big.bin", &info), 1);
    // The read goes to the second byte, which makes the buffer misaligned and leaves buffer[0] as
    // a guard.
    std::vector<u8> buffer(300001, 0xee);
    file_done_calls = 0;
    // Bytes 8 to 300007 are wanted. 300007 lies in sector 146, which starts at 299008, so 147
    // sectors have to be moved.
    ASSERT_EQ(DVDEmuQueueRead(&info, buffer.data() + 1, 300000, 8, file_done), 1);
    // Sectors 0 to 146: two steps of 100 and 47.
    DVDEmuServer();
    EXPECT_EQ(file_done_calls, 0);
    EXPECT_EQ(DVDEmuReadsInFlight, 1);
    DVDEmuServer();
    EXPECT_EQ(file_done_calls, 1);
    EXPECT_EQ(file_done_result, 300000);
    EXPECT_EQ(DVDEmuReadsInFlight, 0);
    EXPECT_EQ(buffer[0], 0xee);
    EXPECT_TRUE(std::equal(buffer.begin() + 1, buffer.end(), big.begin() + 8));
    DVDEmuServer(); // nothing queued
    EXPECT_EQ(file_done_calls, 1);

    // A cancel is served at the next step; the read's own callback hears -3.
    cancel_done_calls = file_done_calls = 0;
    ASSERT_EQ(DVDEmuQueueRead(&info, buffer.data(), 100, 0, file_done), 1);
    // No DVDEmuServer call is made here, so dvd_cancel_sync has to see the cancel through by
    // itself before it returns.
    EXPECT_EQ(dvd_cancel_sync(&info), 0);
    EXPECT_EQ(file_done_calls, 1);
    EXPECT_EQ(file_done_result, DVD_RESULT_CANCELED);
    // With nothing queued the cancel completes at once.
    DVDEmuCancel(&info, cancel_done);
    EXPECT_EQ(cancel_done_calls, 1);
    EXPECT_EQ(cancel_done_result, 0);

    // The queue holds 30; while the error code is -1 nothing is served.
    for (int i = 0; i < DVD_REQUEST_MAX; ++i)
        ASSERT_EQ(DVDEmuQueueRead(&info, buffer.data(), 4, 0, file_done), 1);
    // With DVD_REQUEST_MAX reads waiting, one more is refused with 0 and the caller has to try
    // again later.
    EXPECT_EQ(DVDEmuQueueRead(&info, buffer.data(), 4, 0, file_done), 0);
    file_done_calls = 0;
    DVDEmuSetError(-1);
    DVDEmuServer();
    EXPECT_EQ(file_done_calls, 0);
    // Clearing the error resumes the queue where it stood. A 4-byte read needs a single step, and
    // a step completes one request, so exactly one callback is heard even though many wait.
    DVDEmuSetError(0);
    DVDEmuServer();
    EXPECT_EQ(file_done_calls, 1);
    DVDEmuClose(&info); // cancels the next one
    DVDEmuServer();
    EXPECT_EQ(file_done_calls, 2);
    EXPECT_EQ(file_done_result, DVD_RESULT_CANCELED);
}

// The same pack_mode must go to open, read and close. Mode 0 lists folders of the disc, mode 1 the
// files inside a pack.
std::vector<std::pair<std::string, int>> listing(const char* path, s32 pack_mode) {
    std::vector<std::pair<std::string, int>> seen;
    DVDEmuDir dir;
    DVDEmuOpenDir(path, &dir, pack_mode);
    DVDEmuDirEntry entry;
    while (DVDEmuReadDir(&dir, &entry, pack_mode))
        seen.emplace_back(entry.name, entry.is_dir);
    DVDEmuCloseDir(&dir, pack_mode);
    return seen;
}

TEST_F(DvdEmu, ListsDiscFoldersAndPacks) {
    DVDEmuChangeDir("/");
    auto top = listing("./", 0);
    // Folder listings are sorted before comparing because their order is not fixed. Pack listings
    // below are compared as they come, since they must follow the index order.
    std::sort(top.begin(), top.end());
    EXPECT_EQ(top,
              (std::vector<std::pair<std::string, int>>{{"init", 1}, {"many", 1}, {"stage", 1}}));
    auto folder = listing("stage/", 0);
    std::sort(folder.begin(), folder.end());
    EXPECT_EQ(folder,
              (std::vector<std::pair<std::string, int>>{{"stage.afs", 0}, {"stage.scp", 0}}));
    EXPECT_TRUE(listing("nowhere/", 0).empty());

    // Byte order puts capitals before small letters, so STAGE001.lz comes first.
    const std::vector<std::pair<std::string, int>> files = {
        {"STAGE001.lz", 0}, {"st001.gma", 0}, {"st001.tpl", 0}};
    EXPECT_EQ(listing("stage/", 1), files);
    EXPECT_EQ(listing("/STAGE", 1), files);
    DVDEmuChangeDir("stage/");
    EXPECT_EQ(listing(".", 1), files);
}

// Unlike a missing folder in mode 0, which lists as empty, a missing pack ends the game.
TEST_F(DvdEmuDeathTest, ListingAPackThatIsNotThereStops) {
    DVDEmuDir dir;
    EXPECT_EXIT(DVDEmuOpenDir("nopack/", &dir, 1), testing::ExitedWithCode(1),
                "'nopack/' names no pack");
}

// Reads every file of the disc through the file layer.
std::vector<std::vector<u8>> read_all_files(const mkdisc_desc& desc) {
    std::vector<std::vector<u8>> out;
    for (const mkdisc_pack& pack : desc.packs) {
        for (const mkdisc_file& f : pack.files) {
            if (f.bytes.empty()) continue; // opening an empty file stops the game
            std::string path = pack.name + "/" + f.name;
            file_handle h;
            EXPECT_EQ(file_open(path.c_str(), &h), 1) << path;
            // Sized by the file's own length, so padding in its last sector does not enter the
            // comparison.
            std::vector<u8> bytes(static_cast<size_t>(file_length(&h)));
            EXPECT_GE(file_read(&h, bytes.data(), file_length(&h), 0), 0);
            file_close(&h);
            out.push_back(std::move(bytes));
        }
    }
    return out;
}

TEST_F(DvdEmu, AFolderAndItsIsoImageReadAlike) {
    if (!mkdisc_have_xorriso()) GTEST_SKIP() << "xorriso is not installed";
    const mkdisc_desc desc = sample_disc();
    // The folder has to be read before DVDEmuInit and the second mount replace it with the image.
    std::vector<std::vector<u8>> from_folder = read_all_files(desc);
    test_support::temp_dir iso_dir;
    std::string why;
    ASSERT_TRUE(mkdisc_write_iso(dir_.path().string(), (iso_dir / "disc.iso").string(), &why))
        << why;
    DVDEmuInit();
    mount_and_scan(iso_dir / "disc.iso");
    EXPECT_EQ(read_all_files(desc), from_folder);
    // 3 files of stage, 1 of init and 40 of many; empty.bin is skipped. Without this count, two
    // equally incomplete results would pass as equal.
    EXPECT_EQ(from_folder.size(), 44u);
}

} // namespace
