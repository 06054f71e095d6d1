// The selection mode's resident part: the module of the sub-mode is loaded,
// linked and run, kept while the mode stays and unlinked when it changes,
// with the connected pads handed to players nobody assigned.
#include "core/debug/debug_mode.h"
#include "core/disc/GCDVDEmu.h"
#include "core/disc/file.h"
#include "core/memory/alloc.h"
#include "core/memory/ar.h"
#include "core/mode/event.h"
#include "core/mode/mode.h"
#include "core/module/overlay.h"
#include "core/os/os.h"
#include "core/pad/pad.h"
#include "frontend/sel_mode.h"
#include "frontend/settings.h"
#include "game/mode_main.h"
#include "render/capture.h"

#include "support/test_disc.h"
#include "support/test_modules.h"
#include "support/test_support.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

s32 adv_ticks;
s32 module_ticks;

class SelMode : public testing::Test {
  protected:
    void SetUp() override {
        std::memcpy(saved_handlers, main_mode_handler_table, sizeof saved_handlers);
        main_mode_handler_table[MD_ADV] = [] { ++adv_ticks; };
        mode = {};
        mode_init();
        sub_mode_dest = nullptr;
        dip_switch = 0;
        debug_flags = 0;
        screen_capture_request = CAPTURE_IDLE;
        std::memset(pad_records, 0, sizeof pad_records);
        OSInit();
        AramEmuInit();
        system_heap_init();
        MainHeap = OSCreateHeap(OSGetArenaLo(), OSGetArenaHi());
        OSSetArenaLo(OSGetArenaHi());
        heap_region_a_init();
        heap_layout_setup();
        InitOverlayBase();
        for (const char* name : {"sel_ngc", "sel_stg", "testmode"})
            test_support::write_module_file(dir_.path(), name);
        adv_ticks = module_ticks = 0;
    }
    void TearDown() override {
        std::memcpy(main_mode_handler_table, saved_handlers, sizeof saved_handlers);
        rel_dest_all();
        rel_stack_depth = 0;
        rel_frame_hook = nullptr;
        sub_mode_dest = nullptr;
        mode.module_slot = {};
        sel_module_slot = {};
        OSFreeArena();
    }
    static void go(s32 md, s32 smd) {
        main_mode_request = md;
        sub_mode_request = smd;
        mode_main();
    }
    test_support::temp_dir dir_;
    mode_handler_fn saved_handlers[MD_COUNT];
};

TEST_F(SelMode, TheModuleIsLinkedRunKeptAndUnlinked) {
    test_support::mounted_disc disc(dir_.path());
    // The menu asks the disc for the stage behind it (this one has none).
    aram_file_area_init();
    DVDEmuInit();
    for (s32 a = 0; a < PAD_COUNT; ++a)
        player_pad_map[a] = -1;
    // Pads 1 and 3 are plugged in.
    for (s32 p = 0; p < PAD_COUNT; ++p)
        pad_records[p].current.err = p == 0 || p == 2 ? PAD_ERR_NONE : PAD_ERR_NO_PAD;

    // The init stops every event (the menu then starts its own sprites and
    // sounds).
    event_init(EVENT_MOUSE);
    go(MD_SEL, SMD_SEL_NGC_INIT);
    EXPECT_EQ(event_get_state(EVENT_MOUSE), STAT_NULL);
    EXPECT_EQ(heap_layout_id, 11);
    ASSERT_EQ(rel_stack_depth, 1);
    EXPECT_EQ(rel_stack[0], &sel_module_slot);
    EXPECT_EQ(sel_module_slot.prolog, module_entry("sel_ngc")->prolog);
    ASSERT_NE(sel_main_hook, nullptr);
    EXPECT_EQ(sub_mode_request, SMD_SEL_NGC_MAIN); // the stand-in menu moves on

    // Its main step runs the module's hook every tick.
    sel_set_hooks([] { ++module_ticks; }, nullptr, nullptr, nullptr);
    mode_main();
    mode_main();
    EXPECT_EQ(sub_mode, SMD_SEL_NGC_MAIN);
    EXPECT_EQ(module_ticks, 2);

    // A change inside the selection mode keeps the module and its hooks.
    go(MD_SEL, SMD_SEL_DMY2);
    EXPECT_EQ(rel_stack_depth, 1);
    ASSERT_NE(sel_main_hook, nullptr);
    EXPECT_EQ(heap_layout_id, 11);

    // Leaving it unlinks the module, clears the hooks, returns the heaps and
    // gives the plugged-in pads to players 1 and 2.
    go(MD_ADV, SMD_ADV_LOGO_INIT);
    EXPECT_EQ(rel_stack_depth, 0);
    EXPECT_EQ(sel_main_hook, nullptr);
    EXPECT_EQ(sel_draw_hook_fn, nullptr);
    EXPECT_EQ(heap_layout_id, 0);
    EXPECT_EQ(player_pad_map[0], 0);
    EXPECT_EQ(player_pad_map[1], 2);
    EXPECT_EQ(player_pad_map[2], -1);
    EXPECT_EQ(adv_ticks, 1);
}

TEST_F(SelMode, AssignedPadsStayAndTheStageMenuUsesItsOwnHeaps) {
    test_support::mounted_disc disc(dir_.path());
    const s32 chosen[PAD_COUNT] = {3, -1, -1, -1};
    std::memcpy(player_pad_map, chosen, sizeof chosen);
    go(MD_SEL, SMD_SEL_STAGE_INIT);
    EXPECT_EQ(heap_layout_id, 17);
    EXPECT_EQ(sel_module_slot.prolog, module_entry("sel_stg")->prolog);
    go(MD_ADV, SMD_ADV_LOGO_INIT);
    EXPECT_EQ(std::memcmp(player_pad_map, chosen, sizeof chosen), 0);
}

TEST_F(SelMode, TheMenuHandsOverToTheTestModeAndGamesComeBackToIt) {
    test_support::mounted_disc disc(dir_.path());
    go(MD_SEL, SMD_SEL_NGC_INIT);
    go(MD_SEL, SMD_SEL_NGC_DEST);
    EXPECT_EQ(main_mode_request, MD_TEST);
    EXPECT_EQ(sub_mode_request, SMD_TEST_SELECT_INIT);
    mode_main();
    EXPECT_EQ(main_mode, MD_TEST);
    ASSERT_EQ(rel_stack_depth, 1);
    EXPECT_EQ(rel_stack[0], &mode.module_slot); // only the test mode's module

    sel_exit(-1);
    EXPECT_EQ(main_mode_request, MD_SEL);
    EXPECT_EQ(sub_mode_request, SMD_SEL_NGC_REINIT);
    mode_main();
    ASSERT_EQ(rel_stack_depth, 1);
    EXPECT_EQ(rel_stack[0], &sel_module_slot);
    EXPECT_EQ(sub_mode_request, SMD_SEL_NGC_MAIN);
}

TEST_F(SelMode, StageIndicesOfTheMenus) {
    test_support::mounted_disc disc(dir_.path());
    aram_file_area_init();
    DVDEmuInit();
    sel_stage_id = -1;
    sel_load_stage(0, 1); // nothing loaded yet to repeat
    EXPECT_EQ(sel_stage_id, -1);
    struct row {
        s8 index;
        u8 how;
        s16 stage;
    };
    for (const row& r : {row{-2, 2, 201}, row{-1, 2, 3}, row{5, 1, 3}, row{0, 2, 131},
                         row{11, 2, 353}, row{12, 2, 353}, row{-3, 2, 353}}) {
        sel_load_stage(r.index, r.how);
        EXPECT_EQ(sel_stage_id, r.stage) << int(r.index) << " " << int(r.how);
    }
    sel_words_reset();
    EXPECT_EQ(sel_module_words[0], 0u);
    EXPECT_EQ(sel_module_words[1], 1u);
}

} // namespace
