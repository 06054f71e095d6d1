// Stage drawing: the level-of-detail pick, the wormhole fade, and the demo
// disc's first stage loaded through the stage loader and drawn from a fixed
// camera through the whole path, against a picture golden.
#include "background/background.h"
#include "core/debug/debug_mode.h"
#include "core/disc/GCDVDEmu.h"
#include "core/disc/file.h"
#include "core/memory/ar.h"
#include "core/mode/mode.h"
#include "gma/gma_writer.h"
#include "mkdisc/mkdisc.h"
#include "render/common_sets.h"
#include "render/model_fixture.h"
#include "render/qeload_format.h"
#include "stage/demo_stage_fixture.h"
#include "render/world_draw.h"
#include "stage/stage_draw.h"
#include "stage/stage_event.h"
#include "stage/stage_fixture.h"
#include "stage/stage_fog.h"
#include "stage/stage_load.h"
#include "stage/stage_tree.h"
#include "support/material_hook_spy.h"
#include "support/test_disc.h"
#include "tpl/tpl_writer.h"

#include <cmath>
#include <algorithm>
#include <memory>

namespace {

class StageLodTest : public test_support::stage_heap_test {
  protected:
    void SetUp() override {
        stage_heap_test::SetUp();
        stage_minimap_drawing = 0;
        stage_view.tan_half_fov = 0.57735026f;
        stage_view.viewport_height = 1.0f;
        auto* block = static_cast<u8*>(OSAllocFromHeap(heap_, 1024));
        blocks_.push_back(block);
        std::memset(block, 0, 1024);
        model_ = reinterpret_cast<gcmf_model*>(block);
        model_->radius = 1.0f;
        for (s32 i = 0; i < 3; ++i)
            levels_[i] = reinterpret_cast<gcmf_model*>(block + 128 * (i + 1));
        lods_ = reinterpret_cast<stage_model_lod*>(block + 512);
        const f32 thresholds[3] = {100, 50, 10};
        lods_[0].model = model_;
        lods_[0].threshold = thresholds[0];
        for (s32 i = 1; i < 3; ++i) {
            lods_[i].model = levels_[i];
            lods_[i].threshold = thresholds[i];
        }
        def_ = reinterpret_cast<stage_model_def*>(block + 640);
        def_->lod_count = 3;
        def_->lods = lods_;
    }
    void TearDown() override {
        stage_minimap_drawing = 0;
        stage_heap_test::TearDown();
    }
    void at(f32 z) {
        mtx_a_identity();
        model_->centre[2] = z;
    }
    gcmf_model* model_ = nullptr;
    gcmf_model* levels_[3] = {};
    stage_model_lod* lods_ = nullptr;
    stage_model_def* def_ = nullptr;
};

TEST_F(StageLodTest, PicksByProjectedSize) {
    // At 10 units a radius of 1 spans 240 x 2 / (10 tan 30) = 83 pixels.
    at(-10);
    EXPECT_EQ(model_lod_pick_default(def_), levels_[1]);
    EXPECT_EQ(model_lod_pick(def_, 2.0f), model_);
    at(-40); // 20.8 pixels
    EXPECT_EQ(model_lod_pick_default(def_), levels_[2]);
    at(-100); // 8.3 pixels: below every threshold
    EXPECT_EQ(model_lod_pick_default(def_), nullptr);
    at(5); // behind the eye: the finest
    EXPECT_EQ(model_lod_pick_default(def_), model_);
    at(-10);
    stage_minimap_drawing = 1;
    EXPECT_EQ(model_lod_pick_default(def_), levels_[2]);
    stage_minimap_drawing = 0;
    def_->lod_count = 1;
    at(-1000);
    EXPECT_EQ(model_lod_pick_default(def_), model_);
    lods_[0].model = nullptr;
    EXPECT_EQ(model_lod_pick_default(def_), nullptr);
    EXPECT_EQ(stage_model_def_first(def_), nullptr);
}

TEST_F(StageLodTest, WormholeFadeRamp) {
    model_->radius = 1.0f;
    struct {
        bool edge_on;
        f32 d;
        f32 fade;
    } cases[] = {
        // Head-on: the ramp starts at a quarter of the radius plus 0.1.
        {false, 0.3f, 0.2f},
        {false, 0.35f + 1.0f, 0.52f},
        {false, 2.85f, 1.0f},
        {false, 10.0f, 1.0f},
        // Edge-on: at the radius plus 0.1, still 2.5 long.
        {true, 1.05f, 0.2f},
        {true, 1.1f + 1.25f, 0.6f},
        {true, 3.6f, 1.0f},
    };
    for (auto c : cases) {
        mtx_a_from_translate(0, 0, -c.d);
        if (c.edge_on) mtx_a_rotate_y(0x4000);
        EXPECT_NEAR(stage_group_fade(model_), c.fade, 1e-4f) << c.edge_on << " " << c.d;
    }
}

TEST(StageShadowNames, ShadowModelsOfStages9And234) {
    stage_id = 234;
    EXPECT_EQ(stage_model_is_shadow("MOT_CLASS1_YINGZI_A"), 1);
    EXPECT_EQ(stage_model_is_shadow("MOT_CLASS1_YINGZI_J"), 1);
    EXPECT_EQ(stage_model_is_shadow("MOT_CLASS1_YINGZI_K"), 0);
    EXPECT_EQ(stage_model_is_shadow("MOT_CLASS1_YINGZI_AB"), 0);
    stage_id = 9;
    EXPECT_EQ(stage_model_is_shadow("MOT_CLASS1_HOPSHADOW_B"), 1);
    EXPECT_EQ(stage_model_is_shadow("MOT_CLASS1_YINGZI_A"), 0);
    stage_id = 1;
    EXPECT_EQ(stage_model_is_shadow("MOT_CLASS1_HOPSHADOW_B"), 0);
}


// The demo disc's stage content and the common set, served by the DVD
// emulation; the display as boot leaves it.
class StageDrawTest : public DemoStageTest {
  protected:
    void SetUp() override {
        DemoStageTest::SetUp();
    }
    // A StageBuilder stage made current from memory, its models named from
    // the common set, animated to its first tick.
    void use_stage(const StageBuilder& b) {
        std::vector<u8> image = b.image();
        image_ = static_cast<u8*>(OSAllocFromHeap(0, u32(image.size() + 32)));
        std::memcpy(image_, image.data(), image.size());
        stage_def = stcoli_relocate(image_, u32(image.size()), "STAGE002.lz");
        u32 n = stage_def->group_count;
        coli_group_states =
            static_cast<coli_group_state*>(OSAllocFromHeap(0, n * u32(sizeof(coli_group_state))));
        std::memset(static_cast<void*>(coli_group_states), 0, n * sizeof(coli_group_state));
        stage_id = 2;
        stage_bg_match_names();
        stage_init();
        stage_anim_update();
    }
    void drop_stage() {
        for (u32 i = 0; i < stage_def->group_count; ++i)
            stage_tree_free(stage_def->groups[i].tree.get());
        OSFreeToHeap(0, coli_group_states);
        OSFreeToHeap(0, image_);
        coli_group_states = nullptr;
        stage_def = nullptr;
    }
    // The stage drawn; the ordering table flushed or dropped.
    gs_image draw(bool flush = true) {
        begin_frame();
        camera_behind_start();
        stage_display();
        if (!flush) ot_reset();
        end_frame();
        return drawn_frame();
    }
    u8* image_ = nullptr;
};

TEST_F(StageDrawTest, DemoStageFromAFixedCameraMatchesTheGolden) {
    load_stage(1, 0);
    ASSERT_NE(stage_def, nullptr);
    ASSERT_NE(stage_gma, nullptr);
    stage_init();
    begin_frame();
    camera_behind_start();
    stage_display();
    end_frame();
    gs_image img = drawn_frame();
    // The floor's model fills the view: the plate under the origin at
    // (320, 294), the slope up to the goal at (0, 2, -17) at (320, 166)
    // and the floor between them.
    EXPECT_NE(rgb(img, 320, 294), 0u);
    EXPECT_NE(rgb(img, 320, 166), 0u);
    EXPECT_NE(rgb(img, 320, 230), 0u);
    check_half_frame_golden(img, "stage_demo_1");
    // The minimap's centre and size: the floor model's sphere, about the
    // middle of the floor with the step beside the start (x -10 to 6).
    f32 centre[3], radius;
    stage_group_pos(centre, &radius);
    EXPECT_FLOAT_EQ(centre[0], -2.0f);
    EXPECT_FLOAT_EQ(radius, 0.75f * stage_gma->entries[0].model->radius);
}

// One plate model; group 0 moved far off by its animation, group 1 moved 3
// along x. Under this camera the origin is at (320, 294), (3, 0, 0) at (394, 294).
TEST_F(StageDrawTest, GroupZeroIgnoresItsMatrixOtherGroupsFollowTheirs) {
    StageBuilder b;
    b.groups.resize(2);
    b.model_defs.push_back({0, {{"demo_plate", 0}}});
    b.groups[0].anim[3] = {{0, 100}};
    b.groups[0].models.push_back(0);
    b.groups[1].anim[3] = {{0, 3}};
    b.groups[1].models.push_back(0);
    use_stage(b);
    EXPECT_FLOAT_EQ(coli_group_states[0].current[3][0], 100.0f);
    gs_image img = draw();
    EXPECT_NE(rgb(img, 320, 294), 0u);
    EXPECT_NE(rgb(img, 394, 294), 0u);
    EXPECT_EQ(rgb(img, 357, 294), 0u);
    drop_stage();
}

TEST_F(StageDrawTest, LateModelsOnlyInTheLatePass) {
    StageBuilder b;
    b.groups.resize(1);
    b.model_defs.push_back({STAGE_MODEL_LATE, {{"demo_plate", 0}}});
    b.groups[0].models.push_back(0);
    use_stage(b);
    EXPECT_TRUE(stage_state.flags & STAGE_HAS_LATE_MODELS);
    EXPECT_EQ(rgb(draw(false), 320, 294), 0u); // the main pass drew nothing
    EXPECT_NE(rgb(draw(true), 320, 294), 0u);  // the queued late pass draws it
    drop_stage();
}

// The wormhole models stand in as the common plates here: a wormhole at
// (3, 0, 0) far from the eye is drawn whole; 0x80 of the pass flags hides it.
TEST_F(StageDrawTest, WormholesDrawUnlessSwitchedOff) {
    StageBuilder b;
    b.groups.resize(1);
    b.groups[0].wormholes.push_back({1, {3, 0, 0}, {0, 0, 0}, 0});
    use_stage(b);
    ASSERT_NE(stage_wormhole_models[0], nullptr);
    EXPECT_NE(rgb(draw(), 394, 294), 0u);
    draw_pass_flags = 0x80;
    EXPECT_EQ(rgb(draw(), 394, 294), 0u);
    draw_pass_flags = 0;
    drop_stage();
}

// A theme's stage hook is stored while the stage's own meshes are drawn
// (its floor in the common marker here), not while its goal (in the common
// plate) is, and taken away after.
TEST_F(StageDrawTest, TheThemesStageHookIsHeldForTheStagesOwnMeshesOnly) {
    namespace spy = material_hook_spy;
    StageBuilder b;
    b.groups.resize(1);
    b.model_defs.push_back({0, {{"demo_marker", 0}}});
    b.groups[0].models.push_back(0);
    b.groups[0].goals.push_back({{0, 2, -17}, {0, 0, 0}, 0, 0});
    use_stage(b);
    const gcmf_model* floor = stage_def->groups[0].model_defs.items[0]->lods[0].model.get();
    ASSERT_NE(floor, nullptr);
    const std::vector<const gcmf_mesh*> own = spy::meshes_of(floor);
    bg_state.stage_mesh_hook = spy::marker_a;
    spy::start();
    draw();
    spy::stop();
    bg_state.stage_mesh_hook = nullptr;
    EXPECT_EQ(model_disp.material_hook, nullptr);
    s32 stage_meshes = 0, others = 0;
    for (const auto& [mesh, hook] : spy::seen) {
        const bool is_own = std::find(own.begin(), own.end(), mesh) != own.end();
        (is_own ? stage_meshes : others) += 1;
        EXPECT_EQ(hook, is_own ? spy::marker_a : nullptr);
    }
    EXPECT_GT(stage_meshes, 0);
    EXPECT_GT(others, 0); // the goal
    drop_stage();
}

// The effect models' common model (entry 41) lies beyond this fixture's
// three-model common set: a floor without effect models draws without a
// word of it; a floor with one warns of the missing model, once.
TEST_F(StageDrawTest, OnlyAFloorWithEffectModelsAsksForTheirModel) {
    for (const bool effect : {false, true}) {
        common_gma->last &= ~GMA_SET_WARNED;
        StageBuilder b;
        b.groups.resize(1);
        b.model_defs.push_back({0, {{"demo_plate", 0}}});
        b.groups[0].models.push_back(0);
        if (effect) b.groups[0].effects.push_back({});
        use_stage(b);
        testing::internal::CaptureStderr();
        draw();
        draw();
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(said, effect ? "kovir: warning: common.gma: model 41 asked of a file of 3 "
                                 "models; drawn without it\n"
                               : "")
            << effect;
        drop_stage();
    }
}

TEST_F(StageDrawTest, LayerMaskAndSwitchHideTheStage) {
    load_stage(1, 0);
    stage_init();
    for (s32 variant = 0; variant < 2; ++variant) {
        draw_layer_mask = variant == 0 ? 0xfffffffeu : 0xffffffffu;
        dip_switch = variant == 1 ? u32(DIP_NO_STAGE) : 0u;
        begin_frame();
        camera_behind_start();
        stage_display();
        end_frame();
        gs_image img = drawn_frame();
        EXPECT_EQ(rgb(img, 320, 294), 0u) << variant;
    }
    dip_switch = 0;
}

} // namespace
