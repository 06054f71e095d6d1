// The debug menu from the first pad: L + START opens the root page only with
// the debug switch on, the cross key walks its items, A goes to a page, and
// the windows drawn with the demo disc's debug font match a golden; the
// replay save refuses empty slots and needs a folder.
#include "bitmaps/bitmap_groups.h"
#include "core/debug/debug_text.h"
#include "core/pad/pad.h"
#include "game/debug_menu.h"
#include "render/debug_screen.h"
#include "render/twod_fixture.h"
#include "support/golden_check.h"

#include <cstring>
#include <string>

namespace {

class DebugMenuTest : public TwoDTest {
  protected:
    void SetUp() override {
        TwoDTest::SetUp();
        saved_ = bitmap_pass_clients;
        bitmap_pass_clients.debug_screen_draw = [](const tpl_set*) { debug_window_draw(); };
        boot(bitmap_group_pack_files());
        debug_window_list_count = 0;
        debug_window_init();
        dip_switch = DIP_DEBUG | DIP_DISP;
        debug_screen_enable = 1;
        main_mode = MD_ADV;
        sub_mode = SMD_ADV_TITLE_MAIN;
    }
    void TearDown() override {
        bitmap_pass_clients = saved_;
        debug_window_list_count = 0;
        debug_window_init();
        release();
        TwoDTest::TearDown();
    }
    // One frame of the menu with these buttons held (and pressed / repeated
    // where they were not held the frame before).
    void hold(u16 buttons) {
        pad_record& p = pad_records[0];
        const u16 before = p.current.button;
        p.current.button = buttons;
        p.pressed.button = u16(buttons & ~before);
        p.repeat.button = p.pressed.button;
        debug_menu_main();
    }
    void release() {
        std::memset(&pad_records[0], 0, sizeof pad_records[0]);
        std::memset(&pad_dirs[0], 0, sizeof pad_dirs[0]);
    }
    void tap(u16 button) {
        hold(button);
        hold(0);
    }
    bitmap_pass_client saved_;
};

TEST_F(DebugMenuTest, LAndStartOpenTheRootPageOnlyWithTheDebugSwitch) {
    dip_switch = DIP_DISP;
    hold(PAD_BTN_L | PAD_BTN_START);
    EXPECT_FALSE(debug_menu_active);
    hold(0);
    dip_switch = DIP_DEBUG | DIP_DISP;
    hold(PAD_BTN_L | PAD_BTN_START);
    ASSERT_TRUE(debug_menu_active);
    EXPECT_EQ(debug_window_current()->items, debug_menu_root.items);
    EXPECT_EQ(window_find_by_name("Main Menu"), 0);
    // L + Y closes it again.
    hold(0);
    hold(PAD_BTN_L | PAD_BTN_Y);
    EXPECT_FALSE(debug_menu_active);
}

TEST_F(DebugMenuTest, TheCrossKeyWalksTheRootPageAndAGoesToThePage) {
    hold(PAD_BTN_L | PAD_BTN_START);
    hold(0);
    tap(PAD_BTN_DOWN);
    tap(PAD_BTN_DOWN); // "Event"
    tap(PAD_BTN_A);
    const debug_window* w = debug_window_current();
    ASSERT_NE(w, nullptr);
    EXPECT_STREQ(w->items[0].label, "Event");
    // The page lists the events with their states by name.
    hold(0);
    const debug_text_layer& l = debug_text_layers[2];
    const std::string row(reinterpret_cast<const char*>(&l.text[(w->y + 2) * DEBUG_TEXT_COLUMNS]),
                          DEBUG_TEXT_COLUMNS);
    EXPECT_NE(row.find("STAGE"), std::string::npos) << row;
    EXPECT_NE(row.find("STAT_"), std::string::npos) << row;
}

TEST_F(DebugMenuTest, RootAndDipSwitchPagesMatchTheirGolden) {
    hold(PAD_BTN_L | PAD_BTN_START);
    hold(0);
    tap(PAD_BTN_A); // "Dip Switch" becomes the window's page
    hold(PAD_BTN_L | PAD_BTN_START);
    hold(0);
    tap(PAD_BTN_DOWN);
    const gs_image img = frame_2d([this] { hold(0); });
    std::vector<u8> pixels(640 * 448 * 4);
    for (u32 y = 0; y < 448; ++y) {
        std::memcpy(&pixels[y * 640 * 4], &img.rgba[y * 640 * 4], 640 * 4);
        for (u32 x = 0; x < 640; ++x)
            pixels[(y * 640 + x) * 4 + 3] = 255;
    }
    test_support::check_golden_png(pixels, 640, 448, "tests/game", "debug_menu_pages");
}

TEST_F(DebugMenuTest, ReplaySaveRefusesAnEmptySlot) {
    char message[256] = {};
    debug_replay_set_folder(dir_.path().string().c_str());
    debug_replay_save_menu(3, message);
    EXPECT_STREQ(message, "Empty data!");
    debug_replay_save(message);
    EXPECT_STREQ(message, "Empty data!");
    debug_replay_set_folder("");
}

} // namespace
