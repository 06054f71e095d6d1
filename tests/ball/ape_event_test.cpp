// The APE event over the ball records, apes driven without balls, guest
// apes, and damaged or missing character files.
#include "ball/ape_fixture.h"
#include "ball/ball_ape.h"
#include "ball/bg_guest.h"
#include "background/background.h"
#include "core/debug/debug_mode.h"
#include "core/memory/timer_list.h"
#include "stage/stcoli.h"
#include "stage/stcoli_format.h"

#include <vector>

namespace {

using ApeEvent = ApeTest;

std::vector<std::pair<ape*, s32>> calls;
void record_call(ape* a, s32 arg) {
    calls.push_back({a, arg});
}

TEST_F(ApeEvent, MainMovesEachBallsApeToItsBallAndRunsItsCallback) {
    ape* a = ape_create(0, 1, 1);
    ape* idle = ape_create(1, 1, 1);
    a->callback = record_call;
    ball_pool[2].status = BALL_ACTIVE;
    ball_pool[2].ape_ptr = a;
    ball_pool[2].position = {1, 2, 3};
    ball_pool[5].status = BALL_FREE; // not in use: skipped
    ball_pool[5].ape_ptr = idle;
    calls.clear();
    ape_main();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].first, a);
    EXPECT_EQ(calls[0].second, 0);
    EXPECT_EQ(a->position.y, 2.0f);
    EXPECT_EQ(idle->position.y, 0.0f);

    debug_flags = DEBUG_FLAG_PAUSE; // paused: nothing runs
    ape_main();
    EXPECT_EQ(calls.size(), 1u);
    debug_flags = 0;

    // Without a callback the default controller runs: it ends by clearing
    // what the ape's own ball (by player) was told to look at, which a
    // callback leaves alone.
    ball& own = ball_pool[a->player];
    own.look_kind = 3;
    own.look_score = 2.5f;
    ape_main();
    EXPECT_EQ(own.look_kind, 3);
    a->callback = nullptr;
    ape_main();
    EXPECT_EQ(own.look_kind, 0);
    EXPECT_EQ(own.look_score, 0.0f);

    const s32 slot = a->slot;
    ASSERT_EQ(ape_slot_get(slot), a);
    ape_dest(0);
    EXPECT_EQ(ball_pool[2].ape_ptr, nullptr);
    EXPECT_EQ(ape_slot_get(slot), nullptr);
    EXPECT_EQ(ape_slot_get(1), idle); // not a ball's: kept
    ball_pool[5].ape_ptr = nullptr;
}

std::vector<std::pair<ape*, s32>> driven;
void driver(ape* a, s32 message, s32) {
    driven.push_back({a, message});
    if (message == 3) ball_ape_free(a);
}

TEST_F(ApeEvent, AttachedApesAreDrivenEveryTickUntilDetached) {
    std::vector<callback_list_node> nodes(64);
    timer_list_init(nodes.data(), s32(nodes.size()));
    driven.clear();
    ape* a = ball_ape_attach(1, 2, driver);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->current_set, 1);
    EXPECT_NEAR(a->facing.y, -0.7071068f, 1e-5f); // a quarter turn to the right
    EXPECT_NE(ball_ape_driver_node(1), -1);
    timer_list_run(~(1u << BALL_APE_DRIVER_LIST));
    timer_list_run(~(1u << BALL_APE_DRIVER_LIST));
    ASSERT_EQ(driven.size(), 2u);
    EXPECT_EQ(driven[1], std::make_pair(a, 0));

    // Attaching the slot again detaches the old ape first.
    ape* b = ball_ape_attach(1, 3, driver);
    ASSERT_EQ(driven.size(), 3u);
    EXPECT_EQ(driven[2], std::make_pair(a, 3));
    EXPECT_EQ(ape_slot_get(b->slot), b);
    EXPECT_TRUE(ball_ape_detach(1));
    EXPECT_EQ(driven.back(), std::make_pair(b, 3));
    EXPECT_FALSE(ball_ape_detach(1));
    EXPECT_EQ(ball_ape_driver_node(1), -1);
    for (s32 i = 0; i < APE_SLOTS; ++i)
        EXPECT_EQ(ape_slot_get(i), nullptr);
    EXPECT_EQ(ball_ape_attach(8, 0, driver), nullptr);

    // An ape freed under its driver (a heap-layout change) is not driven;
    // the detach still tells the driver, with no ape.
    ball_ape_attach(2, 0, driver);
    ape_free_all();
    ape_assets_release_all();
    driven.clear();
    timer_list_run(~(1u << BALL_APE_DRIVER_LIST));
    EXPECT_TRUE(driven.empty());
    EXPECT_TRUE(ball_ape_detach(2));
    EXPECT_EQ(driven, (std::vector<std::pair<ape*, s32>>{{nullptr, 3}}));
    for (s32 k = 0; k < APE_KINDS; ++k)
        EXPECT_EQ(ape_cache[k].body_clips, nullptr);

    // The five-argument form requests a blend only for a change of motion.
    ape* c = ball_ape_attach(0);
    ball_ape_update_thunk(c);
    ball_ape_set_motion(c, 0, 3, 1, 6.0f);
    EXPECT_EQ(c->request_blend, 6.0f);
    ball_ape_update_thunk(c);
    c->request_blend = -1.0f;
    ball_ape_set_motion(c, 0, 3, 1, 6.0f);
    EXPECT_EQ(c->request_blend, -1.0f);
    ball_ape_set_motion(c, 1, 2, 2);
    EXPECT_EQ(c->request_motion, 102);
}

// Guests over a stage with five spots: two show guest 0, one names a guest
// the row does not have.
class ApeGuests : public ApeTest {
  protected:
    void SetUp() override {
        ApeTest::SetUp();
        BackgroundHeap = chara;
        bg_type = 30;
        def = static_cast<stagedef*>(OSAllocFromHeap(chara, sizeof(stagedef)));
        std::memset(static_cast<void*>(def), 0, sizeof(stagedef));
        spots =
            static_cast<bg_guest_spot*>(OSAllocFromHeap(chara, 5 * sizeof(bg_guest_spot)));
        std::memset(static_cast<void*>(spots), 0, 5 * sizeof(bg_guest_spot));
        const f32 z[5] = {-3, -4, -5, -6, -7};
        const s8 guest[5] = {0, 1, 0, 2, 9};
        for (s32 i = 0; i < 5; ++i) {
            spots[i].pos[0] = f32(i) * 0.1f;
            spots[i].pos[2] = z[i];
            spots[i].guest = guest[i];
            spots[i].scale = 0.1f;
        }
        def->guest_places.count = 5;
        def->guest_places.items = spots;
        stage_def = def;
    }
    void TearDown() override {
        bg_guest_exit();
        stage_def = nullptr;
        bg_type = 0;
        BackgroundHeap = -1;
        ApeTest::TearDown();
    }
    stagedef* def = nullptr;
    bg_guest_spot* spots = nullptr;
};

TEST_F(ApeGuests, GuestsAreCreatedRunAndDrawnAtTheirSpots) {
    bg_guest_init();
    ASSERT_NE(bg_guest.row, nullptr);
    EXPECT_EQ(bg_guest.full_draw_limit, 10);
    EXPECT_EQ(bg_guest.rate, 1.0f);
    for (s32 i = 0; i < 3; ++i) {
        ape* g = bg_guest.guests[i];
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->kind, 0);
        EXPECT_EQ(g->lod, 2);
        EXPECT_EQ(g->rc.state, RC_GUEST);
        EXPECT_EQ(g->rc.param & 7, i);
        EXPECT_TRUE(g->flags & APE_FLAG_NO_BODY_OFFSET);
        EXPECT_EQ(g->rc.step, 1); // its reaction ran once
    }
    bg_guest_flag_set();
    bg_guest_value_set(2.0f);
    bg_guest_main();
    bg_guest_main(); // a motion starting in a tick plays at its node's speed first
    EXPECT_TRUE(bg_guest.guests[0]->rc.param & 0x40);
    EXPECT_FLOAT_EQ(bg_guest.guests[0]->body->rate, 2.4f);

    begin_frame();
    mtx_a_identity();
    mtx_a_to_mtx_b();
    bg_guest_draw();
    end_frame();
    // Guest 0 stands at both of its spots; drawn nearest last, it is left
    // at the nearer one... the list runs farthest key first.
    ape* g0 = bg_guest.guests[0];
    EXPECT_TRUE(g0->position.z == -3.0f || g0->position.z == -5.0f);
    EXPECT_FLOAT_EQ(g0->scale, 0.1f * 10.0f);
    EXPECT_EQ(bg_guest.guests[2]->position.z, -6.0f);

    bg_guest_exit();
    EXPECT_EQ(bg_guest.row, nullptr);
    EXPECT_EQ(bg_guest.guests, nullptr);
    for (s32 i = 0; i < APE_SLOTS; ++i)
        EXPECT_EQ(ape_slot_get(i), nullptr);
    bg_guest_exit(); // a second exit does nothing
}

TEST_F(ApeGuests, TheSelectionModeMakesSmallerSpectatorsAndOtherBackgroundsNone) {
    main_mode = MD_SEL;
    bg_guest_init();
    EXPECT_EQ(bg_guest.full_draw_limit, 5);
    EXPECT_EQ(bg_guest.guests[0]->lod, 1);
    EXPECT_EQ(bg_guest.guests[0]->current_set, 25);
    bg_guest_exit();
    main_mode = MD_ADV;
    bg_type = 12;
    bg_guest_init();
    EXPECT_EQ(bg_guest.row, nullptr);
}

// Loaders stop naming a damaged or missing file; missing models only leave
// the ape without them.
struct file_damage {
    const char* file;
    bool remove; // else byte `at` becomes 0x7f
    size_t at;
    const char* message;
    s32 set = 1; // the ape's motion set; sets without a list of their own read "main"
};

class ApeFiles : public ApeTest, public testing::WithParamInterface<file_damage> {
  protected:
    void edit_disc(mkdisc_desc& d) override {
        auto& files = d.packs[0].files;
        for (size_t i = 0; i < files.size(); ++i) {
            if (files[i].name != GetParam().file) continue;
            if (GetParam().remove) {
                files.erase(files.begin() + s32(i));
            } else {
                files[i].bytes[GetParam().at] = 0x7f;
            }
            return;
        }
    }
};

TEST_P(ApeFiles, StopNamingTheFile) {
    EXPECT_EXIT(ape_create(0, 1, GetParam().set), testing::ExitedWithCode(1), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Ape, ApeFiles,
    testing::Values(file_damage{"kolo_face.mta", true, 0, "File not found : kolo_face.mta"},
                    file_damage{"kolo_hand.mta", true, 0, "File not found : kolo_hand.mta"},
                    file_damage{"kolo_main.mta", true, 0, "File not found : kolo_main.mta"},
                    file_damage{"kolo_hand.mta", false, 3, "kolo_hand.mta"},
                    file_damage{"kolo_main.mta", false, 3, "kolo_main.mta"},
                    file_damage{"kolo_common.mal", false, 6, "kolo_common.mal"},
                    file_damage{"kolo_main.mal", false, 6, "kolo_main.mal"},
                    file_damage{"kolo_main.mal", false, 6, "kolo_main.mal: motion", 27},
                    file_damage{"kolo_main.mal", true, 0, "File not found : kolo_main.mal"}));

// A set without a motion list of its own takes the main list: a fault in it
// names the main list, the file that was read.
class ApeMainListStandsIn : public ApeTest {
  protected:
    void edit_disc(mkdisc_desc& d) override {
        for (mkdisc_file& f : d.packs[0].files)
            if (f.name == "kolo_main.mal") f.bytes[6] = 0x7f;
    }
};

TEST_F(ApeMainListStandsIn, ItsFaultNamesTheMainList) {
    constexpr s32 RACE_SET = 12; // the test disc has no "kolo_race.mal"
    EXPECT_EXIT(ape_create(0, 1, RACE_SET), testing::ExitedWithCode(1),
                "kovir: fatal: kolo_main\\.mal: ");
}

TEST_F(ApeEvent, AKindWithoutModelsMakesAnApeThatDrawsNothing) {
    ape* a = ape_create(2, 1, 1); // the test disc has no "vevi" models
    EXPECT_EQ(a->models, nullptr);
    for (u32 i = 0; i < a->parts->count; ++i)
        EXPECT_EQ(a->part_models[i], nullptr);
    a->position = {0, 0, -2};
    begin_frame();
    mtx_a_identity();
    mtx_a_to_mtx_b();
    ape_draw(a);
    end_frame();
    gs_image img = drawn_frame();
    for (u32 y = 0; y < 448; y += 7)
        for (u32 x = 0; x < 640; x += 7)
            ASSERT_EQ(rgb(img, x, y), 0u);
    // A set without its own body clips or list plays the main ones.
    ape* b = ape_create(2, 1, 27);
    EXPECT_EQ(b->body_clips, a->body_clips);
}

} // namespace
