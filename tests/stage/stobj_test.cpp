// Stage objects: the pool and its operation table, bumpers, jamabars and the
// object collision event that brings balls to them.
#include "core/debug/debug_mode.h"
#include "core/memory/pool.h"
#include "core/mode/event.h"
#include "core/mode/mode.h"
#include "core/pad/vibration.h"
#include "stage/info.h"
#include "stage/obj_collision.h"
#include "stage/stage_coli.h"
#include "stage/stobj.h"
#include "stage/stobj_types.h"
#include "stage/world.h"
#include "world/ball_record.h"

#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace {

// Runs stage objects without a stage: each test creates them straight in the pool through make,
// then steps them with stobj_main or hands them a ball contact. Sounds go to a recorded list
// instead of being played, and gravity starts straight down. Contacts arrive in two ways: some
// tests fill a ball_contact and call the bumper's hit function directly, while others place balls
// in ball_pool and let obj_collision_main find them. Direct calls need nowball set first, because
// the hit acts on that ball as well as on the record.
class stobj_test : public testing::Test {
  protected:
    void SetUp() override {
        pool_init_all();
        debug_flags = 0;
        info = info_record{};
        stobj_type_table_reset();
        stobj_init();
        for (ball& b : ball_pool)
            b = ball{};
        global_gravity = {0, -1, 0};
        sounds.clear();
        stobj_sound_hook = [](s32 label) { sounds.push_back(label); };
        event_set_state(EVENT_STOBJ, STAT_NORMAL);
        event_set_state(EVENT_ITEM, STAT_NULL);
    }
    void TearDown() override {
        stobj_dest(0);
        stobj_sound_hook = nullptr;
        // Drops operations a test installed, even when a failed ASSERT left the test before its
        // own cleanup.
        stobj_type_table_reset();
        event_set_state(EVENT_STOBJ, STAT_NULL);
    }

    // Creation returns a serial rather than a pointer, so the new object is looked up by that
    // serial among the live slots. A negative serial means the object was refused and gives
    // nullptr.
    static stobj* make(s16 type, vec3 pos) {
        stobj t{};
        t.type = type;
        t.position = pos;
        t.home = pos;
        // The template starts zeroed, so the scale must be set or the object would have no size.
        t.scale = {1, 1, 1};
        s32 serial = stobj_create(&t);
        if (serial < 0) return nullptr;
        for (stobj& o : stobj_pool)
            if (o.serial == serial && pool_table[POOL_STOBJ].status[o.slot]) return &o;
        return nullptr;
    }

    static ball* ball_at(s32 slot, vec3 prev, vec3 pos, vec3 vel) {
        ball* b = &ball_pool[slot];
        b->status = BALL_ACTIVE;
        b->previous_position = prev;
        b->position = pos;
        b->velocity = vel;
        b->radius = 0.5f;
        b->player = s8(slot);
        return b;
    }

    static inline std::vector<s32> sounds;
};

// A type that counts its operations.
s32 inits, mains, dests;
// The offset of 1 in y lets the test tell centre from position: an object made at y = 2 must
// report its centre at 3.
void count_init(stobj* o) {
    inits++;
    o->centre_offset = {0, 1, 0};
}
void count_main(stobj* o) {
    mains++;
    o->position.x += 1;
}
void count_dest(stobj*) {
    dests++;
}

TEST_F(stobj_test, pool_creates_runs_and_removes_through_the_type_table) {
    const stobj_ops ops = {count_init, count_main, nullptr, nullptr, count_dest, nullptr};
    stobj_type_set(13, &ops);
    // The counters are globals that outlive a test, so they are cleared before the first create.
    inits = mains = dests = 0;
    stobj* o = make(13, {1, 2, 3});
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(inits, 1);
    EXPECT_EQ(o->serial, 0);
    EXPECT_FLOAT_EQ(o->centre.y, 3.0f); // the centre offset carried by the matrix
    EXPECT_FLOAT_EQ(o->prev_centre.y, 3.0f);
    EXPECT_EQ(o->collide, stobj_coli_none); // empty entry: the empty operation

    stobj_main();
    EXPECT_EQ(mains, 1);
    // One step keeps the old place before the type's main moves the object: x goes from 1 to 2,
    // and the previous values stay at 1.
    EXPECT_FLOAT_EQ(o->prev_position.x, 1.0f);
    EXPECT_FLOAT_EQ(o->position.x, 2.0f);
    EXPECT_FLOAT_EQ(o->centre.x, 2.0f);
    EXPECT_FLOAT_EQ(o->prev_centre.x, 1.0f);

    // Removal is a request made through the status; the next stobj_main runs the destroy operation
    // in place of main, so mains stays at 1, and frees the slot.
    pool_table[POOL_STOBJ].status[o->slot] = STOBJ_STATUS_REMOVE;
    stobj_main();
    EXPECT_EQ(dests, 1);
    EXPECT_EQ(mains, 1);
    EXPECT_EQ(pool_table[POOL_STOBJ].status[o->slot], 0);

    stobj_type_set(13, nullptr);
    EXPECT_EQ(stobj_type_ops[13].main, stobj_op_none);
}

TEST_F(stobj_test, full_pool_refuses_and_serials_wrap_to_zero) {
    for (s32 i = 0; i < STOBJ_MAX; i++)
        ASSERT_NE(make(13, {0, 0, 0}), nullptr);
    EXPECT_EQ(make(13, {0, 0, 0}), nullptr);
    stobj_dest(0);
    for (stobj& o : stobj_pool)
        EXPECT_EQ(o.serial, STOBJ_SERIAL_FREE);
}

TEST_F(stobj_test, random_creates_and_removals_keep_the_pool_consistent) {
    // The fixed seed repeats the same sequence on every run, so a reported step number can be
    // reproduced.
    std::mt19937 rng(28);
    std::vector<bool> live(STOBJ_MAX, false);
    for (s32 step = 0; step < 2000; step++) {
        // Two steps in three create on average, which pushes the pool toward full and exercises
        // the refusal as well as the reuse of slots.
        if (rng() % 3 != 0) {
            stobj* o = make(13, {0, 0, 0});
            s32 count = 0;
            for (bool l : live)
                count += l;
            if (count == STOBJ_MAX) {
                EXPECT_EQ(o, nullptr);
            } else {
                ASSERT_NE(o, nullptr);
                EXPECT_FALSE(live[o->slot]);
                live[o->slot] = true;
            }
        } else {
            s32 slot = s32(rng() % STOBJ_MAX);
            // Only a live slot is marked, since a remove status on a free slot would make it look
            // occupied.
            if (live[slot]) pool_table[POOL_STOBJ].status[slot] = STOBJ_STATUS_REMOVE;
            live[slot] = false;
            stobj_main();
            pool_sweep(POOL_STOBJ, EVENT_STOBJ);
        }
        for (s32 i = 0; i < STOBJ_MAX; i++) {
            u8 st = pool_table[POOL_STOBJ].status[i];
            ASSERT_EQ(st != 0, bool(live[i])) << "step " << step;
            EXPECT_EQ(stobj_pool[i].slot, i);
            if (!live[i]) {
                EXPECT_EQ(stobj_pool[i].serial, STOBJ_SERIAL_FREE);
            } else {
                EXPECT_GE(stobj_pool[i].serial, 0);
            }
        }
    }
}

TEST_F(stobj_test, bumper_throws_an_approaching_ball_back_and_pushes_a_leaving_one) {
    stobj* bumper = make(STOBJ_BUMPER, {0, 0, 0});
    ASSERT_NE(bumper, nullptr);
    EXPECT_TRUE(bumper->flags & STOBJ_FLAG_COLLIDE);
    // A hit must leave the ball just outside the bumper: both radii plus a gap of 0.01.
    f32 reach = bumper->radius + 0.5f + 0.01f;

    // Both rows end at 0.15 by different routes: the first from -0.2 + 0.3 + 0.05, the second from
    // 0.1 + 0.05 with no bounce.
    struct row {
        vec3 prev, pos, vel;
        f32 expect_vx;
    } rows[] = {
        // approaching at -0.2: j = 0.3, so +0.1, plus the constant 0.05
        {{2.0f, 0, 0}, {1.0f, 0, 0}, {-0.2f, 0, 0}, 0.15f},
        // leaving: only the constant push
        {{1.0f, 0, 0}, {1.1f, 0, 0}, {0.1f, 0, 0}, 0.15f},
    };
    for (const row& r : rows) {
        ball_contact rec{};
        rec.prev_pos = r.prev;
        rec.pos = r.pos;
        rec.vel = r.vel;
        rec.radius = 0.5f;
        nowball = &ball_pool[0];
        stobj_bumper_hit(bumper, &rec);
        EXPECT_NEAR(rec.vel.x, r.expect_vx, 1e-5f);
        EXPECT_NEAR(rec.pos.x, reach, 1e-5f);
        EXPECT_EQ(bumper->state, 1);
    }
    EXPECT_EQ(sounds, (std::vector<s32>{20497, 20497}));
    EXPECT_TRUE(ball_pool[0].flags & BALL_FLAG_IMPACT);

    // The hit pulses for eight ticks, swelling, then shrinks back to 1.
    f32 widest = 1.0f;
    // Nine steps cover the eight pulse ticks and the one that returns the state to 0. The widest
    // scale is sampled on the way, as it is already shrinking later.
    for (s32 t = 0; t < 9; t++) {
        stobj_main();
        widest = std::fmax(widest, bumper->draw_scale.x);
    }
    EXPECT_EQ(bumper->state, 0);
    EXPECT_GT(widest, 1.9f);
    for (s32 t = 0; t < 40; t++)
        stobj_main();
    EXPECT_FLOAT_EQ(bumper->draw_scale.x, 1.0f);
}

TEST_F(stobj_test, jamabar_rests_on_a_level_floor_and_slides_to_its_stop_downhill) {
    stobj* bar = make(STOBJ_JAMABAR, {0, 0, 0});
    ASSERT_NE(bar, nullptr);
    for (s32 t = 0; t < 100; t++)
        stobj_main();
    EXPECT_FLOAT_EQ(bar->offset.z, 0.0f);
    EXPECT_FLOAT_EQ(bar->position.z, 0.0f);

    // The vector keeps length 1 (0.64 + 0.36), so only the direction of gravity changes.
    global_gravity = {0, -0.8f, -0.6f}; // the bar's -z is downhill
    f32 lowest = 0.0f;
    for (s32 t = 0; t < 600; t++) {
        stobj_main();
        lowest = std::fmin(lowest, bar->offset.z);
    }
    // The lowest offset must equal the stop exactly, proving the bar never passes it, while the
    // final offset is allowed 0.05 of leftover movement.
    EXPECT_FLOAT_EQ(lowest, -2.5f);
    EXPECT_NEAR(bar->offset.z, -2.5f, 0.05f);
    EXPECT_NEAR(bar->position.z, bar->offset.z, 1e-5f);

    // Turned half round, the same tilt takes it back to its home stop.
    bar->rot[1] = s16(0x8000);
    // A yaw of 0x8000 is half of the 65536-unit turn, so the bar's own -z now points uphill and it
    // slides back toward offset 0.
    for (s32 t = 0; t < 600; t++)
        stobj_main();
    EXPECT_NEAR(bar->offset.z, 0.0f, 0.05f);
}

TEST_F(stobj_test, object_collision_brings_each_ball_to_the_bumper_unless_info_holds_the_balls) {
    stobj* bumper = make(STOBJ_BUMPER, {0, 0, 0});
    ASSERT_NE(bumper, nullptr);
    event_set_state(EVENT_OBJ_COLLISION, STAT_NORMAL);
    ball* b = ball_at(0, {2, 0, 0}, {1.2f, 0, 0}, {-0.2f, 0, 0});
    ball* far = ball_at(1, {9, 0, 0}, {8, 0, 0}, {-0.2f, 0, 0});
    // Same motion as ball 0, so the parked status alone explains why its velocity stays unchanged.
    ball* parked = ball_at(2, {2, 0, 0}, {1.2f, 0, 0}, {-0.2f, 0, 0});
    parked->status = BALL_PARKED;
    ball* saved = &ball_pool[5];
    // Points at a slot none of the three balls uses, so the check below shows that the collision
    // pass restores nowball after visiting the balls.
    nowball = saved;
    obj_collision_main();
    EXPECT_EQ(nowball, saved);
    EXPECT_GT(b->velocity.x, 0.0f);
    EXPECT_FLOAT_EQ(far->velocity.x, -0.2f);
    EXPECT_FLOAT_EQ(parked->velocity.x, -0.2f);

    info.flags |= 0x10;
    // The first pass left the state at 1 and moved the ball, so both are set again; otherwise the
    // checks below could pass on old results.
    bumper->state = 0;
    b = ball_at(0, {2, 0, 0}, {1.2f, 0, 0}, {-0.2f, 0, 0});
    obj_collision_main();
    EXPECT_EQ(bumper->state, 1); // the bumper still felt it
    EXPECT_FLOAT_EQ(b->velocity.x, -0.2f);
    EXPECT_FLOAT_EQ(b->position.x, 1.2f);
}

} // namespace

// A bumper shakes the hitting player's pad only when the player left its
// vibration on in the options: with the pad's bit off in the mask the
// motors stay still, with it on the rumble starts.
TEST_F(stobj_test, a_bumper_rumbles_only_a_pad_whose_vibration_is_on) {
    stobj* bumper = make(STOBJ_BUMPER, {0, 0, 0});
    ASSERT_NE(bumper, nullptr);
    event_set_state(EVENT_VIBRATION, STAT_NORMAL);
    // The mask and the main mode are globals the fixture does not restore, so they are saved here
    // and put back at the end. The checks in between are EXPECTs, which let a failing run still
    // reach that cleanup.
    const u8 kept = vibration_get_mask();
    const s32 kept_mode = main_mode;
    main_mode = MD_GAME; // the title holds every rumble back
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on);
        vibration_init();
        // 0xE is binary 1110, with bit 0 clear for player 0's pad and the other three set; 0x1 is
        // the exact opposite. A mix-up of pads would therefore fail in both passes.
        vibration_set_mask(on ? 0x1 : 0xE); // every other pad on
        ball_pool[0] = ball{};
        ball_pool[0].player = 0;
        ball_contact rec{};
        rec.prev_pos = {2.0f, 0, 0};
        rec.pos = {1.0f, 0, 0};
        rec.vel = {-0.2f, 0, 0};
        rec.radius = 0.5f;
        nowball = &ball_pool[0];
        stobj_bumper_hit(bumper, &rec);
        vibration_main();
        // The rumble in progress (what keeps the motors on) and its length.
        EXPECT_EQ(vibration_state[0].type, on ? VIBRATION_RUMBLE : VIBRATION_NONE);
        EXPECT_EQ(vibration_state[0].ticks, on ? 29 : 0);
        // Ends the rumble inside the loop, so each pass starts from its own init.
        vibration_dest();
    }
    vibration_set_mask(kept);
    main_mode = kept_mode;
    event_set_state(EVENT_VIBRATION, STAT_NULL);
}
