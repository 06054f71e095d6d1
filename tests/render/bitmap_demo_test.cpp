// The demo disc's bitmap groups: every group loads in every language, group
// 0 holds the pictures the 2-D layer and the sprite fonts need at the sizes
// their cells and pieces ask for, and its sheets draw through the pass.
#include "bitmaps/adv_pictures.h"
#include "bitmaps/bitmap_bt.h"
#include "bitmaps/bitmap_groups.h"
#include "bitmaps/bitmap_how.h"
#include "bitmaps/bitmap_nml.h"
#include "bitmaps/bitmap_rnk.h"
#include "render/font_sys.h"
#include "render/text.h"
#include "render/twod_fixture.h"

#include <cstdlib>
#include <set>

namespace {

class BitmapDemoTest : public TwoDTest {
  protected:
    void SetUp() override {
        TwoDTest::SetUp();
        std::vector<mkdisc_file> files = bitmap_group_pack_files();
        boot(files);
    }
};

TEST_F(BitmapDemoTest, EveryGroupLoadsInEveryLanguage) {
    for (s32 language = 0; language < LANGUAGE_COUNT; ++language) {
        language_index = language;
        bitmap_release_group(BMP_COM);
        bitmap_init();
        for (s32 g = 0; g < BITMAP_GROUP_COUNT; ++g) {
            bitmap_request_group(g);
            ASSERT_TRUE(bitmap_groups[g].loaded) << bitmap_groups[g].file;
            const u32 pictures = g == BMP_COM   ? u32(BMP_COM_ENTRIES)
                                 : g == BMP_NML ? u32(BMP_NML_ENTRIES)
                                 : g == BMP_ADV ? u32(ADV_PIC_COUNT)
                                 : g == BMP_RNK ? u32(BMP_RNK_PICTURES)
                                 : g == BMP_HOW ? BITMAP_HOW_ENTRIES
                                 : g == BMP_TENNIS ? BITMAP_TENNIS_ENTRIES
                                 : g == BMP_BBL ? BITMAP_BBL_ENTRIES
                                                : 4u;
            EXPECT_EQ(bitmap_groups[g].set->count, pictures) << bitmap_groups[g].file;
            // The game never holds every group at once: one at a time beside group 0.
            if (g != BMP_COM) bitmap_release_group(g);
        }
        bitmap_free_all_groups();
    }
}

// The score boards' groups hold a picture at every index their steps show;
// only the indices no step names are empty.
TEST_F(BitmapDemoTest, TheScoreBoardGroupsHaveEveryPictureTheirStepsShow) {
    struct group_case {
        s32 group;
        std::set<u32> unused;
    };
    const group_case cases[] = {
        {BMP_TENNIS, {25, 28}},
        {BMP_BBL, {17, 46, 48, 50, 52, 115, 117, 120}},
    };
    for (const group_case& c : cases)
        for (s32 language = 0; language < 5; ++language) {
            language_index = language;
            bitmap_groups_select_language();
            bitmap_request_group(c.group);
            ASSERT_TRUE(bitmap_groups[c.group].loaded) << bitmap_groups[c.group].file;
            const tpl_set* set = bitmap_groups[c.group].set;
            for (u32 i = 0; i < set->count; ++i) {
                const u32 id = u32(c.group) << 8 | i;
                EXPECT_EQ(bitmap_width(id) == 0, c.unused.count(i) == 1) << bitmap_groups[c.group].file << " " << i;
            }
            bitmap_release_group(c.group);
        }
    language_index = 0;
}

TEST_F(BitmapDemoTest, GroupZeroHasThePicturesTheFontsAndTheFadeNeed) {
    struct size_case {
        u32 index;
        u16 w, h;
    };
    const size_case sizes[] = {
        {BMP_COM_BUTTONS, 120, 48},     {BMP_COM_FONT_8x8, 128, 64},
        {BMP_COM_FRAME, 32, 32},        {BMP_COM_FONT_12x12, 192, 96},
        {BMP_COM_FONT_16x16, 192, 96},  {BMP_COM_FONT_JAPANESE, 480, 480},
        {BMP_COM_FONT_72x64, 504, 512}, {BMP_COM_FONT_8x16, 128, 112},
        {BITMAP_COM_OVERLAY, 64, 32},   {BITMAP_COM_WHITE, 8, 8},
        {BMP_COM_FRAME_FONT, 120, 120}, {BMP_COM_FRAME_FONT2, 120, 120},
    };
    for (const size_case& c : sizes) {
        EXPECT_EQ(bitmap_width(c.index), c.w) << c.index;
        EXPECT_EQ(bitmap_height(c.index), c.h) << c.index;
        EXPECT_NE(bitmap_texobj(c.index)->cache_id, TEX_CACHE_NONE) << c.index;
    }
    // The fade shows the loading picture centred on (480, 436) at 0.6875 x
    // 0.75 of its size: it must start right of the title's prompt line, which
    // ends by x 440.
    EXPECT_GE(480.0f - 0.5f * 0.6875f * f32(bitmap_width(BITMAP_COM_OVERLAY)), 440.0f);
}

// The 8 x 8 sheet drawn 1:1 by the text buffer: "A" leaves ink inside its
// cell and none in the space beside it; the white of the fade is white.
TEST_F(BitmapDemoTest, TheSheetsDrawInkWhereTheirCellsAre) {
    gs_image img = frame_2d([] {
        text_buffer_set_pos(100, 96);
        text_buffer_puts("H H");
        bitmap_param_reset();
        bitmap_set_offset(400, 240);
        bitmap_set_scale(4, 4);
        bitmap_draw(BITMAP_COM_WHITE);
    });
    auto ink = [&](u32 x0, u32 y0) {
        u32 sum = 0;
        for (u32 y = line_of(f32(y0)); y < line_of(f32(y0 + 8)); ++y)
            for (u32 x = x0; x < x0 + 8; ++x)
                sum += rgb(img, x, y) & 0xff;
        return sum;
    };
    EXPECT_GT(ink(100, 96), 8u * 255);
    EXPECT_EQ(ink(108, 96), 0u);
    EXPECT_GT(ink(116, 96), 8u * 255);
    EXPECT_GT(rgb(img, 400, 224) & 0xff, 0xf0u);
}

// The ranking fonts read their cells from the rank group's sheets: each
// sheet is as large as the font's grid of cells, and "8 8" leaves ink in the
// cells of the two eights and none in the space between.
TEST_F(BitmapDemoTest, TheRankingFontsDrawFromSheetsOfTheirOwnGrid) {
    bitmap_request_group(BMP_RNK);
    ASSERT_TRUE(bitmap_groups[BMP_RNK].loaded);
    for (s32 font : {32, 33, 34, 35}) {
        const font_desc& fd = font_descs[font];
        const u32 id = u32(fd.texture);
        EXPECT_EQ(id >> 8, u32(BMP_RNK)) << font;
        EXPECT_EQ(bitmap_width(id), u32(fd.columns) * fd.cell_width) << font;
        EXPECT_EQ(bitmap_height(id), u32(fd.rows) * fd.cell_height) << font;
        EXPECT_EQ(s64(fd.last_code - fd.first_code + 1), s64(fd.columns) * fd.rows) << font;
        const gs_image img = frame_2d([font] {
            text_reset();
            text_set_font(font);
            text_set_pos(100, 96);
            text_draw_string("8 8");
        });
        auto ink = [&](u32 x0, u32 x1) {
            u32 sum = 0;
            for (u32 y = line_of(96); y < line_of(f32(96 + fd.cell_height)); ++y)
                for (u32 x = x0; x < x1; ++x)
                    sum += rgb(img, x, y) & 0xff;
            return sum;
        };
        const u32 w = fd.cell_width;
        EXPECT_GT(ink(100, 100 + w), 20u * 255) << font;
        EXPECT_EQ(ink(100 + w + 2, 100 + 2 * w - 2), 0u) << font;
        EXPECT_GT(ink(100 + 2 * w, 100 + 3 * w), 20u * 255) << font;
    }
    bitmap_release_group(BMP_RNK);
}

} // namespace
