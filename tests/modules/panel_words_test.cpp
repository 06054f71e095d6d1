// The words of the options' screens, the course-cleared screen and the
// Ultimate results panel in the six languages stay inside their panel:
// every line the text engine draws, at the width it measures, within the
// panel's inner edges, and the lines that share a row clear of each other.
#include "core/pad/pad.h"
#include "core/pad/pad_emu.h"
#include "frontend/otakara.h"
#include "modules/maingame/maingame.h"
#include "modules/option/option_menu.h"
#include "modules/option/option_point.h"
#include "platform/host/host_input.h"
#include "platform/host/host_keyboard.h"
#include "render/text.h"
#include "screens/screen_picture.h"
#include "screens/ultimate_result.h"
#include "stage/course.h"
#include "stage/play_stats.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

struct drawn_line {
    f32 left, top, width;
    std::string text;
};
std::vector<drawn_line> drawn;

void note_line(f32 left, f32 top, f32 width, const char* line) {
    const char* end = line;
    while (*end && *end != '\n')
        ++end;
    drawn.push_back({left, top, width, std::string(line, end)});
}

void open_chart(bool gamepad) {
    sprite_kill_all();
    option_menu = {};
    option_pad_menu_init();
    if (!gamepad) return;
    pad_merged_dirs.pressed = PAD_DIR_RIGHT;
    option_pad_menu_main();
    pad_merged_dirs.pressed = 0;
}

// The names a chart's control gives, split at " / ".
std::vector<std::string> names_in(const std::string& control) {
    std::vector<std::string> out;
    for (size_t at = 0;;) {
        const size_t bar = control.find(" / ", at);
        out.push_back(control.substr(at, bar == std::string::npos ? bar : bar - at));
        if (bar == std::string::npos) return out;
        at = bar + 3;
    }
}

// The options' panel: 560 wide about x 320; its frame takes the outer 24.
constexpr f32 PANEL_INNER_LEFT = 320.0f - 280.0f + 24.0f;
constexpr f32 PANEL_INNER_RIGHT = 320.0f + 280.0f - 24.0f;
// The Ultimate results panel: its picture from x 97 to 553 (228 either
// side of x 325), its words 12 inside that edge.
constexpr f32 ULTIMATE_INNER_LEFT = 325.0f - 228.0f + 12.0f;
constexpr f32 ULTIMATE_INNER_RIGHT = 325.0f + 228.0f - 12.0f;
// Lines on one row stand at least this far apart.
constexpr f32 ROW_GAP = 8.0f;
// The Ultimate panel's longest run stands between its two label lines:
// there lines whose tops are closer than a line's height (20) share a row.
constexpr f32 ULTIMATE_LINE_HEIGHT = 20.0f;

class PanelWords : public ScreenPictureTest {
  protected:
    void SetUp() override {
        ScreenPictureTest::SetUp();
        text_line_hook = note_line;
    }
    void TearDown() override {
        text_line_hook = nullptr;
        language_index = 0;
        ScreenPictureTest::TearDown();
    }
    // The lines of one frame of the sprites.
    std::vector<drawn_line> lines() {
        drawn.clear();
        picture();
        return drawn;
    }
    // Lines share a row when their tops are less than `row` apart (on
    // the same line when 0).
    static void inside(const std::vector<drawn_line>& ls, f32 left, f32 right, f32 row = 0.0f) {
        ASSERT_FALSE(ls.empty());
        for (const drawn_line& l : ls) {
            SCOPED_TRACE(l.text);
            EXPECT_GE(l.left, left - 0.5f);
            EXPECT_LE(l.left + l.width, right + 0.5f);
        }
        for (const drawn_line& a : ls)
            for (const drawn_line& b : ls)
                if (&a != &b && (a.top == b.top || std::abs(a.top - b.top) < row) && a.left < b.left && !a.text.empty() &&
                    !b.text.empty()) {
                    EXPECT_LE(a.left + a.width + ROW_GAP, b.left)
                        << "\"" << a.text << "\" runs into \"" << b.text << "\"";
                }
    }
};

TEST_F(PanelWords, EveryLineStaysInsideItsPanelInEveryLanguage) {
    const char* const names[] = {"English", "German", "French", "Spanish", "Italian", "Japanese"};
    const struct {
        const char* screen;
        void (*open)();
    } screens[] = {
        {"sound", [] { option_sound_init(); }},
        {"controllers", [] { option_pad_init(); }},
        {"vibration", [] { option_pad_vib_init(); }},
        {"autosave", [] { option_autosave_init(); }},
        {"screen layout", [] { option_separate_init(); }},
        {"keyboard chart", [] { open_chart(false); }},
        {"gamepad chart", [] { open_chart(true); }},
        {"sound test",
         [] {
             option_point = {};
             option_point.step = OPTION_POINT_JUKEBOX;
             option_point.playing = -1;
             option_point_sprite_create();
         }},
    };
    // The course-cleared screen: its rows on the whole screen, the points at
    // their most.
    otakara_points_add_n(99999 - otakara_points());
    for (s32 l = 0; l < 6; ++l) {
        SCOPED_TRACE(names[l]);
        language_index = l;
        for (const auto& sc : screens) {
            SCOPED_TRACE(sc.screen);
            sprite_kill_all();
            option_menu = {};
            sc.open();
            inside(lines(), PANEL_INNER_LEFT, PANEL_INNER_RIGHT);
        }
        SCOPED_TRACE("course cleared");
        maingame.earned = 1;
        maingame.earned_points = 99999;
        maingame_cleared_init();
        inside(lines(), 16.0f, 624.0f);
        sprite_kill_all();
        // The Ultimate results: every figure at its widest; then the
        // longest rating name ("Abyssinian Black and White Colobus", the
        // longest run alone scoring 60).
        SCOPED_TRACE("ultimate results");
        for (const bool widest : {true, false}) {
            SCOPED_TRACE(widest ? "the widest figures" : "the longest rating name");
            ultimate_record = {};
            play_stats = {};
            if (widest) {
                ultimate_record.score = 999999999;
                ultimate_record.elapsed = 99 * 216000 + 59 * 3600 + 59 * 60;
                ultimate_record.floors_total = 9999;
                ultimate_record.bananas = 99999;
                play_stats.continues = 999;
                play_stats.lost_balls = 9999;
                play_stats.longest_run = 999;
            } else {
                play_stats.longest_run = 70;
                ASSERT_EQ(ultimate_rating(), 32u);
            }
            ASSERT_NE(ultimate_result_sprite(), nullptr);
            inside(lines(), ULTIMATE_INNER_LEFT, ULTIMATE_INNER_RIGHT, ULTIMATE_LINE_HEIGHT);
            sprite_kill_all();
        }
    }
}

// The controls chart, in every language, on the keyboard and on a gamepad:
// each action's row names keys that do it, as the input's own tables take
// them to the pad and the pad to the game's buttons in that language. What
// the game reads for each action: the menus choose with A and go back with
// B, Start pauses, A changes the map's size in play, the stick tilts the
// floor and the second stick's up and down bring the View stage's camera
// nearer and farther.
TEST_F(PanelWords, TheControlsChartNamesTheKeysThatAct) {
    const struct {
        s32 action;
        u16 button; // the game's button, or 0 for a stick axis
        s32 axis;
    } acts[] = {
        {OPT_TEXT_CHART_TILT, 0, PAD_STICK_LX},     {OPT_TEXT_CHART_CHOOSE, PAD_BTN_A, -1},
        {OPT_TEXT_CHART_BACK, PAD_BTN_B, -1},       {OPT_TEXT_CHART_PAUSE, PAD_BTN_START, -1},
        {OPT_TEXT_CHART_ZOOM, 0, PAD_STICK_RY},     {OPT_TEXT_CHART_MAP, PAD_BTN_A, -1},
    };
    for (s32 l = 0; l < 6; ++l)
        for (bool gamepad : {false, true}) {
            SCOPED_TRACE(std::string(gamepad ? "gamepad" : "keyboard") + " language " +
                         std::to_string(l));
            language_index = l;
            open_chart(gamepad);
            const std::vector<drawn_line> ls = lines();
            for (const auto& act : acts) {
                const std::string action = option_text_in(act.action, l);
                SCOPED_TRACE(action);
                const drawn_line* label = nullptr;
                for (const drawn_line& d : ls)
                    if (d.text == action) label = &d;
                ASSERT_NE(label, nullptr) << "the row is missing";
                std::string control;
                for (const drawn_line& d : ls)
                    if (d.top == label->top && d.left > label->left) control = d.text;
                ASSERT_FALSE(control.empty());
                SCOPED_TRACE(control);
                if (act.button) {
                    for (const std::string& name : names_in(control)) {
                        const u16 console = gamepad ? host_gamepad_named_buttons(name.c_str())
                                                    : host_keyboard_named_buttons(name.c_str());
                        EXPECT_NE(console, 0) << "no such key: " << name;
                        EXPECT_TRUE(pad_game_buttons(console, l) & act.button) << name;
                    }
                    continue;
                }
                if (gamepad) {
                    EXPECT_EQ(control, option_text_in(act.axis == PAD_STICK_LX ? OPT_TEXT_LEFT_STICK
                                                                              : OPT_TEXT_RIGHT_STICK,
                                                      l));
                    continue;
                }
                std::vector<SDL_Scancode> keys;
                if (control == option_text_in(OPT_TEXT_ARROW_KEYS, l)) {
                    keys = {SDL_SCANCODE_LEFT, SDL_SCANCODE_RIGHT, SDL_SCANCODE_UP,
                            SDL_SCANCODE_DOWN};
                } else {
                    for (const std::string& name : names_in(control))
                        keys.push_back(SDL_GetScancodeFromName(name.c_str()));
                }
                for (SDL_Scancode k : keys) {
                    EXPECT_NE(k, SDL_SCANCODE_UNKNOWN) << "no such key";
                    if (k == SDL_SCANCODE_UNKNOWN) continue;
                    u8 held[SDL_NUM_SCANCODES] = {};
                    held[k] = 1;
                    pad_source_state pad = pad_source_idle();
                    host_keyboard_apply(held, SDL_NUM_SCANCODES, pad);
                    const s32 axes[2] = {act.axis, act.axis == PAD_STICK_LX ? PAD_STICK_LY : -1};
                    bool moved = false;
                    for (s32 a : axes)
                        moved = moved || (a >= 0 && pad.stick[a] != 128);
                    EXPECT_TRUE(moved) << SDL_GetScancodeName(k);
                }
            }
        }
}

} // namespace
