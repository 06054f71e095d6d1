// The selection menu: a loadable module. It offers the roads the game has so
// far, a one-player normal game of the ten-floor course, the story, and
// practice of the same course: Start or A on any pad confirms the row and
// hands over to the main game.
#include "ball/camera_modes.h"
#include "core/memory/pool.h"
#include "core/mode/mode.h"
#include "core/pad/pad.h"
#include "frontend/sel_mode.h"
#include "modules/module_list.h"
#include "render/bitmap.h"
#include "render/screen_fade.h"
#include "render/text.h"
#include "scene/scnplay.h"
#include "screens/face_icon.h"
#include "screens/screen_quad.h"
#include "stage/course.h"
#include "world/ball_record.h"
#include "world/ball_services.h"

#include <cstring>

namespace {

// The menu's state: ticks on the menu and whether the game is chosen.
struct sel_ngc_work {
    s32 timer;
    s32 chosen;
    s32 row; // 0 the normal game, 1 the story, 2 practice
};
sel_ngc_work sel_ngc;

// A press that arrives while the menu fades in belongs to the screen before.
constexpr s32 SEL_NGC_SETTLE_TICKS = 10;
constexpr u32 SEL_NGC_FADE_COLOUR = 0x000000;
constexpr s32 SEL_NGC_FADE_TICKS = 20;
constexpr s32 SEL_NGC_ROWS = 3;
constexpr u32 SEL_NGC_NORMAL_GAME_FLAGS = u32(M_MODE_START_GAME) | u32(COURSE_FLAG_TEN);

// The game settings' preview byte and the hold byte of the stage preview:
// the preview opens with its sway fading in and runs out by itself.
s32 sel_ngc_preview_byte() {
    return 0;
}
s32 sel_ngc_preview_hold() {
    return 0;
}
// While players are chosen every pad counts.
s32 sel_ngc_pad_scope() {
    return 0;
}

// Every pad counts here (the pad scope above), so the merged input has them all.
bool confirm_pressed() {
    return (pad_merged.pressed & (PAD_BTN_START | PAD_BTN_A)) != 0;
}

void sel_ngc_one_player_normal_game() {
    for (s32 p = 0; p < BALL_PLAYERS; ++p)
        ball_player_status[p] = p == 0 ? 2 : 0;
    if (u8* status = pool_table[POOL_PLAYER].status)
        for (s32 p = 0; p < pool_table[POOL_PLAYER].count; ++p)
            status[p] = p == 0 ? 2 : 0;
    mode.game_kind = GAME_KIND_CHALLENGE;
    mode.game_sub_kind = 0;
    mode.player_count = 1;
    mode.players_in_play = 1;
    mode.current_player = 0;
    mode.course = 0;
    mode.flag = SEL_NGC_NORMAL_GAME_FLAGS;
    nowball = &ball_pool[0];
}

// The story: one player playing character 0 from the start of the road.
void sel_ngc_story() {
    sel_ngc_one_player_normal_game();
    mode.game_kind = GAME_KIND_STORY;
    player_chara_table[0] = 0;
    face_player_character[0] = 0;
    story_road_place = 0;
}

// Practice: the normal game's course from its first floor, one player, its
// floors recorded and kept for the pause menu's Save replay.
void sel_ngc_practice() {
    sel_ngc_one_player_normal_game();
    mode.game_kind = GAME_KIND_PRACTICE;
    screen_course.floor = 1;
    screen_course.flags = 0;
}

// The developer start: the one-player game on the chosen stage at once.
void sel_ngc_developer_stage() {
    sel_ngc.chosen = 1;
    main_mode_request = MD_GAME;
    sel_ngc_one_player_normal_game();
    // No title or menu has taken a pad's press: the first pad plays.
    if (player_pad_map[0] < 0) player_pad_map[0] = 0;
    if (sel_bg_seed_hook) sel_bg_seed_hook(sel_developer_stage);
    sub_mode_request = SMD_GAME_READY_INIT;
}

void sel_ngc_main() {
    if (sub_mode != SMD_SEL_NGC_MAIN || sel_ngc.chosen) return;
    if (sel_developer_stage >= 0) {
        sel_ngc_developer_stage();
        return;
    }
    if (++sel_ngc.timer < SEL_NGC_SETTLE_TICKS) return;
    if (pad_merged_dirs.pressed & PAD_DIR_DOWN || pad_merged.pressed & PAD_BTN_DOWN)
        sel_ngc.row = (sel_ngc.row + 1) % SEL_NGC_ROWS;
    else if (pad_merged_dirs.pressed & PAD_DIR_UP || pad_merged.pressed & PAD_BTN_UP)
        sel_ngc.row = (sel_ngc.row + SEL_NGC_ROWS - 1) % SEL_NGC_ROWS;
    if (!confirm_pressed()) return;
    sel_ngc.chosen = 1;
    // Leaving the selection mode unlinks this module.
    main_mode_request = MD_GAME;
    if (sel_ngc.row == 1) {
        sel_ngc_story();
        sub_mode_request = SMD_GAME_SCENARIO_INIT;
        return;
    }
    if (sel_ngc.row == 2)
        sel_ngc_practice();
    else
        sel_ngc_one_player_normal_game();
    sub_mode_request = SMD_GAME_READY_INIT;
}

// The screen: a panel naming the menu and the game it offers, and the
// prompt to press Start. The resident 2-D pass draws the module's queues.
constexpr u32 SEL_NGC_PANEL_BITMAP = 92; // group 0: the question panel
constexpr f32 SEL_NGC_PANEL_W = 440.0f;
constexpr f32 SEL_NGC_PANEL_H = 200.0f;
constexpr s32 SEL_NGC_CELL = 16; // the 16 x 16 sheet font: capitals only
constexpr u8 SEL_NGC_NEUTRAL = 0x80;

struct sel_ngc_line {
    s32 y;
    const char* text;
};
constexpr sel_ngc_line sel_ngc_lines[] = {
    {172, "GAME SELECT"},
    {222, "1 PLAYER  NORMAL GAME"},
    {252, "STORY MODE"},
    {282, "PRACTICE"},
    {322, "PRESS START"},
};
// The lines of the rows the cursor chooses between.
constexpr s32 SEL_NGC_ROW_LINE = 1;

void sel_ngc_panel() {
    const u16 w = bitmap_width(SEL_NGC_PANEL_BITMAP), h = bitmap_height(SEL_NGC_PANEL_BITMAP);
    if (w == 0 || h == 0) return;
    bitmap_request r{};
    r.x = 320.0f;
    r.y = 240.0f;
    r.scale_x = SEL_NGC_PANEL_W / f32(w);
    r.scale_y = SEL_NGC_PANEL_H / f32(h);
    r.id = s16(SEL_NGC_PANEL_BITMAP);
    r.align = 4;
    r.r = r.g = r.b = r.a = SEL_NGC_NEUTRAL;
    bitmap_request_add(&r);
}

void sel_ngc_draw() {
    sel_ngc_panel();
    text_buffer_set_font(FONT_ASC_16x16P);
    s32 i = 0;
    for (const sel_ngc_line& line : sel_ngc_lines) {
        const s32 width = s32(std::strlen(line.text)) * SEL_NGC_CELL;
        text_buffer_set_pos(u16(320 - width / 2), u16(line.y - SEL_NGC_CELL / 2));
        text_buffer_puts(line.text);
        if (i++ == SEL_NGC_ROW_LINE + sel_ngc.row) {
            text_buffer_set_pos(u16(320 - width / 2 - 4 * SEL_NGC_CELL), u16(line.y - SEL_NGC_CELL / 2));
            text_buffer_puts(">");
        }
    }
}

s32 sel_ngc_prolog() {
    sel_set_hooks(sel_ngc_main, sel_ngc_draw, nullptr, nullptr);
    camera_preview_byte_hook = sel_ngc_preview_byte;
    camera_preview_hold_hook = sel_ngc_preview_hold;
    pad_sel_scope_hook = sel_ngc_pad_scope;
    // First entry from the title and re-entry after a game alike; the
    // screen before left the picture covered in black.
    if (sub_mode == SMD_SEL_NGC_INIT || sub_mode == SMD_SEL_NGC_REINIT) {
        sub_mode_request = SMD_SEL_NGC_MAIN;
        fade_screen(FADE_IN, SEL_NGC_FADE_COLOUR, SEL_NGC_FADE_TICKS);
    }
    return 0;
}

void sel_ngc_epilog() {
    sel_set_hooks(nullptr, nullptr, nullptr, nullptr);
    camera_preview_byte_hook = nullptr;
    camera_preview_hold_hook = nullptr;
    pad_sel_scope_hook = nullptr;
}

} // namespace

// The menu's state is the module's zero-initialised data.
const module_desc sel_ngc_module = {
    "sel_ngc", &sel_ngc, sizeof sel_ngc,
    nullptr,   0,        {sel_ngc_prolog, sel_ngc_epilog, module_unresolved}};
