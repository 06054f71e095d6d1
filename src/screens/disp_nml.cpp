// The layout of the heads-up display for the current game kind, player
// count and split-screen layout.
#include "core/debug/debug_mode.h"
#include "core/mode/mode.h"
#include "render/text.h"
#include "screens/disp_nml.h"
#include "screens/banner.h"
#include "screens/screen_quad.h"
#include "screens/stage_title.h"
#include "stage/course.h"
#include "stage/info.h"

namespace {

struct player_flags {
    s8 speed, bananas, lives; // -1: none
};

// Competition: per layout and player count (2 to 4), the flags of each player.
const player_flags* competition_flags(s32 layout, s32 players) {
    static const player_flags two[4] = {{0, 3, 3}, {1, 4, 4}};
    static const player_flags three[4][3] = {
        {{0, 3, 3}, {1, 1, 1}, {4, 4, 4}},
        {{1, 1, 1}, {0, 3, 3}, {4, 4, 4}},
        {{0, 0, 0}, {3, 3, 3}, {1, 4, 4}},
        {{0, 0, 0}, {3, 3, 3}, {1, 1, 1}},
    };
    static const player_flags four[4] = {{0, 0, 0}, {3, 3, 3}, {1, 1, 1}, {4, 4, 4}};
    if (layout < 0 || layout > 3) layout = 0;
    if (players == 2) return two;
    if (players == 3) return three[layout];
    return four;
}

} // namespace

namespace {

// The final line in its corner, for a floor that starts without a title.
void final_line() {
    if (sprite_find(SCREEN_ID_FLOOR_LINE) || !(info.flags & SCREEN_INFO_FINAL_FLOOR) ||
        mode.game_kind == GAME_KIND_PRACTICE)
        return;
    sprite* s = sprite_alloc();
    if (!s) return;
    s->id = SCREEN_ID_FLOOR_LINE;
    s->x = 320;
    s->y = 300;
    s->font = FONT_ASC_72x64;
    s->align = 4;
    s->scale_x = s->scale_y = 0.5f;
    s->owner_counter = 150;
    s->flags |= 0x1000;
    s->main = screen_final_line_main;
    s->draw = screen_final_line_draw;
    sprite_set_text(s, stage_title_final_text[banner_language()]);
}

void layout() {
    if (mode.game_kind != GAME_KIND_COMPETITION) {
        const bool normal = mode.game_kind == GAME_KIND_CHALLENGE;
        disp_nml_time_req(320, 32);
        disp_nml_world_req(24, 416);
        disp_nml_score_req(24, 40);
        disp_nml_speed_req(DISP_NML_AT, 24395);
        disp_nml_banana_req(DISP_NML_AT, normal ? 512040 : 542040);
        disp_nml_life_req(DISP_NML_AT, normal ? 548100 : 584100);
        return;
    }
    const s32 players = mode.player_count;
    s32 layout = mode.split_layout;
    if (layout != 1 && layout != 2 && layout != 3) layout = 0;
    if (players <= 1) {
        if (layout != 1) disp_nml_speed_req(DISP_NML_TOP_LEFT, 0);
    } else {
        const player_flags* f = competition_flags(layout, players > 4 ? 4 : players);
        for (s32 p = 0; p < players && p < 4; ++p) {
            disp_nml_speed_req(f[p].speed, p);
            disp_nml_banana_req(f[p].bananas, p);
            disp_nml_life_req(f[p].lives, p);
        }
    }
    disp_nml_time_req(320, 195);
}

// The developer's course overlay: where the course has taken the player and
// where its branches lead (drawn while DIP_DISP is on too).
void course_debug_sprite() {
    if (mode.game_kind != GAME_KIND_CHALLENGE || !(dip_switch & DIP_DEBUG)) return;
    sprite* s = sprite_alloc();
    if (!s) return;
    s->kind = SPRITE_KIND_TEXT;
    s->x = 100;
    s->y = 440;
    s->font = FONT_ASCII;
    s->align = 2;
    s->scale_x = s->scale_y = 1.5f;
    s->draw = clear_sprite_draw;
    sprite_set_text(s, "course");
}

} // namespace

void disp_nml_init() {
    layout();
    course_debug_sprite();
    final_line();
}
