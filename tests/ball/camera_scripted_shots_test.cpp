// Scripted cameras over their ticks: the line-up's shots and skip, the
// stage preview's accepted shots and bounded redraw, the second-start
// pull-back, the scripted look at an ape, and the author and demo cameras.
#include "ball/ape.h"
#include "ball/camera_stage_fixture.h"
#include "core/memory/pool.h"
#include "core/mode/mode.h"
#include "render/screen_fade.h"
#include "stage/stage_load.h"

namespace {

std::vector<vec3> lineup_slots;
bool lineup_idle = true;

void use_lineup(s32 n) {
    lineup_slots.clear();
    for (s32 i = 0; i < n; ++i)
        lineup_slots.push_back({f32(i) * 2.0f, 1.0f, 0.0f});
    camera_lineup_hooks.count = [] { return s32(lineup_slots.size()); };
    camera_lineup_hooks.slot_pos = [](s32 slot, vec3* out) { *out = lineup_slots[size_t(slot)]; };
    camera_lineup_hooks.bounds = [](vec3* out) { *out = {4.0f, 1.0f, 0.5f}; };
    camera_lineup_hooks.is_idle = [] { return lineup_idle; };
    camera_lineup_hooks.frame = nullptr;
}

} // namespace

class ScriptedShotTest : public StageCameraTest {
  protected:
    void SetUp() override {
        StageCameraTest::SetUp();
        load_stage(plain_stage());
        mode.flag = 0;
        mode.cursor = 0;
        lineup_idle = true;
        std::memset(pad_records, 0, sizeof pad_records);
        pad_merged_dirs = {};
        fade_state = screen_fade{};
    }
    void TearDown() override {
        camera_lineup_hooks = {};
        camera_preview_byte_hook = nullptr;
        camera_preview_hold_hook = nullptr;
        camera_demo_init_hook = nullptr;
        camera_demo_main_hook = nullptr;
        camera_script_ape = nullptr;
        stage_preview_rows = stage_preview_table;
        StageCameraTest::TearDown();
    }

    // Which slot the line-up camera films at this tick: the eye is 1.2 in
    // front of a slot (the line-up faces -z in its own frame).
    static s32 filmed_slot() {
        for (size_t i = 0; i < lineup_slots.size(); ++i)
            if (std::fabs(cam(0).eye.x - lineup_slots[i].x) < 1e-4f &&
                std::fabs(cam(0).eye.z - (lineup_slots[i].z - 1.2f)) < 1e-4f)
                return s32(i);
        return -1;
    }
};

TEST_F(ScriptedShotTest, LineUpFilmsEachCharacterThenTheGroup) {
    struct row {
        s32 count;
        std::vector<s32> order;
    };
    for (const row& r : {row{5, {1, 0, 2, 3, 4}}, row{2, {0, 1}}, row{3, {1, 0, 2}}}) {
        SCOPED_TRACE(r.count);
        use_lineup(r.count);
        start(70);
        ASSERT_EQ(cam(0).mode, 71);
        std::vector<s32> seen{filmed_slot()};
        for (s32 t = 1; t < 272 * r.count; ++t) {
            tick();
            expect_finite();
            if (t % 272 == 0) seen.push_back(filmed_slot());
            // Risen and settled for the last part of each shot.
            if (t % 272 == 250) {
                const vec3 p = lineup_slots[size_t(seen.back())];
                expect_near_vec(cam(0).eye, {p.x, p.y + 0.3f, p.z - 1.2f}, 1e-4f);
                EXPECT_EQ(cam(0).yaw, s16(0x8000));
            }
        }
        EXPECT_EQ(seen, r.order);
        // The group shot eases back to 3 in front of the bounds in 8 ticks.
        for (s32 t = 0; t < 20; ++t)
            tick();
        expect_near_vec(cam(0).eye, {4.0f, 1.7f, 0.5f - 3.0f}, 1e-4f);
        expect_near_vec(cam(0).look, {4.0f, 1.7f, 0.5f - 2.0f}, 1e-4f);
        for (s32 t = 0; t < 3000; ++t)
            tick();
        EXPECT_EQ(cam(0).timer, 2176);
    }
}

TEST_F(ScriptedShotTest, LineUpSkipsToTheGroupShotOnAPressAfterTickNine) {
    use_lineup(4);
    pool_table[POOL_PLAYER].status[0] = 2;
    pool_table[POOL_PLAYER].high_water = 1;
    start(70);
    pad_records[0].pressed.button = PAD_BTN_A;
    // Held from the start, the press counts from tick 9 on.
    for (s32 t = 1; t < 8; ++t)
        tick();
    EXPECT_EQ(cam(0).timer, 8);
    tick();
    EXPECT_EQ(cam(0).timer, 272 * 4);
    // A line-up already running starts on the group shot.
    lineup_idle = false;
    pad_records[0].pressed.button = 0;
    start(70);
    EXPECT_EQ(cam(0).timer, 272 * 4 + 1);
    // Nobody in the line-up: nothing is filmed.
    use_lineup(0);
    cam(0).eye = {7, 7, 7};
    start(70);
    expect_near_vec(cam(0).eye, {0, 0, 10}, 0);
}

TEST_F(ScriptedShotTest, PreviewTableRowsAndStages) {
    EXPECT_EQ(stage_preview_row_of(3), 0);
    EXPECT_EQ(stage_preview_row_of(201), 1);
    EXPECT_EQ(stage_preview_row_of(155), 4);
    EXPECT_EQ(stage_preview_row_of(353), 13);
    EXPECT_EQ(stage_preview_row_of(7), 0);
    const stage_preview_row& r4 = stage_preview_table[4];
    EXPECT_EQ(r4.eye_base[2], 350.0f);
    EXPECT_EQ(r4.look_offset[0], 25.0f);
    EXPECT_EQ(r4.sway, 0.1f);
    EXPECT_EQ(r4.pitch_lower, -4096);
    EXPECT_EQ(stage_preview_table[6].look_spread, 120.0f);
    EXPECT_EQ(stage_preview_table[6].pitch_upper, 16383);
    for (const stage_preview_row& r : stage_preview_table) {
        EXPECT_GT(r.sway, 0.0f);
        EXPECT_LT(r.pitch_lower, r.pitch_upper);
    }
}

TEST_F(ScriptedShotTest, PreviewOpensInPlaceThenDrawsShotsInsideTheRowsBounds) {
    for (s32 row = 0; row < STAGE_PREVIEW_ROWS; ++row) {
        SCOPED_TRACE(row);
        stage_id = s16(stage_preview_stages[row]);
        const stage_preview_row& r = stage_preview_table[row];
        start(80);
        ASSERT_EQ(cam(0).mode, 81);
        // The opening shot stays where mode 80 put it; its sway starts at 0.
        expect_near_vec(cam(0).eye, {-75.424f, 24.188f, 94.232f}, 1e-2f);
        EXPECT_GE(cam(0).timer, 599);
        EXPECT_LE(cam(0).timer, 1199);
        for (s32 shot = 0; shot < 20; ++shot) {
            const s16 pitch = cam(0).pitch, yaw = cam(0).yaw;
            cam(0).timer = 1;
            tick();
            expect_finite();
            EXPECT_GT(cam(0).pitch, r.pitch_lower);
            EXPECT_LT(cam(0).pitch, r.pitch_upper);
            EXPECT_GE(vec_distance(cam(0).eye, cam(0).look), 500.0f * r.sway - 0.5f);
            EXPECT_TRUE(std::abs(s16(cam(0).pitch - pitch)) >= 8000 ||
                        std::abs(s16(cam(0).yaw - yaw)) >= 8000);
        }
    }
}

TEST_F(ScriptedShotTest, PreviewKeepsItsShotWhenARowAllowsNone) {
    // Pitch bounds that nothing lies strictly between.
    stage_preview_row rows[STAGE_PREVIEW_ROWS];
    std::copy(std::begin(stage_preview_table), std::end(stage_preview_table), rows);
    rows[0].pitch_upper = 0;
    rows[0].pitch_lower = 0;
    stage_preview_rows = rows;
    stage_id = 3;
    camera_preview_byte_hook = [] { return 1; }; // no opening shot
    start(80);
    expect_finite();
    // The mode-80 shot is kept; the sway then tips it out of range, so a
    // new (equally hopeless) draw is asked for every tick, bounded each time.
    for (s32 t = 0; t < 50; ++t) {
        tick();
        expect_finite();
        EXPECT_LT(vec_distance(cam(0).eye, {-75.424f, 24.188f, 94.232f}), 1.0f);
    }
}

TEST_F(ScriptedShotTest, PreviewHoldByteAndFadeStopTheShotTimer) {
    stage_id = 3;
    start(80);
    const s16 t0 = cam(0).timer;
    camera_preview_hold_hook = [] { return 1; };
    for (s32 t = 0; t < 30; ++t)
        tick();
    EXPECT_EQ(cam(0).timer, t0);
    camera_preview_hold_hook = nullptr;
    tick();
    EXPECT_EQ(cam(0).timer, t0 - 1);
    fade_state.type = FADE_HOLD;
    fade_state.timer = 10;
    const vec3 eye = cam(0).eye;
    tick();
    EXPECT_EQ(cam(0).timer, t0 - 1);
    expect_near_vec(cam(0).eye, eye, 0);
}

TEST_F(ScriptedShotTest, SecondStartPullsBackUntilTick659) {
    StageBuilder s = plain_stage();
    s.has_start2 = true;
    s.start2 = {{3, 1, -2}, {0, 0, 0}, 0};
    load_stage(s);
    start(25);
    ASSERT_EQ(cam(0).mode, 26);
    EXPECT_EQ(cam(0).lens_kind, 7);
    expect_near_vec(cam(0).eye, {3, 1.2f, -3.4f}, 1e-5f);
    for (s32 t = 0; t < 1000; ++t) {
        tick();
        expect_finite();
    }
    EXPECT_EQ(cam(0).timer, 659);
    expect_near_vec(cam(0).eye, {3, 1.2f, -2 - 1.4f - 0.005f * 659}, 1e-3f);
    expect_near_vec(cam(0).look, {3, 1.1f, -2 - 0.005f * 659}, 1e-3f);
    // A confirmed second choice draws it in.
    mode.flag = 0x4;
    mode.cursor = 1;
    for (s32 t = 0; t < 200; ++t)
        tick();
    expect_near_vec(cam(0).eye, {3, 1.2f, -4.8f}, 1e-3f);
    // No second start: the stage origin.
    load_stage(plain_stage());
    mode.flag = 0;
    start(25);
    expect_near_vec(cam(0).eye, {0, 0.2f, -1.4f}, 1e-5f);
}

TEST_F(ScriptedShotTest, ApeScriptPassesItsKeyPoints) {
    ape a{};
    a.position = {0, 0, -1};
    camera_script_ape = &a;
    start(41);
    ASSERT_EQ(cam(0).mode, 42);
    EXPECT_EQ(cam(0).lens_kind, 6);
    expect_near_vec(cam(0).eye, {0, 2.3f, -4}, 1e-5f);
    EXPECT_EQ(cam(0).timer, 1);
    struct key {
        s32 at;
        vec3 eye;
        vec3 look;
    };
    // At tick 600 P2 swings an eighth of a turn about the look point.
    vec3 swung;
    mtx_a_from_translate(0, 0.4f, -1);
    mtx_a_rotate_y(-8192);
    mtx_a_tf_point_xyz(&swung, 0, 0, -2);
    const key keys[] = {
        {480, {0, 0.4f, -4}, {0, 0.4f, -1}},
        {600, swung, {0, 0.4f, -1}},
        {1140, {0, 4, -2}, {0, 0.4f, -1}},
        {1365, {0, 4, -4.6f}, {0, 15.4f, -1}},
    };
    for (const key& k : keys) {
        while (cam(0).timer < k.at)
            tick();
        tick();
        SCOPED_TRACE(k.at);
        expect_near_vec(cam(0).eye, k.eye, 1e-3f);
        expect_near_vec(cam(0).look, k.look, 1e-3f);
    }
    // The trigger runs it at double speed; the timer never wraps.
    pad_merged_dirs.current = PAD_DIR_TRIGGER_L;
    const s16 t0 = cam(0).timer;
    tick();
    EXPECT_EQ(cam(0).timer, t0 + 2);
    cam(0).timer = 32766;
    tick();
    tick();
    EXPECT_EQ(cam(0).timer, 32767);
}

TEST_F(ScriptedShotTest, AuthorCameraCopiesTheRecordEvenWhileFrozen) {
    camera_author = {1234, 5000, {1, 2, 3}, {1, 2, 0}};
    start(84);
    EXPECT_EQ(cam(0).mode, 85);
    expect_near_vec(cam(0).eye, {1, 2, 3}, 0);
    EXPECT_EQ(cam(0).roll, 1234);
    EXPECT_EQ(cam(0).fov, 5000);
    EXPECT_EQ(cam(0).yaw, 0);
    debug_flags = DEBUG_FLAG_PAUSE;
    camera_author.eye = {4, 5, 6};
    tick();
    expect_near_vec(cam(0).eye, {4, 5, 6}, 0);
    debug_flags = 0;
}

TEST_F(ScriptedShotTest, DemoCameraRunsTheDemosOwnFunctions) {
    static s32 inits, mains;
    inits = mains = 0;
    camera_demo_init_hook = [](camera*) { ++inits; };
    camera_demo_main_hook = [](camera*, ball*) { ++mains; };
    start(29);
    EXPECT_EQ(cam(0).mode, 30);
    tick();
    tick();
    EXPECT_EQ(inits, 1);
    EXPECT_EQ(mains, 2);
}
