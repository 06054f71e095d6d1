// The second water world by numbers worked out from its rules: vent power,
// snow cells and particle quads; the particles by players and game kind;
// vents breathing in proportion to their size on screen (none at rest, lost
// emissions when every record is taken); the snow following the floor
// timer; the wind's one stormy turn; ropes and sails from writer-made skins
// (one-joint ropes, the fifth sail and thirteenth rope, parent rings) and a
// seeded run over bad skin tables that must give every block back.
#include "background/bg_skin.h"
#include "background/bg_wat2.h"
#include "background/bg_world_rig.h"
#include "background/bg_worlds.h"
#include "effect/effect.h"
#include "core/debug/debug_mode.h"
#include "core/memory/pool.h"
#include "core/mode/event.h"
#include "core/math/math_vec.h"
#include "core/mode/mode.h"
#include "core/os/game_rand.h"
#include "gma/gma_ball_models.h"
#include "gma/gma_skin_models.h"
#include "render/camera_select.h"
#include "render/common_sets.h"
#include "render/model_fixture.h"
#include "render/ordering_table.h"
#include "render/world_draw.h"
#include "stage/info.h"
#include "world/camera_record.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

namespace {

class BgWat2 : public ModelTest {
  protected:
    void SetUp() override {
        ModelTest::SetUp();
        event_set_state(EVENT_EFFECT, STAT_NORMAL);
        mode = {};
        mode.player_count = 1;
        mode.players_in_play = 1;
        main_mode = MD_GAME;
        draw_pass_flags = 0;
        debug_flags = 0;
        pool_init_all();
        for (camera& c : camera_pool)
            c = camera{};
        camera& c = camera_pool[0];
        c.fov = 0x2000; // 45 degrees
        c.tan_half_fov = 0.41421356f;
        c.cot_half_fov = 1.0f / 0.41421356f;
        c.aspect = 640.0f / 448.0f;
        c.viewport_w = c.viewport_h = 1.0f;
        mtx_identity(&c.view);
        camera_current = &c;
        camera_current_id = 0;
        mtx_identity(&camera_draw_work()[DRAW_WORK_FLAT_VIEW]);
        saved_stage = stage_def;
        saved_info = info;
        info = {};
        info.timer = 3600;
        info.time_limit = 3600;
        game_srand(63);
    }
    void TearDown() override {
        effect_exit(0);
        event_set_state(EVENT_EFFECT, STAT_NULL);
        camera_current = nullptr;
        stage_def = saved_stage;
        bg_gma = nullptr;
        bg_type = -1;
        bg_state = {};
        mode = {};
        info = saved_info;
        debug_flags = 0;
        pool_init_all();
        ModelTest::TearDown();
    }
    // Player 0 in play, its camera 0 at the origin looking down -z.
    static void player_in_play() {
        pool_clear(POOL_PLAYER);
        pool_alloc_slot(POOL_PLAYER, 2);
    }
    std::vector<gcmf_model*> load_models(const std::vector<gma_model>& models) {
        model_fixture::files["wat2.gma"] = gma_build(models);
        gma_model_set* set = load("wat2.gma", "");
        std::vector<gcmf_model*> out;
        for (u32 i = 0; i < set->count; ++i)
            out.push_back(set->entries.get()[i].model.get());
        return out;
    }
    // Points the rig's objects of a name prefix at a model.
    static void bind(world_rig& rig, const std::string& prefix, gcmf_model* model) {
        for (u32 i = 0; i < rig.def->bg_objects.count; ++i)
            if (std::string(rig.objects[i].name.get()).rfind(prefix, 0) == 0) rig.objects[i].model = model;
    }
    static s32 live_bubbles(const bg_wat2_particle_block& b) {
        s32 n = 0;
        for (const bg_wat2_particle& p : b.bubbles)
            n += p.state == WAT2_BUBBLE;
        return n;
    }
    stagedef* saved_stage = nullptr;
    info_record saved_info = {};
};

TEST_F(BgWat2, VentPowerSnowCellsAndParticleQuadsByHand) {
    struct power_row {
        s32 players;
        f32 scale, sy, power;
    } powers[] = {{1, 1.0f, 1.0f, 0.0f}, {1, 1.0f, 1.5f, 5.0f}, {2, 1.0f, 1.5f, 2.5f},
                  {1, 0.5f, 1.8f, 4.0f}, {0, 1.0f, 2.0f, 0.0f}, {1, 1.0f, 0.5f, -5.0f}};
    for (const power_row& r : powers) {
        mode.players_in_play = r.players;
        EXPECT_NEAR(bg_wat2_vent_power(r.scale, r.sy), r.power, 1e-5f) << r.players << " " << r.sy;
    }
    // The cell below an eye coordinate; a negative one counts one cell lower.
    struct cell_row {
        f32 e, base;
    } cells[] = {{0.0f, 0.0f}, {9.9f, 0.0f}, {15.0f, 10.0f}, {-0.5f, -10.0f}, {-10.0f, -20.0f}, {-15.0f, -20.0f}};
    for (const cell_row& r : cells)
        EXPECT_FLOAT_EQ(bg_wat2_snow_cell(r.e), r.base) << r.e;

    // Still: a square of half size s round the head.
    f32 q[4][2];
    bg_wat2_quad_corners({1.0f, 2.0f, -5.0f}, {1.0f, 2.0f, -5.0f}, 0.25f, q);
    const f32 square[4][2] = {{0.75f, 1.75f}, {1.25f, 1.75f}, {1.25f, 2.25f}, {0.75f, 2.25f}};
    for (s32 i = 0; i < 4; ++i)
        for (s32 k = 0; k < 2; ++k)
            EXPECT_NEAR(q[i][k], square[i][k], 1e-6f) << i;
    // Moving: from s behind the head to s beyond the tail, as wide as before.
    bg_wat2_quad_corners({0.0f, 0.0f, -5.0f}, {1.0f, 0.0f, -5.0f}, 0.25f, q);
    const f32 stretched[4][2] = {{-0.25f, -0.25f}, {1.25f, -0.25f}, {1.25f, 0.25f}, {-0.25f, 0.25f}};
    for (s32 i = 0; i < 4; ++i)
        for (s32 k = 0; k < 2; ++k)
            EXPECT_NEAR(q[i][k], stretched[i][k], 1e-6f) << i;
}

TEST_F(BgWat2, ParticlesFollowPlayersAndGameKindAndHooksStayOutOfTheStageWithTwo) {
    struct row {
        s32 players, kind;
        u8 on;
        f32 scale;
        s32 bubbles, snow;
    } rows[] = {{1, GAME_KIND_CHALLENGE, 1, 1.0f, 512, 128},
                {1, GAME_KIND_SHOT, 1, 1.0f, 512, 8},
                {1, GAME_KIND_RACE, 1, 0.5f, 256, 64},
                {2, GAME_KIND_CHALLENGE, 0, 0.0f, 0, 0},
                {4, GAME_KIND_RACE, 0, 0.0f, 0, 0}};
    for (const row& r : rows) {
        world_rig rig(18, {{"WA2_SNOW", {}}}, {{"WA2_POKOPOKO", {0, 0, -20}}});
        bg_state = {};
        rig.use();
        mode.players_in_play = r.players;
        mode.game_kind = r.kind;
        bg_wat2_init();
        bg_wat2_work* w = bg_wat2_work_of();
        const bg_wat2_particle_block* b = w->particles.get();
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->on, r.on) << r.players;
        EXPECT_FLOAT_EQ(b->scale, r.scale) << r.players;
        EXPECT_EQ(b->bubble_count, r.bubbles) << r.players;
        EXPECT_EQ(b->snow_count, r.snow) << r.players;
        EXPECT_EQ(w->vent_count, 1u);
        // The draw hook and the light word always; the stage's and the
        // objects' only with one player.
        EXPECT_EQ(bg_state.draw_hook, bg_wat2_no_draw_hook);
        EXPECT_EQ(bg_state.light_mesh_hook, bg_wat2_no_hook);
        EXPECT_EQ(bg_state.stage_mesh_hook != nullptr, r.players < 2);
        EXPECT_EQ(bg_state.object_mesh_hook != nullptr, r.players < 2);
        bg_wat2_exit();
    }
}

TEST_F(BgWat2, VentsBreatheByTheirSizeOnScreenAndLoseWhatNoRecordTakes) {
    player_in_play();
    world_rig rig(18, {{"WA2_POKOPOKO", {}}},
                  {{"WA2_POKOPOKO", {0, 0, -20}}, {"WA2_POKOPOKO", {5, 0, -20}}});
    rig.objects[0].scale[1] = 1.5f; // swelling: power 10 x 0.5 = 5
    bg_wat2_init();
    bg_wat2_work* w = bg_wat2_work_of();
    bg_wat2_particle_block* b = w->particles.get();
    ASSERT_EQ(w->vent_count, 2u);
    // Radius 4 at 20 under a 45-degree view: 4 x 2.41421 / 20 = 0.482843 of
    // the screen, times the power.
    const f32 per_tick = 5.0f * 4.0f * 2.4142136f / 20.0f;
    const f32 start = w->vents[0].accumulator;
    const f32 resting = w->vents[1].accumulator;
    for (s32 t = 0; t < 10; ++t)
        bg_wat2_main();
    const f32 left = w->vents[0].accumulator;
    EXPECT_LE(left, 1.0f);
    EXPECT_GT(left, 0.0f);
    const s32 made = live_bubbles(*b);
    EXPECT_NEAR(start + 10.0f * per_tick - f32(made), left, 1e-3f);
    EXPECT_EQ(made, s32(std::ceil(start + 10.0f * per_tick)) - 1);
    // The resting vent gathers nothing.
    EXPECT_EQ(w->vents[1].accumulator, resting);

    // Every record taken: nothing more is added, the accumulator drains.
    for (bg_wat2_particle& p : b->bubbles) {
        p.state = WAT2_BUBBLE;
        p.countdown = 1000;
    }
    bg_wat2_particle before[WAT2_BUBBLES];
    std::memcpy(before, b->bubbles, sizeof before);
    bg_wat2_vents_main(w);
    EXPECT_LE(w->vents[0].accumulator, 1.0f);
    for (s32 i = 0; i < WAT2_BUBBLES; ++i)
        EXPECT_EQ(b->bubbles[i].pos[0], before[i].pos[0]) << i;
    bg_wat2_exit();

    // With nobody in play nothing is breathed.
    pool_clear(POOL_PLAYER);
    game_srand(63);
    bg_wat2_init();
    for (s32 t = 0; t < 10; ++t)
        bg_wat2_main();
    EXPECT_EQ(live_bubbles(*bg_wat2_work_of()->particles.get()), 0);
    bg_wat2_exit();
}

TEST_F(BgWat2, SnowGrowsAsTheFloorTimerRunsDown) {
    // n = (int)(136 f) - 8 records come alive, the last ones first.
    struct row {
        s32 kind;
        s16 timer, limit;
        s32 alive;
    } rows[] = {{GAME_KIND_CHALLENGE, 3600, 3600, 0},  {GAME_KIND_CHALLENGE, 1800, 3600, 60},
                {GAME_KIND_PRACTICE, 900, 3600, 94},   {GAME_KIND_STORY, 0, 3600, 128},
                {GAME_KIND_COMPETITION, 0, 0, 0},      {GAME_KIND_RACE, 100, 3600, 0}};
    for (const row& r : rows) {
        world_rig rig(18, {{"WA2_SNOW", {}}}, {});
        bg_state = {};
        rig.use();
        mode.game_kind = r.kind;
        mode.players_in_play = 1;
        info.timer = r.timer;
        info.time_limit = r.limit;
        bg_wat2_init();
        bg_wat2_particle_block* b = bg_wat2_work_of()->particles.get();
        bg_wat2_snow_main(b, {0, 0, 0});
        s32 alive = 0;
        for (s32 i = 0; i < b->snow_count; ++i) {
            const bool lit = b->snow[i].countdown > 0;
            alive += lit;
            if (lit) {
                EXPECT_GE(i, b->snow_count - r.alive) << i;
            }
        }
        EXPECT_EQ(alive, r.alive) << r.timer << "/" << r.limit;
        bg_wat2_exit();
    }
}

TEST_F(BgWat2, WindTurnsStormyOnceOnTheFirstUnpausedTickBelow660) {
    auto models = load_models({gma_skinned_grid("WA2_SHIP_HO_A", 3, 3, {0, 0, 0}, {1, 0, 0}, {0, -1, 0},
                                                gma_skin_table::parents)});
    world_rig rig(18, {}, {{"WA2_SHIP_HO_A", {0, 0, -20}}, {"WA2_SHIP", {0, 0, -30}}});
    bind(rig, "WA2_SHIP_HO", models[0]);
    info.timer = 700;
    bg_wat2_init();
    bg_wat2_work* w = bg_wat2_work_of();
    ASSERT_EQ(w->sail_count, 1u);
    ASSERT_EQ(w->sails[0].joint_count, 9u);
    const f32 strong = w->gusts.strong;
    EXPECT_GE(strong, 1.0f);
    EXPECT_LT(strong, 1.5f);
    info.timer = 660;
    bg_wat2_main();
    EXPECT_FALSE(w->flags & WAT2_FLAG_STORMY);
    info.timer = 659;
    debug_flags = DEBUG_FLAG_PAUSE;
    bg_wat2_main();
    EXPECT_FALSE(w->flags & WAT2_FLAG_STORMY);
    debug_flags = 0;
    bg_wat2_main();
    EXPECT_TRUE(w->flags & WAT2_FLAG_STORMY);
    const f32 stormy = w->gusts.strong;
    EXPECT_GE(stormy, 1.5f * strong);
    EXPECT_LE(stormy, 2.5f * strong);
    info.timer = 10;
    bg_wat2_main();
    EXPECT_EQ(w->gusts.strong, stormy);
    // An unturned ship: the wind blows along z between the calm and the
    // strong.
    EXPECT_GE(w->wind.z, std::min(w->gusts.calm, stormy) - 1e-6f);
    EXPECT_LE(w->wind.z, std::max(w->gusts.calm, stormy) + 1e-6f);
    // The sail's top row hangs still; the rows below move.
    const auto* j = static_cast<const bg_wat2_sail_joint*>(w->sails[0].joints.get());
    for (s32 t = 0; t < 60; ++t)
        bg_wat2_main();
    for (s32 i = 0; i < 9; ++i) {
        EXPECT_EQ(j[i].parent == nullptr, i < 3) << i;
        if (i >= 3) {
            const vec3 d = vec3_sub(j[i].position, j[i - 3].position);
            EXPECT_NEAR(std::sqrt(vec3_dot(d, d)), 1.0f, 1e-4f) << i;
        }
    }
    bg_wat2_exit();
}

TEST_F(BgWat2, RopesAndSailsFromTheirSkins) {
    gma_model ring = gma_skinned_chain("WA2_ROPE_RING", 4, {0, 0, 0}, 0.1f);
    ring.effective.skin_data = gma_skin_table_bytes({1, 2, 0, -1});
    auto models = load_models({gma_skinned_chain("WA2_ROPE_ONE", 1, {0, -1, 0}, 0.1f),
                               gma_skinned_chain("WA2_ROPE_LONG", 6, {0.5f, -1, 0}, 0.1f), ring,
                               gma_skinned_grid("WA2_SHIP_HO_A", 2, 2, {0, 0, 0}, {1, 0, 0}, {0, -1, 0},
                                                gma_skin_table::parents),
                               gma_sphere_model("PLAIN", 1.0f, 255, 1, false)});
    std::vector<world_rig::obj> objs;
    for (s32 i = 0; i < 13; ++i)
        objs.push_back({"WA2_ROPE_" + std::to_string(i), {f32(i), 0, -20}});
    for (s32 i = 0; i < 5; ++i)
        objs.push_back({"WA2_SHIP_HO_" + std::to_string(i), {f32(i), 5, -20}});
    objs.push_back({"WA2_ROPE_PLAIN", {0, 0, -20}});
    world_rig rig(39, {}, objs);
    bind(rig, "WA2_ROPE_", models[1]);
    bind(rig, "WA2_SHIP_HO_", models[3]);
    rig.objects[0].model = models[0];    // one joint
    rig.objects[18].model = models[4];   // not a skin: not a rope
    const s32 free_at_start = OSCheckHeap(OSGetCurrentHeap());
    bg_wat2_cycle_reports = 0;
    bg_wat2_init();
    bg_wat2_work* w = bg_wat2_work_of();
    ASSERT_EQ(w->rope_count, WAT2_ROPES);
    ASSERT_EQ(w->sail_count, u32(WAT2_SAILS));
    EXPECT_EQ(w->ropes.get()[0].object.get(), &rig.objects[0]);
    EXPECT_EQ(w->sails[3].object.get(), &rig.objects[16]);
    EXPECT_EQ(bg_wat2_cycle_reports, 0);
    // Every sail object gets the layer flag, the fifth too.
    for (s32 i = 13; i < 18; ++i)
        EXPECT_TRUE(rig.objects[i].flags & BG_OBJ_MESH_HOOK) << i;

    const auto* one = static_cast<const bg_wat2_rope_joint*>(w->ropes.get()[0].joints.get());
    ASSERT_EQ(w->ropes.get()[0].joint_count, 1u);
    EXPECT_EQ(one->flags, WAT2_ROPE_ANCHORED | WAT2_ROPE_TIP);
    const vec3 still = one->position;
    const auto* chain = static_cast<const bg_wat2_rope_joint*>(w->ropes.get()[1].joints.get());
    EXPECT_EQ(chain[0].flags, WAT2_ROPE_ANCHORED);
    EXPECT_EQ(chain[5].flags, WAT2_ROPE_ANCHORED | WAT2_ROPE_TIP);
    const vec3 root = chain[0].position, tip = chain[5].position, middle = chain[3].position;
    for (s32 t = 0; t < 200; ++t)
        bg_wat2_main();
    EXPECT_EQ(one->position.x, still.x);
    EXPECT_EQ(one->position.y, still.y);
    EXPECT_EQ(one->position.z, still.z);
    // Held at both ends; the joints between swing, each within 2% of its
    // rest length from its parent.
    EXPECT_EQ(chain[0].position.y, root.y);
    EXPECT_EQ(chain[5].position.y, tip.y);
    EXPECT_NE(chain[3].position.x, middle.x);
    const f32 rest = std::sqrt(1.25f);
    for (s32 k = 1; k < 5; ++k) {
        const vec3 d = vec3_sub(chain[k].position, chain[k - 1].position);
        const f32 l = std::sqrt(vec3_dot(d, d));
        EXPECT_GE(l, 0.98f * rest - 1e-4f) << k;
        EXPECT_LE(l, 1.02f * rest + 1e-4f) << k;
    }

    // The draw takes the ropes and the four sails; the thirteenth rope and
    // the fifth sail stay for the default draw.
    begin_frame();
    bg_wat2_draw();
    ot_flush();
    end_frame();
    GsDrawSyncWait();
    for (s32 i = 0; i < 12; ++i)
        EXPECT_FALSE(rig.objects[i].flags & BG_OBJ_VISIBLE) << i;
    EXPECT_TRUE(rig.objects[12].flags & BG_OBJ_VISIBLE);
    EXPECT_TRUE(rig.objects[17].flags & BG_OBJ_VISIBLE);
    bg_wat2_exit();
    EXPECT_EQ(w->rope_capacity, 0);
    EXPECT_EQ(w->particles.get(), nullptr);
    EXPECT_EQ(OSCheckHeap(OSGetCurrentHeap()), free_at_start);

    // A ring of parents ends the check walk with a report.
    rig.objects[1].model = models[2];
    bg_wat2_init();
    EXPECT_GE(bg_wat2_cycle_reports, 1);
    bg_wat2_exit();
    EXPECT_EQ(OSCheckHeap(OSGetCurrentHeap()), free_at_start);
}

TEST_F(BgWat2, WithTwoPlayersTheVentsStillGlowWithoutParticles) {
    // The common set's halo (entry 36), a light square of half size 0.5.
    std::vector<gma_model> common(36, gma_model{.name = "unused", .empty = true});
    common.push_back(gma_square_model("halo", 0.5f, {200, 200, 200}, 255, false));
    model_fixture::files["common.gma"] = gma_build(common);
    common_gma = load("common.gma", "");
    ASSERT_NE(common_model(36), nullptr);
    mode.players_in_play = 2;
    world_rig rig(18, {{"WA2_POKOPOKO", {}}}, {{"WA2_POKOPOKO", {0, 0, -20}}});
    bg_wat2_init();
    const bg_wat2_particle_block* b = bg_wat2_work_of()->particles.get();
    EXPECT_EQ(b->on, 0);
    begin_frame();
    bg_wat2_draw();
    end_frame();
    GsDrawSyncWait();
    const gs_image img = drawn_frame();
    // Pulled toward the eye by the vent's radius 4: its glow is round the
    // point at depth 16 in front of the vent, and reaches past its radius.
    EXPECT_NE(view_rgb(img, 0.0f, 0.0f, -16.0f), 0u);
    EXPECT_NE(view_rgb(img, 3.0f, 0.0f, -16.0f), 0u);
    // Its half size: 0.5 x 3.5 x 4 / 0.707 (the halo's radius) x 0.8 = 7.92.
    EXPECT_NE(view_rgb(img, 7.5f, 0.0f, -16.0f), 0u);
    EXPECT_EQ(view_rgb(img, 8.4f, 0.0f, -16.0f), 0u);
    bg_wat2_exit();
    common_gma = nullptr;
}

// Sail and rope skins of 1 to 40 joints with random tables (past the end,
// naming themselves, rings, joints on one spot) through init, mains, draws
// and exit in a seeded order: nothing faults, positions stay finite, and
// every block goes back.
TEST_F(BgWat2, SeededRunOverSailAndRopeSkinsWithBadTables) {
    std::mt19937 rng(63);
    std::vector<gma_model> skins;
    for (u32 n : {1u, 2u, 7u, 16u, 40u, 13u}) {
        const f32 step = n == 13 ? 0.0f : 1.5f;
        gma_model m = gma_skinned_chain("S" + std::to_string(n), n, {step, -step, 0.5f * step}, 0.3f);
        std::vector<s16> table(n);
        for (s16& k : table)
            k = s16(s32(rng() % (n + 8)) - 4);
        if (n >= 7) table[3] = 3, table[4] = 5, table[5] = 4;
        m.effective.skin_data = gma_skin_table_bytes(table);
        skins.push_back(m);
    }
    skins.push_back(gma_sphere_model("PLAIN", 1.0f, 255, 1, false));
    const std::vector<gcmf_model*> models = load_models(skins);
    const std::vector<std::string> names = {"WA2_KAIMEN", "WA2_POKOPOKO", "WA2_POKOPOKO", "WA2_SHIP",
                                            "WA2_SHIP_HO_A", "WA2_SHIP_HO_B", "WA2_ROPE_A", "WA2_ROPE_B",
                                            "WA2_ROPE_C", "WA2_SNOW"};
    std::vector<world_rig::obj> objs;
    for (const std::string& n : names)
        objs.push_back({n, {f32(rng() % 20) - 10.0f, f32(rng() % 20) - 10.0f, -20.0f}});
    world_rig rig(18, {{"WA2_SNOW", {}}, {"WA2_KAIMEN", {}}}, objs);
    player_in_play();
    const s32 free_at_start = OSCheckHeap(OSGetCurrentHeap());
    bool running = false;
    auto check = [&](s32 step) {
        const bg_wat2_work* w = bg_wat2_work_of();
        if (!running || !w) return;
        for (u32 s = 0; s < w->sail_count; ++s) {
            const auto* j = static_cast<const bg_wat2_sail_joint*>(w->sails[s].joints.get());
            for (u32 k = 0; k < w->sails[s].joint_count; ++k)
                ASSERT_TRUE(std::isfinite(j[k].position.x) && std::isfinite(j[k].position.y)) << step;
        }
        for (s32 r = 0; r < w->rope_count; ++r) {
            const auto* j = static_cast<const bg_wat2_rope_joint*>(w->ropes.get()[r].joints.get());
            for (u32 k = 0; k < w->ropes.get()[r].joint_count; ++k)
                ASSERT_TRUE(std::isfinite(j[k].position.y) && std::isfinite(j[k].twist)) << step;
        }
        const bg_wat2_particle_block* b = w->particles.get();
        ASSERT_NE(b, nullptr);
        for (const bg_wat2_particle& p : b->bubbles)
            ASSERT_TRUE(p.state == WAT2_FREE || p.state == WAT2_BUBBLE) << step;
    };
    for (s32 step = 0; step < 300; ++step) {
        const u32 op = rng() % 6;
        if (op == 0 || !running) {
            if (running) bg_wat2_exit();
            std::memset(rig.work, 0, bg_type_table[18].work_size);
            for (u32 i = 0; i < names.size(); ++i) {
                rig.objects[i].model = models[rng() % models.size()];
                rig.objects[i].flags = rng() % 5 ? 0x1f : 0;
                rig.objects[i].scale[1] = rng() % 3 ? 1.0f + 0.5f * f32(rng() % 4) : 0.0f;
                rig.objects[i].rot[1] = s16(rng());
            }
            rig.use();
            mode.players_in_play = s32(rng() % 3);
            mode.game_kind = s32(rng() % 16);
            info.time_limit = s16(rng() % 3 == 0 ? 0 : 3600);
            info.timer = s16(rng() % 3600);
            game_srand(rng());
            bg_wat2_init();
            running = true;
        } else if (op <= 3) {
            for (u32 t = rng() % 30; t > 0; --t) {
                info.timer = s16(std::max(0, info.timer - 20));
                bg_wat2_main();
            }
        } else {
            draw_pass_flags = rng() % 4 == 0 ? 0x80u : 0u;
            begin_frame();
            bg_wat2_draw();
            ot_flush();
            end_frame();
            GsDrawSyncWait();
            draw_pass_flags = 0;
        }
        check(step);
    }
    bg_wat2_exit();
    EXPECT_EQ(OSCheckHeap(OSGetCurrentHeap()), free_at_start);
}

} // namespace
