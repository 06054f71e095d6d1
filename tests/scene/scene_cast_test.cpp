// The cast and the asset events over a disc of character files: a pending
// cast makes one character per kind of the category with its models bound
// and counted once; an author scene's acquisition at its story point is
// balanced by the release when the playback ends.
#include "ball/ape_fixture.h"
#include "scene/author.h"
#include "scene/scnplay.h"

namespace {

class SceneCastTest : public ApeTest {
  protected:
    // The first ending's cast is the four playable kinds.
    void edit_disc(mkdisc_desc& d) override {
        for (mkdisc_pack& p : d.packs) {
            if (p.name != "ape") continue;
            for (u32 kind : {2u, 3u}) {
                const std::string n = ape_kind_table[kind].name;
                p.files.push_back({n + "_sh.gma", ape_demo_model_set(kind, 0)});
            }
        }
    }
    void TearDown() override {
        for (ape*& a : scnplay_cast) a = nullptr;
        scnplay_cast_pending = 0;
        ApeTest::TearDown();
    }
};

TEST_F(SceneCastTest, PendingCastGetsItsModelsOnce) {
    author_category = 12;
    scnplay_cast_pending = 1;
    scnplay_reset();
    EXPECT_EQ(scnplay_cast_pending, 0);
    EXPECT_EQ(ape_cutscene_flag, 0);
    for (s32 kind = 0; kind < SCNPLAY_CAST_KINDS; ++kind) {
        ape* a = scnplay_cast[kind];
        if (kind > 3) {
            EXPECT_EQ(a, nullptr) << kind;
            continue;
        }
        ASSERT_NE(a, nullptr) << kind;
        EXPECT_EQ(a->kind, kind);
        EXPECT_NE(a->models, nullptr) << "a cast character without models is not seen";
        EXPECT_NE(a->parts, nullptr);
        EXPECT_EQ(ape_refs[kind][0][APE_ACQUIRE_SKIN], 1) << kind;
    }
    ape_free_all();
    for (s32 kind = 0; kind < 4; ++kind) EXPECT_EQ(ape_refs[kind][0][APE_ACQUIRE_SKIN], 0) << kind;
}

TEST_F(SceneCastTest, AcquireAtTheStoryPointIsReleasedAtTheEnd) {
    author_asset_events_run(0, 0, 0);
    EXPECT_EQ(ape_refs[0][0][APE_ACQUIRE_SKIN], 1);
    EXPECT_NE(ape_cache[0].models[0], nullptr);
    author_asset_events_run(0, 5, 0);
    EXPECT_EQ(ape_refs[0][0][APE_ACQUIRE_SKIN], 1) << "another story point runs nothing";
    author_asset_events_run(0, AUTHOR_ASSET_END, 0);
    EXPECT_EQ(ape_refs[0][0][APE_ACQUIRE_SKIN], 0);
    for (s32 kind = 0; kind < APE_KINDS; ++kind)
        for (s32 lod = 0; lod < APE_LODS; ++lod) EXPECT_EQ(ape_refs[kind][lod][APE_ACQUIRE_SKIN], 0);
}

} // namespace
