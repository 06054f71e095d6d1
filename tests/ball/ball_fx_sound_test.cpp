// The second pass's services: sparks and landing dust as effects,
// the sparkle trail, size changes, the heading, and the ball's sounds as the
// sound layer receives them.
#include "ball/ape.h"
#include "ball/ball.h"
#include "ball/ball_effect.h"
#include "core/debug/debug_mode.h"
#include "core/mode/mode.h"
#include "core/os/frame_clock.h"
#include "core/os/game_rand.h"
#include "sound/sound.h"
#include "sound/sound_request.h"
#include "stage/info.h"
#include "stage/stage_coli.h"
#include "stage/stage_event.h"
#include "world/ball_record.h"

#include "support/effect_walk.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// km/h to units per tick at 50 ticks a second.
constexpr f32 KMH = 1000.0f / (60.0f * 60.0f * 50.0f);

// Fixture for one ball in pool slot 0, with its shared globals put back to known values around
// each test. Most tests skip the physics step: they set flags, velocity or impact speed by hand,
// call one effect or sound function, then count what reached the effect list or the sound request
// log. Because nearly everything here is global, a test that adds a new input must also reset it
// in SetUp or TearDown.
class ball_services_test : public testing::Test {
  protected:
    void SetUp() override {
        tick_rate = 50;
        mode = {};
        // Tests that listen for landing, rolling or voice sounds switch to another kind
        // themselves.
        mode.game_kind = 10;
        debug_flags = 0;
        sub_mode = 0;
        info = {};
        stage_state = {};
        // Well past tick 240, the point up to which the normal game keeps its voices quiet.
        stage_state.frame = 1000;
        ball_init();
        ball_create(0, 0, 255, 255, 1, nullptr);
        b = &ball_pool[0];
        nowball = b;
        effect_walk_reset();
        // Cleared after the ball is created, so nothing filed during set-up gets into a test's
        // counts.
        sound_req_log_clear();
        // The counters outlive a test, and the teetering test relies on its first call being count
        // 1.
        for (s32& c : ball_voice_counter)
            c = 0;
        // Dust, sparks and voices draw from the game's generator: each test
        // starts it where a fresh process does.
        game_srand(1);
    }
    void TearDown() override {
        // Several tests point this at an ape on their own stack, which is gone by the time
        // TearDown runs, so the pointer must be dropped before ball_dest sees the ball.
        b->ape_ptr = nullptr;
        ball_dest(0);
        mode = {};
        stage_state = {};
        game_tick_counter = 0;
    }
    // Rests the ball on a level floor at y = 0: the centre is one radius (0.5) up and the surface
    // lies straight down. The flags are replaced, not added to, so landing classes or size flags
    // from an earlier row are lost.
    void on_floor(vec3 velocity) {
        b->flags = BALL_FLAG_TOUCHING;
        b->position = {0, 0.5f, 0};
        b->surface_direction = {0, -1, 0};
        b->velocity = velocity;
    }
    ball* b = nullptr;
};

TEST_F(ball_services_test, SparksNeedContactAndSpeed) {
    // The counts agree with five sparks per unit of speed, rounded down: 0.35 x 5 = 1.75 gives 1,
    // and 0.5 x 5 = 2.5 gives 2. By that rule 0.3 would also give 1, so its zero pins a separate
    // minimum speed between 0.3 and 0.35.
    struct row {
        bool touching;
        f32 speed;
        s32 sparks;
    } rows[] = {
        {false, 1.0f, 0}, {true, 0.3f, 0}, {true, 0.35f, 1}, {true, 0.5f, 2}, {true, 1.0f, 5}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.speed);
        effect_walk_reset();
        on_floor({r.speed, 0, 0});
        if (!r.touching) b->flags = 0;
        ball_fx_sparks(b);
        EXPECT_EQ(effect_walk_count(), r.sparks);
        // The same number with and without the kind filter means that no other effect was spawned.
        EXPECT_EQ(effect_walk_count(EFFECT_SPARK), r.sparks);
        for (const effect_entry* e : effect_walk()) {
            // At the contact point, thrown along with the ball (0.85 of its
            // velocity, plus a kick no larger than 0.1 x 5 x speed x 1.75).
            EXPECT_FLOAT_EQ(e->pos.y, 0.0f);
            EXPECT_EQ(e->player, 0);
            // At speed 1 the kick is at most 0.5 x 1.75 = 0.875, so the x velocity lies between
            // -0.025 and 1.725.
            EXPECT_NEAR(e->vel.x, 0.85f * r.speed, 0.5f * r.speed * 1.75f + 1e-6f);
        }
    }
}

TEST_F(ball_services_test, LandingDustCountsFollowTheImpact) {
    // Impact speeds are negative going into the floor. Both counts reach 16 at -0.528 and are
    // still 16 at -2.0, which pins the cap. The -0.06 row keeps dust and sparks apart: a weak
    // landing gives one star but two sparks.
    struct row {
        f32 impact;
        s32 dust, sparks;
    } rows[] = {{-0.2f, 6, 6}, {-0.06f, 1, 2}, {-0.528f, 16, 16}, {-2.0f, 16, 16}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.impact);
        effect_walk_reset();
        on_floor({0.1f, 0, 0});
        b->impact_speed = r.impact;
        ball_fx_landing(b);
        EXPECT_EQ(effect_walk_count(EFFECT_IMPACT_RING), 1);
        EXPECT_EQ(effect_walk_count(EFFECT_STAR), r.dust);
        EXPECT_EQ(effect_walk_count(EFFECT_SPARK), r.sparks);
        // The ring has to head the list, ahead of the stars and sparks of the same landing.
        const effect_entry* ring = effect_walk()[0];
        EXPECT_EQ(ring->kind, EFFECT_IMPACT_RING);
        // The ring keeps the impact with its sign, -0.2 and not 0.2.
        EXPECT_FLOAT_EQ(effect_work_of(ring).last, r.impact);
        EXPECT_FLOAT_EQ(effect_work_of(ring).a.y, 1.0f);
        // Sparks leave the floor upward; dust rises at least 0.015 x spread
        // along the normal against a sideways scatter of up to 0.025 x spread
        // per axis, so it may sink a little but never more.
        const f32 spread = 1.0f + std::fabs(r.impact / 0.33f);
        for (const effect_entry* e : effect_walk()) {
            if (e->kind == EFFECT_SPARK) {
                EXPECT_GT(e->vel.y, 0.0f);
            } else if (e->kind == EFFECT_STAR) {
                // 0.015 up less 0.025 of scatter leaves -0.01 x spread. For an impact of -0.2 the
                // spread is about 1.61, so a star may sink at about 0.016 a tick.
                EXPECT_GE(e->vel.y, -0.01f * spread - 1e-6f);
            }
        }
    }
}

TEST_F(ball_services_test, TrailTicksByGameKindAndRise) {
    // In kind 0 the trail comes on every second physics tick, in kind 1 on every fourth; rising
    // doubles the rate in both. Eight ticks hold whole cycles of each, so the counts are exact.
    struct row {
        s32 kind;
        bool rising;
        s32 ticks; // of physics ticks 0..7, how many leave a trail
    } rows[] = {{0, false, 4}, {0, true, 8}, {1, false, 2}, {1, true, 4}};
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.kind << " " << r.rising);
        mode.game_kind = r.kind;
        effect_walk_reset();
        b->flags = BALL_FLAG_SPARKLE | (r.rising ? BALL_FLAG_REVERSE_GRAVITY : 0);
        for (s32 t = 0; t < 8; ++t) {
            b->physics_ticks = t;
            ball_fx_trail();
        }
        EXPECT_EQ(effect_walk_count(EFFECT_TWINKLE), r.ticks);
    }
    effect_walk_reset();
    // BALL_FLAG_NO_SPARKS wins over the sparkle flag. The second call, with no flags at all, shows
    // that the trail needs the sparkle flag in the first place.
    b->flags = BALL_FLAG_SPARKLE | BALL_FLAG_NO_SPARKS;
    b->physics_ticks = 1;
    ball_fx_trail();
    b->flags = 0;
    ball_fx_trail();
    EXPECT_EQ(effect_walk_count(), 0);
}

// Growing closes 0.3 of the gap to 1.0, twice the base radius, on each call: 0.5, 0.65, 0.755. The
// call that takes the timer to -1 clears the flag and already moves back 0.2 of the way to 0.5,
// giving 0.704. Scale is always checked as radius over base radius, here 1.408.
TEST_F(ball_services_test, SizeChangesEaseAndReturn) {
    b->flags |= BALL_FLAG_GROWING;
    b->size_timer = 2;
    ball_size_update(b); // timer 1
    EXPECT_FLOAT_EQ(b->radius, 0.5f + 0.3f * 0.5f);
    ball_size_update(b); // timer 0
    ball_size_update(b); // timer -1: done, and back by 0.2 of the way
    EXPECT_EQ(b->flags & (BALL_FLAG_GROWING | BALL_FLAG_SHRINKING), 0u);
    f32 r2 = 0.5f + 0.3f * 0.5f;
    r2 += 0.3f * (1.0f - r2);
    f32 want = r2 + 0.2f * (0.5f - r2);
    EXPECT_FLOAT_EQ(b->radius, want);
    EXPECT_FLOAT_EQ(b->scale, want / 0.5f);
    b->flags |= BALL_FLAG_SHRINKING;
    // Longer than the 60 calls below, so the ball is still shrinking at the end and has settled at
    // half its base radius instead of easing back.
    b->size_timer = 100;
    for (s32 i = 0; i < 60; ++i)
        ball_size_update(b);
    EXPECT_NEAR(b->radius, 0.25f, 1e-4f);
    EXPECT_NEAR(b->scale, 0.5f, 1e-3f);
}

TEST_F(ball_services_test, HeadingBlendsFacingTowardTravelWithSpeed) {
    ape a{};
    a.facing = {0, 0, 0, 1}; // forward (0, 0, -1)
    b->ape_ptr = &a;
    // Angles are 65536 to the turn, so -0x4000 is the full quarter turn from -z to +x. Up to
    // 0.2315 the ape's facing alone counts, at 0.5 travel alone; -8083 at 0.3 is about 0.49 of the
    // quarter turn. The tolerance of 40 is roughly a fifth of a degree.
    struct row {
        f32 speed;
        s32 want; // heading for travel along +x
    } rows[] = {{0.1f, 0}, {0.23148148f, 0}, {0.3f, -8083}, {0.5f, -0x4000}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.speed);
        b->velocity = {r.speed, 0, 0};
        ball_update_heading(b);
        EXPECT_NEAR(b->heading, r.want, 40);
    }
    // Without an ape the heading goes to 0, although the ball still moves along +x and held
    // -0x4000 from the last row.
    b->ape_ptr = nullptr;
    ball_update_heading(b);
    EXPECT_EQ(b->heading, 0);
}

// --- Sounds --------------------------------------------------------------------------

TEST_F(ball_services_test, LandingSoundsByImpactSpeed) {
    mode.game_kind = 0;
    // Each class is one bit of the ball's flags. The last row sets two at once: bit 29 wins over
    // bit 31, so one landing makes one thump.
    struct row {
        u64 classes;
        s32 label;
    } rows[] = {{1ull << 27, 105}, {1ull << 28, 47}, {1ull << 29, 20},
                {1ull << 30, 19},  {1ull << 31, 18}, {(1ull << 29) | (1ull << 31), 20}};
    for (const row& r : rows) {
        sound_req_log_clear();
        b->flags = r.classes;
        ball_sound_update(b);
        EXPECT_EQ(sound_req_log_count(SOUND_REQ_ID, u32(r.label)), 1) << r.label;
    }
}

TEST_F(ball_services_test, LandingOnAStageGivesTheClassSound) {
    // The physics step classes the landing, the sound pass turns it into a
    // thump: -0.12 after the first 240 ticks is class 30, sound 19.
    mode.game_kind = 0;
    b->flags = BALL_FLAG_TOUCHING;
    b->impact_speed = -0.12f;
    ball_contact c{};
    c.flags = 1;
    c.impact_speed = -0.12f;
    c.contact_normal = {0, 1, 0};
    b->flags &= ~BALL_FLAG_LANDING_CLASS;
    // Leaves the class as a bit in the ball's flags, which is where ball_sound_update looks for
    // it, so it has to run first.
    ball_impact_flags(b, &c);
    ASSERT_TRUE(b->flags & (1ull << 30));
    ball_sound_update(b);
    EXPECT_EQ(sound_req_log_count(SOUND_REQ_ID, 19), 1);
}

TEST_F(ball_services_test, RollingSoundLevelAndLoudness) {
    mode.game_kind = 0;
    // The levels fit 1.5 per km/h above 10, rounded down and capped at 127: 20.1 gives 15.15, so
    // 15, and 12.1 gives 3.15, so 3. The extra 0.1 keeps float rounding from dropping a value
    // under a whole number. Loudness has already reached 68 at 20.1 and is no higher at 200.
    struct row {
        f32 kmh;
        bool touching;
        s32 level, loud;
    } rows[] = {{0, true, 0, 0},      {9.0f, true, 0, 0},      {20.1f, true, 15, 68},
                {12.1f, true, 3, 26}, {200.0f, true, 127, 68}, {40.0f, false, 0, 0}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.kmh);
        sound_req_log_clear();
        // A moving ball files its request only on such ticks; on another tick the rolling rows
        // would log nothing.
        game_tick_counter = 16; // a multiple of 8
        on_floor({r.kmh * KMH, 0, 0});
        if (!r.touching) b->flags = 0;
        ball_sound_update(b);
        // Silent rows must file a request too, with level 0, so that a sound already running is
        // turned down. The assert also guards the read of entry 0.
        ASSERT_EQ(sound_req_record.count, 1);
        const sound_req_entry* e = sound_req_log_at(0);
        EXPECT_EQ(e->kind, SOUND_REQ_ICS);
        EXPECT_EQ(e->word, 0u); // player slot 0
        EXPECT_EQ(e->input, r.level);
        EXPECT_EQ(e->volume, r.loud);
    }
}

TEST_F(ball_services_test, RollingSoundRefreshesEveryEighthTickStillEveryTick) {
    mode.game_kind = 0;
    // A second ball at rest, updated while the first one stays current, so both the refresh rate
    // and the player slot can be told apart by ball.
    ball_create(2, 0, 255, 255, 1, nullptr);
    ball* still = &ball_pool[2];
    still->flags = BALL_FLAG_TOUCHING;
    on_floor({30.1f * KMH, 0, 0});
    for (u32 t = 0; t < 24; ++t) {
        game_tick_counter = t;
        ball_sound_update(b);
        ball_sound_update(still);
    }
    s32 rolling = 0, quiet = 0;
    for (s32 i = 0; i < sound_req_record.count; ++i) {
        const sound_req_entry* e = sound_req_log_at(i);
        ASSERT_EQ(e->kind, SOUND_REQ_ICS);
        // Filed under the ball's own player whatever the current ball was.
        EXPECT_EQ(e->player, s8(e->word));
        if (e->word == 0) {
            ++rolling;
            EXPECT_EQ(e->input, 30);
        } else {
            EXPECT_EQ(e->word, 2u);
            EXPECT_EQ(e->input, 0);
            ++quiet;
        }
    }
    // The moving ball files at ticks 0, 8 and 16; the still one on all 24.
    EXPECT_EQ(rolling, 3);
    EXPECT_EQ(quiet, 24);
}

TEST_F(ball_services_test, NoRollingSoundInTheKindsThatHaveTheirOwn) {
    for (s32 kind : {3, 7, 13}) {
        mode.game_kind = kind;
        sound_req_log_clear();
        on_floor({30.0f * KMH, 0, 0});
        // Tick 0 is a refresh tick and the ball is fast and touching, so the game kind alone
        // accounts for the silence.
        game_tick_counter = 0;
        ball_sound_update(b);
        EXPECT_EQ(sound_req_log_count(SOUND_REQ_ICS, 0), 0) << kind;
    }
}

TEST_F(ball_services_test, VoicesWhileTeeteringEveryThirtyTicks) {
    ape a{};
    a.current_set = 0;
    a.current_motion = BALL_APE_MOTION_EDGE;
    b->ape_ptr = &a;
    mode.game_kind = 0;
    // Which voice is spoken is drawn at random, so requests are matched against the whole label
    // table, not one label. sound_req_label strips the volume bits from the word first.
    auto voices = [] {
        s32 n = 0;
        for (s32 i = 0; i < sound_req_record.count; ++i) {
            const sound_req_entry* e = sound_req_log_at(i);
            if (e->kind != SOUND_REQ_ID) continue;
            bool found = false;
            for (s32 l : ball_voice_labels)
                found |= sound_req_label(e->word) == u32(l);
            n += found;
        }
        return n;
    };
    for (s32 t = 0; t < 61; ++t)
        ball_sound_update(b);
    EXPECT_EQ(voices(), 3); // counts 1, 31 and 61

    // The fight: none in the first 120 physics ticks.
    mode.game_kind = 4;
    sound_req_log_clear();
    // With the counter at 0 the next allowed call would speak at once, and 40 calls span more than
    // one 30-tick cycle, so silence here comes from the physics tick limit.
    ball_voice_counter[0] = 0;
    b->physics_ticks = 120;
    for (s32 t = 0; t < 40; ++t)
        ball_sound_update(b);
    EXPECT_EQ(voices(), 0);
    b->physics_ticks = 121;
    ball_sound_update(b);
    // The voice comes on the very first allowed call, so the silent calls did not advance the
    // counter: otherwise this would be count 41, which is not a speaking one.
    EXPECT_EQ(voices(), 1);

    // Before the stage clock passes 240 the normal game keeps quiet.
    mode.game_kind = 0;
    sound_req_log_clear();
    ball_voice_counter[0] = 0;
    stage_state.frame = 100;
    for (s32 t = 0; t < 40; ++t)
        ball_sound_update(b);
    EXPECT_EQ(voices(), 0);
}

TEST_F(ball_services_test, FightHitSoundBySpeed) {
    ape a{};
    a.game_state = 4;
    a.current_motion = -1;
    b->ape_ptr = &a;
    mode.game_kind = 4;
    // Three bands: below 20 km/h is sound 23, from 20 up to 35 is 24, and from 35 on is 26.
    struct row {
        f32 kmh;
        s32 label;
    } rows[] = {{10, 23}, {20, 24}, {34.9f, 24}, {35, 26}, {80, 26}};
    for (const row& r : rows) {
        sound_req_log_clear();
        // The factor lifts 20 and 35 just over their limits whatever the float rounding does,
        // while 34.9 becomes about 34.903 and stays in the middle band.
        ball_fight_speed[0] = r.kmh * KMH * 1.0001f;
        ball_sound_update(b);
        EXPECT_EQ(sound_req_log_count(SOUND_REQ_ID, u32(r.label)), 1) << r.kmh;
    }
    b->mode = 6;
    sound_req_log_clear();
    ball_sound_update(b);
    EXPECT_EQ(sound_req_log_count(SOUND_REQ_ID, 23) + sound_req_log_count(SOUND_REQ_ID, 24) +
                  sound_req_log_count(SOUND_REQ_ID, 26),
              0);
}

TEST_F(ball_services_test, LandingSoundsAreFiledUnderTheBallsPlayer) {
    mode.game_kind = 0;
    ball_create(3, 0, 255, 255, 1, nullptr);
    ball* other = &ball_pool[3];
    other->flags = 1ull << 29;
    // Requests are normally filed under the current ball's player, so the update has to make its
    // own ball current for the request and restore this one afterwards.
    nowball = b; // another ball is current
    ball_sound_update(other);
    ASSERT_EQ(sound_req_log_count(SOUND_REQ_ID, 20), 1);
    const sound_req_entry* e = sound_req_log_at(0);
    EXPECT_EQ(e->player, 3);
    EXPECT_EQ(nowball, b); // and the current ball is given back
}

TEST_F(ball_services_test, BallModeSoundsReachTheSoundLayer) {
    b->lives = 1;
    // The change of mode is only requested here; ball_main carries it out and files both sounds in
    // the same call.
    b->pending_mode = 19;
    ball_main();
    EXPECT_EQ(sound_req_log_count(SOUND_REQ_ID, 81), 1);
    EXPECT_EQ(sound_req_log_count(SOUND_REQ_ID, 21), 1);
}

// The slot a request is filed under: an explicit player once, then the
// current ball's player, and slot 0 with no current ball.
TEST(sound_request_record, PlayerSlotSelection) {
    // No fixture cleans up here, so the globals this test changes are saved and put back by hand.
    ball* keep = nowball;
    const s8 keep_player = ball_pool[5].player;
    sound_req_log_clear();
    ball_pool[5].player = 5;
    nowball = &ball_pool[5];
    // Good for one request: sound 30 takes slot 2 and resets it to -1, so sound 31 falls back to
    // the current ball's slot 5.
    sound_req_player = 2;
    SoundReqID(30);
    SoundReqID(31);
    nowball = nullptr;
    SoundReqID(32);
    SoundIcsReq(6, 10, 20);
    sound_req_player = 6;
    SoundIcsReq(6, 10, 20);
    // Music belongs to no player and is filed under -1, even though a sound effect would get slot
    // 0 with no current ball.
    bgm_crossfade_default(49, 30, 100);
    const s8 want[] = {2, 5, 0, 0, 6, -1};
    ASSERT_EQ(sound_req_record.count, 6);
    for (s32 i = 0; i < 6; ++i)
        EXPECT_EQ(sound_req_log_at(i)->player, want[i]) << i;
    EXPECT_EQ(sound_req_player, -1);
    nowball = keep;
    ball_pool[5].player = keep_player;
}

TEST(sound_request_record, KeepsTheNewestAndCountsTheDropped) {
    sound_req_log_clear();
    // Ten more than the log holds, so words 0 to 9 fall out and entry 0 is word 10. The mask keeps
    // each word within the 11 label bits, clear of the volume.
    for (u32 i = 0; i < u32(SOUND_REQ_LOG_SIZE) + 10; ++i)
        SoundReqID(i & 0x7FF);
    EXPECT_EQ(sound_req_record.count, SOUND_REQ_LOG_SIZE);
    EXPECT_EQ(sound_req_record.dropped, 10u);
    EXPECT_EQ(sound_req_log_at(0)->word, 10u);
    EXPECT_EQ(sound_req_log_at(SOUND_REQ_LOG_SIZE - 1)->word, u32(SOUND_REQ_LOG_SIZE) + 9);
    // An index equal to the count gives null, not an old entry.
    EXPECT_EQ(sound_req_log_at(SOUND_REQ_LOG_SIZE), nullptr);
    // The word goes on the record whole, volume bits and all, whether the
    // request was taken or not (the cue is full by now).
    SoundReqID(sound_req_with_volume(82, 5));
    // The volume sits above the 11 label bits: 5 x 2048 + 82 = 10322.
    EXPECT_EQ(sound_req_log_at(SOUND_REQ_LOG_SIZE - 1)->word, 10322u);
    EXPECT_EQ(sound_req_with_volume(82, 5), 10322u);
    // The loop filled the cue as well as the log, so both are reset for the tests that follow.
    sound_req_log_clear();
    SoundEffectInit();
}

} // namespace
