// Apes drawn through the whole path from the demo disc's model sets: the
// camera at the origin looking down -z, the ape 2.5 in front of it facing
// the camera. Where the picture lands is worked out from the body offsets;
// the goldens pin the rest.
#include "ball/ape_fixture.h"
#include "ball/ape_in_ball.h"
#include "render/model_helpers.h"
#include "render/world_draw.h"

#include <cmath>

namespace {

constexpr f32 DISTANCE = 2.5f;

class ApeDraw : public ApeTest {
  protected:
    void SetUp() override {
        ApeTest::SetUp();
        a = ape_create(0, 0, 1);
        a->position = {0, -0.4f, -DISTANCE};
        // Apes look along -z of their facing: turned about to face the camera.
        const vec3 toward_camera = {0, 0, 1};
        ape_face_direction(a, &toward_camera);
        ape_set_motion(a, 0, 1, 0); // idle
        for (s32 i = 0; i < 10; ++i)
            ape_update(a);
    }

    gs_image draw(ape* who) {
        begin_frame();
        mtx_a_identity();
        mtx_a_to_mtx_b();
        ape_draw(who);
        end_frame();
        return drawn_frame();
    }

    // The lowest and highest lit rows, -1 when nothing is lit.
    static std::pair<int, int> lit_rows(const gs_image& img) {
        int top = -1, bottom = -1;
        for (u32 y = 0; y < 448; ++y) {
            for (u32 x = 0; x < 640; ++x) {
                if (rgb(img, x, y) == 0) continue;
                if (top < 0) top = int(y);
                bottom = int(y);
                break;
            }
        }
        return {top, bottom};
    }

    ape* a = nullptr;
};

TEST_F(ApeDraw, AnIdleApeStandsWhereItsPositionAndBodyOffsetSay) {
    gs_image img = draw(a);
    auto [top, bottom] = lit_rows(img);
    ASSERT_GE(top, 0);
    // The playable kinds hang 0.12 below their position: without the offset
    // the picture moves up by 0.12 at the ape's distance.
    a->flags |= APE_FLAG_NO_BODY_OFFSET;
    gs_image raised = draw(a);
    auto [rtop, rbottom] = lit_rows(raised);
    const f32 c = 1.0f / std::tan(22.5f * 3.14159265f / 180.0f);
    const f32 shift = 224.0f * c * 0.12f / DISTANCE;
    EXPECT_NEAR(f32(top - rtop), shift, 2.0f);
    EXPECT_NEAR(f32(bottom - rbottom), shift, 2.0f);
    // The feet (the foot boxes' soles 0.05 - 0.02 - 0.02 = 0.01 above the
    // model's origin) stand at y = position - 0.12.
    const f32 sole = -0.4f - 0.12f + 0.01f;
    EXPECT_NEAR(f32(bottom), 224.0f - 224.0f * c * sole / (DISTANCE - 0.09f), 3.0f);
    a->flags &= ~APE_FLAG_NO_BODY_OFFSET;
    check_half_frame_golden(img, "ape_idle");
}

TEST_F(ApeDraw, HiddenApesAndOtherCamerasDrawNothing) {
    a->camera_hide = 1u << 1; // hidden from camera 1
    ape_draw_camera = 0;
    EXPECT_GE(lit_rows(draw(a)).first, 0);
    ape_draw_camera = 1;
    EXPECT_EQ(lit_rows(draw(a)).first, -1);
    ape_draw_camera = 0;
    a->flags |= APE_FLAG_HIDDEN;
    EXPECT_EQ(lit_rows(draw(a)).first, -1);
    a->flags &= ~APE_FLAG_HIDDEN;
    // Behind the camera: out of view.
    a->position.z = 3.0f;
    EXPECT_EQ(lit_rows(draw(a)).first, -1);
}

// In the pass cut by the stage's clip planes an ape behind plane B (the ape
// at z = -2.5) is not drawn, whether it would draw at once or queued; in
// front of it, or outside that pass, it is.
TEST_F(ApeDraw, ApesBehindTheClipPlaneAreNotDrawnInItsPass) {
    struct row {
        u32 pass_flags;
        f32 normal_z; // plane B through (0, 0, -2) facing +z or -z
        f32 alpha;
        bool drawn;
    };
    const row rows[] = {
        {0x4, 1.0f, 1.0f, false}, {0x4, 1.0f, 0.5f, false}, {0x4, -1.0f, 1.0f, true},
        {0x4, -1.0f, 0.5f, true}, {0x0, 1.0f, 1.0f, true},
    };
    const u32 kept_flags = draw_pass_flags;
    const draw_plane kept_plane = draw_plane_b;
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.pass_flags << " " << r.normal_z << " " << r.alpha);
        draw_plane_b = {{0, 0, -2.0f}, {0, 0, r.normal_z}};
        ape_slot_alpha[a->slot] = r.alpha;
        begin_frame();
        mtx_a_identity();
        mtx_a_to_mtx_b();
        draw_pass_flags = r.pass_flags;
        ape_draw(a);
        draw_pass_flags = kept_flags;
        end_frame();
        EXPECT_EQ(lit_rows(drawn_frame()).first >= 0, r.drawn);
    }
    draw_plane_b = kept_plane;
    ape_slot_alpha[a->slot] = 1.0f;
}

TEST_F(ApeDraw, TranslucentApesAreQueuedByDepthNotDrawnAtOnce) {
    struct row {
        f32 alpha;
        u32 flags;
        bool queued;
    };
    const row rows[] = {{1.0f, 0, false}, {0.5f, 0, true}, {1.0f, APE_FLAG_TRANSLUCENT, true}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.alpha);
        ape_slot_alpha[a->slot] = r.alpha;
        a->flags = r.flags;
        begin_frame();
        mtx_a_identity();
        mtx_a_to_mtx_b();
        s32 before = ot_state.count;
        ape_draw(a);
        EXPECT_EQ(ot_state.count > before, r.queued);
        end_frame();
        EXPECT_GE(lit_rows(drawn_frame()).first, 0); // drawn either way
    }
    ape_slot_alpha[a->slot] = 1.0f;
}

// Mid-reaction: the goal's cheer with its smile, seen a third of the way
// into the clip.
TEST_F(ApeDraw, AnApeMidReactionCheers) {
    ape_rc_set_param(a, RC_GOAL, 4);
    for (s32 i = 0; i < 20; ++i) {
        ape_rc_exec(a);
        ape_update(a);
    }
    ASSERT_EQ(a->current_motion, 7);
    ASSERT_EQ(a->current_node, 0);
    gs_image img = draw(a);
    EXPECT_GE(lit_rows(img).first, 0);
    check_half_frame_golden(img, "ape_goal");
}

TEST_F(ApeDraw, PropWordsShowAndHidePropParts) {
    struct row {
        u8 kind;
        u32 a, b, c;
        bool shown;
    };
    const row rows[] = {
        {10, 0, 0, 0, true},     {10, 0, 2, 0, false},        {11, 0, 2, 0, true},
        {11, 0, 0, 0, false},    {14, 0, 0, 0, true},         {14, 2, 0, 0, false},
        {15, 0, 0, 0x20, true},  {15, 0, 0, 0, false},        {23, 0, 0, 0x10, true},
        {19, 0x10, 0, 0, false}, {24, 0xff, 0xff, 0xff, true}};
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << int(r.kind) << " " << r.a << " " << r.b << " " << r.c);
        ape_part_entry e{};
        e.kind = r.kind;
        a->props[0] = r.a;
        a->props[1] = r.b;
        a->props[2] = r.c;
        EXPECT_EQ(ape_part_shown(a, &e), r.shown);
    }
    ape_part_entry hair{};
    hair.kind = APE_PART_HAIR;
    a->props[0] = a->props[1] = a->props[2] = 0;
    EXPECT_TRUE(ape_part_shown(a, &hair));
    a->flags = APE_FLAG_HEAD_HIDDEN;
    EXPECT_FALSE(ape_part_shown(a, &hair));
    a->flags = APE_FLAG_BODY_FACE_ONLY;
    EXPECT_FALSE(ape_part_shown(a, &hair));
    hair.kind = APE_PART_FACE;
    EXPECT_TRUE(ape_part_shown(a, &hair));
}

TEST_F(ApeDraw, EarsTwitchByTheTimer) {
    const f32 deg = 182.04445f;
    EXPECT_EQ(ape_twitch_turn(0), 0);
    EXPECT_NEAR(ape_twitch_turn(14), 2.5f * deg, 1.0f);
    EXPECT_NEAR(ape_twitch_turn(8), 10.0f * deg, 1.0f);
    EXPECT_NEAR(ape_twitch_turn(1), 1.25f * deg, 1.0f);
}

TEST_F(ApeDraw, EyesFollowBlinkSmileAndTheEyeCycle) {
    gcmf_model* own = a->eye_models[0];
    a->blink = 0;
    EXPECT_EQ(ape_eye_pick(a, own), own);
    a->blink = 5;
    EXPECT_EQ(ape_eye_pick(a, own), a->eye_models[5]);

    ape* g = ape_create(1, 0, 1);
    g->eye_state = 1;
    g->face_mix100 = 50.0f;
    EXPECT_EQ(ape_eye_pick(g, own), g->kind_eye_models[7]);
    g->eye_state = 3;
    EXPECT_EQ(ape_eye_pick(g, own), g->kind_eye_models[14]);
    // A mix past its range picks the last model, never one past the table.
    g->eye_state = 1;
    g->face_mix100 = 900.0f;
    EXPECT_EQ(ape_eye_pick(g, own), g->kind_eye_models[14]);
    g->face_mix100 = -50.0f;
    EXPECT_EQ(ape_eye_pick(g, own), g->kind_eye_models[0]);

    // Kind 13 on "fast": five frames of the first eye, five of the second.
    ape_eye_cycle_select(4);
    std::vector<s32> seen;
    ape r{};
    r.kind = 13;
    gcmf_model* m[2] = {reinterpret_cast<gcmf_model*>(0x10), reinterpret_cast<gcmf_model*>(0x20)};
    r.kind_eye_models[0] = m[0];
    r.kind_eye_models[1] = m[1];
    for (s32 f = 0; f < 20; ++f) {
        seen.push_back(ape_eye_pick(&r, nullptr) == m[1]);
        ape_eye_cycle.counter = (ape_eye_cycle.counter + 1) % ape_eye_cycle.length;
    }
    EXPECT_EQ(seen, (std::vector<s32>{0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1}));
}

TEST_F(ApeDraw, LowLevelHandsOpenAsTheirMixPassesHalf) {
    ape* low = ape_create(0, 2, 1);
    gcmf_model* fist = low->hand_models[0];
    gcmf_model* open = low->hand_models[1];
    ASSERT_NE(fist, nullptr);
    ASSERT_NE(open, nullptr);
    low->hand_l_flags = 0;
    low->hand_l_mix = 0.5f;
    EXPECT_EQ(ape_low_hand(low, true), fist);
    low->hand_l_mix = 0.6f;
    EXPECT_EQ(ape_low_hand(low, true), open);
    low->hand_l_flags = 2; // playing a clip: the fist, unless it is the open hand
    EXPECT_EQ(ape_low_hand(low, true), fist);
    low->hand_l_clip = low->open_hand_clip;
    EXPECT_EQ(ape_low_hand(low, true), open);
    EXPECT_EQ(ape_low_hand(low, false), low->hand_models[2]);
}

// A spectator's place names a picture of its kind's "kolo_rep.tpl": drawn
// with it, the low-detail body's chest wears that shirt (the first has red
// hoops); without one, and again after, the body is drawn as it always is.
TEST_F(ApeDraw, APlacesReplacementPictureDressesTheChestForThatDrawOnly) {
    ape* g = ape_create_for_game(0, 3, 1);
    ASSERT_NE(g, nullptr);
    g->position = a->position;
    g->facing = a->facing;
    g->flags |= APE_FLAG_NO_BODY_OFFSET;
    ape_set_motion(g, 0, 1, 0);
    for (s32 i = 0; i < 10; ++i)
        ape_update(g);
    auto red = [](const gs_image& img) {
        u32 n = 0;
        for (u32 y = 0; y < 448; ++y)
            for (u32 x = 0; x < 640; ++x) {
                const u32 c = rgb(img, x, y);
                n += (c & 0xff) > 120 && ((c >> 8) & 0xff) < 60 && ((c >> 16) & 0xff) < 60;
            }
        return n;
    };
    const gs_image own = draw(g);
    EXPECT_EQ(red(own), 0u);
    g->replace_texture = 1;
    const gs_image dressed = draw(g);
    EXPECT_GT(red(dressed), 20u);
    g->replace_texture = 0;
    const gs_image again = draw(g);
    EXPECT_EQ(again.rgba, own.rgba);
    ape_free(g);
}

} // namespace
