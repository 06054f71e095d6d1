// Making cameras current: split-screen viewports, the projection with its
// widescreen rule and lens shift, the draw work area, the 2-D camera.
#include "ball/camera_fixture.h"

namespace {

// {type, x scale, x offset, y scale, y offset, two depth terms}
struct projection {
    f32 p[7];
    f32 x_scale() const { return p[1]; }
    f32 x_offset() const { return p[2]; }
    f32 y_scale() const { return p[3]; }
    f32 y_offset() const { return p[4]; }
    // This is the z at which p[5] * z + p[6] is zero, so it gives the near distance only while the
    // loaded matrix puts depth zero at the near plane. A p[5] of zero, as in a projection that was
    // never loaded, would divide by zero.
    f32 near_plane() const { return -p[6] / p[5]; }
};

projection loaded_projection() {
    projection out;
    GXGetProjectionv(out.p);
    return out;
}

f32 tan_degrees(f64 d) {
    return f32(std::tan(d * M_PI / 180.0));
}

// The angle whose tangent is t, doubled, in angle units.
f64 double_atan_units(f64 t) {
    // A full turn is 65536 units, so the tangent of 30 degrees gives 60 degrees, about 10923
    // units. The half-height view's tangent, 0.433, gives about 46.8 degrees, or 8524 units.
    return 2.0 * std::atan(t) * 65536.0 / (2.0 * M_PI);
}

} // namespace

TEST_F(CameraTest, SplitScreensForOneToFourPlayers) {
    struct rect {
        f32 x, y, w, h;
    };
    // Rows go by player count less one, columns by camera, in fractions of the screen. An all-zero
    // rectangle marks a camera the layout leaves unused.
    const rect layouts[4][4] = {
        {{0, 0, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {{0, 0, 1, 0.5f}, {0, 0.5f, 1, 0.5f}, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {{0, 0, 1, 0.5f}, {0, 0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f, 0.5f}, {0, 0, 0, 0}},
        {{0, 0, 0.5f, 0.5f},
         {0.5f, 0, 0.5f, 0.5f},
         {0, 0.5f, 0.5f, 0.5f},
         {0.5f, 0.5f, 0.5f, 0.5f}},
    };
    // A half-height view keeps 2 atan(tan 30 x 0.75) of its height's angle.
    const f64 half_height_fov = double_atan_units(std::tan(M_PI / 6) * 0.75);
    for (s32 players = 1; players <= 4; ++players) {
        SCOPED_TRACE(players);
        // The marker is written again before every layout, so a camera_player_init that touched
        // camera 4 for just one player count would still be caught.
        cam(4).viewport_w = 0.25f;
        camera_player_init(players);
        EXPECT_EQ(cam(4).viewport_w, 0.25f) << "camera 4 is not part of the layout";
        for (s32 i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            const rect& r = layouts[players - 1][i];
            const camera& c = cam(i);
            EXPECT_EQ(c.viewport_x, r.x);
            EXPECT_EQ(c.viewport_y, r.y);
            EXPECT_EQ(c.viewport_w, r.w);
            EXPECT_EQ(c.viewport_h, r.h);
            // An unused camera has no height either, so the division by r.h below must not be
            // reached; such a camera is expected to hold the plain 4:3 aspect.
            if (r.w == 0) {
                EXPECT_EQ(c.aspect, CAMERA_ASPECT_4_3);
                continue;
            }
            // Full width at half height doubles the aspect to 8:3, while a quarter screen keeps
            // 4:3 because both sides are halved.
            EXPECT_FLOAT_EQ(c.aspect, CAMERA_ASPECT_4_3 * r.w / r.h);
            // The angle depends on height alone, so a quarter view narrows just as a full-width
            // half view does. The tolerance of 2 units is about 0.01 degrees.
            if (r.h == 0.5f) {
                EXPECT_NEAR(c.base_fov, half_height_fov, 2.0);
                EXPECT_EQ(c.fov, c.base_fov);
            } else {
                EXPECT_EQ(c.base_fov, CAMERA_DEFAULT_FOV);
            }
            // The view's pixels on the 640 x 448 frame.
            camera_apply(i);
            f32 v[6];
            GXGetViewportv(v);
            // The last player of four, at (0.5, 0.5), gets 320, 224, 320, 224. These products are
            // exact in floating point, which is why they can be compared without a tolerance. The
            // last two values are the depth range.
            const f32 expected[6] = {640 * r.x, 448 * r.y, 640 * r.w, 448 * r.h, 0, 1};
            for (int k = 0; k < 6; ++k)
                EXPECT_EQ(v[k], expected[k]) << k;
            s32 sx, sy, sw, sh;
            GXGetScissor(&sx, &sy, &sw, &sh);
            EXPECT_EQ(sx, s32(640 * r.x));
            EXPECT_EQ(sy, s32(448 * r.y));
            EXPECT_EQ(sw, s32(640 * r.w));
            EXPECT_EQ(sh, s32(448 * r.h));
        }
    }
}

TEST_F(CameraTest, AViewWithoutAreaKeepsTheLastViewport) {
    camera_player_init(2);
    camera_apply(1);
    f32 before[6], after[6];
    GXGetViewportv(before);
    camera_apply(3); // a zero viewport
    GXGetViewportv(after);
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(after[k], before[k]);
    // Only the viewport load is skipped: the camera still becomes current, so the current id and
    // the viewport last loaded can belong to different cameras.
    EXPECT_EQ(camera_current_id, 3);
    EXPECT_EQ(camera_current, &cam(3));
}

TEST_F(CameraTest, PlayerCountsOutsideOneToFourStop) {
    for (s32 n : {0, 5, -1}) {
        // The call runs in a child process, so its exit does not end the loop. The message is
        // matched as the program prints it, so its spelling here has to follow the program's.
        EXPECT_EXIT(camera_player_init(n), testing::ExitedWithCode(1), "Ielligal player number")
            << n;
    }
}

TEST_F(CameraTest, SelectingTheCurrentCameraAgainDoesNothing) {
    camera_select(2);
    const mtx* work = camera_draw_work();
    // This has to be a copy, since work points into the live area that the later calls would
    // overwrite.
    const mtx loaded = work[DRAW_WORK_VIEW];
    // The 99 marks the camera's matrix as newer than the loaded one: it must stay out of the work
    // area while camera 2 is merely selected again, and turn up there once camera 2 is really
    // applied.
    cam(2).view[3][0] = 99.0f;
    camera_select(2);
    camera_select_view(2);
    EXPECT_EQ(std::memcmp(&work[DRAW_WORK_VIEW], &loaded, sizeof(mtx)), 0);

    camera_select_view(1); // the viewport stays camera 2's
    EXPECT_EQ(camera_current_id, 1);
    EXPECT_EQ(camera_viewport_id, 2);
    camera_select(1);
    EXPECT_EQ(camera_viewport_id, 1);

    camera_apply_2d();
    EXPECT_EQ(camera_current_id, CAMERA_ID_2D);
    EXPECT_EQ(camera_viewport_id, CAMERA_ID_2D);
    // The pointer rests on camera 0 while both ids hold CAMERA_ID_2D, so the pointer alone can't
    // tell the 2-D camera from camera 0.
    EXPECT_EQ(camera_current, &cam(0));
    camera_select(2);
    EXPECT_EQ(work[DRAW_WORK_VIEW][3][0], 99.0f) << "after the 2-D camera it applies again";
}

TEST_F(CameraTest, DrawWorkAreaHoldsTheFiveMatrices) {
    camera& c = cam(1);
    for (s32 k = 0; k < 4; ++k) {
        mtx* m = k == 0   ? &c.view
                 : k == 1 ? &c.previous_view
                 : k == 2 ? &c.flat_view
                          : &c.previous_flat_view;
        // Each element encodes its matrix, row and column, so a swapped slot or a transposed copy
        // shows up: row 1, column 3 of the flat view is 213.
        for (int r = 0; r < 4; ++r)
            for (int col = 0; col < 4; ++col)
                (*m)[r][col] = f32(k * 100 + r * 10 + col);
    }
    c.eye = {1, 3, 2};
    camera_apply(1);
    const mtx* w = camera_draw_work();
    EXPECT_EQ(std::memcmp(&w[DRAW_WORK_FLAT_VIEW], &c.flat_view, sizeof(mtx)), 0);
    EXPECT_EQ(std::memcmp(&w[DRAW_WORK_VIEW], &c.view, sizeof(mtx)), 0);
    EXPECT_EQ(std::memcmp(&mtx_b, &c.view, sizeof(mtx)), 0);
    EXPECT_EQ(std::memcmp(&w[DRAW_WORK_PREVIOUS_VIEW], &c.previous_view, sizeof(mtx)), 0);
    EXPECT_EQ(std::memcmp(&w[DRAW_WORK_PREVIOUS_FLAT_VIEW], &c.previous_flat_view, sizeof(mtx)), 0);
    // The sky view takes its first three rows from the flat view, but its translation is just the
    // eye's height negated. Had the eye (1, 3, 2) gone through the flat view's rows, the result
    // would be in the hundreds instead of (0, -3, 0).
    const mtx& sky = w[DRAW_WORK_SKY_VIEW];
    for (int r = 0; r < 3; ++r)
        for (int col = 0; col < 4; ++col)
            EXPECT_EQ(sky[r][col], c.flat_view[r][col]);
    EXPECT_EQ(sky[3][0], 0.0f);
    EXPECT_EQ(sky[3][1], -3.0f);
    EXPECT_EQ(sky[3][2], 0.0f);
}

TEST_F(CameraTest, WidescreenModesNarrowTheProjection) {
    struct screen_case {
        u32 widescreen;
        s8 screen_mode;
        f32 width, ratio;
        f32 tan_scale; // the projected half-height against the camera's
    };
    // In each row the width is 480 x ratio x tan_scale: 480 x 16/9 x 0.75 is 640, and with
    // 0.8660254, the square root of 0.75, it is about 739.
    const screen_case cases[] = {
        {0, 1, 640.0f, CAMERA_ASPECT_4_3, 1.0f},
        {1, 0, 853.3333f, CAMERA_ASPECT_16_9, 1.0f},
        {1, 1, 640.0f, CAMERA_ASPECT_16_9, 0.75f},
        {1, 2, 739.00836f, CAMERA_ASPECT_16_9, 0.8660254f},
        {1, 3, 640.0f, CAMERA_ASPECT_4_3, 1.0f},
    };
    for (const screen_case& t : cases) {
        SCOPED_TRACE(testing::Message() << t.widescreen << " " << s32(t.screen_mode));
        mode.widescreen = t.widescreen;
        camera_screen_mode = t.screen_mode;
        // The mode fields must be set before this call, and the aspects updated before
        // camera_apply, because the projection is built from the camera's stored aspect.
        camera_screen_metrics();
        EXPECT_FLOAT_EQ(camera_screen_width, t.width);
        EXPECT_EQ(camera_screen_aspect(), t.ratio);
        camera_update_aspect();
        EXPECT_EQ(cam(0).aspect, t.ratio);
        camera_apply(0);
        const projection p = loaded_projection();
        const f32 t30 = tan_degrees(30.0);
        EXPECT_NEAR(p.y_scale(), 1.0f / (t30 * t.tan_scale), 2e-3f);
        // With 16:9 and a scale of 0.75, y is about 2.309 and x about 1.299, the same x as in
        // plain 4:3: that mode keeps the horizontal view and cuts the height.
        EXPECT_NEAR(p.x_scale(), p.y_scale() / t.ratio, 2e-3f);
        EXPECT_NEAR(camera_effective_tan, t30 * t.tan_scale, 1e-4f);
    }
    // Any other screen mode keeps what the metrics and aspects were.
    camera_screen_mode = 7;
    camera_screen_metrics();
    camera_update_aspect();
    // These are the values left by the table's last row, so reordering the rows means changing
    // them too.
    EXPECT_FLOAT_EQ(camera_screen_width, 640.0f);
    EXPECT_EQ(cam(0).aspect, CAMERA_ASPECT_4_3);
}

TEST_F(CameraTest, LensShiftMovesTheProjectionOffCentre) {
    camera& c = cam(0);
    c.lens_shift_x = 0.25f;
    c.lens_shift_y = 0.5f;
    // The tangent is stored apart from the angle, so it is worked out again here from half of fov
    // before the camera is applied.
    c.tan_half_fov = ang_tan(u16(c.fov >> 1));
    camera_apply(0);
    projection p = loaded_projection();
    EXPECT_NEAR(p.x_offset(), -0.25f, 1e-4f);
    EXPECT_NEAR(p.y_offset(), -0.5f, 1e-4f);
    // The overlay projection counts the shift twice.
    camera_apply_main_projection();
    p = loaded_projection();
    EXPECT_NEAR(p.x_offset(), -0.5f, 1e-4f);
    EXPECT_NEAR(p.y_offset(), -1.0f, 1e-4f);

    mtx m;
    // Here the vertical shift is negative, so the offset comes out positive; the horizontal one is
    // zero and must leave its term exactly zero.
    camera_projection_from_fov(&m, CAMERA_DEFAULT_FOV, 2.0f, 1.0f, 100.0f, 0, -0.5f);
    EXPECT_NEAR(m[1][2], 0.5f, 1e-4f);
    EXPECT_EQ(m[0][2], 0.0f);
}

TEST_F(CameraTest, PartyGamesPickTheirOwnNearPlanes) {
    struct near_case {
        s32 sub;
        s32 id;
        f32 near_plane; // 0: 1.7320509 x 0.1 / tan half fov
    };
    const near_case cases[] = {
        {SMD_MINI_BILLIARDS_MAIN, 0, 0.1f}, {SMD_MINI_BILLIARDS_MAIN, 1, 5.0f},
        {SMD_MINI_BILLIARDS_MAIN, 3, 0.1f}, {SMD_MINI_FUTSAL_MAIN, 2, 0.0f},
        {SMD_MINI_FUTSAL_MAIN, 1, 5.0f},
    };
    main_mode = MD_MINI;
    for (const near_case& t : cases) {
        SCOPED_TRACE(testing::Message() << t.sub << " camera " << t.id);
        sub_mode = t.sub;
        camera& c = cam(t.id);
        // A near plane of 5 is unlike either override, so a result of 5 shows that the camera kept
        // its own.
        c.near_plane = 5.0f;
        c.far_plane = 50.0f;
        c.fov = 5461;
        c.tan_half_fov = ang_tan(u16(c.fov >> 1));
        camera_apply(t.id);
        // The 1.7320509 is one over the tangent of 30 degrees, so a 60 degree view would get 0.1.
        // The 5461 units used here are about 30 degrees, whose half has a tangent near 0.268,
        // giving about 0.647.
        const f32 expected = t.near_plane != 0 ? t.near_plane : 1.7320509f * 0.1f / c.tan_half_fov;
        EXPECT_NEAR(loaded_projection().near_plane(), expected, expected * 1e-3f);
    }
}

TEST_F(CameraTest, ViewportChangeOfTheCurrentCameraAppliesAtOnce) {
    camera_apply(1);
    camera_set_viewport(1, 0.5f, 0, 0.5f, 1);
    f32 v[6];
    GXGetViewportv(v);
    // The new x and width of 0.5 each become 320 pixels with no camera_apply in between.
    EXPECT_EQ(v[0], 320.0f);
    EXPECT_EQ(v[2], 320.0f);
    EXPECT_EQ(v[3], 448.0f);
    camera_set_viewport(2, 0, 0, 0.25f, 0.25f); // not current: nothing loaded
    GXGetViewportv(v);
    EXPECT_EQ(v[0], 320.0f);

    camera_reset_viewports();
    // After the reset only camera 0 has an area; applying one of the others would leave the loaded
    // viewport as it was.
    EXPECT_EQ(cam(0).viewport_w, 1.0f);
    for (s32 i = 1; i < CAMERA_COUNT; ++i)
        EXPECT_EQ(cam(i).viewport_w, 0.0f) << i;
}

TEST_F(CameraTest, TheTwoDCameraIgnoresTheCameras) {
    camera_apply_2d();
    // The record is copied before camera 0 is changed, because the second camera_apply_2d writes
    // to the same global.
    const view_frustum_record first = view_frustum;
    f32 v[6];
    GXGetViewportv(v);
    EXPECT_EQ(v[2], 640.0f);
    EXPECT_EQ(v[3], 448.0f);
    EXPECT_NEAR(loaded_projection().y_scale(), 1.0f / tan_degrees(30.0), 1e-3f);

    cam(0).eye = {5, 6, 7};
    cam(0).yaw = 1234;
    cam(0).fov = 3000;
    cam(0).aspect = 3.0f;
    camera_apply_2d();
    // The tolerance is zero because both passes should do the same arithmetic on the same inputs;
    // any difference means a value from camera 0 leaked in.
    expect_near_vec(view_frustum.origin, {0, 0, 0}, 0);
    for (int i = 0; i < 4; ++i) {
        expect_near_vec(view_frustum.world_planes[i], first.world_planes[i], 0);
        EXPECT_EQ(view_frustum.view_planes[i].x, first.view_planes[i].x);
        EXPECT_EQ(view_frustum.view_planes[i].y, first.view_planes[i].y);
        EXPECT_EQ(view_frustum.view_planes[i].z, first.view_planes[i].z);
    }
}
