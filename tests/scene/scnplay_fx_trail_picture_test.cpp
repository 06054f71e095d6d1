// The foot trails drawn: a character walks across the view with only its
// foot trails (type 18), ticked through the effect pool and drawn with the
// scene's effect kinds as a running scene has them. The pieces keep 0.8 of
// the ankles' speed, so after a while the trail is a streak following the
// feet: lit where the pieces laid since then have drifted to, dark ahead
// of the feet, where they were long ago and above them.
#include "effect/effect.h"
#include "ball/ape.h"
#include "core/memory/pool.h"
#include "core/mode/event.h"
#include "core/os/frame_clock.h"
#include "core/os/game_rand.h"
#include "gma/gma_effect_models.h"
#include "render/model_fixture.h"
#include "scene/scene_fx_director.h"
#include "scene/scnplay.h"
#include "scene/scnplay_fx.h"
#include "scnplay_fx_record.h"
#include "support/effect_walk.h"
#include "world/camera_record.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr f32 TAN_HALF_FOV = 0.41421356f; // the fixture's 45-degree view
constexpr s32 JOINTS = 30;
constexpr s32 FOOT_JOINTS[2] = {19, 24};

class FootTrailPicture : public ModelTest {
  protected:
    void SetUp() override {
        ModelTest::SetUp();
        model_fixture::files["efcmdl.gma"] = gma_make_effect_models();
        model_fixture::files["efcmdl.tpl"] = gma_make_effect_textures();
        efcmdl_gma = load("efcmdl.gma", "efcmdl.tpl");
        saved_rate = tick_rate;
        saved_rate_f = tick_rate_f;
        tick_rate = 50;
        tick_rate_f = 50.0f;
        game_srand(7);
        scnplay_fx_list.next = nullptr;
        effect_walk_reset();
        event_set_state(EVENT_EFFECT, STAT_NORMAL);
        scene_fx_kinds_install();
        effect_view_camera(TAN_HALF_FOV);
    }
    void TearDown() override {
        scnplay_fx_free_all();
        scnplay_effect_kinds_reset();
        effect_exit(0);
        event_set_state(EVENT_EFFECT, STAT_NULL);
        for (ape*& a : ape_slots) a = nullptr;
        efcmdl_gma = nullptr;
        camera_current = nullptr;
        tick_rate = saved_rate;
        tick_rate_f = saved_rate_f;
        ModelTest::TearDown();
    }
    static void* alloc(u32 size) { return scnplay_test_alloc(size); }
    // A character of scale 1 facing the view's x axis, its feet joints at
    // (0, 0, -0.1) and (0, 0, 0.1) of its own space.
    ape* character(vec3 at) {
        auto* a = static_cast<ape*>(alloc(sizeof(ape)));
        a->position = at;
        a->scale = 1.0f;
        a->facing = {0, 0, 0, 1};
        a->body = static_cast<pose*>(alloc(sizeof(pose)));
        a->body->joint_count = JOINTS;
        a->body->joints = static_cast<pose_joint*>(alloc(JOINTS * sizeof(pose_joint)));
        for (s32 j = 0; j < JOINTS; ++j) mtx_identity(&a->body->joints[j].world);
        a->body->joints[FOOT_JOINTS[0]].world[3][2] = -0.1f;
        a->body->joints[FOOT_JOINTS[1]].world[3][2] = 0.1f;
        ape_slots[0] = a;
        return a;
    }
    scnplay_fx_entry* foot_trails(ape* a) {
        auto* o = static_cast<scnplay_object*>(alloc(sizeof(scnplay_object)));
        o->kind = SCN_KIND_CHARACTER;
        o->character = a;
        o->link = 1;
        mtx_identity(&o->world);
        return scnplay_test_record(18, o);
    }
    // One scene tick: the record's update, then the pool's.
    static void tick(scnplay_fx_entry* fx) {
        scnplay_fx_send(fx, SCNPLAY_FX_UPDATE);
        pool_sweep(POOL_EFFECT, EVENT_EFFECT);
        effect_main();
    }
    gs_image draw() {
        begin_frame();
        mtx_a_identity();
        mtx_a_to_mtx_b();
        effect_draw();
        end_frame();
        GsDrawSyncWait();
        return drawn_frame();
    }
    s32 saved_rate = 0;
    f32 saved_rate_f = 0;
};

TEST_F(FootTrailPicture, TheTrailFollowsTheFeetAtFourFifthsOfTheirSpeed) {
    // Walking along x at 0.015 a tick, 4 units in front of the eye, the
    // ankles (0.2 above the feet joints) at height -0.6.
    constexpr f32 X0 = -0.6f, STEP = 0.015f, Y = -0.8f, Z = -4.0f, ANKLE = Y + 0.2f;
    constexpr s32 TICKS = 60;
    ape* a = character({X0, Y, Z});
    scnplay_fx_entry* fx = foot_trails(a);
    for (s32 t = 1; t <= TICKS; ++t) {
        a->position.x = X0 + STEP * f32(t);
        tick(fx);
    }
    const gs_image img = draw();
    // A piece laid at tick k sits at X0 + STEP (k + 0.8 (TICKS - k)) now:
    // the pieces span [X0 + 0.8 STEP TICKS, X0 + STEP TICKS] (0.72 to 0.9
    // along), each a short white strip across the ankle's path.
    const f32 first = X0 + 0.8f * STEP * f32(TICKS), feet = X0 + STEP * f32(TICKS);
    auto lit_near = [&](f32 x, f32 y, f32 z) {
        // The strips are a pixel or two high: look a pixel about.
        const auto p = view_pixel(x, y, z);
        u32 most = 0;
        for (s32 dy = -2; dy <= 2; ++dy)
            for (s32 dx = -2; dx <= 2; ++dx) {
                const u32 c = rgb(img, u32(s32(p[0]) + dx), u32(s32(p[1]) + dy));
                most = std::max(most, std::max({c & 255, (c >> 8) & 255, (c >> 16) & 255}));
            }
        return most;
    };
    for (f32 side : {-0.1f, 0.1f}) {
        SCOPED_TRACE(testing::Message() << "foot at z " << Z + side);
        const f32 z = Z + side;
        EXPECT_GT(lit_near(0.5f * (first + feet), ANKLE, z), 60u) << "along the trail";
        EXPECT_EQ(lit_near(feet + 0.15f, ANKLE, z), 0u) << "ahead of the feet";
        EXPECT_EQ(lit_near(first - 0.15f, ANKLE, z), 0u) << "where the feet were long ago";
        EXPECT_EQ(lit_near(0.5f * (first + feet), ANKLE + 0.15f, z), 0u) << "above the path";
    }
}

} // namespace
