// The view frustum: spheres just inside and outside each side plane, the
// side behind the eye, boxes, the lens shift, and the world-space test
// against the view-space test over random cameras.
#include "ball/camera_fixture.h"

#include <random>

namespace {

constexpr f64 DEG = M_PI / 180.0;

// The frustum of an eye at the origin looking down -z, matrix A identity.
void plain_frustum(f32 aspect, f32 shift_x, f32 shift_y) {
    const vec3 eye{0, 0, 0};
    const s16 level[3] = {0, 0, 0};
    view_frustum_set(&eye, level, 60.0f, aspect, shift_x, shift_y);
    mtx_a_identity();
}

// A point at distance d from the eye, turned by angle a (radians) from -z
// toward the given side: 0 right (+x), 1 left, 2 down (-y), 3 up.
vec3 toward(s32 side, f64 a, f64 d) {
    const f32 s = f32(d * std::sin(a)), c = f32(-d * std::cos(a));
    switch (side) {
    case 0:
        return {s, 0, c};
    case 1:
        return {-s, 0, c};
    case 2:
        return {0, -s, c};
    default:
        return {0, s, c};
    }
}

bool visible_all_ways(const vec3& p, f32 r) {
    const s32 a = view_point_visible_b(&p, r);
    EXPECT_EQ(view_point_visible_vs(&p, r), a);
    EXPECT_EQ(view_point_visible(&p, r, 1.0f), a);
    EXPECT_EQ(view_sphere_visible_world(&p, r), a) << "in front of the eye the side planes decide";
    return a != 0;
}

} // namespace

TEST_F(CameraTest, SpheresBehindTheEyeAreCutByTheirRadius) {
    plain_frustum(CAMERA_ASPECT_4_3, 0, 0);
    const vec3 half{0, 0, 0.5f}, one_and_half{0, 0, 1.5f};
    EXPECT_TRUE(view_point_visible_b(&half, 1.0f));
    EXPECT_FALSE(view_point_visible_b(&one_and_half, 1.0f));
    EXPECT_TRUE(view_point_visible(&one_and_half, 1.0f, 2.0f)) << "the scale widens the radius";
}

// Each side plane at the angle the lens gives it: a point 0.3 degrees inside
// is seen, 0.3 degrees outside is not, unless its radius reaches back in.
TEST_F(CameraTest, SpheresJustInsideAndOutsideEachPlane) {
    struct edge_case {
        const char* name;
        f32 shift_x, shift_y;
        s32 side;
        f64 angle; // from the axis, radians
    };
    const f64 t = std::tan(30 * DEG), aspect = 4.0 / 3.0;
    const f64 h = std::atan(aspect * t);
    const edge_case cases[] = {
        {"right", 0, 0, 0, h},
        {"left", 0, 0, 1, h},
        {"bottom", 0, 0, 2, 30 * DEG},
        {"top", 0, 0, 3, 30 * DEG},
        // A shift moves the picture as the projection does: shift y 0.5
        // puts the centre half a half-screen up, so the view reaches
        // atan(0.5 t) up and atan(1.5 t) down.
        {"top with shift y", 0, 0.5f, 3, std::atan(0.5 * t)},
        {"bottom with shift y", 0, 0.5f, 2, std::atan(1.5 * t)},
        {"right with shift x", 0.25f, 0, 0, std::atan(0.75 * aspect * t)},
        {"left with shift x", 0.25f, 0, 1, std::atan(1.25 * aspect * t)},
    };
    for (const edge_case& e : cases) {
        SCOPED_TRACE(e.name);
        plain_frustum(f32(aspect), e.shift_x, e.shift_y);
        const f64 d = 10.0, step = 0.3 * DEG;
        EXPECT_TRUE(visible_all_ways(toward(e.side, e.angle - step, d), 0));
        EXPECT_FALSE(visible_all_ways(toward(e.side, e.angle + step, d), 0));
        // Outside by d sin(step) from the plane.
        const f32 gap = f32(d * std::sin(step));
        EXPECT_TRUE(visible_all_ways(toward(e.side, e.angle + step, d), gap * 1.2f));
        EXPECT_FALSE(visible_all_ways(toward(e.side, e.angle + step, d), gap * 0.8f));
    }
}

TEST_F(CameraTest, BoxesAreTestedCornerByCorner) {
    plain_frustum(CAMERA_ASPECT_4_3, 0, 0);
    // A thin box just right of the right plane at depth 10: its bounding
    // sphere reaches into the view, every corner lies outside one plane.
    const f32 edge = f32(10 * 4.0 / 3.0 * std::tan(30 * DEG));
    const view_box outside{{edge + 0.2f, -0.5f, -10.1f, 0}, {edge + 1.0f, 0.5f, -9.9f, 0}};
    const vec3 centre{edge + 0.6f, 0, -10};
    EXPECT_TRUE(view_point_visible_b(&centre, 1.0f));
    EXPECT_FALSE(view_sphere_visible_scaled(&centre, &outside, 1.0f));
    // Straddling the right and the top planes, inside each at some corner.
    const view_box corner{{edge - 1, 4, -10.5f, 0}, {edge + 1, 8, -9.5f, 0}};
    const vec3 corner_centre{edge, 6, -10};
    EXPECT_TRUE(view_sphere_visible_scaled(&corner_centre, &corner, 3.0f));
    // In model space the scale moves the corners: a box right of the view at
    // depth 10 comes into it at half its size.
    mtx_a_from_translate(0, 0, -10);
    const view_box model_box{{edge + 0.5f, -0.5f, -0.5f, 0}, {edge + 1.5f, 0.5f, 0.5f, 0}};
    const vec3 origin{0, 0, 0};
    EXPECT_FALSE(view_sphere_visible(&origin, &model_box, 1.0f, 1.0f));
    EXPECT_TRUE(view_sphere_visible(&origin, &model_box, 1.0f, 0.5f));
}

// The world planes are the view planes turned into the world: for any
// camera and any sphere in front of its eye, the world-space test agrees
// with the view-space one through the camera's view matrix.
TEST_F(CameraTest, WorldPlanesAgreeWithTheViewOverRandomCameras) {
    std::mt19937 rng(33);
    std::uniform_real_distribution<f32> pos(-20, 20), shift(-0.5f, 0.5f), radius(0, 3);
    std::uniform_int_distribution<s32> angle(-32768, 32767), fov(2000, 20000);
    run_camera(0, 6);
    s32 seen = 0, checked = 0;
    for (s32 k = 0; k < 200; ++k) {
        camera& c = cam(0);
        c.eye = {pos(rng), pos(rng), pos(rng)};
        c.pitch = s16(angle(rng));
        c.yaw = s16(angle(rng));
        c.roll = s16(angle(rng));
        c.fov = s16(fov(rng));
        c.lens_kind = 9; // leaves the lens alone
        c.lens_shift_x = shift(rng);
        c.lens_shift_y = shift(rng);
        c.aspect = 0.5f + radius(rng);
        camera_main();
        for (s32 n = 0; n < 20; ++n) {
            const vec3 p{pos(rng), pos(rng), pos(rng)};
            const f32 r = radius(rng);
            const vec3 v = through(c.view, p);
            if (v.z > -r) continue;
            mtx_a_from_mtx(&c.view);
            const s32 in_view = view_point_visible_b(&p, r);
            ASSERT_EQ(view_sphere_visible_world(&p, r), in_view)
                << "camera " << k << " point " << n;
            ASSERT_EQ(view_point_visible_vs(&v, r), in_view);
            seen += in_view;
            ++checked;
        }
    }
    EXPECT_GT(seen, 50);
    EXPECT_GT(checked - seen, 50);
}

TEST_F(CameraTest, SimpleFrustumUsesMatrixAAsTheCallerLeftIt) {
    mtx_a_from_rot_y(0x4000); // the view turned a quarter
    const vec3 eye{1, 2, 3};
    view_frustum_set_simple(&eye, 60.0f);
    expect_near_vec(view_frustum.origin, eye, 0);
    // Plane 0's view normal (-sin a, 0, -cos a) turned by A.
    const vec4& n = view_frustum.view_planes[0];
    vec3 w;
    mtx_a_tf_vec_xyz(&w, n.x, n.y, n.z);
    expect_near_vec(view_frustum.world_planes[0], w, 1e-6f);
    // Its horizontal half-angle comes from the fixed aspect 1.4285715.
    const f64 half = std::atan(1.4285715 * std::tan(30 * DEG));
    EXPECT_NEAR(n.x, -std::sin(half - M_PI / 2), 1e-3);
}
