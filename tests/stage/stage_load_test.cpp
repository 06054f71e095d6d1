// Stage loading over a disc of StageBuilder stages: load, reload and free
// sequencing, the fall-back stage, files without models, name matching,
// the stage bounds, and damaged or missing files stopping with their names.
#include "background/background.h"
#include "core/disc/file_request.h"
#include "core/mode/mode.h"
#include "gma/gma_writer.h"
#include "lz/lz_pack.h"
#include "render/draw_sync.h"
#include "render/gs_tex_cache.h"
#include "render/gs_texture.h"
#include "render/qeload.h"
#include "stage/stage_fixture.h"
#include "stage/stage_fog.h"
#include "stage/stage_load.h"
#include "stage/stage_tree.h"
#include "support/dvd_rig.h"
#include "support/file_bytes.h"
#include "tpl/tpl_writer.h"

#include <cmath>

namespace {

// SetUp puts this in stage_draw_wait, so a wait made through that hook returns at once; TearDown
// puts GsDrawSyncWait back.
void no_wait() {}

class StageLoadTest : public test_support::dvd_rig {
  protected:
    void SetUp() override {
        dvd_rig::SetUp();
        stage_draw_wait = no_wait;
        // These globals outlive a test and steer the load: game kind and player count choose
        // between the plain and the "_sky" file name, and sub_mode can override the background
        // type. One test leaves sub_mode on the ending, so each starts from plain values.
        mode.game_kind = 0;
        mode.player_count = 1;
        sub_mode = 0;
    }
    void TearDown() override {
        // The stage goes first, while no_wait is still installed and the rig's disc and heaps are
        // still up.
        free_stage();
        stage_draw_wait = GsDrawSyncWait;
        // The cache flag and pointer are globals too; clearing them keeps this test's cache from
        // carrying over into the next boot.
        gs_tex_cache_ready = 0;
        gs_tex_cache_ptr = nullptr;
        dvd_rig::TearDown();
    }
    // The disc: stages 0, 1 and 190 with models for 1 and 190, and extra files.
    void boot_with(std::vector<mkdisc_file> extra = {}, bool with_stage0 = true) {
        mkdisc_desc d;
        std::vector<mkdisc_file> files = {
            {"STAGE001.lz", test_support::stage_full().file()},
            {"STAGE190.lz", stage_make_demo(190).file()},
            {"st001.gma", gma_make_demo_common()},
            {"st001.tpl", tpl_make_demo_common()},
            {"st190.gma", gma_make_demo_common()},
            {"st190.tpl", tpl_make_demo_common()},
        };
        // Stage 0 is what load_stage falls back on, so leaving it out gives a disc on which a
        // missing stage has no substitute.
        if (with_stage0) files.push_back({"STAGE000.lz", stage_make_demo(0).file()});
        files.insert(files.end(), extra.begin(), extra.end());
        d.packs.push_back({"stage", files});
        boot_desc(d);
    }
    void boot_desc(const mkdisc_desc& d) {
        boot(d);
        OSSetCurrentHeap(SystemHeap);
        // Stage data, textures and the current heap all share SystemHeap, so one OSCheckHeap
        // figure covers everything a load takes.
        StageHeap = SystemHeap;
        GsSetTexHeap(SystemHeap);
        GsTexCacheSetup();
        qeSetDefaultFileHooks();
        qeSetDefaultMemHooks();
        // This disc has no stage names: the names read empty.
        stage_name_entry = -1;
        stage_boot_init();
    }
};

// What a card replay's stage is checked against before it is shown.
TEST_F(StageLoadTest, AStageIsOnTheDiscOnlyWithItsCollisionFile) {
    // Stage 0 is left out here so that id 0 counts among the absent ones. The other absent ids
    // cover a gap in the numbering, a negative id and ids of more than three digits.
    boot_with({}, false);
    EXPECT_TRUE(stage_on_disc(1));
    EXPECT_TRUE(stage_on_disc(190));
    for (s32 stage : {0, 2, 331, -1, 1000, 0x7fff})
        EXPECT_FALSE(stage_on_disc(stage)) << stage;
}

TEST_F(StageLoadTest, LoadReloadAndFree) {
    boot_with();
    // Measured after the boot, so the boot's own allocations are already counted. The same figure
    // at the end means that the first load, the reload and the fall-back load gave back all they
    // took.
    s32 free_before = OSCheckHeap(SystemHeap);
    load_stage(1, 0);
    ASSERT_NE(stage_def, nullptr);
    EXPECT_EQ(stage_id, 1);
    EXPECT_EQ(stage_loaded_id, 1);
    EXPECT_STREQ(stage_def_file, "STAGE001.lz");
    EXPECT_STREQ(stage_name_text, "");
    ASSERT_NE(stage_gma, nullptr);
    EXPECT_EQ(bg_type, bg_stage_type_table[1]);
    EXPECT_EQ(stage_fog_anim_kind, 4);
    EXPECT_EQ(stage_light_anim_flag, 1);
    // Names matched in the stage's models; the unknown one stays null.
    gcmf_model* plate = model_find_by_name(stage_gma, "demo_plate");
    ASSERT_NE(plate, nullptr);
    EXPECT_EQ(stage_def->bg_objects.items[0].model.get(), plate);
    EXPECT_EQ(stage_def->fg_objects.items[0].model.get(), nullptr);
    EXPECT_EQ(stage_def->model_defs.items[1].lods[0].model.get(), plate);
    EXPECT_EQ(model_find_any_set("demo_marker"),
              stage_def->model_defs.items[1].lods[1].model.get());
    // Bounds: the one matched group model's sphere, as a box, half its diagonal.
    for (int k = 0; k < 3; ++k)
        EXPECT_FLOAT_EQ(stage_bounds.centre[k], plate->centre[k]);
    // A sphere of radius r fits a box of half side r, whose half diagonal is r times the square
    // root of 3: radius 2 would give about 3.46.
    EXPECT_FLOAT_EQ(stage_bounds.radius, plate->radius * std::sqrt(3.0f));

    // The same id again keeps the data but redoes fog and animation state.
    stagedef* kept = stage_def;
    gma_model_set* kept_models = stage_gma;
    // Values the load would not produce are planted here, so the checks below pass only if the
    // second load writes both again; the unchanged pointers show that the data itself stayed.
    stage_fog_anim_kind = 99;
    fog_state.on = 5;
    load_stage(1, 0);
    EXPECT_EQ(stage_def, kept);
    EXPECT_EQ(stage_gma, kept_models);
    EXPECT_EQ(stage_fog_anim_kind, 4);
    EXPECT_EQ(fog_state.on, 0); // background type 19 has no fog

    // A stage with no file of its own falls back to stage 0, without models.
    load_stage(2, 0);
    EXPECT_NE(stage_def, nullptr);
    EXPECT_STREQ(stage_def_file, "STAGE000.lz");
    EXPECT_EQ(stage_gma, nullptr);
    // stage_id keeps the number asked for, 2, although the data came from stage 0's file.
    EXPECT_EQ(stage_id, 2);
    // There are no models to measure here, and the radius comes out as 50.
    EXPECT_EQ(stage_bounds.radius, 50.0f);

    free_stage();
    EXPECT_EQ(stage_def, nullptr);
    // 0 is a real stage number, so stage_id alone cannot tell that nothing is loaded; the -1 here
    // does.
    EXPECT_EQ(stage_loaded_id, -1);
    EXPECT_EQ(stage_id, 0);
    EXPECT_EQ(bg_type, -1);
    EXPECT_EQ(OSCheckHeap(SystemHeap), free_before);
}

TEST_F(StageLoadTest, TheDemoDiscStagesLoadWithTheirNames) {
    mkdisc_desc d;
    mkdisc_add_stage_content(&d);
    boot_desc(d);
    stage_boot_init();
    load_stage(1, 0);
    EXPECT_STREQ(stage_name_text, "First Steps");
    ASSERT_NE(stage_gma, nullptr);
    EXPECT_EQ(stage_def->model_defs.items[0].lods[0].model.get(),
              model_find_by_name(stage_gma, "st001_g0"));
    ASSERT_NE(stage_def->groups[0].tris.get(), nullptr);
    EXPECT_NE(stage_coli_cell_lookup(&stage_def->groups[0], 0, 0, 0), nullptr);
    load_stage(0, 0);
    EXPECT_STREQ(stage_name_text, "Training Floor");
    EXPECT_EQ(stage_gma, nullptr);
    // Read-ahead of the names file, the stage file and its model file (its
    // floor is untextured: it has no texture file).
    s32 head = file_request_head;
    preload_stage(1);
    // The head wraps round the ring, so the difference is taken modulo its size: with 32 slots,
    // going from 30 to 1 gives (1 - 30 + 32) % 32 = 3.
    EXPECT_EQ((file_request_head - head + FILE_REQUEST_RING_SIZE) % FILE_REQUEST_RING_SIZE, 3);
    // Party-game sets outside the table load nothing.
    minigame_model_load(16);
    minigame_model_load(-1);
    EXPECT_EQ(minigame_gma, nullptr);
}

TEST_F(StageLoadTest, Stage190HasNoModelFilesAndTheEndingUsesNoBackground) {
    boot_with();
    load_stage(190, 0);
    EXPECT_NE(stage_def, nullptr);
    // boot_with did put st190.gma and st190.tpl on the disc, so the null pointers show that the
    // loader passes them over, not that it failed to find them.
    EXPECT_EQ(stage_gma, nullptr);
    EXPECT_EQ(stage_tpl, nullptr);
    sub_mode = SMD_GAME_ENDING_INIT;
    // Stage 1 has type 19 in the table; the ending's sub-mode makes it 0, both when asked directly
    // and through load_stage.
    EXPECT_EQ(stage_bg_type_of(1), 0);
    load_stage(1, 0);
    EXPECT_EQ(bg_type, 0);
}

TEST_F(StageLoadTest, MissingAndDamagedFilesStopNamingThem) {
    std::vector<u8> cut = test_support::stage_full().file();
    cut.resize(cut.size() / 2);
    std::vector<u8> greedy = test_support::stage_full().file();
    // The word at offset 4 is the unpacked size the file claims; 0x7fffffff is the 2147483647 in
    // the message expected below.
    test_support::set32(greedy, 4, 0x7fffffff);
    std::vector<u8> bad_image = test_support::stage_full().image();
    // This damage is inside the unpacked image, which is then packed again: unpacking succeeds and
    // the stage's own offset check has to catch it. 0x7ffffff0 is 2147483632.
    test_support::set32(bad_image, 12, 0x7ffffff0);
    boot_with({{"STAGE003.lz", cut}, {"STAGE004.lz", greedy}, {"STAGE005.lz", lz_pack(bad_image)}});
    // EXPECT_EXIT runs its statement in a child process, so the exit does not end the test and
    // each load starts from the same state.
    EXPECT_EXIT(load_stage(3, 0), testing::ExitedWithCode(1), "STAGE003.lz");
    EXPECT_EXIT(load_stage(4, 0), testing::ExitedWithCode(1),
                "STAGE004.lz: unpacked size 2147483647 is more than");
    EXPECT_EXIT(load_stage(5, 0), testing::ExitedWithCode(1),
                "STAGE005.lz: stage: collision groups at offset 2147483632");
}

TEST_F(StageLoadTest, WithoutStageZeroAMissingStageStops) {
    boot_with({}, false);
    // The message names STAGE000.lz rather than stage 7's file, because the fall-back is the open
    // that finally fails.
    EXPECT_EXIT(load_stage(7, 0), testing::ExitedWithCode(1), "cannot Open STAGE000.lz");
}

TEST(StageFileName, SkyVariantsFollowGameKindAndPlayers) {
    // Stage 133 has sky level 3, so in game kind 1 two players get the plain file and three the
    // "_sky" one; in kind 0 even four get the plain one. Stage 154, at level 2, changes with two
    // players already. Stages 217 and 5 stay plain even with four.
    struct row {
        s32 stage, kind, players;
        const char* name;
    } const rows[] = {
        {133, 1, 2, "STAGE133.lz"},     {133, 1, 3, "STAGE133_sky.lz"}, {133, 0, 4, "STAGE133.lz"},
        {154, 1, 2, "STAGE154_sky.lz"}, {217, 1, 4, "STAGE217.lz"},     {5, 1, 4, "STAGE005.lz"},
    };
    for (const row& r : rows) {
        mode.game_kind = r.kind;
        mode.player_count = r.players;
        char name[32];
        stcoli_file_name(r.stage, name);
        EXPECT_STREQ(name, r.name) << r.stage << " " << r.kind << " " << r.players;
    }
    // This test has no fixture to reset the mode, so it puts the single-player values back itself.
    mode.game_kind = 0;
    mode.player_count = 1;
}

TEST(StageTables, ClassTestAndBackgroundTypes) {
    // The ids sit on both sides of each change: 130 and 131, 180 and 181, 199 and 200.
    const std::pair<s32, s32> classes[] = {{130, 1}, {131, 0}, {180, 0}, {181, 1},
                                           {199, 0}, {200, 1}, {0, 1},   {999, 1}};
    for (auto [id, want] : classes)
        EXPECT_EQ(stage_id_class_test(id), want) << id;
    EXPECT_EQ(bg_stage_type_table[0], 0);
    EXPECT_EQ(bg_stage_type_table[690], 0);
    EXPECT_EQ(bg_stage_type_table[1], 19);
    EXPECT_EQ(bg_stage_type_table[133], 24);
    EXPECT_EQ(bg_stage_type_table[999], 1);
    EXPECT_EQ(bg_sky_sphere_level(133), 3);
    EXPECT_EQ(bg_sky_sphere_level(154), 2);
    EXPECT_EQ(bg_sky_sphere_level(1), 4);
    int counts[5] = {};
    for (s32 id = 0; id < BG_STAGE_COUNT; ++id)
        ++counts[bg_sky_sphere_level(id)];
    // The five counts add up to 1000, one for each id from 0 to 999. A single changed level would
    // upset two of them, but two stages swapping levels would not show here.
    EXPECT_EQ(counts[0], 326);
    EXPECT_EQ(counts[1], 8);
    EXPECT_EQ(counts[2], 2);
    EXPECT_EQ(counts[3], 658);
    EXPECT_EQ(counts[4], 6);
}

} // namespace
