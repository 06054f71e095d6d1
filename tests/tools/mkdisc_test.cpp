/*
 * Checks the disc builder from both ends. The demo disc and a small written tree are mounted and
 * read back through the game's own disc, module and archive calls, while other trees are inspected
 * directly as files. Trees written here go into temporary folders, so the shared demo disc is only
 * read. A mounted disc object has to outlive the reads that follow it, and an archive has to be
 * loaded as a partition before its entries can be opened by index. Refusals are judged by a piece
 * of the message and by what is left on the host's file system.
 */
#include "mkdisc/mkdisc.h"

#include "core/module/overlay.h"
#include "game/iop_boot.h"
#include "platform/disc/disc.h"
#include "platform/sound/adxf/adxf.h"
#include "support/test_disc.h"
#include "support/test_support.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace {

namespace fs = std::filesystem;
using test_support::pattern_bytes;

// Binary mode keeps line ends as they were written, so the comparison is byte for byte on every
// host. A file that cannot be opened reads as an empty string, which then fails the caller's
// comparison.
std::string read_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Archive reads go by whole sectors, so the buffer is sized in sectors first and cut back to the
// entry's byte length afterwards. Without the cut, a 100-byte entry would carry the rest of its
// sector and never equal its pattern. An entry that does not open gives an empty vector.
std::vector<u8> read_entry(s32 ptid, s32 index) {
    ADXF f = ADXF_OpenAfs(ptid, index);
    if (!f) return {};
    std::vector<u8> bytes(static_cast<size_t>(ADXF_GetFsizeSct(f)) * ADXF_SECTOR_SIZE);
    ADXF_ReadNw(f, ADXF_GetFsizeSct(f), bytes.data());
    bytes.resize(static_cast<size_t>(ADXF_GetFsizeByte(f)));
    ADXF_Close(f);
    return bytes;
}

// The demo disc as the build wrote it (kovir-mkdisc, from mkdisc_demo_disc):
// making its content again here would be most of the suite's time.
fs::path mkdisc_demo_tree() {
    // The path is fixed when the tests are compiled, so the disc must have been built before they
    // run.
    return KOVIR_DEMO_DISC;
}

TEST(Mkdisc, DemoDiscHoldsTheModuleFilesAtTheSizesTheBootReads) {
    test_support::mounted_disc disc(mkdisc_demo_tree());
    disc_entry irx, img;
    // The two lookups use different spellings on purpose: a path from the root and one with the
    // device name in front. Both carry the ";1" version suffix, and both have to find their file.
    ASSERT_TRUE(disc_find("\\KOVIR\\MODULES\\KOVIR.IRX;1", &irx));
    ASSERT_TRUE(disc_find("cdrom0:\\KOVIR\\MODULES\\IOPRP300.IMG;1", &img));
    EXPECT_EQ(irx.size, 0x52530u);
    EXPECT_GT(img.size, 0u);
    // Each module is cut at its table offset; its first line names it.
    for (int i = 0; i < IOP_GAME_MODULES; ++i) {
        // The expected line is 29 characters: 27 for "kovir I/O processor module " and two for the
        // number, padded as in "07". The 30th byte stays zero and ends the string.
        char head[30] = {};
        ASSERT_EQ(disc_read(irx, iop_module_offsets[i], head, 29), 29);
        EXPECT_EQ(std::string(head), "kovir I/O processor module " +
                                         std::string(i < 10 ? "0" : "") + std::to_string(i));
    }
}

TEST(Mkdisc, DemoDiscHoldsAFileForEveryLoadableModule) {
    test_support::mounted_disc disc(mkdisc_demo_tree());
    // The overlay base is set up before the first load. Each module is then loaded by name in
    // table order, and a result of 1 is the success the test asks for.
    InitOverlayBase();
    for (s32 i = 0; i < game_module_count; ++i)
        EXPECT_EQ(LoadOverlayBin(game_modules[i]->name), 1) << game_modules[i]->name;
}

// The files are given out of order to show that the builder sorts them. The order is by byte
// value, so capital "STAGE001.lz" comes before "st001.gma", although a sort without case would put
// it last. The number in the list must be the entry's index in the archive, because the list is
// how a name becomes an index. The three sizes and patterns differ, so a swapped pair cannot pass.
TEST(Mkdisc, PacksAreSortedByNameInTheirListAndArchive) {
    test_support::temp_dir dir;
    mkdisc_desc desc;
    desc.packs.push_back({"stage",
                          {{"st001.tpl", pattern_bytes(3000, 1)},
                           {"STAGE001.lz", pattern_bytes(100, 2)},
                           {"st001.gma", pattern_bytes(5000, 3)}}});
    std::string why;
    ASSERT_TRUE(mkdisc_write_tree(desc, dir.path().string(), &why)) << why;
    EXPECT_EQ(read_text(dir / "KOVIR/data/stage/stage.scp"), "#FileNum 3\n"
                                                             "#define STAGE001_LZ 0 STAGE001.lz\n"
                                                             "#define ST001_GMA 1 st001.gma\n"
                                                             "#define ST001_TPL 2 st001.tpl\n");

    test_support::mounted_disc disc(dir.path());
    // Partition 0 is the one read_entry is given below; the archive's path is written with
    // backslashes under the mounted tree.
    ASSERT_EQ(ADXF_LoadPartitionNw(0, "KOVIR\\data\\stage\\stage.afs", nullptr, nullptr), 0);
    ASSERT_EQ(ADXF_GetNumFiles(0), 3);
    EXPECT_EQ(read_entry(0, 0), pattern_bytes(100, 2));
    EXPECT_EQ(read_entry(0, 1), pattern_bytes(5000, 3));
    EXPECT_EQ(read_entry(0, 2), pattern_bytes(3000, 1));
}

// Each description breaks one rule and is otherwise as small as possible, so the message can be
// tied to that rule.
TEST(Mkdisc, RefusesDescriptionsTheGameCouldNotRead) {
    auto with_loose = [](std::string name) {
        mkdisc_desc d;
        d.loose.push_back({std::move(name), {1}});
        return d;
    };
    // Every file gets one byte of content; an empty name list makes the pack with no files.
    auto with_pack = [](std::string name, std::vector<std::string> files) {
        mkdisc_desc d;
        mkdisc_pack p{std::move(name), {}};
        for (std::string& f : files)
            p.files.push_back({std::move(f), {1}});
        d.packs.push_back(std::move(p));
        return d;
    };
    mkdisc_desc too_many_packs;
    // One more than the 50 packs the game registers. Each pack has its own name and one file, so
    // neither a repeated name nor an empty pack can be the cause.
    for (int i = 0; i < 51; ++i)
        too_many_packs.packs.push_back({"p" + std::to_string(i), {{"a", {}}}});
    // The names differ only in case, yet they must collide: the builder compares disc paths
    // without regard to case.
    mkdisc_desc twice = with_pack("stage", {"a"});
    twice.packs.push_back({"STAGE", {{"b", {}}}});
    // A loose file takes the path that the pack needs as a folder, so the two cannot both exist.
    mkdisc_desc file_on_folder = with_loose("KOVIR/data");
    file_on_folder.packs.push_back({"bmp", {{"a", {}}}});

    struct bad_case {
        const char* what;
        mkdisc_desc desc;
        // A piece of the expected message, not all of it. The overlong loose path is 66 characters
        // and is reported as 77 bytes, so the count includes 11 bytes beyond the path as given.
        const char* reason;
    } cases[] = {
        {"outside KOVIR", with_loose("SYSTEM.CNF"), "lies outside the KOVIR folder"},
        {"odd character", with_loose("KOVIR/A B.BIN"), "'A B.BIN' is not a disc name"},
        {"empty element", with_loose("KOVIR//A.BIN"), "'' is not a disc name"},
        {"path too long", with_loose("KOVIR/" + std::string(60, 'A')),
         "needs 77 bytes, more than its 64-byte buffer"},
        {"pack name", with_pack("st.age", {"a"}), "pack 'st.age': a pack name is 1 to 30"},
        {"pack path too long", with_pack(std::string(24, 'p'), {"a"}),
         "more than its 64-byte buffer"},
        {"file path too long", with_pack(std::string(21, 'p'), {std::string(31, 'f')}),
         "more than its 64-byte buffer"},
        {"empty pack", with_pack("stage", {}), "pack stage: a pack holds 1 to 65535 files"},
        {"file twice", with_pack("stage", {"a", "a"}), "pack stage: file 1 'a' is listed twice"},
        {"pack twice", twice, "KOVIR/data/STAGE/STAGE.scp: another file of the disc has that name"},
        {"file where a folder is", file_on_folder, "another file of the disc has that name"},
        {"51 packs", too_many_packs, "51 packs: the game registers at most 50"},
    };
    test_support::temp_dir dir;
    for (const bad_case& c : cases) {
        std::string why;
        EXPECT_FALSE(mkdisc_write_tree(c.desc, (dir / "out").string(), &why)) << c.what;
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.what << ": " << why;
        // All cases share one target, so a refusal has to come before the first folder is made. A
        // tree left by one case would also show up in the cases after it.
        EXPECT_FALSE(fs::exists(dir / "out")) << c.what << ": nothing is written";
    }
}

TEST(Mkdisc, ReplacesAnEarlierDiscButNothingElse) {
    test_support::temp_dir dir;
    std::string why;
    mkdisc_desc desc;
    desc.loose.push_back({"KOVIR/MODULES/KOVIR.IRX", pattern_bytes(64, 4)});
    desc.packs.push_back({"stage", {{"st001.gma", pattern_bytes(100, 5)}}});
    // A folder that holds nothing but KOVIR counts as an earlier disc. It is replaced as a whole
    // rather than merged, which is why the stale file must be gone.
    test_support::write_file(dir / "disc/KOVIR/stale.bin", {1});
    ASSERT_TRUE(mkdisc_write_tree(desc, (dir / "disc").string(), &why)) << why;
    EXPECT_FALSE(fs::exists(dir / "disc/KOVIR/stale.bin"));
    EXPECT_TRUE(fs::exists(dir / "disc/KOVIR/MODULES/KOVIR.IRX"));
    EXPECT_TRUE(fs::exists(dir / "disc/KOVIR/data/stage/stage.afs"));

    // One foreign file beside where KOVIR would go is enough to refuse the folder. This guards
    // against a mistyped output path wiping someone's own files, so the file is checked again
    // after the refusal.
    test_support::write_file(dir / "home/notes.txt", {1});
    EXPECT_FALSE(mkdisc_write_tree(desc, (dir / "home").string(), &why));
    EXPECT_NE(why.find("holds notes.txt: not an earlier disc"), std::string::npos) << why;
    EXPECT_TRUE(fs::exists(dir / "home/notes.txt"));
}

} // namespace
