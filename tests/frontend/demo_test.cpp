// The attract demo's clock, its two timelines and its end, followed without
// a disc: the commands are watched and kept from running.
#include "core/debug/debug_mode.h"
#include "core/mode/mode.h"
#include "core/os/frame_clock.h"
#include "core/pad/pad.h"
#include "frontend/demo.h"
#include "world/camera_record.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

struct ran {
    s32 tick, command, argument, parameter;
    bool operator==(const ran&) const = default;
};
std::vector<ran> log;
s32 tick;

class Demo : public testing::Test {
  protected:
    void SetUp() override {
        saved_rate = tick_rate;
        reset();
    }
    static void reset() {
        tick_rate = 50;
        mode = {};
        debug_flags = 0;
        debug_mode_timer = 0;
        std::memset(pad_records, 0, sizeof pad_records);
        std::memset(pad_dirs, 0, sizeof pad_dirs);
        demo_state = {};
        demo_state.running = 1;
        for (demo_clock_event& e : demo_clock_events)
            e.done = 0;
        demo_start_wait = 0;
        demo_movie_ended = 0;
        log.clear();
        tick = 0;
        demo_command_watch = [](s32 c, s32 a, s32 p) {
            log.push_back({tick, c, a, p});
            return true;
        };
    }
    void TearDown() override {
        demo_command_watch = nullptr;
        tick_rate = saved_rate;
    }
    // Runs the demo until it ends or `limit` ticks; the tick it ended on.
    static s32 run(s32 limit) {
        for (tick = 1; tick <= limit; ++tick)
            if (demo_main()) return tick;
        return -1;
    }
    s32 saved_rate = 60;
};

constexpr s32 WAIT = 50; // the start wait at 50 ticks a second

TEST_F(Demo, BothTimelinesRunEachRowOnceInOrderAndTheDemoEndsAtUnit97) {
    const s32 end = run(3000);
    EXPECT_EQ(end, WAIT + 2231);
    EXPECT_EQ(demo_state.unit, 97);
    std::vector<ran> want;
    // The mode timer counts up from 0 once the wait is over: row t runs on
    // tick WAIT + t + 1.
    for (const demo_timer_event& e : demo_timer_events)
        want.push_back({WAIT + e.time + 1, e.command, e.argument, e.parameter});
    // A clock row runs on the first tick whose clock reaches its 60-Hz time
    // scaled to 50 Hz.
    for (const demo_clock_event& e : demo_clock_events) {
        const s32 due = (23 * e.unit + e.frame) * 50 / 60;
        if (WAIT + due > end) continue;
        want.push_back({WAIT + (due == 0 ? 1 : due), e.command, e.argument, e.parameter});
    }
    std::stable_sort(want.begin(), want.end(),
                     [](const ran& a, const ran& b) { return a.tick < b.tick; });
    // Within a tick the mode-timer rows go first, then the clock rows.
    EXPECT_EQ(log, want);
    // The clock rows past the end (the mask at 60-Hz unit 99 falls before
    // it at 50 Hz) all ran once.
    for (const demo_clock_event& e : demo_clock_events)
        EXPECT_EQ(e.done, 1) << int(e.unit) << "," << int(e.frame);
    // The demo ends once.
    for (s32 i = 0; i < 50; ++i)
        EXPECT_EQ(demo_main(), 0);
}

TEST_F(Demo, StartEndsTheDemoUnlessPadOneHoldsATrigger) {
    struct row {
        u16 pad1_dirs;
        s32 pad;
        u16 button;
        bool ends;
    } rows[] = {
        {0, 0, PAD_BTN_START, true},
        {0, 3, PAD_BTN_A, true},
        {0, 1, PAD_BTN_B, false},
        {PAD_DIR_TRIGGER_L, 0, PAD_BTN_START, false},
        {PAD_DIR_TRIGGER_R, 2, PAD_BTN_A, false},
    };
    for (const row& r : rows) {
        reset();
        EXPECT_EQ(run(WAIT + 100), -1);
        pad_dirs[0].current = r.pad1_dirs;
        pad_records[r.pad].pressed.button = r.button;
        EXPECT_EQ(demo_main(), r.ends ? 1 : 0) << r.pad << " " << r.button;
        EXPECT_EQ(demo_state.end_requested, r.ends ? 1 : 0);
    }
}

// The start wait (50 ticks at 50 Hz, 30 at 60) lets the movie get going:
// a Start pressed in it is ignored and not kept, however long it is held;
// one pressed on any later tick ends the demo on that tick.
TEST_F(Demo, StartInTheStartWaitIsIgnoredAndEndsTheDemoAfterIt) {
    struct row {
        s32 rate, press_tick, ends_on; // -1: the demo goes on
    } rows[] = {
        {50, 1, -1}, {50, 25, -1}, {50, 50, -1}, {50, 51, 51}, {50, 90, 90},
        {60, 1, -1}, {60, 30, -1}, {60, 31, 31}, {60, 50, 50},
    };
    for (const row& r : rows) {
        reset();
        tick_rate = r.rate;
        s32 ended = -1;
        for (tick = 1; tick <= 150 && ended < 0; ++tick) {
            // Pressed on one tick, then held.
            pad_records[0].pressed.button = tick == r.press_tick ? PAD_BTN_START : 0;
            pad_records[0].current.button = tick >= r.press_tick ? PAD_BTN_START : 0;
            if (demo_main()) ended = tick;
        }
        EXPECT_EQ(ended, r.ends_on) << r.rate << " Hz, Start on tick " << r.press_tick;
        EXPECT_EQ(demo_state.end_requested, r.ends_on < 0 ? 0 : 1);
        if (r.ends_on >= 0) continue;
        // The clock ran from the end of the wait as if nothing was pressed,
        // and a later Start still ends the demo.
        const s32 wait = r.rate == 50 ? 50 : 30;
        EXPECT_EQ(demo_clock(), 150 - wait) << r.rate << " Hz, Start on tick " << r.press_tick;
        pad_records[0].pressed.button = PAD_BTN_START;
        EXPECT_EQ(demo_main(), 1);
    }
}

TEST_F(Demo, AMovieStoppingBeforeTheFirstUnitEndsTheDemoOnTheNextTick) {
    EXPECT_EQ(run(WAIT + 5), -1);
    demo_movie_ended = 1;
    const u8 frame = demo_state.frame;
    EXPECT_EQ(demo_main(), 1);
    EXPECT_EQ(demo_state.frame, frame); // the clock stood still
    EXPECT_EQ(demo_state.unit, 0);
}

TEST_F(Demo, ADebugPauseStopsTheClockAndTheTimelines) {
    EXPECT_EQ(run(WAIT + 5), -1);
    const s32 clock = demo_clock();
    const size_t n = log.size();
    debug_flags = DEBUG_FLAG_PAUSE;
    pad_records[0].pressed.button = PAD_BTN_START;
    for (s32 i = 0; i < 100; ++i)
        EXPECT_EQ(demo_main(), 0);
    EXPECT_EQ(demo_clock(), clock);
    EXPECT_EQ(log.size(), n);
}

} // namespace

namespace {

// The camera path's hold bit: a table A record moves the eye toward its
// target a step of its speed at a time; with bit 3 the step's yaw and pitch
// stay within the record's limits around the direction of the first step.
TEST_F(Demo, HeldAnglesKeepTheCameraPathWithinItsLimits) {
    struct row {
        u8 flags;
        s16 yaw_limit, pitch_limit;
        vec3 second_target; // after a first step toward (10, 0, 0)
        vec3 eye;           // where the second step leaves the eye
    } rows[] = {
        // Free: straight at the new target, one unit along z.
        {DEMO_CAMERA_PATH_A | DEMO_CAMERA_CURVES_OFF, 0, 0, {1, 0, 10}, {1, 0, 1}},
        // Held to the first direction (+x, already reached on x): no move.
        {DEMO_CAMERA_PATH_A | DEMO_CAMERA_CURVES_OFF | DEMO_CAMERA_HOLD_ANGLES, 0, 0, {1, 0, 10},
         {1, 0, 0}},
        // Held within 45 degrees of +x: the step keeps its z part at cos 45.
        {DEMO_CAMERA_PATH_A | DEMO_CAMERA_CURVES_OFF | DEMO_CAMERA_HOLD_ANGLES, 8192, 0,
         {1, 0, 10}, {1, 0, 0.7071068f}},
        // Limits as wide as a half turn hold nothing.
        {DEMO_CAMERA_PATH_A | DEMO_CAMERA_CURVES_OFF | DEMO_CAMERA_HOLD_ANGLES, 32767, 32767,
         {1, 0, 10}, {1, 0, 1}},
        // Pitch held level: a target straight above is not climbed to.
        {DEMO_CAMERA_PATH_A | DEMO_CAMERA_CURVES_OFF | DEMO_CAMERA_HOLD_ANGLES, 32767, 0,
         {1, 10, 0}, {1, 0, 0}},
    };
    for (const row& r : rows) {
        reset();
        demo_state.camera_flags = r.flags;
        demo_state.camera_record = {};
        demo_state.camera_record.eye_target = {10, 0, 0};
        demo_state.camera_record.look_target = {10, 0, -1};
        demo_state.camera_record.speed = 1.0f;
        demo_state.camera_record.third = 1.0f;
        demo_state.camera_record.yaw_limit = r.yaw_limit;
        demo_state.camera_record.pitch_limit = r.pitch_limit;
        demo_state.base_set = 0;
        camera c{};
        c.eye = {0, 0, 0};
        c.look = {0, 0, -1};
        demo_camera_main(&c, nullptr);
        EXPECT_NEAR(c.eye.x, 1.0f, 1e-4f);
        demo_state.camera_record.eye_target = r.second_target;
        demo_camera_main(&c, nullptr);
        EXPECT_NEAR(c.eye.x, r.eye.x, 1e-3f) << r.yaw_limit << " " << r.pitch_limit;
        EXPECT_NEAR(c.eye.y, r.eye.y, 1e-3f) << r.yaw_limit << " " << r.pitch_limit;
        EXPECT_NEAR(c.eye.z, r.eye.z, 1e-3f) << r.yaw_limit << " " << r.pitch_limit;
    }
}

} // namespace
