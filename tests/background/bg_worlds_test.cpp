// The worlds that throw background effects, and the kinds themselves, by
// numbers worked out from their rules: a splash's life on a moving surface,
// a bubble's growth and fade, puffs rolling opposite ways by slot, an
// ember's reddening, a firework's sparks, rocks arriving, leaving and
// bouncing off the core; the space field's size by game and its launch
// pace, the cloud sea's one speed-up and its generators by view, the bonus
// room's one shooting star per banana and its day and night, the ending's
// water effects per island.
#include "background/bg_worlds.h"
#include "background/bg_layers_fixture.h"
#include "background/bg_world_rig.h"
#include "core/memory/pool.h"
#include "core/mode/event.h"
#include "core/mode/mode.h"
#include "core/os/game_rand.h"
#include "core/math/math_mtx.h"
#include "core/math/math_vec.h"
#include "core/os/os.h"
#include "render/light.h"
#include "render/qeload_format.h"
#include "render/world_draw.h"
#include "stage/info.h"
#include "stage/stage_load.h"
#include "stage/stcoli.h"
#include "support/effect_walk.h"
#include "world/ball_record.h"
#include "world/camera_record.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Every test here works on global state: the effect pool, the stage and mode globals, the random
// seed and the loaded background. SetUp puts each of them in a known state, and TearDown clears or
// restores the ones that would carry into the next test. A test that sets a further global has to
// undo it itself.
class BgWorlds : public testing::Test {
  protected:
    void SetUp() override {
        OSInit();
        // OSInitAlloc takes room for its heap table, here four heaps, from the bottom of the arena
        // and returns the first address past it. Storing that as the new low end keeps later arena
        // allocations off the table.
        OSSetArenaLo(OSInitAlloc(OSGetArenaLo(), OSGetArenaHi(), 4));
        saved_stage = stage_def;
        effect_walk_reset();
        event_set_state(EVENT_EFFECT, STAT_NORMAL);
        mode = {};
        mode.player_count = 1;
        main_mode = MD_GAME;
        draw_pass_flags = 0;
        info = {};
        stage_id = 1;
        // A fixed seed makes the random draws the same on every run. The bounds checked below span
        // the whole range of a rule, so they do not depend on this particular seed.
        game_srand(59);
    }
    void TearDown() override {
        // The rigs are locals of the test bodies and are already destroyed when this runs, so the
        // background pointers are cleared here instead of being left for the next test.
        effect_exit(0);
        event_set_state(EVENT_EFFECT, STAT_NULL);
        stage_def = saved_stage;
        bg_gma = nullptr;
        bg_type = -1;
        bg_state = {};
        draw_pass_flags = 0;
        nowball = nullptr;
        OSFreeArena();
    }
    stagedef* saved_stage = nullptr;
};

// Creation answers with a serial, which is looked up again to get the pool entry itself. The
// result is null when no live effect has that serial, so a test that may fail to create one should
// check it first.
effect_entry* bgw_make(const effect_entry& d) {
    return effect_find(effect_create(&d));
}

// Ticks the pool until the effect's slot holds another serial or is free;
// answers the number of ticks it took.
s32 bgw_ticks_to_end(const effect_entry* e, s32 cap = 1000) {
    // The serial is copied before the first tick because e points into the pool: once the effect
    // has ended, the slot may hold another effect with its own serial.
    const s16 serial = e->serial;
    for (s32 t = 1; t <= cap; ++t) {
        effect_main();
        if (!effect_find(serial)) return t;
    }
    // Running into the cap gives -1, which lies below every lower bound in the caller's table and
    // so fails its check.
    return -1;
}

// Life is drawn at random, so each surface motion is checked against the ends of its range. For
// the sideways row the still range of 15 to 45 is divided by 1.6: 15 / 1.6 = 9.4 and 45 / 1.6 =
// 28.1, which in whole ticks gives 9 and 28.
TEST_F(BgWorlds, SplashLifeBySurfaceMotion) {
    struct row {
        vec3 surf_vel;
        s32 lo, hi; // ticks until freed
    } rows[] = {
        {{0, 0.2f, 0}, 6, 6},      // 1 - 5 x 0.2 = 0: raised to 6
        {{0, 0, 0}, 15, 45},       // still: 15 + 30 r
        {{0.2f, 0, 0}, 9, 28},     // sideways: only the 1 / (1 + 0.6) factor
    };
    for (const row& r : rows) {
        effect_entry d = {};
        d.kind = EFFECT_RAIN_SPLASH;
        d.surf_normal = {0, 1, 0};
        d.surf_vel = r.surf_vel;
        const effect_entry* e = bgw_make(d);
        ASSERT_NE(e, nullptr);
        const s32 t = bgw_ticks_to_end(e);
        EXPECT_GE(t, r.lo) << r.surf_vel.x << "," << r.surf_vel.y;
        EXPECT_LE(t, r.hi) << r.surf_vel.x << "," << r.surf_vel.y;
    }
}

// The life of 60 splits into 45 growing ticks, 14 fading ticks and one that ends the effect. While
// it fades, each tick multiplies the opacity by 0.9 and the size by 0.99, so after 14 ticks about
// 0.229 of the opacity and 1.74 of the size of 2 remain.
TEST_F(BgWorlds, BubbleGrowsToItsSizeThenFades) {
    effect_entry d = {};
    d.kind = EFFECT_BUBBLE;
    d.life = 60;
    d.scale[0] = 2.0f;
    effect_entry* e = bgw_make(d);
    // The size in the description is the one to grow to, so the new bubble starts from 0 and not
    // from 2.
    EXPECT_EQ(e->scale[0], 0.0f);
    for (s32 t = 0; t < 45; ++t)
        effect_main(); // life 15: the last growing tick done
    EXPECT_NEAR(e->scale[0], 2.0f, 0.02f);
    EXPECT_NEAR(effect_work_of(e).last, 1.0f, 1e-3f);
    EXPECT_GT(e->pos.y, 0.0f); // it rose
    for (s32 t = 0; t < 14; ++t)
        effect_main(); // life 14 down to 1
    EXPECT_NEAR(effect_work_of(e).last, std::pow(0.9f, 14.0f), 1e-3f);
    EXPECT_NEAR(e->scale[0], 2.0f * std::pow(0.99f, 14.0f), 0.03f);
    // This is tick 45 + 14 + 1 = 60, which uses up the last of the life.
    effect_main();
    EXPECT_EQ(effect_walk_count(EFFECT_BUBBLE), 0);
}

// Both puffs come from one description, so only the slot they land in can set their roll apart.
// The pool was emptied in SetUp, and two creations in a row are expected to take neighbouring
// slots.
TEST_F(BgWorlds, PuffsInEvenAndOddSlotsRollOppositeWays) {
    gcmf_model& puff = *reinterpret_cast<gcmf_model*>(bg_rig_block(sizeof(gcmf_model)));
    puff.radius = 8.0f;
    effect_entry d = {};
    d.kind = EFFECT_ROLLING_PUFF;
    d.model = &puff;
    d.scale[0] = 1.0f;
    d.vel = {0.5f, 0, 0};
    // At 0.5 a tick, 40 ticks cover about 20 units, well short of the 100 given here, so neither
    // puff should reach the edge of its disc during the test.
    effect_work_of(&d).a.x = 100.0f;
    effect_entry* a = bgw_make(d);
    effect_entry* b = bgw_make(d);
    // The parity is asserted first, because with two even or two odd slots the comparison of the
    // rolls would say nothing.
    ASSERT_EQ(a->slot & 1, 0);
    ASSERT_EQ(b->slot & 1, 1);
    for (s32 t = 0; t < 40; ++t)
        effect_main();
    EXPECT_GT(a->spin[2], 100);
    // The match is exact and not approximate: the slot may change only the sign of the roll, and
    // no random part may enter its size.
    EXPECT_EQ(b->spin[2], -a->spin[2]);
    EXPECT_EQ(a->state, 0); // still on its floor disc
    EXPECT_FLOAT_EQ(a->pos.y, 0.0f);
}

// With a life of 30, 29 ticks leave the ember at life 1, its last visible colour. Red is then down
// to 1/15, about 0.067, while green and blue stand at the square of that, 1/225 or about 0.004, so
// what light is left is almost purely red.
TEST_F(BgWorlds, AWhiteEmberEndsDarkRed) {
    gcmf_model& ember = *reinterpret_cast<gcmf_model*>(bg_rig_block(sizeof(gcmf_model)));
    effect_entry d = {};
    d.kind = EFFECT_EMBER;
    d.model = &ember;
    d.life = 30;
    d.color[0] = d.color[1] = d.color[2] = 1.0f;
    d.scale[0] = 1.0f;
    effect_entry* e = bgw_make(d);
    for (s32 t = 0; t < 29; ++t)
        effect_main(); // the last main runs at life 1
    EXPECT_NEAR(e->color[0], 1.0f / 15.0f, 1e-5f);
    EXPECT_NEAR(e->color[1], 1.0f / 225.0f, 1e-6f);
    EXPECT_NEAR(e->color[2], 1.0f / 225.0f, 1e-6f);
    EXPECT_GT(e->pos.y, 0.0f);
}

// The test predicts for every tick whether a spark is due and compares that with what happened, so
// a spark too many fails just as a missing one does.
TEST_F(BgWorlds, FireworkThrowsASparkOnEvenTicksWhileBright) {
    effect_entry d = {};
    d.kind = EFFECT_FIREWORK;
    d.player = 2;
    const effect_entry* e = bgw_make(d);
    // The mask has one bit for each player's view: player 2 gives 1 << 2 = 4. The sparks must
    // carry the same mask, or they would show in other views.
    EXPECT_EQ(e->view_mask, 4);
    s32 thrown = 0;
    while (effect_find(e->serial)) {
        // Brightness and life are read before the tick, since the main changes both and may end
        // the effect. The main lowers life first and then decides, hence the 1 taken off.
        const f32 bright = effect_work_of(e).last;
        const s32 life = e->life - 1; // as the main sees it
        const s16 serial = effect_next_serial;
        effect_main();
        const bool want = life > 0 && bright > 0.5f && (life & 1) == 0;
        // The serial counter moves whenever an effect is created, so it shows a new spark even if
        // an older one ends in the same tick, which a count of live sparks would hide.
        EXPECT_EQ(effect_next_serial != serial, want) << "life " << life;
        thrown += want;
    }
    EXPECT_GE(thrown, 15);
    for (const effect_entry* s : effect_walk(EFFECT_FIREWORK_SPARK))
        EXPECT_EQ(s->view_mask, 4);
}

// One rock begins far out, one near and moving outwards, and a third heads for the core. State 1
// is the near state and state 2 the leaving one, and the exact tick of each change is checked.
TEST_F(BgWorlds, RocksArriveLeaveAndBounceOffTheCore) {
    gcmf_model& rock = *reinterpret_cast<gcmf_model*>(bg_rig_block(sizeof(gcmf_model)));
    rock.radius = 4.0f;
    effect_entry d = {};
    d.kind = EFFECT_DRIFT_ROCK;
    d.model = &rock;
    d.scale[0] = 1.0f;
    // Kept beyond 300: arriving for 300 ticks, then leaving.
    d.pos = {0, 50, 1000};
    effect_entry* far = bgw_make(d);
    // Made within 300 and moving out at 5 a tick.
    d.pos = {0, 50, 100};
    d.vel = {0, 0, 5};
    effect_work_of(&d).b = d.vel;
    effect_entry* out = bgw_make(d);
    effect_main();
    EXPECT_EQ(out->state, 1);
    s32 left_at = -1;
    // The first tick has already run above, so counting goes on from 2. The limit of 302 leaves
    // one tick past the expected 301, so a change that comes late is reported as a wrong number or
    // as -1.
    for (s32 t = 2; t <= 302 && left_at < 0; ++t) {
        effect_main();
        if (far->state == 2) left_at = t;
        // The distance is taken from the centre and includes the height of 50: at z 295 it is
        // 299.2, still inside 300, and at z 300 it is 304.1. After 39 moves of 5 from z 100 the
        // rock stands at 295, so tick 40 judges it before making its own move.
        if (t == 40) {
            EXPECT_EQ(out->state, 1); // z 295: still near
        }
        if (t == 41) {
            EXPECT_EQ(out->state, 2); // z 300: beyond 300 from the centre
        }
    }
    EXPECT_EQ(left_at, 301);

    // Straight at the core (radius 230 with no space field loaded).
    effect_walk_reset();
    d.pos = {0, -10, 262};
    d.vel = {0, 0, -5};
    effect_work_of(&d).b = d.vel;
    effect_entry* at = bgw_make(d);
    effect_main();
    // A head-on hit just turns the velocity round, from -5 to 5 along z with the speed kept. The
    // zeros in x and y show that the bounce normal lies along z for a rock at height -10.
    EXPECT_NEAR(at->vel.z, 5.0f, 1e-4f);
    EXPECT_NEAR(at->vel.x, 0.0f, 1e-4f);
    EXPECT_NEAR(at->vel.y, 0.0f, 1e-4f);
}

// Four players in a running competition game get a quarter of the rocks: 48 to 63 becomes 12 to
// 15, and 64 to 79 becomes 16 to 19, rounded down. The second row shows that the same four players
// outside the game itself keep the full field.
TEST_F(BgWorlds, SpaceFieldBySizeOfGameAndPace) {
    world_rig rig(6, {{"SPA_INSEKI_A", {}}, {"SPA_INSEKI_B", {}}, {"SPA_DOSEI_IND_MAP", {}}}, {});
    struct row {
        s32 kind, players, main;
        s32 tumble_lo, tumble_hi, drift_lo, drift_hi;
    } rows[] = {
        {GAME_KIND_COMPETITION, 4, MD_GAME, 12, 15, 16, 19},
        {GAME_KIND_COMPETITION, 4, MD_SEL, 48, 63, 64, 79},
        {GAME_KIND_CHALLENGE, 1, MD_GAME, 48, 63, 64, 79},
    };
    for (const row& r : rows) {
        effect_walk_reset();
        mode.game_kind = r.kind;
        mode.player_count = r.players;
        main_mode = r.main;
        bg_spa_init();
        EXPECT_GE(effect_walk_count(EFFECT_TUMBLE_ROCK), r.tumble_lo);
        EXPECT_LE(effect_walk_count(EFFECT_TUMBLE_ROCK), r.tumble_hi);
        EXPECT_GE(effect_walk_count(EFFECT_DRIFT_ROCK), r.drift_lo);
        EXPECT_LE(effect_walk_count(EFFECT_DRIFT_ROCK), r.drift_hi);
    }
    // Three models are in the set but only the two rock models count, so the map model can never
    // be picked as a rock.
    EXPECT_EQ(bg_spa_work_of()->model_count, 2);
    EXPECT_FLOAT_EQ(bg_spa_core_radius(), 230.0f);
    EXPECT_TRUE(bg_state.flags & BG_FLAG_LENS_FLARE);
    // Rocks outside the core's keep-out.
    for (const effect_entry* e : effect_walk(EFFECT_DRIFT_ROCK))
        EXPECT_GE(std::sqrt(e->pos.x * e->pos.x + e->pos.y * e->pos.y + e->pos.z * e->pos.z), 299.9f);

    // Launches at a quarter of the density come every 60 to 119 ticks.
    mode.game_kind = GAME_KIND_COMPETITION;
    mode.player_count = 4;
    main_mode = MD_GAME;
    effect_walk_reset();
    bg_spa_init();
    s32 last = -1, launches = 0;
    for (s32 t = 0; t < 1200; ++t) {
        const s16 serial = effect_next_serial;
        // Only the background's main runs, not effect_main, so a change of the serial counter can
        // come from nothing but a launch.
        bg_spa_main();
        if (effect_next_serial == serial) continue;
        if (last >= 0) {
            EXPECT_GE(t - last, 60);
            EXPECT_LE(t - last, 120);
        }
        last = t;
        ++launches;
    }
    // With gaps of at most 120, 1200 ticks hold ten launches; one fewer is accepted because the
    // wait before the first is not measured.
    EXPECT_GE(launches, 9);

    // The pace is 1 plus the share of the time limit already used, and the timer counts down: 300
    // of 600 gives 1 + 300/600 = 1.5, and 1 of 600 gives 1 + 599/600 = 1.99833. A limit of 0 must
    // give 1 and not a division by zero.
    struct pace_row {
        s16 timer, limit;
        f32 pace;
    } paces[] = {{0, 0, 1.0f}, {600, 600, 1.0f}, {300, 600, 1.5f}, {1, 600, 1.99833f}};
    for (const pace_row& p : paces) {
        info.timer = p.timer;
        info.time_limit = p.limit;
        EXPECT_NEAR(bg_spa_pace(), p.pace, 1e-4f) << p.timer << "/" << p.limit;
    }
    struct flare_row {
        s32 stage;
        f32 x;
    } flares[] = {{101, -913.7f}, {105, -1005.8f}, {109, 4200.0f}, {112, 2089.0f}, {141, 1350.0f}};
    for (const flare_row& f : flares)
        EXPECT_FLOAT_EQ(bg_spa_flare_dir(f.stage).x, f.x) << f.stage;
}

// A core object of scale 2 doubles the default radius of 230 to 460, and the distance kept free of
// rocks grows in step, from 300 to 600.
TEST_F(BgWorlds, SpaceFieldAroundItsCoreAndWithoutRocks) {
    world_rig rig(6, {{"SPA_INSEKI_A", {}}}, {{"SPA_YOUSAI_CORE", {0, 0, 0}, 2.0f}, {"SPA_DOSEI", {500, 0, 0}}});
    bg_spa_init();
    EXPECT_FLOAT_EQ(bg_spa_core_radius(), 460.0f);
    EXPECT_EQ(bg_spa_work_of()->planet.get(), &rig.objects[1]);
    for (const effect_entry* e : effect_walk(EFFECT_DRIFT_ROCK))
        EXPECT_GE(std::sqrt(e->pos.x * e->pos.x + e->pos.y * e->pos.y + e->pos.z * e->pos.z), 599.9f);

    // A set without rocks: no field and no launches, and nothing breaks.
    world_rig empty(6, {}, {});
    // The first rig's rocks are cleared, so the final count of 0 speaks for the empty set alone.
    effect_walk_reset();
    bg_spa_init();
    // 200 ticks is longer than the widest launch gap allowed in the test above, so a launch would
    // have come due in this time.
    for (s32 t = 0; t < 200; ++t)
        bg_spa_main();
    EXPECT_EQ(effect_walk_count(), 0);
}

// The timer is moved by hand past the point where the clouds speed up, which lies between 700 and
// 659. One of the two generators is flagged out of view and must stand still throughout.
TEST_F(BgWorlds, CloudSeaSpeedsUpOnceAndGeneratorsFollowTheView) {
    world_rig rig(15, {{"MST_MINI_CLOUD_A", {}}, {"MST_YOUSAI_WATER_C", {}}},
                  {{"MST_BOTTOMCLOUD_A"},
                   {"MST_CLOUD_GEN_A", {0, 0, -100}},
                   {"MST_CLOUD_GEN_B", {50, 0, -100}, 1.0f, 0x2},
                   {"MST_PARADISE_A", {0, 10, -200}}});
    rig.objects[2].name = rig.objects[1].name; // both generators by one name
    info.timer = 700;
    bg_mst_init();
    bg_mst_work* w = bg_mst_work_of();
    ASSERT_EQ(w->cloud_count, 1);
    ASSERT_EQ(w->generator_count, 2);
    EXPECT_EQ(effect_walk_count(EFFECT_CLOUD_WATER), 1);
    EXPECT_EQ(w->water_hook, bg_mst_water_tex_hook);
    EXPECT_GT(w->generators[0].spin, 0); // counted down from 2: even
    EXPECT_LT(w->generators[1].spin, 0); // 1: odd

    // This is read afresh at each call and measures the speed the cloud is heading for, not its
    // present one, so a change shows in the very tick that makes it.
    auto speed = [&] { return std::hypot(w->clouds[0].target[0], w->clouds[0].target[1]); };
    const f32 slow = speed();
    EXPECT_GE(slow * 840.0f, 0.9f - 1e-4f);
    EXPECT_LE(slow * 840.0f, 1.1f + 1e-4f);
    const u16 hidden_angle = w->generators[1].angle;
    const f32 hidden_acc = w->generators[1].accumulator;
    const u16 shown_angle = w->generators[0].angle;
    for (s32 t = 0; t < 30; ++t)
        bg_mst_main();
    EXPECT_EQ(w->speed_up, 0);
    EXPECT_FLOAT_EQ(speed(), slow);
    info.timer = 659;
    bg_mst_main();
    EXPECT_EQ(w->speed_up, 1);
    // The speed goes from about 1/840 to about 1/420. Each carries its own random factor of 0.9 to
    // 1.1, so the fast one is checked against its own range and not against twice the slow one.
    const f32 fast = speed();
    EXPECT_GE(fast * 420.0f, 0.9f - 1e-4f);
    EXPECT_LE(fast * 420.0f, 1.1f + 1e-4f);
    // The timer is still below the switching point, so the speed must come out exactly as before;
    // a second draw of the random factor would change it.
    info.timer = 100;
    bg_mst_main();
    EXPECT_FLOAT_EQ(speed(), fast);

    EXPECT_EQ(w->generators[1].angle, hidden_angle);
    EXPECT_FLOAT_EQ(w->generators[1].accumulator, hidden_acc);
    EXPECT_NE(w->generators[0].angle, shown_angle);
    // 0.1 to 0.2 a tick for 32 ticks: 3 to 7 puffs, all from the shown one.
    const s32 puffs = effect_walk_count(EFFECT_ROLLING_PUFF);
    // The 32 ticks are 30 + 1 + 1. At the slowest rate 0.1 x 32 = 3.2 gives 3 puffs; at the
    // fastest 0.2 x 32 = 6.4 can reach 7 if the accumulator starts with part of a puff.
    EXPECT_GE(puffs, 3);
    EXPECT_LE(puffs, 7);
    for (const effect_entry* e : effect_walk(EFFECT_ROLLING_PUFF)) {
        EXPECT_FLOAT_EQ(e->surf_pos.z, -100.0f);
        EXPECT_FLOAT_EQ(effect_work_of(e).a.x, 100.0f);
    }
}

TEST_F(BgWorlds, CloudSeaOnStage785HidesOnlyObjectsItHas) {
    stage_id = 785;
    // With 23 objects the last index is 22, so here one of the two indices for this stage exists
    // while 24 is already past the end.
    std::vector<world_rig::obj> objs(23, {"MST_X"});
    world_rig rig(15, {}, objs);
    bg_mst_init();
    EXPECT_TRUE(rig.objects[22].flags & BG_OBJ_HIDDEN);
    EXPECT_FALSE(rig.objects[21].flags & BG_OBJ_HIDDEN);
    world_rig few(15, {}, {{"MST_X"}});
    bg_mst_init(); // index 22 and 24 beyond the list: nothing touched
    EXPECT_FALSE(few.objects[0].flags & BG_OBJ_HIDDEN);
}

// A star must start just outside the picker's view and fall into it, so its place is checked
// against that player's camera and its mask against that player's view.
TEST_F(BgWorlds, EveryBananaSendsOneShootingStarIntoThePickersView) {
    world_rig rig(10, {{"BNS_SHOTSTAR", {}}, {"STARLIGHT_A", {}}, {"STARPOINT1", {0, 100, -400}},
                       {"STARPOINT2", {}}},
                  {{"BNS_MAIN"}});
    bg_bns_init();
    // Running init twice must leave the star count at 2; a second collection would make it 4.
    bg_bns_init(); // the stars are collected once per load
    bg_bns_work* w = bg_bns_work_of();
    EXPECT_EQ(w->star_count, 2);
    EXPECT_FLOAT_EQ(w->stars[0].pos[1], 100.0f);
    EXPECT_EQ(w->main_object.get(), &rig.objects[0]);

    camera& c = camera_pool[1];
    c = camera{};
    // With an identity view matrix, view space and world space are the same, so the star's
    // position can be compared with the camera's limits directly.
    mtx_identity(&c.flat_view);
    // This is the tangent of 22.5 degrees, a full view angle of 45. The star belongs at 1.1 times
    // the top edge: at 120 ahead that is 1.1 x 0.4142 x 120, about 54.7 up.
    c.tan_half_fov = 0.41421356f;
    ball_pool[1].player = 1;
    nowball = &ball_pool[1];
    // Arguments 0 and 1 each bring one star and 2 brings none; the pool is emptied between them so
    // that each count stands alone.
    for (s32 arg : {0, 1, 2}) {
        effect_walk_reset();
        bg_banana_notify(arg);
        const auto stars = effect_walk(EFFECT_FIREWORK);
        ASSERT_EQ(stars.size(), arg == 2 ? 0u : 1u) << arg;
        if (stars.empty()) continue;
        const effect_entry* e = stars[0];
        EXPECT_EQ(e->view_mask, 2);
        // Just above the top edge of the view, 120 to 345 ahead.
        EXPECT_LE(e->pos.z, -120.0f);
        EXPECT_GE(e->pos.z, -345.0f);
        EXPECT_NEAR(e->pos.y / -e->pos.z, 1.1f * 0.41421356f, 1e-4f);
        EXPECT_LT(e->vel.y, 0.0f);
    }
    // Another type loaded: the notice goes to that type, no star.
    bg_type = 6;
    // Camera, ball and argument are as they were when a star came, so only the background type can
    // account for the missing one.
    effect_walk_reset();
    bg_banana_notify(0);
    EXPECT_EQ(effect_walk_count(), 0);
}

TEST_F(BgWorlds, DomedRoomsDayAndNightAndTheSortedBananas) {
    // Each name must land in its own group. The last one begins like the sky's name but counts as
    // a cloud, so the sky count stays at 1.
    world_rig rig(26, {}, {{"BNS_SKY"}, {"BNS_STAR_LIGHT"}, {"BNS_GLASS"}, {"BNS_SKY_KUMO_A"}});
    light_reset(1);
    light_slot sun = {};
    sun.kind = 4;
    sun.colour[0] = sun.colour[1] = sun.colour[2] = 1.0f;
    light_add(&sun);
    bg_bns2_init();
    EXPECT_TRUE(draw_pass_flags & DRAW_PASS_SORTED_BANANAS);
    bg_bns2_work* w = bg_bns2_work_of();
    EXPECT_EQ(w->sky_count, 1);
    EXPECT_EQ(w->light_count, 1);
    EXPECT_EQ(w->glass_count, 1);
    EXPECT_EQ(w->cloud_count, 1);
    EXPECT_NEAR(std::sqrt(vec3_dot(w->turn_axis, w->turn_axis)), 1.0f, 1e-5f);
    // Night (the sky half a turn round): L = 0, D = 1.
    rig.objects[0].rot[2] = -32768;
    bg_bns2_main();
    // The ambient moves from 0.6 towards its night colour by 0.05 of the difference: red 0.6 -
    // 0.05 x 0.2 = 0.59 and green 0.6 - 0.05 x 0.15 = 0.5925. Blue's goal is 0.6 already, so it
    // stays.
    EXPECT_NEAR(lights.global_ambient[0], 0.6f + 0.05f * (0.4f - 0.6f), 1e-5f);
    EXPECT_NEAR(lights.global_ambient[1], 0.6f + 0.05f * (0.45f - 0.6f), 1e-5f);
    EXPECT_NEAR(lights.global_ambient[2], 0.6f, 1e-5f);
    const light_slot* s = light_find(4, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_NEAR(s->colour[0], 1.0f + 0.015f * (0.5f - 1.0f), 1e-5f);
    EXPECT_NEAR(s->colour[2], 1.0f + 0.01f * (0.6f - 1.0f), 1e-5f);
    // The second tick keeps 0.92 of the ambient's velocity.
    const f32 r1 = lights.global_ambient[0];
    bg_bns2_main();
    // The first step of -0.01 lives on as velocity: 0.59 - 0.0092 + 0.05 x (0.4 - 0.59) = 0.5713.
    // Without the kept part the result would be 0.5805.
    EXPECT_NEAR(lights.global_ambient[0], r1 + 0.92f * -0.01f + 0.05f * (0.4f - r1), 1e-5f);
    bg_bns2_exit();
    EXPECT_FALSE(draw_pass_flags & DRAW_PASS_SORTED_BANANAS);
}

TEST_F(BgWorlds, EndingMakesOneWaterPerIslandAtEveryStart) {
    world_rig rig(16, {{"END_YOUSAI_WATER_C", {}}}, {{"END_PARADISE_A"}, {"END_PARADISE_B"}, {"END_TREE"}});
    bg_ending_init();
    EXPECT_EQ(effect_walk_count(EFFECT_ENDING_WATER), 2);
    EXPECT_EQ(bg_ending_work_of()->water.get(), rig.set->entries.get()[0].model.get());
    // Init does not look for waters made earlier, so a second start adds another two to the first
    // two.
    bg_ending_init();
    EXPECT_EQ(effect_walk_count(EFFECT_ENDING_WATER), 4);
    for (const effect_entry* e : effect_walk(EFFECT_ENDING_WATER))
        EXPECT_EQ(e->life, -1);
    world_rig none(16, {}, {{"END_TREE"}});
    effect_walk_reset();
    bg_ending_init();
    EXPECT_EQ(effect_walk_count(), 0);
}

TEST_F(BgWorlds, WaterLayerHookAdvancesTheRecordByTwoLayers) {
    bg_material_record r = {};
    r.stages = 1;
    r.matrix_ids = 3;
    bg_mst_water_tex_hook(&r);
    EXPECT_EQ(r.stages, 3u);
    EXPECT_EQ(r.coords, 2u);
    // Each layer takes one texture matrix, and matrix ids go up in steps of 3, so two layers lead
    // from 3 to 9.
    EXPECT_EQ(r.matrix_ids, 9u);
    EXPECT_EQ(r.maps, 2u);
}

// The island water hook: the water map under the island's matrix (its
// move replaced by the second offset, six times larger), then the cloud map
// under the first offset and the pulsing scale.
class BgMstLayers : public BgLayers {
  protected:
    void SetUp() override {
        // The base set-up must run first, since the heap and the texture helper used below come
        // from it.
        BgLayers::SetUp();
        work = static_cast<bg_mst_work*>(OSAllocFromHeap(heap, sizeof(bg_mst_work)));
        ASSERT_NE(work, nullptr);
        make_textures(2);
        // Memory from OSAllocFromHeap is not cleared, so everything the test does not set is
        // zeroed before the fields are filled in.
        std::memset(static_cast<void*>(work), 0, sizeof(bg_mst_work));
        work->water_tex = &textures[0];
        work->cloud_tex = &textures[1];
        // The sixteen entries run from 1.0 to 1.9375 and all differ, so a swapped row and column
        // or a wrongly scaled entry shows up in the comparison.
        for (s32 r = 0; r < 4; ++r)
            for (s32 k = 0; k < 4; ++k)
                work->island[r][k] = 1.0f + f32(4 * r + k) / 16.0f;
        bg_mst_water_state& st = work->water_state;
        st.offset_a[0] = 0.25f;
        st.offset_a[1] = -0.5f;
        st.pulse_scale[0] = 0.95f;
        st.pulse_scale[1] = 1.05f;
        st.offset_b[0] = 0.75f;
        st.offset_b[1] = -0.125f;
        // The hook is handed only the material record, so the work area has to be reachable
        // through the background globals.
        bg_type = 15;
        bg_state = {};
        bg_state.work = work;
    }
    bg_mst_work* work = nullptr;
};

TEST_F(BgMstLayers, TheWaterHookProjectsTheWaterMapAndScrollsTheClouds) {
    bg_material_record r;
    const std::vector<tex_load> l = run_from_slot1(bg_mst_water_tex_hook, r);
    ASSERT_EQ(l.size(), 2u);
    mtx water;
    // Only the upper 3 by 3 part is scaled by six: entry [0][1] becomes 1.0625 x 6 = 6.375, while
    // [0][3] stays at 1.1875. The move sits in row 3 and is overwritten just below.
    for (s32 row = 0; row < 4; ++row)
        for (s32 k = 0; k < 4; ++k)
            water[row][k] = work->island[row][k] * (row < 3 && k < 3 ? 6.0f : 1.0f);
    water[3][0] = 0.75f;
    water[3][1] = -0.125f;
    water[3][2] = 0.0f;
    mtx cloud;
    mtx_identity(&cloud);
    cloud[0][0] = 0.95f;
    cloud[1][1] = 1.05f;
    cloud[3][0] = 0.25f;
    cloud[3][1] = -0.5f;
    expect_matrix(l[0], TEX_SLOT0 + 4, water, "the island's projection into t");
    expect_matrix(l[1], TEX_SLOT0 + 8, cloud, "the cloud scroll into t + 3");
    // Both maps are bound, the cloud map last; its coordinates come through
    // slot 2 with no post transform.
    EXPECT_TRUE(resident(0));
    EXPECT_TRUE(resident(1));
    EXPECT_EQ(cache->current_id, textures[1].cache_id);
    EXPECT_EQ(gx->tex_slot, 2u);
    EXPECT_EQ(gx->post_slot, 0xffffffffu);
    EXPECT_EQ(r.stages, 3u);
    EXPECT_EQ(r.matrix_ids, 39u);
}

} // namespace
