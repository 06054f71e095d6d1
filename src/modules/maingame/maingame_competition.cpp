// The competition: every player's ball on the floor at once, each with its
// own camera in its part of the split screen (three players share it as the
// layout byte says), the goal order and places the game information keeps,
// and the results screen after each floor before the next.
#include "ball/ape.h"
#include "ball/ball.h"
#include "ball/camera.h"
#include "core/mode/event.h"
#include "core/mode/mode.h"
#include "core/os/frame_clock.h"
#include "core/util/game_text.h"
#include "modules/maingame/maingame.h"
#include "render/camera_select.h"
#include "render/sprite.h"
#include "render/text.h"
#include "screens/banner.h"
#include "screens/screen_result.h"
#include "stage/info.h"
#include "world/ball_record.h"

namespace {

constexpr s32 RESULT_SECONDS = 4;

// Each player's points so far stand under the floor's bonus on the results
// screen, in each player's view.
const char* const total_words[6] = {"TOTAL", "GESAMT", "TOTAL",
                                    "TOTAL", "TOTALE", game_text<"ごうけい">};
constexpr f32 TOTAL_DY = 52.0f, TOTAL_SCALE = 0.8f;

// The players' views of the four three-player layouts, as fractions of the
// screen: the first player above across the screen, the second, the third
// on the right, or each in a quarter.
struct view_rect {
    f32 x, y, w, h;
};
constexpr view_rect THREE_PLAYER_VIEWS[4][3] = {
    {{0, 0, 1, 0.5f}, {0, 0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f, 0.5f}},
    {{0, 0.5f, 0.5f, 0.5f}, {0, 0, 1, 0.5f}, {0.5f, 0.5f, 0.5f, 0.5f}},
    {{0, 0, 0.5f, 0.5f}, {0.5f, 0, 0.5f, 0.5f}, {0, 0.5f, 1, 0.5f}},
    {{0, 0, 0.5f, 0.5f}, {0.5f, 0, 0.5f, 0.5f}, {0, 0.5f, 0.5f, 0.5f}},
};

s32 players() {
    return mode.player_count < 1 ? 1 : mode.player_count > 4 ? 4 : mode.player_count;
}

void total_main(u8*, sprite* s) {
    const s32 p = s->owner.words[0] & 3;
    sprite_printf(s, "%s %03d", total_words[banner_language()], maingame.players[p].points);
}

void show_totals() {
    for (s32 p = 0; p < players(); ++p) {
        const camera& c = camera_pool[p];
        sprite* s = sprite_alloc();
        if (!s) return;
        s->font = FONT_ASC_24x24;
        s->align = 4;
        s->r = s->g = s->b = 255;
        s->scale_x = s->scale_y = TOTAL_SCALE;
        s->x = 640.0f * (c.viewport_x + 0.5f * c.viewport_w);
        s->y = 480.0f * (c.viewport_y + 0.5f * c.viewport_h) + TOTAL_DY;
        s->owner.words[0] = p;
        s->main = total_main;
        total_main(nullptr, s);
    }
}

} // namespace

bool maingame_in_competition() {
    return mode.game_kind == GAME_KIND_COMPETITION;
}

void maingame_competition_views() {
    const s32 n = players();
    camera_player_init(n);
    if (n == 3) {
        const s32 layout = mode.split_layout < 4 ? mode.split_layout : 0;
        for (s32 p = 0; p < 3; ++p) {
            const view_rect& v = THREE_PLAYER_VIEWS[layout][p];
            camera_set_viewport(p, v.x, v.y, v.w, v.h);
        }
    }
    camera_enable_for_players();
    for (s32 p = 0; p < n; ++p)
        camera_pool[p].mode = CAMERA_MODE_STAGE_START;
    maingame_overview_view();
    screen_separate();
}

void maingame_competition_keep() {
    for (s32 p = 0; p < players(); ++p) {
        const ball& b = ball_pool[p];
        if (b.status == 0) continue;
        maingame.players[p].lives = b.lives;
        maingame.players[p].bananas = b.bananas;
        maingame.players[p].score = b.score;
    }
}

// Every ball starts a floor on the one start point, so the players' balls
// share a place until they roll apart, and with them their apes: in each
// view the one drawn last would stand in all of them, and the shells, each
// in its player's colour, would fight over the same pixels. A view leaves
// out the other players' balls and apes while they are inside its own
// player's ball, and shows them again as soon as they have rolled out of it.
void maingame_competition_apes() {
    const s32 n = players();
    for (s32 j = 0; j < n; ++j) {
        u8 hide = 0;
        for (s32 i = 0; i < n; ++i) {
            const ball& own = ball_pool[i];
            if (i == j || own.status == 0) continue;
            const vec3 d = {ball_pool[j].position.x - own.position.x,
                            ball_pool[j].position.y - own.position.y,
                            ball_pool[j].position.z - own.position.z};
            if (d.x * d.x + d.y * d.y + d.z * d.z < own.radius * own.radius) hide |= u8(1u << i);
        }
        ball_camera_hide[j] = hide;
        if (ape* a = ball_pool[j].ape_ptr) a->camera_hide = hide;
    }
}

void maingame_result_init() {
    // The floor is over for everybody, finished or not: a goal and the time
    // running out alike moved the course script on as the floor ended, so a
    // competition nobody finishes still walks its course to the end.
    maingame.next_stage = info.next_stage_id;
    event_freeze(EVENT_COURSE);
    for (s32 p = 0; p < players(); ++p) {
        screen_ranking(&ball_pool[p]);
        if (ball_pool[p].status != 0) maingame.players[p].points += ball_pool[p].finish_bonus;
    }
    screen_result();
    show_totals();
    mode.timer = RESULT_SECONDS * tick_rate;
    sub_mode_request = SMD_GAME_RESULT_MAIN;
}

void maingame_result_main() {
    if (mode.timer > 0) --mode.timer;
    if (mode.timer > 0) return;
    if (maingame.next_stage < 0) {
        // The course is over: the line-up names the winner, then the menu
        // comes with the same players.
        sub_mode_request = SMD_GAME_OVER_INIT;
        return;
    }
    // The places and bonuses were this floor's: the balls carry over
    // neither, or a player who does not finish the next floor would show
    // and score this one's again.
    for (s32 p = 0; p < players(); ++p) {
        ball_pool[p].finish_order = 0;
        ball_pool[p].finish_bonus = 0;
    }
    maingame.stage = maingame.next_stage;
    sub_mode_request = SMD_GAME_READY_INIT;
}
