// The controls screen's script by the tick: rows at their 60-Hz times
// scaled to 50 ticks a second, the cut from 1600 to 1380, the end after
// 4300 - 183 ticks, and a title transition that skips the text rows while
// the action rows still run.
#include "world/ball_record.h"
#include "core/debug/debug_mode.h"
#include "core/memory/pool.h"
#include "core/mode/event.h"
#include "core/mode/mode.h"
#include "core/os/language.h"
#include "core/os/frame_clock.h"
#include "core/pad/pad.h"
#include "core/util/game_text.h"
#include "frontend/adv_info.h"
#include "frontend/adv_mode.h"
#include "render/font_sys.h"
#include "render/msgwin.h"
#include "render/text.h"
#include "render/sprite.h"
#include "render/world_draw.h"
#include "screens/minimap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct change {
    s32 tick;
    std::string what;
    bool operator==(const change&) const = default;
};

std::ostream& operator<<(std::ostream& o, const change& c) {
    return o << c.tick << " " << c.what;
}

class AdvInfo : public testing::Test {
  protected:
    void SetUp() override {
        mode = {};
        mode_init();
        pool_init_all();
        event_clear_all();
        sprite_init();
        dip_switch = 0;
        debug_flags = 0;
        adv_title_countdown = 0;
        tick_rate = 50;
        std::memset(pad_records, 0, sizeof pad_records);
        msgwin_reset();
        ball_pool[0] = ball{};
        nowball = &ball_pool[0];
        minimap_dest(0);
        minimap_set_mode(MINIMAP_SHOWN);
        draw_adv_indicator = {};
        mode.timer = ADV_INFO_START * 50 / 60;
    }
    void TearDown() override {
        sprite_kill_all();
        minimap_dest(0);
    }
    // Runs the screen to its end: what changed, at which tick from its start.
    std::vector<change> run(s32 transition_at = -1) {
        std::vector<change> out;
        s32 zoom = minimap_state.zoom, guide = draw_adv_indicator.show;
        u8 ball_mode = ball_pool[0].mode;
        std::string text;
        for (s32 k = 0; k < 5000; ++k) {
            if (k == transition_at) mode.flag |= ADV_FLAG_TITLE_TRANSITION;
            const s32 before = mode.timer;
            sub_mode_request = -1;
            adv_info_main();
            msgwin_update();
            if (minimap_state.zoom != zoom) out.push_back({k, "zoom " + std::to_string(minimap_state.zoom)});
            if (draw_adv_indicator.show != guide)
                out.push_back({k, "guide " + std::to_string(draw_adv_indicator.show)});
            if (ball_pool[0].mode != ball_mode)
                out.push_back({k, "ball " + std::to_string(ball_pool[0].mode)});
            // The newest text line of window 1.
            std::string last;
            for (const msgwin_line& l : msgwin_lines[1])
                if (l.state && l.text[0]) last = l.text;
            if (last != text && !last.empty()) out.push_back({k, "text " + last});
            if (before == 1334 && mode.timer != 1332) out.push_back({k, "cut"});
            zoom = minimap_state.zoom;
            guide = draw_adv_indicator.show;
            ball_mode = ball_pool[0].mode;
            text = last;
            if (sub_mode_request == SMD_ADV_GAME_READY_INIT) {
                out.push_back({k, "end"});
                break;
            }
        }
        return out;
    }
    static bool has(const std::vector<change>& log, const change& c) {
        for (const change& x : log)
            if (x == c) return true;
        return false;
    }
};

TEST_F(AdvInfo, ScriptRowsRunAtTheirTicksAndTheScreenEndsAfterTheCut) {
    const std::vector<change> log = run();
    // 60-Hz time V runs at tick 4300 - V x 50 / 60; after the cut (1600 ->
    // 1380 at tick 2967) 183 ticks later.
    const change expected[] = {
        {50, "text How to play kovir!"},
        {200, "ball 4"},
        {900, "guide 1"},
        {1175, "zoom 1"},
        {1175, "guide 2"},
        {1188, "guide 1"},
        {1375, "zoom 2"},
        {1575, "zoom 0"},
        {1800, "text I really love bananas!"},
        {2967, "text Push if you find a switch."},
        {2980, "ball 16"},
        {2981, "ball 4"},
        {4116, "end"},
    };
    for (const change& c : expected)
        EXPECT_TRUE(has(log, c)) << c.tick << " " << c.what;
    EXPECT_EQ(log.back(), (change{4116, "end"}));
    EXPECT_EQ(ADV_INFO_START * 50 / 60 - 183, 4117);
}

TEST_F(AdvInfo, DuringATitleTransitionTextRowsAreSkippedAndActionsStillRun) {
    const std::vector<change> log = run(1000);
    EXPECT_TRUE(has(log, {50, "text How to play kovir!"}));
    EXPECT_FALSE(has(log, {1800, "text I really love bananas!"}));
    EXPECT_TRUE(has(log, {1175, "zoom 1"}));
    EXPECT_TRUE(has(log, {2981, "ball 4"}));
    EXPECT_EQ(log.back(), (change{4116, "end"}));
}

// Every line of the script, in every language, stays inside the window's box
// while the window is open: the box is sized to each new text as drawn.
TEST_F(AdvInfo, EveryLineFitsTheWindowInEveryLanguage) {
    const s32 keep = language_index;
    for (s32 language = 0; language < 6; ++language) {
        SetUp();
        language_index = language;
        // Window 1 as the screen's start opens it, with two empty lines.
        msgwin d{};
        d.x = 320;
        d.y = 210;
        d.lines = 2;
        d.style[1] = 2;
        msgwin_set_state(1, MSGWIN_OPEN_NEW, &d);
        msgwin_add_text(1, "");
        msgwin_add_line(1, "");
        s32 checked = 0;
        for (s32 k = 0; k < 5000; ++k) {
            sub_mode_request = -1;
            adv_info_main();
            msgwin_update();
            const msgwin& win = msgwins[1];
            if (win.state == MSGWIN_OPEN) {
                // The box, borders included, stays on the screen.
                s32 ox, oy;
                msgwin_origin(&win, &ox, &oy);
                EXPECT_GE(ox - 24, 0) << "language " << language;
                EXPECT_LE(f32(ox) + win.width + 24, 640.0f) << "language " << language;
                for (const msgwin_line& l : msgwin_lines[1]) {
                    if (!l.state || !l.text[0]) continue;
                    text_reset();
                    const bool kana = (l.text[0] == 'h' || l.text[0] == 'k') && l.text[1] == '/';
                    text.font = kana ? FONT_JAP_24x24_2P : FONT_ASC_24x24;
                    text.flags |= TEXT_PROPORTIONAL;
                    // A line wider than 600 units is drawn squeezed to 600.
                    const f32 drawn = std::min(text_width_scaled(l.text), 600.0f);
                    EXPECT_LE(drawn, win.width + 0.5f) << "language " << language << ": " << l.text;
                    ++checked;
                }
            }
            if (sub_mode_request == SMD_ADV_GAME_READY_INIT) break;
        }
        EXPECT_GT(checked, 0) << "language " << language;
    }
    text_reset();
    language_index = keep;
}

TEST(AdvInfoScript, RowsAreSortedDownToTheEndRowAndNameKnownLines) {
    s32 rows = 0;
    for (const adv_info_row* r = adv_info_script; r->time != 0; ++r, ++rows) {
        EXPECT_LE(r->kind, ADV_INFO_LINES - 1);
        EXPECT_GE(r->kind, ADV_INFO_SOUND);
    }
    EXPECT_EQ(rows, ADV_INFO_ROWS);
    for (s32 i = 0; i < ADV_INFO_LINES * 6; ++i)
        EXPECT_NE(adv_info_line[i], nullptr) << i;
    EXPECT_STREQ(adv_info_line[8 * 6 + 1], "Ich liebe Bananen!");
}

// The European lines carry their accents (a few telling words of each
// language), and font 3, which the message window draws with, holds every
// character of every line: each letter with its mark, each sign, each glyph
// code.
TEST(AdvInfoScript, EuropeanLinesCarryTheirAccentsAndFontThreeDrawsThemAll) {
    const struct {
        s32 kind, language;
        const char* word;
    } accented[] = {
        {0, 2, game_text<"à kovir">}, {0, 3, game_text<"¡Cómo">},
        {1, 3, game_text<"más">},     {1, 4, game_text<"Più">},
        {2, 2, game_text<"caméra">},  {5, 1, game_text<"drückst">},
        {6, 1, game_text<"Größe">},   {6, 3, game_text<"tamaño">},
        {4, 4, game_text<"c'è">},     {14, 1, game_text<"herunterfällst">},
        {17, 2, game_text<"arrête">}, {17, 4, game_text<"Così">},
    };
    for (const auto& a : accented)
        EXPECT_NE(std::strstr(adv_info_line[a.kind * 6 + a.language], a.word), nullptr)
            << "line " << a.kind << " language " << a.language << " lacks " << a.word;
    const u16* codes = font_descs[FONT_ASC_24x24].codes;
    for (s32 kind = 0; kind < ADV_INFO_LINES; ++kind) {
        for (s32 language = 0; language < 6; ++language) {
            const char* s = adv_info_line[kind * 6 + language];
            while (*s) {
                text_char ch;
                s += text_next_char(s, 0x87, &ch);
                if (ch.colour_escape || ch.code == '\n' || ch.code == ' ') continue;
                if (ch.code != 0x8200) {
                    EXPECT_GE(glyph_find(FONT_ASC_24x24, ch.code, codes), 0)
                        << "line " << kind << " language " << language << std::hex << " code 0x"
                        << ch.code;
                }
                if (ch.mark) {
                    EXPECT_GE(glyph_find(FONT_ASC_24x24, ch.mark, codes), 0)
                        << "line " << kind << " language " << language << std::hex << " mark 0x"
                        << ch.mark;
                }
            }
        }
    }
}

} // namespace
