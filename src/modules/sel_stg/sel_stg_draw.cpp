// The stage select's picture: one sprite whose draw shows, on the question
// panel, the run listed between arrows, seven floors of it with their
// numbers and names (a floor not reached yet greyed, its name hidden), the
// cursor row lit with a ">" before it, and the buttons' help at the foot.
#include "frontend/course_runs.h"
#include "frontend/stage_preview.h"
#include "modules/sel_stg/sel_stg.h"
#include "render/sprite.h"
#include "render/text.h"
#include "screens/banner.h"
#include "screens/screen_menu_text.h"
#include "screens/screen_quad.h"

#include <cstdio>

namespace {

constexpr s8 STAGE_SELECT_SPRITE_ID = 6;
constexpr u32 PANEL_PICTURE = 92; // group 0: the question panel
constexpr f32 SPRITE_DEPTH = 0.02f;
constexpr u8 SPRITE_FONT = FONT_ASC_24x24;

constexpr u32 WHITE = 0xffffff;
constexpr u32 UNLIT = 0x969696;
constexpr u32 LIT = 0xffff00;
constexpr u32 GREYED = 0x5a5a5a;
constexpr u32 NOTE = 0xff6040;

constexpr f32 TITLE_Y = 100.0f;
constexpr f32 RUN_Y = 136.0f;
constexpr f32 FIRST_ROW_Y = 176.0f;
constexpr f32 ROW_GAP = 28.0f;
constexpr f32 PANEL_WIDTH = 560.0f;
constexpr f32 NUMBER_X = 96.0f;
constexpr f32 NAME_X = 226.0f;
constexpr f32 NAME_WIDTH_MAX = 230.0f; // up to the picture's frame
constexpr f32 FOOT_Y = 394.0f;
// The picture at twice its size, its top level with the first row's.
constexpr f32 PICTURE_W = STAGE_PREVIEW_WIDTH * 2, PICTURE_H = STAGE_PREVIEW_HEIGHT * 2;
constexpr f32 PICTURE_X = 470.0f;
constexpr f32 PICTURE_Y = FIRST_ROW_Y - 14.0f;
constexpr f32 PICTURE_DEPTH = SPRITE_DEPTH + 0.001f;
// The vertex colour that leaves the picture's own colours as they are.
constexpr u32 PICTURE_NEUTRAL = 0x808080;

const char* words(s32 t) {
    return sel_stg_text_of(t, banner_language());
}

// The cursor floor's picture in a dark frame; a floor not reached shows a
// question mark in its place, as its name is hidden.
void picture_draw(const sprite* s) {
    screen_quad_box(PANEL_PICTURE, PICTURE_X + PICTURE_W / 2, PICTURE_Y + PICTURE_H / 2,
                    PICTURE_W + 8, PICTURE_H + 8, 40, 40, 40, 1.0f, s->depth + 0.002f, s);
    const bool open = sel_stg_floor_open(sel_stg.run, sel_stg.floor);
    if (!open) {
        text_set_scale(1.5f, 1.5f);
        const char* mark = "?";
        screen_say(PICTURE_X + (PICTURE_W - text_width_scaled(mark)) / 2,
                   PICTURE_Y + PICTURE_H / 2 - 18.0f, GREYED, mark);
        return;
    }
    if (sel_stg.preview_opened)
        preview_draw(&sel_stg.preview, PICTURE_NEUTRAL, PICTURE_NEUTRAL, PICTURE_X, PICTURE_Y,
                     PICTURE_DEPTH, PICTURE_W, PICTURE_H);
}

// The help at the panel's foot is made smaller when a language's words
// would run past the panel's edges.
constexpr f32 FOOT_WIDTH_MAX = 440.0f;

void stage_select_draw(sprite* s) {
    screen_menu_text_begin(s);
    screen_quad_box(PANEL_PICTURE, 320.0f, 250.0f, PANEL_WIDTH, 360.0f, 128, 128, 128, 1.0f,
                    s->depth + 0.005f, s);
    screen_say_centred_middle(TITLE_Y, WHITE, words(SEL_STG_TEXT_TITLE), 1.0f);
    s32 listed = 0;
    for (s32 r = 0; r < COURSE_RUNS; ++r)
        if (sel_stg_run_listed(r)) ++listed;
    char run[64];
    const char* name = course_run_name(sel_stg.run, banner_language());
    if (listed > 1)
        std::snprintf(run, sizeof run, "<  %s  >", name);
    else
        std::snprintf(run, sizeof run, "%s", name);
    screen_say_centred_middle(RUN_Y, LIT, run, 0.75f);
    for (s32 i = 0; i < SEL_STG_ROWS_SHOWN; ++i) {
        const s32 floor = sel_stg.top + i;
        if (floor > sel_stg.floors) break;
        const f32 y = FIRST_ROW_Y + ROW_GAP * f32(i);
        const bool current = floor == sel_stg.floor;
        const bool open = sel_stg_floor_open(sel_stg.run, floor);
        const u32 colour = current ? LIT : open ? UNLIT : GREYED;
        char number[32];
        std::snprintf(number, sizeof number, words(SEL_STG_TEXT_FLOOR), floor);
        if (current) screen_say_middle(NUMBER_X - 26.0f, y, LIT, ">", 0.75f);
        screen_say_middle(NUMBER_X, y, colour, number, 0.75f);
        screen_say_middle(NAME_X, y, colour, open ? sel_stg.names[i] : words(SEL_STG_TEXT_LOCKED),
                          0.6f, NAME_WIDTH_MAX);
    }
    picture_draw(s);
    screen_menu_text_begin(s);
    if (sel_stg.refused > 0)
        screen_say_centred_middle(FOOT_Y, NOTE, words(SEL_STG_TEXT_NOT_REACHED), 0.75f,
                                  FOOT_WIDTH_MAX);
    else
        screen_say_centred_middle(FOOT_Y, WHITE, words(SEL_STG_TEXT_HELP), 0.6f, FOOT_WIDTH_MAX);
}

} // namespace

void sel_stg_sprite_create() {
    screen_menu_sprite(STAGE_SELECT_SPRITE_ID, stage_select_draw, SPRITE_FONT, SPRITE_DEPTH,
                       "stage select");
}

void sel_stg_sprite_kill() {
    sprite_kill(STAGE_SELECT_SPRITE_ID);
}
