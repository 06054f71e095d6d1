// The roll after the story's ending: the credits lines of the dialog table
// of all scenes, from key "900" on in table order, rising over a black
// screen in font 3 to the roll's tune. The tune fades out over the last
// seconds of the climb, so that it falls silent as the last line leaves the
// top; after a moment of black and silence, the story's end is saved and
// the title comes.
#include "core/mode/mode.h"
#include "core/os/frame_clock.h"
#include "modules/maingame/maingame.h"
#include "render/screen_fade.h"
#include "render/text.h"
#include "scene/dialog_tbl.h"
#include "sound/sound_request.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr s32 ROLL_FADE_TICKS = 30;
// The roll's tune ("ROLL"), from the fade on; the title's takes over.
constexpr s32 MUSIC_ROLL = 50;
constexpr const char* CREDITS_FIRST_KEY = "900";
constexpr f32 CREDITS_SPEED = 40.0f; // screen units a second
constexpr f32 CREDITS_LINE = 32.0f;
constexpr f32 CREDITS_GLYPH = 24.0f;
// In front of the black fade, which stays over everything else.
constexpr f32 CREDITS_DEPTH = 0.1f;
// The tune's fade-out and the black after the last line, in seconds.
constexpr f32 MUSIC_FADE_SECONDS = 2.0f;
constexpr f32 BLACK_SECONDS = 0.5f;

struct roll_state {
    dialog_table* table;
    s32 first; // index of the first credits record, -1 none
    s32 lines;
    s32 ticks; // since the lines began to rise
    u8 fading; // the tune's fade-out is under way
    s32 black; // ticks of black since the last line left the top
    u8 over;   // the lines are gone: the story's end is being saved
};
roll_state roll;

void roll_free() {
    if (roll.table) dialog_tbl_free(roll.table);
    roll = {nullptr, -1, 0, 0, 0, 0, 0};
}

// The roll is over: what the story earned goes to the card, then the title.
void roll_over() {
    roll_free();
    roll.over = 1;
}

f32 roll_first_line_y() {
    return 480.0f - CREDITS_SPEED * f32(roll.ticks) / tick_rate_f;
}

// Where the bottom of the last line's glyphs stands; below 0 it has left.
f32 roll_last_bottom() {
    return roll_first_line_y() + CREDITS_LINE * f32(roll.lines - 1) + CREDITS_GLYPH;
}

s32 seconds_in_ticks(f32 seconds) {
    return s32(seconds * tick_rate_f + 0.5f);
}

} // namespace

void maingame_roll_draw() {
    if (!roll.table || roll.first < 0) return;
    text_reset();
    text.font = FONT_ASC_24x24;
    text.flags |= TEXT_PROPORTIONAL;
    text.colour = 0xFFFFFF;
    text.depth = CREDITS_DEPTH;
    text.align = 3; // centred across, from the top
    const f32 top = roll_first_line_y();
    for (s32 i = 0; i < roll.lines; ++i) {
        const f32 y = top + CREDITS_LINE * f32(i);
        if (y < -CREDITS_GLYPH || y > 480.0f) continue;
        const dialog_record* r = dialog_tbl_get(roll.table, roll.first + i);
        if (!r || !r->text.get()[0]) continue;
        text_set_pos(320.0f, y);
        text_draw_string(r->text.get());
    }
}

void maingame_roll_init() {
    roll_free();
    fade_screen(FADE_OUT | FADE_NO_OVERLAY, 0x000000, ROLL_FADE_TICKS);
    bgm_ctrl(MUSIC_ROLL, BGM_CTRL_PLAY);
    roll.table = dialog_tbl_load(DIA_CTGR_SCN_ALL);
    for (u32 i = 0; i < roll.table->count; ++i) {
        if (std::strcmp(dialog_tbl_get(roll.table, s32(i))->key.get(), CREDITS_FIRST_KEY) == 0) {
            roll.first = s32(i);
            roll.lines = s32(roll.table->count - i);
            break;
        }
    }
    if (roll.first < 0) dialog_tbl_tell_missing(roll.table, CREDITS_FIRST_KEY);
    mode.timer = ROLL_FADE_TICKS;
    sub_mode_request = SMD_GAME_ROLL_MAIN;
}

void maingame_roll_main() {
    if (roll.over) {
        if (!maingame_story_end()) return;
        roll.over = 0;
        maingame_back_to_title();
        return;
    }
    if (mode.timer > 0) {
        --mode.timer;
        return;
    }
    if (roll.first < 0) {
        roll_over();
        return;
    }
    const f32 left = roll_last_bottom();
    if (left >= 0.0f) {
        ++roll.ticks;
        // The fade is timed to end as the last line leaves the top.
        if (!roll.fading && left <= CREDITS_SPEED * MUSIC_FADE_SECONDS) {
            roll.fading = 1;
            bgm_ctrl(u32(std::max(1, seconds_in_ticks(left / CREDITS_SPEED))), BGM_CTRL_FADE_OUT);
        }
        return;
    }
    if (++roll.black < seconds_in_ticks(BLACK_SECONDS)) return;
    roll_over();
}
