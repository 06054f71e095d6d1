// Wormholes: the transform between a pair, the warp of a ball and its
// camera, and the load check on partners.
#include "ball/camera.h"
#include "core/math/math_angle.h"
#include "core/math/math_mtx.h"
#include "core/os/game_rand.h"
#include "stage/wormhole.h"
#include "stage/stobj_stage_fixture.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

class wormhole_test : public test_support::stobj_stage_test {
  protected:
    void TearDown() override {
        for (camera& c : camera_pool)
            c = camera{};
        stobj_stage_test::TearDown();
    }
    // Entry in group 1, partner in group 0 (or as given).
    void pair(stage_wormhole_desc entry, stage_wormhole_desc partner) {
        StageBuilder b;
        b.groups.resize(2);
        entry.partner = 0; // stage-wide indexes: group 0's list comes first
        partner.partner = 1;
        b.groups[1].wormholes.push_back(entry);
        b.groups[0].wormholes.push_back(partner);
        load(b);
        wormhole_partners_check(stage_def, "STAGE001.lz");
    }
    // Stage-wide index of the entry (group order: group 0's first).
    static s32 entry_index() { return 1; }
    static void expect_vec(const vec3& a, const vec3& b, f32 eps = 1e-4f) {
        EXPECT_NEAR(a.x, b.x, eps);
        EXPECT_NEAR(a.y, b.y, eps);
        EXPECT_NEAR(a.z, b.z, eps);
    }
};

TEST_F(wormhole_test, angles_come_back_from_the_matrix) {
    game_srand(28);
    for (s32 i = 0; i < 200; i++) {
        s16 yaw = s16(game_rand()), roll = s16(game_rand());
        s16 pitch = s16(s32(game_rand() % 0x7000) - 0x3800); // away from straight up or down
        mtx_a_from_rot_y(yaw);
        mtx_a_rotate_x(pitch);
        mtx_a_rotate_z(roll);
        mtx m;
        mtx_a_to_mtx(&m);
        s16 a[3];
        wormhole_angles_yxz(&m, a);
        EXPECT_LE(std::abs(s16(a[0] - pitch)), 8) << i;
        EXPECT_LE(std::abs(s16(a[1] - yaw)), 8) << i;
        EXPECT_LE(std::abs(s16(a[2] - roll)), 8) << i;
    }
}

TEST_F(wormhole_test, the_partner_is_left_through_its_back) {
    pair({1, {0, 0, 0}, {0, 0, 0}, 0}, {1, {10, 0, 5}, {0, 0x4000, 0}, 0});
    wormhole_xform xf;
    ASSERT_TRUE(wormhole_transform(entry_index(), &xf));
    EXPECT_EQ(xf.entry, &stage_def->wormholes.items.get()[1]);
    EXPECT_EQ(xf.partner, &stage_def->wormholes.items.get()[0]);
    EXPECT_EQ(xf.entry_group, &coli_group_states[1]);
    EXPECT_EQ(xf.partner_group, &coli_group_states[0]);
    // The entry's centre lands on the partner's; going in along the entry's
    // -z comes out along the partner's +z (turned a quarter about y: +x).
    vec3 p = {0, 2.2f, 0}, v = {0, 0, -0.3f};
    wormhole_carry_point(&p, &v, &xf);
    expect_vec(p, {10, 2.2f, 5});
    expect_vec(v, {0.3f, 0, 0});
    EXPECT_FALSE(wormhole_transform(5, &xf));
}

TEST_F(wormhole_test,
       a_warp_through_an_identity_pair_keeps_the_speed_relative_to_the_moving_parts) {
    // The partner sits where the entry is, turned half round: the warp moves
    // nothing, but the entry rides group 1, which moved +0.1 in x this tick.
    pair({1, {0, 0, 0}, {0, 0, 0}, 0}, {1, {0, 0, 0}, {0, s16(0x8000), 0}, 0});
    mtx_identity(&coli_group_states[1].current);
    mtx_identity(&coli_group_states[1].previous);
    coli_group_states[1].previous[3][0] = -0.1f;
    ball* b = ball_at(0, {0.1f, 2, 0.2f}, {0.2f, 2, 0}, {0.1f, 0, -0.2f});
    mtx_a_from_translate_v(&b->position);
    mtx_a_to_mtx(&b->model);
    mtx_a_from_translate_v(&b->previous_position);
    mtx_a_to_mtx(&b->previous_model);
    b->roll = {0, 0, 0, 1};
    b->surface_direction = {0, -1, 0};
    camera& c = camera_pool[0];
    c.eye = {0, 3, 3};
    c.look = {0.2f, 2, 0};
    c.eye_velocity = {0.1f, 0, 0};
    mtx_identity(&c.view);
    wormhole_warp_flags = 0;
    wormhole_warp_ball(0, entry_index());

    expect_vec(b->position, {0.2f, 2, 0});
    expect_vec(b->previous_position, {0.1f, 2, 0.2f});
    expect_vec(b->velocity, {0, 0, -0.2f}); // at rest relative to the entry's group: at rest now
    expect_vec(b->surface_direction, {0, -1, 0});
    EXPECT_NEAR(b->roll.w, 1.0f, 1e-5f);
    expect_vec(c.eye, {0, 3, 3});
    expect_vec(c.eye_velocity, {0, 0, 0});
    EXPECT_NEAR(c.view[0][0], 1.0f, 1e-5f);
    EXPECT_TRUE(c.flags & 0x100);
    EXPECT_EQ(wormhole_warp_flags & 1, 1u);
    EXPECT_EQ(sounds(), (std::vector<s32>{791}));
}

TEST_F(wormhole_test, a_warp_turns_the_ball_and_its_camera_with_the_pair) {
    pair({1, {0, 0, 0}, {0, 0, 0}, 0}, {1, {10, 0, 0}, {0, 0x4000, 0}, 0});
    ball* b = ball_at(0, {0, 2.2f, 0.3f}, {0, 2.2f, 0}, {0, 0, -0.3f});
    mtx_a_from_translate_v(&b->position);
    mtx_a_to_mtx(&b->model);
    b->previous_model = b->model;
    b->roll = {0, 0, 0, 1};
    camera& c = camera_pool[0];
    c.eye = {0, 2.2f, 3};
    c.look = {0, 2.2f, 0};
    c.yaw = 0;
    mtx_identity(&c.view);
    c.view[3][2] = -3; // eye at z = 3 looking down -z
    vec3 seen_before = {0, 2.2f, -1};
    vec3 in_view_before;
    mtx_a_from_mtx(&c.view);
    mtx_a_tf_point(&seen_before, &in_view_before);

    wormhole_warp_ball(0, entry_index());
    expect_vec(b->position, {10, 2.2f, 0});
    expect_vec(b->velocity, {0.3f, 0, 0});
    EXPECT_LE(std::abs(s16(b->rotation[1] - s16(0xC000))), 8); // the pair's turn
    // The camera follows: its eye is behind the ball on the exit side and
    // the point ahead of the ball is seen where it was.
    expect_vec(c.eye, {7, 2.2f, 0});
    EXPECT_LE(std::abs(s16(c.yaw - s16(0xC000))), 8);
    vec3 seen_after = {11, 2.2f, 0}, in_view_after;
    mtx_a_from_mtx(&c.view);
    mtx_a_tf_point(&seen_after, &in_view_after);
    expect_vec(in_view_after, in_view_before);
}

TEST_F(wormhole_test, a_partner_in_no_group_stops_the_load_naming_the_stage) {
    pair({1, {0, 0, 0}, {0, 0, 0}, 0}, {1, {4, 0, 0}, {0, 0, 0}, 0});
    EXPECT_EQ(wormhole_group_of(stage_def, &stage_def->wormholes.items.get()[0]), 0);
    EXPECT_EQ(wormhole_group_of(stage_def, &stage_def->wormholes.items.get()[1]), 1);
    // Group 0's list no longer holds entry 0, the partner of entry 1.
    stage_def->groups.get()[0].wormholes.count = 0;
    EXPECT_DEATH(wormhole_partners_check(stage_def, "STAGE001.lz"),
                 "STAGE001.lz: wormhole 1's partner lies in no collision group");
}

} // namespace
