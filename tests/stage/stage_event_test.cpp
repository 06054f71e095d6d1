// The STAGE event over StageBuilder stages: group clocks (one-shot and
// looping at 50 ticks), play-state changes and rewinds, the animated pose and
// the conveyor's previous translation, the seesaw, the event's clock rules,
// and the light and fog animation.
#include "core/debug/debug_mode.h"
#include "core/math/math_angle.h"
#include "core/math/math_mtx.h"
#include "core/mode/mode.h"
#include "core/os/frame_clock.h"
#include "stage/info.h"
#include "stage/stage_curve.h"
#include "stage/stage_event.h"
#include "stage/stage_fixture.h"
#include "stage/stage_load.h"

#include <cmath>

namespace {

class StageEventTest : public test_support::stage_heap_test {
  protected:
    void SetUp() override {
        stage_heap_test::SetUp();
        tick_rate = 50;
        tick_rate_f = 50.0f;
        info = {};
        debug_flags = 0;
        stage_id = 1;
        stage_state = {};
        stage_fog_anim_kind = -1;
        stage_light_anim_flag = 0;
    }
    void TearDown() override {
        stage_group_handlers_free();
        drop_stage();
        stage_heap_test::TearDown();
    }
    // The stage made current with its group states, as the loader leaves it.
    void load(const StageBuilder& b) {
        make_stage_current(b);
        stage_group_handlers_create();
    }
    static StageBuilder one_group(u16 flags, f32 start, f32 end) {
        StageBuilder b;
        b.groups.resize(2);
        stage_group_desc& g = b.groups[1];
        g.flags = flags;
        g.anim[4] = {{0, 0}, {10, 10}};
        g.loop_start = start;
        g.loop_end = end;
        g.anim_id = 7;
        return b;
    }
    // The group's time at a frame, the frame held where it is set.
    static f32 time_at(u32 group, s32 frame) {
        coli_group_state& s = coli_group_states[group];
        s.frame = frame;
        u32 saved = stage_state.flags;
        stage_state.flags |= STAGE_CLOCK_FROZEN;
        f32 t = stage_group_clock(&s, &stage_def->groups[group]);
        stage_state.flags = saved;
        return t;
    }
};

TEST_F(StageEventTest, LoopingClockWrapsIntoItsLoop) {
    load(one_group(0, 1.0f, 3.0f));
    struct {
        s32 frame;
        f32 time;
    } cases[] = {{0, 1.0f}, {75, 2.5f}, {100, 1.0f}, {150, 2.0f}, {-25, 2.5f}};
    for (auto c : cases)
        EXPECT_FLOAT_EQ(time_at(1, c.frame), c.time) << "frame " << c.frame;
}

TEST_F(StageEventTest, ZeroLengthLoopHoldsItsStart) {
    load(one_group(0, 2.0f, 2.0f));
    for (s32 frame : {0, 37, 1000})
        EXPECT_EQ(time_at(1, frame), 2.0f);
    // The effect models wrap their clock the same way.
    EXPECT_EQ(stage_loop_wrap(5.5f, 1.0f, 1.0f), 1.0f);
    EXPECT_FLOAT_EQ(stage_loop_wrap(5.5f, 1.0f, 3.0f), 2.5f);
}

TEST_F(StageEventTest, OneShotStopsAtSixtyFramesASecond) {
    load(one_group(COLI_GROUP_ONE_SHOT, 0.0f, 2.0f));
    coli_group_state& s = coli_group_states[1];
    f32 t = 0;
    for (s32 i = 0; i < 200 && (s.play_state & 7) == GROUP_PLAY; ++i)
        t = stage_group_clock(&s, &stage_def->groups[1]);
    EXPECT_EQ(s.frame, 120);
    EXPECT_FLOAT_EQ(t, 2.4f);
    EXPECT_EQ(s.play_state & 7, GROUP_STOP);
    // Reverse runs back to the start bound and stops there.
    stage_group_set_state(7, GROUP_FAST_REVERSE);
    for (s32 i = 0; i < 200 && (s.play_state & 7) == GROUP_FAST_REVERSE; ++i)
        stage_group_clock(&s, &stage_def->groups[1]);
    EXPECT_EQ(s.frame, 0);
}

TEST_F(StageEventTest, RewindRulesAndStopping) {
    load(one_group(COLI_GROUP_ONE_SHOT, 0.5f, 2.0f));
    coli_group_state& s = coli_group_states[1];
    for (s32 i = 0; i < 40; ++i)
        stage_anim_update();
    stage_group_set_state(7, GROUP_STOP);
    EXPECT_EQ(0, std::memcmp(&s.previous, &s.current, sizeof(mtx)));
    EXPECT_EQ(stage_group_find(7, GROUP_STOP), 1);
    EXPECT_EQ(stage_group_find(7, GROUP_PLAY), 0);
    EXPECT_EQ(stage_group_find(99, GROUP_PLAY), 1);
    s32 frame = s.frame;
    stage_group_set_state(7, GROUP_REVERSE);
    EXPECT_EQ(s.frame, frame);
    stage_group_set_state(7, GROUP_STOP);
    stage_group_set_state(7, GROUP_PLAY);
    EXPECT_EQ(s.frame, 30);
    // A stopped group is skipped: its matrices stay.
    stage_group_set_state(7, GROUP_STOP);
    mtx before = s.current;
    stage_anim_update();
    EXPECT_EQ(0, std::memcmp(&before, &s.current, sizeof(mtx)));
}

TEST_F(StageEventTest, PoseMatrixAndConveyorPreviousTranslation) {
    StageBuilder b;
    b.groups.resize(2);
    stage_group_desc& g = b.groups[1];
    g.origin = {1, 0, 0};
    g.conveyor = {0.5f, 0, 0};
    g.anim[1] = {{0, 0}, {1, 90}}; // rotation y in degrees
    g.anim[3] = {{0, 1}, {1, 3}};  // translation x
    g.loop_start = 0;
    g.loop_end = 10;
    load(b);
    coli_group_state& s = coli_group_states[1];
    // At rest: identity, the previous matrix trailing by one tick of belt.
    EXPECT_FLOAT_EQ(s.previous[3][0], -0.6f);
    EXPECT_FLOAT_EQ(s.prev_pos[0], 1.0f - 0.6f);
    for (s32 i = 0; i < 25; ++i)
        stage_anim_update(); // frame 25: 0.5 s
    EXPECT_FLOAT_EQ(s.time, 0.5f);
    EXPECT_FLOAT_EQ(s.pos[0], 2.0f);
    EXPECT_EQ(s.rot[1], s16(s32(ANG_UNITS_PER_DEGREE * 45.0f)));
    // The previous translation is the last one less the belt's tick.
    EXPECT_NEAR(s.prev_pos[0], 1.96f - 0.6f, 1e-5f);
    // The origin maps to the translation; a point one unit out along x turns
    // 45 degrees about y with it.
    mtx_a_from_mtx(&s.current);
    vec3 p;
    mtx_a_tf_point_xyz(&p, 1, 0, 0);
    EXPECT_NEAR(p.x, 2.0f, 1e-4f);
    mtx_a_tf_point_xyz(&p, 2, 0, 0);
    EXPECT_NEAR(p.x, 2.0f + std::sqrt(0.5f), 1e-3f);
    EXPECT_NEAR(p.z, -std::sqrt(0.5f), 1e-3f);
}

// A rotation curve's value may be any float: the angle wraps as it does in
// range, however large, and a value that is no number is level. The loader
// refuses keys that are no numbers or past their bounds; the keys here are
// written after it, as memory gone wrong would hold them: keys at the ends of
// the float range make an infinity (the Hermite terms overflow) or a NaN (a
// span longer than any float, times a slope of zero).
TEST_F(StageEventTest, RotationCurvesOfAnyFloatGiveAnAngle) {
    const f32 big = 3.4e38f;
    struct row {
        stage_curve curve;
        s16 angle;
    } rows[] = {
        {{{0, 90.0f, 0}}, s16(s32(ANG_UNITS_PER_DEGREE * 90.0f))},
        {{{0, -90.0f, 0}}, s16(s32(ANG_UNITS_PER_DEGREE * -90.0f))},
        {{{0, 360.0f * 1000.0f + 90.0f, 0}},
         s16(s64(ANG_UNITS_PER_DEGREE * (360.0f * 1000.0f + 90.0f)))},
        {{{0, 3.0e30f, 0}}, s16(s64(std::fmod(ANG_UNITS_PER_DEGREE * 3.0e30f, 65536.0f)))},
        {{{0, -3.0e30f, 0}}, s16(s64(std::fmod(ANG_UNITS_PER_DEGREE * -3.0e30f, 65536.0f)))},
        {{{-1, big, 2, 0, big}, {1, big, 2, -big, 0}}, 0}, // an infinity
        {{{-big, 45, 2, 0, 0}, {big, 45, 2, 0, 0}}, 0},     // a NaN
    };
    for (const row& r : rows) {
        StageBuilder b;
        b.groups.resize(2);
        b.groups[1].anim[2] = stage_curve(r.curve.size(), {0, 0}); // rotation z
        b.groups[1].loop_end = 10;
        load(b);
        keyframe_key* keys = stage_def->groups[1].anim->rot[2].keys.get();
        for (size_t k = 0; k < r.curve.size(); ++k)
            keys[k] = {r.curve[k].mode, r.curve[k].time, r.curve[k].value, r.curve[k].in_tangent,
                       r.curve[k].out_tangent};
        stage_anim_update();
        const f32 value = stage_curve_value(stage_def->groups[1].anim->rot[2],
                                            coli_group_states[1].time);
        EXPECT_EQ(std::isfinite(value), r.curve.size() == 1) << value;
        EXPECT_EQ(coli_group_states[1].rot[2], r.angle) << value;
        stage_group_handlers_free();
        drop_stage();
    }
}

TEST_F(StageEventTest, SeesawDampingAtFiftyTicks) {
    EXPECT_FLOAT_EQ(seesaw_damping_for_rate(1.0f, 50), 1.0f);
    EXPECT_FLOAT_EQ(seesaw_damping_for_rate(0.9f, 50), 0.8f * 0.9f + 0.2f * 0.81f);
    EXPECT_FLOAT_EQ(seesaw_damping_for_rate(0.9f, 60), 0.9f);
    EXPECT_NEAR(seesaw_damping_for_rate(0.9f, 25), 0.6f * 0.81f + 0.4f * 0.729f, 1e-6f);
    // No rate yet: as tuned, not an endless loop.
    EXPECT_FLOAT_EQ(seesaw_damping_for_rate(0.9f, 0), 0.9f);
}

TEST_F(StageEventTest, SeesawTipsTowardTheLoadAndSpringsBack) {
    StageBuilder b;
    b.groups.resize(2);
    stage_group_desc& g = b.groups[1];
    g.flags = COLI_GROUP_SEESAW;
    g.origin = {0, 1, 0};
    g.seesaw[0] = 1.0f; // sensitivity
    g.seesaw[1] = 5.0f; // friction: damping 0.9 a tick at 60
    g.seesaw[2] = 2.0f; // spring
    load(b);
    ASSERT_EQ(stage_group_handler_count, 1);
    stage_group_handler* h = coli_group_states[1].handler;
    ASSERT_NE(h, nullptr);
    auto& w = *static_cast<seesaw_work*>(h->work);
    EXPECT_FLOAT_EQ(w.sensitivity, 40.0f);
    EXPECT_FLOAT_EQ(w.spring, -4.0f * 3600.0f / 2500.0f);
    EXPECT_EQ(stage_group_handler_state_size(h), 4u);
    // A ball landing on the +x side pushes the board down there.
    coli_handler_hit hit = {0, 0, {2, 1, 0}, {0, -1.0f, 0}};
    h->hit(h, &hit);
    EXPECT_LT(w.velocity, 0.0f);
    f32 lowest = 0.0f;
    for (s32 i = 0; i < 400; ++i) {
        stage_anim_update();
        lowest = std::min(lowest, w.angle);
    }
    EXPECT_LT(lowest, -100.0f);
    EXPECT_LT(std::fabs(w.angle), -lowest / 4.0f);
    // The pivot stays put and the board's +x end went down.
    h->hit(h, &hit);
    stage_anim_update();
    mtx_a_from_mtx(&coli_group_states[1].current);
    vec3 p;
    mtx_a_tf_point_xyz(&p, 0, 1, 0);
    EXPECT_NEAR(p.y, 1.0f, 1e-5f);
    mtx_a_tf_point_xyz(&p, 3, 1, 0);
    EXPECT_LT(p.y, 1.0f);
    f32 saved = 0;
    stage_group_handler_save(h, &saved);
    EXPECT_EQ(saved, w.angle);
}

TEST_F(StageEventTest, HandlersGoBackToTheHeap) {
    StageBuilder b;
    b.groups.resize(4);
    b.groups[1].flags = COLI_GROUP_SEESAW;
    b.groups[3].flags = COLI_GROUP_SEESAW;
    load(b);
    EXPECT_EQ(stage_group_handler_count, 2);
    EXPECT_EQ(coli_group_states[2].handler, nullptr);
    stage_group_handlers_free();
    EXPECT_EQ(stage_group_handler_count, 0);
    EXPECT_EQ(coli_group_states[1].handler, nullptr);
    s32 before = OSCheckHeap(heap_);
    stage_group_handlers_create();
    EXPECT_LT(OSCheckHeap(heap_), before);
    stage_group_handlers_free();
    EXPECT_EQ(OSCheckHeap(heap_), before);
}

TEST_F(StageEventTest, SpinPairCarriesTheShadowWithTheTop) {
    StageBuilder b;
    b.groups.resize(3);
    b.model_defs.push_back({0, {{"MOT_TOP_SDWg", 0}}});
    b.model_defs.push_back({0, {{"MOT_NOCOLI_SPIN_SHADOW", 0}}});
    b.groups[1].models.push_back(0);
    b.groups[1].anim[1] = {{0, 0}, {10, 3600}}; // 360 degrees a second about y
    b.groups[1].anim[3] = {{0, 2}};
    b.groups[1].loop_end = 10;
    b.groups[2].models.push_back(1);
    load(b);
    stage_id = 5;
    for (s32 i = 0; i < 5; ++i)
        stage_anim_update();
    const coli_group_state& top = coli_group_states[1];
    const mtx& shadow = coli_group_states[2].current;
    // Turning forward (previous below current): the shadow takes the top's
    // translation and its angle.
    ASSERT_LT(top.prev_rot[1], top.rot[1]);
    mtx_a_from_translate(2, 0, 0);
    mtx_a_rotate_y(top.rot[1]);
    mtx want;
    mtx_a_to_mtx(&want);
    for (s32 r = 0; r < 4; ++r)
        for (s32 c = 0; c < 3; ++c)
            EXPECT_NEAR(shadow[r][c], want[r][c], 1e-5f) << r << c;
    // Without both named groups nothing moves.
    stage_id = 209;
    stage_def->groups[2].model_defs.count = 0;
    mtx before = coli_group_states[2].current;
    stage_anim_update();
    EXPECT_EQ(0, std::memcmp(&before, &coli_group_states[2].current, sizeof(mtx)));
}

TEST_F(StageEventTest, EventClockRules) {
    StageBuilder b = one_group(0, 0.0f, 100.0f);
    b.groups[1].ref_points.push_back({{0, 0, 0}, 2});
    load(b);
    stage_init();
    EXPECT_EQ(stage_fog_anim_kind, -1);
    for (s32 i = 0; i < 3; ++i)
        stage_main();
    EXPECT_EQ(stage_state.frame, 3u);
    EXPECT_EQ(stage_state.clock, 2.0f);
    EXPECT_EQ(coli_group_states[1].frame, 3);
    // The reference point rides with the group.
    EXPECT_FLOAT_EQ(coli_group_states[1].ref_point[1], 3.0f / 50.0f);
    // Debug pause or a single step hold everything.
    debug_flags = DEBUG_FLAG_PAUSE;
    stage_main();
    debug_flags = 0;
    EXPECT_EQ(stage_state.frame, 3u);
    // Held or frozen: the stage clock does not count.
    stage_state.flags = STAGE_CLOCK_FROZEN;
    stage_main();
    EXPECT_EQ(stage_state.frame, 3u);
    EXPECT_EQ(coli_group_states[1].frame, 3);
    stage_state.flags = 0;
    // The countdown clock runs from six seconds down.
    info.flags = 0x100;
    mode.timer = 250;
    stage_main();
    EXPECT_EQ(stage_state.clock, 50.0f);
    EXPECT_EQ(stage_state.frame, u32(6 * 50));
    info.flags = 0;
    // A module's hook runs each tick and survives a restart.
    static s32 calls;
    calls = 0;
    EXPECT_EQ(stage_hook_swap([] { ++calls; }), nullptr);
    stage_main();
    stage_init();
    stage_main();
    EXPECT_EQ(calls, 2);
    stage_hook_swap(nullptr);
}

TEST_F(StageEventTest, MaskSetters) {
    stage_draw_mask_set(3);
    EXPECT_TRUE(stage_state.flags & STAGE_DRAW_MASK_ON);
    EXPECT_EQ(stage_state.draw_mask_index, 3);
    stage_draw_mask_set(0);
    EXPECT_FALSE(stage_state.flags & STAGE_DRAW_MASK_ON);
    stage_coli_mask_set(1);
    EXPECT_TRUE(stage_state.flags & STAGE_COLI_MASK_ON);
    stage_coli_mask_set(-1);
    EXPECT_FALSE(stage_state.flags & STAGE_COLI_MASK_ON);
}

TEST_F(StageEventTest, LightAndFogAnimation) {
    StageBuilder b;
    b.groups.resize(1);
    b.light_anim[0] = {{0, 1}};
    b.light_anim[1] = {{0, 0}};
    b.light_anim[2] = {{0, 0}};
    b.fog_anim[0] = {{0, 10}, {1, 20}};
    b.fog_anim[1] = {{0, 100}};
    b.fog_anim[2] = {{0, 2.0f}}; // out of range: clamped to 255
    b.fog_anim[3] = {{0, 0.5f}};
    b.fog_anim[4] = {{0, -1.0f}};
    b.loop_start = 0;
    b.loop_end = 2;
    load(b);
    stage_light_anim(0.0f);
    // Light along +x: yaw atan2(1, 0) - 0x8000, level.
    EXPECT_EQ(stage_light_anim_out.yaw, s16(0x4000 - 0x8000));
    EXPECT_EQ(stage_light_anim_out.pitch, 0);
    // Clock 150 of a 120-long loop: 0.5 s in.
    stage_fog_anim(150.0f);
    EXPECT_FLOAT_EQ(stage_fog_anim_out.start, 15.0f);
    EXPECT_FLOAT_EQ(stage_fog_anim_out.end, 100.0f);
    EXPECT_EQ(stage_fog_anim_out.red, 255);
    EXPECT_EQ(stage_fog_anim_out.green, 127);
    EXPECT_EQ(stage_fog_anim_out.blue, 0);
}

TEST(StageRipple, SurfaceFollowsThePositionDeform) {
    f32 out[3], n[3];
    const f32 off[3] = {10.5f, 0, 0};
    EXPECT_EQ(shape_stage134_surface(off, out, n, 0), 0);
    // Before the wave front arrives the floor is flat.
    const f32 p[3] = {3, 0, 4};
    ASSERT_EQ(shape_stage134_surface(p, out, n, -90.0f), 1);
    EXPECT_EQ(out[1], 0.0f);
    EXPECT_EQ(n[1], 1.0f);
    for (f32 c : {0.0f, 40.0f, 90.0f}) {
        f32 v[3] = {3, 0, 4};
        shape_stage134_deform_pos(v, c);
        shape_stage134_surface(p, out, n, c);
        EXPECT_EQ(out[1], v[1]) << c;
        EXPECT_NEAR(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], 1.0f, 1e-5f);
    }
}

} // namespace
