// The fire worlds on small writer-made sets. Lava: flowing offsets, fall
// joints, fire sparks and flames, the light's targets and colour, the ember
// field over open lava and over ground, the lists' limits, heaps after init
// and exit, and the light's tint at the view's centre. Pot camp: the wind's
// calm and gusts, the leaves' crown, the fires, the vapour flags by stage and
// type 34's ambient.
#include "background/bg_fire.h"
#include "background/bg_skin.h"
#include "background/bg_world_rig.h"
#include "background/bg_worlds.h"
#include "background/effect.h"
#include "core/math/math_vec.h"
#include "core/mode/event.h"
#include "core/mode/mode.h"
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
#include "stage/stage_coli.h"
#include "stage/stage_load.h"
#include "stage/stage_writer.h"
#include "stage/stcoli.h"
#include "support/effect_walk.h"
#include "tpl/tpl_writer.h"
#include "world/camera_record.h"

#include <cmath>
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

} // namespace
