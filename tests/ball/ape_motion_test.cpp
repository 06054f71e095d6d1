// Motion requests and the per-tick update, and the reaction states that
// choose motions from what the ball does. The demo disc's common list
// (motions 0-9, see tools/motion/ape_demo.cpp) grades rolling (motion 2) by
// 4 km/h a node and teetering (motion 4) by 10 km/h.
#include "ball/ape_fixture.h"
#include "ball/commend.h"
#include "core/os/frame_clock.h"
#include "game/hooks_ball.h"
#include "motion/ape_demo.h"
#include "sound/sound_request.h"
#include "world/camera_record.h"

#include <vector>

namespace {

class ApeMotion : public ApeTest {
  protected:
    void SetUp() override {
        ApeTest::SetUp();
        a = ape_create(0, 1, 1);
        a->player = 0;
        ball_pool[0].status = BALL_ACTIVE;
        ball_pool[0].ape_ptr = a;
        ape_update(a); // the first motion: common 0, node 0
    }
    // One tick of the controller: the reaction, then the update.
    void tick() {
        ape_rc_exec(a);
        ape_update(a);
    }
    ape* a = nullptr;
};

TEST_F(ApeMotion, RequestsOutsideTheListsFallBackToTheCommonReaction) {
    struct row {
        bool force;
        s32 set, motion, node;
        s32 want_set, want_motion, want_node;
    };
    const row rows[] = {{false, 0, 999, 0, 0, 7, 2},   {false, 0, 1, 99, 0, 7, 4},
                        {true, 0, 1, 99, 0, 7, 2},     {false, 0, -1, 0, 0, 7, 2},
                        {false, 1, 50, 0, 0, 7, 2},    {false, 1, 2, 5, 0, 7, 2},
                        {false, 1, 2, 1, 1, 102, 1},   {false, 0, 2, 11, 0, 2, 11},
                        {false, 24, 0, 1, 24, 100, 1}, {true, 1, 0, 1, 1, 100, 1}};
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.set << "," << r.motion << "," << r.node);
        if (r.force) {
            ape_set_motion_force(a, r.set, r.motion, r.node);
        } else {
            ape_set_motion(a, r.set, r.motion, r.node);
        }
        EXPECT_EQ(a->request_set, r.want_set);
        EXPECT_EQ(a->request_motion, r.want_motion);
        EXPECT_EQ(a->request_node, r.want_node);
    }
    ape_set_motion(a, 1, 2, 1);
    ape_update(a);
    EXPECT_TRUE(ape_is_motion(a, 1, 2));
    EXPECT_TRUE(ape_is_node(a, 0, 1));
    EXPECT_STREQ(ape_motion_set_name(a), "main");
    EXPECT_STREQ(ape_motion_category_name(a), "continue");
    EXPECT_STREQ(ape_motion_status_name(a), "continue1");
}

TEST_F(ApeMotion, TheFirstMotionStartsWithoutABlendAndLaterRequestsWaitForTheBlend) {
    ape* b = ape_create(0, 1, 1);
    ape_set_motion(b, 0, 1, 2);
    ape_update(b);
    EXPECT_EQ(b->current_motion, 1);
    EXPECT_EQ(b->current_node, 2);
    EXPECT_EQ(b->body->blend_length, 0.0f);

    ape_set_motion(b, 0, 2, 3);
    ape_update(b);
    ASSERT_EQ(b->current_motion, 2);
    ASSERT_GT(b->body->blend_length, 0.0f);
    ASSERT_FALSE(ape_motion_done(b));
    // Held while the blend runs...
    ape_set_motion(b, 0, 5, 0);
    s32 waited = 0;
    while (b->current_motion != 5 && waited < 100) {
        ape_update(b);
        ++waited;
        if (b->current_motion != 5) {
            EXPECT_LE(b->body->blend_elapsed, b->body->blend_length);
        }
    }
    EXPECT_EQ(b->current_motion, 5);
    EXPECT_GT(waited, 1);
    // ...unless a blend length comes with it.
    ape_set_motion(b, 0, 6, 0);
    b->request_blend = 0.0f;
    ape_update(b);
    EXPECT_EQ(b->current_motion, 6);
    // Requesting what plays changes nothing.
    f32 frame = ape_motion_frame(b);
    ape_set_motion(b, 0, 6, 0);
    ape_update(b);
    EXPECT_GT(ape_motion_frame(b), frame);
}

TEST_F(ApeMotion, TheRateIsScaledForTheTickRateOnBodyAndHandsButNotTheFace) {
    ASSERT_EQ(tick_rate, 50);
    f32 face_rate = a->face->rate;
    ape_set_motion_rate(a, 1.0f);
    EXPECT_FLOAT_EQ(a->body->rate, 1.2f);
    EXPECT_FLOAT_EQ(a->hand_l->rate, 1.2f);
    EXPECT_FLOAT_EQ(a->hand_r->rate, 1.2f);
    EXPECT_EQ(a->face->rate, face_rate);
}

TEST_F(ApeMotion, JointQueriesStayInsideThePoses) {
    EXPECT_EQ(ape_get_joint_matrix(a, 14), &a->face->joints[0].world);
    EXPECT_EQ(ape_get_joint_matrix(a, 2), &a->body->joints[2].world);
    EXPECT_EQ(ape_get_joint_matrix(a, 99), &a->body->joints[a->body->joint_count - 1].world);
    EXPECT_EQ(ape_get_joint_matrix(a, -5), &a->body->joints[0].world);
    EXPECT_EQ(ape_joint8_matrix(a), &a->body->joints[8].world);
    EXPECT_GT(ape_node_clip_length(a, false, 1, 0), 0.0f); // "stand", 60 frames
    EXPECT_EQ(ape_node_clip_length(a, false, 1, 0), 60.0f);
    EXPECT_EQ(ape_node_clip_length(a, true, 50, 0), 0.0f);
}

// The rolling reaction chooses its motion from the ball's speed and state.
TEST_F(ApeMotion, RollingChoosesTheMotionFromTheBallsSpeedAndState) {
    const f32 k = 3.6f * 50.0f; // km/h per unit a tick
    struct row {
        const char* what;
        bool ground;
        f32 ground_y; // relative to the ball
        f32 kmh;      // along x
        f32 vy;       // vertical, units a tick
        bool edges;   // probe the edges (no stage: every probe finds nothing)
        s32 motion, node;
    };
    const row rows[] = {
        {"standing on ground", true, -0.5f, 0, 0, false, 2, 0},
        {"just at a threshold", true, -0.5f, 4, 0, false, 2, 0},
        {"past node 1", true, -0.5f, 5, 0, false, 2, 1},
        {"between 7 and 8", true, -0.5f, 30, 0, false, 2, 7},
        {"faster than every node", true, -0.5f, 1000, 0, false, 2, 11},
        {"ground far below", true, -10.5f, 30, 0, false, 9, 0},
        {"falling fast", false, 0, 0, -36.0f / k, false, 5, 0},
        {"falling at exactly 35", false, 0, 0, -35.0f / k, false, 2, 8}, // |v| is 35 km/h
        {"edge ahead, slow", true, -0.5f, 5, 0, true, 4, 0},
        {"edge ahead, middling", true, -0.5f, 15, 0, true, 4, 1},
        {"edge ahead, fast", true, -0.5f, 25, 0, true, 4, 2},
    };
    ball& b = ball_pool[0];
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        b.ground_probe.flags = r.ground;
        b.ground_probe.point = {0, r.ground_y, 0};
        b.position = {0, 0, 0};
        b.velocity = {r.kmh / k, r.vy, 0};
        b.bottom_offset = {0.01f, 0, 0}; // moving: no settling into RC_SUSPEND
        b.impact_speed = 0;
        a->flags = r.edges ? 0u : u32(APE_FLAG_NO_EDGE_PROBE);
        ape_rc_set_param(a, RC_MOVE, 0);
        ape_rc_exec(a);
        EXPECT_EQ(a->rc.state, RC_MOVE);
        EXPECT_EQ(a->request_motion, r.motion);
        EXPECT_EQ(a->request_node, r.node);
        EXPECT_EQ((a->flags & APE_FLAG_FALLING) != 0, r.motion == 5);
    }
    // An edge offers a look target one below the ball.
    EXPECT_EQ(b.look_kind, 3);
    EXPECT_FLOAT_EQ(b.look_point.y, -1.0f);
    // A ball at rest for two ticks settles.
    b.bottom_offset = {0, 0, 0};
    b.bottom_offset_length = 0;
    a->flags = APE_FLAG_NO_EDGE_PROBE;
    ape_rc_exec(a);
    EXPECT_EQ(a->rc.state, RC_SUSPEND);
}

// The voices of the reactions reach the sound requests as the game installs
// them: the label, the variant named (or the current ball's character) and
// the player slot, read back from the request record and the trace.
struct voice_heard {
    u32 label;
    s32 variant;
    s32 player;
};
std::vector<voice_heard> voices_heard;

void listen_to_voices() {
    ape_voice_hook = hooks_ball_ape_voice;
    sound_req_log_clear();
    voices_heard.clear();
    sound_trace_request_hook = [](u32 label, s32 variant, s32 player) {
        voices_heard.push_back({label, variant, player});
    };
}

void stop_listening() {
    ape_voice_hook = nullptr;
    sound_trace_request_hook = nullptr;
    sound_req_log_clear();
}

TEST_F(ApeMotion, LandingsPlayAVoiceAndALandingMotionByStrength) {
    struct row {
        f32 impact;
        s32 label; // 0: none
        s32 node;
    };
    const row rows[] = {{-0.099f, 0, 0}, {-0.12f, 23, 0}, {-0.15f, 24, 1}, {-0.2f, 26, 2}};
    // The ape rides the ball of player 2.
    a->player = 2;
    ball& b = ball_pool[2];
    b.status = BALL_ACTIVE;
    b.player = 2;
    b.ape_ptr = a;
    listen_to_voices();
    for (const row& r : rows) {
        SCOPED_TRACE(r.impact);
        sound_req_log_clear();
        voices_heard.clear();
        b.impact_speed = r.impact;
        b.bottom_offset = {0, 0, 0};
        a->request_motion = 0;
        a->request_node = 0;
        ape_rc_set_param(a, RC_SUSPEND, 0);
        a->rc.step = 7;
        ape_rc_exec(a);
        if (!r.label) {
            EXPECT_EQ(sound_req_record.count, 0);
            EXPECT_EQ(a->rc.state, RC_SUSPEND);
            continue;
        }
        ASSERT_EQ(sound_req_record.count, 1);
        const sound_req_entry* e = sound_req_log_at(0);
        EXPECT_EQ(e->kind, SOUND_REQ_ID);
        EXPECT_EQ(sound_req_label(e->word), u32(r.label));
        EXPECT_EQ(e->player, 2);
        ASSERT_EQ(voices_heard.size(), 1u);
        EXPECT_EQ(voices_heard[0].variant, -1); // the ball's own character
        EXPECT_EQ(a->rc.state, RC_MOTION);
        EXPECT_EQ(a->request_motion, 3);
        EXPECT_EQ(a->request_node, r.node);
    }
    // Starting to move and landing in one tick ends in the landing.
    b.impact_speed = -0.2f;
    b.bottom_offset = {1, 0, 0};
    ape_rc_set_param(a, RC_SUSPEND, 0);
    ape_rc_exec(a);
    EXPECT_EQ(a->rc.state, RC_MOTION);
    stop_listening();
}

// Standing still, the idle chain moves on after 5, 1, 4, 1, 4 and 1 ends of
// a loop of nodes 0 to 5; node 6 plays on.
TEST_F(ApeMotion, TheIdleChainCountsLoopsBeforeEachNode) {
    ball_pool[0].bottom_offset = {0, 0, 0};
    ball_pool[0].impact_speed = 0;
    ape_rc_set_param(a, RC_SUSPEND, 0);
    std::vector<s32> loops(7, 0);
    std::vector<s32> order;
    for (s32 t = 0; t < 2000; ++t) {
        tick();
        if (a->current_motion != 1) continue;
        if (order.empty() || order.back() != a->current_node) order.push_back(a->current_node);
        if (ape_motion_flag8(a)) ++loops[size_t(a->current_node)];
    }
    EXPECT_EQ(order, (std::vector<s32>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(loops[0], 5);
    EXPECT_EQ(loops[1], 1);
    EXPECT_EQ(loops[2], 4);
    EXPECT_EQ(loops[3], 1);
    EXPECT_EQ(loops[4], 4);
    EXPECT_EQ(loops[5], 1);
    EXPECT_GT(loops[6], 1);
    EXPECT_EQ(a->rc.step, 7);
    EXPECT_TRUE(a->flags & APE_FLAG_STILL);
}

TEST_F(ApeMotion, TheGoalPlaysItsGradeThenTheFollowUpThenSpins) {
    struct row {
        s32 param;
        s32 motion, first, follow;
    };
    const row rows[] = {{4, 7, 0, 1}, {0, 7, 8, 9}, {2, 7, 4, 5}, {8, 100, 0, 1}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.param);
        ape_rc_set_param(a, RC_GOAL, r.param);
        s32 settle = 0;
        while (!ape_motion_done(a) && settle++ < 100)
            tick();
        tick();
        EXPECT_EQ(a->current_motion, r.motion);
        EXPECT_EQ(a->current_node, r.first);
        s32 t = 0;
        while (a->current_node == r.first && t++ < 500)
            tick();
        EXPECT_EQ(a->current_motion, r.motion);
        EXPECT_EQ(a->current_node, r.follow);
        tick();
        EXPECT_TRUE(a->flags & APE_FLAG_GOAL_SPIN);
        quat before = a->facing;
        tick();
        tick();
        EXPECT_NE(std::memcmp(&before, &a->facing, sizeof before), 0); // turning every tick
        a->facing = {0, 0, 0, 1};
    }
}

TEST_F(ApeMotion, GamestartLeadsToTheIdleChainAndLosingHolds) {
    ape_rc_set(a, RC_GAMESTART);
    ball_pool[0].bottom_offset = {0, 0, 0};
    s32 t = 0;
    while (a->rc.state == RC_GAMESTART && t++ < 500)
        tick();
    EXPECT_EQ(a->rc.state, RC_SUSPEND);
    EXPECT_EQ(a->rc.timer, -1);

    ape_rc_set_param(a, RC_LOSE, 1);
    tick();
    EXPECT_EQ(a->current_motion, 8);
    EXPECT_EQ(a->current_node, 1);
    for (s32 i = 0; i < 200; ++i)
        tick();
    EXPECT_EQ(a->rc.state, RC_LOSE);
    ape_rc_set_param(a, RC_LOSE, 4);
    tick();
    EXPECT_EQ(a->current_motion, 101);
    ape_rc_set_param(nullptr, RC_LOSE, 0); // nothing
}

// A smiling face closes the smiling kinds' eyes: the blink counter climbs to
// 14 while the eye state holds.
TEST_F(ApeMotion, ASmilingFaceClosesTheEyes) {
    ape* g = ape_create(1, 1, 1);
    ape_set_motion(g, 0, 7, 0); // the goal's face keys run from base to smile
    for (s32 i = 0; i < 12; ++i)
        ape_update(g);
    ASSERT_LT(ape_motion_frame(g), 20.0f);
    EXPECT_EQ(g->face_target, 1);
    EXPECT_EQ(g->eye_state, 1);
    EXPECT_GE(g->blink, 12);
    for (s32 i = 0; i < 3; ++i)
        ape_update(g);
    EXPECT_EQ(g->blink, 14);
}

// On the line-up the winner waits for the camera; the others play their
// rank's node (odd or even by chance) and stop there.
TEST_F(ApeMotion, TheLineUpPicksNodesByRank) {
    for (s32 rank : {0, 1, 2, 3, 4}) {
        SCOPED_TRACE(rank);
        ape_rc_set_param(a, RC_COMMEND, rank);
        s32 t = 0;
        while (!ape_motion_done(a) && t++ < 100)
            ape_update(a);
        ape_rc_exec(a);
        EXPECT_EQ(a->rc.step, rank >= 1 && rank <= 3 ? 3 : 1);
        EXPECT_EQ(a->rc.counter, 0);
    }
    // The camera never passes: the winner stays in step 1.
    ape_rc_set_param(a, RC_COMMEND, 0);
    for (s32 i = 0; i < 300; ++i)
        tick();
    EXPECT_EQ(a->rc.step, 1);
}

TEST_F(ApeMotion, SpectatorsAlternateTheirMotionsAndCheerOnRequest) {
    // Row 0 entry 1 of the guest table: A (17,4,0), B (17,4,1), C (17,4,2);
    // a set other than the common one is looked up in the loaded extra list
    // (the demo's "main", whose motion 4 has one node): A is asked for as it
    // stands.
    ape_rc_set_param(a, RC_GUEST, 1);
    tick();
    EXPECT_EQ(a->rc.step, 1);
    EXPECT_EQ(a->request_set, 17);
    EXPECT_EQ(a->request_motion, APE_EXTRA_BASE + 4);
    a->rc.param |= 0x40;
    tick();
    EXPECT_EQ(a->rc.step, 3);
    a->rc.param &= ~0x40;
    s32 t = 0;
    while (a->rc.step == 3 && t++ < 500)
        tick();
    EXPECT_EQ(a->rc.step, 1);
}

// The line-up with the kind's own list (set 26): the node each rank asks
// for, the winner's praise stars and the cheers as the camera passes.
class ApeLineUp : public ApeTest {
  protected:
    // Settles the ape in `rank`'s line-up state, up to its first step.
    static void settle(ape* a, s32 rank) {
        ape_rc_set_param(a, RC_COMMEND, rank);
        for (s32 t = 0; !ape_motion_done(a) && t < 100; ++t)
            ape_update(a);
    }
    // The camera past a line-up of one, player 0 on it.
    static void camera_passed() {
        commend_state_record = commend_lineup{};
        commend_state_record.flags = COMMEND_ACTIVE;
        commend_state_record.character_count = 1;
        commend_state_record.player[0] = 0;
        camera_pool[0].timer = 30000;
    }
    void TearDown() override {
        commend_state_record = commend_lineup{};
        camera_pool[0].timer = 0;
        ApeTest::TearDown();
    }
};

TEST_F(ApeLineUp, RanksOneToThreeTakeTheOddNodeOnAnOddDraw) {
    ape* a = ape_create(1, 1, 26);
    ASSERT_NE(a, nullptr);
    struct rank_nodes {
        s32 rank, odd_draw, even_draw;
    };
    const rank_nodes rows[] = {{1, 3, 4}, {2, 5, 6}, {3, 7, 8}};
    for (const rank_nodes& r : rows) {
        bool seen[2] = {false, false};
        for (u32 seed = 1; seed < 40 && !(seen[0] && seen[1]); ++seed) {
            SCOPED_TRACE(testing::Message() << "rank " << r.rank << " seed " << seed);
            settle(a, r.rank);
            game_srand(seed);
            const bool odd = game_rand() & 1;
            game_srand(seed);
            ape_rc_exec(a);
            seen[odd] = true;
            EXPECT_EQ(a->rc.step, 3);
            EXPECT_EQ(a->request_set, 26);
            EXPECT_EQ(a->request_motion, APE_EXTRA_BASE);
            EXPECT_EQ(a->request_node, odd ? r.odd_draw : r.even_draw);
        }
        EXPECT_TRUE(seen[0] && seen[1]);
    }
}

// The winner's praise on the disc's own list: eight loops of its wait once
// the camera has passed, then the praise, in which the fourth character (and
// no other) asks once for its stars, as the praise passes frame 186.
struct praise_call {
    s32 kind, serial, slot;
    f32 frame;
};
std::vector<praise_call> praise_calls;
const ape* praising = nullptr;

TEST_F(ApeLineUp, OnlyTheFourthCharacterAsksForItsStarsOnceInItsPraise) {
    for (s32 kind : {0, 1, 2, 3}) {
        SCOPED_TRACE(kind);
        ape* a = ape_create(kind, 1, 26);
        ASSERT_NE(a, nullptr);
        camera_passed();
        praise_calls.clear();
        praising = a;
        ape_effect_hook = [](s32 k, s32 serial, s32 slot) {
            praise_calls.push_back({k, serial, slot, ape_motion_frame(praising)});
        };
        settle(a, 0);
        for (s32 t = 0; t < 600 && a->rc.step != 3; ++t) {
            ape_rc_exec(a);
            ape_update(a);
        }
        ape_effect_hook = nullptr;
        EXPECT_EQ(a->rc.step, 3) << "the praise ran to its end";
        if (kind != 3) {
            EXPECT_TRUE(praise_calls.empty());
        } else {
            ASSERT_EQ(praise_calls.size(), 1u);
            EXPECT_EQ(praise_calls[0].kind, 23);
            EXPECT_EQ(praise_calls[0].serial, a->serial);
            EXPECT_EQ(praise_calls[0].slot, a->slot);
            EXPECT_NEAR(praise_calls[0].frame, 186.0f, 1.0f);
        }
        ape_free(a);
    }
}

TEST_F(ApeLineUp, CheersByRankCarryTheCharactersVariantForOneRequest) {
    ape* a = ape_create(1, 1, 26);
    ASSERT_NE(a, nullptr);
    camera_passed();
    struct cheer {
        s32 rank;
        u32 label; // 0: silent
    };
    const cheer rows[] = {{0, 27}, {1, 88}, {2, 63}, {3, 28}, {4, 0}};
    listen_to_voices();
    for (const cheer& r : rows) {
        SCOPED_TRACE(r.rank);
        sound_req_log_clear();
        voices_heard.clear();
        ape_rc_set_param(a, RC_COMMEND, r.rank);
        for (s32 t = 0; t < 200 && voices_heard.empty(); ++t) {
            ape_rc_exec(a);
            ape_update(a);
        }
        if (!r.label) {
            EXPECT_TRUE(voices_heard.empty());
            continue;
        }
        ASSERT_FALSE(voices_heard.empty());
        EXPECT_EQ(voices_heard[0].label, r.label);
        EXPECT_EQ(voices_heard[0].variant, 1);
        EXPECT_EQ(voices_heard[0].player, 0);
        const sound_req_entry* e = sound_req_log_at(0);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(sound_req_label(e->word), r.label);
        EXPECT_EQ(e->player, 0);
        // The variant served that request alone.
        EXPECT_EQ(sound_req_variant, -1);
        EXPECT_EQ(sound_req_player, -1);
    }
    stop_listening();
}

} // namespace
