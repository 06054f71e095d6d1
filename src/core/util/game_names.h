// The names of the game's things in its six languages (English, German,
// French, Spanish, Italian, Japanese), as the text engine reads them: the
// runs of the normal game, the story's movies and the race courses. Every
// screen that names one of them (the menus, the news, the headings, the card
// messages, the boards) takes the name from here, so that a thing is called
// the same wherever a player meets it.
#pragma once
#include "platform/types.h"

constexpr s32 GAME_NAME_LANGUAGES = 6;

// The normal game's runs, in the selection menu's order, and the master
// extra run the Ultimate course passes through.
enum game_run : s32 {
    GAME_RUN_BEGINNER,
    GAME_RUN_ADVANCED,
    GAME_RUN_EXPERT,
    GAME_RUN_BEGINNER_EXTRA,
    GAME_RUN_ADVANCED_EXTRA,
    GAME_RUN_EXPERT_EXTRA,
    GAME_RUN_MASTER,
    GAME_RUN_ULTIMATE,
    GAME_RUN_MASTER_EXTRA,
    GAME_RUNS
};
constexpr s32 GAME_MOVIES = 12;
constexpr s32 GAME_RACE_COURSES = 12;

// A name as words are written in running text ("Beginner", "Débutant"); a
// language outside 0-5 reads English, a thing outside its list "".
const char* game_run_name(s32 run, s32 language);
const char* game_movie_name(s32 movie, s32 language);
const char* game_race_course_name(s32 course, s32 language);

// A run's name in capitals, as headings and menus show it ("DÉBUTANT").
const char* game_run_caps(s32 run, s32 language);

// Copies a text in capitals: ASCII and Latin-1 letters raised, two-byte
// codes kept as they are. Always ends the copy (cut at out_size - 1).
void game_name_caps(const char* text, char* out, u32 out_size);
// Copies a Latin text in capitals without marks, for the fonts that have
// none: "Tempo-Wüste" as "TEMPO-WUESTE", "Autoroute gelée" as "AUTOROUTE GELEE".
void game_name_plain_caps(const char* text, char* out, u32 out_size);
