// The storm's streaks drawn through the whole path, read back at places
// worked out from the rain's rules: a still drop is a white streak whose
// alpha is its distance below 1 and falls by 0.2 a unit beyond it, and a
// drop beyond 6 is not drawn; nor is any in the draw-state value 4 pass.
// The water world's surface picture, moved by a clock/2160 offset along
// both texture axes; the second water world's light, projected from the
// surface's own positions, turning with the frame count.
#include "background/bg_guests_off.h"
#include "background/bg_weather.h"
#include "background/bg_world_rig.h"
#include "bg/bg_textures.h"
#include "bg/bg_theme_models.h"
#include "gma/gma_ball_models.h"
#include "render/camera_select.h"
#include "render/model_fixture.h"
#include "render/world_draw.h"
#include "world/camera_record.h"

#include <cmath>

namespace {

u32 storm_channel(u32 c, u32 i) {
    return (c >> (8 * i)) & 255;
}

class BgWeatherPicture : public ModelTest {
  protected:
    void SetUp() override {
        ModelTest::SetUp();
        model_fixture::files["rain.gma"] = gma_build({gma_square_model("streak", 0.5f, {255, 255, 255}, 255, false)});
        rain = load("rain.gma", "");
        draw_pass_flags = 0;
        mtx_identity(&camera_draw_work()[DRAW_WORK_VIEW]);
        mtx_identity(&camera_draw_work()[DRAW_WORK_PREVIOUS_VIEW]);
        mtx_identity(&camera_draw_work()[DRAW_WORK_FLAT_VIEW]);
        saved_stage = stage_def;
    }
    void TearDown() override {
        stage_def = saved_stage;
        bg_gma = nullptr;
        bg_type = -1;
        bg_state = {};
        ModelTest::TearDown();
    }
    gma_model_set* rain = nullptr;
    stagedef* saved_stage = nullptr;
};

TEST_F(BgWeatherPicture, StreakAlphaFallsWithDistance) {
    world_rig rig(9, {{"STM_RAIN00", {}}}, {});
    rig.set->entries.get()[0].model = rain->entries.get()[0].model.get();
    bg_stm_init();
    bg_stm_work* w = bg_stm_work_of();
    ASSERT_NE(w, nullptr);
    // A still field with its cell round the eye centred at (3, 4.5, 3); every
    // drop but three sits at a corner more than 6 from the eye in every cell
    // tried.
    for (f32& v : w->offset)
        v = 0.0f;
    for (f32& v : w->drift)
        v = 0.0f;
    for (bg_stm_drop& d : w->drops)
        d = {{0.0f, 0.0f, 0.0f}, 0.05f};
    const vec3 places[3] = {{0.0f, 0.0f, -0.5f}, {1.2f, 0.0f, -3.3f}, {-1.0f, 0.0f, -6.2f}};
    for (s32 i = 0; i < 3; ++i)
        w->drops[i].pos[0] = places[i].x - 3.0f, w->drops[i].pos[1] = places[i].y - 4.5f,
        w->drops[i].pos[2] = places[i].z - 3.0f;
    begin_frame();
    mtx_a_identity();
    mtx_a_to_mtx_b();
    bg_stm_draw();
    end_frame();
    GsDrawSyncWait();
    const gs_image img = drawn_frame();
    // dist 0.5: alpha 0.5; dist 3.52: alpha 0.496; white over black.
    for (s32 i = 0; i < 2; ++i) {
        const u32 c = view_rgb(img, places[i].x, places[i].y, places[i].z);
        for (u32 k = 0; k < 3; ++k) {
            EXPECT_GE(storm_channel(c, k), 112u) << i << " " << std::hex << c;
            EXPECT_LE(storm_channel(c, k), 144u) << i << " " << std::hex << c;
        }
    }
    // The streak is w wide and 2w tall about the drop: clear beside it.
    EXPECT_EQ(view_rgb(img, 0.06f, 0.0f, -0.5f), 0u);
    EXPECT_NE(view_rgb(img, 0.0f, 0.04f, -0.5f), 0u);
    EXPECT_EQ(view_rgb(img, 0.0f, 0.07f, -0.5f), 0u);
    // Beyond 6: nothing.
    EXPECT_EQ(view_rgb(img, places[2].x, places[2].y, places[2].z), 0u);

    // The draw-state value 4 pass draws no rain.
    draw_pass_flags = 0x4;
    begin_frame();
    mtx_a_identity();
    mtx_a_to_mtx_b();
    bg_stm_draw();
    end_frame();
    GsDrawSyncWait();
    const gs_image none = drawn_frame();
    EXPECT_EQ(view_rgb(none, places[0].x, places[0].y, places[0].z), 0u);
    EXPECT_EQ(view_rgb(none, places[1].x, places[1].y, places[1].z), 0u);
    draw_pass_flags = 0;
}

TEST_F(BgWeatherPicture, WaterSurfacePictureScrollsByTheClock) {
    // A quad of side 8 at depth 10 under the stripes, once across: a texture
    // offset of 1/8 is one unit along x and along y.
    model_fixture::files["suimen.gma"] = gma_build({bg_shape_textured_quad(
        "WAT_SUIMEN", {{{-4, -4, 0}, {4, -4, 0}, {-4, 4, 0}, {4, 4, 0}}}, {255, 255, 255, 255}, false,
        BG_TEX_STRIPES, 1.0f)});
    model_fixture::files["suimen.tpl"] = bg_textures_tpl();
    gma_model_set* set = load("suimen.gma", "suimen.tpl");
    world_rig rig(3, {{"WAT_SUIMEN", {}}}, {{"WAT_SUIMEN", {0, 0, -10}}});
    gcmf_model* surface = set->entries.get()[0].model.get();
    rig.set->entries.get()[0].model = surface;
    rig.objects[0].model = surface;
    bg_wat_init();
    auto frame_at = [&](f32 clock) {
        bg_state.clock = clock;
        begin_frame();
        mtx_a_identity();
        mtx_a_to_mtx_b();
        bg_wat_draw();
        end_frame();
        GsDrawSyncWait();
        return drawn_frame();
    };
    const gs_image still = frame_at(0.0f);
    // 270 ticks: an offset of 270 / 2160 = 1/8 on both axes.
    const gs_image moved = frame_at(270.0f);
    // Mid-band points of the diagonal stripes; one unit on along both axes
    // is the next band.
    const f32 points[][2] = {{-2, -1}, {0, 1}, {1, -2}, {-3, 0}, {2, -1}};
    for (const auto& p : points) {
        const u32 now = view_rgb(moved, p[0], p[1], -10.0f);
        const u32 then = view_rgb(still, p[0] + 1.0f, p[1] + 1.0f, -10.0f);
        const u32 before = view_rgb(still, p[0], p[1], -10.0f);
        for (u32 k = 0; k < 3; ++k)
            EXPECT_NEAR(s32(storm_channel(now, k)), s32(storm_channel(then, k)), 3)
                << p[0] << "," << p[1] << std::hex << " " << now << " " << then;
        EXPECT_GT(std::abs(s32(storm_channel(now, 1)) - s32(storm_channel(before, 1))), 40)
            << p[0] << "," << p[1] << std::hex << " " << now << " " << before;
    }
}

TEST_F(BgWeatherPicture, SecondWaterSurfaceLightTurnsWithTheFrameCount) {
    // A level surface of side 200 in its own frame (one stripe period of the
    // projected picture is 107 across), shrunk to side 8 and stood up to
    // face the camera at depth 10.
    constexpr f32 S = 100.0f, SCALE = 0.04f;
    model_fixture::files["kaimen.gma"] = gma_build({bg_shape_textured_quad(
        "WA2_KAIMEN", {{{-S, 0, -S}, {S, 0, -S}, {-S, 0, S}, {S, 0, S}}}, {255, 255, 255, 255}, false,
        BG_TEX_STRIPES, 1.0f)});
    model_fixture::files["kaimen.tpl"] = bg_textures_tpl();
    gma_model_set* set = load("kaimen.gma", "kaimen.tpl");
    world_rig rig(18, {{"WA2_KAIMEN", {}}}, {{"WA2_KAIMEN", {0, 0, -10}, SCALE}});
    gcmf_model* surface = set->entries.get()[0].model.get();
    rig.set->entries.get()[0].model = surface;
    rig.objects[0].model = surface;
    rig.objects[0].rot[0] = 16384;
    bg_wat2_init();
    auto frame_at = [&](s32 frame) {
        bg_state.frame_count = frame;
        bg_state.clock = 0.0f;
        begin_frame();
        bg_wat2_draw();
        end_frame();
        GsDrawSyncWait();
        return drawn_frame();
    };
    // 16384 frames: a quarter turn, with the breathing scale back where it
    // was (64 x 16384 is a whole number of turns).
    const gs_image still = frame_at(0);
    const gs_image turned = frame_at(16384);
    bg_wat2_exit();
    // The point of the surface's own frame a quarter turn about its y axis.
    auto quarter = [](const vec3& p) {
        mtx_a_from_rot_y(16384);
        vec3 q;
        mtx_a_tf_point(&p, &q);
        return q;
    };
    auto seen = [&](const gs_image& img, const vec3& p) {
        mtx_a_from_translate(0.0f, 0.0f, -10.0f);
        mtx_a_rotate_x(16384);
        mtx_a_scale_uniform(SCALE);
        vec3 v;
        mtx_a_tf_point(&p, &v);
        return view_rgb(img, v.x, v.y, v.z);
    };
    s32 points = 0, agree = 0, moved = 0;
    for (f32 x = -80.0f; x <= 80.0f; x += 13.0f) {
        for (f32 z = -80.0f; z <= 80.0f; z += 13.0f) {
            const vec3 p = {x, 0.0f, z};
            const u32 now = seen(turned, p), there = seen(still, quarter(p)), before = seen(still, p);
            ++points;
            agree += std::abs(s32(storm_channel(now, 1)) - s32(storm_channel(there, 1))) <= 8;
            moved += std::abs(s32(storm_channel(now, 1)) - s32(storm_channel(before, 1))) > 40;
        }
    }
    // Band edges blur a few points; the rest match the turned picture, and
    // many show another band than before the turn.
    EXPECT_GE(agree, points * 9 / 10) << points;
    EXPECT_GE(moved, points / 4) << points;
}

} // namespace
