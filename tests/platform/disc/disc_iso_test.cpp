// A disc written as a folder and the ISO 9660 image made of it must read alike.
#include "platform/disc/disc.h"

#include "mkdisc/mkdisc.h"
#include "support/test_disc.h"
#include "support/test_support.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>

namespace {

namespace fs = std::filesystem;
using test_support::pattern_bytes;

struct file_image {
    bool is_dir;
    u32 size;
    std::vector<u8> bytes;   // read by bytes
    std::vector<u8> sectors; // read by whole sectors from its first one
};

// Every entry of the mounted disc by its stored path.
void walk(const std::string& dir, std::map<std::string, file_image>* out) {
    std::vector<disc_entry> list;
    ASSERT_TRUE(disc_list(dir, &list)) << dir;
    for (const disc_entry& e : list) {
        file_image img{e.is_dir, e.size, {}, {}};
        if (e.is_dir) {
            walk(e.path, out);
        } else {
            img.bytes.resize(e.size);
            EXPECT_EQ(disc_read(e, 0, img.bytes.data(), e.size), static_cast<s64>(e.size));
            u32 sectors = (e.size + DISC_SECTOR_SIZE - 1) / DISC_SECTOR_SIZE;
            img.sectors.resize(static_cast<size_t>(sectors) * DISC_SECTOR_SIZE);
            EXPECT_TRUE(disc_read_sectors(e.lsn, sectors, img.sectors.data())) << e.path;
        }
        (*out)[e.path] = std::move(img);
    }
}

std::map<std::string, file_image> read_whole_disc(const fs::path& path) {
    std::map<std::string, file_image> files;
    test_support::mounted_disc disc(path);
    if (disc.mounted()) walk("", &files);
    return files;
}

class DiscIsoTest : public testing::Test {
  protected:
    void SetUp() override {
        if (!mkdisc_have_xorriso()) GTEST_SKIP() << "xorriso is not installed";
        mkdisc_desc desc;
        mkdisc_add_iop_modules(&desc);
        desc.loose.push_back({"KOVIR/MAINGAME.BIN", pattern_bytes(4096, 3)});
        desc.loose.push_back({"KOVIR/empty.bin", {}});
        desc.packs.push_back(
            {"stage",
             {{"st001.tpl", pattern_bytes(3000, 1)}, {"STAGE001.lz", pattern_bytes(70000, 2)}}});
        desc.packs.push_back({"init", {{"common.gma", pattern_bytes(10, 5)}}});
        std::string why;
        ASSERT_TRUE(mkdisc_write_tree(desc, (dir_ / "tree").string(), &why)) << why;
        ASSERT_TRUE(mkdisc_write_iso((dir_ / "tree").string(), (dir_ / "disc.iso").string(), &why))
            << why;
    }
    test_support::temp_dir dir_;
};

TEST_F(DiscIsoTest, FolderAndImageGiveTheSameNamesAndBytes) {
    std::map<std::string, file_image> folder = read_whole_disc(dir_ / "tree");
    std::map<std::string, file_image> iso = read_whole_disc(dir_ / "disc.iso");
    ASSERT_EQ(folder.size(), 13u); // 5 folders, 4 loose files, 2 packs of 2 files
    ASSERT_EQ(iso.size(), folder.size());
    for (const auto& [path, f] : folder) {
        auto it = iso.find(path);
        ASSERT_NE(it, iso.end()) << path << " is missing from the image";
        EXPECT_EQ(it->second.is_dir, f.is_dir) << path;
        EXPECT_EQ(it->second.size, f.size) << path;
        EXPECT_EQ(it->second.bytes, f.bytes) << path;
        EXPECT_EQ(it->second.sectors, f.sectors) << path;
    }
}

TEST_F(DiscIsoTest, ImageCutShortOfAFileDoesNotMount) {
    u32 last_lsn = 0;
    {
        test_support::mounted_disc disc(dir_ / "disc.iso");
        disc_entry e;
        ASSERT_TRUE(disc_find("KOVIR/data/stage/stage.afs", &e));
        last_lsn = e.lsn;
    }
    fs::resize_file(dir_ / "disc.iso", static_cast<u64>(last_lsn) * DISC_SECTOR_SIZE + 100);
    std::string why;
    EXPECT_FALSE(disc_mount((dir_ / "disc.iso").string(), &why));
    EXPECT_NE(why.find("past the end"), std::string::npos) << why;
    EXPECT_NE(why.find("disc.iso"), std::string::npos) << why;
}

// Directory records of an image, found and changed in place.
u32 le32(const std::vector<u8>& b, size_t at) {
    return u32(b[at]) | u32(b[at + 1]) << 8 | u32(b[at + 2]) << 16 | u32(b[at + 3]) << 24;
}
// Both-byte-order fields as ISO 9660 stores extents and sizes.
void set_both32(std::vector<u8>& b, size_t at, u32 v) {
    for (int i = 0; i < 4; ++i) {
        b[at + i] = u8(v >> (8 * i));
        b[at + 7 - i] = u8(v >> (8 * i));
    }
}
constexpr size_t ROOT_RECORD = 16 * DISC_SECTOR_SIZE + 156;
// The record of the directory named name (as ISO 9660 stores it) inside the
// directory whose record is at dir.
size_t find_record(const std::vector<u8>& iso, size_t dir, const std::string& name) {
    const size_t start = size_t(le32(iso, dir + 2)) * DISC_SECTOR_SIZE;
    const size_t end = start + le32(iso, dir + 10);
    for (size_t at = start; at < end;) {
        u8 length = iso[at];
        if (length == 0) {
            at = (at / DISC_SECTOR_SIZE + 1) * DISC_SECTOR_SIZE;
            continue;
        }
        if (std::string(reinterpret_cast<const char*>(&iso[at + 33]), iso[at + 32]) == name)
            return at;
        at += length;
    }
    ADD_FAILURE() << name << " is not in the image";
    return 0;
}

std::vector<u8> read_bytes(const fs::path& path) {
    std::vector<u8> b(fs::file_size(path));
    std::FILE* f = std::fopen(path.c_str(), "rb");
    EXPECT_EQ(std::fread(b.data(), 1, b.size(), f), b.size());
    std::fclose(f);
    return b;
}

std::string mount_failure(const fs::path& path, const std::vector<u8>& iso) {
    test_support::write_file(path, iso);
    std::string why;
    EXPECT_FALSE(disc_mount(path.string(), &why));
    return why;
}

// Damaged directory records, each refused with a message naming the image
// and what is wrong, before the reader trusts them:
// - a directory's claimed size runs past the image's end: refused before
//   anything is allocated for it;
// - two entries lead to one folder: it would be read again for each, with
//   everything inside it;
// - a name runs past its record (or a record past its sector): the image
//   reader trusts those lengths and would read past its own buffer.
TEST_F(DiscIsoTest, DamagedDirectoryRecordsDoNotMount) {
    const struct {
        const char* image;
        void (*damage)(std::vector<u8>& iso);
        const char* says;
        const char* and_says;
    } cases[] = {
        {"big.iso",
         [](std::vector<u8>& iso) {
             set_both32(iso, find_record(iso, ROOT_RECORD, "KOVIR") + 10, 0xe8000000u);
         },
         "big.iso: the directory /KOVIR/ (3892314112 bytes", "lies past the end of the image"},
        {"twice.iso",
         [](std::vector<u8>& iso) {
             const size_t kovir = find_record(iso, ROOT_RECORD, "KOVIR");
             const size_t data = find_record(iso, kovir, "DATA");
             const size_t modules = find_record(iso, kovir, "MODULES");
             set_both32(iso, modules + 2, le32(iso, data + 2));
             set_both32(iso, modules + 10, le32(iso, data + 10));
         },
         "twice.iso: the directory /KOVIR/", "is the same as another"},
        {"record.iso",
         [](std::vector<u8>& iso) { iso[find_record(iso, ROOT_RECORD, "KOVIR") + 32] = 250; },
         "record.iso: the directory / has a damaged record at byte", "its name runs past it"},
        // Its plain name and its Rock Ridge name both.
        {"slash.iso",
         [](std::vector<u8>& iso) {
             const size_t modules = find_record(iso, find_record(iso, ROOT_RECORD, "KOVIR"), "MODULES");
             const std::string name = "MODULES";
             for (size_t at = modules; at + name.size() <= modules + iso[modules]; ++at)
                 if (std::equal(name.begin(), name.end(), iso.begin() + long(at))) iso[at + 3] = '/';
         },
         "slash.iso: /KOVIR/ holds an entry whose name has a '/' in it: ", "MOD/LES"},
    };
    const std::vector<u8> whole = read_bytes(dir_ / "disc.iso");
    for (const auto& c : cases) {
        std::vector<u8> iso = whole;
        c.damage(iso);
        const std::string why = mount_failure(dir_ / c.image, iso);
        EXPECT_NE(why.find(c.says), std::string::npos) << why;
        EXPECT_NE(why.find(c.and_says), std::string::npos) << why;
    }
}

} // namespace
