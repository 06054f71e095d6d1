// The model loader over files made by the TPL and GMA writers: what a load
// leaves in memory, the texture set-up of the descriptors, frees, and the
// damaged files that must stop it with a message naming them.
#include "core/os/os.h"
#include "gma/gma_skin_models.h"
#include "platform/gs/dma/dma_codes.h"
#include "gma/gma_writer.h"
#include "render/gs_tex_cache.h"
#include "render/gs_texture.h"
#include "render/nl_model.h"
#include "render/qeload.h"
#include "render/tex_fixture.h"
#include "tpl/tpl_writer.h"

#include <cstring>
#include <functional>
#include "support/file_bytes.h"
#include "support/gif_capture.h"

#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <string>

namespace {

using test_support::get16;
using test_support::get32;
using test_support::set16;
using test_support::set32;

// Files served to the loader from memory.
std::map<std::string, std::vector<u8>> files;

void* mem_record(const char* name) {
    auto it = files.find(name);
    return it == files.end() ? nullptr : &it->second;
}
s32 mem_open(const char*, void* record) {
    return record != nullptr;
}
s32 mem_length(void* record) {
    return s32(static_cast<std::vector<u8>*>(record)->size());
}
s32 mem_read(void* record, void* buffer, s32 length, s32 offset) {
    const auto* f = static_cast<std::vector<u8>*>(record);
    std::memcpy(buffer, f->data() + offset, size_t(length));
    return length;
}
s32 mem_close(void*) {
    return 1;
}
void mem_after_close(void*) {}

const qe_file_hooks memory_hooks = {mem_record, mem_open,  mem_length,
                                    mem_read,   mem_close, mem_after_close};

// Offsets in the demo GMA: the first model and its first mesh.
size_t model0(const std::vector<u8>& f) {
    return get32(f, 4) + get32(f, 8);
}
size_t mesh0(const std::vector<u8>& f) {
    return model0(f) + get32(f, model0(f) + 32);
}

size_t list0(const std::vector<u8>& f) {
    return mesh0(f) + 96;
}

class QeLoadTest : public TexTest {
  protected:
    void SetUp() override {
        TexTest::SetUp();
        files.clear();
        qeSetFileHooks(&memory_hooks);
        qeSetDefaultMemHooks();
        files["common.tpl"] = tpl_make_demo_common();
        files["common.gma"] = gma_make_demo_common();
    }
    void TearDown() override {
        qeSetDefaultFileHooks();
        TexTest::TearDown();
    }

    static bool inside(const void* p, const void* block, size_t size) {
        auto a = reinterpret_cast<uintptr_t>(p), b = reinterpret_cast<uintptr_t>(block);
        return a >= b && a < b + size;
    }
};

TEST_F(QeLoadTest, TplSetPointsIntoItsOwnCopy) {
    tpl_set* set = qeLoadTexture("common.tpl");
    ASSERT_NE(set, nullptr);
    const size_t block = files["common.tpl"].size() + 64;
    EXPECT_EQ(set->count, 4u);
    EXPECT_EQ(set->file.get(), reinterpret_cast<u8*>(set) + 64);
    EXPECT_EQ(reinterpret_cast<u8*>(set->entries.get()), set->file + 4);
    EXPECT_EQ(set->last, 0u);
    for (u32 i = 0; i < set->count; ++i) {
        if (set->entries[i].format & TPL_FORMAT_EMPTY) continue;
        u8* image = qeGetTextureImage(set->file, i);
        EXPECT_EQ(image, set->file + set->entries[i].offset);
        EXPECT_TRUE(inside(image, set, block)) << i;
    }
    EXPECT_EQ(qeGetTextureImage(set->file, 4), nullptr);
    EXPECT_EQ(qeLoadTexture("missing.tpl"), nullptr);
    qeFreeTexture(set);
}

TEST_F(QeLoadTest, GmaSetRelocatesModelsNamesAndTextures) {
    tpl_set* tpl = qeLoadTexture("common.tpl");
    gma_model_set* set = qeLoadModel("common.gma", tpl);
    ASSERT_NE(set, nullptr);
    const size_t block = files["common.gma"].size() + 64;
    u8* file = reinterpret_cast<u8*>(set) + 64;
    EXPECT_EQ(set->count, 3u);
    EXPECT_EQ(reinterpret_cast<u8*>(set->entries.get()), file + 8);
    EXPECT_EQ(set->names.get(), reinterpret_cast<char*>(file + 8 + 8 * 3));
    EXPECT_STREQ(set->entries[0].name, "demo_plate");
    EXPECT_STREQ(set->entries[1].name, "Invalid Model");
    EXPECT_EQ(set->entries[1].model.get(), nullptr);
    EXPECT_STREQ(set->entries[2].name, "demo_marker");
    for (u32 i : {0u, 2u}) {
        EXPECT_TRUE(inside(set->entries[i].model, set, block)) << i;
        EXPECT_TRUE(inside(set->entries[i].name, set, block)) << i;
        EXPECT_EQ(set->entries[i].model->magic, GCMF_MAGIC);
    }

    gcmf_model* plate = set->entries[0].model;
    ASSERT_EQ(plate->texture_count, 2);
    gcmf_texture* desc = plate->textures();
    for (u32 i = 0; i < 2; ++i) {
        EXPECT_EQ(desc[i].texobj.get(), &plate->texobjs[i]);
        EXPECT_EQ(desc[i].image.get(), qeGetTextureImage(tpl->file, desc[i].tpl_index));
    }
    // The checkerboard has two mipmap levels and asks for all of them; the
    // gradient has none and asks for nearest texels.
    EXPECT_EQ(GsTexGetWidth(desc[0].texobj), 32u);
    EXPECT_EQ(entry(*desc[0].texobj)->min_filter, GS_FILTER_LINEAR_MIP_LINEAR);
    EXPECT_EQ(entry(*desc[0].texobj)->image.level_count, 2);
    EXPECT_EQ(entry(*desc[1].texobj)->min_filter, GS_FILTER_NEAREST_MIP_NEAREST);
    EXPECT_EQ(entry(*desc[1].texobj)->mag_filter, GS_FILTER_NEAREST);

    auto* mesh = reinterpret_cast<gcmf_mesh*>(reinterpret_cast<u8*>(plate) + plate->mesh_offset);
    EXPECT_EQ(mesh->flags & GCMF_MESH_UNTEXTURED, 0u);
    gcmf_model* marker = set->entries[2].model;
    mesh = reinterpret_cast<gcmf_mesh*>(reinterpret_cast<u8*>(marker) + marker->mesh_offset);
    EXPECT_EQ(mesh->flags & (GCMF_MESH_UNTEXTURED | GCMF_MESH_VERTEX_COLOURS),
              GCMF_MESH_UNTEXTURED | GCMF_MESH_VERTEX_COLOURS);
    qeFreeModel(set);
    qeFreeTexture(tpl);
}

TEST_F(QeLoadTest, WithoutATplEveryMeshIsUntextured) {
    gma_model_set* set = qeLoadModel("common.gma", nullptr);
    gcmf_model* plate = set->entries[0].model;
    EXPECT_EQ(plate->texture_count, 0);
    EXPECT_EQ(plate->texobjs.get(), nullptr);
    auto* mesh = reinterpret_cast<gcmf_mesh*>(reinterpret_cast<u8*>(plate) + plate->mesh_offset);
    for (u32 i = 0; i < 2; ++i) {
        EXPECT_EQ(mesh->layer_count, 0);
        EXPECT_NE(mesh->flags & GCMF_MESH_UNTEXTURED, 0u);
        mesh = reinterpret_cast<gcmf_mesh*>(reinterpret_cast<u8*>(mesh) + gcmf_mesh_size(mesh));
    }
    qeFreeModel(set);
}

TEST_F(QeLoadTest, TwoSetsShareTexturesAndFreeingGivesEverythingBack) {
    const s32 free_before = OSCheckHeap(heap);
    const s32 entries_before = cache->entries.count;
    tpl_set* tpl_a = qeLoadTexture("common.tpl");
    tpl_set* tpl_b = qeLoadTexture("common.tpl");
    gma_model_set* a = qeLoadModel("common.gma", tpl_a);
    gma_model_set* b = qeLoadModel("common.gma", tpl_b);
    texture_object* ta = a->entries[0].model->texobjs;
    texture_object* tb = b->entries[0].model->texobjs;
    EXPECT_EQ(ta[0].cache_id, tb[0].cache_id);
    EXPECT_EQ(cache->entries.count, entries_before + 2);

    // The first set goes, with its copy of the images: the second's
    // textures still bind, from its own copy.
    qeFreeModel(a);
    qeFreeTexture(tpl_a);
    ASSERT_TRUE(GsTexCacheIsValid(&cache->entries, tb[0].cache_id));
    EXPECT_EQ(GsTexGetData(&tb[0]), qeGetTextureImage(tpl_b->file, 0));
    GsTexBind(&tb[0]);
    EXPECT_TRUE(entry(tb[0])->resident);

    qeFreeModel(b);
    qeFreeTexture(tpl_b);
    EXPECT_EQ(cache->entries.count, entries_before);
    EXPECT_EQ(OSCheckHeap(heap), free_before);
}

// The plate's checkerboard is also in a texture set loaded after it whose
// objects take it without mipmaps (the common set of NL models): the plate
// still draws it mipmapped, so it looks the same whatever loaded since.
TEST_F(QeLoadTest, APlateKeepsItsMipmapsWhenALaterSetSharesItsImage) {
    tpl_set* tpl = qeLoadTexture("common.tpl");
    gma_model_set* set = qeLoadModel("common.gma", tpl);
    texture_object* plate = set->entries[0].model->texobjs;
    const std::vector<u8>& bytes = files["common.tpl"];
    auto* block =
        static_cast<u8*>(OSAllocFromHeap(OSGetCurrentHeap(), u32(bytes.size()) + NL_TEXTURE_ROOM));
    ASSERT_NE(block, nullptr);
    std::memcpy(block + NL_TEXTURE_ROOM, bytes.data(), bytes.size());
    tpl_set* later = nl_texture_set_make("later.tpl", block, u32(bytes.size()));
    texture_object* other = nl_texture_objects(later);
    ASSERT_EQ(other[0].cache_id, plate[0].cache_id);

    test_support::gif_capture cap;
    GsTexBind(&plate[0]);
    GsTexBind(&other[0]);
    GsTexBind(&plate[0]);
    GsPacketKick(buf);
    const std::vector<u64> tex1 = cap.values_of(GS_TEX1_1);
    ASSERT_EQ(tex1.size(), 3u);
    for (size_t i : {0u, 2u}) {
        EXPECT_EQ((tex1[i] >> 2) & 7, 2u) << "bind " << i; // both smaller levels
        EXPECT_EQ((tex1[i] >> 6) & 7, u64(GS_FILTER_LINEAR_MIP_LINEAR)) << "bind " << i;
    }
    EXPECT_EQ((tex1[1] >> 6) & 7, u64(GS_FILTER_LINEAR));

    nl_texture_free(later);
    qeFreeModel(set);
    qeFreeTexture(tpl);
}

TEST_F(QeLoadTest, MipLevelsOfASize) {
    const u32 cases[][3] = {{4, 4, 0},    {8, 8, 1},     {16, 16, 2},   {256, 256, 6}, {128, 32, 3},
                            {32, 128, 3}, {96, 64, 255}, {64, 96, 255}, {1, 1, 0},     {512, 8, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(qeCalcMipLevels(c[0], c[1]), c[2]) << c[0] << " x " << c[1];
}

// One descriptor against one TPL entry of its own.
struct descriptor_case {
    const char* name;
    u32 flags;
    u16 w, h, levels;
    u8 clamp_s, clamp_t;
    u8 min, mag;
};

const descriptor_case descriptor_cases[] = {
    {"WrapZeroAndThreeRepeat", 0 << 2 | 3 << 4, 32, 32, 1, 0, 0, GS_FILTER_LINEAR_MIP_NEAREST,
     GS_FILTER_LINEAR},
    {"MirrorIsDrawnAsRepeat", 2 << 2 | 2 << 4, 32, 32, 1, 0, 0, GS_FILTER_LINEAR_MIP_NEAREST,
     GS_FILTER_LINEAR},
    {"NotAPowerOfTwoClamps", 15 << 7, 96, 64, 1, 1, 1, GS_FILTER_LINEAR_MIP_NEAREST,
     GS_FILTER_LINEAR},
    {"AllLevelsTrilinear", 15 << 7, 64, 64, 4, 0, 0, GS_FILTER_LINEAR_MIP_LINEAR, GS_FILTER_LINEAR},
    {"LevelsTheFileLacksAreNotUsed", 15 << 7, 64, 64, 1, 0, 0, GS_FILTER_LINEAR_MIP_NEAREST,
     GS_FILTER_LINEAR},
    {"NearestWithLevels", 0x800 | 2 << 7, 64, 64, 3, 0, 0, GS_FILTER_NEAREST_MIP_LINEAR,
     GS_FILTER_NEAREST},
    {"NearestWithout", 0x800, 64, 64, 3, 0, 0, GS_FILTER_NEAREST_MIP_NEAREST, GS_FILTER_NEAREST},
};

class Descriptor : public QeLoadTest, public testing::WithParamInterface<descriptor_case> {};

TEST_P(Descriptor, SetsWrapAndFilters) {
    const descriptor_case& c = GetParam();
    tpl_image img{.format = 30, .width = c.w, .height = c.h};
    for (u32 l = 0; l < c.levels; ++l)
        img.levels.emplace_back(size_t(c.w >> l) * (c.h >> l), 1);
    files["one.tpl"] = tpl_build({img});
    gma_model m{.name = "one"};
    m.textures = {gma_texture{.flags = c.flags}};
    m.layer1 = {gma_mesh{}};
    files["one.gma"] = gma_build({m});

    tpl_set* tpl = qeLoadTexture("one.tpl");
    gma_model_set* set = qeLoadModel("one.gma", tpl);
    const tex_cache_entry* e = entry(set->entries[0].model->texobjs[0]);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->clamp_s, c.clamp_s);
    EXPECT_EQ(e->clamp_t, c.clamp_t);
    EXPECT_EQ(e->min_filter, c.min);
    EXPECT_EQ(e->mag_filter, c.mag);
    qeFreeModel(set);
    qeFreeTexture(tpl);
}

INSTANTIATE_TEST_SUITE_P(Flags, Descriptor, testing::ValuesIn(descriptor_cases),
                         [](const auto& info) { return info.param.name; });

// A texture a model draws with must have its picture in the set: a set
// that lost its entries or pictures is refused naming it, never drawn as a
// model without its pictures. Either file may be the damaged one (a flip in
// the model's index, a cut in the set): both are named. Descriptors marked
// without a texture need none.
TEST_F(QeLoadTest, ATextureAModelUsesWithoutAPictureStopsNamingBothFiles) {
    auto stray = [](u16 index, u32 flags) {
        gma_model m{.name = "stray"};
        m.textures = {gma_texture{.flags = flags, .tpl_index = index}};
        m.layer1 = {gma_mesh{}};
        files["stray.gma"] = gma_build({m});
    };
    // Entry 2 of the common set is an empty slot.
    stray(2, GCMF_TEX_NONE);
    tpl_set* tpl = qeLoadTexture("common.tpl");
    gma_model_set* set = qeLoadModel("stray.gma", tpl);
    EXPECT_EQ(set->entries[0].model->textures()[0].texobj.get(), nullptr);
    qeFreeModel(set);

    const struct {
        u16 index;
        const char* message;
    } rows[] = {
        {9, "kovir: fatal: stray.gma: model <stray> uses texture 9, but common.tpl holds 4 "
            "textures"},
        {2, "kovir: fatal: stray.gma: model <stray> uses texture 2, but it has no picture in "
            "common.tpl"},
    };
    for (const auto& r : rows) {
        stray(r.index, 0);
        EXPECT_EXIT(qeLoadModel("stray.gma", tpl), testing::ExitedWithCode(1), r.message)
            << r.index;
    }
    qeFreeTexture(tpl);
}

// A set whose count was zeroed loads as empty: a model asked of it by
// number is warned of once, naming the file and the entry, and left out.
TEST_F(QeLoadTest, AModelAskedOfASetWithoutItIsNamedWithItsFile) {
    set32(files["common.gma"], 0, 0);
    tpl_set* tpl = qeLoadTexture("common.tpl");
    // The models the file still holds say at once that its count was lost.
    testing::internal::CaptureStderr();
    gma_model_set* set = qeLoadModel("common.gma", tpl);
    EXPECT_TRUE(std::regex_search(testing::internal::GetCapturedStderr(),
                                  std::regex("kovir: warning: common.gma: a file of 0 models "
                                             "holds [0-9]+ bytes of models; they are left out")));
    ASSERT_NE(set, nullptr);
    EXPECT_STREQ(qeModelSetName(set), "common.gma");
    EXPECT_STREQ(qeTextureName(tpl), "common.tpl");
    testing::internal::CaptureStderr();
    EXPECT_EQ(qeModelAt(set, 1), nullptr);
    EXPECT_EQ(qeModelAt(set, 2), nullptr);
    EXPECT_EQ(
        testing::internal::GetCapturedStderr(),
        "kovir: warning: common.gma: model 1 asked of a file of 0 models; drawn without it\n");
    // Not a damaged file: no set, no model.
    EXPECT_EQ(qeModelAt(nullptr, 3), nullptr);
    qeFreeModel(set);
    // Nor is a file of no models as the writer makes it: nothing is said.
    files["empty.gma"] = gma_build({});
    testing::internal::CaptureStderr();
    qeFreeModel(qeLoadModel("empty.gma", tpl));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    qeFreeTexture(tpl);
}

TEST_F(QeLoadTest, SingleModelFilesLoadOrAreRefused) {
    const std::vector<u8>& gma = files["common.gma"];
    // The plate model on its own, as the first bytes of a file.
    files["plate.bin"].assign(gma.begin() + long(get32(gma, 4) + get32(gma, 8)),
                              gma.begin() + long(get32(gma, 4) + get32(gma, 24)));
    tpl_set* tpl = qeLoadTexture("common.tpl");
    gcmf_model* model = qeLoadSingleModel("plate.bin", tpl);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(GsTexGetWidth(&model->texobjs[0]), 32u);
    qeFreeSingleModel(model);

    const s32 free_before = OSCheckHeap(heap);
    files["plate.bin"][0] ^= 1;
    EXPECT_EQ(qeLoadSingleModel("plate.bin", tpl), nullptr);
    EXPECT_EQ(OSCheckHeap(heap), free_before);
    qeFreeTexture(tpl);
}

// Two entries may name the very same image: it is no damage.
TEST_F(QeLoadTest, TwoEntriesNamingTheSameImageLoad) {
    std::vector<u8>& f = files["common.tpl"];
    std::copy(f.begin() + 24, f.begin() + 44, f.begin() + 64);
    tpl_set* tpl = qeLoadTexture("common.tpl");
    ASSERT_NE(tpl, nullptr);
    EXPECT_EQ(tpl->entries[3].offset, tpl->entries[1].offset);
    EXPECT_EQ(tpl->entries[3].width, 16);
    qeFreeTexture(tpl);
}

// A side of 0 says a slot has no image, and the slot gets no texture; beside
// the other words of an image it is a lost side, said naming the file. A
// slot of zeros, or one marked empty, says nothing more and is not named.
TEST_F(QeLoadTest, ASideOf0BesideAnImageIsSaidNamingTheFile) {
    const struct {
        const char* what;
        size_t at;
        u32 word;
        const char* says; // nullptr: nothing
    } rows[] = {
        {"entry 0 lost its width", 12, 32u << 16,
         "kovir: warning: common.tpl: entry 0: a 0 x 32 image \\(format 30 at offset [0-9]+\\) "
         "has a side of 0 and is left out"},
        {"entry 1 lost both sides", 32, 0,
         "kovir: warning: common.tpl: entry 1: a 0 x 0 image \\(format 31 at offset [0-9]+\\)"},
        {"the empty slot lost its mark", 44, 0, nullptr},
        {"the empty slot as it is", 0, 4, nullptr},
        // A set of no textures holding images has lost its count.
        {"the count lost", 0, 0,
         "kovir: warning: common.tpl: a file of 0 textures holds images after its count; they "
         "are left out"},
    };
    const std::vector<u8> whole = files["common.tpl"];
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        files["common.tpl"] = whole;
        set32(files["common.tpl"], r.at, r.word);
        testing::internal::CaptureStderr();
        tpl_set* tpl = qeLoadTexture("common.tpl");
        const std::string err = testing::internal::GetCapturedStderr();
        ASSERT_NE(tpl, nullptr);
        if (r.says)
            EXPECT_TRUE(std::regex_search(err, std::regex(r.says))) << err;
        else
            EXPECT_EQ(err, "");
        qeFreeTexture(tpl);
    }
    // A file of no textures as the writer makes it says nothing.
    files["common.tpl"] = tpl_build({});
    testing::internal::CaptureStderr();
    qeFreeTexture(qeLoadTexture("common.tpl"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// A multi-matrix model of two matrices: one mesh whose vertices take
// matrix slot 1, which the mesh gives matrix 1; its list comes again in an
// extension block (the model's last bytes).
std::vector<u8> extended_gma() {
    gma_model m{.name = "arm", .flags = 0x04};
    const std::array<f32, 16> identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    m.matrices = {identity, identity};
    m.matrix_ids = {0, 255, 255, 255, 255, 255, 255, 255};
    std::vector<gma_vertex> strip(3);
    for (u32 k = 0; k < 3; ++k)
        strip[k] = {.position = {f32(k & 1), f32(k / 2), 0}, .matrix_slot = 1};
    gma_mesh mesh{.layer_count = 0, .attr_mask = 0x2601, .list0 = gma_display_list(0x2601, {strip})};
    mesh.matrix_ids[0] = 1;
    mesh.ext0 = mesh.list0;
    m.layer1 = {mesh};
    return gma_build({m});
}

// Where the extension block of extended_gma's mesh starts.
size_t ext0(const std::vector<u8>& f) {
    return list0(f) + get32(f, mesh0(f) + 40);
}

// --- Damaged files ---------------------------------------------------------------

struct damage_case {
    const char* name;
    const char* file; // "common.tpl" or "common.gma"
    std::function<void(std::vector<u8>&)> damage;
    const char* message;
};

const damage_case damage_cases[] = {
    {"TplCut", "common.tpl", [](auto& f) { f.resize(2); },
     "common.tpl: entry table: entry count at offset 0 \\(4 bytes\\) runs past the end"},
    {"TplCountTooLarge", "common.tpl", [](auto& f) { set32(f, 0, 1000); },
     "common.tpl: entry table: entry table at offset 4 \\(20000 bytes\\) runs past"},
    {"TplImagePastTheEnd", "common.tpl", [](auto& f) { set32(f, 8, u32(f.size()) - 32); },
     "common.tpl: entry 0: .* runs past the end of the file"},
    {"TplImageNotAligned", "common.tpl", [](auto& f) { set32(f, 8, get32(f, 8) + 4); },
     "common.tpl: entry 0: image at offset [0-9]+ is not aligned to 16 bytes"},
    {"TplUnknownFormat", "common.tpl", [](auto& f) { set32(f, 4, 5); },
     "common.tpl: entry 0: texture format 5 is not one this program draws"},
    // Bits beside the format number and the empty mark would pass for an
    // empty slot and leave the picture out without a word.
    {"TplFormatWordOfJunk", "common.tpl", [](auto& f) { set32(f, 4, 0x7ffffff0); },
     "common.tpl: entry 0: format word 0x7ffffff0 has bits no texture format has"},
    // Images follow the table: one placed on it would be drawn from the
    // entries' own words.
    {"TplImageOnTheEntryTable", "common.tpl", [](auto& f) { set32(f, 8, 0); },
     "common.tpl: entry 0: image at offset 0 lies on the entry table \\([0-9]+ entries\\)"},
    // Each image has bytes of its own: an offset moved into another image
    // would draw that image's bytes.
    {"TplImageReachingIntoAnother", "common.tpl", [](auto& f) { set32(f, 68, get32(f, 28) + 16); },
     "common.tpl: entry 3: image at offset [0-9]+ \\(256 bytes\\) overlaps another part of the "
     "file"},
    {"TplImageStartingAnotherOfOtherSize", "common.tpl",
     [](auto& f) { set32(f, 68, get32(f, 28)); },
     "common.tpl: entry 3: image at offset [0-9]+ \\(256 bytes\\) is another entry's image of "
     "1280"},
    {"TplTooWide", "common.tpl", [](auto& f) { set16(f, 12, 2048); },
     "common.tpl: entry 0: a 2048 x 32 texture is larger than the GS draws"},
    {"TplTooManyLevels", "common.tpl", [](auto& f) { set16(f, 16, 7); },
     "common.tpl: entry 0: 7 mipmap levels are more than a 32 x 32 texture has"},
    {"TplKeyPastTheEnd", "common.tpl", [](auto& f) { set16(f, 22, 0xffff); },
     "common.tpl: entry 0: key at offset [0-9]+ \\(4 bytes\\) runs past"},
    // An image holds at least its first level: a lost count is no count.
    {"TplNoLevels", "common.tpl", [](auto& f) { set16(f, 16, 0); },
     "common.tpl: entry 0: an image of 0 mipmap levels, without its first"},
    {"GmaCountTooLarge", "common.gma", [](auto& f) { set32(f, 0, 0x10000000); },
     "common.gma: model table: model table at offset 8 .* runs past"},
    {"GmaBasePastTheEnd", "common.gma", [](auto& f) { set32(f, 4, 0x7fffffff); },
     "common.gma: model table: model base at offset 2147483647"},
    {"GmaModelPastTheEnd", "common.gma", [](auto& f) { set32(f, 8, u32(f.size())); },
     "common.gma: model \"demo_plate\": header at offset [0-9]+ \\(96 bytes\\) runs past"},
    {"GmaNameWithoutEnd", "common.gma", [](auto& f) { set32(f, 12, 0x100000); },
     "common.gma: model 0: name at offset [0-9]+ \\(0 bytes\\) runs past"},
    {"GmaNotAModel", "common.gma", [](auto& f) { set32(f, model0(f), 0x12345678); },
     "common.gma: model \"demo_plate\": no GCMF mark \\(0x12345678\\)"},
    // The floats the view tests, the depth sort and the skinning take: a NaN
    // or an infinity from the disc stops the load at its offset.
    {"GmaSphereCentreNaN", "common.gma", [](auto& f) { set32(f, model0(f) + 12, 0x7fc00000); },
     "common.gma: model \"demo_plate\": bounding-sphere centre: nan at offset [0-9]+ where a "
     "number must stand"},
    {"GmaSphereRadiusInfinite", "common.gma",
     [](auto& f) { set32(f, model0(f) + 20, 0x7f800000); },
     "common.gma: model \"demo_plate\": bounding-sphere radius: inf at offset"},
    {"GmaBoxNaN", "common.gma", [](auto& f) { set32(f, model0(f) + 84, 0xfffffff0); },
     "common.gma: model \"demo_plate\": bounding box: -?nan at offset"},
    {"GmaDefaultMatrixNaN", "common.gma",
     [](auto& f) {
         f = gma_build({gma_skinned_chain("pipe", 2, {0, -1, 0}, 0.5f)});
         const size_t model = model0(f);
         set32(f, model + 96 + 32 * get16(f, model + 24) + 64 + 48, 0x7ffffff0);
     },
     "common.gma: model \"pipe\": default matrices: nan at offset"},
    // A multi-matrix model's matrix ids name matrices it has: one past
    // them would pose its vertices by the matrices of another model.
    {"GmaMeshMatrixIdPastTheMatrices", "common.gma",
     [](auto& f) {
         f = extended_gma();
         f[mesh0(f) + 32] = 7;
     },
     "common.gma: model \"arm\", mesh 0: matrix ids: slot 1 names matrix 7 of 2"},
    {"GmaDefaultMatrixIdPastTheMatrices", "common.gma",
     [](auto& f) {
         f = extended_gma();
         f[model0(f) + 41] = 2;
     },
     "common.gma: model \"arm\": default matrix ids: slot 2 names matrix 2 of 2"},
    // The extension block's lists are stepped over by their sizes: a size
    // past the file, or one lost, leaves the next mesh (or the model's
    // end) where no mesh is.
    {"GmaExtensionListPastTheFile", "common.gma",
     [](auto& f) {
         f = extended_gma();
         set32(f, ext0(f) + 8, 0x100000);
     },
     "common.gma: model \"arm\", mesh 0: mesh with its display lists at offset [0-9]+ "
     "\\([0-9]+ bytes\\) runs past"},
    {"GmaExtensionListSizeLost", "common.gma",
     [](auto& f) {
         f = extended_gma();
         set32(f, ext0(f) + 8, 0);
     },
     "common.gma: model \"arm\": byte [0-9]+ after its parts \\(which end at [0-9]+\\) holds "
     "data no count or size names: one is lost"},
    // Mesh counts lost to 0 leave the meshes in the file, named by nothing.
    {"GmaMeshCountsLost", "common.gma", [](auto& f) { set32(f, model0(f) + 26, 0); },
     "common.gma: model \"demo_plate\": byte [0-9]+ after its parts \\(which end at [0-9]+\\) "
     "holds data no count or size names: one is lost"},
    // A name offset lost to 0 gives its model the first model's name; the
    // name left over shows it.
    {"GmaNameOffsetLost", "common.gma", [](auto& f) { set32(f, 28, 0); },
     "common.gma: name block: the name \"demo_marker\" at offset [0-9]+ is no model's: a name "
     "offset was lost"},
    {"GmaModelTwice", "common.gma", [](auto& f) { set32(f, 24, get32(f, 8)); },
     "common.gma: model \"demo_marker\": model at offset [0-9]+ \\(96 bytes\\) overlaps "
     "another part"},
    // The texture set-up writes object pointers into the descriptors: a mesh
    // placed on them would have its checked sizes changed.
    {"GmaMeshOnTheDescriptors", "common.gma", [](auto& f) { set32(f, model0(f) + 32, 96); },
     "common.gma: model \"demo_plate\", mesh 0: mesh with its display lists at offset [0-9]+ "
     "\\(96 bytes\\) overlaps another part"},
    // Level counts are checked against the sides before any shift by them.
    {"TplLevelsPastAnyShift", "common.tpl", [](auto& f) { set16(f, 16, 40); },
     "common.tpl: entry 0: 40 mipmap levels are more than a 32 x 32 texture has"},
    {"GmaTooManyTextures", "common.gma", [](auto& f) { set16(f, model0(f) + 24, 0xffff); },
     "common.gma: model \"demo_plate\": texture descriptors at offset [0-9]+ .* runs past"},
    {"GmaMeshesPastTheEnd", "common.gma", [](auto& f) { set32(f, model0(f) + 32, 0x100000); },
     "common.gma: model \"demo_plate\", mesh 0: header at offset [0-9]+ .* runs past"},
    {"GmaMeshTextureIndex", "common.gma", [](auto& f) { set16(f, mesh0(f) + 22, 5); },
     "common.gma: model \"demo_plate\", mesh 0: uses texture descriptor 5 of 2"},
    // The back end has programs for some vertex layouts only, fewer of them
    // under an environment map (positions and normals alone have none).
    {"GmaMeshAttributesNoProgramDraws", "common.gma", [](auto& f) { set32(f, mesh0(f) + 28, 0); },
     "common.gma: model \"demo_plate\", mesh 0: no vector-unit program draws vertex attributes "
     "0x0"},
    {"GmaMeshAttributesPastTheKeys", "common.gma",
     [](auto& f) { set32(f, mesh0(f) + 28, get32(f, mesh0(f) + 28) | 0x10000); },
     "common.gma: model \"demo_plate\", mesh 0: no vector-unit program draws vertex attributes "
     "0x1[0-9a-f]{4}\n"},
    {"GmaEnvironmentMapWithoutItsProgram", "common.gma",
     [](auto& f) {
         f[mesh0(f) + 18] = 1;
         set16(f, mesh0(f) + 22, 0);
         set32(f, mesh0(f) + 28, 0x600);
         set32(f, model0(f) + 96, get32(f, model0(f) + 96) | 1);
     },
     "common.gma: model \"demo_plate\", mesh 0: no vector-unit program draws vertex attributes "
     "0x600 under the environment map of texture descriptor 0"},
    {"GmaListNotQuadwords", "common.gma",
     [](auto& f) {
         f[mesh0(f) + 19] = 1;
         set32(f, mesh0(f) + 40, 8);
     },
     "common.gma: model \"demo_plate\", mesh 0: display list 0 has 8 bytes, not whole "
     "quadwords"},
    {"GmaListPastTheEnd", "common.gma",
     [](auto& f) {
         f[mesh0(f) + 19] = 2;
         set32(f, mesh0(f) + 44, 0x10000);
     },
     "common.gma: model \"demo_plate\", mesh 0: mesh with its display lists at offset"},
    // A display list is called as it lies: its tags may not send the DMA
    // controller past the list or anywhere else.
    {"GmaListTagCountPastTheList", "common.gma", [](auto& f) { set16(f, list0(f), 0xfff0); },
     "common.gma: model \"demo_plate\", mesh 0: display list 0: the DMA tag at byte 0 "
     "carries 65520 quadwords past its [0-9]+ bytes"},
    {"GmaListTagRefersElsewhere", "common.gma",
     [](auto& f) { set32(f, list0(f), (3u << 28) | (get32(f, list0(f)) & 0xffff)); },
     "common.gma: model \"demo_plate\", mesh 0: display list 0: the DMA tag at byte 0 \\(id 3\\) "
     "is not a data tag"},
    {"GmaListReturnsEarly", "common.gma", [](auto& f) { set32(f, list0(f), 6u << 28); },
     "common.gma: model \"demo_plate\", mesh 0: display list 0 returns at byte 0 of"},
    // The VIF codes a tag carries with its data are walked as the draw runs
    // them: only what the emulation carries out, each code's data inside its
    // tag. The tag's first code is left a no-op, the second is spoiled.
    {"GmaListMaskedUnpack", "common.gma",
     [](auto& f) {
         set32(f, list0(f) + 8, VIF_NOP);
         set32(f, list0(f) + 12, vif_unpack(VIF_V4_32, 1, 0) | 0x10000000u);
     },
     "common.gma: model \"demo_plate\", mesh 0: display list 0: the DMA tag at byte 0: masked "
     "unpack \\(code 0x7c010000\\) is not emulated"},
    {"GmaListCodeNotEmulated", "common.gma",
     [](auto& f) {
         set32(f, list0(f) + 8, VIF_NOP);
         set32(f, list0(f) + 12, 0x20000000u);
     },
     "common.gma: model \"demo_plate\", mesh 0: display list 0: the DMA tag at byte 0: code "
     "0x20000000 is not emulated"},
    {"GmaListUnpackPastItsTag", "common.gma",
     [](auto& f) {
         set32(f, list0(f) + 8, VIF_NOP);
         set32(f, list0(f) + 12, vif_unpack(VIF_V4_32, 0, 0));
     },
     "display list 0: the DMA tag at byte 0: the 1024 data words of code 0x6c000000 run past"},
    {"GmaListStartsTheVectorUnitElsewhere", "common.gma",
     [](auto& f) {
         set32(f, list0(f) + 8, VIF_NOP);
         set32(f, list0(f) + 12, vif_mscal(0x40));
     },
     "display list 0: the DMA tag at byte 0: code 0x14000040 starts the vector unit where no "
     "program begins"},
    // Each batch's input is unpacked relative to TOPS inside the smaller
    // half of the renderer's double buffer, and its first quadword is a GIF
    // tag the batch entry can fill; state goes below both halves, and the
    // triangle template is a vertex tag. The plate's list: the prim sign
    // (tag at byte 16), the triangle and fan templates (48, 80), the batch
    // with its tag (112), the start (320).
    {"GmaListBatchTagNotAVertexTag", "common.gma",
     [](auto& f) { set32(f, list0(f) + 132, get32(f, list0(f) + 132) | 3u << 26); },
     "display list 0: the DMA tag at byte 320: code 0x14000080 starts a batch whose GIF tag "
     "\\(0x[0-9a-f]+ 0x[0-9a-f]+\\) is not a vertex tag"},
    {"GmaListBatchWithoutATag", "common.gma", [](auto& f) { set32(f, list0(f) + 124, 0x6c01c001); },
     "display list 0: the DMA tag at byte 320: code 0x14000080 starts a batch that wrote no GIF "
     "tag"},
    {"GmaListUnpackPastTheBatchInput", "common.gma",
     [](auto& f) { set32(f, list0(f) + 124, 0x6c01c155); },
     "display list 0: the DMA tag at byte 112: unpack code 0x6c01c155 writes past the 341 "
     "quadwords of a batch's input"},
    {"GmaListStateUnpackIntoTheInput", "common.gma", [](auto& f) { set32(f, list0(f) + 28, 0x6c01008c); },
     "display list 0: the DMA tag at byte 16: unpack code 0x6c01008c writes past the renderer's "
     "state into the batches' input"},
    {"GmaListTriangleTemplateNotAVertexTag", "common.gma",
     [](auto& f) { set32(f, list0(f) + 68, get32(f, list0(f) + 68) | 3u << 26); },
     "display list 0: the DMA tag at byte 48: unpack code 0x6c0103ff writes a triangle template "
     "that is not a vertex tag"},
    // The first tag carries codes alone: given a quadword of data, its
    // second code is an upload with its data in place.
    {"GmaListLoadsCode", "common.gma",
     [](auto& f) {
         set16(f, list0(f), 1);
         set32(f, list0(f) + 8, VIF_NOP);
         set32(f, list0(f) + 12, vif_mpg(1, 0));
     },
     "display list 0: the DMA tag at byte 0: code 0x4a010000 loads vector-unit code"},
    {"GmaListWithoutReturn", "common.gma",
     [](auto& f) { set32(f, list0(f) + get32(f, mesh0(f) + 40) - 16, 1u << 28); },
     "common.gma: model \"demo_plate\", mesh 0: display list 0 \\([0-9]+ bytes\\) does not end "
     "with a return tag"},
};

class Damaged : public QeLoadTest, public testing::WithParamInterface<damage_case> {};

TEST_P(Damaged, StopsTheLoadNamingTheFile) {
    const damage_case& c = GetParam();
    GetParam().damage(files[c.file]);
    EXPECT_EXIT(
        {
            tpl_set* tpl = qeLoadTexture("common.tpl");
            qeLoadModel("common.gma", tpl);
        },
        testing::ExitedWithCode(1), c.message);
}

INSTANTIATE_TEST_SUITE_P(Files, Damaged, testing::ValuesIn(damage_cases),
                         [](const auto& info) { return info.param.name; });

// A skinned model with its vertices in the model: no writer makes one yet,
// so it is put together behind a model without meshes. Two vertices, one
// strip over both, three skinning influences. Returns the file and, in
// `at`, the offset of its effective header.
std::vector<u8> skinned_gma(size_t* at) {
    gma_model m{.name = "skin"};
    std::vector<u8> f = gma_build({m});
    size_t model = model0(f), h = f.size();
    set32(f, model + 4, 0x18);
    set16(f, model + 26, 1);
    set32(f, model + 32, u32(h - model));
    // Header, mesh, the two vertex buffers (128 to 512), the strip list,
    // the skinning source (528, three influences).
    f.resize(h + 672, 0);
    const u32 head[] = {2, 528, 128, 512, 672};
    std::memcpy(&f[h], head, sizeof head);
    f[h + 32 + 19] = 1;       // list 0
    set32(f, h + 32 + 28, 0x600); // of positions and normals
    set32(f, h + 32 + 40, 3); // of three words
    f[h + 128 + 76] = 1;      // influences of vertex 0
    f[h + 128 + 96 + 76] = 2; // and of vertex 1
    const u32 strip[] = {2, 0, 96};
    std::memcpy(&f[h + 512], strip, sizeof strip);
    *at = h;
    return f;
}

TEST_F(QeLoadTest, SkinnedModelsHaveTheirVerticesAndStripsChecked) {
    size_t h;
    files["skin.gma"] = skinned_gma(&h);
    gma_model_set* set = qeLoadModel("skin.gma", nullptr);
    auto* head = reinterpret_cast<gcmf_effective_header*>(reinterpret_cast<u8*>(set) + 64 + h);
    EXPECT_EQ(head->model_flags, 0x18u);
    qeFreeModel(set);

    const std::pair<std::function<void(std::vector<u8>&, size_t)>, const char*> damages[] = {
        {[](auto& f, size_t h) { set32(f, h, 1000); }, "vertex buffers at offset"},
        {[](auto& f, size_t h) { set32(f, h + 512, 5); }, "a strip of 5 vertices runs past"},
        {[](auto& f, size_t h) { set32(f, h + 520, 97); }, "a strip names a vertex at byte 97"},
        // The load writes the model's flags into the effective header: strips
        // placed there would change after they were checked.
        {[](auto& f, size_t h) { set32(f, h + 12, 0); },
         "strip lists at offset [0-9]+ \\(12 bytes\\) overlaps another part"},
        {[](auto& f, size_t h) { set32(f, h + 4, 128); },
         "skinning source at offset [0-9]+ \\(144 bytes\\) overlaps another part"},
        {[](auto& f, size_t h) { f[h + 128 + 96 + 76] = 0xff; },
         "vertex 1 has -1 skinning influences"},
        {[](auto& f, size_t h) { f[h + 128 + 76] = 4; }, "skinning source at offset"},
    };
    for (const auto& [damage, message] : damages) {
        files["skin.gma"] = skinned_gma(&h);
        damage(files["skin.gma"], h);
        EXPECT_EXIT(qeLoadModel("skin.gma", nullptr), testing::ExitedWithCode(1),
                    std::string("skin.gma: model \"skin\"(, mesh 0)?: ") + message);
    }
}

TEST_F(QeLoadTest, ASkinTableShorterThanTheMatricesStopsTheLoad) {
    gma_model chain = gma_skinned_chain("pipe", 6, {0, -1, 0}, 0.5f);
    files["pipe.gma"] = gma_build({chain});
    qeFreeModel(qeLoadModel("pipe.gma", nullptr));
    // The file ends five entries into the table of six.
    std::vector<u8> f = gma_build({chain});
    u32 word;
    const size_t model = model0(f);
    std::memcpy(&word, &f[model + 32], 4);
    const size_t head = model + word;
    std::memcpy(&word, &f[head + 16], 4);
    f.resize(head + word + 10);
    files["pipe.gma"] = f;
    EXPECT_EXIT(qeLoadModel("pipe.gma", nullptr), testing::ExitedWithCode(1),
                "pipe.gma: model \"pipe\": skinning data at offset [0-9]+ \\(12 bytes\\) runs past");
}

// A 4-bit 4 x 4 texture with 2 x 2 and 1 x 1 levels: each level is sent as
// one quadword, so each takes 16 bytes of the file, the last one too.
TEST_F(QeLoadTest, TinyMipLevelsTakeTheQuadwordTheirUploadSends) {
    tpl_image tiny{.format = TEX_FORMAT_C4, .width = 4, .height = 4, .palette = {0x80ffffff}};
    tiny.levels = {std::vector<u32>(16, 1), {1, 2, 3, 4}, {5}};
    std::vector<u8> f = tpl_build({tiny});
    const u32 image = get32(f, 8);
    // The key comes from the palette's first word, and the file ends with
    // the last level.
    set16(f, 4 + 18, 0);
    f.resize(image + 64 + 3 * 16);
    files["tiny.tpl"] = f;
    tpl_set* tpl = qeLoadTexture("tiny.tpl");
    gma_model m{.name = "m", .textures = {gma_texture{.flags = 15u << 7}}};
    files["m.gma"] = gma_build({m});
    gma_model_set* set = qeLoadModel("m.gma", tpl);
    const texture_object& obj = set->entries[0].model->texobjs[0];
    ASSERT_NE(obj.cache_id, TEX_CACHE_NONE);
    const tex_cache_entry* e = entry(obj);
    ASSERT_EQ(e->image.level_count, 2);
    for (u32 level = 0; level < 3; ++level)
        EXPECT_EQ(e->image.level[level], tpl->file + image + 64 + 16 * level) << level;
    qeFreeModel(set);
    qeFreeTexture(tpl);

    // Without the last level's quadword its upload would read past the file.
    f.resize(f.size() - 16);
    files["tiny.tpl"] = f;
    EXPECT_EXIT(qeLoadTexture("tiny.tpl"), testing::ExitedWithCode(1),
                "tiny.tpl: entry 0: image at offset [0-9]+ \\(112 bytes\\) runs past the end");
}

// Packets built, their pointers and sizes are the program's own: a file
// holding them must not make the free give back blocks it names.
TEST_F(QeLoadTest, RunTimeFieldsOfAModelAreClearedAtLoad) {
    size_t h;
    std::vector<u8> f = skinned_gma(&h);
    const size_t model = model0(f), mesh = h + 32;
    set32(f, model + 4, 0x18 | GCMF_PACKETS_BUILT);
    set32(f, model + 56, 1);
    for (size_t at = mesh + 72; at < mesh + 96; at += 4)
        set32(f, at, 0x40001000);
    // The file marks the mesh with vertex colours that its mask does not have.
    set32(f, mesh, GCMF_MESH_VERTEX_COLOURS);
    files["skin.gma"] = f;
    gma_model_set* set = qeLoadModel("skin.gma", nullptr);
    gcmf_model* m = set->entries[0].model;
    EXPECT_EQ(m->flags, 0x18u);
    EXPECT_EQ(m->vertex_buffer_select, 0u);
    const auto* loaded =
        reinterpret_cast<const gcmf_mesh*>(reinterpret_cast<u8*>(m) + (mesh - model));
    for (u32 list = 0; list < 2; ++list) {
        EXPECT_EQ(loaded->packet0[list].get(), nullptr);
        EXPECT_EQ(loaded->packet1[list].get(), nullptr);
        EXPECT_EQ(loaded->packet_size[list], 0u);
    }
    // Untextured (no texture layers); no vertex colours without them in the mask.
    EXPECT_EQ(loaded->flags, u32(GCMF_MESH_UNTEXTURED));
    qeFreeModel(set);
}

} // namespace
