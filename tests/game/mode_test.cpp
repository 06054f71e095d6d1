/*
 * Drives the mode machine tick by tick and checks which main and sub-mode it runs, what start and
 * the debug keys request, when a held game is captured, how module modes link and unlink, and how
 * players' turns and the next stage are chosen. The tests write the globals the machine reads
 * (requests, flags, pad records), call it, and compare the globals afterwards. Recording handlers
 * and destructors append to one shared list, so their order can be compared as text. As this state
 * outlives a test, the fixtures reset it and put the handler table back.
 */
#include "core/mode/mode.h"

#include "core/debug/debug_mode.h"
#include "core/memory/alloc.h"
#include "core/memory/pool.h"
#include "core/mode/event.h"
#include "core/module/overlay.h"
#include "core/os/os.h"
#include "core/pad/pad.h"
#include "game/mode_main.h"
#include "render/capture.h"
#include "stage/info.h"
#include "stage/player_turns.h"
#include "stage/stage_load.h"

#include "support/test_disc.h"
#include "support/test_modules.h"
#include "support/test_support.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

std::vector<std::string> calls;

// A template, so that each main mode gets a plain function of its own that knows its mode without
// being passed it. The first tick after a reset records "MD_ADV 24".
template <s32 MD> void record_handler() {
    calls.push_back(std::string(mode_names[MD]) + " " + std::to_string(sub_mode));
}

class Modes : public testing::Test {
  protected:
    void SetUp() override {
        // The table has to be saved before reset() overwrites four of its entries, or TearDown
        // would put the recording handlers back.
        std::memcpy(saved_handlers, main_mode_handler_table, sizeof saved_handlers);
        reset();
    }
    // The mode machine as a main-loop run starts it, with no input.
    void reset() {
        // MD_GAME and MD_TEST are not replaced, so ticks in those modes leave nothing in `calls`.
        main_mode_handler_table[MD_ADV] = record_handler<MD_ADV>;
        main_mode_handler_table[MD_SEL] = record_handler<MD_SEL>;
        main_mode_handler_table[MD_MINI] = record_handler<MD_MINI>;
        main_mode_handler_table[MD_AUTHOR] = record_handler<MD_AUTHOR>;
        mode = {};
        // Leaves the machine in MD_ADV with sub-mode 24, SMD_ADV_FIRST_LOGO_INIT, which the tests
        // take as their starting point.
        mode_init();
        sub_mode_dest = nullptr;
        dip_switch = 0;
        debug_flags = 0;
        debug_mode_timer = 0;
        screen_capture_request = CAPTURE_IDLE;
        std::memset(pad_records, 0, sizeof pad_records);
        std::memset(pad_dirs, 0, sizeof pad_dirs);
        std::memset(&pad_merged, 0, sizeof pad_merged);
        calls.clear();
    }
    void TearDown() override {
        std::memcpy(main_mode_handler_table, saved_handlers, sizeof saved_handlers);
        rel_stack_depth = 0;
        rel_frame_hook = nullptr;
    }
    // Sets the newly pressed buttons but not the held ones, and adds to earlier presses until
    // pad_records is cleared.
    static void press(s32 pad, u16 buttons) { pad_records[pad].pressed.button |= buttons; }

    mode_handler_fn saved_handlers[MD_COUNT];
};

TEST_F(Modes, RequestsTakeEffectAtTheNextTick) {
    EXPECT_EQ(main_mode, MD_ADV);
    EXPECT_EQ(sub_mode, SMD_ADV_FIRST_LOGO_INIT);
    mode_main();
    main_mode_request = MD_SEL;
    sub_mode_request = SMD_SEL_NGC_INIT;
    EXPECT_EQ(main_mode, MD_ADV);
    mode_main();
    EXPECT_EQ(main_mode, MD_SEL);
    EXPECT_EQ(sub_mode, SMD_SEL_NGC_INIT);
    EXPECT_STREQ(main_mode_name, "MD_SEL");
    EXPECT_STREQ(sub_mode_name, "SMD_SEL_NGC_INIT");
    EXPECT_EQ(main_mode_request, MD_REQUEST_NONE);
    EXPECT_EQ(sub_mode_request, SMD_REQUEST_NONE);

    // Requests made by the handler wait for the next tick; the last one wins.
    main_mode_handler_table[MD_SEL] = [] {
        record_handler<MD_SEL>();
        sub_mode_request = SMD_SEL_NGC_MAIN;
        sub_mode_request = SMD_SEL_NGC_REINIT;
    };
    mode_main();
    EXPECT_EQ(sub_mode, SMD_SEL_NGC_INIT);
    mode_main();
    EXPECT_EQ(sub_mode, SMD_SEL_NGC_REINIT);
    // The third tick still runs sub-mode 31, because the handler makes its requests after the tick
    // has taken its own. The fourth takes 33, the later of the two writes, and SMD_SEL_NGC_MAIN
    // never runs.
    const std::vector<std::string> expect = {"MD_ADV 24", "MD_SEL 31", "MD_SEL 31", "MD_SEL 33"};
    EXPECT_EQ(calls, expect);
}

// Registers itself again from inside its own call. That works only if the machine empties the slot
// before calling the destructor; otherwise the registration would stop with "multiple
// sub_mode_dest".
void dest_again(const char* name, s32 number) {
    calls.push_back(std::string("dest ") + name + " " + std::to_string(number) + " current " +
                    std::to_string(sub_mode));
    set_sub_mode_dest(dest_again);
}
void dest_once(const char* name, s32 number) {
    calls.push_back(std::string("once ") + name + " " + std::to_string(number));
}

TEST_F(Modes, SubModeDestructorRunsOnceAtTheNextSubModeChange) {
    set_sub_mode_dest(dest_again);
    main_mode_request = MD_ADV; // a main request alone does not run it
    mode_main();
    sub_mode_request = SMD_ADV_TITLE_MAIN;
    mode_main();
    sub_mode_request = SMD_ADV_TITLE_REINIT;
    mode_main();
    // "current 20" beside sub-mode 20 shows that sub_mode already holds the new value when the
    // destructor runs, and the order of the lines shows that it runs before the new sub-mode's
    // handler.
    const std::vector<std::string> expect = {"MD_ADV 24", "dest SMD_ADV_TITLE_MAIN 20 current 20",
                                             "MD_ADV 20", "dest SMD_ADV_TITLE_REINIT 21 current 21",
                                             "MD_ADV 21"};
    EXPECT_EQ(calls, expect);

    // dest_again registered itself during the last change and still holds the slot, so any second
    // registration has to stop. dest_once is therefore never called.
    EXPECT_EXIT(set_sub_mode_dest(dest_once), testing::ExitedWithCode(1),
                "mode.cpp , LINE 716:\nmultiple sub_mode_dest");
}

TEST_F(Modes, StartOnTheTitleGoesToTheStartSubMode) {
    struct row {
        const char* what;
        s32 md, smd;
        u32 flag;
        s32 cursor, pad;
        u16 buttons;
        s32 request;
        u32 flag_after;
    };
    const s32 none = SMD_REQUEST_NONE;
    // A press counts only with flag 0x4 set and 0x2 clear. Taking it sets 0x2, which refuses the
    // next press, and also 0x1 with the cursor at 0 or 0x40000 with it at 2: 0x4 becomes 0x7 or
    // 0x40006.
    const row rows[] = {
        {"start on pad 3", MD_ADV, 20, 0x4, 0, 3, PAD_BTN_START, 9, 0x7},
        {"A on pad 0", MD_ADV, 20, 0x4, 0, 0, PAD_BTN_A, 9, 0x7},
        {"cursor on the options", MD_ADV, 20, 0x4, 2, 1, PAD_BTN_START, 9, 0x40006},
        {"title not ready", MD_ADV, 20, 0x0, 0, 0, PAD_BTN_START, none, 0x0},
        {"start already taken", MD_ADV, 20, 0x6, 0, 0, PAD_BTN_START, none, 0x6},
        {"not the title", MD_ADV, 19, 0x4, 0, 0, PAD_BTN_START, none, 0x4},
        {"B is not start", MD_ADV, 20, 0x4, 0, 0, PAD_BTN_B, none, 0x4},
        {"selection mode", MD_SEL, 20, 0x4, 0, 0, PAD_BTN_START, none, 0x4},
    };
    for (const row& r : rows) {
        reset();
        // The mode is written directly and no tick runs, so the requests checked below can only
        // come from mode_check_start_pause.
        main_mode = r.md;
        sub_mode = r.smd;
        mode.flag = r.flag;
        mode.cursor = r.cursor;
        press(r.pad, r.buttons);
        mode_check_start_pause();
        EXPECT_EQ(sub_mode_request, r.request) << r.what;
        EXPECT_EQ(mode.flag, r.flag_after) << r.what;
        EXPECT_EQ(main_mode_request, MD_REQUEST_NONE) << r.what;
    }
}

TEST_F(Modes, DebugStartTakesEveryModeBackTowardTheAttractMode) {
    struct row {
        const char* what;
        s32 md, smd;
        u32 flag;
        bool z;
        u16 pad0_dirs;
        u32 timer;
        s32 main_request, sub_request;
    };
    const s32 nm = MD_REQUEST_NONE, ns = SMD_REQUEST_NONE;
    // Sub-modes 50 and 83 of the game, and the party games, give way only with Z held. Flag
    // 0x400000 puts sub-mode 60 under the same rule, and 0x1000000 beside it lifts the rule again,
    // as in 0x1400000. A test screen goes back to sub-mode 113 instead of leaving MD_TEST. Trigger
    // R on pad 0, or a debug timer still at 3, blocks the press.
    const row rows[] = {
        {"test menu", MD_TEST, 114, 0, false, 0, 0, MD_ADV, 3},
        {"test screen", MD_TEST, 120, 0, false, 0, 0, nm, 113},
        {"party menu", MD_MINI, 169, 0, false, 0, 0, MD_ADV, 3},
        {"party game without Z", MD_MINI, 170, 0, false, 0, 0, nm, ns},
        {"party game with Z", MD_MINI, 170, 0, true, 0, 0, nm, 168},
        {"author menu", MD_AUTHOR, 247, 0, false, 0, 0, MD_ADV, 3},
        {"author playback", MD_AUTHOR, 248, 0, false, 0, 0, nm, ns},
        {"game", MD_GAME, 60, 0, false, 0, 0, MD_ADV, 3},
        {"game in play without Z", MD_GAME, 50, 0, false, 0, 0, nm, ns},
        {"game in play with Z", MD_GAME, 50, 0, true, 0, 0, MD_ADV, 3},
        {"game roll without Z", MD_GAME, 83, 0, false, 0, 0, nm, ns},
        {"game flagged without Z", MD_GAME, 60, 0x400000, false, 0, 0, nm, ns},
        {"game flagged, released", MD_GAME, 60, 0x1400000, false, 0, 0, MD_ADV, 3},
        {"selection", MD_SEL, 32, 0, false, 0, 0, nm, ns},
        {"trigger R on pad 0", MD_TEST, 114, 0, false, PAD_DIR_TRIGGER_R, 0, nm, ns},
        {"debug mode just ended", MD_TEST, 114, 0, false, 0, 3, nm, ns},
        {"title", MD_ADV, 20, 0, false, 0, 0, nm, 9},
        {"title, trigger L", MD_ADV, 20, 0, false, PAD_DIR_TRIGGER_L, 0, nm, ns},
        {"attract demo", MD_ADV, 8, 0, false, 0, 0, nm, ns},
    };
    for (const row& r : rows) {
        reset();
        // Has to follow reset(), which clears the switch, the debug flags and the timer.
        dip_switch = DIP_DEBUG;
        debug_flags = DEBUG_FLAG_PAUSE | DEBUG_FLAG_DISP | DEBUG_FLAG_HOLD;
        debug_mode_timer = r.timer;
        main_mode = r.md;
        sub_mode = r.smd;
        mode.flag = r.flag;
        pad_dirs[0].current = r.pad0_dirs;
        // Z is set in the merged record alone and start on pad 2 alone, so the check has to read
        // each from its own place.
        if (r.z) pad_merged.current = PAD_BTN_Z;
        press(2, PAD_BTN_START);
        mode_check_debug_keys();
        EXPECT_EQ(main_mode_request, r.main_request) << r.what;
        EXPECT_EQ(sub_mode_request, r.sub_request) << r.what;
        // A press that took a mode elsewhere also ends the debug pauses.
        bool taken = r.main_request != nm || (r.md != MD_ADV && r.sub_request != ns);
        // The title row requests sub-mode 9 within MD_ADV and does not count as taken, so all
        // three flags stay. A taken press clears PAUSE and HOLD but leaves DISP.
        EXPECT_EQ(debug_flags,
                  taken ? DEBUG_FLAG_DISP : DEBUG_FLAG_PAUSE | DEBUG_FLAG_DISP | DEBUG_FLAG_HOLD)
            << r.what;
    }
}

TEST_F(Modes, DebugStartMenuMovesWrapsAndStartsTheChosenEntry) {
    dip_switch = DIP_DEBUG;
    sub_mode = SMD_ADV_TITLE_MAIN;
    // Both buttons in one tick open the menu, and in that same tick neither acts on it: A starts
    // no entry and B does not close it.
    press(1, PAD_BTN_A | PAD_BTN_B);
    mode_check_debug_keys();
    EXPECT_EQ(mode.debug_menu_open, 1);
    EXPECT_EQ(sub_mode_request, SMD_REQUEST_NONE);

    // Up from the first entry wraps to the last (held up with trigger R on
    // pad 1), down from the last to the first (a repeat on pad 2).
    std::memset(pad_records, 0, sizeof pad_records);
    pad_records[1].current.button = PAD_BTN_UP;
    pad_dirs[1].current = PAD_DIR_TRIGGER_R;
    mode_check_debug_keys();
    // The entries run from 0 to 6, so one step up from 0 gives 6.
    EXPECT_EQ(mode.debug_menu_cursor, 6);
    std::memset(pad_records, 0, sizeof pad_records);
    std::memset(pad_dirs, 0, sizeof pad_dirs);
    pad_dirs[2].repeat = PAD_DIR_DOWN;
    mode_check_debug_keys();
    EXPECT_EQ(mode.debug_menu_cursor, 0);
    pad_dirs[2].repeat = 0;

    press(3, PAD_BTN_B);
    mode_check_debug_keys();
    EXPECT_EQ(mode.debug_menu_open, 0);

    struct row {
        s32 entry, main_request, sub_request;
        u32 flag;
    };
    const s32 nm = MD_REQUEST_NONE;
    // Entries 0, 1 and 5 stay in MD_ADV and all request sub-mode 9; only the flags tell them
    // apart: 0x3, 0x2 and 0x40002. The other four change the main mode and leave the flags at 0.
    const row rows[] = {
        {0, nm, 9, 0x3},      {1, nm, 9, 0x2},     {2, MD_GAME, 86, 0},  {3, MD_AUTHOR, 246, 0},
        {4, MD_MINI, 168, 0}, {5, nm, 9, 0x40002}, {6, MD_TEST, 113, 0},
    };
    for (const row& r : rows) {
        reset();
        dip_switch = DIP_DEBUG;
        sub_mode = SMD_ADV_TITLE_MAIN;
        mode.debug_menu_open = 1;
        mode.debug_menu_cursor = r.entry;
        press(0, PAD_BTN_A);
        mode_check_debug_keys();
        EXPECT_EQ(mode.debug_menu_open, 0) << r.entry;
        EXPECT_EQ(main_mode_request, r.main_request) << r.entry;
        EXPECT_EQ(sub_mode_request, r.sub_request) << r.entry;
        EXPECT_EQ(mode.flag, r.flag) << r.entry;
    }
}

TEST_F(Modes, AHeldGameIsCapturedOnceAndReleasedWhenItRunsAgain) {
    struct row {
        u32 flags;
        u8 inhibit, before, after;
    };
    // A hold asks for a capture only from idle. CAPTURE_DONE is kept while the hold lasts, or
    // every held tick would capture again. With the inhibit set, with a pause alone, or with no
    // flag, the request falls back to idle even if it was still waiting.
    const row rows[] = {
        {DEBUG_FLAG_HOLD, 0, CAPTURE_IDLE, CAPTURE_REQUESTED},
        {DEBUG_FLAG_HOLD, 0, CAPTURE_DONE, CAPTURE_DONE},
        {DEBUG_FLAG_HOLD, 1, CAPTURE_DONE, CAPTURE_IDLE},
        {DEBUG_FLAG_PAUSE, 0, CAPTURE_REQUESTED, CAPTURE_IDLE},
        {0, 0, CAPTURE_DONE, CAPTURE_IDLE},
    };
    // There is no reset between rows, so each one writes all three inputs before its tick.
    for (const row& r : rows) {
        debug_flags = r.flags;
        mode_capture_inhibit = r.inhibit;
        screen_capture_request = r.before;
        mode_main();
        EXPECT_EQ(screen_capture_request, r.after) << r.flags << " " << int(r.before);
    }
    mode_capture_inhibit = 0;
}

// Module modes load their module on the first tick, keep it while the main
// mode stays, and unlink it with a return to heap layout 0 when it changes.
class ModuleModes : public Modes {
  protected:
    void SetUp() override {
        Modes::SetUp();
        OSInit();
        system_heap_init();
        MainHeap = OSCreateHeap(OSGetArenaLo(), OSGetArenaHi());
        // The heap now owns the whole arena, so the arena is closed by moving its low end up to
        // its high end.
        OSSetArenaLo(OSGetArenaHi());
        heap_region_a_init();
        heap_layout_setup();
        InitOverlayBase();
        for (const char* name : {"maingame", "testmode"})
            test_support::write_module_file(dir_.path(), name);
    }
    void TearDown() override {
        // The base fixture empties the module stack first, so that no entry in use points at
        // mode.module_slot when the slot is cleared.
        Modes::TearDown();
        mode.module_slot = {};
        OSFreeArena();
    }
    test_support::temp_dir dir_;
};

// Global because the hook takes no argument through which a counter could reach it.
s32 frame_hook_calls;
void count_frame_hook() {
    ++frame_hook_calls;
}

TEST_F(ModuleModes, LinkOnFirstTickKeepWhileTheModeStaysUnlinkOnLeaving) {
    test_support::mounted_disc disc(dir_.path());
    // Two events are set running so that the first module tick has something to stop; with all of
    // them idle the STAT_NULL check would prove nothing.
    event_init(EVENT_SPRITE);
    event_init(EVENT_SOUND);
    // A spare sub-mode, which the module's table leaves empty: the first
    // tick shows only what the mode machine itself did.
    main_mode_request = MD_GAME;
    sub_mode_request = SMD_GAME_DMY1;
    mode_main();
    for (s32 e = 0; e < EVENT_COUNT; ++e)
        EXPECT_EQ(event_get_state(e), STAT_NULL) << e;
    EXPECT_EQ(rel_stack_depth, 1);
    EXPECT_EQ(rel_stack[0], &mode.module_slot);
    EXPECT_EQ(mode.module_slot.prolog, module_entry("maingame")->prolog);
    EXPECT_TRUE(mode.flag & M_MODE_MODULE);
    ASSERT_NE(rel_frame_hook, nullptr);

    // The module's heaps, its per-tick hook; the same main mode again
    // neither unlinks nor reloads it.
    heap_layout_change(11);
    rel_frame_hook = count_frame_hook;
    frame_hook_calls = 0;
    event_init(EVENT_SPRITE);
    main_mode_request = MD_GAME;
    sub_mode_request = SMD_GAME_PLAY_MAIN;
    mode_main();
    mode_main();
    // One call for each of the two ticks.
    EXPECT_EQ(frame_hook_calls, 2);
    EXPECT_EQ(rel_stack_depth, 1);
    EXPECT_EQ(event_get_state(EVENT_SPRITE), STAT_NORMAL);
    EXPECT_EQ(heap_layout_id, 11);
    EXPECT_STREQ(main_mode_name, "MD_GAME");
    EXPECT_EQ(sub_mode, SMD_GAME_PLAY_MAIN);

    // Another module mode: the old module goes, the heaps return to layout 0,
    // the new module comes.
    main_mode_request = MD_TEST;
    sub_mode_request = SMD_TEST_SELECT_INIT;
    mode_main();
    EXPECT_EQ(heap_layout_id, 0);
    EXPECT_EQ(rel_stack_depth, 1);
    EXPECT_EQ(mode.module_slot.prolog, module_entry("testmode")->prolog);
    // The count stays at 2, so the old module's hook was dropped before the changing tick could
    // call it.
    EXPECT_EQ(frame_hook_calls, 2);

    main_mode_request = MD_ADV;
    sub_mode_request = SMD_ADV_LOGO_INIT;
    mode_main();
    EXPECT_EQ(rel_stack_depth, 0);
    EXPECT_EQ(mode.module_slot.prolog, nullptr);
    EXPECT_FALSE(mode.flag & M_MODE_MODULE);
    EXPECT_EQ(rel_frame_hook, nullptr);
    // Only the last tick is recorded, as the ticks before it ran the MD_GAME and MD_TEST handlers,
    // which do not write to `calls`.
    const std::vector<std::string> expect = {"MD_ADV 3"};
    EXPECT_EQ(calls, expect);
}

TEST_F(Modes, TurnsSaveAndRestoreEachPlayersFloor) {
    pool_init_all();
    u8* states = pool_table[POOL_PLAYER].status;
    // Slot 0 is empty and players 1 to 3 are present. player_info_init_all leaves the first of
    // them at 2 and sets the others to 4, waiting for their turn.
    const u8 start[4] = {0, 2, 2, 2};
    std::memcpy(states, start, 4);
    info = {};
    info.floor = 1;
    player_info_init_all();
    EXPECT_EQ(mode.current_player, 1);
    EXPECT_TRUE(mode.flag & M_MODE_TURNS);
    const u8 waiting[4] = {0, 2, 4, 4};
    EXPECT_EQ(std::memcmp(states, waiting, 4), 0);

    // Player 1 reaches floor 3; player 2's turn starts on its own floor 1.
    info.floor = 3;
    mode.flag |= 0x8;
    // Stores the floor and the 0x8 flag for the player whose turn ends, then loads those of the
    // next one: player 2 gets floor 1 and a clear flag, not the 3 and the set flag of player 1.
    player_info_save();
    EXPECT_EQ(mode.current_player, 2);
    EXPECT_EQ(info.floor, 1);
    EXPECT_FALSE(mode.flag & 0x8);
    info.floor = 5;
    player_info_save();
    EXPECT_EQ(mode.current_player, 3);
    // After player 3 the turn wraps past the empty slot 0 to player 1, whose floor 3 and flag 0x8
    // come back although floor 5 was saved for player 2 in between.
    player_info_save();
    EXPECT_EQ(mode.current_player, 1);
    EXPECT_EQ(info.floor, 3);
    EXPECT_TRUE(mode.flag & 0x8);
    const u8 after[4] = {0, 2, 4, 4};
    EXPECT_EQ(std::memcmp(states, after, 4), 0);

    // The last player left plays on.
    states[2] = states[3] = 0;
    player_info_save();
    EXPECT_EQ(mode.current_player, 1);
    EXPECT_EQ(states[1], PLAYER_TURN);
}

// The hook takes no argument, so the row's answer reaches it through this global.
s32 story_answer;
s32 story_next() {
    return story_answer;
}

TEST_F(Modes, NextStageByGameKind) {
    struct row {
        const char* what;
        s32 kind;
        u32 flag;
        s16 stage;
        mode_next_stage_fn hook;
        s32 answer;
        s32 expect;
    };
    // Flag 0x1 selects info.next_stage_id, here 77, but practice ignores it and repeats its stage.
    // Without the flag the number goes up by one, 120 to 121, and 999 has no successor, which
    // gives -1. In story mode the hook decides: answer 5 gives -1, while answer -1 keeps stage
    // 120.
    const row rows[] = {
        {"practice", GAME_KIND_PRACTICE, 0x1, 120, nullptr, 0, 120},
        {"course script", GAME_KIND_CHALLENGE, 0x1, 120, nullptr, 0, 77},
        {"next number", GAME_KIND_COMPETITION, 0, 120, nullptr, 0, 121},
        {"past the last", GAME_KIND_CHALLENGE, 0, 999, nullptr, 0, -1},
        {"story goes on", GAME_KIND_STORY, 0, 120, story_next, 5, -1},
        {"story stays", GAME_KIND_STORY, 0, 120, story_next, -1, 120},
    };
    for (const row& r : rows) {
        mode.game_kind = r.kind;
        mode.flag = r.flag;
        stage_id = r.stage;
        info.next_stage_id = 77;
        mode_story_next_stage_hook = r.hook;
        story_answer = r.answer;
        EXPECT_EQ(next_stage_id(), r.expect) << r.what;
    }
    // reset() does not clear this hook, so it is taken out here, or it would stay installed for
    // later tests.
    mode_story_next_stage_hook = nullptr;
}

} // namespace
