// Switches and wormhole membranes.
#include "stage/obj_collision.h"
#include "stage/stage_coli.h"
#include "stage/stcoli.h"
#include "stage/stobj_stage_fixture.h"

#include <gtest/gtest.h>

namespace {

class switch_test : public test_support::stobj_stage_test {
  protected:
    // Group 1 animates under id 7; a switch in group 0 plays it (play state 0).
    void load_switch_stage(u32 initial, u16 play_state = 0) {
        StageBuilder b;
        b.groups.resize(2);
        b.groups[1].anim[4] = {{0, 0}, {10, 10}};
        b.groups[1].loop_end = 10;
        b.groups[1].anim_id = 7;
        b.groups[1].initial_play_state = initial;
        b.groups[0].switches.push_back({{0, 0, 0}, {0, 0, 0}, play_state, 7, 0});
        load(b);
        stobj_init();
    }
    // A ball dropping on the button from above.
    void press(stobj* sw) {
        event_set_state(EVENT_OBJ_COLLISION, STAT_NORMAL);
        f32 top = sw->centre.y + 0.15f + 0.5f;
        ball_at(0, {0, top + 0.2f, 0}, {0, top - 0.1f, 0}, {0, -0.3f, 0});
        obj_collision_main();
    }
};

TEST_F(switch_test, a_press_sets_the_groups_play_state_once_and_the_button_stays_down) {
    load_switch_stage(GROUP_STOP);
    stobj* sw = find_type(STOBJ_SWITCH);
    ASSERT_NE(sw, nullptr);
    EXPECT_EQ(sw->timer, 60);
    for (s32 t = 0; t < 70; t++)
        stobj_main();
    EXPECT_EQ(sw->state & 0xFF, 1); // up, waiting
    EXPECT_EQ(coli_group_states[1].play_state & GROUP_PLAY_STATE_MASK, u32(GROUP_STOP));

    press(sw);
    EXPECT_TRUE(sw->state & 0x200);
    EXPECT_LT(sw->offset_speed.y, 0.0f);
    s32 sets = 0;
    for (s32 t = 0; t < 30; t++) {
        u32 before = coli_group_states[1].play_state;
        stobj_main();
        sets += before != coli_group_states[1].play_state;
    }
    EXPECT_EQ(sets, 1);
    EXPECT_EQ(coli_group_states[1].play_state & GROUP_PLAY_STATE_MASK, u32(GROUP_PLAY));
    EXPECT_EQ(sw->state & 0xFF, 3);
    EXPECT_TRUE(sw->state & 0x100);
    EXPECT_NEAR(sw->offset.y, -0.1f, 0.02f);
    EXPECT_EQ(sounds(), (std::vector<s32>{790})); // the press came after the 60-tick quiet

    // The groups leave its play state: it rises and can be pressed again.
    stage_group_set_state(7, GROUP_STOP);
    for (s32 t = 0; t < 200; t++)
        stobj_main();
    EXPECT_EQ(sw->state & 0xFF, 1);
    EXPECT_FALSE(sw->state & 0x300);
    EXPECT_NEAR(sw->offset.y, 0.0f, 0.01f);
}

TEST_F(switch_test, a_switch_whose_groups_already_play_goes_down_by_itself_silently) {
    load_switch_stage(GROUP_PLAY);
    stobj* sw = find_type(STOBJ_SWITCH);
    ASSERT_NE(sw, nullptr);
    for (s32 t = 0; t < 40; t++)
        stobj_main();
    EXPECT_EQ(sw->state & 0xFF, 3);
    EXPECT_NEAR(sw->offset.y, -0.1f, 0.02f);
    EXPECT_FLOAT_EQ(sw->look_strength, 0.01f);
    EXPECT_TRUE(sounds().empty()); // within the first 60 ticks
}

TEST_F(switch_test, membrane_pushes_a_ball_softly_away_on_either_side) {
    StageBuilder b;
    b.groups.resize(1);
    b.groups[0].wormholes.push_back({1, {0, 0, 0}, {0, 0, 0}, 0});
    load(b);
    stobj_init();
    stobj* m = find_type(STOBJ_WORMHOLE);
    ASSERT_NE(m, nullptr);
    EXPECT_FLOAT_EQ(m->radius, 2.0f);
    struct row {
        f32 z;        // ball position along z (the membrane faces -z)
        f32 expect_v; // change of z velocity
    } rows[] = {
        {-0.25f, -0.006f * 0.5f}, // in front (d = 0.25): pushed further to -z
        {0.25f, 0.006f * 0.5f},   // behind: pushed to +z
        {-0.6f, 0.0f},            // beyond the ball's radius
        {0.0f, 0.006f},           // on it: d = 0 takes the back side's push
    };
    for (const row& r : rows) {
        ball_contact rec{};
        rec.pos = {0, 1, r.z};
        rec.radius = 0.5f;
        stobj_wormhole_collide(m, &rec);
        EXPECT_NEAR(rec.vel.z, r.expect_v, 1e-7f) << r.z;
    }
}

} // namespace
