// The GMA writer: the model table with names and empty slots, the model
// header with its descriptors and matrices, and meshes with their lists.
#include "gma/gma_bt_effect_models.h"
#include "gma/gma_writer.h"

#include <cstring>
#include "support/file_bytes.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace {

using test_support::get16;
using test_support::get32;

TEST(GmaWriter, LaysOutTheTableModelsAndMeshes) {
    gma_model a{.name = "alpha", .flags = 0x04};
    a.textures = {gma_texture{.flags = 0x800, .tpl_index = 3, .lod_bias = -5, .texture_number = 7}};
    a.matrices = {std::array<f32, 16>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    a.matrix_ids = {0, 255, 255, 255, 255, 255, 255, 255};
    a.layer1 = {gma_mesh{.list0 = std::vector<u8>(32, 0xaa)}};
    a.layer2 = {gma_mesh{.alpha = 100, .layer_count = 0, .list1 = std::vector<u8>(16, 0xbb)}};
    std::vector<u8> f = gma_build({a, gma_model{.name = "gone", .empty = true}});

    ASSERT_EQ(get32(f, 0), 2u);
    size_t base = get32(f, 4);
    EXPECT_EQ(base % 32, 0u);
    size_t names = 8 + 8 * 2;
    EXPECT_STREQ(reinterpret_cast<const char*>(&f[names + get32(f, 12)]), "alpha");
    EXPECT_STREQ(reinterpret_cast<const char*>(&f[names + get32(f, 20)]), "gone");
    EXPECT_EQ(get32(f, 16), 0xffffffffu);

    size_t m = base + get32(f, 8);
    EXPECT_EQ(m % 32, 0u);
    EXPECT_EQ(get32(f, m), 0x47434d46u);
    EXPECT_EQ(get32(f, m + 4), 0x04u);
    EXPECT_EQ(get16(f, m + 24), 1);
    EXPECT_EQ(get16(f, m + 26), 1);
    EXPECT_EQ(get16(f, m + 28), 1);
    EXPECT_EQ(f[m + 30], 1);
    EXPECT_EQ(f[m + 40], 0);
    EXPECT_EQ(get32(f, m + 96), 0x800u);
    EXPECT_EQ(get16(f, m + 100), 3);
    EXPECT_EQ(s8(f[m + 102]), -5);
    EXPECT_EQ(f[m + 109], 7);
    f32 one;
    std::memcpy(&one, &f[m + 128 + 20], 4); // matrix row 1, column 1
    EXPECT_EQ(one, 1.0f);

    size_t mesh = m + get32(f, m + 32);
    EXPECT_EQ(mesh % 32, 0u);
    EXPECT_EQ(f[mesh + 19], 1); // list 0 only
    EXPECT_EQ(get32(f, mesh + 40), 32u);
    EXPECT_EQ(f[mesh + 96], 0xaa);
    size_t second = mesh + 96 + 32;
    EXPECT_EQ(f[second + 17], 100);
    EXPECT_EQ(f[second + 18], 0);
    EXPECT_EQ(f[second + 19], 2); // list 1 only
    EXPECT_EQ(get32(f, second + 44), 16u);
    EXPECT_EQ(f[second + 96], 0xbb);
}

TEST(GmaWriter, RefusesListsThatAreNotWholeQuadwords) {
    gma_model m{.name = "odd"};
    m.layer1 = {gma_mesh{.list0 = std::vector<u8>(20)}};
    EXPECT_THROW(gma_build({m}), std::invalid_argument);
}

// A mesh's extension block follows its lists: a 32-byte header with the
// sizes of its two lists at +8 and +12, then the lists; bits 2 and 3 of the
// list mask say which it holds.
TEST(GmaWriter, AnExtensionBlockFollowsTheListsWithItsSizes) {
    gma_model m{.name = "ext"};
    m.layer1 = {gma_mesh{.list0 = std::vector<u8>(16, 0xaa),
                         .ext0 = std::vector<u8>(32, 0xbb),
                         .ext1 = std::vector<u8>(16, 0xcc)}};
    std::vector<u8> f = gma_build({m});
    const size_t model = get32(f, 4) + get32(f, 8), mesh = model + get32(f, model + 32);
    EXPECT_EQ(f[mesh + 19], 0x1 | 0x4 | 0x8);
    const size_t ext = mesh + 96 + 16;
    EXPECT_EQ(get32(f, ext + 8), 32u);
    EXPECT_EQ(get32(f, ext + 12), 16u);
    EXPECT_EQ(f[ext + 32], 0xbb);
    EXPECT_EQ(f[ext + 64], 0xcc);
    EXPECT_EQ(f.size(), ext + 32 + 48);
}

// A multi-matrix model's matrix ids, its own and its meshes', name matrices
// it has (255: a slot left unused).
TEST(GmaWriter, RefusesMatrixIdsPastAMultiMatrixModelsMatrices) {
    gma_model m{.name = "multi", .flags = 0x04};
    m.matrices.resize(2);
    m.layer1 = {gma_mesh{}};
    m.layer1[0].matrix_ids[0] = 1;
    EXPECT_NO_THROW(gma_build({m}));
    m.layer1[0].matrix_ids[1] = 2;
    EXPECT_THROW(gma_build({m}), std::invalid_argument);
    m.layer1[0].matrix_ids[1] = 255;
    m.matrix_ids[7] = 2;
    EXPECT_THROW(gma_build({m}), std::invalid_argument);
}

TEST(GmaWriter, DisplayListsEndInARetTagAndNeedAVectorUnitProgram) {
    std::vector<gma_vertex> strip(5);
    std::vector<u8> list = gma_display_list(0x2600, {strip});
    ASSERT_GE(list.size(), 32u);
    EXPECT_EQ(list.size() % 16, 0u);
    EXPECT_EQ(get32(list, list.size() - 16) >> 28 & 7, 6u); // ret
    EXPECT_THROW(gma_display_list(0x400, {strip}), std::invalid_argument);
}

TEST(GmaWriter, EffectiveModelsKeepTheirVerticesStripsAndSkinning) {
    gma_model m{.name = "skin", .flags = 0x18};
    m.matrices = {std::array<f32, 16>{}};
    m.effective.vertices = {gma_vertex{.position = {1, 2, 3}}, gma_vertex{}, gma_vertex{}};
    m.effective.influences = {{gma_influence{.matrix = 0, .weight = 0.5f}}, {}, {}};
    m.effective.skin_data = {9, 8, 7, 6};
    m.layer1 = {gma_mesh{.strips1 = {{2, 0, 1}}}};
    std::vector<u8> f = gma_build({m});
    size_t model = get32(f, 4) + get32(f, 8), h = model + get32(f, model + 32);
    EXPECT_EQ(get32(f, h), 3u);
    size_t buffers = h + get32(f, h + 8), source = h + get32(f, h + 4);
    EXPECT_EQ(source, buffers + 2 * 3 * 96);
    f32 x;
    std::memcpy(&x, &f[buffers + 3 * 96], 4); // vertex 0 of buffer 1
    EXPECT_EQ(x, 1.0f);
    EXPECT_EQ(f[buffers + 76], 1); // one influence
    EXPECT_EQ(get32(f, source + 32), 0u);
    size_t strips = h + get32(f, h + 12);
    EXPECT_EQ(f[h + 32 + 19], 2); // list 1 only, of four words
    EXPECT_EQ(get32(f, h + 32 + 44), 4u);
    EXPECT_EQ(get32(f, strips), 3u);
    EXPECT_EQ(get32(f, strips + 4), 2u * 96);
    EXPECT_EQ(f[h + get32(f, h + 16)], 9);

    m.layer1[0].strips1 = {{3}};
    EXPECT_THROW(gma_build({m}), std::invalid_argument);
}

} // namespace

// Every model index the party effect kinds draw is a model of the set: the
// flashes, bursts and puffs, the crossed flashes' pairs, every splash frame
// of the three rows and the smoke.
TEST(GmaWriter, ThePartyEffectSetHasAModelAtEveryIndexTheKindsDraw) {
    const std::vector<gma_model> set = gma_bt_effect_models();
    ASSERT_EQ(set.size(), GMA_BT_EFFECT_MODEL_COUNT);
    std::vector<u32> drawn = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 26, 32, 33, 34, 35, 36};
    for (u32 first : {30u, 18u, 14u})
        for (u32 k = 0; k < 4; ++k) drawn.push_back(first - k);
    for (u32 n : drawn) {
        EXPECT_FALSE(set[n].empty) << n;
        EXPECT_FALSE(set[n].layer1.empty() && set[n].layer2.empty()) << n;
    }
    EXPECT_FALSE(gma_make_bt_effect_models().empty());
    EXPECT_FALSE(gma_make_bt_effect_textures().empty());
}
