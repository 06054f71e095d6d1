// NL models read from the disc: packed by name, plain otherwise, and the
// two failures that leave a pointer as the loader says.
#include "core/memory/alloc.h"
#include "lz/lz_pack.h"
#include "nl/nl_writer.h"
#include "render/gs_tex_cache.h"
#include "render/gs_texture.h"
#include "render/nl_model.h"
#include "support/dvd_rig.h"
#include "tpl/tpl_writer.h"

#include <gtest/gtest.h>

namespace {

class NlDiscTest : public test_support::dvd_rig {
  protected:
    void SetUp() override {
        dvd_rig::SetUp();
        const std::vector<u8> nl = nl_make_demo();
        mkdisc_desc d;
        d.packs.push_back({"nl",
                           {{"m.lz", lz_pack(nl)},
                            {"ab", nl},
                            {"bad.lz", nl}, // plain bytes under a packed name
                            {"t.tpl", tpl_make_demo_common()}}});
        boot(d);
        OSSetCurrentHeap(SystemHeap);
        GsSetTexHeap(SystemHeap);
        GsTexCacheSetup();
        DVDEmuChangeDir("/nl/");
    }
    void TearDown() override {
        gs_tex_cache_ready = 0;
        gs_tex_cache_ptr = nullptr;
        dvd_rig::TearDown();
    }
    nl_model* model = nullptr;
    tpl_set* textures = nullptr;
};

TEST_F(NlDiscTest, PackedByNameAndPlainOtherwise) {
    ASSERT_EQ(nl2ngc_load(&model, &textures, "m.lz", "t.tpl"), 1);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(nl_model_object_count(model), 4u);
    EXPECT_EQ(model->objects[0]->flags & NL_OBJ_RUNTIME, NL_OBJ_OPAQUE | NL_OBJ_NO_BLENDED);
    EXPECT_EQ(DVDEmuOpenFiles, 0);
    // A name too short to end in ".lz" is read plain.
    ASSERT_EQ(nl2ngc_load(&model, &textures, "ab", "t.tpl"), 1);
    EXPECT_EQ(nl_model_object_count(model), 4u);
    EXPECT_EQ(nl_model_free(&model, &textures), 1);
    EXPECT_EQ(model, nullptr);
    EXPECT_EQ(textures, nullptr);
}

TEST_F(NlDiscTest, MissingFilesAnswerZero) {
    EXPECT_EQ(nl2ngc_load(&model, &textures, "absent.lz", "t.tpl"), 0);
    EXPECT_EQ(model, nullptr);
    // The texture file missing: the model stays loaded.
    EXPECT_EQ(nl2ngc_load(&model, &textures, "m.lz", "absent.tpl"), 0);
    EXPECT_NE(model, nullptr);
    EXPECT_EQ(textures, nullptr);
    nl_model_free(&model, &textures);
}

TEST_F(NlDiscTest, APackedNameOverPlainBytesStopsNamingTheFile) {
    EXPECT_DEATH(nl2ngc_load(&model, &textures, "bad.lz", "t.tpl"), "bad.lz");
}

} // namespace
