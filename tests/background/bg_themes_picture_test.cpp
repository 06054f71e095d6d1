// The scenery worlds drawn through the whole path and read back at places
// worked out from their rules: the sea under islands whose vertices sit at
// their world places.
#include "background/bg_themes.h"
#include "background/bg_world_rig.h"
#include "bg/bg_theme_models.h"
#include "core/mode/mode.h"
#include "render/model_fixture.h"
#include "render/world_draw.h"
#include "stage/stage_load.h"
#include "world/camera_record.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

u32 theme_channel(u32 c, u32 i) {
    return (c >> (8 * i)) & 255;
}

class BgThemesPicture : public ModelTest {
  protected:
    void SetUp() override {
        ModelTest::SetUp();
        saved_stage = stage_def;
        mode = {};
        mode.player_count = 1;
        mode.players_in_play = 1;
        main_mode = MD_GAME;
        draw_pass_flags = 0;
        for (camera& c : camera_pool)
            c = camera{};
        camera& c = camera_pool[0];
        c.tan_half_fov = 0.41421356f;
        c.aspect = 640.0f / 448.0f;
        c.viewport_w = c.viewport_h = 1.0f;
        camera_current = &c;
        camera_current_id = 0;
        mtx_identity(&camera_draw_work()[DRAW_WORK_FLAT_VIEW]);
        mtx_identity(&mtx_b);
    }
    void TearDown() override {
        camera_current = nullptr;
        stage_def = saved_stage;
        bg_gma = nullptr;
        bg_type = -1;
        bg_state = {};
        draw_pass_flags = 0;
        ModelTest::TearDown();
    }
    // A rig whose models are the loaded ones of these names.
    world_rig rig_of(s32 type, const std::vector<gma_model>& models, const std::vector<world_rig::obj>& objs) {
        model_fixture::files["theme.gma"] = gma_build(models);
        gma_model_set* set = load("theme.gma", "");
        std::vector<std::pair<std::string, vec3>> names;
        for (const gma_model& m : models)
            names.push_back({m.name, {}});
        world_rig rig(type, names, objs);
        for (u32 i = 0; i < models.size(); ++i)
            rig.set->entries.get()[i].model = set->entries.get()[i].model;
        for (size_t i = 0; i < objs.size(); ++i)
            for (u32 k = 0; k < models.size(); ++k)
                if (models[k].name == objs[i].name) rig.objects[i].model = set->entries.get()[k].model;
        return rig;
    }
    gs_image frame(void (*draw)()) {
        begin_frame();
        draw();
        end_frame();
        GsDrawSyncWait();
        return drawn_frame();
    }
    stagedef* saved_stage = nullptr;
};

TEST_F(BgThemesPicture, SeaLiesUnderIslandsDrawnAtTheirWorldPlaces) {
    // The island's vertices stand at x -6..-2, y -2..2, z -30; its object
    // is placed far off, which the draw must ignore.
    rig_of(
        11,
        {bg_shape_quad("PIL_SEA_A", {{{-50, 0, -80}, {50, 0, -80}, {-50, 0, 0}, {50, 0, 0}}}, {30, 90, 220, 255}, false),
         bg_shape_quad("PIL_ISLAND_A", {{{-6, -2, -30}, {-2, -2, -30}, {-6, 2, -30}, {-2, 2, -30}}}, {40, 200, 40, 255},
                       false)},
        {{"PIL_SEA_A", {0, -5, 0}}, {"PIL_ISLAND_A", {40, 40, 40}}});
    bg_pil_init();
    gs_image img = frame(bg_pil_draw);
    const u32 island = view_rgb(img, -4, 0, -30);
    EXPECT_GT(theme_channel(island, 1), theme_channel(island, 0) + 80) << std::hex << island;
    const u32 sea = view_rgb(img, 4, -5, -30);
    EXPECT_GT(theme_channel(sea, 2), theme_channel(sea, 0) + 80) << std::hex << sea;
    EXPECT_EQ(view_rgb(img, 4, 3, -30), 0u); // above the horizon: nothing
    // The clip-plane pass: the islands without the sea.
    draw_pass_flags = 0x04;
    gs_image clip = frame(bg_pil_draw);
    EXPECT_EQ(view_rgb(clip, 4, -5, -30), 0u);
    EXPECT_EQ(view_rgb(clip, -4, 0, -30), island);
}

} // namespace
