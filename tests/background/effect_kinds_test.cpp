// The resident kinds' numbers: confetti defaults and how pieces slide and
// ride, star and twinkle sizes, the impact ring's growth, the banana's
// hand-over and landing on the counter, letters and praise stars ending on
// time, popping bits falling off the floor's edge, and indices from a
// description outside their pools.
#include "effect/effect.h"
#include "effect/effect_kinds.h"
#include "ball/ape.h"
#include "core/debug/debug_mode.h"
#include "core/math/math_mtx.h"
#include "core/memory/pool.h"
#include "core/mode/event.h"
#include "core/mode/mode.h"
#include "core/os/game_rand.h"
#include "render/qeload_format.h"
#include "stage/stage_load.h"
#include "stage/world.h"
#include "support/effect_walk.h"
#include "world/ball_record.h"
#include "world/camera_record.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A stand-in effect model set: every entry a model of radius 0.5.
struct fake_set {
    gcmf_model models[90] = {};
    gma_entry entries[90] = {};
    gma_model_set set = {};
    fake_set() {
        for (u32 i = 0; i < 90; ++i) {
            models[i].radius = 0.5f;
            entries[i].model = &models[i];
        }
        // A count of 87 makes 86 the last index the set offers, which is also the last confetti
        // model. The three entries beyond it exist only as storage.
        set.count = 87;
        set.entries = entries;
    }
};
fake_set efc;

// Balls go to the origin, cameras are blank and gravity points straight down, so the positions and
// speeds expected below need no other frame of reference. SetUp and TearDown can also be called by
// hand, which one test does to start afresh inside a loop.
class EffectKinds : public testing::Test {
  protected:
    void SetUp() override {
        effect_walk_reset();
        event_set_state(EVENT_EFFECT, STAT_NORMAL);
        mode = {};
        sub_mode = 0;
        debug_flags = 0;
        efcmdl_gma = &efc.set;
        for (ball& b : ball_pool)
            b.position = {0, 0, 0};
        for (camera& c : camera_pool)
            c = camera{};
        for (world& w : world_records)
            w.gravity = {0, -1, 0};
        game_srand(58);
    }
    void TearDown() override {
        effect_exit(0);
        efcmdl_gma = nullptr;
        event_set_state(EVENT_EFFECT, STAT_NULL);
    }
    static effect_entry desc(s16 kind) {
        effect_entry d = {};
        d.kind = kind;
        return d;
    }
    static effect_entry* make(const effect_entry& d) {
        return effect_find(effect_create(&d));
    }
    // The sweep comes before the mains, as one tick's order. An effect that marks itself as ending
    // during a tick is therefore still found after it and goes in the next tick's sweep, and the
    // exact tick counts in these tests rest on that.
    static void tick(s32 n = 1) {
        for (s32 i = 0; i < n; ++i) {
            pool_sweep(POOL_EFFECT, EVENT_EFFECT);
            effect_main();
        }
    }
};

TEST_F(EffectKinds, ConfettiDefaults) {
    for (s16 kind : {EFFECT_CONFETTI, EFFECT_COMMEND_CONFETTI}) {
        for (s32 i = 0; i < 40; ++i) {
            const effect_entry* e = make(desc(kind));
            ASSERT_NE(e, nullptr);
            EXPECT_GE(e->life, 210);
            EXPECT_LE(e->life, 270);
            const gcmf_model* m = effect_model_of(e);
            EXPECT_TRUE(m >= &efc.models[82] && m <= &efc.models[86]);
            f32 lo = kind == EFFECT_CONFETTI ? 0.5f : 0.2f;
            EXPECT_GE(e->scale[0], lo);
            EXPECT_LE(e->scale[0], 2 * lo + (kind == EFFECT_CONFETTI ? 0 : 0.1f));
        }
    }
    // Given values stay.
    effect_entry d = desc(EFFECT_CONFETTI);
    // Defaults fill in only what the description leaves at zero, so these three must come through
    // unchanged.
    d.life = 5;
    d.scale[0] = 0.25f;
    d.model = &efc.models[3];
    const effect_entry* e = make(d);
    EXPECT_EQ(e->life, 5);
    EXPECT_EQ(e->scale[0], 0.25f);
    EXPECT_EQ(effect_model_of(e), &efc.models[3]);
    // No set loaded: no model, nothing drawn later.
    efcmdl_gma = nullptr;
    EXPECT_EQ(effect_model_of(make(desc(EFFECT_CONFETTI))), nullptr);
}

// A flat piece resting on a surface the last probe found (endless pieces
// never probe again, so the surface stays as set).
effect_entry* resting_piece(const vec3& normal, const vec3& surface_velocity) {
    effect_entry d = {};
    d.kind = EFFECT_CONFETTI;
    d.life = -1;
    d.scale[0] = 0.5f;
    effect_entry* e = effect_find(effect_create(&d));
    e->state = 1;
    e->surf_pos = {0, 0, 0};
    e->surf_normal = normal;
    e->surf_vel = surface_velocity;
    // The piece starts at the height at which it rests. The tests below use 0.049, just under
    // this, as the limit for sinking in.
    e->pos = {0, 0.05f, 0};
    return e;
}

// The tilted normal leans towards +x, so that way is downhill. On the level floor moving at 0.1,
// the first tick passes on an eighth of the difference, 0.1 / 8 = 0.0125.
TEST_F(EffectKinds, ConfettiSlidesDownATiltAndRidesAMovingFloor) {
    const f32 s = std::sin(0.3f), c = std::cos(0.3f);
    effect_entry* tilt = resting_piece({s, c, 0}, {0, 0, 0});
    effect_entry* ride = resting_piece({0, 1, 0}, {0.1f, 0, 0});
    tick();
    // One eighth of the difference times |cos| between the piece's normal
    // and the surface's (1 for a flat piece on a level floor).
    EXPECT_NEAR(ride->vel.x, 0.0125f, 1e-6f);
    tick(120);
    EXPECT_GT(tilt->pos.x, 0.3f); // downhill is +x
    // The surface passes through the origin, so the dot product of position and normal is the
    // height above it, measured square to the slope.
    f32 d = tilt->pos.x * s + tilt->pos.y * c;
    EXPECT_GE(d, 0.049f); // never sinks into the surface
    EXPECT_LT(d, 0.2f);
    // Carried along, held back by the air's damping, resting on its face or
    // a tumbling edge.
    EXPECT_GT(ride->vel.x, 0.05f);
    EXPECT_LT(ride->vel.x, 0.1f);
    EXPECT_GE(ride->pos.y, 0.049f);
    EXPECT_LT(ride->pos.y, 0.16f);
}

// A star's given size is multiplied by 0.015, and a size of 0 counts as 1. For the twinkles, the
// demo makes both size and spread larger, while competition changes only the size.
TEST_F(EffectKinds, StarFullSizeAndTwinkleSizes) {
    effect_entry d = desc(EFFECT_STAR);
    EXPECT_FLOAT_EQ(make(d)->scale[1], 0.015f);
    d.scale[1] = 2.0f;
    const effect_entry* star = make(d);
    EXPECT_FLOAT_EQ(star->scale[1], 0.03f);
    EXPECT_EQ(effect_model_of(star), &efc.models[43]);
    EXPECT_EQ(star->view_mask, 1);

    struct row {
        s32 sub, game;
        f32 size, spread;
    } rows[] = {
        {0, GAME_KIND_CHALLENGE, 0.1875f, 1.0f},
        {SMD_ADV_DEMO_MAIN, GAME_KIND_CHALLENGE, 0.5625f, 8.0f},
        {0, GAME_KIND_COMPETITION, 0.45f, 1.0f},
    };
    vec3 play_offset = {};
    for (const row& r : rows) {
        SCOPED_TRACE(r.size);
        sub_mode = r.sub;
        mode.game_kind = r.game;
        // Seeding again for each row repeats the same draws, so the offsets of two rows differ
        // only by the spread. The first row has to be the plain game, because its offset is the
        // measure for the rest.
        game_srand(7);
        effect_entry t = desc(EFFECT_TWINKLE);
        t.pos = {1, 2, 3};
        t.player = 2;
        const effect_entry* e = make(t);
        EXPECT_FLOAT_EQ(e->scale[0], r.size);
        EXPECT_EQ(e->view_mask, 4);
        EXPECT_GE(e->life, 60);
        EXPECT_LE(e->life, 74);
        // With no stage loaded there is nothing to land on, and the landing height falls back to
        // 100 below the start.
        EXPECT_FLOAT_EQ(e->surf_pos.y, e->pos.y - 100.0f); // no stage below
        vec3 off = {e->pos.x - 1, e->pos.y - 2, e->pos.z - 3};
        if (r.spread == 1.0f && r.game == GAME_KIND_CHALLENGE) play_offset = off;
        EXPECT_NEAR(off.x, r.spread * play_offset.x, 1e-5f);
        EXPECT_NEAR(off.z, r.spread * play_offset.z, 1e-5f);
        EXPECT_LE(std::fabs(off.x), 0.375f * r.spread);
    }
}

// Putting the landing height at the twinkle's own height skips the fall. After three ticks the
// size is a fifth of the first 0.1875, and the effect is ending but not yet swept.
TEST_F(EffectKinds, TwinkleShrinksOnTheFloorAndEnds) {
    effect_entry* e = make(desc(EFFECT_TWINKLE));
    s32 serial = e->serial;
    e->surf_pos.y = e->pos.y; // lands on its first tick
    tick(3);
    EXPECT_NEAR(e->scale[0], 0.0375f, 1e-6f);
    EXPECT_EQ(effect_find(serial), e); // ending: drawn once more
    tick();
    EXPECT_EQ(effect_find(serial), nullptr);
}

// The full size is in scale[1] and the present size in scale[0], which begins at a quarter of it.
// The first tick adds 0.075, a tenth of the 0.75 still missing, for 0.325. The ticks run add up to
// the life: 1 + 10 + 1 = 12.
TEST_F(EffectKinds, ImpactRingGrowsFromAQuarter) {
    effect_entry d = desc(EFFECT_IMPACT_RING);
    effect_work_of(&d).last = -0.1f;
    effect_work_of(&d).a = {0, 1, 0};
    effect_entry* e = make(d);
    EXPECT_FLOAT_EQ(e->scale[1], 1.0f);
    EXPECT_FLOAT_EQ(e->scale[0], 0.25f);
    EXPECT_EQ(e->life, 12);
    EXPECT_EQ(effect_model_of(e), &efc.models[36]);
    tick();
    EXPECT_FLOAT_EQ(e->scale[0], 0.325f);
    tick(10);
    EXPECT_LT(e->color[0], 0.2f); // faded over its last ticks
    tick();
    EXPECT_EQ(effect_walk_count(), 0);
}

TEST_F(EffectKinds, BananaHandsOverAndLandsOnTheCounter) {
    for (vec3 shift : {vec3{0, 0, 0}, vec3{0.25f, -0.125f, 0}}) {
        SCOPED_TRACE(shift.x);
        // Each pass needs an empty pool and blank cameras, so it runs the set-up again and pairs
        // it with a TearDown at the end, besides the pair the framework runs around the whole
        // test.
        SetUp();
        camera& c = camera_pool[1];
        mtx_a_identity();
        // This places the camera at (0, 1, 4) looking down -z, so the ball at (0, 1, 0) lies
        // straight ahead at a distance of 4.
        mtx_a_translate(0, -1, -4);
        mtx_a_to_mtx(&c.view);
        c.tan_half_fov = 0.5f;
        c.lens_shift_x = shift.x;
        c.lens_shift_y = shift.y;
        ball_pool[1].position = {0, 1, 0};
        effect_entry d = desc(EFFECT_BANANA_PICKUP);
        d.player = 1;
        d.pos = {0.5f, 1.5f, 0};
        d.model = &efc.models[5];
        d.scale[0] = d.scale[1] = d.scale[2] = 1.0f;
        s32 pick = effect_create(&d);
        tick(29);
        // The flying banana appears on the 30th tick, not before. The picked one is still there on
        // that tick and is gone after the 31st, so for one tick both exist.
        EXPECT_EQ(effect_walk_count(EFFECT_BANANA_FLY), 0);
        tick();
        ASSERT_EQ(effect_walk_count(EFFECT_BANANA_FLY), 1);
        EXPECT_NE(effect_find(pick), nullptr);
        const effect_entry* fly = effect_walk(EFFECT_BANANA_FLY)[0];
        EXPECT_EQ(fly->view_mask, 2);
        EXPECT_GE(fly->life, 15);
        EXPECT_LE(fly->life, 22);
        s32 fly_serial = fly->serial;
        tick();
        EXPECT_EQ(effect_find(pick), nullptr); // its 31st tick
        vec3 last = fly->pos;
        // The position is saved before each tick because the entry can no longer be trusted once
        // its effect has ended. What remains is the last place where the banana was alive.
        while (effect_find(fly_serial)) {
            last = fly->pos;
            tick();
        }
        // At a depth of 2 with a tangent of 0.5, half the view's height is 2 x 0.5 = 1, so the
        // lens shift can be taken off directly. For the shifted pass the target is 1.0583 - 0.25 =
        // 0.8083 across and 0.8417 + 0.125 = 0.9667 up.
        vec3 target = {(127.0f / 120.0f - shift.x), (101.0f / 120.0f - shift.y), -2.0f};
        EXPECT_NEAR(last.x, target.x, 1e-4f);
        EXPECT_NEAR(last.y, target.y, 1e-4f);
        EXPECT_NEAR(last.z, target.z, 1e-4f);
        TearDown();
    }
}

// Both letters have random parts, so their end is checked as a range. The popping one ends 70 to
// 82 ticks after its start, that is 62 plus 8 to 20. The cap of 40 stops the loop if a letter
// never ends, and the upper bound then fails.
TEST_F(EffectKinds, LettersEndOnTime) {
    ball_pool[0].position = {0, 0, 0};
    effect_entry d = desc(EFFECT_LETTER_POP);
    d.model = &efc.models[1];
    d.scale[0] = d.scale[1] = d.scale[2] = 1.0f;
    s32 pop = effect_create(&d);
    tick(62);
    EXPECT_NE(effect_find(pop), nullptr); // rising for 60 ticks
    EXPECT_GT(effect_find(pop)->pos.y, 1.4f);
    s32 more = 0;
    while (effect_find(pop) && more < 40) {
        tick();
        ++more;
    }
    EXPECT_GE(more, 8);
    EXPECT_LE(more, 20);

    effect_entry r = desc(EFFECT_RING_LETTER);
    r.model = &efc.models[1];
    r.timer = 20;
    effect_entry* ring = make(r);
    s32 serial = ring->serial;
    tick(5);
    EXPECT_EQ(ring->scale[1], 0.0f); // still waiting, flat
    // Setting the state by hand sends the letter straight into its ending, so the count below
    // covers that part alone and not the rest of its wait.
    ring->state = 2;
    s32 n = 0;
    while (effect_find(serial) && n < 40) {
        tick();
        ++n;
    }
    EXPECT_GE(n, 15);
    EXPECT_LE(n, 17);
}

// The description names a slot by player and a character by the serial in timer, and the two must
// agree with what the slot holds. While they do, the life stays at 60 even after 100 ticks; it
// runs down only once the slot is empty.
TEST_F(EffectKinds, PraiseStarsEndTheTickAfterTheirSlotEmpties) {
    static ape character{};
    character.serial = 7;
    ape_slots[5] = &character;
    effect_entry d = desc(EFFECT_PRAISE_STARS);
    d.timer = 7;
    d.player = 5;
    s32 s = effect_create(&d);
    tick(100);
    ASSERT_NE(effect_find(s), nullptr);
    EXPECT_EQ(effect_find(s)->life, 60);
    ape_slots[5] = nullptr;
    tick();
    EXPECT_NE(effect_find(s), nullptr);
    tick();
    EXPECT_EQ(effect_find(s), nullptr);
}

// For this kind the model field carries the address of a start position and not a model. The
// vectors are static so that the address stays good for as long as the effects may read it.
TEST_F(EffectKinds, PoppingBitsBounceInsideAndFallOutside) {
    static vec3 inside = {2.0f, 0, 0};
    static vec3 outside = {10.5f, 0, 0};
    effect_entry d = desc(EFFECT_POP_BIT);
    d.model = &inside;
    effect_entry* in = make(d);
    d.model = &outside;
    effect_entry* out = make(d);
    f32 lowest_in = 0;
    for (s32 t = 0; t < 70; ++t) {
        tick();
        lowest_in = std::min(lowest_in, in->pos.y);
    }
    EXPECT_GE(lowest_in, -0.25f);
    // Bit 0 stays clear for the bit inside the floor, while the one outside ends with bits 0 and 1
    // both set and falls on without bouncing.
    EXPECT_EQ(in->state & 1, 0);
    EXPECT_EQ(out->state & 3, 3);
    EXPECT_LT(out->pos.y, -2.0f);
}

// Each index is either the pool's own size, the first one past its end, or negative. The last row
// differs: its index is valid but it has no model, which must end the effect just the same.
TEST_F(EffectKinds, IndicesOutsideTheirPoolsEndAtOnce) {
    struct row {
        s16 kind;
        s16 player;
    } rows[] = {{EFFECT_BANANA_PICKUP, BALL_SLOTS}, {EFFECT_BANANA_PICKUP, -1},
                {EFFECT_BANANA_FLY, CAMERA_COUNT},  {EFFECT_PRAISE_STARS, APE_SLOTS},
                {EFFECT_PRAISE_STARS, -2},          {EFFECT_POP_BIT, 0}};
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.kind << " " << r.player);
        effect_entry d = desc(r.kind);
        d.player = r.player;
        s32 s = effect_create(&d);
        tick();
        EXPECT_EQ(effect_find(s), nullptr);
    }
    // A model of radius 0 keeps the flying banana's size.
    static gcmf_model flat = {};
    camera_pool[0].tan_half_fov = 0.5f;
    effect_entry d = desc(EFFECT_BANANA_FLY);
    d.model = &flat;
    d.scale[0] = 0.75f;
    effect_entry* e = make(d);
    tick(3);
    EXPECT_EQ(e->scale[0], 0.75f);
}

} // namespace
