// The rankings as the selection menu's RANKING shows them: the normal
// game's boards and the story board, the party games' boards and their best
// records (frontend/ranking_pages.h); Left and Right turn the pages.
#include "core/mode/mode.h"
#include "core/pad/pad.h"
#include "frontend/fe_sound.h"
#include "frontend/ranking_pages.h"
#include "modules/option/option_menu.h"
#include "render/sprite.h"
#include "render/text.h"
#include "screens/screen_menu_text.h"
#include "screens/screen_quad.h"

namespace {

constexpr s8 HELP_SPRITE_ID = 7;

s32 option_ranking_page;

// The boards' coloured band runs along the foot of the screen's right half:
// the help line keeps to the left half, made smaller where it is longer.
constexpr f32 HELP_X = 16.0f;
constexpr f32 HELP_MIDDLE_Y = 458.0f;
constexpr f32 HELP_SCALE = 0.8f;
constexpr f32 HELP_WIDTH_MAX = 296.0f;

void help_draw(sprite* s) {
    screen_menu_text_begin(s);
    ranking_pages_background_draw();
    screen_say_middle(HELP_X, HELP_MIDDLE_Y, 0xffffff, option_text(OPT_TEXT_RANKING_HELP),
                      HELP_SCALE, HELP_WIDTH_MAX);
}

s32 page_turn() {
    const u16 dirs = pad_merged_dirs.pressed;
    const u16 buttons = pad_merged.pressed;
    if ((dirs & PAD_DIR_LEFT) || (buttons & PAD_BTN_LEFT)) return -1;
    if ((dirs & PAD_DIR_RIGHT) || (buttons & PAD_BTN_RIGHT)) return 1;
    return 0;
}

} // namespace

void option_ranking_init() {
    option_ranking_page = 0;
    screen_menu_sprite(HELP_SPRITE_ID, help_draw, FONT_ASC_24x24, 0.02f, "rankings");
    ranking_pages_open(0);
    sub_mode_request = SMD_OPTION_RANKING_MAIN;
}

void option_ranking_main() {
    if (pad_merged.pressed & PAD_BTN_B) {
        fe_sound_request(OPTION_SOUND_BACK);
        sprite_kill(HELP_SPRITE_ID);
        ranking_pages_close();
        option_back_to_menu();
        return;
    }
    if (const s32 d = page_turn()) {
        option_ranking_page = ranking_page_turn(option_ranking_page, d);
        fe_sound_request(OPTION_SOUND_MOVE);
        ranking_pages_open(option_ranking_page);
    }
}
