// The fire worlds on small writer-made sets. Lava: flowing offsets, fall
// joints, fire sparks and flames, the light's targets and colour, the ember
// field over open lava and over ground, the lists' limits, heaps after init
// and exit, and the light's tint at the view's centre. Pot camp: the wind's
// calm and gusts, the leaves' crown, the fires, the vapour flags by stage and
// type 34's ambient.
#include "background/bg_fire.h"
#include "background/bg_layers_fixture.h"
#include "background/bg_skin.h"
#include "background/bg_world_rig.h"
#include "background/bg_worlds.h"
#include "effect/effect.h"
#include "core/math/math_vec.h"
#include "core/mode/event.h"
#include "core/mode/mode.h"
#include "core/memory/pool.h"
#include "core/os/game_rand.h"
#include "gma/gma_ball_models.h"
#include "gma/gma_effect_models.h"
#include "gma/gma_skin_models.h"
#include "bg/bg_fire_models.h"
#include "bg/bg_textures.h"
#include "render/camera_select.h"
#include "render/gx_state.h"
#include "render/light.h"
#include "render/model_fixture.h"
#include "render/world_draw.h"
#include "render/ordering_table.h"
#include "stage/info.h"
#include "stage/stage_coli.h"
#include "stage/stage_load.h"
#include "stage/stage_writer.h"
#include "stage/stcoli.h"
#include "support/effect_walk.h"
#include "tpl/tpl_writer.h"
#include "world/camera_record.h"

#include <cmath>
#include <cstring>
#include <set>

namespace {

class BgLava : public ModelTest {
  protected:
    void SetUp() override {
        ModelTest::SetUp();
        model_fixture::files["efcmdl.gma"] = gma_make_effect_models();
        model_fixture::files["efcmdl.tpl"] = gma_make_effect_textures();
        efcmdl_gma = load("efcmdl.gma", "efcmdl.tpl");
        effect_walk_reset();
        event_set_state(EVENT_EFFECT, STAT_NORMAL);
        mode = {};
        mode.player_count = 1;
        mode.players_in_play = 1;
        main_mode = MD_GAME;
        draw_pass_flags = 0;
        for (camera& c : camera_pool)
            c = camera{};
        camera& c = camera_pool[0];
        c.tan_half_fov = 0.41421356f;
        c.cot_half_fov = 1.0f / 0.41421356f;
        c.aspect = 640.0f / 448.0f;
        c.viewport_w = c.viewport_h = 1.0f;
        mtx_identity(&c.view);
        mtx_identity(&c.flat_view);
        camera_current = &c;
        camera_current_id = 0;
        for (s32 i = 0; i < DRAW_WORK_MATRICES; ++i)
            mtx_identity(&camera_draw_work()[i]);
        saved_stage = stage_def;
        game_srand(62);
    }
    void TearDown() override {
        effect_exit(0);
        event_set_state(EVENT_EFFECT, STAT_NULL);
        efcmdl_gma = nullptr;
        camera_current = nullptr;
        coli_group_states = nullptr;
        stage_def = saved_stage;
        bg_gma = nullptr;
        bg_type = -1;
        bg_state = {};
        mode = {};
        ModelTest::TearDown();
    }
    // Models loaded through the game's loader (with a picture set), in order.
    std::vector<gcmf_model*> load_models(const std::vector<gma_model>& models, const std::vector<u8>& tpl = {}) {
        model_fixture::files["lava.gma"] = gma_build(models);
        std::string tpl_name;
        if (!tpl.empty()) {
            model_fixture::files["lava.tpl"] = tpl;
            tpl_name = "lava.tpl";
        }
        gma_model_set* set = load("lava.gma", tpl_name);
        std::vector<gcmf_model*> out;
        for (u32 i = 0; i < set->count; ++i)
            out.push_back(set->entries.get()[i].model.get());
        return out;
    }
    static void bind(world_rig& rig, const std::string& name, gcmf_model* model) {
        for (u32 i = 0; i < rig.set->count; ++i)
            if (name == rig.set->entries.get()[i].name.get()) rig.set->entries.get()[i].model = model;
        for (u32 i = 0; i < rig.def->bg_objects.count; ++i)
            if (std::string(rig.objects[i].name.get()).rfind(name, 0) == 0) rig.objects[i].model = model;
    }
    // A flat floor at height y under the whole neighbourhood of the origin;
    // returns the block to free.
    u8* floor_at(f32 y) {
        StageBuilder b;
        b.groups.resize(1);
        b.add_floor(0, -200, -200, 200, 200, y);
        std::vector<u8> image = b.image();
        auto* block = static_cast<u8*>(OSAllocFromHeap(0, u32(image.size())));
        std::memcpy(block, image.data(), image.size());
        stage_def = stcoli_relocate(block, u32(image.size()), "STAGE001.lz");
        group = coli_group_state{};
        mtx_identity(&group.current);
        mtx_identity(&group.previous);
        coli_group_states = &group;
        return block;
    }
    coli_group_state group = {};
    stagedef* saved_stage = nullptr;
};

TEST_F(BgLava, SurfaceOffsetsStayWithinFourByAtMostATicksSpeed) {
    // Speeds of both signs and sizes, starting inside and just outside.
    const struct {
        f32 start, speed;
    } cases[] = {{0.5f, -1.0f / 480}, {3.99f, -1.1f / 240}, {-3.9f, 0.3f}, {4.2f, -0.7f}, {0.0f, 1.9f}};
    for (const auto& c : cases) {
        f32 v = c.start;
        for (s32 t = 0; t < 5000; ++t) {
            v = bg_lav2_scroll(v, c.speed);
            ASSERT_LT(std::fabs(v), 4.0f + std::fabs(c.speed)) << c.start << " " << c.speed << " tick " << t;
        }
    }
    // And as the world runs them: every surface flows, within its bound.
    world_rig rig(17, {}, {{"LAV_LAVA_A", {0, 0, -30}}, {"LAV_LAVABASE_A", {0, -5, -30}}});
    bg_lav2_init();
    bg_lav2_work* w = bg_lav2_work_of();
    ASSERT_EQ(w->surface_count, 2);
    for (s32 i = 0; i < 2; ++i) {
        const bg_lav2_surface& s = w->surfaces[i];
        EXPECT_LT(s.speed_a, -0.9f / 480 + 1e-7f);
        EXPECT_GT(s.speed_a, -1.1f / 480 - 1e-7f);
        EXPECT_LT(s.speed_b, -0.9f / 240 + 1e-7f);
        EXPECT_GT(s.speed_b, -1.1f / 240 - 1e-7f);
    }
    const f32 before = w->surfaces[0].offset_a;
    for (s32 t = 0; t < 3000; ++t) {
        bg_lav2_main();
        for (s32 i = 0; i < 2; ++i)
            ASSERT_LT(std::fabs(w->surfaces[i].offset_b), 4.0f - w->surfaces[i].speed_b);
    }
    EXPECT_NE(w->surfaces[0].offset_a, before);
}

TEST_F(BgLava, ListsKeepTheirLimitsAndFallsNeedASkin) {
    auto models = load_models({gma_skinned_chain("LAV_DRAGON_LAVA_A", 6, {0, -2, 0}, 0.5f)});
    std::vector<world_rig::obj> objs;
    for (s32 i = 0; i < 25; ++i)
        objs.push_back({"LAV_LAVA_A", {0, 0, -30}});
    objs.push_back({"LAV_LAVA_FUNSUI_A", {0, 0, -30}});
    for (s32 i = 0; i < 17; ++i)
        objs.push_back({"LAV_FIRE_A", {0, 0, -30}});
    objs.push_back({"LAV_DRAGON_LAVA_PLAIN", {0, 0, -30}});
    for (s32 i = 0; i < 3; ++i)
        objs.push_back({"LAV_DRAGON_LAVA_A", {f32(i), 0, -30}});
    world_rig rig(17, {}, objs);
    bind(rig, "LAV_DRAGON_LAVA_A", models[0]);
    const s32 heap = bg_skin_heap(StageHeap);
    const s32 free_before = OSCheckHeap(heap);
    for (s32 cycle = 0; cycle < 3; ++cycle) {
        bg_lav2_init();
        bg_lav2_work* w = bg_lav2_work_of();
        EXPECT_EQ(w->surface_count, 24);
        EXPECT_EQ(w->fire_count, 16);
        ASSERT_EQ(w->fall_count, 2);
        // The plain model is no skin; the third skinned fall is left out.
        EXPECT_EQ(w->falls[0].object.get(), &rig.objects[26 + 17 + 1]);
        EXPECT_EQ(w->falls[1].object.get(), &rig.objects[26 + 17 + 2]);
        for (s32 t = 0; t < 5; ++t)
            bg_lav2_main();
        bg_lav2_exit();
        EXPECT_EQ(w->falls[0].joints.get(), nullptr);
        EXPECT_EQ(OSCheckHeap(heap), free_before) << cycle;
    }
    // The fountain prefix matches two rows and so gets two records.
    std::vector<world_rig::obj> one = {{"LAV_LAVA_FUNSUI_A", {0, 0, -30}}};
    world_rig fountain(17, {}, one);
    bg_lav2_init();
    EXPECT_EQ(bg_lav2_work_of()->surface_count, 2);
}

TEST_F(BgLava, FallJointsStartEvenlySpreadAndAZeroJointModelIsLeftStill) {
    for (u32 n : {1u, 3u, 6u, 7u}) {
        auto models = load_models({gma_skinned_chain("LAV_DRAGON_LAVA_A", n, {0, -2, 0}, 0.5f)});
        world_rig rig(17, {}, {{"LAV_DRAGON_LAVA_A", {0, 0, -30}}});
        bind(rig, "LAV_DRAGON_LAVA_A", models[0]);
        bg_lav2_init();
        const bg_lav2_fall& f = bg_lav2_work_of()->falls[0];
        ASSERT_EQ(f.joint_count, s32(n));
        const bg_lav2_joint* j = f.joints.get();
        const u16 step = u16(65536 / n);
        for (u32 i = 1; i < n; ++i) {
            EXPECT_EQ(u16(j[i].phase_a - j[i - 1].phase_a), step) << n << " " << i;
            EXPECT_EQ(u16(j[i].phase_b - j[i - 1].phase_b), step) << n << " " << i;
            // Each joint keeps its bind place: a chain down -y, 2 apart.
            EXPECT_FLOAT_EQ(j[i].base_pos[1], -2.0f * f32(i));
        }
        for (u32 i = 0; i < n; ++i) {
            EXPECT_GE(j[i].speed_a, 384);
            EXPECT_LT(j[i].speed_a, 768);
            EXPECT_GE(j[i].speed_b, 24);
            EXPECT_LT(j[i].speed_b, 48);
        }
        const u16 a0 = j[0].phase_a;
        bg_lav2_main();
        EXPECT_EQ(u16(j[0].phase_a - a0), u16(j[0].speed_a));
        bg_lav2_exit();
    }
    // A skinned model with no matrices: no joints, nothing simulated.
    world_rig rig(17, {}, {{"LAV_DRAGON_LAVA_A", {0, 0, -30}}});
    rig.objects[0].model->flags = GCMF_SKINNED;
    bg_lav2_init();
    const bg_lav2_work* w = bg_lav2_work_of();
    ASSERT_EQ(w->fall_count, 1);
    EXPECT_EQ(w->falls[0].joint_count, 0);
    EXPECT_EQ(w->falls[0].joints.get(), nullptr);
    for (s32 t = 0; t < 3; ++t)
        bg_lav2_main();
    bg_lav2_exit();
}

TEST_F(BgLava, FiresSparkAboutEveryThirtyTicksAndRestartTheirFlames) {
    auto models = load_models({gma_square_model("LAV_FIRE_POWDER_B", 0.2f, {255, 200, 100}, 255, false)});
    world_rig rig(17, {{"LAV_FIRE_POWDER_B", {}}}, {{"LAV_FIRE_A", {0, 0, -30}, 2.0f}, {"LAV_FIRE_B", {5, 0, -30}}});
    bind(rig, "LAV_FIRE_POWDER_B", models[0]);
    bg_lav2_init();
    bg_lav2_work* w = bg_lav2_work_of();
    ASSERT_EQ(w->fire_count, 2);
    EXPECT_EQ(w->spark_model.get(), models[0]);
    const f32 start_phases[4] = {1.0f, 0.75f, 0.5f, 0.25f};
    for (s32 k = 0; k < 4; ++k)
        EXPECT_FLOAT_EQ(w->fires[0].flames[k].phase, start_phases[k]);
    s32 sparks = 0, restarts = 0;
    for (s32 t = 0; t < 600; ++t) {
        f32 phase[2][4];
        for (s32 i = 0; i < 2; ++i)
            for (s32 k = 0; k < 4; ++k)
                phase[i][k] = w->fires[i].flames[k].phase;
        const s32 before = effect_walk_count(EFFECT_EMBER);
        bg_lav2_fires_main();
        sparks += effect_walk_count(EFFECT_EMBER) - before;
        for (s32 i = 0; i < 2; ++i) {
            for (s32 k = 0; k < 4; ++k) {
                const bg_lav2_flame& f = w->fires[i].flames[k];
                ASSERT_GT(f.phase, 0.0f);
                ASSERT_LE(f.phase, 1.0f);
                if (f.phase < phase[i][k]) {
                    // Past phase 1 the flame starts over from nothing.
                    ++restarts;
                    EXPECT_EQ(f.length, 0.0f);
                    EXPECT_GE(f.target_length, 1.0f);
                    EXPECT_LT(f.target_length, 1.5f);
                    EXPECT_GE(f.tilt, -1536);
                    EXPECT_LE(f.tilt, 1536);
                }
            }
        }
        effect_main();
    }
    // 600 ticks of 1/30 on a start in [0, 1): 19 or 20 sparks a fire.
    EXPECT_GE(sparks, 38);
    EXPECT_LE(sparks, 40);
    // Each flame starts over every 18 ticks.
    EXPECT_GE(restarts, 8 * (600 / 18));
    EXPECT_LE(restarts, 8 * (600 / 18 + 1));
    // Sparks leave from the fire, sized by its scale, moving up.
    for (const effect_entry* e : effect_walk(EFFECT_EMBER))
        EXPECT_GT(e->vel.y, 0.0f);
}

TEST_F(BgLava, LightTargetsFollowTheCameraHeightAndPitch) {
    const struct {
        bool ground;
        f32 h, dy, a, b;
    } cases[] = {
        {false, 0.0f, 0.0f, 0.46875f, 0.2375f},        // no ground below
        {true, 2.0f, -1.0f, 1.5f, -0.00625f},          // high, looking straight down
        {true, 2.0f, 1.0f, 0.375f, -0.00625f},         // high, looking straight up
        {true, -1.0f, 0.0f, 0.0f, 0.5f},               // below the ground
        {true, 0.5f, 0.5f, 0.328125f, 0.1484375f},     // half way up, looking up
        {true, 0.0f, 0.0f, 0.0f, 0.5f},                // on the ground
        {true, 1.0f, -0.5f, 1.21875f, -0.015625f},    // at 24 above, looking down
    };
    for (const auto& c : cases) {
        f32 a, b;
        bg_lav2_light_targets(c.ground, c.h, c.dy, &a, &b);
        EXPECT_NEAR(a, c.a, 1e-5f) << c.h << " " << c.dy;
        EXPECT_NEAR(b, c.b, 1e-5f) << c.h << " " << c.dy;
    }
    // As the world runs it: a level camera with no stage eases both levels
    // to those targets; a camera without a viewport keeps its record.
    world_rig rig(17, {}, {});
    bg_lav2_init();
    bg_lav2_work* w = bg_lav2_work_of();
    const bg_lav2_light idle = w->lights[1];
    for (s32 t = 0; t < 4000; ++t)
        bg_lav2_main();
    EXPECT_NEAR(w->lights[0].level_a, 0.46875f, 1e-3f);
    EXPECT_NEAR(w->lights[0].level_b, 0.2375f, 1e-3f);
    EXPECT_EQ(std::memcmp(&w->lights[1], &idle, sizeof idle), 0);
    // Every camera's near plane is written, 1.0 outside the line-up.
    for (const camera& c : camera_pool)
        EXPECT_EQ(c.near_plane, 1.0f);
    // The overlay colour: limited to 0.83 and halved.
    u8 col[4];
    bg_lav2_light_colour(1.0f, col);
    EXPECT_EQ((std::array<u8, 4>{col[0], col[1], col[2], col[3]}), (std::array<u8, 4>{126, 121, 105, 127}));
    bg_lav2_light_colour(0.5f, col);
    EXPECT_EQ((std::array<u8, 4>{col[0], col[1], col[2], col[3]}), (std::array<u8, 4>{76, 73, 63, 127}));
}

TEST_F(BgLava, EmbersOverOpenLavaAllRespawnAndOverGroundOnlyTheLastEighteen) {
    struct run {
        bool ground;
        f32 level;
        s32 first_spawning;
    } runs[] = {{false, 1.2f, 0}, {true, 0.2f, 96 - 18}};
    for (const run& r : runs) {
        world_rig rig(17, {}, {});
        bg_lav2_init();
        u8* block = r.ground ? floor_at(-5.0f) : nullptr;
        bg_lav2_work* w = bg_lav2_work_of();
        ASSERT_TRUE(w->embers_enabled);
        std::set<s32> spawned;
        for (s32 t = 0; t < 600; ++t) {
            s32 lives[LAV2_EMBERS];
            for (s32 i = 0; i < LAV2_EMBERS; ++i)
                lives[i] = w->embers[i].life;
            bg_lav2_embers_main();
            for (s32 i = 0; i < LAV2_EMBERS; ++i) {
                const bg_lav2_ember& e = w->embers[i];
                if (e.life > lives[i]) spawned.insert(i);
                for (f32 p : e.pos) {
                    ASSERT_GE(p, 0.0f);
                    ASSERT_LE(p, 8.0f);
                }
            }
        }
        EXPECT_NEAR(w->ember_level, r.level, 1e-3f) << r.ground;
        EXPECT_EQ(*spawned.begin(), r.first_spawning) << r.ground;
        EXPECT_EQ(s32(spawned.size()), LAV2_EMBERS - r.first_spawning) << r.ground;
        // Over open lava the wind lifts the embers.
        if (!r.ground) {
            EXPECT_GT(w->wind[1], 0.1f);
        }
        if (block) {
            coli_group_states = nullptr;
            OSFreeToHeap(0, block);
        }
    }
}

TEST_F(BgLava, EmbersDimAfterACameraJumpAndStayOffWithTwoPlayers) {
    const struct {
        f32 d, fade;
    } cases[] = {{0.0f, 1.0f}, {1.0f, 1.0f}, {1.2f, 0.6f}, {1.45f, 0.1f}, {3.0f, 0.1f}};
    for (const auto& c : cases)
        EXPECT_NEAR(bg_lav2_ember_fade(c.d), c.fade, 1e-5f) << c.d;
    mode.players_in_play = 2;
    world_rig rig(17, {}, {});
    bg_lav2_init();
    EXPECT_FALSE(bg_lav2_work_of()->embers_enabled);
}

TEST_F(BgLava, PictureTheLightTintsTheViewCentreFromLevelTexelAndBlend) {
    // One flat colour picture: the tint is that texel times the vertex
    // colour (128 = 1), added over the black clear once per level.
    constexpr u8 texel[3] = {128, 96, 64};
    tpl_image flat{.format = 6, .width = 8, .height = 8};
    flat.levels = {std::vector<u32>(64, u32(texel[0]) | u32(texel[1]) << 8 | u32(texel[2]) << 16 | 0x80u << 24)};
    gma_model light = gma_square_model("LAV_YOUGAN_LIGHT_A", 1.0f, {255, 255, 255}, 255, false);
    light.textures = {gma_texture{.flags = 0, .tpl_index = 0}};
    auto models = load_models({light}, tpl_build({flat}));
    world_rig rig(17, {{"LAV_YOUGAN_LIGHT_A", {}}}, {});
    bind(rig, "LAV_YOUGAN_LIGHT_A", models[0]);
    mode.players_in_play = 2; // the light alone
    bg_lav2_init();
    bg_lav2_work* w = bg_lav2_work_of();
    ASSERT_NE(w->light_map.get(), nullptr);
    struct level_case {
        f32 a, b;
    } cases[] = {{1.0f, 1.0f}, {0.5f, 0.0f}, {0.0f, 0.3f}};
    for (const level_case& c : cases) {
        w->lights[0].level_a = c.a;
        w->lights[0].level_b = c.b;
        begin_frame();
        bg_lav2_draw();
        end_frame();
        GsDrawSyncWait();
        const gs_image img = drawn_frame();
        u32 want[3] = {0, 0, 0};
        for (f32 level : {c.a, c.b}) {
            if (!(level > 0.0f)) continue;
            u8 col[4];
            bg_lav2_light_colour(level, col);
            for (s32 k = 0; k < 3; ++k)
                want[k] += u32(texel[k]) * col[k] / 128;
        }
        const u32 got = rgb(img, 320, 224);
        for (s32 k = 0; k < 3; ++k)
            EXPECT_NEAR(f32((got >> (8 * k)) & 255), f32(std::min(want[k], 255u)), 2.0f)
                << c.a << "/" << c.b << " channel " << k << " " << std::hex << got;
        // The whole view is covered alike.
        EXPECT_EQ(rgb(img, 20, 20), got);
    }
}

// The draw limits the stored levels themselves, so a level eased above the
// limit while the camera was high starts falling from the limit at once.
TEST_F(BgLava, TheLightDrawLimitsTheStoredLevels) {
    world_rig rig(17, {}, {});
    mode.players_in_play = 2; // the light alone
    bg_lav2_init();
    bg_lav2_work* w = bg_lav2_work_of();
    const struct {
        f32 a, b, want_a, want_b;
    } cases[] = {{1.2f, 0.9f, LAV2_LIGHT_MAX, LAV2_LIGHT_MAX},
                 {0.5f, 1.5f, 0.5f, LAV2_LIGHT_MAX},
                 {0.2f, -0.1f, 0.2f, -0.1f}};
    for (const auto& c : cases) {
        w->lights[0].level_a = c.a;
        w->lights[0].level_b = c.b;
        begin_frame();
        bg_lav2_light_draw();
        end_frame();
        GsDrawSyncWait();
        EXPECT_EQ(w->lights[0].level_a, c.want_a) << c.a;
        EXPECT_EQ(w->lights[0].level_b, c.want_b) << c.b;
    }
}

TEST_F(BgLava, PictureAFlameSheetStandsOnItsFire) {
    // The disc's flame sheet: 1 wide and 2 high above its foot. One flame
    // at phase 0.5 of length 2 and width 1 scales it to 1 wide and 1 high.
    std::vector<gma_model> set = bg_fire_set_models("bg_lav2");
    std::vector<gma_model> sheet;
    for (const gma_model& m : set)
        if (m.name == "LAV_FIRE_A") sheet.push_back(m);
    ASSERT_EQ(sheet.size(), 1u);
    auto models = load_models(sheet, bg_textures_tpl());
    world_rig rig(17, {{"LAV_FIRE_A", {}}}, {{"LAV_FIRE_A", {0, 0, -20}}});
    bind(rig, "LAV_FIRE_A", models[0]);
    mode.players_in_play = 2; // no embers over the picture
    bg_lav2_init();
    bg_lav2_work* w = bg_lav2_work_of();
    ASSERT_EQ(w->fire_count, 1);
    for (bg_lav2_flame& f : w->fires[0].flames)
        f.phase = 0.0f;
    bg_lav2_flame& f = w->fires[0].flames[0];
    f = {.target_length = 2.0f, .length = 2.0f, .width = 1.0f, .phase = 0.5f, .phase_rate = 0.0f, .spin = 0, .tilt = 0};
    for (bg_lav2_light& l : w->lights)
        l.level_a = l.level_b = 0.0f;
    begin_frame();
    bg_lav2_draw();
    end_frame();
    GsDrawSyncWait();
    const gs_image img = drawn_frame();
    auto lit = [](u32 c) { return ((c & 255) + ((c >> 8) & 255) + ((c >> 16) & 255)) > 90; };
    // The sheet's middle above the foot is lit; below the foot, above its
    // top and beside it the clear shows.
    EXPECT_TRUE(lit(view_rgb(img, 0, 0.4f, -20))) << std::hex << view_rgb(img, 0, 0.4f, -20);
    EXPECT_FALSE(lit(view_rgb(img, 0, -0.3f, -20)));
    EXPECT_FALSE(lit(view_rgb(img, 0, 1.3f, -20)));
    EXPECT_FALSE(lit(view_rgb(img, 0.8f, 0.4f, -20)));
}

// The disc's lava plain under the view: its picture moves as offset A
// slides the texture matrix, and the glow map is added over it (no glow
// map: nothing added).
TEST_F(BgLava, PictureTheDiscsLavaPlainFlowsAndGlows) {
    std::vector<gma_model> set = bg_fire_set_models("bg_lav2");
    std::vector<gma_model> used;
    for (const gma_model& m : set)
        if (m.name == "LAV_LAVA_A" || m.name == "LAV_YOUGAN_INDMAP_A") used.push_back(m);
    ASSERT_EQ(used.size(), 2u);
    auto models = load_models(used, bg_textures_tpl());
    world_rig rig(17, {{"LAV_YOUGAN_INDMAP_A", {}}}, {{"LAV_LAVA_A", {0, -10, -60}}});
    for (u32 i = 0; i < used.size(); ++i)
        bind(rig, used[i].name, models[i]);
    mode.players_in_play = 2; // no embers over the picture
    bg_lav2_init();
    bg_lav2_work* w = bg_lav2_work_of();
    ASSERT_EQ(w->surface_count, 1);
    texture_object* glow = w->glow_map.get();
    ASSERT_NE(glow, nullptr);
    for (bg_lav2_light& l : w->lights)
        l.level_a = l.level_b = 0.0f;
    bg_lav2_surface& s = w->surfaces[0];
    s.offset_b = 0.25f;
    // Points of the plain over the lower half of the view.
    auto picture = [&](f32 offset_a, texture_object* map) {
        s.offset_a = offset_a;
        w->glow_map = map;
        begin_frame();
        bg_lav2_draw();
        end_frame();
        GsDrawSyncWait();
        const gs_image img = drawn_frame();
        std::vector<u32> out;
        for (f32 z : {-30.0f, -38.0f, -46.0f})
            for (f32 x = -9.0f; x <= 9.0f; x += 1.5f)
                out.push_back(view_rgb(img, x, -10.0f, z));
        return out;
    };
    auto brightness = [](u32 c) { return (c & 255) + ((c >> 8) & 255) + ((c >> 16) & 255); };
    const std::vector<u32> still = picture(0.0f, nullptr);
    const std::vector<u32> moved = picture(0.3f, nullptr);
    const std::vector<u32> glowing = picture(0.0f, glow);
    u32 changed = 0, brighter = 0;
    for (size_t i = 0; i < still.size(); ++i) {
        ASSERT_NE(brightness(still[i]), 0u) << i; // the plain covers every point
        changed += moved[i] != still[i];
        EXPECT_GE(brightness(glowing[i]), brightness(still[i])) << i;
        brighter += brightness(glowing[i]) > brightness(still[i]) + 6;
    }
    EXPECT_GT(changed, still.size() / 2);
    EXPECT_GT(brighter, still.size() / 2);
}

// --- The pot camp -------------------------------------------------------------------

TEST_F(BgLava, PotWindAlternatesCalmAndGustsOfUpTo239Ticks) {
    world_rig rig(21, {}, {});
    bg_pot2_init();
    bg_pot_wind& wind = bg_pot_work_of()->wind;
    // A countdown that starts at 0 toggles on the first tick.
    wind.countdown = 0;
    wind.gust = 0;
    bg_pot_wind_update(wind);
    EXPECT_EQ(wind.gust, 1);
    s32 phases = 0, run = 0;
    u16 gust = wind.gust;
    for (s32 t = 0; t < 20000; ++t) {
        bg_pot_wind_update(wind);
        ASSERT_GE(wind.countdown, 0);
        ASSERT_LE(wind.countdown, 239);
        ++run;
        if (wind.gust != gust) {
            // A phase lasts its countdown plus the tick that ends it.
            ASSERT_LE(run, 241) << t;
            const f32 strength = std::sqrt(vec3_dot(wind.target, wind.target));
            if (wind.gust) {
                EXPECT_GT(strength, 0.25f * 0.8f);
                EXPECT_LT(strength, 1.2f);
            } else {
                EXPECT_EQ(strength, 0.0f);
            }
            gust = wind.gust;
            run = 0;
            ++phases;
        }
    }
    EXPECT_GT(phases, 20000 / 240);
    bg_pot2_exit();
}

TEST_F(BgLava, PotLeavesNeedTheirOwnMatricesAndExitGivesEverythingBack) {
    auto models = load_models({gma_skinned_grid("POD_LEAVES_A", 3, 4, {0, 0, 0}, {1, 0, 0}, {0, 0, 1},
                                                gma_skin_table::parents)});
    const s32 heap = bg_skin_heap(BackgroundHeap);
    const s32 free_before = OSCheckHeap(heap);
    {
        // A crown without flag 0x08 is not taken.
        world_rig rig(21, {}, {{"POD_LEAVES_A", {0, 10, -40}}});
        bg_pot2_init();
        EXPECT_EQ(bg_pot_work_of()->leaves->object.get(), nullptr);
        bg_pot2_exit();
        EXPECT_EQ(OSCheckHeap(heap), free_before);
    }
    {
        // Flag 0x08 and no matrices: no leaves, exit frees only the block.
        world_rig rig(21, {}, {{"POD_LEAVES_A", {0, 10, -40}}});
        rig.objects[0].model->flags = GCMF_SKINNED;
        bg_pot2_init();
        const bg_pot_leaves* l = bg_pot_work_of()->leaves.get();
        EXPECT_EQ(l->object.get(), &rig.objects[0]);
        EXPECT_EQ(l->count, 0);
        EXPECT_EQ(l->leaves.get(), nullptr);
        for (s32 t = 0; t < 3; ++t)
            bg_pot2_main();
        bg_pot2_exit();
        EXPECT_EQ(OSCheckHeap(heap), free_before);
    }
    // Twelve leaves sway with the wind; init and exit cycles keep the heap.
    world_rig rig(21, {}, {{"POD_LEAVES_A", {0, 10, -40}}});
    bind(rig, "POD_LEAVES_A", models[0]);
    for (s32 cycle = 0; cycle < 3; ++cycle) {
        bg_pot2_init();
        bg_pot_work* w = bg_pot_work_of();
        const bg_pot_leaves* l = w->leaves.get();
        ASSERT_EQ(l->count, 12);
        const vec3 start = l->leaves.get()[5].offset;
        w->wind.wind = {0.5f, 0.0f, 0.0f};
        for (s32 t = 0; t < 50; ++t)
            bg_pot2_main();
        const vec3 now = l->leaves.get()[5].offset;
        EXPECT_NE(now.x, start.x);
        for (s32 i = 0; i < l->count; ++i)
            for (s32 k = 0; k < 3; ++k)
                ASSERT_LT(std::fabs((&l->leaves.get()[i].offset.x)[k]), 100.0f);
        begin_frame();
        bg_pot2_draw();
        end_frame();
        GsDrawSyncWait();
        bg_pot2_exit();
        EXPECT_EQ(w->leaves.get(), nullptr);
        EXPECT_EQ(OSCheckHeap(heap), free_before) << cycle;
    }
}

TEST_F(BgLava, PotFiresSparkAndAreNeverDrawnPlain) {
    auto models = load_models({gma_square_model("POD_FIRE_A", 1.0f, {255, 160, 60}, 200, false),
                               gma_square_model("POD_FIRE_POWDER_A", 0.2f, {255, 200, 100}, 255, false)});
    world_rig rig(21, {{"POD_FIRE_POWDER_A", {}}}, {{"POD_FIRE_A", {-3, 0, -20}}, {"POD_FIRE_A", {3, 0, -20}}});
    bind(rig, "POD_FIRE_A", models[0]);
    bind(rig, "POD_FIRE_POWDER_A", models[1]);
    bg_pot2_init();
    bg_pot_work* w = bg_pot_work_of();
    ASSERT_EQ(w->fire_count, 2);
    for (s32 k = 0; k < 4; ++k)
        EXPECT_FLOAT_EQ(w->fires[0].flames[k].phase, f32(4 - k) / 4.0f);
    s32 sparks = 0;
    for (s32 t = 0; t < 600; ++t) {
        const s32 before = effect_walk_count(EFFECT_EMBER);
        bg_pot_fire_update(*w);
        sparks += effect_walk_count(EFFECT_EMBER) - before;
        effect_main();
    }
    EXPECT_GE(sparks, 38);
    EXPECT_LE(sparks, 40);
    for (s32 i = 0; i < 2; ++i)
        rig.objects[i].flags |= BG_OBJ_VISIBLE;
    begin_frame();
    bg_pot2_draw();
    end_frame();
    GsDrawSyncWait();
    for (s32 i = 0; i < 2; ++i)
        EXPECT_EQ(rig.objects[i].flags & BG_OBJ_VISIBLE, 0u) << i;
    bg_pot2_exit();
}

TEST_F(BgLava, PotVapourFlagsByStageAndTheSecondCampsBrighterAmbient) {
    const struct {
        s32 stage;
        u32 flags;
    } cases[] = {{39, 2}, {242, 2}, {243, 2}, {247, 2}, {249, 2}, {267, 2}, {268, 2},
                 {38, 3}, {40, 3},  {145, 3}, {241, 3}, {248, 3}, {269, 3}};
    for (const auto& c : cases)
        EXPECT_EQ(bg_pot_vapour_flags(c.stage), c.flags) << c.stage;
    const s16 saved_stage_id = stage_id;
    stage_id = 39;
    world_rig rig(34, {}, {});
    bg_pot2_init();
    EXPECT_EQ(bg_pot_work_of()->vapour_flags, 2u);
    bg_state.light_group_fg = 6;
    bg_state.light_group_bg = 7;
    for (s32 g : {6, 7})
        light_group_set_ambient(g, 0.1f, 0.1f, 0.1f);
    begin_frame();
    bg_pot2b_draw();
    end_frame();
    GsDrawSyncWait();
    for (s32 g : {6, 7}) {
        light_group_set(g);
        f32 a[3];
        light_group_get_ambient(a);
        EXPECT_FLOAT_EQ(a[0], POT2B_AMBIENT) << g;
        EXPECT_FLOAT_EQ(a[2], POT2B_AMBIENT) << g;
    }
    bg_pot2_exit();
    stage_id = saved_stage_id;
}


// --- The pots and the steam ---------------------------------------------------------

// A camp of pots for the tests: the water model (radius 4) centred 2 above
// each pot's origin, camera 0 on and the others off.
class BgPot : public BgLava {
  protected:
    void SetUp() override {
        BgLava::SetUp();
        saved_status = pool_table[POOL_CAMERA].status;
        for (u8& st : status)
            st = CAMERA_OFF;
        status[0] = CAMERA_ON;
        pool_table[POOL_CAMERA].status = status;
        saved_info = info;
        info.timer = info.time_limit = 0;
    }
    void TearDown() override {
        pool_table[POOL_CAMERA].status = saved_status;
        info = saved_info;
        BgLava::TearDown();
    }
    // Camera 0 at an eye position looking down -z, in its records and as
    // the view being drawn.
    static void eye_at(vec3 e) {
        camera& c = camera_pool[0];
        mtx_identity(&c.view);
        c.view[3][0] = -e.x, c.view[3][1] = -e.y, c.view[3][2] = -e.z;
        c.previous_view = c.flat_view = c.previous_flat_view = c.view;
        camera_draw_work()[DRAW_WORK_FLAT_VIEW] = c.view;
        camera_draw_work()[DRAW_WORK_VIEW] = c.view;
    }
    struct queued {
        s32 water = 0, puffs = 0, steam = 0;
    };
    // What one draw of the camp queues (counted before the flush).
    queued draw_once(void (*draw)() = bg_pot2_draw) {
        begin_frame();
        draw();
        queued q;
        for (const ot_request* r = ot_state.head; r; r = r->next.get()) {
            q.water += r->draw() == bg_pot_water_draw;
            q.puffs += r->draw() == bg_pot_puff_draw;
            q.steam += r->draw() == bg_pot_steam_draw;
        }
        end_frame();
        GsDrawSyncWait();
        return q;
    }
    u8 status[CAMERA_COUNT] = {};
    u8* saved_status = nullptr;
    info_record saved_info = {};
};

TEST_F(BgPot, WaterTintsWarmWithTheClockAndStaysWhiteWithoutALimit) {
    const struct {
        s32 left, limit;
        f32 progress, rate;
    } clocks[] = {{0, 0, 0, 0}, {500, 0, 0, 0}, {600, 600, 0, 0}, {300, 600, 0.5f, 1.0f / 600},
                  {0, 600, 1, 1.0f / 600}, {700, 600, -1.0f / 6, 0}};
    for (const auto& c : clocks) {
        f32 p, r;
        bg_pot_water_clock(c.left, c.limit, &p, &r);
        EXPECT_NEAR(p, c.progress, 1e-6f) << c.left << "/" << c.limit;
        EXPECT_FLOAT_EQ(r, c.rate) << c.left << "/" << c.limit;
    }
    // Every pot's target: R >= G >= B, B from 0.1 up to 0.6, a dimmer
    // ambient for a darker tint. A third pot is not taken.
    world_rig rig(21, {{"POD_POD_SUIMEN_A", {0, 2, 0}}},
                  {{"POD_POD_A", {-10, -10, -40}}, {"POD_POD_A", {10, -10, -40}}, {"POD_POD_A", {0, -10, -60}}});
    for (u32 seed = 1; seed <= 40; ++seed) {
        game_srand(seed);
        bg_pot2_init();
        bg_pot_work* w = bg_pot_work_of();
        ASSERT_EQ(w->pot_count, 2);
        for (s32 i = 0; i < 2; ++i) {
            const bg_pot_pot& p = w->pots[i];
            const f32* t = p.target_colour;
            EXPECT_GE(t[0], t[1]);
            EXPECT_GE(t[1], t[2]);
            EXPECT_GE(t[2], 0.1f);
            EXPECT_LT(t[2], 0.6f);
            EXPECT_GE(p.target_ambient, 0.0f);
            EXPECT_LE(p.target_ambient, 0.2f * (3.0f - (t[0] + t[1] + t[2])) + 1e-6f);
            EXPECT_GE(p.scroll_speed, 0.5f / 60);
            EXPECT_LT(p.scroll_speed, 1.0f / 60);
        }
        bg_pot2_exit();
    }
    // No limit: white and unstretched however long it runs.
    bg_pot2_init();
    bg_pot_work* w = bg_pot_work_of();
    for (s32 t = 0; t < 300; ++t)
        bg_pot_pots_update(*w);
    for (s32 i = 0; i < 2; ++i) {
        EXPECT_EQ(w->pots[i].stretch, 1.0f);
        for (f32 c : w->pots[i].colour)
            EXPECT_EQ(c, 1.0f);
        EXPECT_EQ(w->pots[i].ambient, 0.0f);
        EXPECT_LE(std::fabs(w->pots[i].offset_v), 4.0f);
    }
    // A 600-tick limit half run down: the bubbles stretch to 1 - 0.7 x 0.5
    // and each channel has closed 1 - (599/600)^300 of its gap.
    info.time_limit = 600;
    info.timer = 600;
    for (s32 t = 0; t < 300; ++t) {
        --info.timer;
        bg_pot_pots_update(*w);
    }
    const bg_pot_pot& p = w->pots[0];
    EXPECT_NEAR(p.stretch, 0.65f, 0.01f);
    const f32 left = std::pow(599.0f / 600.0f, 300.0f);
    for (s32 k = 0; k < 3; ++k)
        EXPECT_NEAR(p.colour[k], p.target_colour[k] + (1.0f - p.target_colour[k]) * left, 1e-3f) << k;
    EXPECT_NEAR(p.ambient, p.target_ambient * (1.0f - left), 1e-3f);
    bg_pot2_exit();
}

TEST_F(BgPot, PuffsStartStackedUpThePotAndKeepTheirLivesOverASeededRun) {
    world_rig rig(21, {{"POD_POD_SUIMEN_A", {0, 2, 0}}}, {{"POD_POD_A", {-10, -10, -40}}, {"POD_POD_A", {12, -8, -50}}});
    bg_pot2_init();
    bg_pot_work* w = bg_pot_work_of();
    ASSERT_EQ(w->pot_count, 2);
    // Slot j: t = (16 - j) / 16, life 90 + 180 (1 - t), 512 t up the axis.
    for (s32 j = 0; j < POT_PUFFS; ++j) {
        const bg_pot_puff& f = w->pots[0].puffs[j];
        const f32 t = f32(POT_PUFFS - j) / 16.0f;
        EXPECT_EQ(f.life, s32(90.0f + 180.0f * (1.0f - t))) << j;
        EXPECT_NEAR(f.pos.x, -10.0f, 1e-4f);
        EXPECT_NEAR(f.pos.y, -10.0f + 512.0f * t, 1e-3f) << j;
        EXPECT_NEAR(f.pos.z, -40.0f, 1e-4f);
        EXPECT_EQ(f.size, 179.2f);
        EXPECT_EQ(f.alpha, 1.0f);
    }
    EXPECT_EQ(w->pots[0].puffs[0].life, 90);
    EXPECT_EQ(w->pots[0].puffs[15].life, 258);
    // Turned and scaled pots under a gusting wind: every tick each puff
    // either lives one tick less or, once free, respawns at the water
    // (size 1.4 R_s, fading in from 0) with 180 to 359 ticks.
    for (u32 seed : {3u, 62u, 911u}) {
        game_srand(seed);
        for (s32 i = 0; i < 2; ++i) {
            bg_object& o = rig.objects[i];
            for (s16& a : o.rot)
                a = s16(game_rand() & 0x1fff);
            o.scale[0] = o.scale[1] = o.scale[2] = 0.5f + 1.5f * bg_world_rand();
        }
        bg_pot2_exit();
        bg_pot2_init();
        w = bg_pot_work_of();
        s32 respawns = 0;
        for (s32 t = 0; t < 1500; ++t) {
            bg_pot_puff before[2][POT_PUFFS];
            std::memcpy(before, w->pots[0].puffs, sizeof before[0]);
            std::memcpy(before[1], w->pots[1].puffs, sizeof before[1]);
            bg_pot2_main();
            for (s32 i = 0; i < 2; ++i) {
                for (s32 j = 0; j < POT_PUFFS; ++j) {
                    const bg_pot_puff& was = before[i][j];
                    const bg_pot_puff& f = w->pots[i].puffs[j];
                    ASSERT_GE(f.alpha, 0.0f) << seed << " " << t;
                    ASSERT_LE(f.alpha, 1.0f) << seed << " " << t;
                    ASSERT_TRUE(std::isfinite(f.pos.x) && std::isfinite(f.pos.y) && std::isfinite(f.pos.z));
                    ASSERT_GT(f.size, 0.0f);
                    ASSERT_TRUE(std::isfinite(f.size));
                    if (was.life == 0) {
                        ++respawns;
                        ASSERT_GE(f.life, 179) << seed << " " << t;
                        ASSERT_LE(f.life, 358) << seed << " " << t;
                        ASSERT_FLOAT_EQ(f.alpha, 0.05f);
                    } else {
                        ASSERT_EQ(f.life, was.life - 1) << seed << " " << t;
                    }
                }
            }
        }
        // Every slot has lived out at least one life by now.
        EXPECT_GE(respawns, 2 * POT_PUFFS * 3) << seed;
    }
    bg_pot2_exit();
}

TEST_F(BgPot, SteamThickensOverAPotAndClearsAwayFromThem) {
    const struct {
        f32 q, closeness, fade;
    } rings[] = {{-1, 0, 0}, {0, 1, 0}, {0.99f, 1, 0}, {1, 1, 0}, {1.125f, 0.75f, 0.5f},
                 {1.25f, 0.5f, 1}, {1.5f, 0, 1}, {3, 0, 1}};
    for (const auto& r : rings) {
        EXPECT_FLOAT_EQ(bg_pot_steam_closeness(r.q), r.closeness) << r.q;
        EXPECT_FLOAT_EQ(bg_pot_vapour_fade(r.q), r.fade) << r.q;
    }
    world_rig rig(21, {{"POD_POD_SUIMEN_A", {0, 2, 0}}}, {{"POD_POD_A", {0, -10, -40}}});
    bg_pot2_init();
    bg_pot_work* w = bg_pot_work_of();
    for (const bg_pot_steam& s : w->steam)
        for (f32 l : s.level)
            EXPECT_EQ(l, 255.0f);
    // Right over the water (no ground below, h = 1): the upper corners
    // settle at 160 + 95, the lower at 96; no vapour of that pot.
    eye_at({1.0f, 30.0f, -41.0f});
    const bg_pot_steam idle = w->steam[1];
    for (s32 t = 0; t < 600; ++t)
        bg_pot_steam_update(*w);
    const bg_pot_steam& s = w->steam[0];
    EXPECT_NEAR(s.level[0], 255.0f, 0.5f);
    EXPECT_NEAR(s.level[1], 255.0f, 0.5f);
    EXPECT_NEAR(s.level[2], 96.0f, 0.5f);
    EXPECT_NEAR(s.level[3], 96.0f, 0.5f);
    EXPECT_NEAR(s.rise.y, POT_STEAM_RISE, 1e-6f);
    EXPECT_EQ(draw_once().puffs, 0);
    // A camera with status 0 keeps its record.
    EXPECT_EQ(std::memcmp(&w->steam[1], &idle, sizeof idle), 0);
    // Over ground 10 below the eye: h = 0.5.
    u8* block = floor_at(20.0f);
    for (s32 t = 0; t < 600; ++t)
        bg_pot_steam_update(*w);
    EXPECT_NEAR(s.level[0], (160.0f + 95.0f * 0.5f), 0.5f);
    EXPECT_NEAR(s.level[2], 96.0f * 0.5f, 0.5f);
    EXPECT_NEAR(s.rise.y, 0.0025f * 0.5f + POT_STEAM_RISE * 0.5f, 1e-5f);
    coli_group_states = nullptr;
    OSFreeToHeap(0, block);
    rig.use();
    // Away from the pots from a fresh start: the lower right level takes
    // longest to clear; after 274 ticks 255 x 0.98^274 is still above 1,
    // after 275 it is not, and the overlay is no longer queued.
    bg_pot2_exit();
    bg_pot2_init();
    eye_at({0.0f, 0.0f, 0.0f});
    EXPECT_EQ(draw_once().puffs, 1);
    for (s32 t = 0; t < 274; ++t)
        bg_pot_steam_update(*w);
    EXPECT_NEAR(s.level[2], 255.0f * std::pow(0.98f, 274.0f), 1e-3f);
    EXPECT_EQ(draw_once().steam, 1);
    bg_pot_steam_update(*w);
    EXPECT_EQ(draw_once().steam, 0);
    bg_pot2_exit();
    // A story scene starts clear.
    mode.flag |= BG_MODE_STORY_SCENE;
    bg_pot2_init();
    for (const bg_pot_steam& st : w->steam)
        for (f32 l : st.level)
            EXPECT_EQ(l, 0.0f);
    EXPECT_EQ(draw_once().steam, 0);
    bg_pot2_exit();
}

TEST_F(BgPot, DrawControlFlagsHideWhatTheyShould) {
    world_rig rig(21, {{"POD_POD_SUIMEN_A", {0, 2, 0}}}, {{"POD_POD_A", {0, -6, -40}}});
    eye_at({0.0f, 0.0f, 0.0f});
    const struct {
        s32 stage;
        u32 flags;
        s32 water, puffs, steam;
    } cases[] = {
        {38, 0, 1, 1, 1},     {38, 0x01, 1, 1, 1},  {38, 0x02, 1, 0, 1},  {38, 0x800, 1, 0, 0},
        {38, 0x04, 0, 0, 0},  {38, 0x80, 0, 0, 0},  {39, 0, 1, 0, 1},     {39, 0x01, 1, 1, 1},
        {39, 0x03, 1, 0, 1},
    };
    const s16 saved_stage_id = stage_id;
    for (const auto& c : cases) {
        stage_id = s16(c.stage);
        bg_pot2_init();
        draw_pass_flags = c.flags;
        const queued q = draw_once();
        draw_pass_flags = 0;
        EXPECT_EQ(q.water, c.water) << c.stage << " " << std::hex << c.flags;
        EXPECT_EQ(q.puffs, c.puffs) << c.stage << " " << std::hex << c.flags;
        EXPECT_EQ(q.steam, c.steam) << c.stage << " " << std::hex << c.flags;
        bg_pot2_exit();
    }
    stage_id = saved_stage_id;
}

TEST_F(BgPot, PictureSteamIsBrightestAtItsUpperCorners) {
    // One flat picture: the overlay adds texel x 255/128 (the vertex
    // colour) times its vertex alpha / 128, the level's byte halved.
    constexpr u8 texel[3] = {64, 48, 32};
    tpl_image flat{.format = 6, .width = 8, .height = 8};
    flat.levels = {std::vector<u32>(64, u32(texel[0]) | u32(texel[1]) << 8 | u32(texel[2]) << 16 | 0x80u << 24)};
    gma_model steam = gma_square_model("POD_YUGE_A", 1.0f, {255, 255, 255}, 255, false);
    steam.textures = {gma_texture{.flags = 0, .tpl_index = 0}};
    auto models = load_models({steam}, tpl_build({flat}));
    world_rig rig(21, {{"POD_YUGE_A", {}}}, {});
    bind(rig, "POD_YUGE_A", models[0]);
    bg_pot2_init();
    bg_pot_work* w = bg_pot_work_of();
    ASSERT_NE(w->steam_tex.get(), nullptr);
    const struct {
        f32 upper, lower;
    } cases[] = {{200.0f, 0.0f}, {255.0f, 96.0f}};
    for (const auto& c : cases) {
        bg_pot_steam& s = w->steam[0];
        s.u = s.v = 0.0f;
        s.level[0] = s.level[1] = c.upper;
        s.level[2] = s.level[3] = c.lower;
        begin_frame();
        bg_pot2_draw();
        end_frame();
        GsDrawSyncWait();
        const gs_image img = drawn_frame();
        const f32 up = f32(bg_pot_steam_alpha(c.upper)), low = f32(bg_pot_steam_alpha(c.lower));
        // Near the corners, and at the centre on the diagonal between the
        // upper right and the lower left: half way between their alphas.
        const struct {
            u32 x, y;
            f32 alpha;
        } places[] = {{636, 3, up}, {3, 3, up}, {636, 444, low}, {3, 444, low}, {320, 224, 0.5f * (up + low)}};
        for (const auto& p : places) {
            const u32 got = rgb(img, p.x, p.y);
            for (s32 k = 0; k < 3; ++k) {
                const f32 want = std::min(255.0f, f32(texel[k]) * 255.0f / 128.0f) * p.alpha / 128.0f;
                EXPECT_NEAR(f32((got >> (8 * k)) & 255), want, 3.0f)
                    << c.upper << "/" << c.lower << " at " << p.x << "," << p.y << " channel " << k;
            }
        }
        EXPECT_GT(rgb(img, 600, 20) & 255, rgb(img, 600, 428) & 255);
    }
    bg_pot2_exit();
}

TEST_F(BgLava, GlowHookScrollsItsStagesByTheEntrysSecondOffset) {
    const struct {
        f32 offset;
        u32 stages, count;
    } cases[] = {{0.75f, 0, 1}, {-1.5f, 1, 1}, {0.5f, 2, 2}, {2.0f, 3, 2}};
    for (const auto& c : cases) {
        mtx m[2];
        ASSERT_EQ(bg_lav2_glow_tex_matrices(c.offset, c.stages, m), c.count);
        EXPECT_EQ(m[0][3][0], 0.0f);
        EXPECT_EQ(m[0][3][1], c.offset);
        EXPECT_EQ(m[0][0][0], 1.0f);
        EXPECT_EQ(m[0][1][1], 1.0f);
        if (c.count == 2) {
            EXPECT_FLOAT_EQ(m[1][3][0], 0.2f * c.offset);
            EXPECT_FLOAT_EQ(m[1][3][1], 1.2f * c.offset);
            EXPECT_EQ(m[1][3][2], 0.0f);
        }
    }
    // The hook advances the record by its stages: three matrix ids each.
    bg_material_record r = {};
    r.stages = 2;
    r.matrix_ids = 36;
    begin_frame();
    bg_lav2_glow_tex_hook(&r);
    end_frame();
    GsDrawSyncWait();
    EXPECT_EQ(r.stages, 4u);
    EXPECT_EQ(r.coords, 2u);
    EXPECT_EQ(r.matrix_ids, 42u);
    EXPECT_EQ(r.maps, 2u);
}

// The glow hook's layers: the glow map bound, its scroll by the drawn
// entry's second offset loaded into the record's next matrix, coordinates
// from the mesh's own through it; a second crossing stage over a material
// of two stages.
class BgLavaLayers : public BgLayers {
  protected:
    void SetUp() override {
        BgLayers::SetUp();
        work = static_cast<bg_lav2_work*>(OSAllocFromHeap(heap, sizeof(bg_lav2_work)));
        ASSERT_NE(work, nullptr);
        make_textures(2);
        std::memset(static_cast<void*>(work), 0, sizeof(bg_lav2_work));
        work->light_map = &textures[0];
        work->glow_map = &textures[1];
        work->surface_count = 2;
        work->surfaces[0].offset_a = 0.5f;
        work->surfaces[0].offset_b = 0.375f;
        work->surfaces[1].offset_b = -2.5f;
        work->fall_count = 2;
        work->falls[1].offset_a = 0.25f;
        work->falls[1].offset_b = -0.625f;
        bg_type = 17;
        bg_state = {};
        bg_state.work = work;
    }
    bg_lav2_work* work = nullptr;
};

TEST_F(BgLavaLayers, TheGlowHookBindsTheGlowMapScrolledByTheDrawnEntrysSecondOffset) {
    const struct {
        const char* what;
        bool fall;
        s32 index;
        u32 stages; // the material's own before the hook
        f32 offset_b;
    } cases[] = {{"surface 0 over one stage", false, 0, 1, 0.375f},
                 {"fall 1 over one stage", true, 1, 1, -0.625f},
                 {"surface 1 over two stages", false, 1, 2, -2.5f},
                 {"fall 1 over three stages", true, 1, 3, -0.625f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        work->current = c.fall ? static_cast<void*>(&work->falls[c.index]) : &work->surfaces[c.index];
        const u8 texgen_before = gx->texgen_kind;
        bg_material_record r = {};
        r.stages = c.stages;
        r.coords = c.stages;
        r.maps = c.stages;
        r.matrix_ids = 30 + 3 * c.stages;
        const u8* from = gs_pkt_ptr();
        bg_lav2_glow_tex_hook(&r);
        const std::vector<tex_load> l = loads_since(from);
        const u32 added = c.stages >= 2 ? 2 : 1;
        ASSERT_EQ(l.size(), added);
        mtx along;
        mtx_identity(&along);
        along[3][1] = c.offset_b;
        expect_matrix(l[0], TEX_SLOT0 + 4 * c.stages, along, "the glow slid along t by offset B");
        if (added == 2) {
            mtx across;
            mtx_identity(&across);
            across[3][0] = 0.2f * c.offset_b;
            across[3][1] = 1.2f * c.offset_b;
            expect_matrix(l[1], TEX_SLOT0 + 4 * (c.stages + 1), across, "the crossing glow");
        }
        // The glow map, never the light map; the last stage's coordinates
        // come from the mesh's own through its matrix, with no post
        // transform and not from the positions.
        EXPECT_TRUE(bound_last(textures[1]));
        EXPECT_FALSE(resident(0));
        EXPECT_EQ(gx->tex_slot, c.stages + added - 1);
        EXPECT_EQ(gx->post_slot, 0xffffffffu);
        EXPECT_EQ(gx->texgen_kind, texgen_before);
        EXPECT_EQ(r.stages, c.stages + added);
        EXPECT_EQ(r.coords, c.stages + added);
        EXPECT_EQ(r.maps, c.stages + added);
        EXPECT_EQ(r.matrix_ids, 30 + 3 * (c.stages + added));
    }
}

} // namespace
