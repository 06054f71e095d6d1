// The points screen: the play points held; B goes back to the options' menu.
#include "modules/option/option_point.h"

#include "core/mode/mode.h"
#include "core/pad/pad.h"
#include "frontend/fe_sound.h"
#include "frontend/otakara.h"
#include "modules/option/option_menu.h"
#include "render/sprite.h"
#include "render/text.h"
#include "screens/screen_menu_text.h"
#include "screens/screen_quad.h"

#include <cstdio>

namespace {

constexpr s8 POINT_SPRITE_ID = 8;

struct option_point_work {
    s32 shown; // the points when the screen opened
};
option_point_work option_point;

void point_draw(sprite* s) {
    screen_quad_box(94, 320.0f, 240.0f, 560.0f, 400.0f, 255, 255, 255, 1.0f, s->depth + 0.002f, s);
    screen_menu_text_begin(s);
    screen_say_centred(66.0f, 0xffffff, option_text(OPT_TEXT_POINTS));
    char line[32];
    std::snprintf(line, sizeof line, "%d", option_point.shown);
    screen_say_centred(200.0f, 0xffff00, line);
    screen_say_centred(388.0f, 0xffffff, option_text(OPT_TEXT_MENU_HELP));
}

} // namespace

void option_point_init() {
    option_point.shown = otakara_points();
    screen_menu_sprite(POINT_SPRITE_ID, point_draw, FONT_ASC_24x24, 0.01f, "points");
    sub_mode_request = SMD_OPTION_POINT_MAIN;
}

void option_point_main() {
    if (!(pad_merged.pressed & PAD_BTN_B)) return;
    fe_sound_request(OPTION_SOUND_BACK);
    sprite_kill(POINT_SPRITE_ID);
    sub_mode_request = SMD_OPTION_SELECT_INIT;
}

void option_point_draw() {}
