// Curve evaluation and the track clock, against values worked out by hand
// from the interpolation formulas and the advance rules.
#include "ball/pose.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

curve_key key(u16 flags, u16 frame, f32 value, f32 in = 0, f32 out = 0) {
    return curve_key{flags, frame, value, in, out};
}

struct curve_case {
    const char* what;
    std::vector<curve_key> keys;
    f32 frame;
    f32 expected;
};

TEST(CurveEval, MatchesHandWorkedValues) {
    const curve_case cases[] = {
        {"one key", {key(1, 5, 3.0f)}, 100.0f, 3.0f},
        {"before the first key", {key(1, 5, 3.0f), key(1, 10, 8.0f)}, 2.0f, 3.0f},
        {"on the last key", {key(1, 5, 3.0f), key(1, 10, 8.0f)}, 10.0f, 8.0f},
        {"after the last key", {key(1, 5, 3.0f), key(1, 10, 8.0f)}, 70.0f, 8.0f},
        {"linear quarter", {key(1, 0, 10.0f), key(1, 10, 20.0f)}, 2.5f, 12.5f},
        {"step holds the key", {key(2, 0, 10.0f), key(1, 10, 20.0f)}, 9.5f, 10.0f},
        {"step 3 holds too", {key(3, 0, 10.0f), key(1, 10, 20.0f)}, 5.0f, 10.0f},
        // p1 (3t^2 - 2t^3) = 10 x 0.5; (10 / 30) x out (t^3 - 2t^2 + t) = 1/3 x 30 x 0.125
        {"Hermite out-tangent", {key(0, 0, 0.0f, 0, 30.0f), key(0, 10, 10.0f)}, 5.0f, 6.25f},
        // gap 30, t = 1/3: 1 x in (t^3 - t^2) = 60 x (1/27 - 1/9)
        {"Hermite in-tangent", {key(0, 0, 0.0f), key(0, 30, 0.0f, 60.0f)}, 10.0f, -4.4444447f},
        // p0 (2t^3 - 3t^2 + 1) + p1 (3t^2 - 2t^3) at t = 0.25
        {"Hermite flat", {key(0, 0, 4.0f), key(0, 8, 12.0f)}, 2.0f, 5.25f},
        {"third segment",
         {key(1, 0, 0), key(1, 10, 10), key(1, 20, 40), key(1, 30, 40)},
         15.0f,
         25.0f},
        // Two keys on one frame: the later key starts the next segment.
        {"same frame, on it",
         {key(1, 0, 0), key(1, 10, 5), key(1, 10, 9), key(1, 20, 20)},
         10.0f,
         9.0f},
        {"same frame, after",
         {key(1, 0, 0), key(1, 10, 5), key(1, 10, 9), key(1, 20, 20)},
         15.0f,
         14.5f},
        {"same frame, before",
         {key(1, 0, 0), key(1, 10, 5), key(1, 10, 9), key(1, 20, 20)},
         5.0f,
         2.5f},
        {"two keys on one frame only", {key(0, 0, 1.0f), key(0, 0, 2.0f)}, 0.0f, 2.0f},
    };
    for (const curve_case& c : cases) {
        f32 v = curve_eval(u32(c.keys.size()), c.keys.data(), c.frame);
        EXPECT_NEAR(v, c.expected, 1e-5f) << c.what;
    }
}

// Keys out of order: the search still brackets the frame between two keys
// it meets, frame(lo) <= frame < frame(hi), and interpolates that pair.
TEST(CurveEval, KeysOutOfOrderInterpolateThePairTheSearchBrackets) {
    const std::vector<curve_key> k = {key(0, 0, 0), key(0, 20, 7), key(0, 10, 3), key(0, 30, 1)};
    // Keys 0 and 1, t = 0.75: 7 (3t^2 - 2t^3)
    EXPECT_NEAR(curve_eval(4, k.data(), 15.0f), 5.90625f, 1e-5f);
    // Keys 2 and 3, t = 0.75: 3 (2t^3 - 3t^2 + 1) + 1 (3t^2 - 2t^3)
    EXPECT_NEAR(curve_eval(4, k.data(), 25.0f), 1.3125f, 1e-5f);
}

pose_track looping(f32 frame, u16 flags = 0) {
    pose_track t{};
    t.flags = flags;
    t.start = 1;
    t.end = 60;
    t.loop = 1;
    t.speed = 1.0f;
    t.frame = frame;
    t.length = 60;
    return t;
}

TEST(TrackAdvance, ALoopingTrackShowsItsEndOnceThenLandsOnTheLoopFrame) {
    pose_track t = looping(59.5f);
    pose_track_advance(&t, 1.0f);
    EXPECT_FLOAT_EQ(t.frame, 60.0f);
    EXPECT_EQ(t.flags, TRACK_AT_END);
    EXPECT_EQ(t.loop_count, 0);
    pose_track_advance(&t, 1.0f);
    EXPECT_FLOAT_EQ(t.frame, 1.0f);
    EXPECT_EQ(t.flags, TRACK_WRAPPED);
    EXPECT_EQ(t.loop_count, 1);
    pose_track_advance(&t, 1.0f);
    EXPECT_FLOAT_EQ(t.frame, 2.0f);
    EXPECT_EQ(t.flags, 0);
}

TEST(TrackAdvance, ALoopFramePastTheStartBecomesTheNewStart) {
    pose_track t = looping(58.0f);
    t.loop = 20;
    t.speed = 0.5f;
    // 59, 60, 60 again with the end shown, 61 - (60 + 1 - 20) = 20, 21.
    for (int i = 0; i < 5; ++i)
        pose_track_advance(&t, 2.0f);
    EXPECT_FLOAT_EQ(t.frame, 21.0f);
    EXPECT_EQ(t.start, 20);
    EXPECT_EQ(t.loop_count, 1);
}

TEST(TrackAdvance, AHoldingTrackStopsOnItsEndAndStaysThere) {
    pose_track t = looping(59.25f, TRACK_HOLD);
    pose_track_advance(&t, 1.5f);
    EXPECT_FLOAT_EQ(t.frame, 60.0f);
    EXPECT_EQ(t.flags, TRACK_HOLD | TRACK_HELD);
    pose_track_advance(&t, 1.5f);
    EXPECT_FLOAT_EQ(t.frame, 60.0f);
    EXPECT_EQ(t.loop_count, 0);

    pose_track back = looping(1.5f, TRACK_HOLD);
    back.speed = -1.0f;
    pose_track_advance(&back, 1.0f);
    EXPECT_FLOAT_EQ(back.frame, 1.0f);
    EXPECT_EQ(back.flags, TRACK_HOLD | TRACK_HELD);
}

TEST(TrackAdvance, PlayingBackwardsPastTheStartWraps) {
    pose_track t = looping(1.5f);
    t.speed = -1.0f;
    pose_track_advance(&t, 1.0f);
    // 0.5 + (60 - (-1) - 1)
    EXPECT_FLOAT_EQ(t.frame, 60.5f);
    EXPECT_EQ(t.flags, TRACK_WRAPPED);
    EXPECT_EQ(t.loop_count, 1);
}

} // namespace
