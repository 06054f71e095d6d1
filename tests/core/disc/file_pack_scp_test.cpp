/*
 * Checks how pack lists are parsed and how whole packs are checked when a disc is mounted. One
 * fixture hands list text straight to the reader and looks at the FilePack it returns; the other
 * writes lists and archives to a folder and mounts it, so the list is also held against its
 * archive. A bad list or pack ends the program with exit code 1 and a message naming the file, so
 * those cases run in child processes. The reader holds one record at a time, which must be cleared
 * before the next list is loaded.
 */
#include "core/disc/CFilePackScpMgr.h"

#include "afs/afs_writer.h"
#include "core/memory/alloc.h"
#include "core/os/os.h"
#include "scp/scp_writer.h"
#include "support/dvd_rig.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using test_support::pattern_bytes;

class FilePackList : public testing::Test {
  protected:
    // The order matters: the parser is allocated in the system heap, which must be set up first,
    // and the reader is then given the parser it works with.
    void SetUp() override {
        OSInit();
        system_heap_init();
        parser_ = UtilNewInSystemHeap<CScpParser>();
        parser_->Init(nullptr, 32, 5, 10);
        reader_.Init(parser_);
    }
    void TearDown() override { OSFreeArena(); }

    FilePack* load(const std::string& text) {
        // Without clearing the record, a second load in the same test would be refused with null.
        // Tests that want that refusal call reader_.Load themselves.
        reader_.ClearRecord();
        return reader_.Load(text.data(), static_cast<u32>(text.size()), "KOVIR\\data\\pk\\pk.scp");
    }

    CScpParser* parser_ = nullptr;
    CFilePackScpMgr reader_;
};

std::vector<std::string> names_of(const FilePack* pack) {
    std::vector<std::string> names;
    for (s32 i = 0; i < pack->count; ++i)
        names.emplace_back(pack->names[i]);
    return names;
}

TEST_F(FilePackList, ReadsTheWritersListAndTheLooserForms) {
    std::string written;
    std::string why;
    ASSERT_TRUE(scp_build("pk", {"STAGE001.lz", "st001.gma", "st001.tpl"}, &written, &why));
    // Sectors are padded with zeros; comments, "(", ")" and "*" split words;
    // lines may come in any order of index; other words are passed over.
    const std::string loose = std::string("// the stage pack\r\n"
                                          "#FileNum(3)\r\n"
                                          "note #define C 2 st001.tpl // last\r\n"
                                          "#define *A* 0 STAGE001.lz\n"
                                          "#define B 1 st001.gma") +
                              std::string(100, '\0');
    // In the loose text "note" is passed over, and the words after #define are a label, the index
    // and the file name. The indices come as 2, 0, 1, yet the names must end up in the same places
    // as in the written list.
    for (const std::string& text : {written, loose}) {
        FilePack* pack = load(text);
        ASSERT_NE(pack, nullptr);
        EXPECT_EQ(names_of(pack),
                  (std::vector<std::string>{"STAGE001.lz", "st001.gma", "st001.tpl"}));
    }
}

TEST_F(FilePackList, RefusesANewListWhileTheLastRecordIsHeld) {
    ASSERT_NE(load("#FileNum 1\n#define A 0 a"), nullptr);
    // 24 is the exact length of the text, 11 characters for the first line and 13 for the second.
    // The refusal is a null result, not a stop.
    EXPECT_EQ(reader_.Load("#FileNum 1\n#define A 0 b", 24, "again"), nullptr);
}

using FilePackListDeathTest = FilePackList;

TEST_F(FilePackListDeathTest, GrammarErrorsStopNamingTheList) {
    // file_line is matched against the source file and line in the report, so a check that comes
    // to report another line needs its rows changed here.
    struct row {
        std::string text;
        const char* file_line;
        const char* reason;
    } rows[] = {
        {" \n ", "CFilePackScpMgr.cpp, Line:101", "starts with #FileNum, not ''"},
        {"#define A 0 a\n", "CFilePackScpMgr.cpp, Line:101", "not '#define'"},
        {"#FileNum\n#define A 0 a\n", "CFilePackScpMgr.cpp, Line:136",
         "#FileNum without a file count"},
        {"#FileNum 0\n", "CFilePackScpMgr.cpp, Line:139", "file count '0' is not a number"},
        {"#FileNum two\n", "CFilePackScpMgr.cpp, Line:139", "file count 'two' is not a number"},
        {"#FileNum 65536\n", "CFilePackScpMgr.cpp, Line:139", "from 1 to 65535"},
        {"#FileNum 1\n#FileNum 1\n", "CFilePackScpMgr.cpp, Line:133", "a second #FileNum"},
        {"#FileNum 1\n#define A\n0 a\n", "CFilePackScpMgr.cpp, Line:159",
         "#define A without a file index"},
        {"#FileNum 1\n#define A 1 a\n", "CFilePackScpMgr.cpp, Line:162",
         "index '1' is not a number from 0 to 0"},
        {"#FileNum 1\n#define A x a\n", "CFilePackScpMgr.cpp, Line:162", "index 'x'"},
        {"#FileNum 1\n#define A 0 // a\n", "CFilePackScpMgr.cpp, Line:165",
         "#define A 0 without a file name"},
        {"#FileNum 1\n#define A 0 " + std::string(32, 'n') + "\n", "Utility.cpp, Line:482",
         "a word longer than 31 characters"},
        {"#FileNum 2\n#define A 0 a\n#define B 0 b\n", "CFilePackScpMgr.cpp, Line:168",
         "index 0 is defined twice \\('a' and 'b'\\)"},
        {"#FileNum 2\n#define A 0 a\n", "CFilePackScpMgr.cpp, Line:120", "index 1 has no #define"},
        {"#FileNum 2\n#define A 0 b\n#define B 1 a\n", "CFilePackScpMgr.cpp, Line:121",
         "names out of order: 'a' \\(index 1\\) does not come after 'b' \\(index 0\\)"},
        // Path look-up splits at a backslash and drops elements starting with
        // a dot: these names could never be opened.
        {"#FileNum 1\n\n#define A 0 a\\b\n", "CFilePackScpMgr.cpp, Line:167",
         "line 3: #define A 0: no path can reach the name 'a.b'"},
        {"#FileNum 2\n#define A 0 a\n#define B 1 \\..\n", "CFilePackScpMgr.cpp, Line:167",
         "line 3: #define B 1: no path can reach the name '...'"},
        {"#FileNum 1\n#define A 0 .hidden\n", "CFilePackScpMgr.cpp, Line:167",
         "line 2: #define A 0: no path can reach the name '.hidden'"},
    };
    for (const row& r : rows) {
        // The list was loaded under a path with backslashes, but messages show it with slashes.
        // [^\n]* keeps the match on one line, so the reason must belong to the same message as the
        // path. In the reasons a dot stands for a backslash where the name has one.
        EXPECT_EXIT(load(r.text), testing::ExitedWithCode(1),
                    std::string("Fatal Error \\[ File:") + r.file_line +
                        " \\]\nkovir: fatal: KOVIR/data/pk/pk.scp: [^\n]*" + r.reason)
            << r.text;
    }
}

// Packs on a disc the test writes file by file, to break what the writers
// would not.
class BadPacks : public test_support::dvd_rig {
  protected:
    // An empty archive means that no .afs file is written at all, which is how the "no archive"
    // row gets its list without an archive.
    void write_pack(const std::string& name, const std::string& list,
                    const std::vector<u8>& archive) {
        std::string dir = "KOVIR/data/" + name + "/";
        test_support::write_file(dir_ / (dir + name + ".scp"),
                                 std::vector<u8>(list.begin(), list.end()));
        if (!archive.empty()) test_support::write_file(dir_ / (dir + name + ".afs"), archive);
    }
};

using BadPacksDeathTest = BadPacks;

TEST_F(BadPacksDeathTest, BadPacksStopNamingTheFile) {
    const std::vector<u8> two = afs_build({pattern_bytes(10), pattern_bytes(20)});
    std::vector<u8> past_end = two;
    // The size is stored low byte first, so 0x10 in its third byte adds 1048576 to the 10 bytes of
    // entry 0.
    past_end[14] = 0x10; // entry 0's size (bytes 12 to 15) runs past the archive
    // The "too long" list has 25 + 112000 = 112025 bytes, which take 55 sectors or 112640 bytes.
    // That equals the buffer's size and is still refused, so a list must stay below the buffer's
    // full length.
    struct row {
        const char* what;
        std::string list;
        std::vector<u8> archive;
        const char* reason;
    } rows[] = {
        {"unsorted", "#FileNum 2\n#define B 0 b\n#define A 1 a\n", two,
         "pk.pk.scp: names out of order: 'a' \\(index 1\\) does not come after 'b'"},
        {"count", "#FileNum 3\n#define A 0 a\n#define B 1 b\n#define C 2 c\n", two,
         "pack list KOVIR/data/pk/pk.scp names 3 files, but KOVIR/data/pk/pk.afs holds 2"},
        {"past the end", "#FileNum 2\n#define A 0 a\n#define B 1 b\n", past_end,
         "pack archive KOVIR/data/pk/pk.afs cannot be read: .*entry 0 .* runs past"},
        {"no archive",
         "#FileNum 2\n#define A 0 a\n#define B 1 b\n",
         {},
         "the archive KOVIR/data/pk/pk.afs cannot be opened"},
        {"too long", "#FileNum 1\n#define A 0 a\n" + std::string(112000, ' '), two,
         "pack list KOVIR/data/pk/pk.scp: 112640 bytes of sectors do not fit the "
         "112640-byte buffer"},
    };
    for (const row& r : rows) {
        // The rows share one folder on the host. Without removing it, the archive of an earlier
        // row would still be there for the row that must find none.
        std::filesystem::remove_all(dir_.path() / "KOVIR");
        write_pack("pk", r.list, r.archive);
        // The mount happens in the child process only, so each row starts with nothing mounted in
        // the test's own process.
        EXPECT_EXIT(mount_and_scan(dir_.path()), testing::ExitedWithCode(1), r.reason) << r.what;
    }
}

TEST_F(BadPacksDeathTest, TooManyPacksTwinsOrALongFolderNameStop) {
    const std::vector<u8> one = afs_build({pattern_bytes(10)});
    // "KOVIR/data/" has 11 characters, the folder and its slash 25, the file name 24 and ".scp" 4.
    // That makes 64, which leaves no room in 64 bytes for the closing zero.
    write_pack("folder_name_of_24_chars_", "#FileNum 1\n#define A 0 a\n", one);
    EXPECT_EXIT(mount_and_scan(dir_.path()), testing::ExitedWithCode(1),
                "pack folder 'folder_name_of_24_chars_': the path of its .scp file does not "
                "fit 64 bytes");
    std::filesystem::remove_all(dir_.path() / "KOVIR");
    write_pack("pk", "#FileNum 1\n#define A 0 a\n", one);
    // Needs a host file system that tells pk from PK. The order in which the two are found is not
    // fixed, so the pattern accepts either name in both places.
    write_pack("PK", "#FileNum 1\n#define A 0 a\n", one);
    EXPECT_EXIT(mount_and_scan(dir_.path()), testing::ExitedWithCode(1),
                "pack folders '(pk|PK)/' and '(pk|PK)/' differ only in case");
    std::filesystem::remove_all(dir_.path() / "KOVIR");
    // The <= writes one pack more than DVD_PACK_MAX. Counting from 100 gives all the folder names
    // the same length, and none differ only in case, so only the number of packs can stop the
    // mount.
    for (int i = 0; i <= DVD_PACK_MAX; ++i)
        write_pack("p" + std::to_string(100 + i), "#FileNum 1\n#define A 0 a\n", one);
    EXPECT_EXIT(mount_and_scan(dir_.path()), testing::ExitedWithCode(1),
                "the disc holds more than 50 packs");
}

} // namespace
