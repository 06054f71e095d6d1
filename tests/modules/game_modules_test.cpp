// The selection and main-game modules as the resident program sees them: the
// hooks their prologs hand over, the game the menu confirms, and epilogs that
// take back every hook.
#include "ball/ape.h"
#include "ball/camera.h"
#include "ball/camera_modes.h"
#include "core/memory/pool.h"
#include "core/mode/event.h"
#include "core/mode/mode.h"
#include "core/module/module_registry.h"
#include "core/os/frame_clock.h"
#include "core/pad/pad.h"
#include "frontend/name_entry_work.h"
#include "frontend/otakara.h"
#include "save/sysdata.h"
#include "frontend/ranking.h"
#include "frontend/sel_mode.h"
#include "core/debug/debug_mode.h"
#include "modules/maingame/maingame.h"
#include "modules/option/option_menu.h"
#include "modules/option/option_replay.h"
#include "core/os/os.h"
#include "core/pad/vibration.h"
#include "frontend/fe_sound.h"
#include "frontend/settings.h"
#include "frontend/story.h"
#include "modules/maingame/maingame_story_select.h"
#include "save/sysdata.h"
#include "sound/sound.h"
#include "save/memcard.h"
#include "render/camera_select.h"
#include "render/sprite.h"
#include "render/world_draw.h"
#include "scene/scnplay.h"
#include "screens/banner.h"
#include "screens/pause.h"
#include "screens/screen_result.h"
#include "stage/info.h"
#include "stage/play_stats.h"
#include "stage/stage_load.h"
#include "world/ball_record.h"
#include "world/ball_services.h"

#include "core/disc/GCDVDEmu.h"
#include "core/disc/file.h"
#include "core/memory/alloc.h"
#include "core/memory/ar.h"
#include "support/test_disc.h"
#include "support/test_support.h"

#include <cmath>
#include <cstring>
#include <vector>
#include <gtest/gtest.h>

namespace {

class GameModules : public testing::Test {
  protected:
    void SetUp() override {
        mode = {};
        main_mode = MD_SEL;
        sub_mode = SMD_SEL_NGC_INIT;
        main_mode_request = MD_REQUEST_NONE;
        sub_mode_request = SMD_REQUEST_NONE;
        pad_merged = {};
        // No camera is applied to a graphics state: the views only change.
        camera_current_id = -1;
        pool_init_all();
        modules_register_all();
        mc_card_state.phase = MC_PHASE_IDLE;
        // One pad plugged in: the menu opens on its games.
        for (s32 p = 0; p < PAD_COUNT; ++p) {
            pad_records[p] = {};
            pad_records[p].current.err = p == 0 ? PAD_ERR_NONE : PAD_ERR_NO_PAD;
        }
    }
    void TearDown() override {
        pool_init_all();
        mc_card_state.phase = MC_PHASE_IDLE;
        for (pad_record& r : pad_records)
            r = {};
    }

    // The prolog of a freshly loaded module: its data zeroed first.
    static const rel_module& enter(const char* name) {
        const module_desc* m = module_find(name);
        EXPECT_NE(m, nullptr);
        if (m->data_size) std::memset(m->data, 0, m->data_size);
        m->entry.prolog();
        return m->entry;
    }
    // A press on pad 0, the one pad plugged in (the menu's one player).
    static void press(u16 buttons) {
        pad_merged.pressed = buttons;
        pad_merged.repeat = buttons;
        pad_records[0].pressed.button = buttons;
        pad_records[0].repeat.button = buttons;
    }
    // As if the game's own save had run its card job to the end.
    static void card_job_ended() {
        mc_card_state.phase = MC_PHASE_IDLE;
        maingame.end_saving = 1;
    }
};

TEST_F(GameModules, TheMenuComesUpOnBothEntriesAndTakesItsHooksBack) {
    for (s32 entry : {SMD_SEL_NGC_INIT, SMD_SEL_NGC_REINIT}) {
        sub_mode = entry;
        sub_mode_request = SMD_REQUEST_NONE;
        const rel_module& m = enter("sel_ngc");
        EXPECT_EQ(sub_mode_request, SMD_SEL_NGC_MAIN);
        EXPECT_NE(sel_main_hook, nullptr);
        EXPECT_NE(camera_preview_byte_hook, nullptr);
        EXPECT_NE(pad_sel_scope_hook, nullptr);
        // While players are chosen every pad counts.
        EXPECT_EQ(pad_sel_scope_hook(), 0);
        m.epilog();
        EXPECT_EQ(sel_main_hook, nullptr);
        EXPECT_EQ(sel_draw_hook_fn, nullptr);
        EXPECT_EQ(ball_mode_module_hook, nullptr);
        EXPECT_EQ(camera_mode_module_hook, nullptr);
        EXPECT_EQ(camera_preview_byte_hook, nullptr);
        EXPECT_EQ(camera_preview_hold_hook, nullptr);
        EXPECT_EQ(pad_sel_scope_hook, nullptr);
    }
}

TEST_F(GameModules, StartOnTheMenuConfirmsAOnePlayerNormalGame) {
    const rel_module& m = enter("sel_ngc");
    sub_mode = SMD_SEL_NGC_MAIN;
    sub_mode_request = SMD_REQUEST_NONE;
    // A press carried over from the screen before does not count.
    press(PAD_BTN_START);
    sel_main_hook();
    EXPECT_EQ(main_mode_request, MD_REQUEST_NONE);
    press(0);
    for (int i = 0; i < 20; ++i)
        sel_main_hook();
    EXPECT_EQ(main_mode_request, MD_REQUEST_NONE);
    press(PAD_BTN_START);
    sel_main_hook();
    EXPECT_EQ(main_mode_request, MD_GAME);
    EXPECT_EQ(sub_mode_request, SMD_GAME_READY_INIT);
    EXPECT_EQ(mode.flag, u32(M_MODE_START_GAME)); // the Beginner course: no course-kind bit
    EXPECT_EQ(mode.game_kind, GAME_KIND_CHALLENGE);
    EXPECT_EQ(mode.player_count, 1);
    EXPECT_EQ(mode.players_in_play, 1);
    EXPECT_EQ(mode.current_player, 0);
    EXPECT_EQ(pool_table[POOL_PLAYER].status[0], 2);
    EXPECT_EQ(pool_table[POOL_PLAYER].status[1], 0);
    EXPECT_EQ(ball_player_status[0], 2);
    // Chosen once: a second press asks for nothing new.
    main_mode_request = MD_REQUEST_NONE;
    sel_main_hook();
    EXPECT_EQ(main_mode_request, MD_REQUEST_NONE);
    m.epilog();
}

TEST_F(GameModules, TheMainGameHandsOverItsEntriesAndTakesThemBack) {
    main_mode = MD_GAME;
    sub_mode = SMD_GAME_DMY1;
    const rel_module& m = enter("maingame");
    ASSERT_NE(rel_frame_hook, nullptr);
    ASSERT_NE(mode_story_next_stage_hook, nullptr);
    EXPECT_EQ(mode_story_next_stage_hook(), -1);
    ASSERT_NE(screen_retry_count_hook, nullptr);
    ASSERT_NE(info_services.module_time_limit, nullptr);
    EXPECT_EQ(info_services.module_time_limit(), INFO_DEFAULT_TIME);
    ASSERT_NE(info_services.practice_time_limit, nullptr);
    EXPECT_EQ(info_services.practice_time_limit(1, 0), INFO_DEFAULT_TIME);
    // The competition's places earn points, more for a better place.
    EXPECT_GT(info_shared.place_bonus[0], info_shared.place_bonus[1]);
    EXPECT_GT(info_shared.place_bonus[1], info_shared.place_bonus[2]);
    EXPECT_GT(info_shared.place_bonus[2], 0);
    // The continue offer and the story's hand-over show the floor's views
    // (the offer with its choice and clock over them); the roll its credits.
    EXPECT_EQ(world_draw_parts.game_continue_draw, &maingame_continue_draw);
    EXPECT_EQ(world_draw_parts.game_scenario_draw, &maingame_story_scenario_draw);
    EXPECT_EQ(world_draw_parts.game_roll_draw, &maingame_roll_draw);
    EXPECT_EQ(world_draw_parts.game_lineup_draw, &maingame_lineup_draw);
    EXPECT_EQ(screen_continues_left_hook, &otakara_left_of_5);
    // A sub-mode without a handler runs nothing and asks for nothing.
    rel_frame_hook();
    EXPECT_EQ(sub_mode_request, SMD_REQUEST_NONE);
    m.epilog();
    EXPECT_EQ(rel_frame_hook, nullptr);
    EXPECT_EQ(mode_story_next_stage_hook, nullptr);
    EXPECT_EQ(screen_retry_count_hook, nullptr);
    EXPECT_EQ(info_services.module_time_limit, nullptr);
    EXPECT_EQ(info_services.practice_time_limit, nullptr);
    EXPECT_EQ(world_draw_parts.game_continue_draw, nullptr);
    EXPECT_EQ(world_draw_parts.game_scenario_draw, nullptr);
    EXPECT_EQ(world_draw_parts.game_roll_draw, nullptr);
    EXPECT_EQ(world_draw_parts.game_lineup_draw, nullptr);
    EXPECT_EQ(screen_continues_left_hook, nullptr);
    EXPECT_EQ(event_get_state(EVENT_VIEW), STAT_NULL);
    for (s8 bonus : info_shared.place_bonus)
        EXPECT_EQ(bonus, 0);
}

// However the game is left, the views it split the screen into (a
// competition's, or a turn shown through another player's camera) give the
// next mode the one full-screen view.
TEST_F(GameModules, LeavingTheMainGameGivesTheWholeScreenBack) {
    struct split {
        const char* name;
        s32 players;
        s32 turn_slot; // a turn in another camera's view: -1 none
    };
    for (const split& c : {split{"two views", 2, -1}, split{"three views", 3, -1},
                           split{"four views", 4, -1}, split{"a turn in camera 2", 1, 2}}) {
        SCOPED_TRACE(c.name);
        main_mode = MD_GAME;
        sub_mode = SMD_GAME_DMY1;
        const rel_module& m = enter("maingame");
        camera_player_init(c.players);
        if (c.turn_slot >= 0) {
            camera_set_viewport(0, 0, 0, 0, 0);
            camera_set_viewport(c.turn_slot, 0, 0, 1, 1);
        }
        m.epilog();
        const camera& first = camera_pool[0];
        EXPECT_EQ(first.viewport_x, 0.0f);
        EXPECT_EQ(first.viewport_y, 0.0f);
        EXPECT_EQ(first.viewport_w, 1.0f);
        EXPECT_EQ(first.viewport_h, 1.0f);
        for (s32 i = 1; i < CAMERA_COUNT; ++i) {
            EXPECT_EQ(camera_pool[i].viewport_w, 0.0f) << i;
            EXPECT_EQ(camera_pool[i].viewport_h, 0.0f) << i;
        }
    }
}

// A competition's places add up over the floors, each results screen adding
// the floor's bonuses; the final places follow the totals, players level on
// points sharing a place; at the course's end the line-up comes before the
// menu.
TEST_F(GameModules, TheCompetitionsPointsAddUpOverTheFloorsAndRankThePlayers) {
    main_mode = MD_GAME;
    sub_mode = SMD_GAME_RESULT_INIT;
    mode.game_kind = GAME_KIND_COMPETITION;
    mode.player_count = 4;
    const rel_module& m = enter("maingame");
    maingame.started = 1;
    struct floor_result {
        s32 bonus[4];
        s32 total[4];
    };
    const floor_result floors[] = {
        {{3, 2, 1, 0}, {3, 2, 1, 0}},
        {{0, 3, 0, 2}, {3, 5, 1, 2}},
        {{2, 0, 0, 3}, {5, 5, 1, 5}},
    };
    for (const floor_result& f : floors) {
        for (s32 p = 0; p < 4; ++p) {
            ball_pool[p].status = 2;
            ball_pool[p].finish_bonus = f.bonus[p];
            ball_pool[p].finish_order = s8(f.bonus[p] ? 4 - f.bonus[p] : 0);
        }
        info.flags = INFO_FLAG_GOAL;
        info.next_stage_id = 332;
        sub_mode = SMD_GAME_RESULT_INIT;
        rel_frame_hook();
        EXPECT_EQ(sub_mode_request, SMD_GAME_RESULT_MAIN);
        for (s32 p = 0; p < 4; ++p)
            EXPECT_EQ(maingame.players[p].points, f.total[p]) << p;
        // The next floor: the balls carry neither place nor bonus to it.
        sub_mode = SMD_GAME_RESULT_MAIN;
        mode.timer = 1;
        rel_frame_hook();
        EXPECT_EQ(sub_mode_request, SMD_GAME_READY_INIT);
        for (s32 p = 0; p < 4; ++p) {
            EXPECT_EQ(ball_pool[p].finish_bonus, 0);
            EXPECT_EQ(ball_pool[p].finish_order, 0);
        }
    }
    s8 ranks[4];
    maingame_lineup_ranks(ranks);
    EXPECT_EQ(ranks[0], 0);
    EXPECT_EQ(ranks[1], 0);
    EXPECT_EQ(ranks[2], 3);
    EXPECT_EQ(ranks[3], 0);
    maingame.players[3].points = 9;
    mode.player_count = 3; // a player not in the game has no place
    maingame_lineup_ranks(ranks);
    EXPECT_EQ(ranks[0], 0);
    EXPECT_EQ(ranks[1], 0);
    EXPECT_EQ(ranks[2], 2);
    EXPECT_EQ(ranks[3], -1);

    // The last floor's results: the line-up, not the menu.
    mode.player_count = 4;
    info.next_stage_id = -1;
    sub_mode = SMD_GAME_RESULT_INIT;
    rel_frame_hook();
    sub_mode = SMD_GAME_RESULT_MAIN;
    mode.timer = 1;
    rel_frame_hook();
    EXPECT_EQ(main_mode_request, MD_REQUEST_NONE);
    EXPECT_EQ(sub_mode_request, SMD_GAME_OVER_INIT);
    m.epilog();
}

// A fall-out or time over costs a life when its showing ends: the floor again
// while lives are left, else the offer to continue while any of the five
// continues is left, else the game over.
TEST_F(GameModules, ALostAttemptCostsALifeAndRetriesOrOffersTheContinue) {
    main_mode = MD_GAME;
    sub_mode = SMD_GAME_DMY1;
    const rel_module& m = enter("maingame");
    struct row {
        s32 sub_mode;
        u8 lives;
        s16 continues_used;
        u8 lives_after;
        s32 next;
    };
    const row rows[] = {
        {SMD_GAME_RINGOUT_MAIN, 3, 0, 2, SMD_GAME_RETRY_INIT},
        {SMD_GAME_RINGOUT_MAIN, 1, 0, 0, SMD_GAME_CONTINUE_INIT},
        {SMD_GAME_TIMEOVER_MAIN, 2, 5, 1, SMD_GAME_RETRY_INIT},
        {SMD_GAME_TIMEOVER_MAIN, 1, 4, 0, SMD_GAME_CONTINUE_INIT},
        {SMD_GAME_RINGOUT_MAIN, 1, 5, 0, SMD_GAME_OVER_INIT},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.sub_mode << " continues used " << r.continues_used);
        sub_mode = r.sub_mode;
        ball_pool[0].lives = r.lives;
        info.continues = r.continues_used;
        mode.timer = 2;
        sub_mode_request = SMD_REQUEST_NONE;
        rel_frame_hook();
        // Still showing: nothing lost yet.
        EXPECT_EQ(sub_mode_request, SMD_REQUEST_NONE);
        EXPECT_EQ(ball_pool[0].lives, r.lives);
        rel_frame_hook();
        EXPECT_EQ(sub_mode_request, r.next);
        EXPECT_EQ(ball_pool[0].lives, r.lives_after);
    }
    ball_pool[0].lives = 0;
    info.continues = 0;
    m.epilog();
}

// The offer's count is five less the continues used: the game information's
// count, or the play statistics' in a run that keeps them. Each continue
// taken through the offer counts.
TEST_F(GameModules, TheContinueOfferCountsTheContinuesLeftOfFive) {
    main_mode = MD_GAME;
    const rel_module& m = enter("maingame");
    ASSERT_NE(screen_continues_left_hook, nullptr);
    struct row {
        u32 flag;
        s16 info_continues;
        u16 stats_continues;
        s32 left;
    };
    const row rows[] = {
        {0, 0, 0, 5},
        {0, 2, 4, 3},
        {0x20000000, 2, 4, 1},
        {0x20000000 | 0x20, 5, 0, 5},
    };
    for (const row& r : rows) {
        mode.flag = r.flag;
        info.continues = r.info_continues;
        play_stats.continues = r.stats_continues;
        EXPECT_EQ(screen_continues_left_hook(), r.left) << std::hex << r.flag << std::dec << " "
                                                        << r.info_continues << " "
                                                        << r.stats_continues;
    }
    mode.flag = 0;
    info.continues = 0;
    play_stats.continues = 0;
    for (s32 left : {4, 3}) {
        sub_mode = SMD_GAME_CONTINUE_INIT;
        rel_frame_hook();
        sub_mode = SMD_GAME_CONTINUE_MAIN;
        press(PAD_BTN_A);
        rel_frame_hook();
        press(0);
        EXPECT_EQ(screen_continues_left_hook(), left);
    }
    info.continues = 0;
    play_stats.continues = 0;
    sprite_kill_all();
    m.epilog();
}

// A story game asks the main game for its numbers: a story ball starts its
// floor with the score and bananas the story carries, and the story board
// records the points, the story floors behind the player and the play time.
TEST_F(GameModules, TheStoryAsksTheMainGameForItsNumbers) {
    main_mode = MD_GAME;
    const rel_module& m = enter("maingame");
    ASSERT_NE(ball_story_numbers_hook, nullptr);
    maingame.score = 1234;
    maingame.bananas = 56;
    s32 score = 0, bananas = 0;
    ball_story_numbers_hook(&score, &bananas);
    EXPECT_EQ(score, 1234);
    EXPECT_EQ(bananas, 56);

    // The story board counts the floors this story game has won.
    ASSERT_NE(name_entry_story.stages, nullptr);
    story_session.floors_won = 3;
    EXPECT_EQ(name_entry_story.stages(), 3);
    story_session_reset();
    const u32 elapsed = info.elapsed;
    const s32 rate = tick_rate;
    tick_rate = 50;
    info.elapsed = 150; // three seconds: the name entry takes a 60th of the answer
    EXPECT_EQ(name_entry_story.play_time(), 10800);
    info.elapsed = elapsed;
    tick_rate = rate;
    m.epilog();
    EXPECT_EQ(ball_story_numbers_hook, nullptr);
    EXPECT_EQ(name_entry_story.points, nullptr);
}

// The continue offer and the game over take the screen alone: the play
// screen's sprites go (the offer's words and count lay over the display's
// score, time and face), and so do the offer's words when the game is over.
TEST_F(GameModules, TheContinueOfferAndTheGameOverClearThePlayScreensSprites) {
    main_mode = MD_GAME;
    const rel_module& m = enter("maingame");
    auto live_with = [](const char* text) {
        s32 n = 0;
        for (sprite& s : sprites)
            n += sprite_live(&s) && std::strcmp(s.text, text) == 0;
        return n;
    };
    sprite* hud = sprite_alloc();
    ASSERT_NE(hud, nullptr);
    sprite_set_text(hud, "game_speed");
    sub_mode = SMD_GAME_CONTINUE_INIT;
    rel_frame_hook();
    EXPECT_EQ(live_with("game_speed"), 0);
    EXPECT_EQ(live_with(banner_continue_text[0]), 1);
    sub_mode = SMD_GAME_OVER_INIT;
    rel_frame_hook();
    EXPECT_EQ(live_with(banner_continue_text[0]), 0);
    // The falling letters stay for the screen's 4 seconds (200 ticks).
    for (int i = 0; i < 199; ++i)
        sprite_main();
    EXPECT_EQ(live_with("G"), 1);
    sprite_main();
    EXPECT_EQ(live_with("G"), 0);
    sprite_kill_all();
    m.epilog();
}

// In a game in turns the continue is offered to the player whose game ran
// out, and only that player's pad answers it: the waiting player's presses
// neither take nor refuse it. It opens on YES; left and right move between
// YES and NO and A takes the one lit.
TEST_F(GameModules, OnlyThePlayerWhoseTurnItIsAnswersTheContinue) {
    main_mode = MD_GAME;
    const rel_module& m = enter("maingame");
    // Two players: the first plays on pad 1, the second waits on pad 0.
    mode.game_kind = GAME_KIND_CHALLENGE;
    mode.player_count = 2;
    mode.current_player = 0;
    u8* states = pool_table[POOL_PLAYER].status;
    ASSERT_NE(states, nullptr);
    states[0] = 2;
    states[1] = 4;
    const s32 pads_before[PAD_COUNT] = {player_pad_map[0], player_pad_map[1], player_pad_map[2],
                                        player_pad_map[3]};
    player_pad_map[0] = 1;
    player_pad_map[1] = 0;
    for (s32 p = 0; p < 2; ++p)
        pad_records[p].current.err = PAD_ERR_NONE;
    // A press on one pad, merged as play merges the pads.
    const auto on_pad = [&](s32 pad, u16 buttons) {
        for (pad_record& r : pad_records)
            r.pressed.button = r.repeat.button = 0;
        pad_records[pad].pressed.button = pad_records[pad].repeat.button = buttons;
        pad_merge_players();
        sub_mode_request = SMD_REQUEST_NONE;
        rel_frame_hook();
    };
    struct row {
        s32 pad;
        u16 buttons;
        s32 cursor;
        bool answered;
    };
    const row rows[] = {
        {0, PAD_BTN_A, 1, false},     {0, PAD_BTN_B, 1, false},     {0, PAD_BTN_RIGHT, 1, false},
        {1, PAD_BTN_RIGHT, 0, false}, {1, PAD_BTN_LEFT, 1, false},  {0, PAD_BTN_START, 1, false},
        {1, PAD_BTN_RIGHT, 0, false}, {1, PAD_BTN_A, 0, true},
    };
    sub_mode = SMD_GAME_CONTINUE_INIT;
    rel_frame_hook();
    EXPECT_EQ(mode.cursor, 1);
    mode.timer = 1000; // the offer stands while the rows are pressed
    sub_mode = SMD_GAME_CONTINUE_MAIN;
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << "pad " << r.pad << " buttons " << r.buttons);
        on_pad(r.pad, r.buttons);
        EXPECT_EQ(mode.cursor, r.cursor);
        EXPECT_EQ(sub_mode_request, r.answered ? SMD_GAME_OVER_INIT : SMD_REQUEST_NONE);
    }
    // YES on the player's own pad: a continue used, and the turn passes to
    // the waiting player as after any lost attempt.
    sub_mode = SMD_GAME_CONTINUE_INIT;
    rel_frame_hook();
    mode.timer = 1000;
    sub_mode = SMD_GAME_CONTINUE_MAIN;
    const u16 continues = play_stats.continues;
    on_pad(1, PAD_BTN_START);
    EXPECT_EQ(play_stats.continues, continues + 1);
    EXPECT_EQ(sub_mode_request, SMD_GAME_READY_INIT);
    EXPECT_EQ(mode.current_player, 1);
    for (s32 p = 0; p < PAD_COUNT; ++p)
        player_pad_map[p] = pads_before[p];
    sprite_kill_all();
    m.epilog();
}

// The menu's rows cycle both ways; the third is practice, which hands over to
// the stage select.
TEST_F(GameModules, DownAndUpPickTheMenusGamesAndTheThirdIsPractice) {
    struct row {
        std::vector<u16> moves;
        s32 game_kind;
        s32 next;
        s32 main = MD_GAME;
    };
    const row rows[] = {
        {{}, GAME_KIND_CHALLENGE, SMD_GAME_READY_INIT},
        {{PAD_BTN_DOWN}, GAME_KIND_STORY, SMD_GAME_SCENARIO_INIT},
        {{PAD_BTN_DOWN, PAD_BTN_DOWN}, GAME_KIND_PRACTICE, SMD_SEL_STAGE_INIT, MD_REQUEST_NONE},
        // Six rows for one player: story, practice, the party games, the
        // records and the options follow the normal game, and the cursor wraps.
        {std::vector<u16>(6, PAD_BTN_DOWN), GAME_KIND_CHALLENGE, SMD_GAME_READY_INIT},
        {std::vector<u16>(4, PAD_BTN_UP), GAME_KIND_PRACTICE, SMD_SEL_STAGE_INIT, MD_REQUEST_NONE},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.moves.size());
        main_mode_request = MD_REQUEST_NONE;
        sub_mode = SMD_SEL_NGC_INIT;
        const rel_module& m = enter("sel_ngc");
        sub_mode = SMD_SEL_NGC_MAIN;
        press(0);
        for (int i = 0; i < 20; ++i)
            sel_main_hook();
        for (u16 move : r.moves) {
            press(move);
            sel_main_hook();
            press(0);
            sel_main_hook();
        }
        press(PAD_BTN_A);
        sel_main_hook();
        EXPECT_EQ(main_mode_request, r.main);
        EXPECT_EQ(mode.game_kind, r.game_kind);
        EXPECT_EQ(sub_mode_request, r.next);
        m.epilog();
    }
}

// A competition's balls all start on the one start point. While they share
// it each view shows its own player's ball and ape alone (the one drawn
// last would stand in every view); a ball that has rolled out of another's
// shows itself and its ape in that player's view again. Two, three and
// four players, through the main game's per-tick hook.
TEST_F(GameModules, EachCompetitionViewShowsItsOwnPlayersApeWhileTheBallsShareTheStart) {
    main_mode = MD_GAME;
    sub_mode = SMD_GAME_DMY1;
    const rel_module& m = enter("maingame");
    mode.game_kind = GAME_KIND_COMPETITION;
    ape apes[4] = {};
    for (s32 players = 2; players <= 4; ++players) {
        SCOPED_TRACE(players);
        mode.player_count = players;
        const u8 all = u8((1u << players) - 1);
        for (s32 p = 0; p < players; ++p) {
            apes[p] = {};
            apes[p].kind = p;
            ball_pool[p] = {};
            ball_pool[p].status = 2;
            ball_pool[p].radius = 0.5f;
            ball_pool[p].position = {1.0f, 2.0f, 3.0f};
            ball_pool[p].ape_ptr = &apes[p];
        }
        rel_frame_hook();
        for (s32 p = 0; p < players; ++p) {
            EXPECT_EQ(ball_pool[p].ape_ptr->kind, p);
            EXPECT_EQ(apes[p].camera_hide, u8(all & ~(1u << p))) << p;
            EXPECT_EQ(ball_camera_hide[p], apes[p].camera_hide) << p;
        }
        // The last player's ball rolls a ball's width away: its ape is seen
        // in every view, and the others' apes in its view.
        ball_pool[players - 1].position.x += 1.0f;
        rel_frame_hook();
        const u8 last = u8(1u << (players - 1));
        for (s32 p = 0; p < players - 1; ++p)
            EXPECT_EQ(apes[p].camera_hide, u8(all & ~(1u << p) & ~last)) << p;
        EXPECT_EQ(apes[players - 1].camera_hide, 0);
        EXPECT_EQ(ball_camera_hide[players - 1], 0);
        EXPECT_EQ(ball_camera_hide[0], apes[0].camera_hide);
    }
    for (ball& b : ball_pool)
        b = {};
    mode.game_kind = 0;
    m.epilog();
}

// While the pause menu holds the game the main game's counters stand: a
// goal's showing or a READY never runs out under the menu.
TEST_F(GameModules, TheMainGameStandsWhileThePauseMenuHoldsIt) {
    main_mode = MD_GAME;
    sub_mode = SMD_GAME_DMY1;
    const rel_module& m = enter("maingame");
    for (u32 hold : {u32(DEBUG_FLAG_HOLD), u32(DEBUG_FLAG_PAUSE)}) {
        sub_mode = SMD_GAME_RINGOUT_MAIN;
        ball_pool[0].lives = 3;
        mode.timer = 1;
        sub_mode_request = SMD_REQUEST_NONE;
        debug_flags |= hold;
        for (int i = 0; i < 5; ++i)
            rel_frame_hook();
        EXPECT_EQ(mode.timer, 1);
        EXPECT_EQ(sub_mode_request, SMD_REQUEST_NONE);
        debug_flags &= ~hold;
        rel_frame_hook();
        EXPECT_EQ(sub_mode_request, SMD_GAME_RETRY_INIT);
    }
    ball_pool[0].lives = 0;
    m.epilog();
}

// The replay menu loads only what can be a replay: a damaged folder or a
// data file of a size no replay has is refused on the spot, with no card job.
TEST_F(GameModules, TheReplayMenuRefusesDamagedFoldersAndImpossibleSizes) {
    struct size_row {
        u32 size;
        bool ok;
    };
    for (const size_row& r : {size_row{0, false}, size_row{131, false}, size_row{132, true},
                              size_row{8192, true}, size_row{1u << 22, true},
                              size_row{(1u << 22) + 1, false}, size_row{0xFFFFFFFFu, false}}) {
        SCOPED_TRACE(r.size);
        EXPECT_EQ(option_replay_size_ok(r.size), r.ok);
    }
    main_mode = MD_OPTION;
    const rel_module& m = enter("option");
    sub_mode = SMD_OPTION_REPLAY_MAIN;
    struct row {
        u8 damaged;
        u32 size;
    };
    for (const row& r : {row{1, 8192}, row{0, 40}, row{0, 0x80000000u}}) {
        SCOPED_TRACE(r.size);
        option_replay.count = 1;
        option_replay.cursor = 0;
        option_replay.step = OPTION_REPLAY_PICKING;
        option_replay.refused = 0;
        option_replay.records[0] = {};
        option_replay.records[0].damaged = r.damaged;
        option_replay.records[0].size = r.size;
        press(PAD_BTN_A);
        rel_frame_hook();
        EXPECT_EQ(option_replay.step, OPTION_REPLAY_PICKING);
        EXPECT_GT(option_replay.refused, 0);
        EXPECT_FALSE(memcard_is_busy());
        EXPECT_EQ(option_replay.load_buffer, nullptr);
    }
    // B goes back to the options' menu; B there leaves once the screen has
    // faded: for the title when the title's option choice opened the
    // options, else for the selection menu.
    struct leave {
        u32 flag;
        s32 main, sub;
    };
    for (const leave& l : {leave{M_MODE_OPTION_MODE | M_MODE_START_CHOSEN, MD_ADV, SMD_ADV_TITLE_REINIT},
                           leave{M_MODE_START_GAME | M_MODE_START_CHOSEN, MD_SEL, SMD_SEL_NGC_REINIT}}) {
        mode.flag = l.flag;
        main_mode_request = MD_REQUEST_NONE;
        sub_mode = SMD_OPTION_REPLAY_MAIN;
        option_replay.step = OPTION_REPLAY_PICKING;
        press(PAD_BTN_B);
        rel_frame_hook();
        press(0);
        EXPECT_EQ(sub_mode_request, SMD_OPTION_SELECT_INIT);
        EXPECT_EQ(main_mode_request, MD_REQUEST_NONE);
        sub_mode = SMD_OPTION_SELECT_INIT;
        rel_frame_hook();
        sub_mode = SMD_OPTION_SELECT_MAIN;
        press(PAD_BTN_B);
        rel_frame_hook();
        press(0);
        for (int i = 0; i < 40 && main_mode_request == MD_REQUEST_NONE; ++i)
            rel_frame_hook();
        EXPECT_EQ(main_mode_request, l.main);
        EXPECT_EQ(sub_mode_request, l.sub);
        EXPECT_EQ(mode.flag & M_MODE_OPTION_MODE, 0u);
    }
    m.epilog();
}

// The options' menu leads to each of its screens, B on a screen comes back
// to the menu with the cursor on the entry left, and the menu's sounds are
// asked for (a move, a choice, back).
TEST_F(GameModules, TheOptionsMenuReachesEveryScreenAndComesBackToItsEntry) {
    main_mode = MD_OPTION;
    const rel_module& m = enter("option");
    const auto run = [](s32 sub) {
        sub_mode = sub;
        sub_mode_request = SMD_REQUEST_NONE;
        rel_frame_hook();
    };
    const auto tap = [](u16 b) {
        press(b);
        rel_frame_hook();
        press(0);
    };
    const s32 screens[][2] = {
        {SMD_OPTION_SOUND_INIT, SMD_OPTION_SOUND_MAIN},       {SMD_OPTION_PAD_INIT, SMD_OPTION_PAD_MAIN},
        {SMD_OPTION_MEMCARD_INIT, SMD_OPTION_MEMCARD_MAIN},   {SMD_OPTION_POINT_INIT, SMD_OPTION_POINT_MAIN},
        {SMD_OPTION_RANKING_INIT, SMD_OPTION_RANKING_MAIN},   {SMD_OPTION_AUTOSAVE_INIT, SMD_OPTION_AUTOSAVE_MAIN},
        {SMD_OPTION_SEPARATE_INIT, SMD_OPTION_SEPARATE_MAIN}, {SMD_OPTION_REPLAY_INIT, SMD_OPTION_REPLAY_MAIN},
    };
    run(SMD_OPTION_SELECT_INIT);
    EXPECT_EQ(sub_mode_request, SMD_OPTION_SELECT_MAIN);
    for (s32 i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        sub_mode = SMD_OPTION_SELECT_MAIN;
        sub_mode_request = SMD_REQUEST_NONE;
        if (i > 0) {
            fe_sound_last = {};
            tap(PAD_BTN_DOWN);
            EXPECT_EQ(fe_sound_last.label, 111);
        }
        fe_sound_last = {};
        tap(PAD_BTN_A);
        EXPECT_EQ(fe_sound_last.label, 110);
        ASSERT_EQ(sub_mode_request, screens[i][0]);
        // The rankings read their pictures from the disc and the replays list
        // the card: the end-to-end tests walk them.
        if (screens[i][0] == SMD_OPTION_REPLAY_INIT || screens[i][0] == SMD_OPTION_RANKING_INIT) {
            run(SMD_OPTION_SELECT_INIT);
            EXPECT_EQ(option_menu.row, i);
            continue;
        }
        run(screens[i][0]);
        EXPECT_EQ(sub_mode_request, screens[i][1]);
        sub_mode = screens[i][1];
        sub_mode_request = SMD_REQUEST_NONE;
        fe_sound_last = {};
        tap(PAD_BTN_B);
        EXPECT_EQ(fe_sound_last.label, 112);
        EXPECT_EQ(sub_mode_request, SMD_OPTION_SELECT_INIT);
        run(SMD_OPTION_SELECT_INIT);
        EXPECT_EQ(option_menu.row, i);
    }
    m.epilog();
}

// The settings screens change what they name at once: the sound output,
// the autosave (and so the end-of-game save's card options), vibration per
// pad (with a short rumble on the pad turned on), the widescreen aspect.
TEST_F(GameModules, TheOptionsScreensPutTheirSettingsInForce) {
    main_mode = MD_OPTION;
    const rel_module& m = enter("option");
    settings_init();
    settings_apply();
    const auto run = [](s32 sub) {
        sub_mode = sub;
        sub_mode_request = SMD_REQUEST_NONE;
        rel_frame_hook();
    };
    const auto tap = [](u16 b) {
        press(b);
        rel_frame_hook();
        press(0);
    };
    run(SMD_OPTION_SOUND_INIT);
    sub_mode = SMD_OPTION_SOUND_MAIN;
    EXPECT_EQ(OSGetSoundMode(), 1);
    tap(PAD_BTN_RIGHT);
    EXPECT_TRUE(settings_mono());
    EXPECT_EQ(OSGetSoundMode(), 0);
    tap(PAD_BTN_RIGHT);
    EXPECT_EQ(OSGetSoundMode(), 1);
    tap(PAD_BTN_DOWN);
    tap(PAD_BTN_LEFT);
    EXPECT_EQ(settings_effects_volume(), SETTINGS_EFFECTS_STEPS - 2);
    EXPECT_LT(se_volume_setting, 100);

    run(SMD_OPTION_AUTOSAVE_INIT);
    sub_mode = SMD_OPTION_AUTOSAVE_MAIN;
    EXPECT_EQ(sysdata_end_save_flags(), u32(MC_OPT_QUIET));
    tap(PAD_BTN_LEFT);
    EXPECT_FALSE(settings_autosave());
    EXPECT_EQ(sysdata_autosave, 0);
    EXPECT_EQ(sysdata_end_save_flags() & MC_OPT_QUIET, 0u);
    tap(PAD_BTN_RIGHT);
    EXPECT_EQ(sysdata_autosave, 1);

    vibration_set_mask(0);
    event_init(EVENT_VIBRATION);
    run(SMD_OPTION_PAD_VIB_INIT);
    sub_mode = SMD_OPTION_PAD_VIB_MAIN;
    tap(PAD_BTN_DOWN);
    tap(PAD_BTN_RIGHT); // controller 2 on
    EXPECT_EQ(vibration_get_mask(), 0x2);
    EXPECT_EQ(vibration_req[1].type, VIBRATION_RUMBLE);
    EXPECT_EQ(vibration_req[0].type, VIBRATION_NONE);
    tap(PAD_BTN_RIGHT); // and off
    EXPECT_EQ(vibration_get_mask(), 0x0);

    mode.widescreen = 0;
    camera_update_aspect();
    const f32 narrow = camera_pool[0].aspect;
    run(SMD_OPTION_SEPARATE_INIT);
    sub_mode = SMD_OPTION_SEPARATE_MAIN;
    tap(PAD_BTN_RIGHT);
    EXPECT_EQ(mode.split_layout, 1);
    tap(PAD_BTN_DOWN);
    tap(PAD_BTN_RIGHT);
    EXPECT_EQ(mode.widescreen, 1u);
    EXPECT_GT(camera_pool[0].aspect, narrow * 1.3f);
    tap(PAD_BTN_RIGHT);
    EXPECT_EQ(camera_pool[0].aspect, narrow);
    settings_init();
    settings_apply();
    m.epilog();
}

// After the goal's showing: the floor the course script chose, or at the end
// of the course the name entry with the run's result, and then the title.
TEST_F(GameModules, AfterTheGoalTheNextFloorOrAtTheCourseEndTheNameEntryThenTheTitle) {
    main_mode = MD_GAME;
    sub_mode = SMD_GAME_GOAL_MAIN;
    const rel_module& m = enter("maingame");
    maingame.started = 1;
    maingame.stage = 331;
    maingame.next_stage = 332;
    mode.timer = 1;
    rel_frame_hook();
    EXPECT_EQ(main_mode_request, MD_REQUEST_NONE);
    EXPECT_EQ(sub_mode_request, SMD_GAME_READY_INIT);
    EXPECT_EQ(maingame.stage, 332);
    EXPECT_EQ(maingame.started, 1);

    maingame.next_stage = -1;
    mode.timer = 1;
    ball_pool[0].score = 23456;
    maingame.score = 23456; // as the floor left it
    // The course's extra run open already: no news of it holds the screen
    // (the news window counts down only in the running game).
    course_mark_floor_played(0, 1, COURSE_FLAG_EXTRA);
    for (auto& list : ranking_recent_lists)
        for (ranking_recent_entry& e : list)
            e.score = -1;
    otakara_init();
    std::memset(sysdata + OTAKARA_GAMES_OFFSET, 0, 4);
    rel_frame_hook();
    EXPECT_EQ(main_mode_request, MD_REQUEST_NONE);
    // The course's end plays its ending first, with the clear recorded and
    // what the game earned settled (the score as play points, the course's
    // bit, a game played) for the ending's talk; then the cleared screen,
    // and the name entry follows it.
    ASSERT_EQ(sub_mode_request, SMD_GAME_ENDING_INIT);
    EXPECT_EQ(otakara_points(), 23456);
    EXPECT_EQ(otakara->courses, OTAKARA_COURSE_BEGINNER);
    s32 told[3] = {};
    maingame_story_ending_points(&told[0], &told[1], &told[2]);
    EXPECT_EQ(told[0], 23456);
    EXPECT_EQ(told[1], 23456);
    maingame_ending_done();
    ASSERT_EQ(sub_mode_request, SMD_GAME_OVER_POINT_INIT);
    sub_mode = SMD_GAME_OVER_POINT_INIT;
    sub_mode_request = SMD_REQUEST_NONE;
    rel_frame_hook();
    EXPECT_EQ(sub_mode_request, SMD_GAME_OVER_POINT_MAIN);
    EXPECT_EQ(otakara_points(), 23456);
    EXPECT_EQ(otakara->courses, OTAKARA_COURSE_BEGINNER);
    EXPECT_EQ(otakara_games_played(), 1u);
    sub_mode = SMD_GAME_OVER_POINT_MAIN;
    sub_mode_request = SMD_REQUEST_NONE;
    for (s32 t = 0; t < 1000 && sub_mode_request == SMD_REQUEST_NONE; ++t)
        rel_frame_hook();
    EXPECT_EQ(sub_mode_request, SMD_GAME_NAMEENTRY_INIT);
    EXPECT_EQ(ranking_recent_lists[0][0].score, 23456);
    EXPECT_EQ(name_entry_work.score, 23456);
    // Settled once: the game's end save adds nothing again.
    EXPECT_EQ(otakara_points(), 23456);

    // The scene's last tick sets the frame timer to 0: the game's save, then
    // the title. While a card job runs the save waits, and so does the title;
    // once the save's job has ended (its own test is in tests/save) the
    // title comes.
    sub_mode = SMD_GAME_NAMEENTRY_MAIN;
    sub_mode_request = SMD_REQUEST_NONE;
    name_entry_work.name_entry_mode = NAME_ENTRY_MODE_CHALLENGE;
    name_entry_work.name_entry_state = 7;
    name_entry_work.name_entry_timer = 1;
    mode.timer = 1;
    mc_card_state.phase = MEMCARD_SAVE;
    rel_frame_hook();
    EXPECT_EQ(mode.timer, 0);
    EXPECT_EQ(main_mode_request, MD_REQUEST_NONE);
    EXPECT_EQ(sub_mode_request, SMD_REQUEST_NONE);
    card_job_ended();
    rel_frame_hook();
    EXPECT_EQ(main_mode_request, MD_ADV);
    EXPECT_EQ(sub_mode_request, SMD_ADV_TITLE_REINIT);
    // The next visit to the main game starts a new game.
    EXPECT_EQ(maingame.started, 0);
    camera_current_id = -1; // the scene made a camera current: leaving resets the views only
    m.epilog();
}

// The ending closes the Beginner, Advanced and Expert courses of a normal
// game, before their cleared screen; an extra or master run goes to its
// cleared screen at once.
TEST_F(GameModules, ACourseClearedPlaysTheEndingAndItsExtraAndMasterRunsDoNot) {
    struct run_case {
        s32 course;
        u32 flag;
        s32 next;
    };
    for (const run_case& k : {run_case{0, 0, SMD_GAME_ENDING_INIT}, run_case{1, 0, SMD_GAME_ENDING_INIT},
                              run_case{2, 0, SMD_GAME_ENDING_INIT},
                              run_case{1, COURSE_FLAG_EXTRA, SMD_GAME_OVER_POINT_INIT},
                              run_case{2, COURSE_FLAG_MASTER, SMD_GAME_OVER_POINT_INIT}}) {
        SCOPED_TRACE(testing::Message() << "course " << k.course << " flag " << k.flag);
        main_mode = MD_GAME;
        sub_mode = SMD_GAME_GOAL_MAIN;
        sub_mode_request = SMD_REQUEST_NONE;
        mode.game_kind = GAME_KIND_CHALLENGE;
        mode.player_count = 1;
        mode.course = k.course;
        mode.flag = k.flag;
        const rel_module& m = enter("maingame");
        maingame.started = 1;
        maingame.next_stage = -1;
        mode.timer = 1;
        rel_frame_hook();
        EXPECT_EQ(sub_mode_request, k.next);
        m.epilog();
    }
    mode.flag = 0;
    mode.course = 0;
}

// The pause menu's Exit asks for sub-mode 78: the game's save, then back to
// the selection menu, which comes up again through its re-entry.
TEST_F(GameModules, ExitFromTheGameReturnsToTheSelectionMenu) {
    main_mode = MD_GAME;
    sub_mode = SMD_GAME_INTR_SEL_INIT;
    mode.game_kind = GAME_KIND_CHALLENGE;
    const rel_module& m = enter("maingame");
    mc_card_state.phase = MEMCARD_SAVE;
    rel_frame_hook();
    EXPECT_EQ(main_mode_request, MD_REQUEST_NONE);
    card_job_ended();
    rel_frame_hook();
    EXPECT_EQ(main_mode_request, MD_SEL);
    EXPECT_EQ(sub_mode_request, SMD_SEL_NGC_REINIT);
    m.epilog();
}

// A story test's scope: the main game's story in play, the story's resident
// words (its step, session and progress) put back as they were found.
struct story_scope {
    story_scope() {
        main_mode = MD_GAME;
        mode.game_kind = GAME_KIND_STORY;
        story_progress_clear();
        story_session_reset();
    }
    ~story_scope() {
        story_progress_clear();
        story_road_place = place;
        story_session_reset();
    }
    const s32 place = story_road_place;
};

// Bits first .. first + count - 1 of the story's cleared-stage bitfield.
void story_bits_set(s32 first, s32 count) {
    for (s32 bit = first; bit < first + count; ++bit)
        story_progress[bit / 8] |= u8(1u << (bit % 8));
}

// A disc without the floors' names and pictures, as the boot leaves the
// disc emulation: the world select lists its entries without them.
struct bare_disc {
    bare_disc() : disc(prepared(root)) {}
    static const std::filesystem::path& prepared(const test_support::temp_dir& root) {
        OSInit();
        AramEmuInit();
        aram_file_area_init();
        system_heap_init();
        DVDEmuInit();
        test_support::write_file(root.path() / "stage" / "readme.txt", {'-'});
        return root.path();
    }
    const test_support::temp_dir root;
    const test_support::mounted_disc disc;
};

// Sub-mode 88 follows a story scene's end, or the pause menu's Stage select
// on a floor: the story goes on past the scene; from the floor nothing is
// cleared and the world select comes back. A story that is over (Exit game
// here) starts again by taking up the card's progress.
TEST_F(GameModules, TheStoryGoesOnPastEachSceneAndBackToTheWorldSelect) {
    const story_scope story;
    struct return_case {
        const char* name;
        s32 at, completed, place_after;
    };
    const return_case cases[] = {
        {"after the opening", STORY_STEP_OPENING, -1, STORY_STEP_SELECT},
        {"Stage select on the floor", STORY_STEP_FLOOR, -1, STORY_STEP_SELECT},
        {"after world 4's scene", STORY_STEP_WORLD_SCENE, 3, STORY_STEP_SELECT},
        {"after the tenth world's scene", STORY_STEP_WORLD_SCENE, 9, STORY_STEP_LAST_SCENE},
        {"after the last scene", STORY_STEP_LAST_SCENE, 9, STORY_STEP_ENDING},
    };
    for (const return_case& c : cases) {
        SCOPED_TRACE(c.name);
        sub_mode = SMD_GAME_SCENARIO_RETURN;
        main_mode_request = MD_REQUEST_NONE;
        sub_mode_request = SMD_REQUEST_NONE;
        story_road_place = c.at;
        story_session.completed = s16(c.completed);
        const rel_module& m = enter("maingame");
        rel_frame_hook();
        EXPECT_EQ(story_road_place, c.place_after);
        EXPECT_EQ(main_mode_request, MD_REQUEST_NONE);
        EXPECT_EQ(sub_mode_request, SMD_GAME_SCENARIO_INIT);
        m.epilog();
    }
    story_road_place = STORY_STEP_FLOOR;
    sub_mode = SMD_GAME_INTR_SEL_INIT;
    const rel_module& m = enter("maingame");
    card_job_ended();
    rel_frame_hook();
    EXPECT_EQ(sub_mode_request, SMD_SEL_NGC_REINIT);
    EXPECT_EQ(story_road_place, STORY_STEP_START);
    m.epilog();
}

// Floors won world by world: an entry counts once; the fifth cleared
// completes the world (all its bits on the card), opens the next and makes
// it the story's current world, and its scene follows; an entry of a world
// before the current one changes nothing. The tenth world's fifth leads to
// the last scene and the ending.
TEST_F(GameModules, TheFifthEntryWonCompletesItsWorldAndTheTenthEndsTheStory) {
    const story_scope story;
    story_worlds_restore();
    const rel_module& m = enter("maingame");
    ball_pool[0].status = 1;
    auto win = [](s32 w, s32 e) {
        story_road_place = STORY_STEP_FLOOR;
        story_session.world = s16(w);
        story_session.entry = s16(e);
        sub_mode_request = SMD_REQUEST_NONE;
        EXPECT_TRUE(maingame_story_floor_cleared());
        EXPECT_EQ(sub_mode_request, SMD_GAME_SCENARIO_INIT);
    };
    for (s32 e : {0, 2, 2, 4, 3}) {
        win(0, e);
        EXPECT_EQ(story_road_place, STORY_STEP_SELECT);
    }
    EXPECT_EQ(story_world_progress(0), 4);
    EXPECT_EQ(story_session.floors_won, 5);
    EXPECT_TRUE(story_world_locked(1));
    win(0, 1);
    EXPECT_EQ(story_road_place, STORY_STEP_WORLD_SCENE);
    EXPECT_EQ(story_session.completed, 0);
    EXPECT_EQ(story_current_world, 1);
    EXPECT_EQ(story_session.world, 1);
    EXPECT_FALSE(story_world_locked(1));
    for (s32 e = 0; e < STORY_WORLD_ENTRIES; ++e)
        EXPECT_TRUE(story_stage_marked(0, e)) << e;
    // A floor of world 0 again: nothing more to win there.
    win(0, 3);
    EXPECT_EQ(story_road_place, STORY_STEP_SELECT);
    EXPECT_EQ(story_current_world, 1);

    // The card says the first nine worlds are complete and world 9 has four.
    story_progress_clear();
    story_bits_set(0, 9 * STORY_WORLD_ENTRIES);
    story_bits_set(9 * STORY_WORLD_ENTRIES + 1, 4);
    story_worlds_restore();
    ASSERT_EQ(story_current_world, 9);
    win(9, 0);
    EXPECT_EQ(story_road_place, STORY_STEP_WORLD_SCENE);
    EXPECT_EQ(story_session.completed, 9);
    EXPECT_TRUE(story_all_worlds_cleared());
    m.epilog();
    ball_pool[0].status = 0;
}

// The world select: it opens on the first entry not yet cleared of the
// story's current world, turns only to open worlds, plays the entry under
// the cursor, and B before any floor leaves for the selection menu.
TEST_F(GameModules, TheWorldSelectOffersTheOpenWorldsEntries) {
    const bare_disc disc;
    ASSERT_TRUE(disc.disc.mounted());
    const story_scope story;
    story_bits_set(0, STORY_WORLD_ENTRIES);
    story_bits_set(STORY_WORLD_ENTRIES, 2);
    story_road_place = STORY_STEP_START;
    sub_mode = SMD_GAME_SCENARIO_INIT;
    const rel_module& m = enter("maingame");
    rel_frame_hook();
    EXPECT_EQ(story_road_place, STORY_STEP_SELECT); // something is won: no opening
    EXPECT_EQ(story_current_world, 1);
    rel_frame_hook();
    EXPECT_EQ(sub_mode_request, SMD_GAME_SCENARIO_MAIN);
    sub_mode = SMD_GAME_SCENARIO_MAIN;
    press(0);
    for (int i = 0; i < 12; ++i)
        rel_frame_hook();
    // Two right turns from world 1: world 0, then world 1 again (2 is locked).
    press(PAD_BTN_RIGHT);
    rel_frame_hook();
    EXPECT_EQ(story_select.world, 0);
    rel_frame_hook();
    EXPECT_EQ(story_select.world, 1);
    EXPECT_EQ(story_select.entry, 2);
    press(PAD_BTN_DOWN);
    rel_frame_hook();
    press(PAD_BTN_A);
    sub_mode_request = SMD_REQUEST_NONE;
    rel_frame_hook();
    EXPECT_EQ(story_road_place, STORY_STEP_FLOOR);
    EXPECT_EQ(sub_mode_request, SMD_GAME_SCENARIO_INIT);
    EXPECT_EQ(story_session.world, 1);
    EXPECT_EQ(story_session.entry, 3);
    // Its floor: the entry's stage and its own time limit.
    sub_mode = SMD_GAME_SCENARIO_INIT;
    rel_frame_hook();
    EXPECT_EQ(maingame.stage, story_stage_id(1, 3));
    EXPECT_EQ(sub_mode_request, SMD_GAME_READY_INIT);
    // The floor's display reads "2:4".
    EXPECT_EQ(info.world_no, 1);
    EXPECT_EQ(info.world_arg, 3);
    EXPECT_EQ(info_services.module_time_limit(), story_stage_time_limit(1, 3));
    m.epilog();

    story_road_place = STORY_STEP_SELECT;
    story_session_reset();
    story_session.world = 1;
    sub_mode = SMD_GAME_SCENARIO_INIT;
    const rel_module& again = enter("maingame");
    rel_frame_hook();
    sub_mode = SMD_GAME_SCENARIO_MAIN;
    press(0);
    for (int i = 0; i < 12; ++i)
        rel_frame_hook();
    press(PAD_BTN_B);
    rel_frame_hook();
    EXPECT_EQ(main_mode_request, MD_SEL);
    EXPECT_EQ(story_road_place, STORY_STEP_START);
    again.epilog();
}

// While the world select saves, the card's own screens take the presses
// that answer them: B or A on its "saved" notice neither leaves the story
// nor plays. A choice made while the card works is held and taken once the
// save is over.
TEST_F(GameModules, TheWorldSelectLeavesTheCardsPressesToTheCard) {
    const bare_disc disc;
    ASSERT_TRUE(disc.disc.mounted());
    const story_scope story;
    story_road_place = STORY_STEP_SELECT;
    story_session.playing = 1;
    sub_mode = SMD_GAME_SCENARIO_INIT;
    const rel_module& m = enter("maingame");
    rel_frame_hook();
    sub_mode = SMD_GAME_SCENARIO_MAIN;
    press(0);
    for (int i = 0; i < 12; ++i)
        rel_frame_hook();
    // The save runs: its job is the select's, the card shows "saved".
    story_select.saving = 1;
    story_select.save_job = 1;
    mc_card_state.phase = MEMCARD_SAVE;
    mc_card_state.step = 8;
    for (u16 b : {u16(PAD_BTN_B), u16(PAD_BTN_A)}) {
        press(b);
        sub_mode_request = SMD_REQUEST_NONE;
        rel_frame_hook();
        EXPECT_EQ(story_select.waiting, 0) << b;
        EXPECT_EQ(main_mode_request, MD_REQUEST_NONE) << b;
        EXPECT_EQ(sub_mode_request, SMD_REQUEST_NONE) << b;
    }
    // The card still working: A is held, and played when the job is over.
    mc_card_state.step = MC_STEP_NONE;
    press(PAD_BTN_A);
    rel_frame_hook();
    EXPECT_NE(story_select.waiting, 0);
    EXPECT_EQ(story_road_place, STORY_STEP_SELECT);
    press(0);
    mc_card_state.phase = MC_PHASE_IDLE;
    rel_frame_hook();
    EXPECT_EQ(story_road_place, STORY_STEP_FLOOR);
    EXPECT_EQ(sub_mode_request, SMD_GAME_SCENARIO_INIT);
    m.epilog();
}

// What a story game carries over its floors: a floor left by the pause
// menu's Stage select leaves the game as the floor found it (the first
// floor: a new game's lives again), a floor won passes on what the ball
// holds, over a world's scene (the module linked afresh) too.
TEST_F(GameModules, TheStoryCarriesItsNumbersOverTheSelectAndTheScenes) {
    const bare_disc disc;
    ASSERT_TRUE(disc.disc.mounted());
    const story_scope story;
    story_worlds_restore();
    auto step = [](s32 at, s32 sub) {
        story_road_place = at;
        sub_mode = sub;
        sub_mode_request = SMD_REQUEST_NONE;
        const rel_module& m = enter("maingame");
        rel_frame_hook();
        return &m;
    };
    // The first floor, then the Stage select after a life lost and points won.
    const rel_module* m = step(STORY_STEP_FLOOR, SMD_GAME_SCENARIO_INIT);
    EXPECT_EQ(maingame.lives, -1);
    ball& b = ball_pool[0];
    b.status = 1;
    b.lives = 2;
    b.score = 700;
    b.bananas = 9;
    m->epilog();
    m = step(STORY_STEP_FLOOR, SMD_GAME_SCENARIO_RETURN);
    EXPECT_EQ(story_road_place, STORY_STEP_SELECT);
    m->epilog();
    m = step(STORY_STEP_SELECT, SMD_GAME_SCENARIO_INIT);
    EXPECT_EQ(sub_mode_request, SMD_GAME_SCENARIO_MAIN);
    EXPECT_EQ(b.status, 0); // the ball left on the floor is nobody's now
    story_road_place = STORY_STEP_FLOOR;
    sub_mode = SMD_GAME_SCENARIO_INIT;
    rel_frame_hook();
    EXPECT_EQ(maingame.lives, -1);
    EXPECT_EQ(maingame.score, 0);
    EXPECT_EQ(maingame.bananas, 0);
    // The floor won with what the ball holds; world 1's scene follows after
    // its fifth entry, and the next floor starts from the same numbers.
    for (s32 e = 0; e < 5; ++e) {
        b.status = 1;
        b.lives = 4;
        b.score = 1200 + e;
        b.bananas = 30;
        story_road_place = STORY_STEP_FLOOR;
        story_session.world = 0;
        story_session.entry = s16(e);
        ASSERT_TRUE(maingame_story_floor_cleared());
    }
    EXPECT_EQ(story_road_place, STORY_STEP_WORLD_SCENE);
    m->epilog();
    m = step(STORY_STEP_SELECT, SMD_GAME_SCENARIO_INIT);
    story_road_place = STORY_STEP_FLOOR;
    sub_mode = SMD_GAME_SCENARIO_INIT;
    rel_frame_hook();
    EXPECT_EQ(maingame.lives, 4);
    EXPECT_EQ(maingame.score, 1204);
    EXPECT_EQ(maingame.bananas, 30);
    EXPECT_EQ(maingame.stage, story_stage_id(1, 0));
    m->epilog();
    b = {};
}

// View stage: while the pause holds the game (and its cameras), the view's
// own camera circles the floor's middle on the stage orbit, turning by
// itself; the second stick brings it nearer. The player's camera is left as
// it was.
TEST_F(GameModules, ViewStageCirclesTheFloorWhileTheGameIsHeld) {
    const s16 kept_stage = stage_id;
    const stage_bounds_record kept_bounds = stage_bounds;
    const u32 kept_debug = debug_flags;
    stage_id = 9999; // no stage of the view table: the floor's own bounds
    stage_bounds = {{1.0f, 2.0f, 3.0f}, 40.0f};
    debug_flags |= DEBUG_FLAG_HOLD;
    pause_state.owner_pad = 0;
    const s32 kept_players = mode.player_count;
    mode.player_count = 1;
    camera_pool[0].eye = {7.0f, 8.0f, 9.0f};
    const camera kept_camera = camera_pool[0];
    maingame_view_install();
    event_init(EVENT_VIEW);
    const camera& o = maingame_view.orbit;
    const auto distance = [] {
        return std::hypot(maingame_view.orbit.eye.x - 1.0f, maingame_view.orbit.eye.z - 3.0f);
    };
    EXPECT_EQ(maingame_view.pad, 0);
    EXPECT_FLOAT_EQ(o.look.x, 1.0f);
    EXPECT_FLOAT_EQ(o.look.z, 3.0f);
    EXPECT_NEAR(distance(), 0.8f * 40.0f, 1e-3f);
    EXPECT_NEAR(o.eye.y, 2.0f + 0.35f * 40.0f, 1e-3f);

    vec3 last = o.eye;
    for (s32 t = 0; t < 10; ++t) {
        event_table[EVENT_VIEW].main();
        EXPECT_GT(std::hypot(o.eye.x - last.x, o.eye.z - last.z), 0.3f) << t;
        last = o.eye;
    }
    pad_dirs[0].current = PAD_DIR_SUB_UP;
    for (s32 t = 0; t < 40; ++t)
        event_table[EVENT_VIEW].main();
    pad_dirs[0].current = 0;
    EXPECT_NEAR(distance(), 0.75f * 0.8f * 40.0f, 0.5f);
    EXPECT_FLOAT_EQ(camera_pool[0].eye.x, kept_camera.eye.x);
    EXPECT_EQ(camera_pool[0].mode, kept_camera.mode);
    EXPECT_EQ(camera_pool[0].timer, kept_camera.timer);
    EXPECT_EQ(camera_pool[0].flags, kept_camera.flags);

    event_dest(EVENT_VIEW);
    maingame_view_uninstall();
    stage_id = kept_stage;
    stage_bounds = kept_bounds;
    debug_flags = kept_debug;
    mode.player_count = kept_players;
    pause_state = {};
}

} // namespace
