// The pause menu's logic tick by tick: opening on Start, who may pause when,
// the item list of each game kind, the cursor and the countdown before a
// chosen item runs.
#include "core/debug/debug_mode.h"
#include "core/memory/alloc.h"
#include "core/memory/pool.h"
#include "core/os/os.h"
#include "frontend/otakara.h"
#include "render/msgwin.h"
#include "platform/memcard/mc_lib.h"
#include "replay/creplay_writer.h"
#include "save/creplay.h"
#include "save/memcard.h"
#include "save/rle_pack.h"
#include "core/mode/mode.h"
#include "core/pad/pad.h"
#include "render/screen_fade.h"
#include "render/sprite.h"
#include "screens/pause.h"
#include "sound/sound_request.h"
#include "stage/info.h"
#include "world/ball_record.h"

#include <gtest/gtest.h>
#include <string>

namespace {

class PauseMenu : public testing::Test {
  protected:
    void SetUp() override {
        pool_init_all();
        sprite_kill_all();
        mode = {};
        mode.game_kind = GAME_KIND_CHALLENGE;
        mode.player_count = 1;
        main_mode = MD_GAME;
        sub_mode = SMD_GAME_PLAY_MAIN;
        main_mode_request = MD_REQUEST_NONE;
        sub_mode_request = SMD_REQUEST_NONE;
        debug_flags = 0;
        dip_switch = 0;
        fade_state = {};
        for (s32 p = 0; p < PAD_COUNT; ++p) {
            pad_records[p] = {};
            pad_dirs[p] = {};
            player_pad_map[p] = p;
        }
        pad_merged = {};
        info = {};
        for (ball& b : ball_pool)
            b = ball{};
        pause_state = {};
        pause_state.action = PAUSE_ACTION_NONE;
        sound_req_log_clear();
    }
    void TearDown() override {
        sprite_kill_all();
        debug_flags = 0;
        main_mode = 0;
        sub_mode = 0;
        sub_mode_request = SMD_REQUEST_NONE;
        pool_init_all();
    }

    // One tick of the menu with these buttons newly pressed on pad 0 (and,
    // for directions, its repeat word).
    static void tick(u16 pressed = 0) {
        pad_records[0].pressed.button = pressed;
        pad_records[0].repeat.button = pressed;
        pad_merged.pressed = pressed;
        pause_main();
        pad_records[0].pressed.button = 0;
        pad_records[0].repeat.button = 0;
        pad_merged.pressed = 0;
    }
    static bool held() { return (debug_flags & DEBUG_FLAG_HOLD) != 0; }
    static sprite* menu() { return sprite_find(SPRITE_ID_PAUSE); }
    static s32 direct_sounds(u32 label) {
        return sound_req_log_count(SOUND_REQ_ID_DIRECT, label);
    }
    // The open menu with its 30-tick input lock run out.
    static void open_menu() {
        tick(PAD_BTN_START);
        for (s32 i = 0; i < 30; ++i)
            tick();
    }
};

TEST_F(PauseMenu, StartHoldsTheGameAndOpensTheNormalGamesMenu) {
    tick();
    EXPECT_FALSE(held());
    EXPECT_EQ(menu(), nullptr);
    tick(PAD_BTN_START);
    EXPECT_TRUE(held());
    ASSERT_NE(menu(), nullptr);
    EXPECT_EQ(menu()->owner.words[0], PAUSE_MENU_SHOWN);
    EXPECT_EQ(pause_state.menu_kind, 1);
    EXPECT_EQ(pause_state.item_count, 4);
    EXPECT_EQ(pause_state.cursor, 0);
    EXPECT_EQ(direct_sounds(112), 1);
    // The music drops to a quarter while the menu is up.
    const sound_req_entry* last = sound_req_log_at(sound_req_record.count - 1);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->kind, SOUND_REQ_BGM_CTRL);
    EXPECT_EQ(last->word, 25u);
    EXPECT_EQ(last->input, u8(BGM_CTRL_SCALE));
    // The normal game's items, in the order the picture lists them.
    const char* const items[] = {"Continue game", "View stage", "How to play", "Exit game"};
    for (s32 i = 0; i < 4; ++i)
        EXPECT_STREQ(pause_item_text(1, false, i, 0), items[i]);
    EXPECT_EQ(pause_item_text(1, false, 4, 0), nullptr);
}

// Start again confirms with the cursor forced to Continue, and B continues
// too, whatever the cursor is on: the menu closes two ticks later.
TEST_F(PauseMenu, StartOrBContinuesTwoTicksLater) {
    for (u16 button : {PAD_BTN_START, PAD_BTN_B}) {
        SCOPED_TRACE(button);
        SetUp();
        open_menu();
        tick(PAD_BTN_DOWN);
        ASSERT_EQ(pause_state.cursor, 1);
        tick(button);
        EXPECT_EQ(pause_state.cursor, 0);
        EXPECT_TRUE(held());
        EXPECT_EQ(direct_sounds(110), 1);
        tick();
        EXPECT_FALSE(held());
        EXPECT_EQ(menu(), nullptr);
        EXPECT_EQ(pause_state.action, PAUSE_ACTION_CONTINUE);
        EXPECT_EQ(sub_mode_request, SMD_REQUEST_NONE);
        TearDown();
    }
}

TEST_F(PauseMenu, TheCursorWrapsAndWaitsTenTicksBetweenSteps) {
    open_menu();
    tick(PAD_BTN_UP);
    EXPECT_EQ(pause_state.cursor, 3);
    EXPECT_EQ(direct_sounds(111), 1);
    // Locked: a second step right after is ignored.
    tick(PAD_BTN_DOWN);
    EXPECT_EQ(pause_state.cursor, 3);
    for (s32 i = 0; i < 9; ++i)
        tick();
    tick(PAD_BTN_DOWN);
    EXPECT_EQ(pause_state.cursor, 0);
    EXPECT_EQ(direct_sounds(111), 2);
    // The stick steps the cursor as the direction buttons do.
    for (s32 i = 0; i < 10; ++i)
        tick();
    pad_dirs[0].repeat = PAD_DIR_DOWN;
    tick();
    pad_dirs[0].repeat = 0;
    EXPECT_EQ(pause_state.cursor, 1);
}

// Exit waits sixty ticks: the picture fades out with forty left, the screen
// fade starts with twenty left, and then the one-player normal game leaves
// through the main game's return to the selection menu.
TEST_F(PauseMenu, ExitLeavesThroughTheMainGameAfterSixtyTicks) {
    open_menu();
    tick(PAD_BTN_UP);
    ASSERT_EQ(pause_state.cursor, 3);
    // The exit reads the selection's stage ahead; without a disc here the
    // read-ahead is left out by leaving through the countdown by hand.
    pause_state.flags |= PAUSE_FLAG_ACTION;
    pause_state.countdown = 60;
    menu()->owner.words[0] = PAUSE_MENU_LEAVING;
    for (s32 i = 0; i < 20; ++i)
        tick();
    EXPECT_EQ(menu()->owner.words[0], PAUSE_MENU_LEAVING);
    tick(); // 40 left as it begins
    EXPECT_EQ(menu()->owner.words[0], PAUSE_MENU_FADING);
    for (s32 i = 0; i < 18; ++i)
        tick();
    EXPECT_EQ(fade_state.timer, 0);
    tick(); // down to 20
    EXPECT_GT(fade_state.timer, 0);
    EXPECT_EQ(fade_state.type & FADE_KIND_MASK, u32(FADE_OUT));
    for (s32 i = 0; i < 19; ++i)
        tick();
    EXPECT_EQ(sub_mode_request, SMD_REQUEST_NONE);
    EXPECT_TRUE(held());
    tick();
    EXPECT_EQ(sub_mode_request, SMD_GAME_INTR_SEL_INIT);
    EXPECT_EQ(pause_state.action, PAUSE_ACTION_EXIT_MODULE);
    EXPECT_FALSE(held());
}

// The picture slides in from above the screen and settles on the middle;
// a game over asked of it shows "GAME OVER" just in front of it.
TEST_F(PauseMenu, ThePictureSlidesInAndShowsGameOverWhenAsked) {
    sprite* m = screen_pause_menu();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->y, -128.0f);
    EXPECT_EQ(m->depth, 0.005f);
    u8 status = 2;
    pause_menu_step(&status, m);
    EXPECT_NEAR(m->y, -128.0f + 0.075f * 368.0f, 1e-3f);
    for (s32 i = 0; i < 200; ++i)
        pause_menu_step(&status, m);
    EXPECT_NEAR(m->y, 240.0f, 0.01f);
    EXPECT_EQ(m->alpha, 0.5f); // a shown menu keeps its half shade

    m->owner.words[0] = PAUSE_MENU_GAME_OVER;
    pause_menu_step(&status, m);
    EXPECT_EQ(m->owner.words[0], PAUSE_MENU_FADING);
    const sprite* word = nullptr;
    for (const sprite& s : sprites)
        if (sprite_live(&s) && std::string(s.text) == "GAME OVER") word = &s;
    ASSERT_NE(word, nullptr);
    EXPECT_FLOAT_EQ(word->depth, 0.004f);
    EXPECT_EQ(word->owner_counter, 60);
    // Fading out: the menu slides down off the screen and its shade deepens.
    for (s32 i = 0; i < 200; ++i)
        pause_menu_step(&status, m);
    EXPECT_NEAR(m->y, 608.0f, 0.01f);
    EXPECT_GT(m->alpha, 0.98f);
}

TEST_F(PauseMenu, RetryInPracticeRestartsTheFloorAndMarksTheBallsInPlay) {
    mode.game_kind = GAME_KIND_PRACTICE;
    ball_pool[0].status = 2;
    ball_pool[1].status = 0;
    info.attempt = 1;
    open_menu();
    EXPECT_EQ(pause_state.menu_kind, 2);
    EXPECT_EQ(pause_state.item_count, 6);
    tick(PAD_BTN_DOWN);
    tick(PAD_BTN_A);
    tick();
    EXPECT_EQ(sub_mode_request, SMD_GAME_READY_INIT);
    EXPECT_EQ(info.attempt, 2);
    EXPECT_EQ(ball_pool[0].flags & 0x8000000000ull, 0x8000000000ull);
    EXPECT_EQ(ball_pool[1].flags & 0x8000000000ull, 0u);
    EXPECT_FALSE(held());
}

// While the menu is open Start does not reopen it; once closed, the input
// lock keeps it shut for thirty ticks after it opened.
TEST_F(PauseMenu, TheMenuOpensOnceAndNotAgainWithinItsInputLock) {
    tick(PAD_BTN_START);
    tick(PAD_BTN_START); // confirms Continue
    tick();
    ASSERT_FALSE(held());
    tick(PAD_BTN_START);
    EXPECT_FALSE(held());
    for (s32 i = 0; i < 30; ++i)
        tick();
    tick(PAD_BTN_START);
    EXPECT_TRUE(held());
}

// The window losing the focus: the game is held under the menu as by Start,
// once; where no pause may open, the turn away waits for the first tick one
// may; while the game is held already it is let go.
s32 turned_away_pending;
bool turned_away() {
    const bool was = turned_away_pending != 0;
    turned_away_pending = 0;
    return was;
}

TEST_F(PauseMenu, TurningAwayHoldsTheGameOnceAtTheFirstMomentItMay) {
    pause_turned_away_hook = turned_away;
    turned_away_pending = 1;
    sub_mode = SMD_GAME_OVER_MAIN;
    tick();
    EXPECT_FALSE(held());
    EXPECT_EQ(turned_away_pending, 1);
    sub_mode = SMD_GAME_PLAY_MAIN;
    tick();
    EXPECT_TRUE(held());
    ASSERT_NE(menu(), nullptr);
    EXPECT_EQ(pause_state.owner_pad, 0);
    EXPECT_EQ(pause_state.cursor, 0);
    EXPECT_EQ(turned_away_pending, 0);
    // Nothing resumes by itself.
    for (s32 i = 0; i < 40; ++i)
        tick();
    EXPECT_TRUE(held());
    // Turned away again while held: nothing more, and once continued the
    // game runs on.
    turned_away_pending = 1;
    tick();
    EXPECT_EQ(turned_away_pending, 0);
    tick(PAD_BTN_START);
    tick();
    tick();
    EXPECT_FALSE(held());
    for (s32 i = 0; i < 40; ++i)
        tick();
    EXPECT_FALSE(held());
    pause_turned_away_hook = nullptr;
}

TEST_F(PauseMenu, NoPauseWhileFadingForbiddenOrOnTheScreensAroundPlay) {
    struct row {
        const char* what;
        s32 sub_mode;
        s32 request;
        s32 fade_timer;
        u32 flags;
        bool allowed;
    };
    const row rows[] = {
        {"play", SMD_GAME_PLAY_MAIN, SMD_REQUEST_NONE, 0, 0, true},
        {"ready", SMD_GAME_READY_MAIN, SMD_REQUEST_NONE, 0, 0, true},
        {"fading", SMD_GAME_PLAY_MAIN, SMD_REQUEST_NONE, 10, 0, false},
        {"forbidden", SMD_GAME_PLAY_MAIN, SMD_REQUEST_NONE, 0, PAUSE_FLAG_FORBIDDEN, false},
        {"game over", SMD_GAME_OVER_MAIN, SMD_REQUEST_NONE, 0, 0, false},
        {"continue", SMD_GAME_CONTINUE_MAIN, SMD_REQUEST_NONE, 0, 0, false},
        {"selection return", SMD_GAME_INTR_SEL_INIT, SMD_REQUEST_NONE, 0, 0, false},
        {"retry", SMD_GAME_RETRY_INIT, SMD_REQUEST_NONE, 0, 0, false},
        {"going to game over", SMD_GAME_PLAY_MAIN, SMD_GAME_OVER_INIT, 0, 0, false},
        {"going to retry", SMD_GAME_PLAY_MAIN, SMD_GAME_RETRY_INIT, 0, 0, false},
        {"falling out, no card job", SMD_GAME_RINGOUT_MAIN, SMD_REQUEST_NONE, 0, 0, true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        sub_mode = r.sub_mode;
        sub_mode_request = r.request;
        fade_state.timer = r.fade_timer;
        pause_state.flags = r.flags;
        EXPECT_EQ(pause_allowed(), r.allowed);
    }
}

// Save Game Data in the story's menu between scenes: the save runs with the
// menu hidden and the game held; its screens take the pad; when the job has
// ended the menu is back and the game still paused.
TEST_F(PauseMenu, SaveGameDataSavesAndBringsTheMenuBack) {
    OSInit();
    OSSetCurrentHeap(system_heap_init());
    mc_lib_unmount_all();
    memcard_init();
    const auto frame = [](u16 pressed = 0) {
        pad_records[0].pressed.button = pressed;
        pad_merged.pressed = pressed;
        pause_main();
        memcard_update();
        pad_records[0].pressed.button = 0;
        pad_merged.pressed = 0;
    };
    mode.game_kind = GAME_KIND_STORY;
    sub_mode = SMD_GAME_SCENARIO_RETURN;
    open_menu();
    ASSERT_EQ(pause_state.menu_kind, 5);
    tick(PAD_BTN_DOWN);
    ASSERT_EQ(pause_state.cursor, 1);
    for (s32 i = 0; i < 10; ++i)
        tick();
    tick(PAD_BTN_A);
    s32 t = 0;
    while (!memcard_is_busy() && t++ < 100)
        frame();
    ASSERT_TRUE(memcard_is_busy());
    EXPECT_TRUE(menu()->hidden & SPRITE_HIDDEN);
    // Slot 1 is empty: the card check ends on the pause menu's no-card
    // screen, and A goes on without saving.
    for (t = 0; t < 200 && mc_card_state.title_msg != 105; ++t)
        frame();
    EXPECT_EQ(mc_card_state.title_msg, 105);
    EXPECT_EQ(mc_card_state.body_msg, 119);
    EXPECT_TRUE(held());
    frame(PAD_BTN_A);
    for (t = 0; t < 5; ++t)
        frame();
    EXPECT_FALSE(memcard_is_busy());
    EXPECT_FALSE(memcard_has_result());
    EXPECT_EQ(memcard_result_code(), -3);
    EXPECT_EQ(pause_state.action, PAUSE_ACTION_NONE);
    EXPECT_FALSE(menu()->hidden & SPRITE_HIDDEN);
    EXPECT_TRUE(held());
    OSFreeArena();
}

// Save Game Data shows the last game's news before the save: its points go
// into the play points and are cleared at once (a run ending under the news
// counts them no more), the news window runs (no card job meanwhile), and
// once it has closed the save starts.
TEST_F(PauseMenu, SaveGameDataShowsTheNewsBeforeItSaves) {
    OSInit();
    OSSetCurrentHeap(system_heap_init());
    mc_lib_unmount_all();
    memcard_init();
    msgwin_clear_states();
    otakara->points = 100;
    otakara->last_points = 250;
    otakara_news = OTAKARA_NEWS_APES;
    const auto frame = [] {
        pause_main();
        memcard_update();
        msgwin_update();
    };
    mode.game_kind = GAME_KIND_STORY;
    sub_mode = SMD_GAME_SCENARIO_RETURN;
    open_menu();
    tick(PAD_BTN_DOWN);
    for (s32 i = 0; i < 10; ++i)
        tick();
    tick(PAD_BTN_A);
    s32 t = 0;
    while (pause_state.action != PAUSE_ACTION_SAVE_AFTER_NEWS && t++ < 100)
        frame();
    ASSERT_EQ(pause_state.action, PAUSE_ACTION_SAVE_AFTER_NEWS);
    frame();
    EXPECT_EQ(otakara->points, 350);
    EXPECT_EQ(otakara->last_points, 0);
    EXPECT_TRUE(otakara_msg_active());
    s32 news_ticks = 0;
    while (otakara_msg_active() && news_ticks < 1000) {
        EXPECT_FALSE(memcard_is_busy()) << news_ticks;
        frame();
        ++news_ticks;
    }
    EXPECT_GT(news_ticks, 200) << "the news stays up";
    EXPECT_EQ(otakara_news, 0u);
    for (t = 0; t < 5 && !memcard_is_busy(); ++t)
        frame();
    EXPECT_TRUE(memcard_is_busy()) << "the save follows the news";
    EXPECT_EQ(otakara->last_points, 0);
    EXPECT_EQ(otakara->points, 350) << "the points are added once";
    memcard_set_abort();
    for (t = 0; t < 400 && memcard_is_busy(); ++t) {
        pad_records[0].pressed.button = t % 2 ? PAD_BTN_A : 0;
        frame();
    }
    pad_records[0].pressed.button = 0;
    OSFreeArena();
}

// Practice after the floor ended, with the floor's compact replay at hand:
// item 2 reads Save replay and starts a replay save; without the replay (or
// before the floor ends) it stays View stage.
TEST_F(PauseMenu, SaveReplayIsOfferedOnceTheFloorHasEndedWithAReplay) {
    OSInit();
    OSSetCurrentHeap(system_heap_init());
    StageHeap = OSGetCurrentHeap();
    mc_lib_unmount_all();
    memcard_init();
    creplay_forget();
    const std::vector<u8> plain = creplay_write(creplay_rolled(50, 1));
    std::vector<u8> packed(plain.size() + RLE_HEADER_SIZE);
    packed.resize(rle_pack(plain.data(), packed.data(), u32(plain.size())));
    mode.game_kind = GAME_KIND_PRACTICE;
    info.flags = 0;
    tick();
    EXPECT_FALSE(pause_state.flags & PAUSE_FLAG_REPLAY); // no replay, floor running
    ASSERT_EQ(creplay_load(packed.data(), u32(packed.size())), 1);
    tick();
    EXPECT_FALSE(pause_state.flags & PAUSE_FLAG_REPLAY); // the floor still runs
    info.flags = 0x20;
    open_menu();
    ASSERT_EQ(pause_state.menu_kind, 2);
    EXPECT_TRUE(pause_state.flags & PAUSE_FLAG_REPLAY);
    const auto frame = [](u16 pressed = 0) {
        pad_records[0].pressed.button = pressed;
        pad_records[0].repeat.button = pressed;
        pad_merged.pressed = pressed;
        pause_main();
        memcard_update();
        pad_records[0].pressed.button = 0;
        pad_records[0].repeat.button = 0;
        pad_merged.pressed = 0;
    };
    tick(PAD_BTN_DOWN);
    for (s32 i = 0; i < 10; ++i)
        tick();
    tick(PAD_BTN_DOWN);
    ASSERT_EQ(pause_state.cursor, 2);
    tick(PAD_BTN_A);
    s32 t = 0;
    while (!memcard_is_busy() && t++ < 100)
        frame();
    ASSERT_TRUE(memcard_is_busy());
    EXPECT_EQ(mc_card_state.job->kind, MC_KIND_REPLAY);
    EXPECT_EQ(pause_state.action, PAUSE_ACTION_SAVE_REPLAY);
    // Slot 1 is empty: A on the card's screens ends the job; the menu comes
    // back and the save buffer is given back.
    for (t = 0; t < 400 && memcard_is_busy(); ++t)
        frame(t % 20 == 19 ? PAD_BTN_A : 0);
    EXPECT_FALSE(memcard_is_busy());
    frame();
    EXPECT_EQ(pause_state.action, PAUSE_ACTION_NONE);
    EXPECT_FALSE(menu()->hidden & SPRITE_HIDDEN);
    replay_free(0);
    OSFreeArena();
}

TEST_F(PauseMenu, TheGameKindChoosesTheMenu) {
    struct row {
        s32 game_kind;
        s32 sub_mode;
        s32 kind;
        s32 items;
    };
    const row rows[] = {
        {GAME_KIND_CHALLENGE, SMD_GAME_PLAY_MAIN, 1, 4},
        {GAME_KIND_COMPETITION, SMD_GAME_PLAY_MAIN, 1, 4},
        {GAME_KIND_PRACTICE, SMD_GAME_PLAY_MAIN, 2, 6},
        {GAME_KIND_STORY, SMD_GAME_PLAY_MAIN, 6, 6},
        {GAME_KIND_STORY, SMD_GAME_SCENARIO_RETURN, 5, 4},
        {GAME_KIND_FIGHT, SMD_GAME_PLAY_MAIN, 0, 3},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.game_kind);
        SetUp();
        mode.game_kind = r.game_kind;
        sub_mode = r.sub_mode;
        pause_open(nullptr);
        EXPECT_EQ(pause_state.menu_kind, r.kind);
        EXPECT_EQ(pause_state.item_count, r.items);
        TearDown();
    }
    // The story's two Stage select rows differ in Italian and Japanese only.
    EXPECT_STREQ(pause_item_text(2, false, 4, 4), "Scelta fase");
    EXPECT_STREQ(pause_item_text(6, false, 4, 4), "Scelta livello");
    EXPECT_STREQ(pause_item_text(6, true, 4, 4), "Scelta fase");
    EXPECT_STREQ(pause_item_text(2, true, 2, 0), "Save replay");
}

} // namespace
