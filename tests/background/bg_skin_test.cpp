// The scenery that bends, on small writer-made skins: the wave sheet's
// joints, spheres and mouth light; the pipes' countdowns, collide flags and
// story reset; the bubbles' spawn limit, fade and laundry list; the hot
// spring's ripples; and a seeded run of every type's handlers over skins
// with random tables.
#include "background/bg_layers_fixture.h"
#include "background/bg_skin.h"
#include "background/bg_world_rig.h"
#include "background/bg_worlds.h"
#include "effect/effect.h"
#include "effect/effect_kinds.h"
#include "ball/ball_draw.h"
#include "core/debug/debug_mode.h"
#include "core/mode/event.h"
#include "core/mode/mode.h"
#include "core/os/frame_clock.h"
#include "core/os/game_rand.h"
#include "bg/bg_skin_models.h"
#include "bg/bg_textures.h"
#include "bg/bg_world_models.h"
#include "gma/gma_ball_models.h"
#include "render/camera_select.h"
#include "render/gx_state.h"
#include "gma/gma_effect_models.h"
#include "gma/gma_skin_models.h"
#include "render/model_fixture.h"
#include "render/rend_efc.h"
#include "render/world_draw.h"
#include "stage/info.h"
#include "stage/stage_load.h"
#include "stage/stage_writer.h"
#include "stage/stcoli.h"
#include "tpl/tpl_writer.h"
#include "support/effect_walk.h"
#include "world/camera_record.h"

#include <cmath>
#include <random>

namespace {

f32 skin_dist(const vec3& a, const vec3& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

class BgSkin : public ModelTest, public bg_layer_packets {
  protected:
    void SetUp() override {
        ModelTest::SetUp();
        model_fixture::files["efcmdl.gma"] = gma_make_effect_models();
        model_fixture::files["efcmdl.tpl"] = gma_make_effect_textures();
        efcmdl_gma = load("efcmdl.gma", "efcmdl.tpl");
        effect_walk_reset();
        event_set_state(EVENT_EFFECT, STAT_NORMAL);
        event_set_state(EVENT_REND_EFC, STAT_NORMAL);
        mode = {};
        mode.player_count = 1;
        main_mode = MD_GAME;
        draw_pass_flags = 0;
        debug_flags = 0;
        for (camera& c : camera_pool)
            c = camera{};
        camera& c = camera_pool[0];
        c.tan_half_fov = 0.41421356f;
        c.cot_half_fov = 1.0f / 0.41421356f;
        c.aspect = 640.0f / 448.0f;
        c.viewport_w = c.viewport_h = 1.0f;
        camera_current = &c;
        camera_current_id = 0;
        mtx_identity(&camera_draw_work()[DRAW_WORK_FLAT_VIEW]);
        saved_stage = stage_def;
        saved_info = info;
        saved_frame = frame_counter;
        game_srand(61);
    }
    void TearDown() override {
        rend_efc_clear(0);
        effect_exit(0);
        event_set_state(EVENT_EFFECT, STAT_NULL);
        event_set_state(EVENT_REND_EFC, STAT_NULL);
        efcmdl_gma = nullptr;
        camera_current = nullptr;
        stage_def = saved_stage;
        bg_gma = nullptr;
        bg_type = -1;
        bg_state = {};
        mode = {};
        info = saved_info;
        frame_counter = saved_frame;
        debug_flags = 0;
        bg_scene_status_bg_hook = saved_hint_hook;
        bg_scene_status_progress_hook = saved_progress_hook;
        bg_scene_status_event_hook = saved_event_hook;
        ModelTest::TearDown();
    }
    // Models loaded through the game's loader, in the order given.
    std::vector<gcmf_model*> load_models(const std::vector<gma_model>& models, const std::vector<u8>& tpl = {}) {
        model_fixture::files["skin.gma"] = gma_build(models);
        if (!tpl.empty()) model_fixture::files["skin.tpl"] = tpl;
        gma_model_set* set = load("skin.gma", tpl.empty() ? "" : "skin.tpl");
        std::vector<gcmf_model*> out;
        for (u32 i = 0; i < set->count; ++i)
            out.push_back(set->entries.get()[i].model.get());
        return out;
    }
    // Points the rig's set entries and the objects of those names at models.
    static void bind(world_rig& rig, const std::vector<std::pair<std::string, gcmf_model*>>& names) {
        for (const auto& [name, model] : names) {
            for (u32 i = 0; i < rig.set->count; ++i)
                if (name == rig.set->entries.get()[i].name.get()) rig.set->entries.get()[i].model = model;
            for (u32 i = 0; i < rig.def->bg_objects.count; ++i)
                if (name == rig.objects[i].name.get()) rig.objects[i].model = model;
        }
    }
    stagedef* saved_stage = nullptr;
    info_record saved_info = {};
    u32 saved_frame = 0;
    void (*saved_hint_hook)(u8*) = bg_scene_status_bg_hook;
    f32 (*saved_progress_hook)() = bg_scene_status_progress_hook;
    bool (*saved_event_hook)() = bg_scene_status_event_hook;
};

// --- The wave sheet ---------------------------------------------------------------------

TEST_F(BgSkin, WaveJointsNobodyLinksAndZeroLinksStayInTheirBindPose) {
    gma_model zero = gma_skinned_chain("ZERO", 3, {0, 0, 0}, 0.5f);
    zero.effective.skin_data = gma_skin_table_bytes({1, 2, -1}); // links of length 0
    auto models = load_models({gma_skinned_grid("WHA_WAVE_A_skin", 4, 4, {0, 0, -40}, {4, 0, 0},
                                                {0, 0, 4}, gma_skin_table::links),
                               zero});
    for (gcmf_model* skin : models) {
        world_rig rig(32, {{"WHA_WAVE_A_skin", {}}}, {{"WHA_WAVE_A_skin"}});
        bind(rig, {{"WHA_WAVE_A_skin", skin}});
        bg_wha2_init();
        bg_wha2_work* w = bg_wha2_work_of();
        ASSERT_EQ(w->joint_count, skin->matrix_count);
        for (s32 t = 0; t < 60; ++t)
            bg_wha2_main();
        const wave_joint* j = w->joints.get();
        for (s32 i = 0; i < w->joint_count; ++i) {
            const s32 r = i / 4, c = i % 4;
            const bool inner = skin == models[0] && r > 0 && r < 3 && c > 0 && c < 3;
            EXPECT_EQ((j[i].flags & WAVE_JOINT_FIXED) == 0, inner) << i;
            if (inner) {
                EXPECT_EQ(j[i].hang.get(), &j[i - 1]) << i;
                EXPECT_GT(skin_dist(j[i].position, j[i].rest_position), 0.01f) << i;
            } else {
                EXPECT_EQ(j[i].position.x, j[i].rest_position.x) << i;
                EXPECT_EQ(j[i].matrix[3][2], j[i].rest_position.z) << i;
                EXPECT_EQ(j[i].matrix[0][0], 1.0f) << i;
            }
        }
        bg_wha2_exit();
    }
}

TEST_F(BgSkin, WaveSpheresPushTheSheetOntoTheirSurfaceAndAFifthIsIgnored) {
    auto models = load_models({gma_skinned_grid("WHA_WAVE_A_skin", 3, 3, {-4, 0, -40}, {4, 0, 0},
                                                {0, 0, 4}, gma_skin_table::links)});
    // Joint 4 rests at (0, 0, -36): a sphere of radius 200 x 0.05 = 10 just
    // below it swallows it.
    world_rig rig(32, {{"WHA_WAVE_A_skin", {}}},
                  {{"WHA_WAVE_A_skin"}, {"WAVE_BALL_A", {0, -3, -36}, 0.05f}, {"WAVE_BALL_B", {0, 500, 0}, 0.05f},
                   {"WAVE_BALL_C", {0, 600, 0}, 0.05f}, {"WAVE_BALL_D", {0, 700, 0}, 0.05f},
                   {"WAVE_BALL_E", {0, 800, 0}, 0.05f}});
    bind(rig, {{"WHA_WAVE_A_skin", models[0]}});
    bg_wha2_init();
    bg_wha2_work* w = bg_wha2_work_of();
    ASSERT_EQ(w->ball_count, 4);
    EXPECT_EQ(w->balls[3].object.get(), &rig.objects[4]);
    wave_joint& j = w->joints.get()[4];
    ASSERT_EQ(j.flags & WAVE_JOINT_FIXED, 0u);
    // Still targets: the joint settles where the push puts its target.
    for (f32& a : j.amplitude)
        a = 0.0f;
    for (s32 t = 0; t < 4000; ++t)
        bg_wha2_main();
    EXPECT_NEAR(skin_dist(j.position, {0, -3, -36}), 10.0f, 0.05f);
    EXPECT_GT(j.position.y, 6.0f); // pushed out upwards
    bg_wha2_exit();
}

TEST_F(BgSkin, MouthHeightSetsTheLightAndExitGivesBackTheJointsAndTheWhiteBall) {
    auto models = load_models({gma_skinned_grid("WHA_WAVE_A_skin", 3, 3, {0, 0, -40}, {4, 0, 0},
                                                {0, 0, 4}, gma_skin_table::links)});
    world_rig rig(32, {{"WHA_WAVE_A_skin", {}}}, {{"WHA_WAVE_A_skin"}, {"WHA_MOUTH_A", {0, 0, -100}, 2.0f}});
    bind(rig, {{"WHA_WAVE_A_skin", models[0]}});
    const s32 free_at_start = OSCheckHeap(OSGetCurrentHeap());
    bg_wha2_init();
    EXPECT_EQ(ball_draw_tint, 0x5b9cc1ffu);
    EXPECT_LT(OSCheckHeap(OSGetCurrentHeap()), free_at_start);
    bg_wha2_work* w = bg_wha2_work_of();
    const struct {
        f32 y, t;
    } cases[] = {{-900, 0.0f}, {-500, 0.5f}, {-100, 1.0f}, {-2000, 0.0f}, {400, 1.0f}};
    for (const auto& c : cases) {
        rig.objects[1].pos[1] = c.y;
        bg_wha2_main();
        EXPECT_FLOAT_EQ(w->mouth_t, c.t) << c.y;
    }
    // The near plane is written every tick, paused or not.
    debug_flags = DEBUG_FLAG_PAUSE;
    event_set_state(EVENT_VIEW, STAT_NULL);
    ASSERT_TRUE(bg_is_paused());
    for (camera& c : camera_pool)
        c.near_plane = 7.0f;
    rig.objects[1].pos[1] = -900;
    bg_wha2_main();
    EXPECT_EQ(camera_pool[4].near_plane, 1.0f);
    EXPECT_FLOAT_EQ(w->mouth_t, 1.0f); // the lighting stands still
    debug_flags = 0;
    bg_wha2_exit();
    EXPECT_EQ(ball_draw_tint, 0xffffffffu);
    EXPECT_EQ(OSCheckHeap(OSGetCurrentHeap()), free_at_start);
    EXPECT_EQ(w->joints.get(), nullptr);
}

// --- The pipes ---------------------------------------------------------------------------

TEST_F(BgSkin, PipesSpitOnlyWhileTheirCountdownRunsAndCollideAtEndsAndMiddle) {
    auto models = load_models({gma_skinned_chain("AUT_PIPE_A", 6, {2, 0, 0}, 0.3f)});
    for (u32 seed : {1u, 2u, 3u, 4u, 5u}) {
        world_rig rig(41, {}, {{"AUT_PIPE_A", {0, 0, -30}}, {"AUT_PIPE_B", {5, 0, -30}}});
        bind(rig, {{"AUT_PIPE_A", models[0]}, {"AUT_PIPE_B", models[0]}});
        rig.objects[1].model = models[0];
        game_srand(seed);
        bg_bow2_au_init();
        bg_bow2_work* w = bg_bow2_work_of();
        ASSERT_EQ(w->pipe_count, 2);
        const pipe_joint* j = w->pipes[0].joints.get();
        // Ends and joint n - n/2 = 3 collide; joint 0 is the root.
        const u32 want[6] = {PIPE_JOINT_ROOT, 0, 0, PIPE_JOINT_COLLIDE, 0, PIPE_JOINT_END | PIPE_JOINT_COLLIDE};
        for (s32 i = 0; i < 6; ++i)
            EXPECT_EQ(j[i].flags, want[i]) << i;
        s32 longest = 0;
        for (s32 p = 0; p < 2; ++p) {
            EXPECT_GE(w->pipes[p].spit_countdown, 60);
            EXPECT_LE(w->pipes[p].spit_countdown, 179);
            longest = std::max(longest, w->pipes[p].spit_countdown);
        }
        for (s32 t = 0; t < longest; ++t) {
            s32 spitting = 0;
            for (s32 p = 0; p < 2; ++p)
                spitting += w->pipes[p].spit_countdown > 1;
            const s32 before = effect_walk_count(EFFECT_PIPE_PUFF);
            bg_bow2_au_main();
            EXPECT_EQ(effect_walk_count(EFFECT_PIPE_PUFF), before + spitting) << t;
            effect_main();
        }
        effect_exit(0);
        event_set_state(EVENT_EFFECT, STAT_NORMAL);
        for (s32 t = 0; t < 120; ++t) {
            bg_bow2_au_main();
            ASSERT_EQ(effect_walk_count(EFFECT_PIPE_PUFF), 0) << t;
        }
        // Hanging from its root, the end has swung below it.
        EXPECT_LT(j[5].position.y, j[0].position.y - 5.0f);
        bg_bow2_au_exit();
    }
}

TEST_F(BgSkin, PipesInAStoryScenesResetHangStraightDownAndHoldStill) {
    auto models = load_models({gma_skinned_chain("AUT_PIPE_A", 6, {2, 0, 0}, 0.3f)});
    world_rig rig(41, {}, {{"AUT_PIPE_A", {0, 0, -30}}});
    bind(rig, {{"AUT_PIPE_A", models[0]}});
    bg_bow2_au_init();
    mode.flag |= BG_MODE_STORY_SCENE;
    static u8 hints[2];
    bg_scene_status_bg_hook = [](u8 out[2]) {
        out[0] = hints[0];
        out[1] = hints[1];
    };
    hints[0] = 1; // hold
    hints[1] = 1; // reset
    bg_bow2_au_main();
    const pipe_joint* j = bg_bow2_work_of()->pipes[0].joints.get();
    for (s32 i = 1; i < 6; ++i) {
        EXPECT_FLOAT_EQ(j[i].position.x, 0.0f) << i;
        EXPECT_FLOAT_EQ(j[i].position.y, -2.0f * f32(i)) << i;
    }
    EXPECT_EQ(bg_bow2_work_of()->pipes[0].spit_countdown, 0);
    hints[1] = 0;
    for (s32 t = 0; t < 30; ++t)
        bg_bow2_au_main();
    EXPECT_FLOAT_EQ(j[5].position.y, -10.0f); // held: no simulation
    bg_bow2_au_exit();
}

TEST_F(BgSkin, PipeJointsAtTheirRestDistanceAreNotMovedByTheirLinks) {
    // Each joint's velocity cancels gravity, so the move leaves it at its
    // rest distance; the links must then leave it (and its parent) alone.
    const std::array<f32, 3> steps[] = {{2, 0, 0}, {0, -2, 0}, {1.2f, -1.6f, 0}, {0.6f, 0.8f, -1.5f}};
    for (const std::array<f32, 3>& step : steps) {
        SCOPED_TRACE(testing::Message() << step[0] << ", " << step[1] << ", " << step[2]);
        auto models = load_models({gma_skinned_chain("AUT_PIPE_A", 5, step, 0.3f)});
        world_rig rig(41, {}, {{"AUT_PIPE_A", {3, 1, -30}}});
        bind(rig, {{"AUT_PIPE_A", models[0]}});
        bg_bow2_au_init();
        bg_bow2_pipe& p = bg_bow2_work_of()->pipes[0];
        p.spit_countdown = 0;
        pipe_joint* j = p.joints.get();
        for (s32 i = 1; i < 5; ++i)
            j[i].velocity = {0.0f, 0.016f, 0.0f};
        bg_bow2_au_main();
        for (s32 i = 1; i < 5; ++i) {
            SCOPED_TRACE(i);
            EXPECT_NEAR(j[i].position.x, f32(i) * step[0], 1e-5f);
            EXPECT_NEAR(j[i].position.y, f32(i) * step[1], 1e-5f);
            EXPECT_NEAR(j[i].position.z, f32(i) * step[2], 1e-5f);
            EXPECT_NEAR(skin_dist(j[i].velocity, {0, 0, 0}), 0.0f, 1e-5f);
        }
        bg_bow2_au_exit();
    }
}

TEST_F(BgSkin, PipeEndBouncesOffTheFloorKeepingHalfToSevenTenthsOfItsSpeed) {
    // A floor 0.3 below two level pipes of two joints, reaching under the
    // first pipe's end only; both ends fall alike, the second one's fall
    // is the speed the first meets the floor with.
    StageBuilder floor;
    floor.groups.resize(1);
    floor.add_floor(0, -50, -50, 50, 50, -0.3f);
    const std::vector<u8> image = floor.image();
    u8* placed = bg_rig_block(u32(image.size()));
    std::memcpy(placed, image.data(), image.size());
    stagedef* coli = stcoli_relocate(placed, u32(image.size()), "pipe floor");
    ASSERT_NE(coli, nullptr);
    std::vector<coli_group_state> states(coli->group_count);
    for (coli_group_state& st : states) {
        mtx_identity(&st.current);
        mtx_identity(&st.previous);
    }
    coli_group_state* saved_states = coli_group_states;
    auto models = load_models({gma_skinned_chain("AUT_PIPE_A", 2, {20, 0, 0}, 0.3f)});
    f32 least = 1.0f, most = 0.0f;
    for (u32 seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        world_rig rig(41, {}, {{"AUT_PIPE_A", {0, 0, 0}}, {"AUT_PIPE_A", {200, 0, 0}}});
        bind(rig, {{"AUT_PIPE_A", models[0]}});
        rig.objects[1].model = models[0];
        rig.def->group_count = coli->group_count;
        rig.def->groups = coli->groups;
        coli_group_states = states.data();
        game_srand(seed);
        bg_bow2_au_init();
        bg_bow2_work* w = bg_bow2_work_of();
        ASSERT_EQ(w->pipe_count, 2);
        for (s32 p = 0; p < 2; ++p) {
            w->pipes[p].spit_countdown = 0;
            w->pipes[p].joints.get()[1].velocity = {0.0f, -0.2f, 0.0f};
        }
        bg_bow2_au_main();
        const pipe_joint& hit = w->pipes[0].joints.get()[1];
        const pipe_joint& fell = w->pipes[1].joints.get()[1];
        ASSERT_LT(fell.velocity.y, -0.1f);
        EXPECT_NEAR(hit.position.y, -0.3f + 0.5f, 1e-5f); // pushed out to radius 0.5
        const f32 kept = -hit.velocity.y / fell.velocity.y;
        EXPECT_GE(kept, 0.5f - 1e-4f);
        EXPECT_LE(kept, 0.7f + 1e-4f);
        EXPECT_NEAR(hit.velocity.x, fell.velocity.x, 1e-6f); // along the floor: untouched
        least = std::min(least, kept);
        most = std::max(most, kept);
        bg_bow2_au_exit();
    }
    coli_group_states = saved_states;
    EXPECT_LT(least, 0.55f);
    EXPECT_GT(most, 0.65f);
}

// --- The bubbles and the laundry -------------------------------------------------------

TEST_F(BgSkin, BubblesSpawnByTheTimeUsedAndNeedTheirSourceAndMachine) {
    auto models = load_models({gma_sphere_model("BUB_BUBBLE", 1.0f, 120, 1, false),
                               gma_sphere_model("BUB_WASH_TS", 1.0f, 255, 1, false)});
    mode.game_kind = 0;
    info.time_limit = 6400;
    const struct {
        s16 timer;
        s32 first_spawned;
    } cases[] = {{6400, 17}, {4700, 0}}; // f = 0 and f = 17/64
    for (const auto& c : cases) {
        world_rig rig(25, {{"BUB_BUBBLE", {}}}, {{"BUB_WASH", {0, 0, -30}}, {"BUB_WASH_TS", {0, 0, -30}}});
        bind(rig, {{"BUB_BUBBLE", models[0]}, {"BUB_WASH_TS", models[1]}});
        info.timer = c.timer;
        bg_bub2_init();
        bg_bub2_main();
        const bg_bub2_work* w = bg_bub2_work_of();
        for (s32 i = 0; i < BUB2_BUBBLES; ++i)
            EXPECT_EQ(w->bubbles[i].life > 0, i >= c.first_spawned) << c.timer << " " << i;
        // The machine lets the bubbles be queued for the view.
        ot_reset();
        bg_bub2_draw();
        const s32 with_machine = ot_state.count;
        rig.objects[0].flags = 0;
        ot_reset();
        bg_bub2_draw();
        EXPECT_EQ(ot_state.count, with_machine - 1);
        ot_reset();
        bg_bub2_exit();
    }
    // Without the source no bubble is ever made.
    world_rig none(25, {{"BUB_BUBBLE", {}}}, {{"BUB_WASH", {0, 0, -30}}});
    bind(none, {{"BUB_BUBBLE", models[0]}});
    bg_bub2_init();
    for (s32 t = 0; t < 30; ++t)
        bg_bub2_main();
    for (const bg_bub2_bubble& b : bg_bub2_work_of()->bubbles)
        EXPECT_EQ(b.life, 0);
    bg_bub2_exit();
}

TEST_F(BgSkin, BubblesFadeInBetweenFiveAndFifteenUnits) {
    const struct {
        f32 d, fade;
    } cases[] = {{4.99f, -1.0f}, {5.0f, 0.0f}, {10.0f, 0.5f}, {15.0f, 1.0f}, {200.0f, 1.0f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(bg_bub2_bubble_fade(c.d), c.fade) << c.d;
}

TEST_F(BgSkin, SixteenLaundryItemsAreKeptAndTheirClothHangsFromTheTopRow) {
    auto models = load_models({gma_skinned_grid("BUB_WASH_TOWEL_A", 4, 3, {0, 0, 0}, {1, 0, 0},
                                                {0, -1, 0}, gma_skin_table::parents)});
    std::vector<world_rig::obj> objs;
    for (s32 i = 0; i < 17; ++i)
        objs.push_back({i % 2 ? "BUB_WASH_TOWEL_A" : "BUB_WASH_T_SHIRT_B", {f32(i) * 3, 0, -30}});
    world_rig rig(36, {}, objs);
    for (s32 i = 0; i < 17; ++i)
        rig.objects[i].model = models[0];
    const s32 free_at_start = OSCheckHeap(OSGetCurrentHeap());
    bg_bub2_init();
    bg_bub2_work* w = bg_bub2_work_of();
    ASSERT_EQ(w->laundry_count, 16);
    EXPECT_EQ(w->laundry[15].object.get(), &rig.objects[15]);
    for (s32 t = 0; t < 200; ++t)
        bg_bub2_main();
    const bg_bub2_cloth_joint* j = w->laundry[0].joints.get();
    for (s32 k = 0; k < 12; ++k) {
        const vec3 rest = {f32(k % 3), -f32(k / 3), 0};
        if (k < 3) {
            EXPECT_EQ(skin_dist(j[k].position, rest), 0.0f) << k; // the roots never move
        } else {
            EXPECT_NEAR(skin_dist(j[k].position, j[k - 3].position), 1.0f, 1e-3f) << k;
        }
    }
    bg_bub2_exit();
    EXPECT_EQ(OSCheckHeap(OSGetCurrentHeap()), free_at_start);
}

// --- The hot spring ----------------------------------------------------------------------

TEST_F(BgSkin, SpringRipplesFromDippingJointsAndSplashesAndTheRing) {
    world_rig rig(25, {}, {{"BUB_SPA", {0, -330, -60}}});
    bg_bub2_init();
    bg_bub2_work* w = bg_bub2_work_of();
    gcmf_model* first = effect_set_model(18);
    ASSERT_NE(first, nullptr);
    // A joint in the water: a ripple on its first tick (model 18) and every
    // fourth tick after.
    const s32 first_slot = w->ripple_index;
    std::vector<s32> made;
    for (s32 t = 0; t < 12; ++t) {
        const s32 before = w->ripple_index;
        bg_bub2_spa_joint_step(*w, 0, {1, -310, 2});
        if (w->ripple_index != before) made.push_back(t);
    }
    EXPECT_EQ(made, (std::vector<s32>{0, 4, 8}));
    EXPECT_EQ(w->ripples[first_slot].model.get(), first);
    EXPECT_EQ(w->ripples[first_slot].position.y, BUB2_WATER_Y);
    bg_bub2_spa_joint_step(*w, 0, {1, -290, 2}); // out of the water
    EXPECT_EQ(w->joint_states[0].in_water, 0);
    // The ring: 32 ripples later the index comes round to the same slot and
    // the next one replaces it, live as it is.
    const s32 start = w->ripple_index;
    for (s32 i = 0; i < 32; ++i) {
        w->joint_states[1] = {};
        bg_bub2_spa_joint_step(*w, 1, {f32(i), -320, 0});
    }
    EXPECT_EQ(w->ripple_index, start);
    EXPECT_NE(w->ripples[start].life, 0);
    w->joint_states[1] = {};
    bg_bub2_spa_joint_step(*w, 1, {77, -320, 0});
    EXPECT_EQ(w->ripples[start].position.x, 77.0f);
    // Splashes every 16 ticks without an ape; outside the view mask nothing
    // moves.
    for (bg_bub2_ripple& r : w->ripples)
        r = {};
    s32 splashes = 0;
    for (frame_counter = 1; frame_counter <= 64; ++frame_counter) {
        const s32 before = w->ripple_index;
        bg_bub2_spa_ripples_main(0x1f);
        splashes += w->ripple_index != before;
    }
    EXPECT_EQ(splashes, 4);
    const bg_bub2_ripple kept = w->ripples[w->ripple_index == 31 ? 0 : w->ripple_index + 1];
    rig.objects[0].flags = 0x2;
    for (s32 t = 0; t < 20; ++t, ++frame_counter)
        bg_bub2_spa_ripples_main(0x1);
    const bg_bub2_ripple& now = w->ripples[w->ripple_index == 31 ? 0 : w->ripple_index + 1];
    EXPECT_EQ(now.life, kept.life);
    EXPECT_EQ(now.size, kept.size);
    bg_bub2_exit();
}

TEST_F(BgSkin, SpringImagePassLeavesTheFrameAndTheViewAsTheyWere) {
    auto models = load_models({bg_shape_disc_xz("BUB_SPA", 10.0f, {120, 200, 220, 255}, false)});
    world_rig rig(25, {}, {{"BUB_SPA", {0, -4, -30}}});
    bind(rig, {{"BUB_SPA", models[0]}});
    bg_bub2_init();
    bg_bub2_work* w = bg_bub2_work_of();
    bg_scene_status_event_hook = [] { return true; };
    auto frame = [&](bool pass) {
        begin_frame();
        f32 before[6], after[6];
        GXGetViewportv(before);
        if (pass) bg_bub2_spa_image_draw();
        GXGetViewportv(after);
        for (s32 k = 0; k < 6; ++k)
            EXPECT_EQ(before[k], after[k]) << k;
        bg_bub2_spa_model_draw();
        end_frame();
        GsDrawSyncWait();
        return drawn_frame();
    };
    const gs_image with = frame(true);
    EXPECT_EQ(w->image_ready, 1);
    const gs_image without = frame(false);
    EXPECT_NE(view_rgb(with, 0, -4, -30), 0u); // the spring is there
    for (u32 y = 0; y < 256; ++y)
        for (u32 x = 0; x < 256; ++x)
            ASSERT_EQ(rgb(with, x, y), rgb(without, x, y)) << x << "," << y;
    // Without a scene event the image is not ready.
    bg_scene_status_event_hook = [] { return false; };
    bg_bub2_spa_image_draw();
    EXPECT_EQ(w->image_ready, 0);
    bg_bub2_exit();
}

// --- The layer hooks ---------------------------------------------------------------------

// The camera's projection (45 degrees across y, 640 x 448): x and y scales.
constexpr f32 VIEW_P1 = 1.6899495f, VIEW_P3 = 2.4142136f;

// The spring's hook: the effect set's caustic plate (entry 20, our writer's
// set) lends both stages its texture, on the mesh's own coordinates: one
// drifting along t at the background clock / 240 at twice the size, one
// along s at clock / 120 three times as fine and turned 67.5 degrees.
TEST_F(BgSkin, SpringLayerHookLaysTheCausticTextureTwiceUnderItsDrifts) {
    const gcmf_model* plate = effect_set_model(20);
    ASSERT_NE(plate, nullptr);
    ASSERT_GE(plate->texture_count, 1);
    const texture_object& caustic = plate->texobjs.get()[0];
    ASSERT_NE(caustic.cache_id, TEX_CACHE_NONE);
    const f32 c67 = 0.38268343f, s67 = 0.92387953f;
    for (const f32 clock : {0.0f, 480.0f, 1234.5f}) {
        SCOPED_TRACE(clock);
        bg_state.clock = clock;
        begin_frame();
        bg_material_record r;
        const std::vector<tex_load> l = run_from_slot1(bg_bub2_spa_tex_hook, r);
        ASSERT_EQ(l.size(), 2u);
        mtx drift;
        mtx_identity(&drift);
        drift[0][0] = drift[1][1] = drift[2][2] = 2.0f;
        drift[3][1] = clock / 240.0f;
        expect_matrix(l[0], TEX_SLOT0 + 4, drift, "the first drift into slot 1");
        mtx turned;
        mtx_identity(&turned);
        turned[0][0] = 3.0f * c67;
        turned[0][1] = 3.0f * s67;
        turned[1][0] = -3.0f * s67;
        turned[1][1] = 3.0f * c67;
        turned[2][2] = 3.0f;
        turned[3][0] = clock / 120.0f;
        expect_matrix(l[1], TEX_SLOT0 + 8, turned, "the turned drift into slot 2", 1e-4f);
        EXPECT_TRUE(bound_last(caustic));
        EXPECT_EQ(gx->tex_slot, 2u);
        EXPECT_EQ(gx->post_slot, 0xffffffffu);
        EXPECT_NE(gx->texgen_kind, 5u); // not from the positions
        EXPECT_EQ(r.stages, 3u);
        EXPECT_EQ(r.coords, 3u);
        EXPECT_EQ(r.maps, 3u);
        EXPECT_EQ(r.matrix_ids, 39u);
        end_frame();
        GsDrawSyncWait();
    }
    // Without the effect set nothing is bound; the stages are still set up.
    efcmdl_gma = nullptr;
    begin_frame();
    const u32 current = gs_tex_cache_ptr->current_id;
    bg_material_record r;
    EXPECT_EQ(run_from_slot1(bg_bub2_spa_tex_hook, r).size(), 2u);
    EXPECT_EQ(gs_tex_cache_ptr->current_id, current);
    EXPECT_EQ(r.stages, 3u);
    end_frame();
    GsDrawSyncWait();
}

// The bubbles' hook: the bubble model's second texture laid over the
// bubble drawn last as the view sees it (its centre where it appears on
// the screen, 0 to 1 across the view), slid along s by 0.6 of its screen x
// (clamped to the view); coordinates from the positions.
TEST_F(BgSkin, BubbleLayerHookProjectsTheSecondTextureOverTheDrawnBubble) {
    gma_model bubble = gma_sphere_model("BUB_BUBBLE", 1.0f, 255, 1, false, {240, 240, 250}, true);
    bubble.textures = {gma_texture{.tpl_index = 0}, gma_texture{.tpl_index = 1}};
    auto plain = [](u32 rgba) {
        return tpl_image{.format = 6, .width = 8, .height = 8, .levels = {std::vector<u32>(64, rgba)}};
    };
    model_fixture::files["bub.gma"] = gma_build({bubble});
    model_fixture::files["bub.tpl"] = tpl_build({plain(0x80ff0000u), plain(0x800000ffu)});
    gcmf_model* model = load("bub.gma", "bub.tpl")->entries.get()[0].model.get();
    ASSERT_EQ(model->texture_count, 2);
    const texture_object& second = model->texobjs.get()[1];
    ASSERT_NE(second.cache_id, TEX_CACHE_NONE);
    // Bubbles 20 in front of the eye: x = 12.3 lies past the view's edge
    // (11.8) but its ball reaches into the view: its shift is clamped, its
    // projection not.
    const struct {
        f32 x, y;
        f32 screen_x, screen_y;
    } cases[] = {{2.0f, 0.0f, VIEW_P1 * 2.0f / 20.0f, 0.0f},
                 {-3.0f, 1.5f, VIEW_P1 * -3.0f / 20.0f, VIEW_P3 * 1.5f / 20.0f},
                 {12.3f, 0.0f, VIEW_P1 * 12.3f / 20.0f, 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        world_rig rig(25, {{"BUB_BUBBLE", {}}}, {{"BUB_WASH", {0, 0, -30}}});
        bind(rig, {{"BUB_BUBBLE", model}});
        bg_bub2_init();
        bg_bub2_work* w = bg_bub2_work_of();
        for (bg_bub2_bubble& b : w->bubbles)
            b = {};
        bg_bub2_bubble& b = w->bubbles[0];
        b.life = 100;
        b.position = {c.x, c.y, -20.0f};
        b.grow = b.size = b.squash = 1.0f;
        begin_frame();
        bg_bub2_draw();
        ot_flush();
        bg_material_record r;
        const std::vector<tex_load> l = run_from_slot1(bg_bub2_bubble_tex_hook, r);
        ASSERT_EQ(l.size(), 1u);
        EXPECT_EQ(l[0].address, TEX_SLOT0 + 4);
        const f32 shift = 0.6f * std::clamp(c.screen_x, -1.0f, 1.0f);
        const f32 s = 0.5f + 0.5f * c.screen_x + shift, t = 0.5f - 0.5f * c.screen_y;
        const vec3 centre = coords_of(l[0], 0, 0, 0);
        const vec3 right = coords_of(l[0], 1, 0, 0);
        const vec3 top = coords_of(l[0], 0, 1, 0);
        EXPECT_NEAR(centre.x, s, 1e-4f);
        EXPECT_NEAR(centre.y, t, 1e-4f);
        // One unit of the bubble spans what it covers on the screen.
        EXPECT_NEAR(right.x - centre.x, 0.5f * VIEW_P1 / 20.0f, 1e-5f);
        EXPECT_NEAR(right.y, t, 1e-4f);
        EXPECT_NEAR(top.y - centre.y, -0.5f * VIEW_P3 / 20.0f, 1e-5f);
        EXPECT_NEAR(top.x, s, 1e-4f);
        EXPECT_TRUE(bound_last(second));
        EXPECT_EQ(gx->tex_slot, 1u);
        EXPECT_EQ(gx->post_slot, 0xffffffffu);
        EXPECT_EQ(gx->texgen_kind, 5u); // from the positions
        // A mesh that called the hook would end its draw so; the next draws
        // take their own coordinates.
        gx->texgen_kind = 0;
        EXPECT_EQ(r.stages, 2u);
        EXPECT_EQ(r.matrix_ids, 36u);
        end_frame();
        GsDrawSyncWait();
        bg_bub2_exit();
    }
    // A bubble model with one texture lends none: nothing is bound.
    world_rig rig(25, {{"BUB_BUBBLE", {}}}, {{"BUB_WASH", {0, 0, -30}}});
    bind(rig, {{"BUB_BUBBLE", model}});
    bg_bub2_init();
    model->texture_count = 1;
    begin_frame();
    const u32 current = gs_tex_cache_ptr->current_id;
    bg_material_record r;
    EXPECT_EQ(run_from_slot1(bg_bub2_bubble_tex_hook, r).size(), 1u);
    EXPECT_EQ(gs_tex_cache_ptr->current_id, current);
    gx->texgen_kind = 0;
    model->texture_count = 2;
    end_frame();
    GsDrawSyncWait();
    bg_bub2_exit();
}

// --- Pictures -------------------------------------------------------------------------

TEST_F(BgSkin, PictureThePipeHangsBelowItsRootAndTheSheetFollowsItsJoints) {
    auto models = load_models({gma_skinned_chain("AUT_PIPE_A", 6, {2, 0, 0}, 0.6f, {.colour = {250, 250, 250}}),
                               // Upright, facing the camera and its light.
                               gma_skinned_grid("WHA_WAVE_A_skin", 3, 3, {-6, 2, -40}, {6, 0, 0}, {0, -6, 0},
                                                gma_skin_table::links, {.colour = {250, 250, 250}})});
    auto frame = [&](void (*draw)()) {
        begin_frame();
        draw();
        end_frame();
        GsDrawSyncWait();
        return drawn_frame();
    };
    auto lit = [](u32 c) { return ((c & 255) + ((c >> 8) & 255) + ((c >> 16) & 255)) > 60; };
    {
        world_rig rig(41, {}, {{"AUT_PIPE_A", {0, 6, -30}}});
        bind(rig, {{"AUT_PIPE_A", models[0]}});
        bg_bow2_au_init();
        for (s32 t = 0; t < 900; ++t)
            bg_bow2_au_main();
        const gs_image img = frame(bg_bow2_au_draw);
        // Ten units of pipe hang from the root at (0, 6, -30): lit a little
        // above its end, nothing where it lay at rest.
        EXPECT_TRUE(lit(view_rgb(img, 0, 0, -30))) << std::hex << view_rgb(img, 0, 0, -30);
        EXPECT_TRUE(lit(view_rgb(img, 0, 3, -30)));
        EXPECT_FALSE(lit(view_rgb(img, 8, 6, -30)));
        bg_bow2_au_exit();
    }
    {
        world_rig rig(32, {{"WHA_WAVE_A_skin", {}}}, {{"WHA_WAVE_A_skin"}});
        bind(rig, {{"WHA_WAVE_A_skin", models[1]}});
        bg_wha2_init();
        wave_joint& middle = bg_wha2_work_of()->joints.get()[4];
        // A gentle swell keeps the joint in front of the camera.
        for (f32& a : middle.amplitude)
            a = 3.0f;
        for (s32 at : {40, 90}) {
            while (bg_state.frame_count < at) {
                bg_wha2_main();
                ++bg_state.frame_count;
            }
            const gs_image img = frame(bg_wha2_draw);
            // The middle joint's vertex is drawn where the joint has moved.
            const vec3 p = middle.position;
            EXPECT_TRUE(lit(view_rgb(img, p.x, p.y, p.z))) << at << ": " << p.x << "," << p.y << "," << p.z;
        }
        bg_wha2_exit();
    }
}

TEST_F(BgSkin, PictureBubblesRiseAboveTheOutlet) {
    auto models = load_models({gma_sphere_model("BUB_BUBBLE", 1.0f, 255, 1, false, {250, 250, 250}, true),
                               gma_sphere_model("BUB_WASH_TS", 1.0f, 255, 1, false, {80, 80, 90}, true)});
    // The outlet's own centre is where the bubbles start: the object stands
    // at the origin, scaled up.
    world_rig rig(25, {{"BUB_BUBBLE", {}}}, {{"BUB_WASH", {0, 0, -30}}, {"BUB_WASH_TS", {0, 0, 0}, 3.0f}});
    bind(rig, {{"BUB_BUBBLE", models[0]}, {"BUB_WASH_TS", models[1]}});
    models[1]->centre[2] = -10.0f; // 30 in front of the camera once scaled
    mode.game_kind = 5; // no timed floor: the level follows the background clock
    bg_bub2_init();
    for (s32 t = 0; t < 240; ++t)
        bg_bub2_main();
    const bg_bub2_work* w = bg_bub2_work_of();
    const bg_bub2_bubble* big = nullptr;
    s32 above = 0, live = 0;
    for (const bg_bub2_bubble& b : w->bubbles) {
        if (b.life == 0) continue;
        ++live;
        above += b.position.y > 1.5f;
        if (!(b.position.z < -20.0f)) continue;
        const auto px = view_pixel(b.position.x, b.position.y, b.position.z);
        if (px[0] < 20 || px[0] >= 620 || px[1] < 20 || px[1] >= 428) continue;
        if (!big || b.size * b.grow > big->size * big->grow) big = &b;
    }
    ASSERT_GT(live, 20);
    EXPECT_GT(above, live * 3 / 4);
    ASSERT_NE(big, nullptr);
    begin_frame();
    bg_bub2_draw();
    end_frame();
    GsDrawSyncWait();
    const gs_image img = drawn_frame();
    const u32 c = view_rgb(img, big->position.x, big->position.y, big->position.z);
    EXPECT_GT((c & 255) + ((c >> 8) & 255) + ((c >> 16) & 255), 60u) << std::hex << c;
    bg_bub2_exit();
}

// The disc's bubble: its second picture, laid over it through the screen,
// lights parts of the bubble where it is drawn and nothing beside it (a
// bubble lending no second picture: nothing added).
TEST_F(BgSkin, PictureTheDiscsBubbleGlintsWithItsSecondPicture) {
    std::vector<gma_model> used;
    for (const gma_model& m : bg_skin_set_models("bg_bub2"))
        if (m.name == "BUB_BUBBLE") used.push_back(m);
    ASSERT_EQ(used.size(), 1u);
    gcmf_model* model = load_models(used, bg_textures_tpl())[0];
    ASSERT_GE(model->texture_count, 2);
    world_rig rig(25, {{"BUB_BUBBLE", {}}}, {{"BUB_WASH", {0, 0, -30}}});
    bind(rig, {{"BUB_BUBBLE", model}});
    bg_bub2_init();
    bg_bub2_work* w = bg_bub2_work_of();
    for (bg_bub2_bubble& b : w->bubbles)
        b = {};
    bg_bub2_bubble& b = w->bubbles[0];
    b.life = 100;
    b.position = {0.0f, 0.0f, -25.0f};
    b.grow = 4.0f; // a ball of radius 4, 21 beyond the eye: unfaded
    b.size = b.squash = 1.0f;
    auto picture = [&](u8 textures) {
        model->texture_count = textures;
        begin_frame();
        bg_bub2_draw();
        end_frame();
        GsDrawSyncWait();
        return drawn_frame();
    };
    auto brightness = [](u32 c) { return (c & 255) + ((c >> 8) & 255) + ((c >> 16) & 255); };
    const gs_image plain = picture(1);
    const gs_image glinting = picture(2);
    u32 inside = 0, brighter = 0;
    for (f32 y = -3.0f; y <= 3.0f; y += 0.5f)
        for (f32 x = -3.0f; x <= 3.0f; x += 0.5f) {
            if (x * x + y * y > 9.0f) continue;
            ++inside;
            const u32 p = view_rgb(plain, x, y, -25.0f), g = view_rgb(glinting, x, y, -25.0f);
            ASSERT_NE(brightness(p), 0u) << x << "," << y; // the bubble covers it
            EXPECT_GE(brightness(g), brightness(p)) << x << "," << y;
            brighter += brightness(g) > brightness(p) + 30;
        }
    EXPECT_GT(brighter, inside / 4);
    EXPECT_LT(brighter, inside); // puffs and clear air between them
    for (f32 x : {-6.0f, 6.0f})
        EXPECT_EQ(view_rgb(glinting, x, 0.0f, -25.0f), 0u);
    bg_bub2_exit();
}

// Skins of 0 to 40 joints with random tables (past the end, naming
// themselves, rings, joints on top of each other), run through every bending
// type's init, mains, draws and exit in a seeded order: nothing faults, the
// joint matrices stay finite, and the heaps get every joint block back.
TEST_F(BgSkin, SeededRunOverRandomSkinTables) {
    std::mt19937 rng(61);
    std::vector<gma_model> skins;
    for (u32 n : {1u, 2u, 7u, 23u, 40u, 13u}) {
        const f32 step = n == 13 ? 0.0f : 1.5f; // every joint on the same spot
        gma_model m = gma_skinned_chain("S" + std::to_string(n), n, {step, -step, 0.5f * step}, 0.3f);
        std::vector<s16> table(n);
        for (s16& k : table)
            k = s16(s32(rng() % (n + 8)) - 4);
        if (n >= 7) table[3] = 3, table[4] = 5, table[5] = 4; // a self link and a ring
        m.effective.skin_data = gma_skin_table_bytes(table);
        skins.push_back(m);
    }
    skins.push_back(gma_sphere_model("PLAIN", 1.0f, 255, 1, false)); // no joints at all
    const std::vector<gcmf_model*> models = load_models(skins);
    const std::vector<std::string> names = {"WHA_WAVE_A_skin", "WAVE_BALL_A", "WHA_MOUTH_A", "AUT_PIPE_A",
                                            "AUT_PIPE_B", "BUB_WASH", "BUB_WASH_TS", "BUB_WASH_TOWEL_A",
                                            "BUB_WASH_T_SHIRT_A", "BUB_SPA", "BUB_BUBBLE"};
    std::vector<world_rig::obj> objs;
    for (const std::string& n : names)
        objs.push_back({n, {f32(rng() % 20) - 10.0f, f32(rng() % 20) - 10.0f, -30.0f}});
    std::vector<std::pair<std::string, vec3>> set_names;
    for (const std::string& n : names)
        set_names.push_back({n, {}});
    world_rig rigs[] = {{32, set_names, objs}, {41, set_names, objs}, {25, set_names, objs}, {36, set_names, objs}};
    bg_scene_status_bg_hook = [](u8 out[2]) {
        out[0] = u8(game_rand() & 1);
        out[1] = u8((game_rand() & 7) == 0);
    };
    bg_scene_status_event_hook = [] { return (game_rand() & 1) != 0; };
    const s32 free_at_start = OSCheckHeap(OSGetCurrentHeap());
    world_rig* running = nullptr;
    auto check_finite = [&](s32 step) {
        if (bg_wha2_work* w = bg_wha2_work_of()) {
            for (s32 i = 0; i < w->joint_count; ++i)
                for (s32 k = 0; k < 3; ++k)
                    ASSERT_TRUE(std::isfinite(w->joints.get()[i].matrix[3][k])) << step;
        }
        if (bg_bow2_work* w = bg_bow2_work_of()) {
            for (s32 p = 0; p < w->pipe_count; ++p)
                for (s32 i = 0; i < w->pipes[p].joint_count; ++i)
                    ASSERT_TRUE(std::isfinite(w->pipes[p].joints.get()[i].position.y)) << step;
        }
        if (bg_bub2_work* w = bg_bub2_work_of()) {
            for (s32 p = 0; p < w->laundry_count; ++p)
                for (s32 i = 0; i < w->laundry[p].joint_count; ++i)
                    ASSERT_TRUE(std::isfinite(w->laundry[p].joints.get()[i].position.y)) << step;
        }
    };
    for (s32 step = 0; step < 300; ++step) {
        const u32 op = rng() % 6;
        if (op == 0 || !running) {
            if (running) bg_type_table[running->type].exit();
            running = &rigs[rng() % 4];
            std::memset(running->work, 0, bg_type_table[running->type].work_size);
            for (u32 i = 0; i < names.size(); ++i) {
                gcmf_model* m = models[rng() % models.size()];
                running->objects[i].model = m;
                running->set->entries.get()[i].model = m;
                running->objects[i].flags = rng() % 5 ? 0x1f : 0;
                running->objects[i].scale[0] = rng() % 7 ? 1.0f : 0.0f;
            }
            running->use();
            mode.flag = rng() % 3 == 0 ? BG_MODE_STORY_SCENE : 0;
            mode.game_kind = s32(rng() % 16);
            info.time_limit = s16(rng() % 3 == 0 ? 0 : 3600);
            info.timer = s16(rng() % 3600);
            game_srand(rng());
            bg_type_table[running->type].init();
        } else if (op <= 3) {
            for (u32 t = rng() % 30; t > 0; --t) {
                ++frame_counter;
                bg_type_table[running->type].main();
                rend_efc_main();
            }
        } else {
            draw_pass_flags = rng() % 4 == 0 ? 0x4u : 0u;
            begin_frame();
            rend_efc_draw(REND_EFC_PHASE_VIEW_START);
            bg_type_table[running->type].draw();
            rend_efc_draw(REND_EFC_PHASE_AFTER_BG);
            end_frame();
            GsDrawSyncWait();
            draw_pass_flags = 0;
        }
        check_finite(step);
    }
    bg_type_table[running->type].exit();
    EXPECT_EQ(OSCheckHeap(OSGetCurrentHeap()), free_at_start);
}

} // namespace
