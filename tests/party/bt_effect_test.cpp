// The party effect kinds: what each spawner creates (the burst modes as a
// table, with the modes that have nothing to show), the every-second-call
// shower, the trail ribbon's stored ends, a spark's bounce off the ground,
// a full pool refusing quietly, and every kind run to its end.
#include "party/bt_effect.h"

#include "core/os/frame_clock.h"
#include "support/effect_walk.h"

#include <cmath>
#include <gtest/gtest.h>
#include <map>

namespace {

// Spawns party effects into a freshly reset pool, then reads the live entries back through
// effect_walk and compares their counts by kind or the fields of single entries. SetUp fixes the
// tick rate at 50 and clears the globals the spawners keep between calls, the shower's toggle and
// the stored trail ends. Table tests call SetUp again before each row, because entries left by one
// row would be counted in the next. The bounce test steps one spark by hand, and the last test
// runs effect_main until the pool is empty.
class BtEffect : public ::testing::Test {
  protected:
    void SetUp() override {
        tick_rate = 50;
        tick_rate_f = 50.0f;
        effect_walk_reset();
        bt_effect_kinds_register();
        bt_spawn50_toggle = 0;
        for (bt_trail& t : bt_trail_table)
            t = {};
    }
    void TearDown() override { effect_init(); }
    // A kind with no entry gets no key, so comparing whole maps also catches a kind that should
    // not be there, and an empty map means nothing was spawned.
    static std::map<s32, s32> kinds() {
        std::map<s32, s32> out;
        for (const effect_entry* e : effect_walk())
            ++out[e->kind];
        return out;
    }
    const vec3 origin_ = {0, 0, 0};
    const vec3 up_ = {0, 1, 0};
};

TEST_F(BtEffect, BurstModes) {
    // The streak count follows the scale: 24 at 1.0, 12 at 0.5. The other modes are tried at full
    // scale only.
    const struct {
        s32 mode;
        f32 scale;
        std::map<s32, s32> made;
    } cases[] = {
        {0, 1.0f, {{BT_EFFECT_PUFF, 24}}},
        {1, 1.0f, {{BT_EFFECT_STREAK, 24}}},
        {1, 0.5f, {{BT_EFFECT_STREAK, 12}}},
        {1, 0.05f, {}}, // one streak, but no life range to draw it from
        {1, 0.0f, {}},
        {2, 1.0f, {{BT_EFFECT_RING, 1}}},
        {3, 1.0f, {{BT_EFFECT_RING, 2}}},
        {4, 1.0f, {{BT_EFFECT_BURST, 3}, {BT_EFFECT_GLOW, 1}}},
        {16, 1.0f, {{BT_EFFECT_CROSS, 4}}},
        {18, 1.0f, {{BT_EFFECT_CROSS, 4}}},
        {24, 1.0f, {{BT_EFFECT_CROSS, 4}}},
        {26, 1.0f, {{BT_EFFECT_CROSS, 4}}},
        {5, 1.0f, {}},
        {19, 1.0f, {}},
        {27, 1.0f, {}},
        {-1, 1.0f, {}},
    };
    for (const auto& c : cases) {
        SetUp();
        bt_effect_spawn_49(c.mode, &origin_, &up_, c.scale);
        EXPECT_EQ(kinds(), c.made) << "mode " << c.mode << " scale " << c.scale;
        for (const effect_entry* e : effect_walk()) {
            if (e->kind == BT_EFFECT_PUFF || e->kind == BT_EFFECT_STREAK) {
                EXPECT_NEAR(e->vel.y, 0.0f, 1e-6f) << "a burst's spread lies in the ground plane";
            }
            if (e->kind == BT_EFFECT_CROSS) {
                // Each cross keeps its mode as an offset from 16, doubled: mode 18 gives 4, mode
                // 26 gives 20.
                EXPECT_EQ(e->state, (c.mode - 16) * 2);
            }
        }
    }
}

TEST_F(BtEffect, SpawnersMakeTheirCounts) {
    // Six calls must give three showers, one for every two calls.
    for (s32 i = 0; i < 6; ++i)
        bt_effect_spawn_50(&origin_);
    EXPECT_EQ(effect_walk_count(BT_EFFECT_SHOWER), 3);

    const struct {
        s32 row, made;
    } rows[] = {{0, 4}, {1, 4}, {2, 2}, {3, 4}};
    for (const auto& r : rows) {
        SetUp();
        const vec3 v = {0.01f, -0.05f, 0};
        bt_effect_spawn_42(r.row, &origin_, &v);
        EXPECT_EQ(effect_walk_count(BT_EFFECT_SPLASH), r.made) << r.row;
    }

    SetUp();
    bt_effect_spawn_40(&origin_);
    // Of these three calls only index 2 spawns, so the four flashes counted below are all its own.
    bt_effect_spawn_45(&origin_, &up_, 2);
    bt_effect_spawn_45(&origin_, &up_, 0); // no module models: nothing
    bt_effect_spawn_45(&origin_, &up_, 7);
    EXPECT_EQ(effect_walk_count(BT_EFFECT_DUST), 4);
    EXPECT_EQ(effect_walk_count(BT_EFFECT_FLASH), 4);
    const auto flashes = effect_walk(BT_EFFECT_FLASH);
    // The flashes step along up_ a quarter unit apart, at y 0, 0.25, 0.5 and 0.75, while their
    // states count down 16, 15, 14, 13. The check relies on the walk returning them in that order.
    for (s32 i = 0; i < 4; ++i) {
        EXPECT_EQ(flashes[i]->state, 16 - i);
        EXPECT_FLOAT_EQ(flashes[i]->pos.y, 0.25f * f32(i));
        EXPECT_FLOAT_EQ(flashes[i]->scale[0], 0.5f);
    }
    EXPECT_GE(bt_effect_spawn_39(&origin_, &up_), 0);
    EXPECT_GE(bt_effect_spawn_47(&origin_, &up_), 0);
}

TEST_F(BtEffect, TheTrailRibbonStartsFromItsStoredEnds) {
    const vec3 a1 = {1, 2, 3}, b1 = {4, 5, 6}, a2 = {7, 8, 9}, b2 = {1, 1, 1};
    const u8 colour[4] = {10, 20, 30, 40};
    // SetUp zeroed the stored ends, so this ribbon runs from zero to a1 and b1. The colour's
    // fourth byte, 40, lands in rot[0] and the 200 in rot[1].
    bt_effect_spawn_44(1, &a1, &b1, colour, 200, 30, 0);
    auto ribbons = effect_walk(BT_EFFECT_TRAIL);
    ASSERT_EQ(ribbons.size(), 1u);
    EXPECT_EQ(effect_work_of(ribbons[0]).a.x, 0.0f) << "the first ribbon starts from the origin";
    EXPECT_EQ(ribbons[0]->life, bt_ticks(30));
    EXPECT_EQ(ribbons[0]->rot[0], 40);
    EXPECT_EQ(ribbons[0]->rot[1], 200);

    bt_effect_spawn_44(2, &a2, &b2, colour, 200, 30, 1); // stores only
    EXPECT_EQ(effect_walk_count(BT_EFFECT_TRAIL), 1);
    // The ribbon starts from the ends stored by the call before, a2 (x 7) and b2 (y 1), and
    // carries its new b end in vel: b1.z is 6.
    bt_effect_spawn_44(2, &a1, &b1, colour, 200, 30, 0);
    ribbons = effect_walk(BT_EFFECT_TRAIL);
    ASSERT_EQ(ribbons.size(), 2u);
    EXPECT_EQ(effect_work_of(ribbons[1]).a.x, 7.0f);
    EXPECT_EQ(effect_work_of(ribbons[1]).b.y, 1.0f);
    EXPECT_EQ(ribbons[1]->vel.z, 6.0f);

    // No life of 0 (endless) from a too-short duration; no trail past 3.
    bt_effect_spawn_44(0, &a1, &b1, colour, 200, 0, 0);
    // Indices 4 and -1 add nothing, so only the index 0 call raises the count from two to three.
    bt_effect_spawn_44(4, &a1, &b1, colour, 200, 30, 0);
    bt_effect_spawn_44(-1, &a1, &b1, colour, 200, 30, 0);
    ribbons = effect_walk(BT_EFFECT_TRAIL);
    ASSERT_EQ(ribbons.size(), 3u);
    EXPECT_EQ(ribbons[2]->life, 1);
}

TEST_F(BtEffect, ASparkBouncesKeepingNinetyPercentOfItsNormalSpeed) {
    const vec3 v = {0, 0, 0};
    ASSERT_GE(bt_effect_spawn_41(&origin_, &v, &up_), 0);
    // The walk hands out const entries; the cast lets the test put the spark just above the
    // ground, falling.
    effect_entry* e = const_cast<effect_entry*>(effect_walk(BT_EFFECT_SPARK)[0]);
    e->life = 1000;
    e->pos = {0, 0.01f, 0};
    e->vel = {0.1f, -0.05f, 0};
    const f32 k = 60.0f / tick_rate_f;
    // At 50 ticks k is 1.2, so vn is about -0.0509. From a height of 0.01 that step ends near
    // -0.041, below the ground, which forces the bounce.
    const f32 vn = (-0.05f - 0.0012f * std::sqrt(k)) * 0.992f;
    const f32 vx = 0.1f * 0.992f;
    // The step that would go below the ground lands it where it is, pushes
    // it out by the spark's thickness and throws it back up.
    bt_effect41_main(e);
    EXPECT_EQ(e->state, 1);
    // Only the speed into the ground is reversed, to about 0.0458. The speed along it keeps its
    // sign and loses three percent, from 0.0992 to about 0.0962.
    EXPECT_NEAR(e->vel.y, -0.9f * vn, 1e-6f);
    EXPECT_NEAR(e->vel.x, vx * 0.97f, 1e-6f);
    EXPECT_NEAR(e->pos.y, 0.01f + vn + 0.025f, 1e-6f);
    bt_effect41_main(e);
    EXPECT_GT(effect_work_of(e).last, 0.0f) << "the ground mark follows as it rises";
    // Off the ground the mark shrinks away.
    e->state = 0;
    // The spark is still rising during these four steps, so no new bounce interrupts the
    // shrinking.
    for (s32 i = 0; i < 4; ++i)
        bt_effect41_main(e);
    EXPECT_EQ(effect_work_of(e).last, 0.0f);
}

TEST_F(BtEffect, AFullPoolRefusesQuietlyAndEveryKindRunsOut) {
    // The division rounds down, so one more burst is needed to overfill the pool: a size of 100
    // would give five bursts asking for 120 puffs.
    for (s32 i = 0; i < EFFECT_POOL_SIZE / 24 + 1; ++i)
        bt_effect_spawn_49(0, &origin_, &up_, 1.0f);
    EXPECT_EQ(effect_walk_count(), EFFECT_POOL_SIZE);
    EXPECT_EQ(bt_effect_spawn_39(&origin_, &up_), -1);
    EXPECT_EQ(bt_effect_spawn_41(&origin_, &up_, &up_), -1);

    // The pool must be emptied first, or none of the spawns below would find room.
    SetUp();
    const vec3 v = {0.02f, 0.05f, 0.01f};
    const u8 colour[4] = {255, 255, 255, 128};
    bt_effect_spawn_39(&origin_, &v);
    bt_effect_spawn_40(&up_);
    bt_effect_spawn_41(&up_, &v, &up_);
    bt_effect_spawn_42(0, &up_, &v);
    bt_effect_spawn_44(0, &origin_, &up_, colour, 255, 10, 0);
    bt_effect_spawn_45(&origin_, &up_, 1);
    bt_effect_spawn_47(&up_, &v);
    for (s32 mode : {0, 1, 2, 3, 4, 17, 25})
        bt_effect_spawn_49(mode, &up_, &up_, 1.0f);
    bt_effect_spawn_50(&up_);
    for (s32 k = BT_EFFECT_FIRST; k <= BT_EFFECT_LAST; ++k) {
        // Smoke is not required here. Every other kind needs a live entry, or the run below would
        // say nothing about its ending.
        if (k != BT_EFFECT_SMOKE) {
            EXPECT_GT(effect_walk_count(k), 0) << k;
        }
    }
    // The limit of 400 ticks, eight seconds at this rate, turns an effect that never ends into a
    // failure instead of a hang.
    for (s32 t = 0; t < 400 && effect_walk_count(); ++t)
        effect_main();
    EXPECT_EQ(effect_walk_count(), 0) << "every party effect ends";
}

} // namespace
