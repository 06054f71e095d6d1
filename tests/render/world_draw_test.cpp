// The per-frame world draw: its call order with recording stand-ins for the
// drawing parts, which views are drawn, the clear colour, the loading text
// and the deferred-draw queue.
#include "ball/camera_fixture.h"
#include "core/debug/debug_text.h"
#include "core/disc/file_request.h"
#include "render/gx_state.h"
#include "render/world_draw.h"

#include <string>
#include <vector>

namespace {

// SetUp replaces the callbacks in world_draw_parts with lambdas that append a name to this shared
// list, so a test drives draw_frame or draw_game and reads the result from the names and their
// order. The starting state is one enabled camera in the game's play mode, and each test changes
// only the modes, events or cameras it is about. The clear colour, queue and loading text tests
// look at the draw code's own state instead of the list.
std::vector<std::string> calls;

// Captures nothing: the lambda reaches calls because that list has namespace scope.
#define RECORD(name) [] { calls.push_back(name); }

class WorldDrawTest : public CameraTest {
  protected:
    void SetUp() override {
        CameraTest::SetUp();
        saved = world_draw_parts;
        calls.clear();
        // Emptied before filling, so parts not assigned below, such as fog_color, bg_clear_color
        // and loading_left, stay unset until a test supplies them.
        world_draw_parts = {};
        auto& p = world_draw_parts;
        p.lights_update = RECORD("lights");
        p.fog_apply = RECORD("fog_apply");
        p.fog_off = RECORD("fog_off");
        p.ball_extras = RECORD("ball_extras");
        p.item_frame = RECORD("item_frame");
        p.bg_loading_draw = RECORD("bg_loading");
        // The phase number goes into the name, so the several calls of one frame can be told
        // apart.
        p.rend_efc_phase = [](u32 ph) { calls.push_back("phase" + std::to_string(ph)); };
        p.view_event_draw = RECORD("view_draw");
        p.ranking_draw = RECORD("ranking");
        p.minimap_draw = RECORD("minimap");
        p.lights_view_reset = RECORD("lights_reset");
        p.bg_view_hook = RECORD("bg_hook");
        p.stage_display = RECORD("stage");
        p.stage_special = RECORD("stage_special");
        p.bg_draw = RECORD("bg");
        p.items_draw = RECORD("items");
        p.stobj_draw = RECORD("stobj");
        p.effects_draw = RECORD("effects");
        p.balls_draw = RECORD("balls");
        // Answers yes without recording, so this query never shows up in an expected list.
        p.lens_flare_on = [] { return s32(1); };
        p.flare_halo_draw = RECORD("halo");
        p.flare_draw = RECORD("flare");
        p.ot_flush = RECORD("ot_flush");
        p.player_markers = RECORD("markers");
        main_mode = MD_GAME;
        sub_mode = SMD_GAME_PLAY_MAIN;
        // Every camera is switched off with a zero viewport, then camera 0 alone is enabled, which
        // gives the tests a baseline of exactly one view.
        for (s32 id = 0; id < CAMERA_COUNT; ++id) {
            camera_pool[id].viewport_w = camera_pool[id].viewport_h = 0.0f;
            camera_pool[id].flags = 0;
            pool_table[POOL_CAMERA].status[id] = CAMERA_OFF;
        }
        camera_pool[0].viewport_w = camera_pool[0].viewport_h = 1.0f;
        pool_table[POOL_CAMERA].status[0] = CAMERA_ON;
        for (s32 ev : {EVENT_STAGE, EVENT_BALL, EVENT_ITEM, EVENT_STOBJ, EVENT_EFFECT,
                       EVENT_BACKGROUND, EVENT_REND_EFC, EVENT_MINIMAP})
            event_set_state(ev, STAT_NORMAL);
        window_clear_all_layers();
    }
    void TearDown() override {
        world_draw_parts = saved;
        CameraTest::TearDown();
    }
    world_draw_client saved;
};

TEST_F(WorldDrawTest, OneGameViewInOrder) {
    draw_frame();
    // The whole list is compared, so parts that must stay silent are checked too: "markers",
    // "ranking" and "view_draw" are recorded but absent here. Phases do not run in numeric order,
    // and the halo comes before ot_flush while the flare follows it.
    const std::vector<std::string> want = {
        "lights", "fog_apply", "ball_extras", "item_frame", "bg_loading", "phase1",
        // the view of camera 0
        "bg_hook", "lights_reset", "phase4", "stage", "stage_special", "bg", "phase16", "items",
        "stobj", "effects", "balls", "halo", "ot_flush", "flare", "phase8",
        // after the mode's draw
        "phase2", "minimap", "fog_off"};
    EXPECT_EQ(calls, want);
}

TEST_F(WorldDrawTest, ViewEventReplacesTheGameViewsAndTheMinimap) {
    event_set_state(EVENT_VIEW, STAT_NORMAL);
    draw_frame();
    // The events set in SetUp are still STAT_NORMAL, yet ball_extras, item_frame and all the
    // phases drop out along with the views.
    const std::vector<std::string> want = {"lights", "fog_apply", "view_draw", "fog_off"};
    EXPECT_EQ(calls, want);
}

// Each row reconfigures camera 1 while camera 0 stays on. CAMERA_FLAG_FORCE draws a camera even
// when its status is off, and CAMERA_FLAG_EXTRA_PASS moves it from the main views to the extra
// pass.
TEST_F(WorldDrawTest, CamerasDrawnByViewportStatusAndFlags) {
    struct row {
        f32 w, h;
        u8 status;
        u16 flags;
        s32 main_views, extra_views;
    } rows[] = {
        {1, 1, CAMERA_ON, 0, 1, 0},
        {0, 1, CAMERA_ON, 0, 0, 0}, // zero width: skipped though enabled
        {1, 0, CAMERA_ON, 0, 0, 0},
        {1, 1, CAMERA_PARKED, 0, 0, 0},
        {1, 1, CAMERA_OFF, CAMERA_FLAG_FORCE, 1, 0},
        {1, 1, CAMERA_ON, CAMERA_FLAG_EXTRA_PASS, 0, 1},
    };
    for (const row& r : rows) {
        camera_pool[1].viewport_w = r.w;
        camera_pool[1].viewport_h = r.h;
        camera_pool[1].flags = r.flags;
        pool_table[POOL_CAMERA].status[1] = r.status;
        calls.clear();
        draw_game();
        s32 main_views = 0, extra_views = 0;
        for (const std::string& c : calls) {
            // One "bg_hook" stands for one main view and one "markers" for one extra view.
            main_views += c == "bg_hook";
            extra_views += c == "markers";
        }
        // The added 1 is camera 0's view; the extra-pass row therefore expects one main view and
        // one extra view.
        EXPECT_EQ(main_views, 1 + r.main_views) << r.w << " " << r.h << " " << int(r.status);
        EXPECT_EQ(extra_views, r.extra_views);
        // The flag must be clear again after every draw, including the row that ran an extra pass.
        EXPECT_EQ(draw_pass_flags & DRAW_PASS_EXTRA_CAMERA, 0u);
    }
}

TEST_F(WorldDrawTest, FrozenEventsStillDrawAndStoppedOnesDoNot) {
    event_set_state(EVENT_ITEM, STAT_FREEZE);
    event_set_state(EVENT_STOBJ, STAT_NULL);
    draw_game();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "items"), calls.end());
    EXPECT_EQ(std::find(calls.begin(), calls.end(), "stobj"), calls.end());
}

TEST_F(WorldDrawTest, ClearColourByModeAndFog) {
    world_draw_parts.bg_clear_color = [] { return u32(0x102030ffu); };
    // Returning 1 reports fog as active. The colour's low byte is 00 here but ff in the expected
    // values: 0x80706000 becomes 0x807060ff.
    world_draw_parts.fog_color = [](u32* rgba) {
        *rgba = 0x80706000u;
        return s32(1);
    };
    struct row {
        s32 main, sub;
        u32 flag;
        u32 want;
    } rows[] = {
        {MD_ADV, SMD_ADV_LOGO_MAIN, 0, 0xffffffffu}, // white even on a fogged stage
        {MD_ADV, SMD_ADV_TITLE_MAIN, 0, 0x807060ffu},
        {MD_GAME, SMD_GAME_OVER_MAIN, 0, 0xffffffffu},
        {MD_GAME, SMD_GAME_INTR_SEL_MAIN, 0, 0x000000ffu},
        {MD_GAME, SMD_GAME_INTR_SEL_MAIN, 0x40, 0xffffffffu},
        {MD_GAME, SMD_GAME_PLAY_MAIN, 0, 0x807060ffu},
        {MD_OPTION, SMD_GAME_PLAY_MAIN, 0, 0x807060ffu}, // black, then fogged
    };
    for (const row& r : rows) {
        main_mode = r.main;
        sub_mode = r.sub;
        // Written for every row, so the 0x40 that turns the INTR_SEL clear from black to white
        // does not carry over to the next one.
        mode.flag = r.flag;
        draw_set_clear_color();
        EXPECT_EQ(draw_clear_color_last, r.want) << r.main << " " << r.sub;
    }
    // The kept attract colour is the background's, not the fog's.
    main_mode = MD_ADV;
    sub_mode = SMD_ADV_TITLE_MAIN;
    draw_set_clear_color();
    EXPECT_EQ(draw_clear_color_kept, 0x102030ffu);
}

TEST_F(WorldDrawTest, DeferredQueueFillsToSixtyFourAndResets) {
    draw_req_reset();
    draw_req d{};
    d.scale = {1.0f, 3.0f, 2.0f};
    d.on_top = 1;
    for (s32 n = 0; n < DRAW_REQ_COUNT; ++n)
        ASSERT_EQ(draw_req_add(&d), 1);
    // draw_req_add writes into the caller's request as well: on_top went in as 1 and comes back 0,
    // and unused becomes 1.0.
    EXPECT_EQ(d.on_top, 0);
    EXPECT_EQ(d.unused, 1.0f);
    // 3.0 is the largest of the scale components 1, 3 and 2.
    EXPECT_EQ(draw_req_queue[0].cull_scale, 3.0f);
    EXPECT_EQ(draw_req_free_slots(), 0);
    // A copy of the last slot shows that an add to a full queue returns 0 and overwrites nothing.
    draw_req before = draw_req_queue[DRAW_REQ_COUNT - 1];
    EXPECT_EQ(draw_req_add_flag(&d, 1), 0);
    EXPECT_EQ(std::memcmp(&before, &draw_req_queue[DRAW_REQ_COUNT - 1], sizeof before), 0);
    draw_req_reset();
    EXPECT_EQ(draw_req_free_slots(), DRAW_REQ_COUNT);
    d.unused = 5.0f;
    // Unlike draw_req_add, this variant leaves the caller's unused field alone. It also puts a
    // request in the queue for the frame below to clear.
    draw_req_add_alt(&d);
    EXPECT_EQ(d.unused, 5.0f);
    // The frame empties the queue after its mode draw.
    draw_frame();
    EXPECT_EQ(draw_req_free_slots(), DRAW_REQ_COUNT);
}

// Rows lie end to end, DEBUG_TEXT_COLUMNS bytes each, so the explicit length cuts out one row with
// its blanks.
std::string layer1_row(s32 row) {
    return std::string(reinterpret_cast<const char*>(debug_text_layers[1].text) +
                           row * DEBUG_TEXT_COLUMNS,
                       DEBUG_TEXT_COLUMNS);
}

TEST_F(WorldDrawTest, LoadingScreenOnlyWhileStageSelectLoads) {
    main_mode = MD_SEL;
    sub_mode = SMD_SEL_STAGE_MAIN;
    game_tick_counter = 2; // spinner (2 >> 1) & 3 = 1: a backslash
    world_draw_parts.loading_left = [] { return s32(3); };
    draw_frame();
    EXPECT_EQ(layer1_row(15).substr(14, 13), "\\NOW LOADING\\");
    // Three stars for the three items loading_left reports.
    EXPECT_EQ(layer1_row(16).substr(15, 9), "LEFT: ***");
    // Outside the stage choice, or with nothing left, no text.
    window_clear_all_layers();
    sub_mode = SMD_SEL_STAGE_MAIN + 2;
    draw_frame();
    // The first draw had items left but another sub mode; this one has a count of 0. The single
    // check below covers both.
    world_draw_parts.loading_left = [] { return s32(0); };
    sub_mode = SMD_SEL_STAGE_INIT;
    draw_frame();
    EXPECT_EQ(layer1_row(15), std::string(DEBUG_TEXT_COLUMNS, ' '));
}

} // namespace
