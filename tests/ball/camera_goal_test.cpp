// Goal cameras on a built stage with one goal: the chase that hands over to
// the shot choice near the goal, the shots the choice makes, and the goal
// drift settling at its distance. The modes run directly, tick by tick.
#include "ball/camera_fixture.h"
#include "support/stage_heap_load.h"
#include "core/os/game_rand.h"
#include "ball/camera_modes.h"
#include "core/memory/alloc.h"
#include "stage/info.h"
#include "stage/stage_writer.h"

#include <cstdlib>
#include <vector>

namespace {

bool finite(const vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

f32 distance(const vec3& a, const vec3& b) {
    const f32 dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Both the built stage and the distance checks use this point, so moving it moves the goal and the
// expectations together.
const vec3 GOAL = {0, 0, -17};

} // namespace

// SetUp builds a one-group stage around GOAL and points the globals that the goal modes work from
// at it. Each test then picks a mode, places the ball by hand and calls tick(), since no ball
// physics runs here.
class GoalCameraTest : public CameraTest {
  protected:
    void SetUp() override {
        CameraTest::SetUp();
        StageBuilder s;
        s.groups.resize(1);
        s.add_floor(0, -20, -40, 20, 20, 0);
        s.groups[0].goals.push_back({{GOAL.x, GOAL.y, GOAL.z}, {0, 0, 0}, 0, 0});
        load_stage(s);
        states_.assign(stage_def->group_count, coli_group_state{});
        // With identity matrices the group's space equals world space, so eye and ball positions
        // can be compared with GOAL directly.
        for (coli_group_state& g : states_)
            mtx_identity(&g.current);
        // The global borrows the vector's storage, so states_ must not be resized after this.
        coli_group_states = states_.data();
        info = info_record{};
        info.goal_index = 0;
        info.goal_group = 0;
        ball_pool[0].player = 0;
    }

    void TearDown() override {
        // Cleared because states_ dies with the fixture and the global would otherwise dangle.
        coli_group_states = nullptr;
        // The heap handle is reset only if this fixture's own load reported making the heap.
        if (heap_made_) StageHeap = -1;
        CameraTest::TearDown();
    }

    std::vector<coli_group_state> states_;
    bool heap_made_ = false;

    // One tick of camera 0's mode, without building its view.
    static void tick() { camera_mode_table[cam(0).mode](&cam(0), &ball_pool[0]); }

    void load_stage(const StageBuilder& s) {
        ASSERT_NE(test_support::stage_heap_load(s, &heap_made_), nullptr);
    }
};

TEST_F(GoalCameraTest, ChaseHandsOverToTheShotChoiceInsideTwelveUnits) {
    game_srand(3);
    ball& b = ball_pool[0];
    b.position = {0, 0.5f, 3.0f}; // 20 from the goal
    b.velocity = {0, 0, -0.1f};
    cam(0).mode = 16;
    tick();
    ASSERT_EQ(cam(0).mode, 18);
    s32 handed_over_at = -1;
    // At 0.1 a tick the ball needs about 81 steps to come from 20 to under 12 units, so 200 ticks
    // leave ample room; -1 means no handover yet.
    for (s32 t = 0; t < 200 && handed_over_at < 0; ++t) {
        b.position.z += b.velocity.z;
        tick();
        ASSERT_TRUE(finite(cam(0).eye));
        if (cam(0).mode != 18) handed_over_at = t;
    }
    ASSERT_GE(handed_over_at, 0);
    EXPECT_EQ(cam(0).mode, 16);
    EXPECT_LT(distance(b.position, GOAL), 12.0f);
    // The lower bound catches a late handover: 0.5 units is about five ticks of travel.
    EXPECT_GT(distance(b.position, GOAL), 11.5f);
    tick();
    EXPECT_TRUE(cam(0).mode == 17 || cam(0).mode == 20) << int(cam(0).mode);
}

TEST_F(GoalCameraTest, ShotsNearTheGoalStayInTheirBounds) {
    ball& b = ball_pool[0];
    b.position = {0.5f, 3.5f, -14.0f}; // above the goal, 3.x units from it
    for (u32 seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE(seed);
        game_srand(seed);
        info.goal_velocity[0] = info.goal_velocity[1] = info.goal_velocity[2] = 0;
        cam(0).mode = 16;
        tick();
        // A still ball gets the drifting eye or the side shot of a fixed goal.
        ASSERT_EQ(cam(0).mode, 17);
        const f32 from_ball = distance(cam(0).eye, b.position);
        // For this goal the side shot stands at (0, 2.5, -12).
        const f32 from_side = distance(cam(0).eye, {GOAL.x, GOAL.y + 2.5f, GOAL.z + 5.0f});
        // The seed decides between the two shots, so either position passes.
        EXPECT_TRUE((from_ball >= 1.0f - 1e-4f && from_ball <= 2.0f + 1e-4f) || from_side < 1e-4f)
            << from_ball << " " << from_side;
        for (s32 t = 0; t < 120; ++t)
            tick();
        EXPECT_TRUE(finite(cam(0).eye));
        EXPECT_TRUE(finite(cam(0).look));
    }
    // A fast ball can get the random point, filmed from its shot distance.
    bool random_point = false;
    // Seeds that give another shot are skipped; the search ends at the first random point and the
    // test fails if none of the 60 yields one.
    for (u32 seed = 1; seed <= 60 && !random_point; ++seed) {
        game_srand(seed);
        info.goal_velocity[2] = -1.0f;
        cam(0).mode = 16;
        tick();
        if (cam(0).mode != 20) continue;
        random_point = true;
        EXPECT_GE(cam(0).work_f_a[0], cam(0).work_point_a.y + 0.25f);
        for (s32 t = 0; t < 300; ++t)
            tick();
        ASSERT_TRUE(finite(cam(0).eye));
    }
    EXPECT_TRUE(random_point);
}

TEST_F(GoalCameraTest, GoalDriftSettlesTwoUnitsFromTheLookPoint) {
    ball& b = ball_pool[0];
    b.position = {1, 0.5f, 1};
    // One start lies inside the settling distance of 2 and one outside, so the drift must work
    // both outward and inward.
    for (f32 start : {0.5f, 9.0f}) {
        cam(0).mode = 14;
        cam(0).eye = {1 + start, 1.5f, 1};
        cam(0).look = b.position;
        cam(0).eye_velocity = {0.05f, 0.02f, -0.03f};
        tick();
        ASSERT_EQ(cam(0).mode, 15);
        EXPECT_EQ(cam(0).lens_kind, 3);
        for (s32 t = 0; t < 600; ++t)
            tick();
        // Only the horizontal distance is measured; the eye's height is left out.
        const f32 dx = cam(0).eye.x - cam(0).look.x, dz = cam(0).eye.z - cam(0).look.z;
        EXPECT_NEAR(std::sqrt(dx * dx + dz * dz), 2.0f, 0.05f);
    }
}

TEST_F(GoalCameraTest, FollowEasesTheLookPointOntoTheBall) {
    ball& b = ball_pool[0];
    b.position = {3, 1, -2};
    cam(0).mode = 21;
    tick();
    EXPECT_EQ(cam(0).mode, 22);
    // The ball stays still, giving the easing time to close the gap to within the tolerance.
    for (s32 t = 0; t < 400; ++t)
        tick();
    expect_near_vec(cam(0).look, b.position, 1e-3f);
}
