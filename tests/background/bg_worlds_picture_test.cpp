// The worlds' effects drawn through the whole path, read back at places
// worked out from their rules: a tumbling rock where it stands, the ending's
// water lying flat 20 below its island (and not in a split its island is
// not marked for), and the demo disc's island water and hall reflection
// under the layers their worlds lay over them. And a seeded run of every
// background kind over loaded worlds of every kind's type and of others,
// ticked and drawn until every one has ended, checked against the pool's
// rules after each step.
#include "background/bg_world_rig.h"
#include "background/bg_guests_off.h"
#include "background/bg_weather.h"
#include "background/bg_worlds.h"
#include "bg/bg_textures.h"
#include "bg/bg_weather_models.h"
#include "bg/bg_world_models.h"
#include "core/memory/pool.h"
#include "core/mode/event.h"
#include "core/mode/mode.h"
#include "core/os/game_rand.h"
#include "gma/gma_effect_models.h"
#include "render/camera_select.h"
#include "render/model_fixture.h"
#include "render/world_draw.h"
#include "stage/stage_load.h"
#include "support/effect_walk.h"
#include "world/camera_record.h"

#include <cmath>
#include <random>
#include <set>

namespace {

u32 bgw_channel(u32 c, u32 i) {
    return (c >> (8 * i)) & 255;
}

class BgWorldsPicture : public ModelTest {
  protected:
    void SetUp() override {
        ModelTest::SetUp();
        model_fixture::files["efcmdl.gma"] = gma_make_effect_models();
        model_fixture::files["efcmdl.tpl"] = gma_make_effect_textures();
        model_fixture::files["world.gma"] =
            gma_build({bg_shape_rock("rock", 2.0f, 1), bg_shape_disc_xz("water", 10.0f, {40, 110, 230, 255}, false),
                       bg_shape_puff("puff", 2.0f, {255, 255, 255, 255})});
        efcmdl_gma = load("efcmdl.gma", "efcmdl.tpl");
        world = load("world.gma", "");
        effect_walk_reset();
        event_set_state(EVENT_EFFECT, STAT_NORMAL);
        mode = {};
        mode.player_count = 1;
        main_mode = MD_GAME;
        draw_pass_flags = 0;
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
    }
    void TearDown() override {
        effect_exit(0);
        event_set_state(EVENT_EFFECT, STAT_NULL);
        efcmdl_gma = nullptr;
        camera_current = nullptr;
        stage_def = saved_stage;
        bg_gma = nullptr;
        bg_type = -1;
        bg_state = {};
        ModelTest::TearDown();
    }
    gcmf_model* model(s32 n) const {
        return world->entries.get()[n].model.get();
    }
    gs_image draw() {
        begin_frame();
        mtx_a_identity();
        mtx_a_to_mtx_b();
        effect_draw();
        end_frame();
        GsDrawSyncWait();
        return drawn_frame();
    }
    gma_model_set* world = nullptr;
    stagedef* saved_stage = nullptr;
};

TEST_F(BgWorldsPicture, TumblingRockWhereItStands) {
    effect_entry d = {};
    d.kind = EFFECT_TUMBLE_ROCK;
    d.model = model(0);
    d.scale[0] = 1.5f;
    d.pos = {3, 1, -20};
    effect_create(&d);
    gs_image img = draw();
    const u32 c = view_rgb(img, 3, 1, -20);
    EXPECT_NE(c, 0u);
    EXPECT_GT(bgw_channel(c, 0), bgw_channel(c, 2)); // grey-brown: more red than blue
    // The rock reaches at most 1.2 x 2 x 1.5 = 3.6 from its centre.
    EXPECT_EQ(view_rgb(img, 3 + 4.0f, 1, -20), 0u);
    EXPECT_EQ(view_rgb(img, 3, 1 - 4.0f, -20), 0u);
    EXPECT_EQ(view_rgb(img, -3, 1, -20), 0u);
}

TEST_F(BgWorldsPicture, EndingWaterLiesFlatUnderItsIsland) {
    world_rig rig(16, {{"END_YOUSAI_WATER_C", {}}}, {{"END_PARADISE_A", {0, 17, -40}, 1.0f, 0x1}});
    rig.set->entries.get()[0].model = model(1);
    bg_ending_init();
    ASSERT_EQ(effect_walk_count(EFFECT_ENDING_WATER), 1);
    gs_image img = draw();
    // The disc of radius 10 in the plane y = -3, from z = -30 to -50.
    const u32 centre = view_rgb(img, 0, -3, -40);
    EXPECT_GT(bgw_channel(centre, 2), bgw_channel(centre, 0) + 60) << std::hex << centre;
    EXPECT_NE(view_rgb(img, 8, -3, -40), 0u);
    EXPECT_EQ(view_rgb(img, 12, -3, -40), 0u);     // beyond the rim
    EXPECT_EQ(view_rgb(img, 0, -3 + 1.5f, -40), 0u); // above the plane
    // Marked for one-player views only: nothing in a two-player split.
    mode.player_count = 2;
    gs_image split = draw();
    EXPECT_EQ(view_rgb(split, 0, -3, -40), 0u);
}

// The disc's water under an island of the sea of clouds: the cloud map is
// added over it from its own coordinates (no cloud map: nothing added), and
// the scroll of offset A moves it.
TEST_F(BgWorldsPicture, PictureTheDiscsIslandWaterTakesTheDriftingCloudLayer) {
    std::vector<gma_model> used;
    for (const gma_model& m : bg_world_models("bg_mst"))
        if (m.name == "MST_STG_CLOUD_A" || m.name == "MST_YOUSAI_WATER_C") used.push_back(m);
    ASSERT_EQ(used.size(), 2u);
    model_fixture::files["mst.gma"] = gma_build(used);
    model_fixture::files["mst.tpl"] = bg_textures_tpl();
    gma_model_set* set = load("mst.gma", "mst.tpl");
    world_rig rig(15, {{"MST_STG_CLOUD_A", {}}, {"MST_YOUSAI_WATER_C", {}}}, {{"MST_PARADISE_A", {0, 10, -40}}});
    for (u32 i = 0; i < 2; ++i)
        rig.set->entries.get()[i].model = set->entries.get()[i].model;
    bg_mst_init();
    bg_mst_work* w = bg_mst_work_of();
    ASSERT_EQ(effect_walk_count(EFFECT_CLOUD_WATER), 1);
    texture_object* clouds = w->cloud_tex.get();
    ASSERT_NE(clouds, nullptr);
    w->water_tex = nullptr; // the projected water layer alone adds nothing
    bg_mst_water_state& st = w->water_state;
    st.pulse_scale[0] = st.pulse_scale[1] = 1.0f;
    // Points of the water, lying at y -10 over the lower half of the view.
    auto picture = [&](f32 offset, texture_object* map) {
        st.offset_a[0] = st.offset_a[1] = offset;
        w->cloud_tex = map;
        const gs_image img = draw();
        std::vector<u32> out;
        for (f32 z : {-28.0f, -36.0f, -44.0f})
            for (f32 x = -9.0f; x <= 9.0f; x += 1.5f)
                out.push_back(view_rgb(img, x, -10.0f, z));
        return out;
    };
    auto brightness = [](u32 c) { return bgw_channel(c, 0) + bgw_channel(c, 1) + bgw_channel(c, 2); };
    const std::vector<u32> plain = picture(0.0f, nullptr);
    const std::vector<u32> clouded = picture(0.0f, clouds);
    const std::vector<u32> drifted = picture(0.37f, clouds);
    u32 brighter = 0, moved = 0;
    for (size_t i = 0; i < plain.size(); ++i) {
        // Blue water under every point.
        ASSERT_GT(bgw_channel(plain[i], 2), bgw_channel(plain[i], 0) + 40) << i << " " << std::hex << plain[i];
        EXPECT_GE(brightness(clouded[i]), brightness(plain[i])) << i;
        brighter += brightness(clouded[i]) > brightness(plain[i]) + 30;
        moved += drifted[i] != clouded[i];
    }
    EXPECT_GT(brighter, plain.size() * 3 / 4);
    EXPECT_GT(moved, plain.size() / 2);
}

// The disc's reflection in the billiard hall: the shine map slides over it
// from its own coordinates by the reflection's offset, added onto it (no
// shine map: nothing added).
TEST_F(BgWorldsPicture, PictureTheDiscsHallReflectionTakesItsSlidingShine) {
    const std::vector<gma_model> shines = bg_weather_stage_models(30);
    ASSERT_FALSE(shines.empty());
    ASSERT_EQ(shines[0].name, "BILL_HIKARI_A");
    const bg_guests_off no_guests;
    model_fixture::files["bill.gma"] = gma_build({shines[0]});
    model_fixture::files["bill.tpl"] = bg_textures_tpl();
    gcmf_model* shine = load("bill.gma", "bill.tpl")->entries.get()[0].model.get();
    world_rig rig(30, {}, {{"BILL_HIKARI_A", {0, 0, -20}}});
    rig.objects[0].model = shine;
    bg_bill_init();
    bg_bill_work* w = bg_bill_work_of();
    ASSERT_EQ(w->count, 1u);
    texture_object* map = w->shine.get();
    ASSERT_NE(map, nullptr);
    // Points over the reflection's middle (it reaches 3 from its centre).
    auto picture = [&](f32 u, texture_object* with) {
        w->entries[0].u = u;
        w->entries[0].v = 0.0f;
        w->shine = with;
        rig.objects[0].flags |= BG_OBJ_VISIBLE;
        begin_frame();
        mtx_identity(&mtx_b);
        bg_bill_draw_shine(w, bg_view_mask());
        end_frame();
        GsDrawSyncWait();
        const gs_image img = drawn_frame();
        std::vector<u32> out;
        for (f32 y = -2.25f; y <= 2.25f; y += 0.75f)
            for (f32 x = -2.25f; x <= 2.25f; x += 0.75f)
                out.push_back(view_rgb(img, x, y, -20.0f));
        return out;
    };
    auto brightness = [](u32 c) { return bgw_channel(c, 0) + bgw_channel(c, 1) + bgw_channel(c, 2); };
    const std::vector<u32> plain = picture(0.0f, nullptr);
    const std::vector<u32> shining = picture(0.0f, map);
    const std::vector<u32> slid = picture(0.25f, map);
    u32 brighter = 0, moved = 0;
    for (size_t i = 0; i < plain.size(); ++i) {
        ASSERT_NE(brightness(plain[i]), 0u) << i; // the reflection covers every point
        EXPECT_GE(brightness(shining[i]), brightness(plain[i])) << i;
        brighter += brightness(shining[i]) > brightness(plain[i]) + 30;
        moved += slid[i] != shining[i];
    }
    EXPECT_GT(brighter, plain.size() / 3);
    EXPECT_GT(moved, plain.size() / 3);
    bg_bill_exit();
}

// Every background kind, made at random over worlds of the kinds' own types
// and of others, ticked and drawn; then the endless ones are killed and the
// rest run out.
TEST_F(BgWorldsPicture, SeededRunOfTheBackgroundKinds) {
    world_rig spa(6, {{"SPA_INSEKI_A", {}}}, {{"SPA_YOUSAI_CORE"}, {"SPA_DOSEI", {300, 0, -300}}});
    world_rig bns(10, {{"BNS_SHOTSTAR", {}}, {"STARLIGHT_A", {}}, {"STARPOINT", {0, 50, -200}}}, {{"BNS_MAIN"}});
    world_rig mst(15, {{"MST_MINI_CLOUD_A", {}}, {"MST_YOUSAI_WATER_C", {}}},
                  {{"MST_CLOUD_GEN_A", {0, 0, -60}}, {"MST_PARADISE_A", {0, 10, -60}}});
    world_rig end(16, {{"END_YOUSAI_WATER_C", {}}}, {{"END_PARADISE_A", {0, 10, -60}}});
    world_rig other(2, {}, {{"JUN_TREE", {0, 0, -30}}});
    world_rig wat(3, {}, {{"WAT_SUB_SUKRYU_A", {0, 0, -30}}});
    for (world_rig* r : {&spa, &bns, &mst, &end}) {
        for (u32 i = 0; i < r->set->count; ++i)
            r->set->entries.get()[i].model = model(i == 0 ? 0 : 2);
        r->use();
        for (u32 i = 0; i < r->def->bg_objects.count; ++i)
            r->objects[i].model = model(1);
    }
    for (u32 i = 0; i < mst.set->count; ++i)
        if (std::strcmp(mst.set->entries.get()[i].name.get(), "MST_YOUSAI_WATER_C") == 0)
            mst.set->entries.get()[i].model = model(1);
    end.set->entries.get()[0].model = model(1);
    const world_rig* worlds[] = {&spa, &bns, &mst, &end, &other, &wat};
    bg_wat_bubble = model(2);

    std::mt19937 rng(59);
    auto uni = [&](f32 lo, f32 hi) { return lo + (hi - lo) * f32(rng() % 10000) / 10000.0f; };
    const s16 kinds[] = {6, 7, 8, 9, 11, 12, 13, 14, 17, 21, 22};
    const std::set<s16> endless = {6, 8, 9, 17, 21};
    auto check_pool = [&](s32 step) {
        std::set<s16> serials;
        const pool_info& p = pool_table[POOL_EFFECT];
        for (s32 i = 0; i < p.high_water; ++i) {
            if (p.status[i] == EFFECT_FREE) continue;
            const effect_entry& e = effect_pool[i];
            ASSERT_TRUE(p.status[i] == EFFECT_LIVE || p.status[i] == EFFECT_ENDING) << step;
            ASSERT_EQ(e.slot, i) << step;
            ASSERT_TRUE(e.serial >= 0 && serials.insert(e.serial).second) << step;
            ASSERT_TRUE(std::isfinite(e.pos.x) && std::isfinite(e.pos.y) && std::isfinite(e.pos.z))
                << "kind " << e.kind << " step " << step;
            ASSERT_TRUE(e.life == -1 || e.life > 0) << step;
        }
    };
    for (s32 step = 0; step < 400; ++step) {
        const u32 op = rng() % 8;
        if (op == 0) {
            worlds[rng() % 6]->use();
            game_srand(rng());
            if (bg_type > 0) bg_type_table[bg_type].init();
        } else if (op <= 3) {
            effect_entry d = {};
            d.kind = kinds[rng() % 11];
            d.player = s16(rng() % 4);
            d.scale[0] = rng() % 6 == 0 ? 0.0f : uni(0.2f, 3.0f);
            d.pos = {uni(-20, 20), uni(-10, 10), uni(-60, 5)};
            d.vel = {uni(-1, 1), uni(-1, 1), uni(-1, 1)};
            d.surf_normal = {0, 1, 0};
            d.surf_vel = {0, uni(-0.3f, 0.3f), 0};
            d.color[0] = d.color[1] = d.color[2] = 1.0f;
            if (!endless.count(d.kind)) d.life = s32(rng() % 100 + 1);
            const bool object_kind = d.kind == 6 || d.kind == 17 || d.kind == 21;
            bg_object* objs = end.objects;
            d.model = object_kind ? static_cast<void*>(rng() % 4 ? objs : nullptr)
                                  : static_cast<void*>(rng() % 5 ? model(rng() % 3) : nullptr);
            effect_create(&d);
        } else if (op == 4) {
            mode.player_count = s32(rng() % 4) + 1;
            draw_pass_flags = rng() % 4 == 0 ? 0x4u : 0u;
            draw();
            draw_pass_flags = 0;
        } else if (op == 5) {
            effect_kill_kind(kinds[rng() % 11]);
        } else {
            for (u32 t = rng() % 20; t > 0; --t) {
                pool_sweep(POOL_EFFECT, EVENT_EFFECT);
                effect_main();
            }
        }
        check_pool(step);
    }
    for (s16 k : endless)
        effect_kill_kind(k);
    for (s32 t = 0; t < 400 && effect_walk_count() > 0; ++t) {
        pool_sweep(POOL_EFFECT, EVENT_EFFECT);
        effect_main();
        if (t % 50 == 0) draw();
    }
    EXPECT_EQ(effect_walk_count(), 0);
    bg_wat_bubble = nullptr;
}

} // namespace
