// The water world, the storm's rain and the billiard hall by numbers worked
// out from their rules: the water's hooks by players, its bubbling wrecks,
// flicker, gradient and surface scroll, its layer hooks' records; the drop
// field's wrapping and cells, a streak's stretch and fade, the splashes
// under each camera, and the hall's four sliding reflections that freeze
// while paused.
#include "background/bg_weather.h"
#include "effect/effect.h"
#include "background/bg_layers_fixture.h"
#include "background/bg_world_rig.h"
#include "background/bg_worlds.h"
#include "background/bg_guests_off.h"
#include "core/debug/debug_mode.h"
#include "core/math/math_mtx.h"
#include "core/mode/event.h"
#include "core/mode/mode.h"
#include "core/os/game_rand.h"
#include "core/os/os.h"
#include "render/qeload_format.h"
#include "render/tex_fixture.h"
#include "render/world_draw.h"
#include "stage/stage_coli.h"
#include "stage/stage_writer.h"
#include "stage/stcoli.h"
#include "support/effect_walk.h"
#include "world/camera_record.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Fixture for the rule tests. Each test starts with its own OS arena, one player in the game mode,
// cleared cameras that have no viewport, and a fixed random seed. A test that wants splashes
// therefore has to give its cameras a viewport itself.
class BgWeather : public testing::Test {
  protected:
    void SetUp() override {
        OSInit();
        // OSInitAlloc takes the heap table for up to four heaps from the low end of the arena and
        // returns the first address after it. The low bound has to move there, or a later
        // allocation would overwrite the table.
        OSSetArenaLo(OSInitAlloc(OSGetArenaLo(), OSGetArenaHi(), 4));
        saved_stage = stage_def;
        effect_walk_reset();
        event_set_state(EVENT_EFFECT, STAT_NORMAL);
        mode = {};
        mode.player_count = 1;
        main_mode = MD_GAME;
        draw_pass_flags = 0;
        debug_flags = 0;
        for (camera& c : camera_pool)
            c = camera{};
        // The drops, drifts and flicker spells are drawn at random; a fixed seed makes a failure
        // repeat.
        game_srand(63);
    }
    // Globals outlive the test, so the ones pointing at its rig, its stage or the fixture's own
    // group are put back here. The effects are ended while their memory still stands; the arena
    // goes last.
    void TearDown() override {
        effect_exit(0);
        event_set_state(EVENT_EFFECT, STAT_NULL);
        stage_def = saved_stage;
        coli_group_states = nullptr;
        bg_gma = nullptr;
        bg_type = -1;
        bg_state = {};
        draw_pass_flags = 0;
        debug_flags = 0;
        OSFreeArena();
    }
    // A flat floor at height 0 under the cameras' look points.
    void floor() {
        // The collision tree is built on the current heap.
        u8* heap = bg_rig_block(1u << 20);
        OSSetCurrentHeap(OSCreateHeap(heap, heap + (1u << 20)));
        StageBuilder b;
        b.groups.resize(1);
        // The cameras look at x = 0, 20, 40 and so on up to 80 for the fifth, and a splash may
        // land 3.96 away, so the floor has to cover at least -4 to 84 in x and -4 to 4 in z.
        b.add_floor(0, -10, -10, 100, 10, 0);
        std::vector<u8> image = b.image();
        // The stage is used after this function returns, so the image is copied out of the local
        // vector before it is relocated in place.
        u8* block = bg_rig_block(u32(image.size()));
        std::memcpy(block, image.data(), image.size());
        stage_def = stcoli_relocate(block, u32(image.size()), "STAGE757.lz");
        // With identity matrices for both the current and the previous tick the group stands still
        // at the origin, so a height found in the group's frame is also the height in the world.
        group = coli_group_state{};
        mtx_identity(&group.current);
        mtx_identity(&group.previous);
        coli_group_states = &group;
    }
    stagedef* saved_stage = nullptr;
    // The collision state for the floor's one group. coli_group_states points here, which is why
    // the group is a member and not a local of floor().
    coli_group_state group;
};

// A storm world whose splash model can be left out. STM_RAIN01 is listed before STM_RAIN00 on
// purpose: a look-up by position instead of by name would then put the wrong model in a slot.
world_rig storm_rig(bool streak = true, bool splash = true) {
    std::vector<std::pair<std::string, vec3>> models = {{"STM_RAIN01", {}}};
    if (streak) models.push_back({"STM_RAIN00", {}});
    if (splash) models.push_back({"STM_RAIN02", {}});
    return world_rig(9, models, {});
}

// Checks the two pure functions under the rain: the wrap that keeps a coordinate within half a
// cell of 0, and the centre of the cell an eye stands in.
TEST_F(BgWeather, RainFieldWrapsAtItsBoundsAndFindsTheEyesCell) {
    struct wrap_row {
        f32 v, size, out;
    } wraps[] = {{3.0f, 6, 3.0f},    {3.25f, 6, -2.75f}, {-3.0f, 6, -3.0f}, {-3.25f, 6, 2.75f},
                 {4.5f, 9, 4.5f},    {-4.75f, 9, 4.25f}, {0.5f, 6, 0.5f}};
    // A value past half the size comes back in from the other side: 3.25 in a cell of 6 is beyond
    // 3 and becomes 3.25 - 6 = -2.75. Both bounds themselves, 3 and -3, stay as they are.
    for (const wrap_row& r : wraps)
        EXPECT_FLOAT_EQ(bg_stm_wrap(r.v, r.size), r.out) << r.v;
    // An exact negative cell boundary counts into the cell below it.
    struct cell_row {
        f32 eye, offset, size, centre;
    } cells[] = {{0.0f, 0.0f, 6, 3.0f},   {5.9f, 0.0f, 6, 3.0f},  {-0.1f, 0.0f, 6, -3.0f},
                 {-6.0f, 0.0f, 6, -9.0f}, {-9.0f, 0.0f, 9, -13.5f}, {7.0f, 1.0f, 6, 10.0f}};
    // Cells start at the offset and repeat by the size. Eye 7 with offset 1 is (7 - 1) / 6 = 1
    // cell on, so the centre is 1 + 1.5 x 6 = 10. Eye -6 with offset 0 is exactly -1 and still
    // goes one cell lower, to -1.5 x 6 = -9.
    for (const cell_row& r : cells)
        EXPECT_FLOAT_EQ(bg_stm_cell_centre(r.eye, r.offset, r.size), r.centre) << r.eye;
}

TEST_F(BgWeather, StreaksFadeWithDistanceAndStretchByTheirMotion) {
    struct alpha_row {
        f32 dist, alpha;
    } alphas[] = {{0.5f, 0.5f}, {1.0f, 1.0f}, {3.5f, 0.5f}, {6.0f, 0.0f}};
    // Below 1 the alpha is the distance itself; beyond it the alpha is 1 - 0.2 x (dist - 1), so
    // 3.5 gives 1 - 0.5 = 0.5 and 6 gives 0.
    for (const alpha_row& r : alphas)
        EXPECT_NEAR(bg_stm_alpha(r.dist), r.alpha, 1e-6f) << r.dist;

    // Still: a vertical streak of length 2w about the drop.
    vec3 h = {0.25f, 0.5f, -2.0f}, t = h;
    // Both ends are changed in place. With head and tail equal there is no motion to take a
    // direction from, and the streak is expected to stand upright instead.
    bg_stm_streak_ends(&h, &t, 0.01f);
    EXPECT_FLOAT_EQ(h.x, 0.25f);
    EXPECT_FLOAT_EQ(t.x, 0.25f);
    EXPECT_NEAR(h.y - t.y, 0.02f, 1e-6f);
    EXPECT_FLOAT_EQ(h.z, -2.0f);
    EXPECT_FLOAT_EQ(t.z, -2.0f);
    // Moved by 1 across the view: the tail reaches half as far again back,
    // both ends grow by w along the motion, depth untouched by the width.
    h = {1.0f, 0.0f, -2.0f};
    t = {0.0f, 0.0f, -3.0f};
    // The motion is (1, 0, 1). The tail goes back by half of it, from (0, 0, -3) to (-0.5, 0,
    // -3.5); then the width of 0.01 is added along x at both ends, giving 1.01 and -0.51.
    bg_stm_streak_ends(&h, &t, 0.01f);
    EXPECT_FLOAT_EQ(h.x, 1.01f);
    EXPECT_FLOAT_EQ(t.x, -0.51f);
    EXPECT_FLOAT_EQ(t.z, -3.5f);
    EXPECT_FLOAT_EQ(h.y, 0.0f);
}

TEST_F(BgWeather, RainFieldLaysItsDropsInOneCellAndFreezesWhilePaused) {
    world_rig rig = storm_rig();
    bg_stm_init();
    bg_stm_work* w = bg_stm_work_of();
    ASSERT_NE(w, nullptr);
    // The slots follow the number in the model's name, not the order in the set: slot 0 holds
    // STM_RAIN00, which the rig lists second.
    EXPECT_EQ(w->models[0].get(), rig.set->entries.get()[1].model.get());
    EXPECT_EQ(w->models[1].get(), rig.set->entries.get()[0].model.get());
    EXPECT_EQ(w->models[2].get(), rig.set->entries.get()[2].model.get());
    // The fall is the same 0.25 a tick for any seed, while the sideways drift is random within
    // 0.05 either way.
    EXPECT_FLOAT_EQ(w->drift[1], -0.25f);
    for (s32 a : {0, 2})
        EXPECT_LE(std::fabs(w->drift[a]), 0.05f);
    for (const bg_stm_drop& d : w->drops) {
        // Drops are kept relative to the middle of a cell, so a coordinate may reach half the
        // cell's size on either side of 0.
        for (s32 a = 0; a < 3; ++a)
            EXPECT_LE(std::fabs(d.pos[a]), 0.5f * BG_STM_CELL[a]);
        EXPECT_GE(d.width, 0.01f);
        EXPECT_LT(d.width, 0.015f);
    }
    // No camera has a viewport: the field moves and nothing splashes.
    const f32 y = w->offset[1];
    bg_stm_main();
    // The expected value goes through the wrap too, since the random start may lie near the lower
    // bound: -4.4 would fall to -4.65 and come back in at 4.35.
    EXPECT_FLOAT_EQ(w->offset[1], bg_stm_wrap(y - 0.25f, 9.0f));
    EXPECT_EQ(effect_walk_count(), 0);
    debug_flags = DEBUG_FLAG_PAUSE;
    // The freeze is tested with the pause flag set and the view event at STAT_NULL together, as in
    // the hall's test below.
    event_set_state(EVENT_VIEW, STAT_NULL);
    const f32 frozen = w->offset[1];
    bg_stm_main();
    EXPECT_EQ(w->offset[1], frozen);
}

// Counts the splashes one tick makes for different numbers of cameras with a viewport, and checks
// that they land on the floor near a look point.
TEST_F(BgWeather, OneSplashPerTickUnderEveryCameraWithAViewport) {
    floor();
    stagedef* const ground = stage_def;
    // With flags 0 there is one splash per camera with a viewport. With bit 0x1 set three cameras
    // still make just one, and without the splash model four cameras make none.
    struct row {
        s32 cameras;
        u32 flags;
        bool splash_model;
        s32 splashes;
    } rows[] = {{1, 0, true, 1}, {4, 0, true, 4}, {5, 0, true, 5}, {0, 0, true, 0},
                {3, 0x1, true, 1}, {4, 0, false, 0}};
    for (const row& r : rows) {
        world_rig other = storm_rig(true, r.splash_model);
        other.use();
        // Set after the rig is put to use, so that the splashes find the floor whatever stage that
        // set-up left in place.
        stage_def = ground;
        bg_stm_init();
        for (s32 i = 0; i < CAMERA_COUNT; ++i) {
            camera& c = camera_pool[i];
            c.viewport_w = i < r.cameras ? 0.5f : 0.0f;
            c.viewport_h = i < r.cameras ? 0.5f : 0.0f;
            // Look points 20 apart keep the splashes of neighbouring cameras from mixing, as a
            // splash stays within 3.96 of its own.
            c.look = {f32(20 * i), 1.0f, 0.0f};
        }
        draw_pass_flags = r.flags;
        // Emptied before the tick, so a row doesn't count the splashes of the row before it.
        effect_walk_reset();
        bg_stm_main();
        EXPECT_EQ(effect_walk_count(EFFECT_RAIN_SPLASH), r.splashes) << r.cameras << " " << r.flags;
        for (const effect_entry* e : effect_walk(EFFECT_RAIN_SPLASH)) {
            EXPECT_NEAR(e->pos.y, 0.0f, 1e-4f);
            EXPECT_NEAR(e->surf_normal.y, 1.0f, 1e-5f);
            // Rounding x / 20 finds the look point the splash belongs to: x = 43.2 gives 2.16, so
            // 2, so 40, and 3.2 is left as its distance along x.
            const f32 reach = std::hypot(e->pos.x - std::round(e->pos.x / 20.0f) * 20.0f, e->pos.z);
            EXPECT_LE(reach, 3.6f * 1.1f + 1e-4f);
        }
    }
}

TEST_F(BgWeather, HallSlidesItsFirstFourReflectionsAndFreezesWhilePaused) {
    const bg_guests_off no_guests;
    // BILL_TABLE stands among the reflections and a fifth one follows them, so the hall has to
    // pick by name and stop at four.
    world_rig rig(30, {}, {{"BILL_HIKARI_A"}, {"BILL_HIKARI_B"}, {"BILL_TABLE"}, {"BILL_HIKARI_C"},
                           {"BILL_HIKARI_D"}, {"BILL_HIKARI_E"}});
    bg_bill_init();
    bg_bill_work* w = bg_bill_work_of();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->count, 4u);
    // The objects expected in the four entries, in the world's order: index 2 is the table, and
    // index 5 is the reflection beyond the limit.
    const s32 held[] = {0, 1, 3, 4};
    for (s32 i = 0; i < 4; ++i) {
        const bg_bill_entry& e = w->entries[i];
        EXPECT_EQ(e.object.get(), &rig.objects[held[i]]);
        EXPECT_GE(e.u, 0.0f);
        EXPECT_LT(e.u, 1.0f);
        // Speeds are per tick: between a quarter and three quarters of the picture in 60 ticks,
        // toward negative u and v.
        EXPECT_LE(e.du, -0.25f / 60.0f);
        EXPECT_GE(e.du, -0.75f / 60.0f);
        EXPECT_LE(e.dv, -0.25f / 60.0f);
    }
    const bg_bill_entry before = w->entries[2];
    for (s32 t = 0; t < 10; ++t)
        bg_bill_main();
    // No wrap is expected in these ten ticks, so u may end below 0: a start of 0.05 at -0.0125 a
    // tick ends at -0.075.
    EXPECT_NEAR(w->entries[2].u, before.u + 10.0f * before.du, 1e-5f);
    EXPECT_NEAR(w->entries[2].v, before.v + 10.0f * before.dv, 1e-5f);
    debug_flags = DEBUG_FLAG_PAUSE;
    event_set_state(EVENT_VIEW, STAT_NULL);
    const bg_bill_entry frozen = w->entries[2];
    bg_bill_main();
    EXPECT_EQ(w->entries[2].u, frozen.u);
    EXPECT_EQ(w->entries[2].v, frozen.v);

    // The layer hook adds one layer to the material set-up.
    bg_material_record r = {};
    r.matrix_ids = 3;
    bg_bill_shine_hook(&r);
    EXPECT_EQ(r.stages, 1u);
    EXPECT_EQ(r.coords, 1u);
    // One texture matrix takes three ids, so a single added layer moves the next free id from 3 to
    // 6.
    EXPECT_EQ(r.matrix_ids, 6u);
    EXPECT_EQ(r.maps, 1u);
    bg_bill_exit();
}

// Runs the water's set-up for several player counts, then checks what the last one found by name
// and which objects it marked for the layer hooks.
TEST_F(BgWeather, WaterHooksByPlayersAndWrecksThatBubble) {
    world_rig rig(3, {{"WAT_SUIMEN_MAT_ONLY", {}}, {"WAT_BUBBLE_A", {}}, {"WAT_BUBBLE_B", {}}},
                  {{"WAT_SUB_SUKRYU_A"}, {"WAT_SUIMEN"}, {"WAT_PLANT_A"}, {"WAT_ROCK"}, {"WAT_UKIWA_1"}});
    // The stage and object layers are put on for no player or one, and left off from two up. The
    // light and view hooks are set in either case.
    struct row {
        s32 players;
        bool layers;
    } rows[] = {{0, true}, {1, true}, {2, false}, {4, false}};
    for (const row& r : rows) {
        // A hook left from the row before would hide one that this row failed to set, so the state
        // is cleared and the rig attached again before the set-up.
        bg_state = {};
        rig.use();
        mode.players_in_play = r.players;
        effect_walk_reset();
        bg_wat_init();
        EXPECT_EQ(bg_state.stage_mesh_hook == bg_wat_stage_hook, r.layers) << r.players;
        EXPECT_EQ(bg_state.object_mesh_hook == bg_wat_object_hook, r.layers) << r.players;
        EXPECT_EQ(bg_state.light_mesh_hook, bg_wat_light_hook);
        EXPECT_EQ(bg_state.draw_hook, bg_wat_view_hook);
        ASSERT_EQ(effect_walk_count(EFFECT_BUBBLE_EMITTER), 1);
        // The emitter's model field carries the address of the wreck's background object, not of a
        // model, hence the cast. Code that reads the field has to know which of the two it holds.
        EXPECT_EQ(effect_walk(EFFECT_BUBBLE_EMITTER)[0]->model.get(),
                  reinterpret_cast<gcmf_model*>(&rig.objects[0]));
    }
    const bg_wat_work* w = bg_wat_work_of();
    // Of the two bubble models in the set it is WAT_BUBBLE_B that is kept.
    EXPECT_EQ(w->bubble.get(), rig.set->entries.get()[2].model.get());
    EXPECT_EQ(bg_wat_bubble_model(), w->bubble.get());
    EXPECT_EQ(w->surface_material.get(), rig.set->entries.get()[0].model.get());
    EXPECT_EQ(w->surface.get(), &rig.objects[1]);
    // In the rig's order: the wreck, the plant and the float are marked for the object hook; the
    // surface and the rock are not.
    const bool flagged[] = {true, false, true, false, true};
    for (s32 i = 0; i < 5; ++i)
        EXPECT_EQ((rig.objects[i].flags & BG_OBJ_MESH_HOOK) != 0, flagged[i]) << i;
    background_exit(0);
    EXPECT_EQ(bg_state.light_mesh_hook, nullptr);
    EXPECT_EQ(bg_state.draw_hook, nullptr);
}

TEST_F(BgWeather, WaterFlickerGradientAndSurfaceScroll) {
    world_rig rig(3, {}, {});
    bg_wat_init();
    bg_wat_work* w = bg_wat_work_of();
    // Taken by value before the first tick, so it still holds the starting offsets when the end of
    // the run is compared with them.
    const bg_wat_caustics c0 = bg_wat_caustics_get();
    for (const vec3& v : {c0.velocity1, c0.velocity2}) {
        EXPECT_EQ(v.y, 0.0f);
        // The velocity is per tick, so times 30 it is the distance in 30 ticks, expected between
        // 0.9 and 1.1 in a level direction.
        const f32 speed = std::hypot(v.x, v.z) * 30.0f;
        EXPECT_GE(speed, 0.9f - 1e-5f);
        EXPECT_LE(speed, 1.1f + 1e-5f);
    }
    // Init and sixty ticks at state 1 and 0.5; then it alternates, each
    // spell lasting 1 to 120 ticks.
    for (s32 t = 1; t <= 60; ++t) {
        bg_wat_main();
        ASSERT_EQ(w->flicker_state, 1u) << t;
        ASSERT_FLOAT_EQ(w->flicker_value, 0.5f) << t;
    }
    s32 spell = 0, spells = 0;
    u16 state = 1;
    for (s32 t = 61; t < 3000; ++t) {
        bg_wat_main();
        ++spell;
        if (w->flicker_state != state) {
            // The first change ends the long opening spell, which the limit of 120 doesn't cover,
            // so lengths are checked from the second change on.
            if (spells++ > 0) {
                EXPECT_GE(spell, 1);
                EXPECT_LE(spell, 120);
            }
            state = w->flicker_state;
            spell = 0;
        }
    }
    // The loop runs 2939 ticks. Even if the spells all had the full 120 ticks there would be about
    // 24 changes, so 20 doesn't depend on the seed.
    EXPECT_GT(spells, 20);
    const bg_wat_caustics c = bg_wat_caustics_get();
    // 60 ticks and then 2939 make 2999. The offset grows by its velocity without a wrap; the wide
    // tolerance takes up the rounding of that many additions.
    EXPECT_NEAR(c.offset1.x, c0.offset1.x + 2999.0f * c0.velocity1.x, 1e-2f);
    // The gradient: (value - 0.5 z, 0, 1) for any point.
    for (const vec3& p : {vec3{0, 0, 0}, vec3{3, -2, 1}, vec3{-1, 5, -4}}) {
        // Points are row vectors here, so the translation is in row 3. With a value of 0.5 the
        // point (-1, 5, -4) gives 0.5 + 2 = 2.5 for the first coordinate.
        const mtx& g = w->gradient;
        const f32 out[3] = {p.x * g[0][0] + p.y * g[1][0] + p.z * g[2][0] + g[3][0],
                            p.x * g[0][1] + p.y * g[1][1] + p.z * g[2][1] + g[3][1],
                            p.x * g[0][2] + p.y * g[1][2] + p.z * g[2][2] + g[3][2]};
        EXPECT_FLOAT_EQ(out[0], w->flicker_value - 0.5f * p.z);
        EXPECT_FLOAT_EQ(out[1], 0.0f);
        EXPECT_FLOAT_EQ(out[2], 1.0f);
    }
    // Both picture axes move by clock / 2160 and start over at 5: 10800 gives 0 and 11880 gives
    // 5.5 - 5 = 0.5. The third value, -clock / 5280, runs on without starting over.
    struct scroll_row {
        f32 clock, x, z;
    } scrolls[] = {{0, 0, 0}, {2160, 1, -2160.0f / 5280.0f}, {8640, 4, -8640.0f / 5280.0f}, {10800, 0, -10800.0f / 5280.0f},
                   {11880, 0.5f, -11880.0f / 5280.0f}};
    for (const scroll_row& r : scrolls) {
        const vec3 o = bg_wat_surface_offset(r.clock);
        EXPECT_NEAR(o.x, r.x, 1e-5f) << r.clock;
        EXPECT_NEAR(o.y, r.x, 1e-5f) << r.clock;
        EXPECT_NEAR(o.z, r.z, 1e-5f) << r.clock;
    }
}

// A hook adds its layers after those already in the record, so the counts must move by exactly
// what it uses or the next layer would overwrite it. The cached hooks also count how often they do
// a full set-up.
TEST_F(BgWeather, WaterLayerHooksAdvanceTheRecordAndTheCachedOnesKnowARepeat) {
    struct counts {
        u32 stages, coords, matrix_ids, maps, post_ids, extra0;
    };
    auto of = [](const bg_material_record& r) {
        return counts{r.stages, r.coords, r.matrix_ids, r.maps, r.post_ids, r.extra[0]};
    };
    auto same = [](const counts& a, const counts& b) {
        return a.stages == b.stages && a.coords == b.coords && a.matrix_ids == b.matrix_ids &&
               a.maps == b.maps && a.post_ids == b.post_ids && a.extra0 == b.extra0;
    };
    bg_material_record r = {};
    r.stages = 1;
    r.matrix_ids = 3;
    bg_wat_light_hook(&r);
    // From 1 stage and matrix id 3 the light hook adds two stages, three coordinates, three maps
    // and three post ids; its three matrices at three ids each take the next id from 3 to 12.
    EXPECT_TRUE(same(of(r), {3, 3, 12, 3, 3, 1}));
    for (void (*hook)(void*) : {bg_wat_stage_hook, bg_wat_object_hook}) {
        // The counter runs on across calls, so the checks are made against its value at the start
        // of this hook's turn.
        const u32 setups = bg_wat_layer_setups;
        bg_material_record a = {};
        // A fresh material forces the set-up, so nothing remembered from an earlier call can stand
        // in for it.
        a.fresh = 1;
        hook(&a);
        EXPECT_TRUE(same(of(a), {2, 3, 9, 2, 3, 1}));
        EXPECT_EQ(bg_wat_layer_setups, setups + 1);
        // The same counts again on a used material only move the counts,
        // by the same steps; other counts, or a fresh material, are set up.
        bg_material_record b = {};
        hook(&b);
        EXPECT_EQ(bg_wat_layer_setups, setups + 1);
        EXPECT_TRUE(same(of(b), of(a)));
        bg_material_record c = {};
        c.stages = 5;
        hook(&c);
        EXPECT_EQ(bg_wat_layer_setups, setups + 2);
        bg_material_record d = {};
        d.stages = 5;
        hook(&d);
        EXPECT_EQ(bg_wat_layer_setups, setups + 2);
        // Only the starting stage count differs from the first record, so only the stages do at
        // the end: 5 + 2 = 7.
        EXPECT_TRUE(same(of(d), {7, 3, 9, 2, 3, 1}));
        d = {};
        d.stages = 5;
        // The counts are the remembered ones again, but a fresh material is set up regardless of
        // them.
        d.fresh = 1;
        hook(&d);
        EXPECT_EQ(bg_wat_layer_setups, setups + 3);
    }
}

} // namespace

namespace {

// The water's light hooks: their matrices are worked out from the per-view
// light matrices and the drawn model's matrix.
class BgWatLayers : public BgLayers {
  protected:
    // Builds a water work block by hand instead of running the world's init, so that the matrices
    // and maps the hooks read are known values.
    void SetUp() override {
        BgLayers::SetUp();
        work_block = static_cast<bg_wat_work*>(OSAllocFromHeap(heap, sizeof(bg_wat_work)));
        ASSERT_NE(work_block, nullptr);
        make_textures(3);
        bg_wat_work& work = *work_block;
        work = {};
        for (s32 i = 0; i < 3; ++i)
            work.textures[2 + i] = &textures[i];
        // Distinct matrices: each element tells which matrix and place it is.
        auto numbered = [](mtx& m, f32 base) {
            // Element (r, k) is base + (4r + k) / 16, so row 2, column 3 of the first matrix is 1
            // + 11/16 = 1.6875. Sixteenths are exact in a float, and bases 1 apart keep the
            // matrices from sharing a value.
            for (s32 r = 0; r < 4; ++r)
                for (s32 k = 0; k < 4; ++k)
                    m[r][k] = base + f32(4 * r + k) / 16.0f;
        };
        numbered(work.view_layer1, 1);
        numbered(work.view_layer2, 2);
        numbered(work.view_rotation, 3);
        numbered(work.gradient, 4);
        numbered(model, 5);
        bg_type = 3;
        bg_state = {};
        bg_state.work = &work;
        // The hooks take the drawn model's matrix from the current matrix, so it has to be loaded
        // before a hook runs.
        mtx_a_from_mtx(&model);
        views = {work.view_layer1, work.view_layer2, work.view_rotation, work.gradient};
    }

    bg_wat_work* work_block = nullptr;
    // textures: "WAT_LIGHTMAP", "WAT_LIGHTMAP_STAGE", "WAT_LIGHTMAP_GRAD"
    mtx model;
    // Copies of the matrices as set up, so the expected products don't depend on what a hook
    // leaves in the work block.
    struct {
        mtx view_layer1, view_layer2, view_rotation, gradient;
    } views;
};


TEST_F(BgWatLayers, TheLightHookLoadsTheCausticsTimesThreeTheRotationAndTheGradient) {
    bg_material_record r = {};
    r.stages = 1;
    r.coords = 1;
    // Matrix id 30 is the first texture matrix and post id 64 the first post matrix, so the loads
    // are expected from TEX_SLOT0 and POST_SLOT0 on.
    r.matrix_ids = 30;
    r.maps = 1;
    r.post_ids = 64;
    // Noted before the hook runs: loads_since reads the matrix loads written to the packet from
    // this point.
    const u8* from = gs_pkt_ptr();
    bg_wat_light_hook(&r);
    const std::vector<tex_load> l = loads_since(from);
    ASSERT_EQ(l.size(), 4u);
    mtx layer1 = times(views.view_layer1, model), layer2 = times(views.view_layer2, model);
    // The factor 3 is on the three axis rows alone. Row 3 holds the translation and keeps its
    // size, so scaling the whole product would not match.
    for (s32 row = 0; row < 3; ++row)
        for (s32 k = 0; k < 3; ++k) {
            layer1[row][k] *= 3;
            layer2[row][k] *= 3;
        }
    mtx rotation = times(views.view_rotation, model);
    // The rotation is applied to normals, which have a direction but no place, so the translation
    // from the product is dropped.
    rotation[3][0] = rotation[3][1] = rotation[3][2] = 0;
    expect_matrix(l[0], TEX_SLOT0, layer1, "caustic layer 1 into t");
    expect_matrix(l[1], TEX_SLOT0 + 4, layer2, "caustic layer 2 into t + 3");
    expect_matrix(l[2], TEX_SLOT0 + 8, rotation, "the rotation into t + 6");
    expect_matrix(l[3], POST_SLOT0, views.gradient, "the gradient into q");
    // The stage's caustic map, then the gradient map (bound last); the
    // objects' caustic map stays unbound.
    EXPECT_FALSE(resident(0));
    EXPECT_TRUE(resident(1));
    EXPECT_EQ(cache->current_id, textures[2].cache_id);
    // The gradient's coordinates come from the normal through t + 6 (slot
    // 2), normalised, with q (post slot 0) after it.
    EXPECT_EQ(gx->tex_slot, 2u);
    EXPECT_EQ(gx->post_slot, 0u);
}

TEST_F(BgWatLayers, TheCachedHooksBindTheirOwnCausticMapAndLoadTheLayersUnscaled) {
    struct row {
        void (*hook)(void*);
        s32 caustic; // 0: "WAT_LIGHTMAP", 1: "WAT_LIGHTMAP_STAGE"
        const char* what;
    } rows[] = {{bg_wat_object_hook, 0, "object"}, {bg_wat_stage_hook, 1, "stage"}};
    for (const row& w : rows) {
        SCOPED_TRACE(w.what);
        // The fixture is rebuilt by hand for each row; otherwise a map bound by the first hook
        // would still be resident when the second is checked.
        TearDown();
        SetUp();
        bg_material_record r = {};
        // Without this the hook might find its remembered counts and move the record on without
        // loading a matrix.
        r.fresh = 1;
        // Starting one matrix further on, at 33 and 67, shows that the hook follows the record:
        // the loads move by 4 to TEX_SLOT0 + 4 and POST_SLOT0 + 4.
        r.matrix_ids = 33;
        r.post_ids = 67;
        const u8* from = gs_pkt_ptr();
        w.hook(&r);
        const std::vector<tex_load> l = loads_since(from);
        ASSERT_EQ(l.size(), 4u);
        mtx rotation = times(views.view_rotation, model);
        rotation[3][0] = rotation[3][1] = rotation[3][2] = 0;
        expect_matrix(l[0], TEX_SLOT0 + 4, times(views.view_layer1, model), "layer 1");
        expect_matrix(l[1], TEX_SLOT0 + 8, times(views.view_layer2, model), "layer 2");
        expect_matrix(l[2], TEX_SLOT0 + 12, rotation, "rotation");
        expect_matrix(l[3], POST_SLOT0 + 4, views.gradient, "gradient");
        EXPECT_EQ(resident(0), w.caustic == 0);
        EXPECT_EQ(resident(1), w.caustic == 1);
        EXPECT_EQ(cache->current_id, textures[2].cache_id);
        EXPECT_EQ(gx->tex_slot, 3u);
        EXPECT_EQ(gx->post_slot, 1u);
    }
}

// The hall's shine hook binds the shine map and slides the vertex's own
// coordinates by the drawn reflection's offset.
class BgBillLayers : public BgLayers {
  protected:
    // The shine map is the second of two textures, so binding the first by mistake would show. The
    // two reflections have different offsets, in eighths that a float holds exactly.
    void SetUp() override {
        BgLayers::SetUp();
        work = static_cast<bg_bill_work*>(OSAllocFromHeap(heap, sizeof(bg_bill_work)));
        ASSERT_NE(work, nullptr);
        make_textures(2);
        *work = {};
        work->shine = &textures[1];
        work->count = 2;
        work->entries[0].u = 0.125f;
        work->entries[0].v = 0.25f;
        work->entries[1].u = -0.375f;
        work->entries[1].v = 0.625f;
        bg_type = 30;
        bg_state = {};
        bg_state.work = work;
    }
    bg_bill_work* work = nullptr;
};

TEST_F(BgBillLayers, TheShineHookSlidesTheShineMapByTheDrawnReflection) {
    for (s32 drawn = 0; drawn < 2; ++drawn) {
        SCOPED_TRACE(drawn);
        TearDown();
        SetUp();
        // The hook takes its offset from the reflection being drawn, not from a fixed entry, so
        // the draw has to set this pointer before the hook runs.
        work->drawing = &work->entries[drawn];
        bg_material_record r;
        const std::vector<tex_load> l = run_from_slot1(bg_bill_shine_hook, r);
        ASSERT_EQ(l.size(), 1u);
        mtx slide;
        mtx_identity(&slide);
        // Coordinates are row vectors, so the slide goes into the translation row: with entry 1 a
        // vertex's s moves by -0.375 and its t by 0.625.
        slide[3][0] = work->entries[drawn].u;
        slide[3][1] = work->entries[drawn].v;
        slide[3][2] = 1.0f;
        expect_matrix(l[0], TEX_SLOT0 + 4, slide, "the slide into the record's next matrix");
        EXPECT_FALSE(resident(0));
        EXPECT_TRUE(resident(1));
        EXPECT_EQ(cache->current_id, textures[1].cache_id);
        // From the vertex's texture coordinate through slot 1, no post
        // transform.
        EXPECT_EQ(gx->tex_slot, 1u);
        EXPECT_EQ(gx->post_slot, 0xffffffffu);
        EXPECT_EQ(r.stages, 2u);
        // One matrix was loaded at id 33, so the next free id is 36.
        EXPECT_EQ(r.matrix_ids, 36u);
        EXPECT_EQ(r.maps, 2u);
    }
}

} // namespace
