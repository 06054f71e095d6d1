// The course cleared: after the last floor of a run the player sees the
// run's name (as the menu names it) and that it is cleared, its floors, the
// score and the play points it brought (and the points held), hears the
// narrator say so, and reads the news of what the clear opened (a run, more
// apes, the Ultimate course) in the news window under it. A ends the screen
// once it has stood a moment; the name entry follows.
#include "core/mode/event.h"
#include "core/mode/mode.h"
#include "core/os/frame_clock.h"
#include "core/pad/pad.h"
#include "core/util/game_text.h"
#include "frontend/course_runs.h"
#include "frontend/otakara.h"
#include "modules/maingame/maingame.h"
#include "render/sprite.h"
#include "render/text.h"
#include "screens/banner.h"
#include "screens/screen_menu_text.h"
#include "screens/screen_quad.h"
#include "sound/sound_request.h"
#include "stage/course.h"
#include "world/ball_record.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr s8 CLEARED_SPRITE_ID = 7;
constexpr f32 CLEARED_DEPTH = 0.01f;
// How long the screen stands without A, and how long before A may end it,
// in ticks at 60 a second.
constexpr s32 CLEARED_TIME = 420;
constexpr s32 CLEARED_HOLD = 60;
// The narrator's "clear" for a whole game.
constexpr u32 CLEARED_SOUND = 171;
// The news window under the numbers: closes by itself, A moves it on.
constexpr s32 CLEARED_NEWS_MODE = 3;
constexpr s32 CLEARED_NEWS_X = 320;
constexpr s32 CLEARED_NEWS_Y = 400;

struct cleared_record {
    s32 timer;
    s32 held; // ticks the screen has stood
    s32 run;  // a course_run, named as the menu names it
    s32 floors;
    s32 score;
    s32 points; // the play points the game brought, -1 while not settled
    s32 total;  // the play points held
};
cleared_record cleared;

using cleared_text_row = const char* const[6];

const cleared_text_row cleared_text_cleared = {"Course cleared!",
                                               "Kurs geschafft!",
                                               game_text<"Parcours terminé !">,
                                               game_text<"¡Recorrido superado!">,
                                               "Percorso completato!",
                                               game_text<"コース クリア!">};
const cleared_text_row cleared_text_floors = {"Floors",  "Etagen",  "Niveaux",
                                              "Niveles", "Livelli", game_text<"フロア">};
const cleared_text_row cleared_text_score = {
    "Score", "Punkte", "Score", game_text<"Puntuación">, "Punteggio", game_text<"スコア">};
const cleared_text_row cleared_text_points = {
    "Play points earned",      "Spielpunkte erhalten",    game_text<"Points de jeu gagnés">,
    "Puntos de juego ganados", "Punti di gioco ottenuti", game_text<"ゲットした プレイポイント">};
const cleared_text_row cleared_text_total = {
    "Play points held",         "Spielpunkte gesamt",    "Points de jeu en tout",
    "Puntos de juego en total", "Punti di gioco totali", game_text<"プレイポイント ごうけい">};

s32 cleared_ticks(s32 time60) {
    return time60 * tick_rate / 60;
}

u32 cleared_rgb(u8 r, u8 g, u8 b) {
    return u32(r) << 16 | u32(g) << 8 | b;
}

const char* cleared_say(const cleared_text_row& row, s32 lang) {
    return row[lang >= 0 && lang < 6 ? lang : 0];
}

// One row of the numbers: its name at the left, the number at the right,
// the name kept clear of the number by a gap.
constexpr f32 CLEARED_NAME_LEFT = 120.0f;
constexpr f32 CLEARED_VALUE_RIGHT = 520.0f;
constexpr f32 CLEARED_GAP = 20.0f;
void cleared_number_row(f32 y, const char* name, const char* value, u32 colour) {
    const f32 value_left = CLEARED_VALUE_RIGHT - text_width_scaled(value);
    screen_say_within(CLEARED_NAME_LEFT, y, cleared_rgb(255, 255, 255), name,
                      value_left - CLEARED_GAP - CLEARED_NAME_LEFT);
    screen_say(value_left, y, colour, value);
}

void cleared_draw(sprite* s) {
    const s32 lang = banner_language();
    screen_menu_text_begin(s);
    screen_say_centred(100.0f, cleared_rgb(255, 255, 0), maingame_cleared_heading(lang));
    screen_say_centred(140.0f, cleared_rgb(255, 255, 0), cleared_say(cleared_text_cleared, lang));
    char value[32];
    std::snprintf(value, sizeof value, "%d", cleared.floors);
    cleared_number_row(210.0f, cleared_say(cleared_text_floors, lang), value,
                       cleared_rgb(255, 255, 255));
    std::snprintf(value, sizeof value, "%d", cleared.score);
    cleared_number_row(250.0f, cleared_say(cleared_text_score, lang), value,
                       cleared_rgb(255, 255, 255));
    if (cleared.points >= 0) {
        std::snprintf(value, sizeof value, "+%d", cleared.points);
        cleared_number_row(290.0f, cleared_say(cleared_text_points, lang), value,
                           cleared_rgb(0, 255, 128));
        std::snprintf(value, sizeof value, "%d", cleared.total);
        cleared_number_row(330.0f, cleared_say(cleared_text_total, lang), value,
                           cleared_rgb(0, 255, 128));
    }
}

// The run the game played: the Ultimate course, the master run, a course's
// extra run or the course.
s32 cleared_run() {
    if (maingame_ultimate_run()) return COURSE_RUN_ULTIMATE;
    if (mode.flag & COURSE_FLAG_MASTER) return COURSE_RUN_MASTER;
    const s32 course = mode.course >= 0 && mode.course <= 2 ? mode.course : 0;
    return (mode.flag & COURSE_FLAG_EXTRA) ? COURSE_RUN_BEGINNER_EXTRA + course
                                           : COURSE_RUN_BEGINNER + course;
}

} // namespace

void maingame_cleared_record() {
    maingame.course_cleared = 1;
    // The clear is recorded at once, so that its news (the Ultimate course
    // opened) shows here even while other players play on.
    if (!maingame_ultimate_run()) OtakaraGetIronCourse(mode.course);
    if (!maingame_in_turns()) maingame_earned_settle();
}

void maingame_cleared_init() {
    maingame_cleared_record();
    // After the ending every event has stopped: the screen's words and news
    // window are sprites, and the narrator is a sound request.
    for (s32 e : {EVENT_SPRITE, EVENT_SOUND})
        if (event_get_state(e) != STAT_NORMAL) event_init(e);
    cleared = {};
    cleared.run = cleared_run();
    // The Ultimate run's floors are those of all its sections, as its
    // results count them.
    cleared.floors = maingame_ultimate_run()
                         ? s32(std::min<u32>(ultimate_record.floors_total, 0x7fffffff))
                         : course_floor_count(mode.course, mode.flag);
    cleared.score = std::max(0, maingame_ball()->score);
    cleared.points = maingame.earned ? std::max(0, maingame.earned_points) : -1;
    cleared.total = otakara_points();
    cleared.timer = cleared_ticks(CLEARED_TIME);
    sprite_kill_all();
    screen_menu_sprite(CLEARED_SPRITE_ID, cleared_draw, FONT_ASC_24x24, CLEARED_DEPTH,
                       "course cleared");
    sound_req_id_direct(CLEARED_SOUND);
    otakara_msg_open(CLEARED_NEWS_MODE, CLEARED_NEWS_X, CLEARED_NEWS_Y);
}

const char* maingame_cleared_heading(s32 language) {
    return course_run_name(cleared.run, language);
}

s32 maingame_cleared_floors() {
    return cleared.floors;
}

bool maingame_cleared_main() {
    ++cleared.held;
    if (cleared.timer > 0) --cleared.timer;
    // While news is read, A belongs to its window.
    if (otakara_msg_active()) return false;
    const bool skipped = cleared.held >= cleared_ticks(CLEARED_HOLD) &&
                         (pad_merged.pressed & (PAD_BTN_A | PAD_BTN_START));
    if (cleared.timer > 0 && !skipped) return false;
    sprite_kill(CLEARED_SPRITE_ID);
    return true;
}
