// Key-frame curves, moving spheres, the segment-through-rectangle test,
// panels and the jamabar's push, frames of matrix A, and the NL mesh
// walkers.
#include "coli_fixture.h"

#include "core/math/math_mtx.h"
#include "core/os/game_rand.h"
#include "stage/coli_geom.h"
#include "stage/keyframe_curve.h"

#include <cstring>
#include <vector>

namespace {

using namespace test_support;

// ---------------------------------------------------------------- curves

TEST(KeyframeCurve, ModesAndEnds) {
    // The fields are mode, time, value, in-tangent and out-tangent. A span takes its mode from the
    // key at its left, so the last key's mode is not used here.
    const keyframe_key keys[] = {
        {0, 1.0f, 10, 0, 0},  // step to the next key
        {1, 2.0f, 20, 0, 0},  // straight to the next key
        {2, 4.0f, 40, 0, 6},  // cubic, out-tangent 6
        {1, 6.0f, 30, -2, 0}, // its in-tangent -2
    };
    struct row {
        f32 t, value;
    };
    // Times outside the keys hold the end values, and a key's own time belongs to the span it
    // begins: at t = 2 the step is over and the value is already 20. The cubic row comes to 37,
    // where a straight line would give 35.
    const row rows[] = {
        {-5, 10},
        {1, 10},
        {1.5f, 10},
        {2, 20},
        {3, 30},
        {3.999f, 39.99f},
        {4, 40},
        {6, 30},
        {99, 30},
        // s = 0.5, D = 2: 40 * 0.5 + 30 * 0.5 + 2 * (6 * 0.125 + -2 * -0.125)
        {5, 35 + 2 * (6 * 0.125f + 2 * 0.125f)},
    };
    for (const row& r : rows)
        EXPECT_NEAR(keyframe_curve_eval(4, keys, r.t), r.value, 1e-3f) << r.t;
    // With a single key its value holds at any time, whatever its mode.
    EXPECT_EQ(keyframe_curve_eval(1, keys, 3), 10);
    EXPECT_EQ(keyframe_curve_eval(0, keys, 3), 0);    // no keys read 0
    EXPECT_EQ(keyframe_curve_eval(0, nullptr, 3), 0); // and touch nothing
}

// The search lands on the span that a plain walk finds, for any count.
TEST(KeyframeCurve, SearchAgreesWithAWalk) {
    game_srand(3);
    for (int n = 2; n < 40; ++n) {
        std::vector<keyframe_key> k(n);
        f32 t = 0;
        for (keyframe_key& key : k) {
            // Each step is at least 0.1, so the times strictly rise, as a search by time needs.
            t += 0.1f + f32(game_rand() % 100) / 50;
            key = {u32(game_rand() % 3), t, f32(game_rand() % 1000), 1, -1};
        }
        for (int j = 0; j < 50; ++j) {
            // Draws from 1 before the first key to beyond the last, so both held ends are tried as
            // well as the spans.
            f32 at = k[0].time - 1 + (t + 2) * f32(game_rand() % 10000) / 10000;
            size_t i = 1;
            // Stops at the first key later than the time asked for. The <= puts a time that equals
            // a key's into the span which that key begins.
            while (i < k.size() && k[i].time <= at)
                ++i;
            f32 expect;
            if (at <= k[0].time) {
                expect = k[0].value;
            } else if (i == k.size()) {
                expect = k.back().value;
            } else {
                // Given just the two keys around the time, the evaluator has no span to choose, so
                // its answer serves as the reference. Both calls do the same sums on the same
                // keys, which is why exact equality is asked for.
                const keyframe_key pair[2] = {k[i - 1], k[i]};
                expect = keyframe_curve_eval(2, pair, at);
            }
            ASSERT_EQ(keyframe_curve_eval(n, k.data(), at), expect) << n << " " << at;
        }
    }
}

// ---------------------------------------------------------------- spheres

TEST(MovingSpheres, TruthTable) {
    struct row {
        const char* name;
        vec3 p0, p1, q0, q1;
        bool touch;
    };
    // Both radii are 1, so touching means centres at most 2 apart at some moment of the step.
    // Sideways 2.1 misses, and an approach that would come within 2 only before or after the step
    // does not count.
    const row rows[] = {
        {"apart throughout", {0, 0, 0}, {1, 0, 0}, {0, 5, 0}, {1, 5, 0}, false},
        {"touching at the start", {0, 0, 0}, {-3, 0, 0}, {1.5f, 0, 0}, {1.5f, 0, 0}, true},
        {"passing through each other", {-5, 0, 0}, {5, 0, 0}, {0, 0.5f, 0}, {0, 0.5f, 0}, true},
        {"overlapping at the end", {-5, 0, 0}, {0.5f, 0, 0}, {2, 0, 0}, {2, 0, 0}, true},
        {"closest approach after the step", {-9, 0, 0}, {-5, 0, 0}, {0, 0, 0}, {0, 0, 0}, false},
        {"closest approach before the step", {5, 0, 0}, {9, 0, 0}, {0, 0, 0}, {0, 0, 0}, false},
        {"missing sideways", {-5, 0, 0}, {5, 0, 0}, {0, 2.1f, 0}, {0, 2.1f, 0}, false},
        {"both moving, meeting", {-3, 0, 0}, {0, 0, 0}, {3, 0, 0}, {0.5f, 0, 0}, true},
        {"still and overlapping", {0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {1, 0, 0}, true},
        {"moving together, overlapping", {0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {2, 0, 0}, true},
        {"still and apart", {0, 0, 0}, {0, 0, 0}, {3, 0, 0}, {3, 0, 0}, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(coli_moving_sphere_test(&r.p0, &r.p1, &r.q0, &r.q1, 1, 1), r.touch);
        // The vec4 version must agree with the vec3 one on every row; w is left at 0.
        vec4 a0 = {r.p0.x, r.p0.y, r.p0.z, 0}, a1 = {r.p1.x, r.p1.y, r.p1.z, 0};
        vec4 b0 = {r.q0.x, r.q0.y, r.q0.z, 0}, b1 = {r.q1.x, r.q1.y, r.q1.z, 0};
        EXPECT_EQ(coli_sphere_sweep_test(&a0, &a1, &b0, &b1, 1, 1), r.touch);
        // Copies, because the contact call moves both end points in place.
        vec3 p1 = r.p1, q1 = r.q1;
        ASSERT_EQ(coli_moving_sphere_contact(&r.p0, &p1, &r.q0, &q1, 1, 1), r.touch);
        if (!r.touch) continue;
        // Moved back to the first touch (or to the start when already touching).
        f32 d = std::sqrt((p1.x - q1.x) * (p1.x - q1.x) + (p1.y - q1.y) * (p1.y - q1.y));
        f32 d0 = std::sqrt((r.p0.x - r.q0.x) * (r.p0.x - r.q0.x) +
                           (r.p0.y - r.q0.y) * (r.p0.y - r.q0.y));
        // Pairs that start within 2 go back to exactly where they began. Others stop at distance
        // 2: in "passing through each other" the centres are 0.5 apart sideways, so the first ends
        // at x = -sqrt(4 - 0.25), about -1.94.
        if (d0 <= 2) {
            EXPECT_EQ(p1.x, r.p0.x);
            EXPECT_EQ(q1.x, r.q0.x);
        } else {
            EXPECT_NEAR(d, 2, 1e-4f);
        }
    }
    vec3 a = {-5, 0, 0}, b = {5, 0, 0}, pt = {0, 1.4f, 0};
    // The reach is the sum of the two radii, 1.5, so a point 1.4 off the segment touches and one
    // 1.6 off does not.
    EXPECT_TRUE(coli_segment_test(&a, &b, &pt, 0.5f, 1));
    pt.y = 1.6f;
    EXPECT_FALSE(coli_segment_test(&a, &b, &pt, 0.5f, 1));
}

TEST(MovingSpheres, PairBounceExchangesAlongTheNormal) {
    vec3 n = {1, 0, 0};
    vec3 w1 = {1, 2, 0}, w2 = {-1, 0, 3};
    // Equal masses swap their speeds along the normal, 1 and -1, and keep the parts across it, y =
    // 2 and z = 3.
    coli_pair_bounce(&n, &w1, &w2, 1, 1);
    EXPECT_FLOAT_EQ(w1.x, -1);
    EXPECT_FLOAT_EQ(w2.x, 1);
    EXPECT_EQ(w1.y, 2);
    EXPECT_EQ(w2.z, 3);
    vec3 v1 = {2, 0, 0}, v2 = {0, 0, 0};
    // With masses 1 and 3 the speeds 2 and 0 become -1 and 1: momentum is -1 + 3 = 2 and the
    // doubled energy 1 + 3 = 4, both as before.
    coli_pair_bounce(&n, &v1, &v2, 1, 3);
    EXPECT_NEAR(1 * v1.x + 3 * v2.x, 2, 1e-6f);           // momentum kept
    EXPECT_NEAR(v1.x * v1.x + 3 * v2.x * v2.x, 4, 1e-5f); // and energy
}

// ---------------------------------------------------------------- rectangles

TEST(RayRect, SegmentsThroughARectangle) {
    // A goal-sized rectangle standing at z = 2, turned a quarter about y.
    coli_rect rect = {{0, 1.5f, 2}, {0, 0x4000, 0}, 3, 3};
    struct row {
        const char* name;
        vec3 p, q;
        bool crosses;
    };
    // After the quarter turn the rectangle lies in the plane x = 0, with z from 0.5 to 3.5 and y
    // from 0 to 3. A crossing needs the two points on opposite sides of x = 0, in either
    // direction, and the meeting point within those ranges.
    const row rows[] = {
        {"through the middle", {-1, 1.5f, 2.2f}, {1, 1.5f, 1.8f}, true},
        {"back through", {1, 1.5f, 1.8f}, {-1, 1.5f, 1.8f}, true},
        {"both in front", {1, 1.5f, 2}, {0.5f, 1.5f, 2}, false},
        {"beside", {-1, 1.5f, 4}, {1, 1.5f, 4}, false},
        {"above", {-1, 3.1f, 2}, {1, 3.1f, 2}, false},
        {"lying in the plane: the second point decides", {0, 1, 9}, {0, 1, 2.5f}, true},
        {"lying in the plane, second point outside", {0, 1, 2.5f}, {0, 1, 9}, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(stage_coli_ray_rect(&r.p, &r.q, &rect), r.crosses);
    }
}

TEST(ColiFrames, RecordsIntoAndOutOfMatrixA) {
    mtx_a_from_translate(1, 2, 3);
    // 0x4000 is a quarter turn, so this is 45 degrees. Both conversions below read matrix A, so it
    // must stay unchanged between them for the round trip to close.
    mtx_a_rotate_y(0x2000);
    ball_contact c = make_contact({4, 5, 6}, {0.1f, 0.2f, 0.3f});
    ball_contact local = c;
    // A value that differs from the source's, so that a conversion copying the whole record would
    // be noticed.
    local.radius = 9;
    coli_rec_to_local(&c, &local);
    EXPECT_EQ(local.radius, 9); // other fields untouched
    ball_contact back = local;
    coli_rec_to_world(&local, &back);
    EXPECT_NEAR(back.pos.x, 4, 1e-5f);
    EXPECT_NEAR(back.prev_pos.z, c.prev_pos.z, 1e-5f);
    EXPECT_NEAR(back.vel.z, 0.3f, 1e-6f);
    // The turn about y leaves heights alone, so only the translation shows: 5 - 2 = 3.
    EXPECT_NEAR(local.pos.y, 3, 1e-5f);
}

TEST(ColiPanel, FaceEdgesAndBack) {
    // A 2 by 2 panel centred on (0, 1, 0) and facing +z, so it covers x from -1 to 1 and y from 0
    // to 2. The ball at z = 0.4 is pushed out to its radius, 0.5, and takes on the panel's surface
    // value.
    const coli_panel panel = {{0, 1, 0}, 0x2, {0, 0, 1}, 2, 2};
    ball_contact c = make_contact({0.3f, 1.2f, 0.4f}, {0, 0, -0.1f});
    coli_ball_panel(&c, &panel);
    ASSERT_TRUE(c.flags & COLI_HIT);
    EXPECT_NEAR(c.pos.z, 0.5f, 1e-6f);
    EXPECT_EQ(c.surface, 0x2);
    // Beside its right edge (x = 1): pushed away from the edge line.
    c = make_contact({1.3f, 1.2f, 0.3f}, {0, 0, -0.1f});
    coli_ball_panel(&c, &panel);
    ASSERT_TRUE(c.flags & COLI_HIT);
    EXPECT_NEAR(c.contact_normal.x, 0.3f / std::sqrt(0.18f), 1e-3f);
    EXPECT_NEAR(c.contact_normal.z, 0.3f / std::sqrt(0.18f), 1e-3f);
    EXPECT_EQ(c.surface, 0);
    // From behind: nothing.
    c = make_contact({0, 1, -0.2f}, {0, 0, 0.1f});
    coli_ball_panel(&c, &panel);
    EXPECT_EQ(c.flags, 0u);
}

TEST(ColiPanel, AJamabarSlidesByThreeQuartersOfThePush) {
    vec3 pos = {0, 0, 0}, offset = {0, 0, -1}, speed = {0, 0, 0};
    const s16 rot[3] = {0, 0, 0};
    // Into the bar's +z end (z = 1.75) from in front.
    ball_contact c = make_contact({0, 0.5f, 2.15f}, {0, 0, -0.1f});
    coli_ball_jamabar(&c, &pos, rot, &offset, &speed);
    ASSERT_TRUE(c.flags & COLI_HIT);
    // The ball rests against the end at 1.75 + 0.5 = 2.25, so at 2.15 it is 0.1 too deep. The bar
    // gives way by 0.075, and the ball ends the same 0.075 beyond 2.25.
    f32 push = 2.25f - 2.15f;
    EXPECT_NEAR(offset.z, -1 - 0.75f * push, 1e-5f);
    EXPECT_NEAR(c.pos.z, 2.25f + 0.75f * push, 1e-5f);
    // A bar already sliding towards the ball hands half its speed over.
    speed.z = 0.2f;
    // The offset carries over from the first hit, so the bar's end is now at 1.675 and its reach
    // 2.175. The ball at 2.15 is therefore still 0.025 inside.
    c = make_contact({0, 0.5f, 2.15f}, {0, 0, -0.01f});
    f32 vz = -0.01f;
    coli_ball_jamabar(&c, &pos, rot, &offset, &speed);
    EXPECT_NEAR(speed.z, 0.1f, 1e-6f);
    // The bar's speed drops from 0.2 to 0.1. The ball must leave faster than -0.01 + 2.5 * 0.1 -
    // 0.02 = 0.22, where the 0.02 is slack.
    EXPECT_GT(c.vel.z, vz + 2.5f * 0.1f - 0.02f);
    // A turned bar: its end now faces +x.
    const s16 turned[3] = {0, 0x4000, 0};
    offset = {0, 0, 0};
    c = make_contact({2.15f, 0.5f, 0}, {-0.1f, 0, 0});
    coli_ball_jamabar(&c, &pos, turned, &offset, &speed);
    ASSERT_TRUE(c.flags & COLI_HIT);
    // The offset is kept along the bar's own z axis, so a push along the stage's x still shows up
    // in offset.z, negative being away from the ball.
    EXPECT_LT(offset.z, 0.0f);
    EXPECT_GT(c.pos.x, 2.15f);
}

// ---------------------------------------------------------------- NL meshes

TEST(ModelMeshWalk, EveryMeshUntilTheEndMark) {
    // Zero-filled, and larger than the meshes need, so a write past the end mark stays inside the
    // buffer and can be seen.
    std::vector<u8> object(24 + 3 * 80 + 16 + 8, 0);
    // Words go in and out through memcpy, because the buffer is made of bytes and must not be read
    // through a u32 pointer.
    auto word = [&](size_t at, u32 v) { std::memcpy(&object[at], &v, 4); };
    auto read = [&](size_t at) {
        u32 v;
        std::memcpy(&v, &object[at], 4);
        return v;
    };
    // A mesh is an 80-byte header followed by the number of data bytes given at its offset 76. The
    // first has 16, so the second begins at 24 + 80 + 16 = 120 and the end mark lies at 200.
    size_t m0 = 24, m1 = m0 + 80 + 16, m2 = m1 + 80;
    word(m0, 0xf0), word(m0 + 4, 0xa), word(m0 + 8, 0x100), word(m0 + 76, 16);
    word(m1, 0x0f), word(m1 + 4, 0xb), word(m1 + 8, 0x200), word(m1 + 76, 0);
    word(m2, 0); // end
    // The AND comes before the OR: 0xf0 & 0x30 | 1 = 0x31, and 0x0f & 0x30 | 1 = 1. Without the OR
    // the second mesh's flags would be 0, which is the end mark, and the later walks would stop
    // there.
    model_mesh_flags_and_or(object.data(), 0x30, 0x1);
    EXPECT_EQ(read(m0), 0x31u);
    EXPECT_EQ(read(m1), 0x1u);
    model_mesh_attr_and_or(object.data(), 0xffffffff, 0x100);
    EXPECT_EQ(read(m0 + 4), 0x10au);
    EXPECT_EQ(read(m1 + 4), 0x10bu);
    // An AND mask of 0 discards the old value, so the OR value alone remains.
    model_mesh_texflags_and_or(object.data(), 0, 7);
    EXPECT_EQ(read(m0 + 8), 7u);
    EXPECT_EQ(read(m1 + 8), 7u);
    EXPECT_EQ(read(m2 + 8), 0u); // past the end mark nothing is written
}

} // namespace
