// The storm's streaks drawn through the whole path, read back at places
// worked out from the rain's rules: a still drop is a white streak whose
// alpha is its distance below 1 and falls by 0.2 a unit beyond it, and a
// drop beyond 6 is not drawn; nor is any in the draw-state value 4 pass.
// The water world's surface picture, moved by a clock/2160 offset along
// both texture axes; the second water world's light, projected from the
// surface's own positions, turning with the frame count; its bubbles
// fogged by their depth as the world's fog says and its flakes as
// transparent as their alpha.
#include "background/bg_guests_off.h"
#include "background/bg_weather.h"
#include "background/bg_world_rig.h"
#include "bg/bg_textures.h"
#include "bg/bg_theme_models.h"
#include "core/mode/mode.h"
#include "gma/gma_ball_models.h"
#include "render/camera_select.h"
#include "render/model_fixture.h"
#include "render/world_draw.h"
#include "stage/stage_fog.h"
#include "tpl/tpl_writer.h"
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
    // The storm's field over the streak model, standing still: every drop at
    // pos in its cell, 0.05 wide.
    bg_stm_work* still_rain(world_rig& rig, const vec3& pos) {
        rig.set->entries.get()[0].model = rain->entries.get()[0].model.get();
        bg_stm_init();
        bg_stm_work* w = bg_stm_work_of();
        if (!w) return nullptr;
        for (f32& v : w->drift)
            v = 0.0f;
        for (bg_stm_drop& d : w->drops)
            d = {{pos.x, pos.y, pos.z}, 0.05f};
        return w;
    }
    // The rain drawn alone into a frame.
    gs_image draw_rain() {
        begin_frame();
        mtx_a_identity();
        mtx_a_to_mtx_b();
        bg_stm_draw();
        end_frame();
        GsDrawSyncWait();
        return drawn_frame();
    }
    gma_model_set* rain = nullptr;
    stagedef* saved_stage = nullptr;
};

TEST_F(BgWeatherPicture, StreakAlphaFallsWithDistance) {
    world_rig rig(9, {{"STM_RAIN00", {}}}, {});
    // A still field with its cell round the eye centred at (3, 4.5, 3); every
    // drop but three sits at a corner more than 6 from the eye in every cell
    // tried.
    bg_stm_work* w = still_rain(rig, {0.0f, 0.0f, 0.0f});
    ASSERT_NE(w, nullptr);
    for (f32& v : w->offset)
        v = 0.0f;
    const vec3 places[3] = {{0.0f, 0.0f, -0.5f}, {1.2f, 0.0f, -3.3f}, {-1.0f, 0.0f, -6.2f}};
    for (s32 i = 0; i < 3; ++i)
        w->drops[i].pos[0] = places[i].x - 3.0f, w->drops[i].pos[1] = places[i].y - 4.5f,
        w->drops[i].pos[2] = places[i].z - 3.0f;
    const gs_image img = draw_rain();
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
    const gs_image none = draw_rain();
    EXPECT_EQ(view_rgb(none, places[0].x, places[0].y, places[0].z), 0u);
    EXPECT_EQ(view_rgb(none, places[1].x, places[1].y, places[1].z), 0u);
    draw_pass_flags = 0;
}

// A drop of the next cell over can stand ahead of the viewer even when that
// cell lies, as a whole, on the far side of the view direction: the viewer
// stands by its own cell's edge. It is drawn all the same.
TEST_F(BgWeatherPicture, RainAheadInACellBehindTheViewDirectionIsDrawn) {
    world_rig rig(9, {{"STM_RAIN00", {}}}, {});
    // The eye's cell is [-3, 3] x [-4.5, 4.5] x [-3, 3]; the eye stands at
    // x = 2.9, looking along -z turned 5 degrees toward -x. Every drop but one
    // sits at a corner out of reach or behind the eye.
    bg_stm_work* w = still_rain(rig, {-3.0f, -4.5f, 3.0f});
    ASSERT_NE(w, nullptr);
    w->offset[0] = 3.0f, w->offset[1] = 4.5f, w->offset[2] = 3.0f;
    // Its copy one cell along +x lands at (3.2, 0, -2.8): 2.8 ahead.
    w->drops[0].pos[0] = -2.8f, w->drops[0].pos[1] = 0.0f, w->drops[0].pos[2] = -2.8f;
    const vec3 eye = {2.9f, 0.0f, 0.0f};
    const f32 c = std::cos(5.0f * 3.14159265f / 180.0f), s = std::sin(5.0f * 3.14159265f / 180.0f);
    mtx& view = camera_draw_work()[DRAW_WORK_VIEW];
    mtx_identity(&view);
    view[0][0] = c, view[0][2] = s;
    view[2][0] = -s, view[2][2] = c;
    view[3][0] = -(eye.x * c + eye.z * -s);
    view[3][2] = -(eye.x * s + eye.z * c);
    camera_draw_work()[DRAW_WORK_PREVIOUS_VIEW] = view;
    // The displacement to that cell points behind the viewer.
    ASSERT_GT(6.0f * view[0][2], 0.0f);
    const gs_image img = draw_rain();
    const vec3 q = {3.2f - eye.x, 0.0f, -2.8f - eye.z};
    const f32 vx = q.x * c + q.z * -s, vz = q.x * s + q.z * c;
    // dist 2.82: alpha 0.64 of white over black.
    const u32 got = view_rgb(img, vx, 0.0f, vz);
    for (u32 k = 0; k < 3; ++k)
        EXPECT_GE(storm_channel(got, k), 130u) << std::hex << got;
    mtx_identity(&camera_draw_work()[DRAW_WORK_VIEW]);
    mtx_identity(&camera_draw_work()[DRAW_WORK_PREVIOUS_VIEW]);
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

TEST_F(BgWeatherPicture, SecondWaterParticlesTakeTheWorldsFogAndTheirAlphaFromTheConstantColour) {
    // The snow model plain, then under an even mid-grey picture (128 of
    // 255): a particle shows white, or the picture, at its alpha, blended
    // over black.
    model_fixture::files["grey.gma"] = gma_build({bg_shape_textured_quad(
        "GREY", {{{-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}, {1, 1, 0}}}, {255, 255, 255, 255}, true, 0, 1.0f)});
    tpl_image grey;
    grey.format = 6;
    grey.width = grey.height = 8;
    grey.levels = {std::vector<u32>(64, 0x80808080u)};
    model_fixture::files["grey.tpl"] = tpl_build({grey});
    gma_model_set* pictured = load("grey.gma", "grey.tpl");
    ASSERT_NE(pictured, nullptr);
    const mode_record saved_mode = mode;
    const fog_state_record saved_fog = fog_state;
    struct picture_case {
        bool pictured;
        f32 full; // what a particle of alpha 1 shows before the fog
    } cases[] = {{false, 255.0f}, {true, 128.0f}};
    for (const picture_case& pc : cases) {
        SCOPED_TRACE(pc.pictured);
        world_rig rig(18, {{"WA2_SNOW", {}}}, {});
        if (pc.pictured) rig.set->entries.get()[0].model->texobjs = pictured->entries.get()[0].model->texobjs;
        mode = {};
        mode.players_in_play = 1;
        bg_wat2_init();
        stage_fog_select(); // the world's own fog: linear from 300 to 1300
        ASSERT_EQ(fog_state.on, 1);
        bg_wat2_work* w = bg_wat2_work_of();
        ASSERT_NE(w, nullptr);
        ASSERT_EQ(w->snow_tex.get() != nullptr, pc.pictured);
        bg_wat2_particle_block* b = w->particles.get();
        ASSERT_TRUE(b && b->on);
        for (bg_wat2_particle& p : b->bubbles)
            p.state = WAT2_FREE;
        for (bg_wat2_particle& p : b->snow)
            p.alpha = 0.0f;
        // Still bubbles of alpha 1, sized to cover about 20 pixels at their
        // depth: before the fog starts, half way through it, beyond its end.
        const vec3 bubbles[3] = {{-60.0f, 0.0f, -200.0f}, {0.0f, 0.0f, -800.0f}, {350.0f, 0.0f, -1400.0f}};
        for (s32 i = 0; i < 3; ++i) {
            bg_wat2_particle& p = b->bubbles[i];
            p = {};
            p.state = WAT2_BUBBLE;
            p.pos[0] = bubbles[i].x, p.pos[1] = bubbles[i].y, p.pos[2] = bubbles[i].z;
            p.alpha = 1.0f;
            p.size = -bubbles[i].z / 100.0f;
        }
        // Still flakes in the cells of 10 round the eye at the origin (the
        // nearest cell's corner at (-10, 0, -10)): alpha 0.5 at distance 5,
        // and alpha 1 at distance 10.48, where the reach takes it to
        // 11 - 10.48.
        const vec3 flakes[2] = {{-2.0f, 0.0f, -5.0f}, {3.3f, 0.0f, -9.95f}};
        const vec3 in_cell[2] = {{8.0f, 0.0f, 5.0f}, {3.3f, 0.0f, 0.05f}};
        const f32 flake_alpha[2] = {0.5f, 1.0f};
        for (s32 i = 0; i < 2; ++i) {
            bg_wat2_particle& p = b->snow[i];
            p = {};
            p.state = WAT2_SNOWFLAKE;
            p.pos[0] = in_cell[i].x, p.pos[1] = in_cell[i].y, p.pos[2] = in_cell[i].z;
            p.alpha = flake_alpha[i];
            p.size = 0.05f;
        }
        begin_frame();
        mtx far;
        mtx_perspective(&far, 45.0f, 640.0f / 448.0f, 0.1f, 3000.0f);
        GXSetProjection(&far, 0);
        draw_state_flags = 0;
        bg_wat2_draw();
        end_frame();
        GsDrawSyncWait();
        const gs_image img = drawn_frame();
        bg_wat2_exit();
        mode = saved_mode;

        // Linear fog f = (1300 - depth) / 1000 of the colour, the rest the
        // fog colour (26, 28, 82).
        const u8 fog[3] = {fog_state.red, fog_state.green, fog_state.blue};
        fog_state = saved_fog;
        const f32 kept[3] = {1.0f, 0.5f, 0.0f};
        for (s32 i = 0; i < 3; ++i) {
            const u32 c = view_rgb(img, bubbles[i].x, bubbles[i].y, bubbles[i].z);
            for (u32 k = 0; k < 3; ++k)
                EXPECT_NEAR(f32(storm_channel(c, k)), pc.full * kept[i] + f32(fog[k]) * (1.0f - kept[i]), 6.0f)
                    << i << " " << k << std::hex << " " << c;
        }
        // Each flake at half its full colour.
        const f32 seen[2] = {0.5f, 11.0f - std::sqrt(3.3f * 3.3f + 9.95f * 9.95f)};
        for (s32 i = 0; i < 2; ++i) {
            const u32 c = view_rgb(img, flakes[i].x, flakes[i].y, flakes[i].z);
            for (u32 k = 0; k < 3; ++k)
                EXPECT_NEAR(f32(storm_channel(c, k)), pc.full * seen[i], 8.0f)
                    << i << " " << k << std::hex << " " << c;
        }
    }
}

} // namespace
