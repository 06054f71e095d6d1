// The scenery worlds by their rules: the jungle's two drifting clouds and
// their one speed-up, its grey end screens and its sorted water; the gear
// world's near plane and river; the sea's reef, islands and last sea; the
// park's plane list; the sand fountains' sheets; the target sea's
// scaffolding by camera place, its numbered frames and its lamp model.
#include "background/bg_themes.h"
#include "background/bg_world_rig.h"
#include "ball/commend.h"
#include "core/debug/debug_mode.h"
#include "core/mode/event.h"
#include "core/mode/mode.h"
#include "core/os/game_rand.h"
#include "render/common_sets.h"
#include "render/model_fixture.h"
#include "render/ordering_table.h"
#include "render/rend_efc.h"
#include "render/world_draw.h"
#include "stage/info.h"
#include "stage/stage_load.h"
#include "world/camera_record.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

// Drives the themed background worlds through their real init, main and draw functions and checks
// what they leave in global state. The fixture gives a one-player game in play, one 45-degree
// camera and a fixed random seed. A test then usually builds a world_rig with named models and
// objects, which has to exist before the world's init, because init finds its pieces by name and
// keeps pointers to them. Main ticks and draws follow, and the checks read the world's work
// record, the objects' visible flags, the render effect slots or the heap. Teardown resets the
// shared globals so that one test's world doesn't leak into the next.
class BgThemes : public ModelTest {
  protected:
    void SetUp() override {
        ModelTest::SetUp();
        saved_stage = stage_def;
        mode = {};
        mode.player_count = 1;
        mode.players_in_play = 1;
        main_mode = MD_GAME;
        sub_mode = SMD_GAME_PLAY_MAIN;
        draw_pass_flags = 0;
        debug_flags = 0;
        info = {};
        stage_id = 1;
        // Cloud speeds and sheet lives are drawn at random, so a fixed seed makes a run
        // repeatable. The checks still test ranges, not exact draws.
        game_srand(60);
        for (camera& c : camera_pool)
            c = camera{};
        camera& c = camera_pool[0];
        // The tangent of 22.5 degrees, half of a 45-degree view. The cotangent below is its
        // reciprocal, about 2.41421, and the two must be changed together.
        c.tan_half_fov = 0.41421356f;
        c.cot_half_fov = 1.0f / 0.41421356f;
        c.aspect = 640.0f / 448.0f;
        c.viewport_w = c.viewport_h = 1.0f;
        camera_current = &c;
        camera_current_id = 0;
        mtx_identity(&camera_draw_work()[DRAW_WORK_FLAT_VIEW]);
        mtx_identity(&mtx_b);
    }
    // Runs after the test body has returned, when its local rigs are already destroyed, so globals
    // that could still refer to them are cleared or put back here.
    void TearDown() override {
        event_set_state(EVENT_REND_EFC, STAT_NULL);
        for (rend_efc_slot& s : rend_efc_slots)
            s = {};
        commend_state_record.flags = 0;
        camera_current = nullptr;
        stage_def = saved_stage;
        bg_gma = nullptr;
        bg_type = -1;
        bg_state = {};
        draw_pass_flags = 0;
        debug_flags = 0;
        sub_mode = 0;
        ModelTest::TearDown();
    }
    // The draw of one view, as the world draw opens and closes it.
    void view(void (*draw)()) {
        begin_frame();
        draw();
        end_frame();
        GsDrawSyncWait();
    }
    // Moves the rig's last n objects into the foreground list.
    static void to_foreground(world_rig& rig, u32 n) {
        const u32 all = rig.def->bg_objects.count;
        rig.def->bg_objects.count = all - n;
        rig.def->fg_objects.count = n;
        rig.def->fg_objects.items = rig.objects + (all - n);
    }
    stagedef* saved_stage = nullptr;
};

// Length of the x and y parts only; the third component is ignored.
f32 planar_speed(const f32 v[3]) {
    return std::hypot(v[0], v[1]);
}

TEST_F(BgThemes, JungleDriftsTwoCloudsAndSpeedsUpOnceAtHalfTime) {
    // Three cloud objects for two places: the checks below expect the first two in object order,
    // and the third is left out.
    world_rig rig(2, {}, {{"JUN_FIG_CLOUD_A"}, {"JUN_FIG_CLOUD_B"}, {"JUN_FIG_CLOUD_C"}});
    info.time_limit = 3600;
    info.timer = 3600;
    bg_jun_init();
    bg_jun_work* w = bg_jun_work_of();
    ASSERT_EQ(w->cloud_count, 2);
    EXPECT_EQ(w->clouds[0].object.get(), &rig.objects[0]);
    EXPECT_EQ(w->clouds[1].object.get(), &rig.objects[1]);
    EXPECT_TRUE(bg_state.flags & BG_FLAG_LENS_FLARE);
    for (const bg_jun_cloud& c : w->clouds) {
        // The target speed is a random length between 0.9/540 and 1.1/540, about 0.00167 to
        // 0.00204. The 1e-4 only absorbs rounding.
        EXPECT_GE(planar_speed(c.target) * 540.0f, 0.9f - 1e-4f);
        EXPECT_LE(planar_speed(c.target) * 540.0f, 1.1f + 1e-4f);
    }
    // Half of 3600 is not yet below half.
    info.timer = 1800;
    bg_jun_main();
    EXPECT_EQ(w->half_time, 0);
    // After a main tick the translation row of the texture matrix must equal the drift offset of
    // the same tick.
    for (const bg_jun_cloud& c : w->clouds) {
        EXPECT_FLOAT_EQ(c.tex[3][0], c.offset[0]);
        EXPECT_FLOAT_EQ(c.tex[3][1], c.offset[1]);
    }
    const f32 before = w->clouds[0].velocity[0];
    info.timer = 1799;
    bg_jun_main();
    EXPECT_EQ(w->half_time, 1);
    const bg_jun_cloud& c0 = w->clouds[0];
    // The divisor drops from 540 to 270, so the speed range doubles to about 0.00333 to 0.00407.
    EXPECT_GE(planar_speed(c0.target) * 270.0f, 0.9f - 1e-4f);
    EXPECT_LE(planar_speed(c0.target) * 270.0f, 1.1f + 1e-4f);
    // The expected value mixes the old velocity with the new target, so the new target has to be
    // picked before the easing step within one tick.
    EXPECT_FLOAT_EQ(c0.velocity[0], before + 0.05f * (c0.target[0] - before)); // eases 5 % a tick
    const f32 fast_x = c0.target[0];
    // 900 is also below half, so without the half_time latch this tick would draw a new random
    // target.
    info.timer = 900;
    bg_jun_main();
    EXPECT_FLOAT_EQ(c0.target[0], fast_x); // once per init
    // Init clears the latch and returns to the slow range even though the timer still reads 900.
    bg_jun_init();
    EXPECT_EQ(w->half_time, 0);
    EXPECT_LE(planar_speed(w->clouds[0].target) * 540.0f, 1.1f + 1e-4f);
    // Paused: nothing drifts.
    debug_flags = DEBUG_FLAG_PAUSE;
    const f32 held = w->clouds[0].offset[1];
    bg_jun_main();
    EXPECT_FLOAT_EQ(w->clouds[0].offset[1], held);
}

TEST_F(BgThemes, JungleGreysTheClearColourInTheEndSubModes) {
    world_rig rig(2, {}, {});
    struct row {
        s32 smd;
        u8 grey;
    };
    const row rows[] = {
        {SMD_GAME_OVER_INIT, 85},     {SMD_GAME_OVER_MAIN, 85},     {SMD_GAME_CONTINUE_INIT, 85},
        {SMD_GAME_CONTINUE_MAIN, 85}, {SMD_GAME_NAMEENTRY_READY_INIT, 85}, {SMD_GAME_PLAY_MAIN, 255},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.smd);
        // Refilled for each row, or the 85 left by the end screens would still be there in the
        // play row, which expects 255. The fourth component gets the odd value 7 so that a write
        // to it would show.
        bg_state.clear_color[0] = bg_state.clear_color[1] = bg_state.clear_color[2] = 255;
        bg_state.clear_color[3] = 7;
        sub_mode = r.smd;
        bg_jun_init();
        bg_jun_main();
        EXPECT_EQ(bg_state.clear_color[0], r.grey);
        EXPECT_EQ(bg_state.clear_color[2], r.grey);
        EXPECT_EQ(bg_state.clear_color[3], 7);
    }
}

TEST_F(BgThemes, JungleWaterSortsItsTranslucentPartsOutsideTheClipPass) {
    world_rig rig(19, {{"JUN_WATER0_A", {}}, {"JUN_SPLA_EDGE_A", {}}},
                  {{"JUN_WATER0_A", {0, 0, -20}}, {"JUN_SPLA_EDGE_A", {0, -3, -20}}, {"JUN_WATER1_A", {0, 0, -20}}});
    rig.set->entries.get()[0].model->layer2_count = 1; // the strip is translucent
    // One block holds the extra record and, straight after it, 8 bytes for two scroll floats;
    // extra + 1 is the address of the first.
    auto* extra = reinterpret_cast<bg_object_extra*>(bg_rig_block(sizeof(bg_object_extra) + 8));
    auto* speed = reinterpret_cast<f32*>(extra + 1);
    speed[0] = 0.25f;
    extra->scroll = speed;
    // Attached before init, which picks up the scroll pointer. The check below compares addresses,
    // so the water entry must point at these floats and not at a copy.
    rig.objects[0].extra = extra;
    bg_jun2_init();
    bg_jun2_work* w = bg_jun2_work_of();
    ASSERT_EQ(w->water_count, 2);
    EXPECT_EQ(w->water[0].scroll.get(), speed);
    EXPECT_EQ(w->water[1].scroll.get(), nullptr);

    // Draws one view and returns how many requests were waiting in the ordering table, read before
    // end_frame closes the frame. The visible flags are set again each time because the draw
    // clears them on the water it takes over.
    auto queued_after_draw = [&] {
        begin_frame();
        for (s32 i = 0; i < 3; ++i)
            rig.objects[i].flags |= BG_OBJ_VISIBLE;
        bg_jun2_draw();
        const s32 n = ot_state.count;
        end_frame();
        GsDrawSyncWait();
        return n;
    };
    // Only the model given a translucent layer above adds a request, hence 1 from two water
    // entries.
    EXPECT_EQ(queued_after_draw(), 1);
    draw_pass_flags = 0x04; // the clip-plane pass: no water at all, nor by the default draw
    EXPECT_EQ(queued_after_draw(), 0);
    EXPECT_FALSE(rig.objects[0].flags & BG_OBJ_VISIBLE);
    draw_pass_flags = 0;
    // No request left: the translucent strip is skipped for this view.
    alignas(32) static u8 tiny[1024];
    // Leaves the ordering table too little memory for a request. The buffer is static, so it
    // outlives this test body if the table still refers to it.
    ot_pool_init(tiny, sizeof tiny);
    EXPECT_EQ(queued_after_draw(), 0);
    EXPECT_FALSE(rig.objects[0].flags & BG_OBJ_VISIBLE); // taken from the default draw all the same
}

TEST_F(BgThemes, GearRewritesTheNearPlaneEveryTickAndDrawsItsRiver) {
    world_rig rig(24, {{"GEAR_RIVER_MASK", {}}}, {{"GEAR_WHEEL_A"}});
    event_set_state(EVENT_REND_EFC, STAT_NORMAL);
    bg_gea2_init();
    bg_gea2_work* w = bg_gea2_work_of();
    // The set has the mask model but there is no river object, so the two are found independently
    // of each other.
    EXPECT_EQ(w->river.get(), nullptr);
    EXPECT_NE(w->river_mask.get(), nullptr);
    EXPECT_EQ(rend_efc_slots[0].state, REND_EFC_RUNNING);
    EXPECT_EQ(rend_efc_slots[0].phase_mask, u32(REND_EFC_PHASE_VIEW_START));
    struct row {
        bool lineup, paused;
        f32 near;
    };
    // The near plane depends on the lineup flag alone: 0.24 while it is set and 1.0 otherwise. The
    // paused rows show that pausing doesn't stop the rewrite.
    for (const row& r : {row{false, false, 1.0f}, row{true, false, 0.24f}, row{true, true, 0.24f},
                         row{false, true, 1.0f}}) {
        commend_state_record.flags = r.lineup ? u32(COMMEND_ACTIVE) : 0u;
        debug_flags = r.paused ? u32(DEBUG_FLAG_PAUSE) : 0u;
        for (camera& c : camera_pool)
            c.near_plane = 0.1f; // another part's change lasts one tick
        bg_gea2_main();
        // Every camera in the pool must be rewritten, not just the current one.
        for (const camera& c : camera_pool)
            EXPECT_FLOAT_EQ(c.near_plane, r.near);
    }
    // With the river: it leaves the default draw.
    world_rig river(38, {{"GEAR_RIVER_MASK", {}}, {"GEAR_RIVER", {}}}, {{"GEAR_RIVER", {0, -5, -30}}});
    bg_gea2_init();
    EXPECT_EQ(bg_gea2_work_of()->river.get(), &river.objects[0]);
    river.objects[0].flags |= BG_OBJ_VISIBLE;
    view(bg_gea2_draw);
    EXPECT_FALSE(river.objects[0].flags & BG_OBJ_VISIBLE);
}

TEST_F(BgThemes, SeaTakesReefAndIslandsOffTheirObjectsAndTheLastSeaWins) {
    world_rig rig(11, {{"PIL_SANGOSYO_A", {}}, {"PIL_ISLAND_A", {}}, {"PIL_ISLAND_C", {}}, {"PIL_HAMON_A", {}}},
                  {{"PIL_SEA_A", {0, -5, -30}},
                   {"PIL_SEA_B", {0, -6, -30}},
                   {"PIL_SANGOSYO_A", {9, 9, 9}},
                   {"PIL_ISLAND_A"},
                   {"PIL_ISLAND_C"}});
    // Read before init, because init takes the model off the object and leaves null there.
    gcmf_model* reef = rig.objects[2].model.get();
    bg_pil_init();
    bg_pil_work* w = bg_pil_work_of();
    EXPECT_EQ(w->sea.get(), &rig.objects[1]);
    EXPECT_EQ(w->reef.get(), reef);
    EXPECT_NE(w->islands[0].get(), nullptr);
    // The set has no PIL_ISLAND_B, so the middle place stays null and C keeps its own place, 2,
    // without moving up.
    EXPECT_EQ(w->islands[1].get(), nullptr);
    EXPECT_NE(w->islands[2].get(), nullptr);
    EXPECT_EQ(rig.objects[2].model.get(), nullptr); // out of the default draw
    EXPECT_EQ(w->list_count, 1);
    bg_pil_init(); // a later init finds no reef object, keeps the model
    EXPECT_EQ(w->reef.get(), reef);
    for (s32 i = 0; i < 2; ++i)
        rig.objects[i].flags |= BG_OBJ_VISIBLE;
    view(bg_pil_draw);
    EXPECT_TRUE(rig.objects[0].flags & BG_OBJ_VISIBLE); // the first sea keeps its default draw
    EXPECT_FALSE(rig.objects[1].flags & BG_OBJ_VISIBLE);
}

TEST_F(BgThemes, ParkListsEightPlanesAndReturnsItsBlock) {
    std::vector<world_rig::obj> planes(9, {"PAR_PLANE_A"});
    // A negative BackgroundHeap means there is no separate heap to measure, so the current one is
    // used.
    const s32 heap = BackgroundHeap >= 0 ? BackgroundHeap : OSGetCurrentHeap();
    const s32 free_before = OSCheckHeap(heap);
    // The plane list is built on all three stages, but the record that refers to it is filled only
    // on stage 1.
    for (s16 stage : {s16(1), s16(30), s16(229)}) {
        SCOPED_TRACE(stage);
        stage_id = stage;
        world_rig rig(20, {}, planes);
        bg_par2_init();
        const bg_par2_block* b = bg_par2_work_of()->block.get();
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->plane_count, 8);
        EXPECT_EQ(b->planes[7].get(), &rig.objects[7]);
        if (stage == 1) {
            EXPECT_EQ(b->record.count, 8);
            // The record points into the block's own array, so it is valid only until exit gives
            // the block back.
            EXPECT_EQ(b->record.planes.get(), &b->planes[0]);
            EXPECT_FLOAT_EQ(b->record.one, 1.0f);
            EXPECT_EQ(b->record.size, 32);
        } else {
            EXPECT_EQ(b->record.count, 0);
            EXPECT_EQ(b->record.planes.get(), nullptr);
            EXPECT_EQ(b->record.size, 0);
        }
        bg_par2_exit();
        EXPECT_EQ(bg_par2_work_of()->block.get(), nullptr);
        // Measured in every round, so a block lost on one stage shows up under that stage's trace.
        EXPECT_EQ(OSCheckHeap(heap), free_before);
    }
}

TEST_F(BgThemes, SandSheetsFadeOverALifeAndRespawn) {
    struct row {
        f32 phase, alpha;
    };
    // The rows follow a quarter of sin(pi x phase): at 0.25 that is 0.25 x 0.70711 = 0.17678, with
    // the peak of 0.25 at half life and zero at both ends.
    for (const row& r : {row{0.0f, 0.0f}, row{0.25f, 0.1767767f}, row{0.5f, 0.25f}, row{1.0f, 0.0f}})
        EXPECT_NEAR(bg_snd_sheet_alpha(r.phase), r.alpha, 1e-4f) << r.phase;

    std::vector<world_rig::obj> objs(9, {"SND_PIRAM_CLOUD_A"});
    objs.push_back({"SND_FUNSUI_WATER_A", {0, 0, -30}});
    world_rig rig(7, {{"SND_FUNSUI_UP_YOKO", {}}, {"SND_FUNSUI_DOWN_YOKO", {}}}, objs);
    event_set_state(EVENT_REND_EFC, STAT_NORMAL);
    bg_snd_init();
    bg_snd_work* w = bg_snd_work_of();
    EXPECT_EQ(w->cloud_count, 8u); // the ninth is drawn plain
    ASSERT_EQ(w->fountain_count, 1u);
    EXPECT_EQ(rend_efc_slots[0].state, REND_EFC_RUNNING);
    bg_snd_fountain& f = w->fountains[0];
    EXPECT_EQ(f.sheets[0].model.get(), w->models[BG_SND_DOWN_YOKO].get());
    EXPECT_EQ(f.sheets[5].model.get(), w->models[BG_SND_UP_YOKO].get());
    // Without this, the comparison above would also hold if both pointers were null.
    EXPECT_NE(f.sheets[5].model.get(), nullptr);
    bg_snd_sheet& s = f.sheets[0];
    // So close to the end that one step of speed_base carries the sheet past 1 within a single
    // main tick.
    s.phase = 0.999f;
    s.phase_speed = f.speed_base;
    bg_snd_main();
    EXPECT_GE(s.phase, 0.0f);
    EXPECT_LE(s.phase, 0.02f); // past 1: a new life
    EXPECT_GE(s.spin, -512);
    EXPECT_LE(s.spin, 511);
    EXPECT_LE(s.phase_speed, 3.0f * f.speed_base);

    // Two players in play: the render effect is left alone.
    rend_efc_slots[0] = {};
    mode.players_in_play = 2;
    bg_snd_init();
    EXPECT_EQ(rend_efc_slots[0].state, REND_EFC_FREE);
}

TEST_F(BgThemes, TargetStructureModesByCameraPlace) {
    struct row {
        vec3 eye;
        // Tells whether ground was found under the eye. When it is false the ground height must be
        // ignored, as the fourth row shows.
        bool probe;
        f32 ground;
        bool ball_hit;
        f32 ball_y, ball_ground;
        s32 mode;
    };
    // Mode 2 needs the eye between the bars and less than 3 above the ground: 10.9 - 8 = 2.9
    // hides, 11 - 8 = 3 does not. Mode 1 needs the eye past the end, high enough, and the ball
    // less than 1 above its ground: 140.5 - 140 = 0.5 counts, 141 - 140 = 1 does not. At z
    // 400.22656 itself the rules for inside the bars still apply.
    const row rows[] = {
        {{0, 10, 300}, true, 8.0f, false, 0, 0, 2},            // inside the bars, low: all hidden
        {{8.70075f, 10.9f, 280.0465f}, true, 8.0f, false, 0, 0, 2},
        {{0, 11, 300}, true, 8.0f, false, 0, 0, 0},            // 3 above the ground: shown
        {{0, 10, 300}, false, 8.0f, false, 0, 0, 0},           // no ground below
        {{9, 10, 300}, true, 8.0f, false, 0, 0, 0},            // beside the bars
        {{0, 150, 401}, false, 0, true, 140.5f, 140.0f, 1},    // past the bars, ball down: flag-1 rows
        {{0, 150, 401}, false, 0, true, 141.0f, 140.0f, 0},    // the ball 1 above its ground
        {{0, 144.98485f, 401}, false, 0, true, 140.5f, 140.0f, 0},
        {{0, 150, 400.22656f}, true, 100.0f, true, 140.5f, 140.0f, 0}, // z exactly at the end
        {{0, 102, 400.22656f}, true, 100.0f, true, 140.5f, 140.0f, 2},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.eye.x << "," << r.eye.y << "," << r.eye.z);
        EXPECT_EQ(bg_tar2_structure_mode(r.eye, r.probe, r.ground, r.ball_hit, r.ball_y, r.ball_ground), r.mode);
    }
}

TEST_F(BgThemes, TargetFramesTakeTheirNumbersFromOneTo32) {
    struct row {
        const char* name;
        const char* prefix;
        s32 slot;
    };
    // The slot is the number less one, and -1 refuses the name. Characters between prefix and
    // digits are skipped, so _A7 gives 6. The eleven-digit number doesn't fit 32 bits and must be
    // refused, not wrapped into range.
    const row rows[] = {
        {"pen_ocean1", "pen_ocean", 0},   {"pen_ocean32", "pen_ocean", 31}, {"pen_ocean33", "pen_ocean", -1},
        {"pen_ocean0", "pen_ocean", -1},  {"pen_ocean", "pen_ocean", -1},   {"pen_ocean_A7", "pen_ocean", 6},
        {"pen_B_ocean12", "pen_B_ocean", 11}, {"pen_ocean99999999999", "pen_ocean", -1},
    };
    for (const row& r : rows)
        EXPECT_EQ(bg_tar2_frame_slot(r.name, r.prefix), r.slot) << r.name;
}

TEST_F(BgThemes, TargetFindsItsRowsInTheForegroundAndFallsBackOnTheCommonLamp) {
    // A common set of 39 entries: entry 38 is the glow.
    world_rig common(29, std::vector<std::pair<std::string, vec3>>(39, {"COMMON", {}}), {});
    // Teardown doesn't restore common_gma, so this test keeps the old pointer and puts it back
    // itself at the end.
    gma_model_set* saved_common = common_gma;
    common_gma = common.set;
    world_rig rig(29, {{"pen_ocean2", {}}, {"pen_ocean", {}}, {"pen_B_ocean1", {}}},
                  {{"TAR_TEKKOTU01_B"}, {"TAR_SEA_A", {0, -5, -30}}, {"TAR_RAMP"}, {"TAR_TEKKOTU01_B"},
                   {"TAR_JUMPDAI_K"}});
    // TAR_TEKKOTU01_B now sits in both lists, as object 0 in the background and object 3 in the
    // foreground, which lets the check below tell which list is searched.
    to_foreground(rig, 3);
    event_set_state(EVENT_REND_EFC, STAT_NORMAL);
    bg_tar2_init();
    bg_tar2_work* w = bg_tar2_work_of();
    EXPECT_EQ(w->lamp.get(), common.set->entries.get()[38].model.get());
    EXPECT_EQ(w->ramp_count, 1);
    EXPECT_EQ(w->sea.get(), &rig.objects[1]);
    // The highest slot filled, not a count: pen_ocean2 fills slot 1, while pen_ocean has no number
    // and fills none. pen_B_ocean1 fills slot 0 of its own list.
    EXPECT_EQ(w->ocean.highest, 1);
    EXPECT_EQ(w->ocean_b.highest, 0);
    EXPECT_EQ(w->reflection.get(), nullptr);
    EXPECT_EQ(bg_tar2_structures[2].object, &rig.objects[3]); // not the background list's
    EXPECT_EQ(bg_tar2_structures[19].object, &rig.objects[4]);
    EXPECT_EQ(bg_tar2_structures[0].object, nullptr);
    EXPECT_EQ(rend_efc_slots[0].state, REND_EFC_RUNNING);
    // A set with its own lamp uses it.
    world_rig own(40, {{"LAMP_LIGHT", {}}}, {});
    bg_tar2_init();
    EXPECT_EQ(bg_tar2_work_of()->lamp.get(), own.set->entries.get()[0].model.get());
    common_gma = saved_common;
}

} // namespace
