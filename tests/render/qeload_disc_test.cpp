// The loader's default hooks: the common pair read from the disc's "init"
// pack through the DVD emulation, as the boot loads it.
#include "core/memory/alloc.h"
#include "gma/gma_writer.h"
#include "render/gs_tex_cache.h"
#include "render/gs_texture.h"
#include "render/qeload.h"
#include "support/dvd_rig.h"
#include "tpl/tpl_writer.h"

#include <gtest/gtest.h>

namespace {

// Boots an emulated disc whose init pack holds the demo texture and model files, then loads both
// by bare name through the default hooks. Set-up boots the disc before choosing the system heap
// and setting up the texture cache.
class QeLoadDiscTest : public test_support::dvd_rig {
  protected:
    void SetUp() override {
        dvd_rig::SetUp();
        mkdisc_desc d;
        d.packs.push_back(
            {"init",
             {{"common.tpl", tpl_make_demo_common()}, {"common.gma", gma_make_demo_common()}}});
        boot(d);
        OSSetCurrentHeap(SystemHeap);
        GsSetTexHeap(SystemHeap);
        GsTexCacheSetup();
        qeSetDefaultFileHooks();
        qeSetDefaultMemHooks();
    }
    void TearDown() override {
        // These globals outlive the fixture, so a later test would otherwise find this boot's
        // cache.
        gs_tex_cache_ready = 0;
        gs_tex_cache_ptr = nullptr;
        dvd_rig::TearDown();
    }
};

TEST_F(QeLoadDiscTest, TheCommonPairLoadsFromTheInitPack) {
    DVDEmuChangeDir("/init/");
    tpl_set* tpl = qeLoadTexture("common.tpl");
    ASSERT_NE(tpl, nullptr);
    gma_model_set* set = qeLoadModel("common.gma", tpl);
    ASSERT_NE(set, nullptr);
    // Both loads must have closed their files by now.
    EXPECT_EQ(DVDEmuOpenFiles, 0);
    EXPECT_STREQ(set->entries[0].name, "demo_plate");
    EXPECT_EQ(GsTexGetWidth(set->entries[0].model->texobjs), 32u);
    EXPECT_EQ(qeLoadModel("absent.gma", tpl), nullptr);
    // Models go first, as their texture descriptors point at images inside the texture set.
    qeFreeModel(set);
    qeFreeTexture(tpl);
}

} // namespace
