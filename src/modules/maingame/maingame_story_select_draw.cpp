// The world select's picture: one sprite whose draw shows, on the question
// panel, the world between arrows and its progress, seven of its entries
// with their numbers, names and difficulty (a star a step, up to ten), the
// cleared ones marked, the cursor row lit with a ">" before it, the cursor
// entry's floor picture beside the list and the buttons' help at the foot.
#include "frontend/stage_preview.h"
#include "frontend/story.h"
#include "modules/maingame/maingame_story_select.h"
#include "render/sprite.h"
#include "render/text.h"
#include "screens/banner.h"
#include "screens/screen_menu_text.h"
#include "screens/screen_quad.h"

#include <cstdio>

namespace {

constexpr s8 STORY_SELECT_SPRITE_ID = 6;
constexpr u32 select_PANEL_PICTURE = 92; // group 0: the question panel
constexpr f32 select_SPRITE_DEPTH = 0.02f;
constexpr u8 select_SPRITE_FONT = FONT_ASC_24x24;

constexpr u32 select_WHITE = 0xffffff;
constexpr u32 select_UNLIT = 0x969696;
constexpr u32 select_LIT = 0xffff00;
constexpr u32 select_CLEARED = 0x60e060;
constexpr u32 select_STARS = 0xc08040;
constexpr u32 select_STARS_LIT = 0xffa040;

constexpr f32 select_TITLE_Y = 92.0f;
constexpr f32 select_WORLD_Y = 126.0f;
constexpr f32 select_PROGRESS_Y = 152.0f;
constexpr f32 select_FIRST_ROW_Y = 184.0f;
constexpr f32 select_ROW_GAP = 28.0f;
constexpr f32 select_PANEL_WIDTH = 580.0f;
constexpr f32 select_NUMBER_X = 66.0f;
constexpr f32 select_NAME_X = 104.0f;
constexpr f32 select_NAME_WIDTH_MAX = 170.0f;
constexpr f32 select_PIPS_X = 282.0f;
constexpr f32 select_CLEAR_X = 380.0f;
constexpr f32 select_CLEAR_WIDTH_MAX = 94.0f; // up to the picture's frame
constexpr f32 select_FOOT_Y = 394.0f;
constexpr f32 select_PICTURE_W = STAGE_PREVIEW_WIDTH * 2,
              select_PICTURE_H = STAGE_PREVIEW_HEIGHT * 2;
constexpr f32 select_PICTURE_X = 488.0f;
constexpr f32 select_PICTURE_Y = select_FIRST_ROW_Y - 14.0f;
constexpr f32 select_PICTURE_DEPTH = select_SPRITE_DEPTH + 0.001f;
// The vertex colour that leaves the picture's own colours as they are.
constexpr u32 select_PICTURE_NEUTRAL = 0x808080;

const char* select_words(s32 t) {
    return story_select_text_of(t, banner_language());
}

// The panel's lines keep within it: 520 units across.
constexpr f32 select_LINE_WIDTH_MAX = 520.0f;

// The entry's difficulty: one star a step of its value (1-10), set close
// so that ten fit before the cleared mark.
constexpr f32 select_STAR_STEP = 8.5f;
void select_pips(f32 y, s32 value, bool lit) {
    for (s32 i = 0; i < value && i < 10; ++i)
        screen_say_middle(select_PIPS_X + select_STAR_STEP * f32(i), y + 4.0f,
                          lit ? select_STARS_LIT : select_STARS, "*", 0.65f);
}

void select_picture_draw(const sprite* s) {
    screen_quad_box(select_PANEL_PICTURE, select_PICTURE_X + select_PICTURE_W / 2,
                    select_PICTURE_Y + select_PICTURE_H / 2, select_PICTURE_W + 8,
                    select_PICTURE_H + 8, 40, 40, 40, 1.0f, s->depth + 0.002f, s);
    if (story_select.preview_opened)
        preview_draw(&story_select.preview, select_PICTURE_NEUTRAL, select_PICTURE_NEUTRAL,
                     select_PICTURE_X, select_PICTURE_Y, select_PICTURE_DEPTH, select_PICTURE_W,
                     select_PICTURE_H);
}

void story_select_draw(sprite* s) {
    screen_menu_text_begin(s);
    screen_quad_box(select_PANEL_PICTURE, 320.0f, 250.0f, select_PANEL_WIDTH, 370.0f, 128, 128, 128,
                    1.0f, s->depth + 0.005f, s);
    screen_say_centred_middle(select_TITLE_Y, select_WHITE, select_words(STORY_SELECT_TEXT_TITLE),
                              1.0f, select_LINE_WIDTH_MAX);
    const s32 w = story_select.world;
    s32 listed = 0;
    for (s32 i = 0; i < STORY_WORLDS; ++i)
        if (story_select_world_listed(i)) ++listed;
    char world[32], line[64];
    std::snprintf(world, sizeof world, select_words(STORY_SELECT_TEXT_WORLD), w + 1);
    if (listed > 1)
        std::snprintf(line, sizeof line, "<  %s  >", world);
    else
        std::snprintf(line, sizeof line, "%s", world);
    screen_say_centred_middle(select_WORLD_Y, select_LIT, line, 0.75f, select_LINE_WIDTH_MAX);
    if (story_world_cleared(w)) {
        screen_say_centred_middle(select_PROGRESS_Y, select_CLEARED,
                                  select_words(STORY_SELECT_TEXT_COMPLETE), 0.6f,
                                  select_LINE_WIDTH_MAX);
    } else {
        std::snprintf(line, sizeof line, select_words(STORY_SELECT_TEXT_PROGRESS),
                      story_world_progress(w), STORY_CLEARS_TO_COMPLETE);
        screen_say_centred_middle(select_PROGRESS_Y, select_WHITE, line, 0.6f,
                                  select_LINE_WIDTH_MAX);
    }
    const s32 count = story_world_stage_count(w);
    for (s32 i = 0; i < STORY_SELECT_ROWS_SHOWN; ++i) {
        const s32 e = story_select.top + i;
        if (e >= count) break;
        const f32 y = select_FIRST_ROW_Y + select_ROW_GAP * f32(i);
        const bool current = e == story_select.entry;
        const u32 colour = current ? select_LIT : select_UNLIT;
        char number[16];
        std::snprintf(number, sizeof number, "%d", e + 1);
        if (current) screen_say_middle(select_NUMBER_X - 26.0f, y, select_LIT, ">", 0.75f);
        screen_say_middle(select_NUMBER_X, y, colour, number, 0.75f);
        screen_say_middle(select_NAME_X, y, colour, story_select.names[i], 0.6f,
                          select_NAME_WIDTH_MAX);
        select_pips(y, story_stage_value(w, e), current);
        if (story_stage_cleared(w, e)) {
            screen_say_middle(select_CLEAR_X, y, select_CLEARED,
                              select_words(STORY_SELECT_TEXT_CLEAR), 0.5f, select_CLEAR_WIDTH_MAX);
        }
    }
    select_picture_draw(s);
    screen_menu_text_begin(s);
    const bool saving = story_select.saving != 0;
    screen_say_centred_middle(
        select_FOOT_Y, select_WHITE,
        select_words(saving ? STORY_SELECT_TEXT_SAVING : STORY_SELECT_TEXT_HELP), 0.6f,
        select_LINE_WIDTH_MAX);
}

} // namespace

void story_select_sprite_create() {
    screen_menu_sprite(STORY_SELECT_SPRITE_ID, story_select_draw, select_SPRITE_FONT,
                       select_SPRITE_DEPTH, "story select");
}

void story_select_sprite_kill() {
    sprite_kill(STORY_SELECT_SPRITE_ID);
}
