// Items over a stage: which games keep the stage's bananas, and the
// shadows queued under the items.
#include "core/mode/mode.h"
#include "render/world_draw.h"
#include "stage/item.h"
#include "stage/stobj_stage_fixture.h"

#include <gtest/gtest.h>

namespace {

class item_stage_test : public test_support::stobj_stage_test {
  protected:
    void SetUp() override {
        stobj_stage_test::SetUp();
        mode.game_kind = GAME_KIND_CHALLENGE;
        mode.players_in_play = 1;
        main_mode = MD_GAME;
        item_kind_table_reset();
        draw_req_reset();
        event_set_state(EVENT_ITEM, STAT_NORMAL);
    }
    void TearDown() override {
        item_exit(0);
        item_special_stage_hook = nullptr;
        item_comp_settings_hook = nullptr;
        event_set_state(EVENT_ITEM, STAT_NULL);
        draw_req_reset();
        mode.game_kind = GAME_KIND_CHALLENGE;
        stobj_stage_test::TearDown();
    }
    // Two bananas and a bunch over a floor at y = 0.
    void banana_stage() {
        StageBuilder b;
        b.groups.resize(1);
        b.groups[0].tris.push_back(coli_tri_build({-50, 0, -50}, {-50, 0, 50}, {50, 0, -50}));
        b.groups[0].tris.push_back(coli_tri_build({50, 0, -50}, {-50, 0, 50}, {50, 0, 50}));
        b.groups[0].bananas.push_back({{0, 1, 0}, 0, 0});
        b.groups[0].bananas.push_back({{3, 1, 0}, 0, 0});
        b.groups[0].bananas.push_back({{6, 4, 0}, 1, 0});
        load(b);
    }
};

TEST_F(item_stage_test, the_party_games_keep_the_stages_bananas_only_where_their_rules_say) {
    banana_stage();
    struct row {
        s32 game;
        s32 main;
        bool special;
        u32 settings;
        s32 bananas;
    } rows[] = {
        {GAME_KIND_CHALLENGE, MD_GAME, false, 0, 3},
        {GAME_KIND_COMPETITION, MD_GAME, false, 0, 0},
        {GAME_KIND_COMPETITION, MD_GAME, true, 0, 3},
        {GAME_KIND_COMPETITION, MD_SEL, false, 0, 3},
        {GAME_KIND_COMPETITION, MD_GAME, false, 0x8, 3},
        {GAME_KIND_FIGHT, MD_GAME, false, 0x8, 0},
        {GAME_KIND_FIGHT, MD_SEL, false, 0, 0},
        {GAME_KIND_FIGHT, MD_GAME, true, 0, 3},
    };
    static bool special;
    static u32 settings;
    item_special_stage_hook = [](s32 stage) { return special && stage == 1; };
    item_comp_settings_hook = [] { return settings; };
    for (const row& r : rows) {
        mode.game_kind = r.game;
        main_mode = r.main;
        special = r.special;
        settings = r.settings;
        item_init();
        EXPECT_EQ(item_bananas_left(), r.bananas) << r.game << " " << r.main << " " << r.special;
        item_exit(0);
    }
}

TEST_F(item_stage_test, shadows_fade_in_over_ground_and_out_without_it) {
    banana_stage();
    item_init();
    item_main();
    item_draw();
    // The banana 1 above the floor and the one 1 above it: the bunch is 4
    // above, so its shadow is larger and darker by the height rule.
    ASSERT_EQ(draw_req_count, 3);
    const draw_req& near = draw_req_queue[0];
    EXPECT_FLOAT_EQ(near.position.y, 0.0f);
    f32 alpha = 0.15f, k = 0.0625f;
    EXPECT_EQ(near.red, u8(70 * alpha));
    EXPECT_EQ(near.blue, u8(95 * alpha));
    EXPECT_NEAR(near.scale.x, 0.5f * (1 + 3 * k), 1e-5f);
    EXPECT_NEAR(near.scale.y, 0.7f * 0.5f * (1 + 3 * k), 1e-5f);
    EXPECT_FLOAT_EQ(near.fade_start, 0.075f);
    const draw_req& high = draw_req_queue[2];
    f32 kh = 0.0625f * 4;
    EXPECT_NEAR(high.scale.x, 0.75f * (1 + 3 * kh), 1e-5f);

    for (s32 t = 0; t < 30; t++) {
        draw_req_reset();
        item_main();
        item_draw();
    }
    EXPECT_GT(item_pool[0].shadow_alpha, 0.98f);

    // Two players in play: no shadows are queued.
    mode.players_in_play = 2;
    draw_req_reset();
    item_draw();
    EXPECT_EQ(draw_req_count, 0);
    mode.players_in_play = 1;

    // The ground goes away (the stage is gone): the shadow stays where it
    // was and fades out in 30 ticks, then is hidden.
    stagedef* saved = stage_def;
    stage_def = nullptr;
    item_main();
    draw_req_reset();
    item_draw();
    ASSERT_EQ(draw_req_count, 3);
    EXPECT_NEAR(draw_req_queue[0].position.y, 0.0f, 1e-5f);
    for (s32 t = 0; t < 40; t++) {
        draw_req_reset();
        item_main();
        item_draw();
    }
    EXPECT_EQ(draw_req_count, 0);
    EXPECT_EQ(item_pool[0].shadow_shown, 0);
    stage_def = saved;
}

} // namespace
