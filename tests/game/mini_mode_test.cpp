// The party-game launcher through the mode machine: its menu, the link and
// unlink of a party game with its hooks and heaps, the games that run whole
// in their prolog, and the faults of its tables.
#include "ball/ball.h"
#include "ball/camera.h"
#include "core/debug/debug_mode.h"
#include "core/memory/alloc.h"
#include "core/mode/event.h"
#include "core/mode/mode.h"
#include "core/module/overlay.h"
#include "core/os/os.h"
#include "core/pad/pad.h"
#include "frontend/mini_mode.h"
#include "game/mode_main.h"

#include "support/test_disc.h"
#include "support/test_modules.h"
#include "support/test_support.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

TEST(MiniMenu, CursorSkipsHeadingsAndWraps) {
    struct row {
        s32 from;
        bool down;
        s32 to;
    };
    // The cursor never rests on rows 7 and 14 either, so 6 leads to 8 and 13 to 15, and back
    // again; 16 to 17 is the plain single step.
    const row rows[] = {
        {18, true, 1},  // COMMEND down to BASEBALL: row 0 is a heading
        {1, false, 18}, // BASEBALL up to COMMEND
        {6, true, 8},   {8, false, 6}, {13, true, 15}, {15, false, 13}, {16, true, 17},
    };
    for (const row& r : rows)
        EXPECT_EQ(r.down ? mini_menu_next(r.from) : mini_menu_prev(r.from), r.to) << r.from;
}

TEST(MiniMenu, ConfirmRequestsTheRowsSubModeAndGameKind) {
    const struct {
        s32 row;
        s32 sub;
        s32 kind;
    } rows[] = {{13, SMD_MINI_RACE2_INIT, GAME_KIND_RACE}, {15, SMD_MINI_S_ROLL_INIT, 11},
                {16, SMD_MINI_ENDING_INIT, -1},           {17, SMD_MINI_RANKING_INIT, -1},
                {18, SMD_MINI_COMMEND_INIT, -1},          {1, SMD_MINI_BASEBALL_INIT, GAME_KIND_BASEBALL}};
    // mode.game_kind is not reset between rows, so each kind has to be written by the confirm
    // itself: row 16 must replace the 11 left by row 15 with -1.
    for (const auto& r : rows) {
        std::memset(pad_records, 0, sizeof pad_records);
        debug_flags = 0;
        mini_menu_cursor = s16(r.row);
        pad_records[0].pressed.button = PAD_BTN_A;
        mini_select_main();
        EXPECT_EQ(sub_mode_request, r.sub) << r.row;
        EXPECT_EQ(mode.game_kind, r.kind) << r.row;
    }
    // Held down with trigger R steps every tick.
    std::memset(pad_records, 0, sizeof pad_records);
    // Only `current` is set, so no fresh press can account for the movement; two ticks take the
    // cursor from row 1 to row 3.
    mini_menu_cursor = 1;
    pad_records[0].current.button = PAD_BTN_DOWN;
    pad_dirs[0].current = PAD_DIR_TRIGGER_R;
    mini_select_main();
    mini_select_main();
    EXPECT_EQ(mini_menu_cursor, 3);
    std::memset(pad_dirs, 0, sizeof pad_dirs);
    std::memset(pad_records, 0, sizeof pad_records);
    // The last confirmed row left its request pending, and no tick here takes it.
    sub_mode_request = SMD_REQUEST_NONE;
}

TEST(MiniTables, FaultsOfTheTablesStopNamingTheirRow) {
    // EXPECT_EXIT runs its statement in a child process, so the link flag and the sub-mode set for
    // it stay set in this process and are put back by hand.
    mini_linked = 1;
    EXPECT_EXIT(mini_rel_init(), testing::ExitedWithCode(1), "multiple relocation");
    mini_linked = 0;
    const s32 saved = sub_mode;
    // The sub-mode picks the table row that mini_rel_init reads, so writing it directly is enough
    // to reach a faulty row without a tick.
    sub_mode = SMD_MINI_REL_SAMPLE_INIT;
    EXPECT_EXIT(mini_rel_init(), testing::ExitedWithCode(1), "rel_sam has no entry points");
    sub_mode = SMD_MINI_FORCE_EXIT_INIT;
    EXPECT_EXIT(mini_rel_init(), testing::ExitedWithCode(1), "SMD_MINI_FORCE_EXIT_INIT");
    sub_mode = saved;
}

// The mode machine with heaps and a disc that holds the party games' files.
class Launcher : public testing::Test {
  protected:
    void SetUp() override {
        mode = {};
        mode_init();
        sub_mode_dest = nullptr;
        dip_switch = 0;
        debug_flags = 0;
        std::memset(pad_records, 0, sizeof pad_records);
        OSInit();
        system_heap_init();
        // The main heap takes the whole arena. Raising the low end to the high end afterwards
        // leaves no arena memory that could be handed out a second time.
        MainHeap = OSCreateHeap(OSGetArenaLo(), OSGetArenaHi());
        OSSetArenaLo(OSGetArenaHi());
        heap_region_a_init();
        heap_layout_setup();
        // No disc and no sound system here: the layout changes move no sound
        // groups.
        saved_clients_ = heap_layout_clients;
        heap_layout_clients.sound_groups_unload = nullptr;
        heap_layout_clients.sound_groups_reload = nullptr;
        InitOverlayBase();
        for (const char* name : {"race2", "fight2", "baseball"})
            test_support::write_module_file(dir_.path(), name);
    }
    void TearDown() override {
        // A test that stops halfway may leave a game linked, and mini_rel_init exits with
        // "multiple relocation" when mini_linked is still set, so the link state is cleared here
        // whatever the test did.
        rel_stack_depth = 0;
        mini_linked = 0;
        mini_module_slot = {};
        mini_rel_set_hooks(nullptr, nullptr, nullptr, nullptr, nullptr);
        sub_mode_dest = nullptr;
        heap_layout_clients = saved_clients_;
        OSFreeArena();
    }
    // Makes the main and sub-mode requests together and runs the one tick that takes them, so the
    // sub-mode's INIT has already run on return.
    static void enter(s32 sub, s32 kind) {
        main_mode_request = MD_MINI;
        sub_mode_request = sub;
        mode.game_kind = kind;
        mode_main();
    }
    test_support::temp_dir dir_;
    heap_layout_client saved_clients_{};
};

// Only the addresses of these two matter: they are non-null values that leaving the game has to
// clear.
void some_camera_hook(camera*, ball*) {}
void some_ball_hook(ball*) {}

TEST_F(Launcher, APartyGameKeepsItsModuleWhileInsideAndClearsEveryHookOnLeaving) {
    // A game still on the party shell: the race's stand-in reads the disc.
    test_support::mounted_disc disc(dir_.path());
    enter(SMD_MINI_FIGHT2_INIT, GAME_KIND_FIGHT);
    EXPECT_EQ(mini_linked, 1);
    EXPECT_EQ(rel_stack_depth, 1);
    EXPECT_EQ(heap_layout_id, 1);
    mode_main(); // its MAIN, which the module asked for
    EXPECT_EQ(sub_mode, SMD_MINI_FIGHT2_MAIN);
    EXPECT_EQ(rel_stack_depth, 1);
    ball_mode_module_hook = some_ball_hook;
    camera_mode_module_hook = some_camera_hook;
    // Only the sub-mode is requested and the main mode stays MD_MINI, so the way back to the party
    // menu has to unlink the module by itself.
    sub_mode_request = SMD_MINI_SELECT_INIT;
    mode_main();
    EXPECT_EQ(mini_linked, 0);
    EXPECT_EQ(rel_stack_depth, 0);
    EXPECT_EQ(heap_layout_id, 0);
    EXPECT_EQ(mini_main_hook, nullptr);
    EXPECT_EQ(mini_draw_hook, nullptr);
    EXPECT_EQ(mini_draw2d_hook, nullptr);
    EXPECT_EQ(ball_mode_module_hook, nullptr);
    EXPECT_EQ(camera_mode_module_hook, nullptr);
}

TEST_F(Launcher, ZHeldAsBaseballEndsLeadsToTheLogos) {
    test_support::mounted_disc disc(dir_.path());
    for (bool z : {false, true}) {
        pad_records[0].current.button = z ? PAD_BTN_Z : 0;
        // One tick is enough for the whole game, as it runs in its prolog: link and unlink are
        // both over when enter returns, and the heaps are back at layout 0.
        enter(SMD_MINI_BASEBALL_INIT, GAME_KIND_BASEBALL);
        EXPECT_EQ(mini_linked, 0) << z;
        EXPECT_EQ(rel_stack_depth, 0) << z;
        EXPECT_EQ(heap_layout_id, 0) << z;
        EXPECT_EQ(mini_main_hook, nullptr) << z;
        // Without Z only a sub-mode is requested, since the party menu lies in the same main mode;
        // with Z the main mode has to change as well.
        EXPECT_EQ(main_mode_request, z ? MD_ADV : MD_REQUEST_NONE) << z;
        EXPECT_EQ(sub_mode_request, z ? SMD_ADV_LOGO_INIT : SMD_MINI_SELECT_INIT) << z;
        // The requests made during that tick are still pending, as no further tick has run to take
        // them.
        main_mode_request = MD_REQUEST_NONE;
        sub_mode_request = SMD_REQUEST_NONE;
    }
}

} // namespace
