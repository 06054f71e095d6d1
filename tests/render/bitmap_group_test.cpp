// Bitmap groups read from the disc's "bmp" pack: which file each language
// reads, plain and packed files, empty slots, releasing to the right heap,
// and damaged files refused naming the file.
#include "core/disc/file_request.h"
#include "lz/lz_pack.h"
#include "render/gs_tex_cache.h"
#include "render/twod_fixture.h"
#include "support/file_bytes.h"

#include <random>

namespace {

using namespace twod;

// A one-picture group whose picture is w wide.
std::vector<u8> group_of_width(u16 w) {
    return group_tpl(1, {{0, flat(w, 8, RED)}});
}

class BitmapGroupTest : public TwoDTest {};

TEST_F(BitmapGroupTest, EachLanguageReadsItsColumnAndFromFiveOnEnglish) {
    struct language_case {
        s32 language;
        const char* ranking; // group 4 has variants, a Japanese one among them
        const char* common;  // group 0 has none
    };
    const language_case cases[] = {
        {0, "bmp/bmp_rnk.tpl", "bmp/bmp_com.tpl"},   {1, "bmp/bmp_rnk_g.tpl", "bmp/bmp_com.tpl"},
        {2, "bmp/bmp_rnk_f.tpl", "bmp/bmp_com.tpl"}, {3, "bmp/bmp_rnk_s.tpl", "bmp/bmp_com.tpl"},
        {4, "bmp/bmp_rnk_i.tpl", "bmp/bmp_com.tpl"}, {5, "bmp/bmp_rnk_j.tpl", "bmp/bmp_com.tpl"},
        {9, "bmp/bmp_rnk.tpl", "bmp/bmp_com.tpl"},
    };
    for (const language_case& c : cases) {
        language_index = c.language;
        bitmap_groups_select_language();
        EXPECT_STREQ(bitmap_groups[BMP_RNK].file, c.ranking) << c.language;
        EXPECT_STREQ(bitmap_groups[BMP_COM].file, c.common) << c.language;
    }
    EXPECT_STREQ(bitmap_groups[BMP_SAVE].file, "bmp/bmp_save.tpl");
    // Japanese reads the English files but the party games' and the boards'
    // word pictures.
    language_index = 5;
    bitmap_groups_select_language();
    EXPECT_STREQ(bitmap_groups[BMP_TENNIS].file, "bmp/bmp_tennis_j.tpl");
    EXPECT_STREQ(bitmap_groups[BMP_BBL].file, "bmp/bmp_bbl_j.tpl");
    EXPECT_STREQ(bitmap_groups[BMP_HOW].file, "bmp/bmp_how.tpl");
    language_index = 3;
    bitmap_groups_select_language();
    EXPECT_STREQ(bitmap_groups[BMP_TGT].file, "bmp/bmp_tgt_s.tpl");
    EXPECT_STREQ(bitmap_groups[BMP_TVSET].file, "bmp/bmp_tvset.tpl");
}

TEST_F(BitmapGroupTest, AGermanGameLoadsTheGermanVariant) {
    language_index = 1;
    boot({{"bmp_rnk.tpl", group_of_width(16)}, {"bmp_rnk_g.tpl", group_of_width(32)}});
    ASSERT_TRUE(bitmap_groups[BMP_COM].loaded);
    bitmap_request_group(BMP_RNK);
    ASSERT_TRUE(bitmap_groups[BMP_RNK].loaded);
    EXPECT_EQ(bitmap_width(BMP_RNK << 8), 32);
}

// Japanese loads its own file of the party games' and the boards' word
// pictures, and the English file of a group that has none.
TEST_F(BitmapGroupTest, AJapaneseGameLoadsItsOwnFileWhereTheGroupHasOne) {
    language_index = 5;
    boot({{"bmp_tennis.tpl", group_of_width(16)}, {"bmp_tennis_j.tpl", group_of_width(32)},
          {"bmp_rnk.tpl", group_of_width(16)}, {"bmp_rnk_j.tpl", group_of_width(32)},
          {"bmp_tgt.tpl", group_of_width(16)}, {"bmp_tgt_g.tpl", group_of_width(64)}});
    bitmap_request_group(BMP_TENNIS);
    bitmap_request_group(BMP_RNK);
    bitmap_request_group(BMP_TGT);
    EXPECT_EQ(bitmap_width(BMP_TENNIS << 8), 32);
    EXPECT_EQ(bitmap_width(BMP_RNK << 8), 32);
    EXPECT_EQ(bitmap_width(BMP_TGT << 8), 16);
}

TEST_F(BitmapGroupTest, ReleasingAllLeavesGroupZeroAndReleasingZeroReleasesIt) {
    boot({{"bmp_tvset.tpl", group_of_width(8)}, {"bmp_save.tpl", group_of_width(16)}});
    const s32 free_before = OSCheckHeap(SystemHeap);
    bitmap_request_group(BMP_TVSET);
    bitmap_request_group(BMP_SAVE);
    bitmap_request_group(BMP_SAVE); // already loaded: nothing more
    EXPECT_TRUE(bitmap_groups[BMP_TVSET].loaded && bitmap_groups[BMP_SAVE].loaded);
    EXPECT_LT(OSCheckHeap(SystemHeap), free_before);
    bitmap_release_group(BITMAP_ALL_GROUPS);
    EXPECT_FALSE(bitmap_groups[BMP_TVSET].loaded || bitmap_groups[BMP_SAVE].loaded);
    EXPECT_TRUE(bitmap_groups[BMP_COM].loaded);
    EXPECT_EQ(OSCheckHeap(SystemHeap), free_before);
    bitmap_free_all_groups();
    EXPECT_TRUE(bitmap_groups[BMP_COM].loaded);
    bitmap_release_group(BMP_COM);
    EXPECT_FALSE(bitmap_groups[BMP_COM].loaded);
    EXPECT_EQ(bitmap_width(0), 0);
}

TEST_F(BitmapGroupTest, AGroupIsFreedToTheHeapThatWasCurrentWhenItLoaded) {
    boot({{"bmp_adv.tpl", group_of_width(8)}});
    u8* lo = static_cast<u8*>(OSAllocFromHeap(SystemHeap, 0x40000));
    const s32 other = OSCreateHeap(lo, lo + 0x40000);
    ASSERT_GE(other, 0);
    const s32 other_free = OSCheckHeap(other), system_free = OSCheckHeap(SystemHeap);
    OSSetCurrentHeap(other);
    bitmap_request_group(BMP_ADV);
    OSSetCurrentHeap(SystemHeap);
    EXPECT_LT(OSCheckHeap(other), other_free);
    bitmap_release_group(BMP_ADV);
    EXPECT_EQ(OSCheckHeap(other), other_free);
    // The texture cache keeps its entries in the texture heap meanwhile.
    EXPECT_EQ(OSCheckHeap(SystemHeap), system_free);
}

TEST_F(BitmapGroupTest, EmptySlotsAndZeroSizesGetNoTexture) {
    std::vector<tpl_image> images = {flat(8, 8, RED), tpl_image{.empty = true}, flat(8, 8, BLUE)};
    std::vector<u8> file = tpl_build(images);
    // Entry 2 becomes 0 wide: its image stays in the file but is no texture.
    const u32 entry2 = 4 + 2 * 20;
    file[entry2 + 8] = file[entry2 + 9] = 0;
    boot({{"bmp_end.tpl", file}});
    bitmap_request_group(BMP_END);
    ASSERT_TRUE(bitmap_groups[BMP_END].loaded);
    EXPECT_NE(bitmap_texobj(BMP_END << 8 | 0)->cache_id, TEX_CACHE_NONE);
    EXPECT_EQ(bitmap_texobj(BMP_END << 8 | 1)->cache_id, TEX_CACHE_NONE);
    EXPECT_EQ(bitmap_texobj(BMP_END << 8 | 2)->cache_id, TEX_CACHE_NONE);
    EXPECT_EQ(bitmap_texobj(BMP_END << 8 | 3), nullptr); // past the set
    EXPECT_EQ(bitmap_groups[BMP_END].set->count, 3u);
}

TEST_F(BitmapGroupTest, ANameEndingInLzIsReadPackedAnyOtherPlain) {
    const std::vector<u8> plain = group_of_width(64);
    boot({{"pic.lz", lz_pack(plain)}, {"pic.tpl", plain}, {"raw.lzx", plain}});
    for (const char* path : {"bmp/pic.lz", "bmp/pic.tpl", "bmp/raw.lzx"}) {
        const s32 free_before = OSCheckHeap(SystemHeap);
        tpl_set* set = bitmap_load_group(path);
        ASSERT_NE(set, nullptr) << path;
        EXPECT_EQ(set->count, 1u);
        EXPECT_EQ(set->entries[0].picture_width, 64);
        EXPECT_EQ(std::memcmp(set->file.get(), plain.data(), plain.size()), 0) << path;
        // Images start 64 bytes into the block, on a 32-byte boundary.
        EXPECT_EQ(reinterpret_cast<u8*>(set->file.get()) - reinterpret_cast<u8*>(set), 64);
        EXPECT_EQ(addr32(set->file.get()) % 32, 0u);
        bitmap_free_group(set);
        EXPECT_EQ(OSCheckHeap(SystemHeap), free_before) << path;
    }
    EXPECT_EQ(bitmap_load_group("bmp/absent.tpl"), nullptr);
    bitmap_request_group(BMP_BBL); // no such file on this disc
    EXPECT_FALSE(bitmap_groups[BMP_BBL].loaded);
}

TEST_F(BitmapGroupTest, ADamagedFileStopsTheProgramNamingIt) {
    std::vector<u8> file = group_of_width(16);
    file[4 + 7] = 0x7f; // the image offset far past the file
    std::vector<u8> packed = lz_pack(group_of_width(16));
    packed[4] = 0xff; // an unpacked size the packed bytes cannot give
    packed[5] = 0xff;
    packed[6] = 0xff;
    // Cut to its count and the first word of its entry: the zeros the
    // buffer is rounded up with are no entry.
    std::vector<u8> cut = group_of_width(16);
    cut.resize(8);
    boot({{"bad.tpl", file}, {"bad.lz", packed}, {"cut.tpl", cut}});
    EXPECT_EXIT(bitmap_load_group("bmp/bad.tpl"), testing::ExitedWithCode(1), "bad.tpl");
    EXPECT_EXIT(bitmap_load_group("bmp/bad.lz"), testing::ExitedWithCode(1), "bad.lz");
    EXPECT_EXIT(bitmap_load_group("bmp/cut.tpl"), testing::ExitedWithCode(1),
                "kovir: fatal: bmp/cut.tpl: entry table: entry table at offset 4 \\(20 bytes\\) "
                "runs past the end of the file \\(8 bytes\\)");
}

// The picture size is what the 2-D layer draws a picture at: a lost word (0)
// would draw nothing and a huge one a picture no screen holds, both without
// a word. A slot with no image has no picture to check.
TEST_F(BitmapGroupTest, APictureSizeTheGsCannotDrawIsRefusedNamingTheFile) {
    struct row {
        u16 width, height;
        bool loads;
    };
    const row rows[] = {{16, 8, true},  {4096, 4096, true}, {0, 8, false},
                        {16, 0, false}, {4097, 8, false},   {16, 0xfff0, false}};
    std::vector<mkdisc_file> files;
    for (const row& r : rows) {
        std::vector<u8> file = group_tpl(2, {{0, flat(16, 8, RED)}});
        test_support::set16(file, 4 + 14, r.width);
        test_support::set16(file, 4 + 16, r.height);
        // Entry 1 is an empty slot: its picture words are never read.
        test_support::set16(file, 4 + 20 + 14, 0xffff);
        files.push_back({"pic" + std::to_string(files.size()) + ".tpl", file});
    }
    boot(files);
    for (size_t i = 0; i < std::size(rows); ++i) {
        const row& r = rows[i];
        const std::string path = "bmp/pic" + std::to_string(i) + ".tpl";
        if (r.loads) {
            tpl_set* set = bitmap_load_group(path.c_str());
            ASSERT_NE(set, nullptr) << path;
            EXPECT_EQ(set->entries[0].picture_width, r.width);
            bitmap_free_group(set);
        } else {
            EXPECT_EXIT(bitmap_load_group(path.c_str()), testing::ExitedWithCode(1),
                        "kovir: fatal: " + path + ": entry 0: a " + std::to_string(r.width) +
                            " x " + std::to_string(r.height) +
                            " picture is not one the GS draws \\(1 to 4096 a side\\)")
                << path;
        }
    }
}

// Requests, releases and clear-outs in a seeded random order: the loaded
// flags follow a model, each loaded group draws its own picture, and with
// every group released the heap is as it was.
TEST_F(BitmapGroupTest, RandomRequestsAndReleasesKeepTheGroupsConsistent) {
    std::vector<mkdisc_file> files;
    for (s32 g = 1; g < BITMAP_GROUP_COUNT; ++g) {
        std::string name = bitmap_group_files[g][0] + 4;
        files.push_back({name, group_of_width(u16(8 * g))});
    }
    boot(files);
    bitmap_release_group(BMP_COM);
    const s32 free_before = OSCheckHeap(SystemHeap);
    std::mt19937 rng(2112);
    bool model[BITMAP_GROUP_COUNT] = {};
    for (int step = 0; step < 400; ++step) {
        const s32 g = s32(rng() % BITMAP_GROUP_COUNT);
        switch (rng() % 6) {
        case 0:
        case 1:
        case 2:
            if (g == 0) break;
            bitmap_request_group(g);
            model[g] = true;
            break;
        case 3:
        case 4:
            bitmap_release_group(g);
            model[g] = false;
            break;
        default:
            if (rng() % 2) {
                bitmap_free_all_groups();
            } else {
                bitmap_release_group(BITMAP_ALL_GROUPS);
            }
            for (s32 i = 1; i < BITMAP_GROUP_COUNT; ++i)
                model[i] = false;
            break;
        }
        for (s32 i = 0; i < BITMAP_GROUP_COUNT; ++i) {
            ASSERT_EQ(bitmap_groups[i].loaded != 0, model[i]) << "step " << step << " group " << i;
            ASSERT_EQ(bitmap_width(u32(i) << 8), model[i] ? 8 * i : 0);
        }
    }
    bitmap_free_all_groups();
    EXPECT_EQ(OSCheckHeap(SystemHeap), free_before);
}

TEST_F(BitmapGroupTest, APreloadQueuesTheFileOnlyWhenNotLoaded) {
    boot({{"bmp_sel.tpl", group_of_width(8)}});
    const s32 head = file_request_head;
    bitmap_preload_group(BMP_SEL);
    EXPECT_EQ(file_request_head, (head + 1) % FILE_REQUEST_RING_SIZE);
    bitmap_request_group(BMP_SEL);
    bitmap_preload_group(BMP_SEL);
    EXPECT_EQ(file_request_head, (head + 1) % FILE_REQUEST_RING_SIZE);
}

} // namespace
