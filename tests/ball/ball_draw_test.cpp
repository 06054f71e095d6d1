// Balls drawn through the whole path: the demo disc's common set (shells,
// emblem, shadow) and a character from its ape pack, the camera at the
// origin looking down -z. The shell goes through the ordering table and
// blends over the ape inside.
#include "ball/ape_fixture.h"
#include "ball/ape_in_ball.h"
#include "ball/ball_draw.h"
#include "core/mode/event.h"
#include "gma/gma_ball_models.h"
#include "render/common_sets.h"
#include "render/world_draw.h"
#include "world/ball_record.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr f32 DISTANCE = 2.0f;

class BallDraw : public ApeTest {
  protected:
    void SetUp() override {
        ApeTest::SetUp();
        qeSetFileHooks(&model_fixture::memory_hooks);
        model_fixture::files["common.gma"] = gma_make_demo_common_with_balls();
        common_gma = qeLoadModel("common.gma", nullptr);
        ASSERT_NE(common_gma, nullptr);
        qeSetDefaultFileHooks();
        saved_ape_state = event_table[EVENT_APE].state;
        event_table[EVENT_APE].state = STAT_NORMAL;
        b = &ball_pool[0];
        b->status = BALL_ACTIVE;
        b->radius = b->base_radius = 0.5f;
        b->scale = 1.0f;
        b->colour_index = 1;
        place({0, 0, -DISTANCE}, 0);
        nowball = b;
    }
    void TearDown() override {
        event_table[EVENT_APE].state = saved_ape_state;
        common_gma = nullptr;
        ApeTest::TearDown();
    }
    void place(vec3 pos, s16 roll) {
        b->position = pos;
        mtx_a_push();
        mtx_a_from_translate_v(&pos);
        mtx_a_rotate_x(roll);
        mtx_a_to_mtx(&b->model);
        mtx_a_pop();
    }
    ape* add_ape() {
        ape* a = ape_create(0, 0, 1);
        a->player = 0;
        b->ape_ptr = a;
        return a;
    }
    gs_image draw() {
        begin_frame();
        mtx_a_identity();
        mtx_a_to_mtx_b();
        ball_draw_all();
        end_frame();
        return drawn_frame();
    }
    // The mean colour over a square around a point of the 640 x 448 frame.
    static std::array<f32, 3> mean(const gs_image& img, u32 cx, u32 cy, u32 half) {
        std::array<f32, 3> sum = {0, 0, 0};
        u32 n = 0;
        for (u32 y = cy - half; y <= cy + half; ++y)
            for (u32 x = cx - half; x <= cx + half; ++x, ++n)
                for (u32 c = 0; c < 3; ++c)
                    sum[c] += img.rgba[(y * 640 + x) * 4 + c];
        for (f32& s : sum)
            s /= f32(n);
        return sum;
    }

    // The ape shows through the shell: inside the ball's projected disc the
    // picture differs from the empty ball's over a good part of it, and what
    // the ape changes spans the ball's middle.
    static void expect_the_ape_inside(const gs_image& img, const gs_image& empty) {
        const f32 focal = 224.0f / std::tan(22.5f * 3.14159265f / 180.0f);
        const f32 radius = 0.5f / DISTANCE * focal;
        u32 changed = 0;
        s32 x0 = 640, y0 = 448, x1 = -1, y1 = -1;
        for (u32 y = 0; y < 448; ++y)
            for (u32 x = 0; x < 640; ++x) {
                if (rgb(img, x, y) == rgb(empty, x, y)) continue;
                x0 = std::min(x0, s32(x));
                y0 = std::min(y0, s32(y));
                x1 = std::max(x1, s32(x));
                y1 = std::max(y1, s32(y));
                changed += std::hypot(f32(x) - 320.0f, f32(y) - 224.0f) <= radius;
            }
        EXPECT_GT(changed, 2000u);
        EXPECT_TRUE(x0 < 320 && 320 < x1 && y0 < 224 && 224 < y1)
            << "(" << x0 << ", " << y0 << ") - (" << x1 << ", " << y1 << ")";
    }

    u8 saved_ape_state = 0;
    ball* b = nullptr;
};

// The shell is one ordering-table request, drawn only at the flush; a ball
// placed for a start shows no shell.
TEST_F(BallDraw, ShellsAreQueuedNeverDrawnAtOnce) {
    begin_frame();
    mtx_a_identity();
    mtx_a_to_mtx_b();
    s32 before = ot_state.count;
    ball_draw_all();
    EXPECT_EQ(ot_state.count, before + 1);
    b->flags |= BALL_FLAG_PLACED;
    ball_draw_all();
    EXPECT_EQ(ot_state.count, before + 1);
    b->flags = 0;
    // Behind the camera: out of view, nothing queued.
    place({0, 0, 3}, 0);
    ball_draw_all();
    EXPECT_EQ(ot_state.count, before + 1);
    end_frame();
}

TEST_F(BallDraw, AnEmptyBallIsTintedByItsColourIndex) {
    // Blue (colour 1) in the middle of the frame, black around it.
    gs_image img = draw();
    auto centre = mean(img, 320, 224, 6);
    EXPECT_GT(centre[2], centre[0] + 20.0f);
    EXPECT_EQ(rgb(img, 10, 10), 0u);
    b->colour_index = 0; // red
    auto red = mean(draw(), 320, 224, 6);
    EXPECT_GT(red[0], red[2] + 20.0f);
}

TEST_F(BallDraw, ColourIndicesPastTheTablesTakeTheLastEntry) {
    EXPECT_EQ(ball_shell_colour(11, false), ball_shell_colours[11]);
    EXPECT_EQ(ball_shell_colour(12, false), ball_shell_colours[11]);
    EXPECT_EQ(ball_shell_colour(255, true), ball_shell_colours[11]);
    EXPECT_EQ(ball_shadow_colour(9), ball_shadow_colours[9]);
    EXPECT_EQ(ball_shadow_colour(200), ball_shadow_colours[9]);
    // And a ball drawn with such an index draws (black) without reading
    // past the table.
    b->colour_index = 250;
    draw();
}

// With the ordering table exhausted the shell is dropped for the frame.
// (The ape's skinned parts take their matrices from the same pool, so here
// it goes too.)
TEST_F(BallDraw, AFullOrderingTableSkipsTheShell) {
    begin_frame();
    mtx_a_identity();
    mtx_a_to_mtx_b();
    while (ot_alloc(64)) {
    }
    s32 before = ot_state.count;
    ball_draw_all();
    EXPECT_EQ(ot_state.count, before);
    end_frame();
    EXPECT_EQ(rgb(drawn_frame(), 320, 224), 0u);
}

TEST_F(BallDraw, ShrunkBallsDrawAtHalfSize) {
    gs_image full = draw();
    b->scale = 0.5f;
    b->radius = 0.25f;
    gs_image half = draw();
    auto width = [](const gs_image& img) {
        int left = -1, right = -1;
        for (u32 x = 0; x < 640; ++x) {
            if (rgb(img, x, 224) == 0) continue;
            if (left < 0) left = int(x);
            right = int(x);
        }
        return right - left;
    };
    // A sphere of radius r at distance d spans about 2 r / d x focal.
    const f32 focal = 224.0f / std::tan(22.5f * 3.14159265f / 180.0f);
    EXPECT_NEAR(f32(width(full)), 2 * 0.5f / DISTANCE * focal, 8.0f);
    EXPECT_NEAR(f32(width(half)), 2 * 0.25f / DISTANCE * focal, 8.0f);
}

TEST_F(BallDraw, ABallWithItsApeAtRest) {
    const gs_image empty = draw();
    ape* a = add_ape();
    const vec3 toward_camera = {0, 0, 1};
    ape_face_direction(a, &toward_camera);
    ape_set_motion(a, 0, 1, 0);
    for (s32 i = 0; i < 10; ++i) {
        ape_update(a);
        ape_place_in_ball(a);
    }
    gs_image img = draw();
    expect_the_ape_inside(img, empty);
    check_half_frame_golden(img, "ball_ape_rest");
}

TEST_F(BallDraw, ABallWithItsApeRolling) {
    place({0, 0, -DISTANCE}, 0x1800);
    b->rotation[0] = 0x1800;
    const gs_image empty = draw();
    ape* a = add_ape();
    const vec3 right = {1, 0, 0};
    ape_face_direction(a, &right);
    b->velocity = {0.2f, 0, 0};
    ape_set_motion(a, 0, 2, 0);
    for (s32 i = 0; i < 10; ++i) {
        ape_update(a);
        ape_place_in_ball(a);
    }
    place({0, 0, -DISTANCE}, 0x1800);
    b->rotation[0] = 0x1800;
    b->heading = -0x4000;
    gs_image img = draw();
    expect_the_ape_inside(img, empty);
    check_half_frame_golden(img, "ball_ape_rolling");
}

} // namespace
