// Key curves: step, linear and Hermite segments, exact hits, before the
// first key and past the last, the cursor that only moves forward, and the
// background status queries by scene kind and number.
#include "scene/scn_curve.h"

#include "scene/scnplay.h"
#include "scene/scnplay_file.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

// One key as the test tables write it. A key's kind shapes the segment that starts at it: 1 smooth
// with flat tangents, 2 one tangent for both sides, 3 separate tangents, 4 linear, 5 step.
struct scn_test_key {
    u16 time;
    u8 kind;
    // The key's value stands last: kind 2 holds {tangent, value}, kind 3 {in-tangent, out-tangent,
    // value}, the others the value alone.
    std::vector<f32> values;
};

// A channel over arrays it owns.
struct scn_test_channel {
    std::vector<u16> times;
    std::vector<u8> kinds;
    std::vector<f32> values;
    // Points into the three vectors above, so they must neither grow nor go away while it is in
    // use.
    scn_channel ch{};

    explicit scn_test_channel(const std::vector<scn_test_key>& keys) {
        for (const scn_test_key& k : keys) {
            times.push_back(k.time);
            kinds.push_back(k.kind);
            values.insert(values.end(), k.values.begin(), k.values.end());
        }
        // Taken only once the vectors are full, since a push_back may move their storage. The
        // cursor starts at key 0.
        ch = {u16(keys.size()), 0, times.data(), kinds.data(), values.data()};
    }
};

TEST(SceneCurve, ValuesAlongATable) {
    const std::vector<scn_test_key> linear_then_step = {{0, 4, {0.0f}}, {60, 5, {3.0f}}};
    const std::vector<scn_test_key> smooth = {{0, 1, {0.0f}}, {30, 1, {1.0f}}};
    // In-tangent 0, out-tangent 30: the tangent term at s = 0.5 is 30 x 0.125 = 3.75.
    const std::vector<scn_test_key> hermite3 = {{0, 3, {0.0f, 30.0f, 0.0f}}, {30, 1, {0.0f}}};
    // One tangent serves both sides: 30 x (0.125 - 0.5 + 0.5) + 30 x (0.125 - 0.25).
    const std::vector<scn_test_key> hermite2 = {{0, 2, {30.0f, 0.0f}}, {30, 2, {30.0f, 0.0f}}};
    const std::vector<scn_test_key> held = {{0, 5, {2.0f}}, {10, 5, {7.0f}}};
    // Halfway between the keys, at t = 30, this gives 5 + (10 / 20) x 4 = 7.
    const std::vector<scn_test_key> late = {{20, 4, {5.0f}}, {40, 4, {9.0f}}};
    const struct {
        const char* what;
        const std::vector<scn_test_key>* keys;
        std::vector<f32> times;
        std::vector<f32> expect;
    } cases[] = {
        {"linear, then past the end", &linear_then_step, {30, 60, 90, 200}, {1.5f, 3.0f, 3.0f, 3.0f}},
        {"smooth kind 1 halfway", &smooth, {15}, {0.5f}},
        {"Hermite kind 3", &hermite3, {15}, {3.75f}},
        {"Hermite kind 2", &hermite2, {15}, {3.75f - 3.75f}},
        {"step holds", &held, {0, 5, 9.9f, 10, 11}, {2.0f, 2.0f, 2.0f, 7.0f, 7.0f}},
        {"before the first key", &late, {0, 10, 20, 30}, {5.0f, 5.0f, 5.0f, 7.0f}},
    };
    for (const auto& c : cases) {
        // A fresh channel for each case puts the cursor back at the first key; within a case the
        // times must rise, as the cursor does not go back.
        scn_test_channel cc(*c.keys);
        for (size_t i = 0; i < c.times.size(); ++i)
            EXPECT_NEAR(scn_key_eval(&cc.ch, c.times[i]), c.expect[i], 1e-5f)
                << c.what << " at t = " << c.times[i];
    }
}

TEST(SceneCurve, ExactHitKeepsTheCursorOnTheKey) {
    scn_test_channel cc({{0, 4, {0.0f}}, {30, 4, {6.0f}}, {60, 4, {0.0f}}});
    EXPECT_FLOAT_EQ(scn_key_eval(&cc.ch, 30.0f), 6.0f);
    EXPECT_EQ(cc.ch.index, 1);
    // Between keys the cursor names the key that ends the segment: 45 lies between keys 1 and 2,
    // so the index is 2.
    EXPECT_FLOAT_EQ(scn_key_eval(&cc.ch, 45.0f), 3.0f);
    EXPECT_EQ(cc.ch.index, 2);
    EXPECT_FLOAT_EQ(scn_key_eval(&cc.ch, 61.0f), 0.0f);
    // Here the index equals the key count, so it no longer names a key, unlike the time pointer.
    EXPECT_EQ(cc.ch.index, 3);
    EXPECT_EQ(cc.ch.time, cc.times.data() + 2) << "past the end the cursor rests on the last key";
}

TEST(SceneCurve, BindingWalksTheMapAndSkipsNodesWithoutChannels) {
    // Node 0 has alpha and rotation y, node 1 nothing, node 2 scale z.
    const u16 map[] = {0, 0x200 | 0x10, 2, 0x01, 0xffff, 0};
    // Counts, times, kinds and values are each one run shared by all channels, used up in map
    // order.
    const u16 counts[] = {1, 2, 1};
    const u16 times[] = {0, 0, 10, 5};
    const u8 kinds[] = {5, 3, 2, 4};
    const f32 values[] = {1.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f};
    scn_bind_cursor cursor{map, counts, times, kinds, values};
    // Neither call below is given a node count; the fourth entry stays zeroed, without the created
    // flag.
    scn_node_state nodes[4] = {};
    for (int i = 0; i < 3; ++i) nodes[i].flags = SCN_NODE_CREATED;
    scnplay_channels_setup(nodes, &cursor);
    EXPECT_EQ(nodes[0].channels[SCN_CH_ALPHA].count, 1);
    EXPECT_EQ(nodes[0].channels[SCN_CH_ROT_X + 1].count, 2);
    EXPECT_EQ(nodes[0].channels[SCN_CH_ROT_X + 1].values, values + 1);
    for (const scn_channel& ch : nodes[1].channels) EXPECT_EQ(ch.count, 0);
    EXPECT_EQ(nodes[2].channels[SCN_CH_SCALE_X + 2].count, 1);
    EXPECT_EQ(nodes[2].channels[SCN_CH_SCALE_X + 2].values, values + 6) << "kind 3 then kind 2: five floats";
    // The cursor stops on the 0xffff, not after it.
    EXPECT_EQ(cursor.map, map + 4);

    scn_nodes_eval(nodes, 20.0f);
    EXPECT_FLOAT_EQ(nodes[0].rotation.y, 0.5f) << "past the end: the last key's value";
    // Alpha and scale without keys come out as 1, also beside a keyed axis, as on node 2.
    EXPECT_FLOAT_EQ(nodes[1].alpha, 1.0f);
    EXPECT_FLOAT_EQ(nodes[1].scale.x, 1.0f);
    EXPECT_FLOAT_EQ(nodes[2].scale.z, 0.6f);
    EXPECT_FLOAT_EQ(nodes[2].scale.y, 1.0f);
}

TEST(SceneCurve, StatusQueriesByKindAndScene) {
    const struct {
        s32 kind;
        u16 scene, tick, length;
        u8 bg0, bg1;
        bool event;
        // Mostly tick / length, such as 3 / 20 = 0.15, but kind 6 has its own values by scene, and
        // a length of 0 gives 1.
        f32 progress;
    } cases[] = {
        {0, 1, 10, 20, 1, 0, false, 0.5f},  {8, 8, 0, 20, 0, 1, false, 0.0f},
        {8, 10, 5, 20, 0, 0, false, 0.25f}, {8, 6, 0, 20, 0, 0, false, 0.0f},
        {8, 7, 3, 20, 0, 0, false, 0.15f},  {8, 9, 0, 20, 1, 0, false, 0.0f},
        {7, 4, 0, 20, 1, 0, true, 0.0f},    {7, 14, 0, 20, 1, 0, true, 0.0f},
        {7, 8, 0, 20, 1, 0, false, 0.0f},   {6, 8, 10, 20, 1, 0, true, 1.0f},
        {6, 8, 2, 20, 1, 0, true, 0.5f},    {6, 12, 0, 20, 1, 0, false, 1.0f},
        {6, 5, 10, 20, 1, 0, false, -1.0f}, {3, 2, 0, 0, 1, 0, false, 1.0f},
    };
    for (const auto& c : cases) {
        scnplay_state.kind = c.kind;
        scnplay_state.scene = c.scene;
        scnplay_state.tick = c.tick;
        scnplay_state.length = c.length;
        // No case expects 9, so an entry the query leaves unwritten fails.
        u8 bg[2] = {9, 9};
        scnplay_status_bg(bg);
        EXPECT_EQ(bg[0], c.bg0) << c.kind << "/" << c.scene;
        EXPECT_EQ(bg[1], c.bg1) << c.kind << "/" << c.scene;
        EXPECT_EQ(scnplay_status_event(), c.event) << c.kind << "/" << c.scene;
        EXPECT_FLOAT_EQ(scnplay_status_progress(), c.progress) << c.kind << "/" << c.scene;
    }
    // The play state is global; clearing it keeps the last case out of later tests.
    scnplay_clear();
}

} // namespace
