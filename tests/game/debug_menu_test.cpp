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
    static debug_text_layer layers[DEBUG_TEXT_LAYERS];
    const gs_image img = frame_2d([this] {
        hold(0);
        std::memcpy(layers, debug_text_layers, sizeof layers);
    });
    std::vector<u8> pixels(640 * 448 * 4);
    for (u32 y = 0; y < 448; ++y) {
        std::memcpy(&pixels[y * 640 * 4], &img.rgba[y * 640 * 4], 640 * 4);
        for (u32 x = 0; x < 640; ++x)
            pixels[(y * 640 + x) * 4 + 3] = 255;
    }
    // The debug font draws cell by cell: every lit pixel lies in a 12-pixel
    // cell (or its neighbour, for a window still gliding into place) that
    // holds a character in one of the text layers, and the cells of both
    // pages' letters are lit.
    const auto holds_char = [](s32 column, s32 row) {
        if (column < 0 || row < 0 || column >= DEBUG_TEXT_COLUMNS || row >= DEBUG_TEXT_ROWS)
            return false;
        for (const debug_text_layer& l : layers) {
            const u8 code = l.text[row * DEBUG_TEXT_COLUMNS + column];
            if (code != ' ' && code != 0) return true;
        }
        return false;
    };
    u32 stray = 0, lit_cells = 0, letter_cells = 0;
    for (s32 row = 0; row < DEBUG_TEXT_ROWS; ++row)
        for (s32 column = 0; column < DEBUG_TEXT_COLUMNS; ++column) {
            bool near_char = false;
            for (s32 dr = -1; dr <= 1; ++dr)
                for (s32 dc = -1; dc <= 1; ++dc)
                    near_char |= holds_char(column + dc, row + dr);
            bool lit = false;
            for (s32 y = row * DEBUG_FONT_CELL; y < (row + 1) * DEBUG_FONT_CELL; ++y)
                for (s32 x = column * DEBUG_FONT_CELL; x < (column + 1) * DEBUG_FONT_CELL; ++x)
                    lit |= rgb(img, u32(x), u32(y)) != 0;
            stray += lit && !near_char;
            letter_cells += holds_char(column, row);
            lit_cells += lit && holds_char(column, row);
        }
    EXPECT_EQ(stray, 0u);
    EXPECT_GT(letter_cells, 100u);
    EXPECT_GT(lit_cells, letter_cells * 9 / 10);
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
