// The camera records and the CAMERA event: reset, modes and status bytes,
// the world lean of the view, lenses, shakes, screen-mode requests.
#include "ball/camera_fixture.h"
#include "core/pad/pad.h"
#include "stage/info.h"

#include <vector>

namespace {

constexpr u8 MODE_STILL = 6; // a slot that leaves the camera as it is

s32 hook_calls[CAMERA_COUNT];
// Counts runs by the camera's own id and checks the pairing on the way: camera i has to be handed
// ball i.
void count_hook(camera* c, ball* b) {
    ++hook_calls[c->id];
    EXPECT_EQ(b, &ball_pool[c->id]);
}

// The tilt source is a plain function pointer and cannot carry state, so each case passes its tilt
// through these two variables.
s16 tilt_x, tilt_z;
void fixed_tilt(s32, s16* x, s16* z) {
    *x = tilt_x;
    *z = tilt_z;
}

// Row-vector turns as the matrix library builds them, in doubles.
vec3 turn_x(s32 units, const vec3& p) {
    // 65536 units make a full turn. A positive turn here takes +y toward +z: a quarter turn of (0,
    // 1, 0) gives (0, 0, 1).
    const f64 a = units * 2.0 * M_PI / 65536.0, s = std::sin(a), c = std::cos(a);
    return {f32(p.x), f32(p.y * c - p.z * s), f32(p.y * s + p.z * c)};
}
// A positive turn takes +x toward +y. Working in doubles keeps the expected points independent of
// the library's own angle functions.
vec3 turn_z(s32 units, const vec3& p) {
    const f64 a = units * 2.0 * M_PI / 65536.0, s = std::sin(a), c = std::cos(a);
    return {f32(p.x * c - p.y * s), f32(p.x * s + p.y * c), f32(p.z)};
}

} // namespace

TEST_F(CameraTest, ResetKeepsModeAndViewSettingsAndClearsTheRest) {
    // Each field gets a value other than its reset value, so a field that reset misses or wrongly
    // clears shows up below.
    camera& c = cam(2);
    c.mode = 17;
    c.sub_state = 3;
    c.flags = 0xffff;
    c.lens_kind = 4;
    c.lens_shift_x = 0.25f;
    c.fov = 5000;
    c.base_fov = 7000;
    c.viewport_h = 0.5f;
    c.eye = {4, 5, 6};
    c.smoothed_pitch = 300;
    c.last_yaw_step = 12;
    c.far_plane = 3;
    const vec3 push{1, 0, 0};
    // Starts a 30-tick shake, so the two shake checks at the end prove that reset cancels one in
    // progress.
    camera_add_offset(2, 30, &push);

    camera_reset(&c);
    EXPECT_EQ(c.mode, 17);
    EXPECT_EQ(c.sub_state, 3);
    // 0x51 is bits 0, 4 and 6, what remains after starting from sixteen set bits. A new flag that
    // has to survive a reset changes this value.
    EXPECT_EQ(c.flags, 0x51);
    EXPECT_EQ(c.lens_kind, 4);
    EXPECT_EQ(c.lens_shift_x, 0.25f);
    EXPECT_EQ(c.fov, 7000) << "the field of view goes back to the base";
    EXPECT_EQ(c.viewport_h, 0.5f);
    EXPECT_EQ(c.id, 2u);
    expect_near_vec(c.eye, {0, 0, 10}, 0);
    expect_near_vec(c.look, {0, 0, 0}, 0);
    EXPECT_EQ(c.smoothed_pitch, 0);
    EXPECT_EQ(c.last_yaw_step, 0);
    EXPECT_EQ(c.scale, 1.0f);
    EXPECT_EQ(c.near_plane, 0.1f);
    EXPECT_EQ(c.far_plane, 20000.0f);
    EXPECT_EQ(c.shake_on, 0);
    EXPECT_EQ(c.shake_ticks, 0);
}

TEST_F(CameraTest, ModeSettersRespectTheLockAndTheMask) {
    for (camera& c : camera_pool)
        c.sub_state = 5;
    cam(1).flags |= CAMERA_FLAG_LOCKED;
    // Setting the mode for all cameras also clears the sub-state, but the locked camera 1 keeps
    // both its mode and its sub-state of 5.
    camera_set_mode_all(44);
    for (s32 i = 0; i < CAMERA_COUNT; ++i) {
        EXPECT_EQ(cam(i).mode, i == 1 ? CAMERA_MODE_HOLD : 44) << i;
        EXPECT_EQ(cam(i).sub_state, i == 1 ? 5 : 0) << i;
    }
    cam(2).sub_state = 7;
    // Bit i of the mask selects camera i: 0x14 is binary 10100, so cameras 2 and 4 get mode 9. The
    // empty mask after it selects no camera, so mode 10 must appear nowhere.
    camera_set_mode_mask(0x14, 9);
    camera_set_mode_mask(0, 10);
    const u8 modes[] = {44, CAMERA_MODE_HOLD, 9, 44, 9};
    for (s32 i = 0; i < CAMERA_COUNT; ++i)
        EXPECT_EQ(cam(i).mode, modes[i]) << i;
    EXPECT_EQ(cam(2).sub_state, 7) << "the mask leaves the sub-state";

    // The second argument picks setting or clearing. 0x300 is set and 0x100 cleared again, which
    // leaves 0x200 on each camera, the locked one included.
    camera_flags_set_all(0x300, 1);
    camera_flags_set_all(0x100, 0);
    for (camera& c : camera_pool)
        EXPECT_EQ(c.flags & 0x300, 0x200);
}

TEST_F(CameraTest, StatusBytesAndForceFlagsDecideWhichCamerasRun) {
    std::fill(std::begin(hook_calls), std::end(hook_calls), 0);
    camera_mode_module_hook = count_hook;
    // Mode 58 is a module slot: it calls camera_mode_module_hook, so the counters show which
    // cameras ran their mode.
    for (camera& c : camera_pool)
        c.mode = 58;
    u8* status = pool_table[POOL_CAMERA].status;
    status[0] = CAMERA_ON;
    status[1] = CAMERA_OFF;
    // The two flags override different states: RUN_ALWAYS runs camera 1 though it is off, and
    // FORCE runs camera 4 though it is parked. Cameras 2 and 3 have the same states without a flag
    // and must not run.
    cam(1).flags |= CAMERA_FLAG_RUN_ALWAYS;
    status[2] = CAMERA_PARKED;
    status[3] = CAMERA_OFF;
    status[4] = CAMERA_PARKED;
    cam(4).flags |= CAMERA_FLAG_FORCE;
    const mtx parked_view = cam(2).view;
    // Moving the eye makes a rebuilt view differ from the saved one. Without this the matrix
    // comparison would pass even if the parked camera were processed.
    cam(2).eye = {5, 5, 5};

    camera_main();
    const s32 expected[CAMERA_COUNT] = {1, 1, 0, 0, 1};
    for (s32 i = 0; i < CAMERA_COUNT; ++i)
        EXPECT_EQ(hook_calls[i], expected[i]) << i;
    EXPECT_EQ(std::memcmp(&cam(2).view, &parked_view, sizeof(mtx)), 0)
        << "a parked camera keeps its last matrices";

    camera_mode_module_hook = nullptr;
    camera_main(); // the module slots without a hook do nothing
    camera_dest(0);
    for (s32 i = 0; i < CAMERA_COUNT; ++i)
        EXPECT_EQ(camera_status(i), CAMERA_OFF);

    // Player statuses 2 and 4 switch on the camera of the same number, while status 1 on player 3
    // does not.
    pool_table[POOL_PLAYER].status[0] = 2;
    pool_table[POOL_PLAYER].status[2] = 4;
    pool_table[POOL_PLAYER].status[3] = 1;
    camera_enable_for_players();
    const u8 on[CAMERA_COUNT] = {CAMERA_ON, CAMERA_OFF, CAMERA_ON, CAMERA_OFF, CAMERA_OFF};
    for (s32 i = 0; i < CAMERA_COUNT; ++i)
        EXPECT_EQ(camera_status(i), on[i]) << i;
}

TEST_F(CameraTest, ModesWithoutAFunctionRunNothing) {
    // The mode is a u8, so 255 is the highest number that can reach the dispatch. Such modes have
    // to be passed over without a call, leaving mode and eye as they were.
    for (u8 m : {u8(93), u8(97), u8(200), u8(255)}) {
        run_camera(0, m);
        cam(0).eye = {1, 2, 3};
        camera_main();
        EXPECT_EQ(cam(0).mode, m);
        expect_near_vec(cam(0).eye, {1, 2, 3}, 0);
    }
    // The two loops pin the boundary from both sides: a function added at or past
    // CAMERA_MODE_FIRST_EMPTY fails the first, and a gap below it fails the second.
    for (s32 m = CAMERA_MODE_FIRST_EMPTY; m < CAMERA_MODE_SLOTS; ++m)
        EXPECT_EQ(camera_mode_table[m], nullptr) << m;
    for (s32 m = 0; m < CAMERA_MODE_FIRST_EMPTY; ++m)
        EXPECT_NE(camera_mode_table[m], nullptr) << m;
}

TEST_F(CameraTest, ViewIsBuiltFromEyeAndAnglesAndTheBallFrameIsStored) {
    run_camera(0, MODE_STILL);
    camera& c = cam(0);
    ball_pool[0].position = {1, 0, 0};
    c.eye = {1, 0, 3};
    // The look point lies along -z from the eye while the yaw says -x. The disagreement is needed:
    // it shows that the view follows the angles and not the look point.
    c.look = {1, 0, 0};
    c.yaw = 0x4000; // looking along -x
    camera_main();
    // The point straight ahead lies on the view's -z axis.
    expect_near_vec(through(c.view, {-4, 0, 3}), {0, 0, -5}, 1e-5f);
    // The eye is 3 from the ball along world +z. For a camera looking along -x, world -z is to the
    // right, so the offset becomes -3 on x. The look point is on the ball and gives zero.
    expect_near_vec(c.eye_in_ball, {-3, 0, 0}, 1e-5f);
    expect_near_vec(c.look_in_ball, {0, 0, 0}, 1e-5f);
    const mtx first = c.view;
    // The eye moves so that the new view differs from the first. With no tilt the flat view equals
    // the view, so one saved matrix serves for both comparisons.
    c.eye = {0, 0, 0};
    camera_main();
    EXPECT_EQ(std::memcmp(&c.previous_view, &first, sizeof(mtx)), 0);
    EXPECT_EQ(std::memcmp(&c.previous_flat_view, &first, sizeof(mtx)), 0);
}

// The world turns about the ball before it is viewed: the view maps p as
// the untilted view maps ball + R (p - ball).
TEST_F(CameraTest, WorldTiltLeansTheViewAboutTheBall) {
    struct tilt_case {
        const char* name;
        u16 flags;
        bool world_running;
        u32 dips;
        s16 tx, tz;
        s32 view_x, view_z; // turns of the view: z first, then x
        s32 flat_x, flat_z; // turns of the flat view: x first, then z
    };
    // Without the split flag the view takes six tenths of the tilt: 1000 gives 600. With it the
    // tilt is shared, rounding down: 1001 gives 500 for the view and -501 for the flat view, and
    // -501 gives -251 and 250. View turn minus flat turn is then the full tilt, 500 + 501 = 1001,
    // so no unit is lost on odd values.
    const tilt_case cases[] = {
        {"six tenths", 0, true, 0, 1000, -500, 600, -300, 0, 0},
        {"no-tilt flag", CAMERA_FLAG_NO_TILT, true, 0, 1000, -500, 0, 0, 0, 0},
        {"world stopped", 0, false, 0, 1000, -500, 0, 0, 0, 0},
        {"fixed world", 0, true, DIP_FIX_WORLD, 1000, -500, 0, 0, 0, 0},
        {"split halves", CAMERA_FLAG_SPLIT_TILT, true, 0, 1001, -501, 500, -251, -501, 250},
        {"split ignores the world", CAMERA_FLAG_SPLIT_TILT, false, 0, 1000, -500, 500, -250, -500,
         250},
    };
    camera_world_tilt_source = fixed_tilt;
    // Eye and ball are both away from the origin, so leaning about the wrong point moves the
    // results.
    const vec3 eye{1, 2, 10}, b{2, 1, -3};
    for (const tilt_case& t : cases) {
        SCOPED_TRACE(t.name);
        tilt_x = t.tx;
        tilt_z = t.tz;
        event_set_state(EVENT_WORLD, t.world_running ? STAT_NORMAL : STAT_NULL);
        dip_switch = t.dips;
        run_camera(0, MODE_STILL);
        cam(0).flags = t.flags;
        cam(0).eye = eye;
        // With all angles at zero the untilted view is just a shift by minus the eye, which is why
        // the expected points below subtract it.
        cam(0).pitch = cam(0).yaw = cam(0).roll = 0;
        ball_pool[0].position = b;
        camera_main();
        for (const vec3& p : {vec3{2, 2, -3}, vec3{3, 1, -3}, vec3{0, -1, 4}}) {
            const vec3 d{p.x - b.x, p.y - b.y, p.z - b.z};
            // The inner call turns first. The order matters at this tolerance: for the point one
            // unit along x, turning by z then x gives a depth change of about 0.029 * 0.058 =
            // 0.0017, far above 1e-4, while the other order gives none.
            const vec3 rv = turn_x(t.view_x, turn_z(t.view_z, d));
            const vec3 rf = turn_z(t.flat_z, turn_x(t.flat_x, d));
            expect_near_vec(through(cam(0).view, p),
                            {b.x + rv.x - eye.x, b.y + rv.y - eye.y, b.z + rv.z - eye.z}, 1e-4f);
            expect_near_vec(through(cam(0).flat_view, p),
                            {b.x + rf.x - eye.x, b.y + rf.y - eye.y, b.z + rf.z - eye.z}, 1e-4f);
        }
    }
}

TEST_F(CameraTest, LensKindsAdjustFieldOfViewAndShift) {
    struct lens_case {
        const char* name;
        u8 kind;
        s32 id;
        s16 fov_before;
        f32 shift_before[2];
        s16 fov_after;
        f32 shift_after[2];
        void (*setup)();
    };
    // 7777 and the shifts 0.2 and 0.3 are marker values, so a kind that leaves a field alone is
    // told from one that writes it. Angles are in 65536ths of a turn: 5461 is 30 degrees and 910
    // is 5.
    const lens_case cases[] = {
        {"kind 0 centres", 0, 0, 7777, {0.2f, 0.3f}, 7777, {0, 0}, nullptr},
        {"kind 4", 4, 0, 7777, {0.2f, 0.3f}, 7777, {0, -0.375f}, nullptr},
        {"kind 7", 7, 0, 7777, {0.2f, 0.3f}, 7777, {0, -0.54f}, nullptr},
        {"kind 8", 8, 0, 7777, {0.2f, 0.3f}, 5461, {0, 0}, nullptr},
        {"kind 9 is not listed", 9, 0, 7777, {0.2f, 0.3f}, 7777, {0.2f, 0.3f}, nullptr},
        {"kind 11 is not listed", 11, 0, 7777, {0.2f, 0.3f}, 7777, {0.2f, 0.3f}, nullptr},
        {"kind 6 with a course",
         6,
         0,
         7777,
         {0.2f, 0.3f},
         5461,
         {-0.3f, 0},
         [] { mode.course = 1; }},
        {"kind 6 late",
         6,
         0,
         7777,
         {0.2f, 0.3f},
         5461,
         {0, 0},
         [] {
             mode.course = 1;
             // At timer 1141 kind 6 no longer shifts the picture by -0.3, though its field of view
             // stays at 5461.
             camera_pool[0].timer = 1141;
         }},
        {"kind 10 at least 1",
         10,
         0,
         7777,
         {0.2f, 0.3f},
         1,
         {0.2f, 0.3f},
         [] { camera_lens_fov = 0; }},
        {"kind 10 camera 2", 10, 2, 7777, {0, 0}, 3000, {0, 0}, [] { camera_lens_fov = 3000; }},
        {"kind 10 camera 1", 10, 1, 7777, {0, 0}, 4096, {0, 0}, nullptr},
        {"kind 12 off",
         12,
         0,
         7777,
         {0.2f, 0.3f},
         7777,
         {0.2f, 0.3f},
         [] { camera_lens_override = 0; }},
        {"kind 12 on",
         12,
         0,
         7777,
         {0.2f, 0.3f},
         8192,
         {0.5f, -0.25f},
         [] {
             camera_lens_override = 1;
             // 45 degrees is an eighth of a turn, hence the expected 8192.
             camera_lens_override_degrees = 45.0f;
             camera_lens_override_shift[0] = 0.5f;
             camera_lens_override_shift[1] = -0.25f;
         }},
        {"kind 15 camera 0",
         15,
         0,
         7777,
         {0, 0},
         1234,
         {0, 0},
         [] { camera_lens_module_fov = 1234; }},
        {"kind 15 camera 3", 15, 3, 7777, {0, 0}, 910, {0, 0}, nullptr},
    };
    for (const lens_case& t : cases) {
        SCOPED_TRACE(t.name);
        // Rows share these globals, so they are cleared before each one. camera_lens_fov and
        // camera_lens_module_fov are not: the rows for kind 10 camera 1 and kind 15 camera 3 run
        // with the previous row's value still set and must ignore it.
        mode.course = 0;
        camera_lens_override = 0;
        camera& c = cam(t.id);
        run_camera(t.id, MODE_STILL);
        c.timer = 0;
        // Has to follow the timer reset above, or the late case would lose its 1141.
        if (t.setup) t.setup();
        c.lens_kind = t.kind;
        c.fov = t.fov_before;
        c.lens_shift_x = t.shift_before[0];
        c.lens_shift_y = t.shift_before[1];
        camera_main();
        EXPECT_EQ(c.fov, t.fov_after);
        EXPECT_EQ(c.lens_shift_x, t.shift_after[0]);
        EXPECT_EQ(c.lens_shift_y, t.shift_after[1]);
        EXPECT_EQ(c.tan_half_fov, ang_tan(u16(c.fov >> 1)));
        // A field of view of 1 halves to 0 in whole units, so the tangent is 0 and has no
        // reciprocal to compare.
        if (c.tan_half_fov != 0.0f) {
            EXPECT_FLOAT_EQ(c.cot_half_fov, 1.0f / c.tan_half_fov);
        }
    }
}

TEST_F(CameraTest, EasingLensShiftStopsAtZero) {
    run_camera(0, MODE_STILL);
    camera& c = cam(0);
    c.lens_kind = 2;
    c.lens_shift_x = 0.01f;
    c.lens_shift_y = -0.002f;
    camera_main();
    // Each tick takes 1/240, about 0.0042, off the shift. The y shift of -0.002 is smaller than
    // one step and must stop at 0 instead of crossing over. The x shift goes 0.01, 0.0058, 0.0017
    // and reaches 0 on the third tick.
    EXPECT_NEAR(c.lens_shift_x, 0.01f - 1.0f / 240.0f, 1e-7f);
    EXPECT_EQ(c.lens_shift_y, 0.0f);
    camera_main();
    camera_main();
    EXPECT_EQ(c.lens_shift_x, 0.0f);
}

TEST_F(CameraTest, BallLensKeepsTheBallInView) {
    run_camera(0, MODE_STILL);
    camera& c = cam(0);
    c.lens_kind = 5;
    ball_pool[0].position = {0, 0, 0};
    ball_pool[0].radius = 0.5f;
    camera_main(); // the view is built before the lens reads it
    // The first run already changed the field of view, so it is put back to give the easing step
    // below a known start.
    c.fov = CAMERA_DEFAULT_FOV;
    camera_main();
    // The target angle spans 1 unit to each side at a distance of 10, about 11.4 degrees in all.
    // One tick closes a 32nd of the gap to it, which is the shift by 5.
    const s16 a = s16(2 * ang_atan2(1.0f, 10.0f));
    EXPECT_EQ(c.fov, s16(CAMERA_DEFAULT_FOV + ((a - CAMERA_DEFAULT_FOV) >> 5)));

    const s16 held = c.fov;
    debug_flags = DEBUG_FLAG_PAUSE;
    camera_main();
    EXPECT_EQ(c.fov, held) << "frozen cameras keep their lens";
    debug_flags = 0;

    ball_pool[0].position = {0, 0, 20}; // behind the eye
    camera_main();
    // 21845 is 120 degrees. With the ball behind the eye the lens goes there in a single tick
    // instead of easing.
    EXPECT_EQ(c.fov, 21845);
}

TEST_F(CameraTest, ShakesRunTheLongestCountAndNegativeCountsNeverEnd) {
    run_camera(0, MODE_STILL);
    const vec3 push{1, 0, 0}, none{0, 0, 0};
    camera_add_offset(0, 10, &push);
    // A push of zero adds nothing but its count, so the shake lasting 20 ticks instead of 10 shows
    // that the longer count wins.
    camera_add_offset(0, 20, &none);
    camera_add_offset(7, 5, &push); // no such camera
    camera_main();
    // view = untilted view x translate(displacement): the world moves by it.
    EXPECT_NEAR(cam(0).view[3][0], 0.85f, 1e-6f);
    EXPECT_NEAR(cam(0).flat_view[3][0], 0.85f, 1e-6f);
    // Together with the run above this makes 19 of the 20 ticks, which leaves a count of 1.
    for (s32 t = 1; t < 19; ++t)
        camera_main();
    EXPECT_EQ(cam(0).shake_on, 1);
    EXPECT_EQ(cam(0).shake_ticks, 1);

    debug_flags = DEBUG_FLAG_HOLD;
    const vec3 held = cam(0).shake_displacement;
    camera_main();
    expect_near_vec(cam(0).shake_displacement, held, 0);
    EXPECT_EQ(cam(0).shake_ticks, 1) << "a frozen shake does not count down";
    debug_flags = 0;

    camera_main();
    EXPECT_EQ(cam(0).shake_on, 0);
    expect_near_vec(cam(0).shake_displacement, none, 0);
    camera_main();
    EXPECT_EQ(cam(0).view[3][0], 0.0f);

    // An endless shake has to survive a later finite one. Taking the plain maximum of -1 and 5
    // would choose 5 and end it within the 100 ticks.
    camera_add_offset(0, -1, &push);
    camera_add_offset(0, 5, &push);
    for (s32 t = 0; t < 100; ++t)
        camera_main();
    // The shake stays switched on even after its movement has died away, since an endless count
    // has nothing to run down.
    EXPECT_EQ(cam(0).shake_on, 1);
    EXPECT_EQ(cam(0).shake_ticks, -1);
    EXPECT_LT(std::fabs(cam(0).shake_displacement.x), 0.01f) << "the spring settles";
}

TEST_F(CameraTest, ScreenModeRequestLastsOneStart) {
    mode.widescreen = 1;
    // A viewport 1 wide and 0.5 high doubles the screen's proportion. Camera 3 gets zero width and
    // height, where dividing the two would not give a number.
    camera_set_viewport(1, 0, 0, 1, 0.5f);
    camera_set_viewport(3, 0, 0, 0, 0);
    camera_screen_mode_request = 0;
    camera_init();
    EXPECT_EQ(camera_screen_mode, 0);
    // Starting consumes the request and -1 means none is waiting, so the next camera_init comes up
    // in mode 2.
    EXPECT_EQ(camera_screen_mode_request, -1);
    EXPECT_FLOAT_EQ(camera_screen_width, 853.3333f);
    EXPECT_FLOAT_EQ(cam(1).aspect, 2.0f * CAMERA_ASPECT_16_9);
    EXPECT_EQ(cam(3).aspect, CAMERA_ASPECT_4_3) << "no viewport: no proportion, no NaN";
    EXPECT_EQ(cam(1).fov, CAMERA_DEFAULT_FOV);
    camera_init();
    EXPECT_EQ(camera_screen_mode, 2);
    // Request 3 gives 4:3 proportions even though the test set mode.widescreen to 1.
    camera_screen_mode_request = 3;
    camera_init();
    EXPECT_FLOAT_EQ(cam(1).aspect, 2.0f * CAMERA_ASPECT_4_3);
}

TEST_F(CameraTest, TestCameraSwitchNeedsDebugModeAndBPlusY) {
    for (pad_record& p : pad_records)
        p = pad_record{};
    // Pad 0 carries the same buttons but reports itself unplugged, so the working press has to
    // come from pad 2.
    pad_records[0].current.err = PAD_ERR_NO_PAD;
    pad_records[0].current.button = PAD_BTN_B;
    pad_records[0].pressed.button = PAD_BTN_Y;
    auto press_on_pad_2 = [] {
        pad_records[2].current.button = PAD_BTN_B;
        pad_records[2].pressed.button = PAD_BTN_Y;
    };
    dip_switch = DIP_DEBUG | DIP_NO_INTR;
    press_on_pad_2();
    camera_main();
    EXPECT_EQ(dip_switch & DIP_TEST_CAM, 0u) << "debug mode is off";

    debug_flags = DEBUG_FLAG_ON;
    camera_main();
    EXPECT_EQ(dip_switch, DIP_DEBUG | DIP_TEST_CAM);
    // Nothing refreshes the pads between calls, so Y still counts as newly pressed and this run
    // acts as a second press. DIP_NO_INTR is cleared while the test camera is on and comes back
    // when it goes off.
    camera_main();
    EXPECT_EQ(dip_switch, DIP_DEBUG | DIP_NO_INTR) << "Y toggles, B + Y switches off";

    dip_switch = DIP_TEST_CAM; // without DIP_DEBUG the pads are not read
    camera_main();
    EXPECT_EQ(dip_switch, DIP_TEST_CAM);
}

TEST_F(CameraTest, InfoTimeAddKeepsTheTimerInRange) {
    struct time_case {
        s16 timer, limit;
        s32 n;
        s16 timer_after, limit_after;
    };
    // The timer stops at 0, as 50 - 100 shows, and at 21659, as 21000 + 5000 shows. The limit is
    // raised only when the timer passes it: 3000 + 1000 lifts 3600 to 4000, while 100 + 100 leaves
    // it alone.
    const time_case cases[] = {
        {50, 3600, -100, 0, 3600},
        {100, 3600, 100, 200, 3600},
        {3000, 3600, 1000, 4000, 4000},
        {21000, 21000, 5000, 21659, 21659},
    };
    for (const time_case& t : cases) {
        info.timer = t.timer;
        info.time_limit = t.limit;
        info_time_add(t.n);
        EXPECT_EQ(info.timer, t.timer_after) << t.timer << " + " << t.n;
        EXPECT_EQ(info.time_limit, t.limit_after) << t.timer << " + " << t.n;
    }
}
