// Poses: clips put on tracks, joints evaluated and composed, blends and
// cross-fades over their frames, mirroring and the two-bone fit. Expected
// matrices are worked out by hand from the rotation and composition rules.
#include "ball/pose_fixture.h"

#include <cmath>

namespace {

constexpr u32 TX = 6, TY = 7, RX = 3, RY = 4, RZ = 5;

TEST_F(PoseTest, AClipIsPutWithItsRangeOrFromFrameOne) {
    mta_clip c{"c", 40, {curves({{TX, ramp(0, 0, 40, 4)}})}};
    pose* p = make_pose({{"root"}}, {c});
    clip_range r{0, 5, 90, 7};
    pose_set_motion(p, &r, 0);
    EXPECT_EQ(p->track[0].start, 5);
    EXPECT_EQ(p->track[0].end, 40); // the clip's length, not the range's 90
    EXPECT_EQ(p->track[0].loop, 7);
    EXPECT_FLOAT_EQ(p->track[0].frame, 5.0f);
    EXPECT_FLOAT_EQ(p->track[0].length, 40.0f);
    pose_set_motion(p, nullptr, 0);
    EXPECT_EQ(p->track[0].start, 1);
    EXPECT_EQ(p->track[0].end, 40);
    EXPECT_EQ(p->track[0].loop, 1);
    EXPECT_FLOAT_EQ(p->track[0].frame, 1.0f);
    EXPECT_EQ(p->joints[0].key_count[pose_slot(POSE_TRANSLATE, 0, 0)], 2);
    EXPECT_EQ(p->joints[0].key_count[pose_slot(POSE_TRANSLATE, 0, 1)], 0);
}

TEST_F(PoseTest, TwoKeyCurvesOfOneValueBecomeConstants) {
    struct reduce_case {
        std::vector<mta_key> keys;
        u16 count;
    };
    const reduce_case cases[] = {
        {{{1, 0, 3.0f}, {0, 9, 3.0f}}, 1},               // linear, equal
        {{{2, 0, 3.0f}, {0, 9, 3.0f}}, 1},               // step, equal
        {{{0, 0, 3.0f}, {0, 9, 3.0f}}, 1},               // Hermite, flat
        {{{0, 0, 3.0f, 0, 0.5f}, {0, 9, 3.0f}}, 2},      // Hermite, out-tangent
        {{{0, 0, 3.0f}, {0, 9, 3.0f, -1.0f, 0}}, 2},     // Hermite, in-tangent
        {{{1, 0, 3.0f}, {0, 9, 3.5f}}, 2},               // values differ
        {{{1, 0, 3.0f}, {1, 4, 3.0f}, {1, 9, 3.0f}}, 3}, // three keys stay
    };
    std::vector<mta_clip> list;
    for (const reduce_case& c : cases)
        list.push_back({"c", 10, {curves({{RX, c.keys}})}});
    pose* p = make_pose({{"root"}}, list);
    for (u32 i = 0; i < std::size(cases); ++i) {
        pose_set_motion(p, nullptr, i);
        EXPECT_EQ(p->joints[0].key_count[pose_slot(POSE_ROTATE, 0, 0)], cases[i].count) << i;
    }
    EXPECT_EQ(pose_set_motion_by_name(p, "missing"), 0);
}

TEST_F(PoseTest, JointsComposeFromTheRootWithThePoseScale) {
    // Root: x from 0 to 10 over frames 0-10, turned 90 degrees about z.
    // Child: one unit along the root's x, no curves.
    mta_clip c{"c", 10, {curves({{TX, ramp(0, 0, 10, 10)}, {RZ, hold(90)}}), mta_joint{}}};
    skl_joint child{"child", 0};
    child.offset = {1, 0, 0};
    pose* p = make_pose({{"root"}, child}, {c});
    pose_set_motion(p, nullptr, 0); // frame 1
    pose_update(p);
    // Root at (1, 0, 0) with x along y; the child at (1, 0, 0) + (0, 1, 0).
    const mtx& r = p->joints[0].world;
    EXPECT_ROW(r, 0, 0, 1, 0);
    EXPECT_ROW(r, 1, -1, 0, 0);
    EXPECT_ROW(r, 3, 1, 0, 0);
    EXPECT_ROW(p->joints[1].world, 3, 1, 1, 0);
    EXPECT_ROW(p->joints[1].world, 0, 0, 1, 0);
    EXPECT_NEAR(p->joints[1].pos.x, 1.0f, 1e-5f); // relative to the root
    EXPECT_FLOAT_EQ(p->track[0].frame, 2.0f);

    // Scale 2 at frame 2: root at (4, 0, 0); the child one doubled unit on.
    p->scale = vec3{2, 2, 2};
    pose_update(p);
    EXPECT_ROW(p->joints[0].world, 3, 4, 0, 0);
    EXPECT_ROW(p->joints[0].world, 0, 0, 2, 0);
    EXPECT_ROW(p->joints[1].world, 3, 4, 2, 0);
    EXPECT_ROW(p->joints[1].world, 1, -2, 0, 0);
}

TEST_F(PoseTest, BindRotationsApplyWithoutRotationCurves) {
    // Bind A turns 90 degrees about z; bind B a further 90 about x.
    f32 h = std::sqrt(0.5f);
    skl_joint root{"root"};
    root.bind_a = {0, 0, h, h};
    root.bind_b = {h, 0, 0, h};
    pose* p = make_pose({root},
                        {{"still", 10, {mta_joint{}}}, {"turned", 10, {curves({{RY, hold(90)}})}}});
    pose_set_motion(p, nullptr, 0);
    pose_update(p);
    // rotZ(90) o rotX(90): x -> (0, 1, 0), y -> (0, 0, 1), z -> (1, 0, 0).
    EXPECT_ROW(p->joints[0].world, 0, 0, 1, 0);
    EXPECT_ROW(p->joints[0].world, 1, 0, 0, 1);
    EXPECT_ROW(p->joints[0].world, 2, 1, 0, 0);
    pose_set_motion(p, nullptr, 1);
    pose_update(p);
    // rotZ(90) o rotY(90): x -> -z turned: (0, 0, -1); z -> (1, 0, 0) turned: (0, 1, 0).
    EXPECT_ROW(p->joints[0].world, 0, 0, 0, -1);
    EXPECT_ROW(p->joints[0].world, 1, -1, 0, 0);
    EXPECT_ROW(p->joints[0].world, 2, 0, 1, 0);
}

TEST_F(PoseTest, AFrozenBlendMovesFromTheSnapshotOverItsFrames) {
    mta_clip a{"a", 30, {curves({{TX, hold(0)}, {RZ, hold(0)}})}};
    mta_clip b{"b", 30, {curves({{TX, hold(10)}, {RZ, hold(90)}})}};
    pose* p = make_pose({{"root"}}, {a, b});
    pose_set_motion(p, nullptr, 0);
    pose_update(p);
    pose_start_motion(p, nullptr, 1, 4, 0);
    EXPECT_FLOAT_EQ(p->blend_length, 4.0f);
    // Weights 0, 1/4, 1/2, 3/4, then the new clip whole. Rotation: the
    // normalised blend of the identity and a quarter turn about z.
    struct step {
        f32 x, cos, sin;
    };
    const step steps[] = {{0, 1, 0},
                          {2.5f, 0.92978830f, 0.36809471f},
                          {5, 0.70710678f, 0.70710678f},
                          {7.5f, 0.36809471f, 0.92978830f},
                          {10, 0, 1}};
    for (const step& s : steps) {
        pose_update(p);
        EXPECT_ROW(p->joints[0].world, 3, s.x, 0, 0);
        EXPECT_ROW(p->joints[0].world, 0, s.cos, s.sin, 0);
    }
    EXPECT_FLOAT_EQ(p->blend_length, 0.0f);
}

TEST_F(PoseTest, ACrossFadeRunsTheOldClipUntilTheBlendEnds) {
    mta_clip old_clip{"old", 60, {curves({{TX, ramp(0, 0, 60, 60)}})}};
    mta_clip new_clip{"new", 30, {curves({{TX, hold(-5)}})}};
    pose* p = make_pose({{"root"}}, {old_clip, new_clip});
    pose_set_motion(p, nullptr, 0);
    pose_update(p); // x = 1, now at frame 2
    pose_start_motion(p, nullptr, 1, 10, BLEND_CROSS_FADE);
    EXPECT_TRUE(p->flags & POSE_CROSS_FADE);
    // Spans 59 (1-60) and 29 (1-30): the old clip runs 59/29 as fast.
    EXPECT_FLOAT_EQ(p->track[1].speed, 59.0f / 29.0f);
    pose_update(p);
    // Weight 0: the root where the blend started (x = 1).
    EXPECT_ROW(p->joints[0].world, 3, 1, 0, 0);
    for (int i = 1; i < 10; ++i)
        pose_update(p);
    EXPECT_TRUE(p->flags & POSE_CROSS_FADE);
    EXPECT_NEAR(p->track[1].frame, 2.0f + 10 * 59.0f / 29.0f, 1e-4f);
    pose_update(p); // the eleventh update ends the blend
    EXPECT_FALSE(p->flags & POSE_CROSS_FADE);
    EXPECT_NEAR(p->track[1].frame, 2.0f + 10 * 59.0f / 29.0f, 1e-4f);
    EXPECT_ROW(p->joints[0].world, 3, -5, 0, 0);
}

TEST_F(PoseTest, KeepingThePhaseOfAOneFrameTrackStartsTheNewClipAtItsStart) {
    mta_clip c{"c", 30, {curves({{TX, ramp(0, 0, 30, 30)}})}};
    pose* p = make_pose({{"root"}}, {c, c});
    clip_range one{0, 5, 5, 5};
    pose_set_motion(p, &one, 0);
    clip_range r{0, 10, 30, 10};
    pose_start_motion(p, &r, 1, 3, BLEND_KEEP_PHASE | BLEND_CROSS_FADE);
    EXPECT_FLOAT_EQ(p->track[0].frame, 10.0f);
    EXPECT_FALSE(std::isnan(p->track[1].speed));

    // Halfway through the old span, halfway through the new one.
    clip_range half{0, 0, 20, 0};
    pose_set_motion(p, &half, 0);
    p->track[0].frame = 10.0f;
    pose_start_motion(p, &r, 1, 3, BLEND_KEEP_PHASE);
    EXPECT_FLOAT_EQ(p->track[0].frame, 20.0f);
}

TEST_F(PoseTest, WithoutBlendFramesStartingIsPutting) {
    mta_clip c{"c", 30, {curves({{TX, ramp(0, 0, 30, 30)}})}};
    pose* p = make_pose({{"root"}}, {c, c});
    pose* q = make_pose({{"root"}}, {c, c});
    for (pose* x : {p, q}) {
        pose_set_motion(x, nullptr, 0);
        pose_update(x);
        pose_update(x);
    }
    clip_range r{0, 3, 20, 4};
    pose_set_motion(p, &r, 1);
    pose_start_motion(q, &r, 1, 0, BLEND_CROSS_FADE | BLEND_KEEP_PHASE);
    EXPECT_EQ(p->flags, q->flags);
    EXPECT_EQ(q->blend_length, 0.0f);
    EXPECT_EQ(std::memcmp(&p->track[0], &q->track[0], sizeof(pose_track)), 0);
    EXPECT_EQ(q->track[1].frame, p->track[1].frame);
}

TEST_F(PoseTest, AMirroredHandPlaysRightHandClipsWithRotationsXAndYNegated) {
    mta_clip right{
        "r", 10, {curves({{RX, hold(30)}, {RY, hold(40)}, {RZ, hold(50)}, {TX, hold(2)}})}};
    mta_clip by_hand{
        "h", 10, {curves({{RX, hold(-30)}, {RY, hold(-40)}, {RZ, hold(50)}, {TX, hold(2)}})}};
    pose* left = make_pose({{"root"}}, {right});
    pose_set_mirror(left, hand_mirror_table, HAND_MIRROR_COUNT);
    left->flags |= POSE_MIRRORED;
    pose* plain = make_pose({{"root"}}, {by_hand});
    for (pose* x : {left, plain}) {
        pose_set_motion(x, nullptr, 0);
        pose_update(x);
    }
    for (int row = 0; row < 4; ++row) {
        EXPECT_ROW(left->joints[0].world, row, plain->joints[0].world[row][0],
                   plain->joints[0].world[row][1], plain->joints[0].world[row][2]);
    }
    EXPECT_TRUE(left->flags & POSE_MIRRORED); // survives putting clips
}

// Upper joint at the origin, a middle joint one unit along x, and a chain
// end one unit further whose translation curves name its target.
std::vector<skl_joint> arm(u16 middle_flags) {
    skl_joint upper{"upper"};
    skl_joint middle{"middle", 0, middle_flags};
    middle.offset = {1, 0, 0};
    skl_joint hand{"hand", 1, JOINT_CHAIN_END};
    hand.offset = {1, 0, 0};
    return {upper, middle, hand};
}

mta_clip reach(f32 x, f32 y) {
    return mta_clip{"reach",
                    10,
                    {mta_joint{}, mta_joint{},
                     PoseTest::curves({{TX, PoseTest::hold(x)}, {TY, PoseTest::hold(y)}})}};
}

TEST_F(PoseTest, TheTwoBoneFitBendsTowardsTheTargetAndStraightensBeyondReach) {
    struct fit_case {
        u16 middle_flags;
        f32 tx, ty;
        vec3 middle, end;
    };
    // Target (1, 1): x = (1 - 1 + 2) / (2 sqrt 2), h = sqrt(1 - x^2), both
    // 1/sqrt 2, so the middle lies at x d + h n with d and n the aim and its
    // normal: (1, 0, 0) bending negative, (0, 1, 0) positive. Target (5, 0)
    // is beyond a + b = 2: the arm lies straight along x.
    const fit_case cases[] = {
        {0, 1, 1, {1, 0, 0}, {1, 1, 0}},
        {JOINT_BEND_POSITIVE, 1, 1, {0, 1, 0}, {1, 1, 0}},
        {0, 5, 0, {1, 0, 0}, {2, 0, 0}},
    };
    for (const fit_case& c : cases) {
        pose* p = make_pose(arm(c.middle_flags), {reach(c.tx, c.ty)});
        pose_set_motion(p, nullptr, 0);
        pose_update(p);
        EXPECT_ROW(p->joints[1].world, 3, c.middle.x, c.middle.y, c.middle.z);
        EXPECT_ROW(p->joints[2].world, 3, c.end.x, c.end.y, c.end.z);
        EXPECT_ROW(p->joints[0].world, 3, 0, 0, 0);
    }
}

TEST_F(PoseTest, BetweenFramesMixesTwoFramesOfTrackZeroWithoutMovingTheClock) {
    mta_clip c{"face", 100, {curves({{RZ, ramp(0, 0, 100, 100)}, {TX, ramp(0, 0, 100, 8)}})}};
    pose* p = make_pose({{"root"}}, {c});
    pose_set_motion(p, nullptr, 0);
    pose_update_between(p, 0.0f, 100.0f, 0.25f);
    // 25 degrees about z at x = 2.
    f32 a = 25.0f * 3.14159265f / 180.0f;
    EXPECT_ROW(p->joints[0].world, 0, std::cos(a), std::sin(a), 0);
    EXPECT_ROW(p->joints[0].world, 3, 2, 0, 0);
    EXPECT_FLOAT_EQ(p->track[0].frame, 1.0f);
}

TEST_F(PoseTest, BetweenFramesAJointThatDoesNotInheritKeepsOnlyItsParentsPosition) {
    // The root turns a quarter about z; the child hangs one unit along x.
    mta_clip c{"c", 10, {curves({{RZ, hold(90)}}), mta_joint{}}};
    skl_joint child{"child", 0, JOINT_NO_INHERIT};
    child.offset = {1, 0, 0};
    pose* p = make_pose({{"root"}, child}, {c});
    pose_set_motion(p, nullptr, 0);
    pose_update(p); // on a track the child turns with the root
    EXPECT_ROW(p->joints[1].world, 3, 0, 1, 0);
    EXPECT_ROW(p->joints[1].world, 0, 0, 1, 0);
    pose_update_between(p, 1.0f, 1.0f, 0.0f);
    EXPECT_ROW(p->joints[1].world, 3, 1, 0, 0);
    EXPECT_ROW(p->joints[1].world, 0, 1, 0, 0);
}

TEST_F(PoseTest, SkinningSlotsTakeTheListedJointsWorldMatrices) {
    mta_clip c{"c", 10, {curves({{TX, hold(3)}}), mta_joint{}}};
    skl_joint child{"child", 0};
    child.offset = {0, 2, 0};
    pose* p = make_pose({{"root"}, child}, {c});
    pose_set_motion(p, nullptr, 0);
    pose_update(p);
    mtx slots[4] = {};
    slots[2][3][3] = 7.0f;
    const s8 list[] = {1, 0, -2, 9, -1};
    pose_skin_matrices(p, list, slots);
    EXPECT_ROW(slots[0], 3, 3, 2, 0);
    EXPECT_ROW(slots[1], 3, 3, 0, 0);
    EXPECT_EQ(slots[2][3][3], 7.0f); // a negative entry leaves its slot
    EXPECT_EQ(slots[3][3][3], 0.0f); // so does a joint past the pose
}

} // namespace
