// Unlockable extras: what the player has earned and bought (the apes a game
// starts with, play points, story movies, a second set of extras, the two
// staff-roll games, the cleared courses and the Ultimate course they open),
// and the news of new unlocks shown one message after another in a message
// window. The record is saved whole in the system save image.
#pragma once
#include "platform/types.h"

#include <cstddef>

struct otakara_record {
    u8 flag0;
    u8 extra_apes; // the apes a game starts with, at most 99
    u8 level_a;    // 0-2, only raised
    u8 staff_roll_1;
    u8 staff_roll_2;
    u8 unused_5[11];
    s32 points;      // 0-99999
    s32 last_points; // the last game's points
    u8 last_byte;
    u8 level_b; // 0-2, only raised
    u16 movies_owned;
    u32 extras_owned;
    u16 movies_open;
    u8 courses; // OTAKARA_COURSE_* bits
    u8 unused_35;
    u32 extras_in_use; // the owned extras the player has switched on
    u8 unused_40[104];
};
static_assert(sizeof(otakara_record) == 144);
static_assert(offsetof(otakara_record, points) == 16);
static_assert(offsetof(otakara_record, movies_owned) == 26);
static_assert(offsetof(otakara_record, extras_owned) == 28);
static_assert(offsetof(otakara_record, movies_open) == 32);
static_assert(offsetof(otakara_record, courses) == 34);
static_assert(offsetof(otakara_record, extras_in_use) == 36);

// The second set of extras, what play points buy beside the movies: the
// sound test (the game's music played from the options) and the golden
// ball (a player alone rolls in a gold shell, when switched on).
enum : s32 {
    OTAKARA_EXTRA_SOUND_TEST = 0,
    OTAKARA_EXTRA_GOLDEN_BALL = 1,
    OTAKARA_EXTRAS = 2,
};

enum : u8 {
    OTAKARA_COURSE_ULTIMATE_OPEN = 0x1,
    OTAKARA_COURSE_BEGINNER = 0x2,
    OTAKARA_COURSE_ADVANCED = 0x4,
    OTAKARA_COURSE_EXPERT = 0x8,
};

// Bits of otakara_news.
enum : u32 {
    OTAKARA_NEWS_APES = 0x1,
    OTAKARA_NEWS_STAFF_ROLL_1 = 0x2,
    OTAKARA_NEWS_STAFF_ROLL_2 = 0x4,
    OTAKARA_NEWS_ULTIMATE = 0x8,
    OTAKARA_NEWS_MOVIE_0 = 0x10, // movie n: bit n + 4
    OTAKARA_NEWS_EXTRA_RUN_0 = 0x10000, // course n's extra run opened: bit n + 16
    OTAKARA_NEWS_MASTER_RUN = 0x80000,  // the master run opened
    OTAKARA_NEWS_RUNS = 0xf0000,
};

constexpr u32 OTAKARA_SAVE_OFFSET = 704;
constexpr u32 OTAKARA_GAMES_OFFSET = 1128; // the games-played counter, in the save image
constexpr s32 OTAKARA_MOVIES = 12;
constexpr s32 OTAKARA_APES_MAX = 99;
constexpr s32 OTAKARA_POINTS_MAX = 99999;
constexpr s32 OTAKARA_MOVIE_PRICE = 1000;
constexpr s32 OTAKARA_EXTRA_PRICE = 2500;
constexpr s32 OTAKARA_MSG_TIME = 480;

extern otakara_record* otakara;
extern u32 otakara_news;
extern s32 otakara_msg_timer;
// The selection module's choice that picks the block-A settings byte read by
// the Expert master run's ape bonus.
extern u8 otakara_sel_index;

// A movie's name in a language ("" outside the twelve).
const char* otakara_movie_name(s32 n, s32 language);

void otakara_init();
void otakara_load_copy();
void otakara_save_copy();
void otakara_add_news(u32 bits);

s32 otakara_extra_apes();
s32 otakara_apes_maxed();
s32 otakara_all_movies();
s32 otakara_has_movie(s32 n);
s32 otakara_movie_open(s32 n);
void otakara_give_movie(s32 n);
s32 otakara_extra_open(s32 n);
// An owned extra switched on (or off) by the player; off when not owned.
s32 otakara_extra_in_use(s32 n);
void otakara_extra_switch(s32 n, s32 on);
s32 otakara_can_buy_movie();
s32 otakara_points_ge_1000();
s32 otakara_movie_buyable();
void otakara_buy_movie(s32 n);
s32 otakara_can_buy_extra();
void otakara_buy_extra(s32 n);
s32 otakara_points_ge_500();
s32 otakara_can_buy_after_clear();
s32 otakara_all_complete();
s32 otakara_sync_ultimate();
s32 otakara_sync_all_clear();
s32 otakara_points();
s32 otakara_last_points();
void otakara_points_add_n(s32 n);
void otakara_add_points();
void otakara_clear_last_points();
void otakara_clear_last_byte();
void otakara_clear_last_game();
// The last game's points, if any are left, join the play points and are
// cleared: a game that was never settled (a story left by the end of the
// run, or a card that kept them from such a run) loses nothing.
void otakara_keep_last_points();
void otakara_level_a_raise(s32 v);
void otakara_level_b_raise(s32 v);
s32 otakara_level_b();
void OtakaraGetIronCourse(s32 course);
s32 otakara_iron_open();
s32 otakara_flag0();
void otakara_flag0_set();
void otakara_update_after_game();
u32 otakara_games_played();

// The news window.
void otakara_msg_open(s32 mode, s32 x, s32 y);
s32 otakara_msg_active();
// Prints the next pending news into message window 1 (one item, its bit cleared).
void otakara_msg_lines();
void otakara_msg_skip();

void otakara_info_hook_a();
void otakara_info_hook_b();
s32 otakara_zero();
s32 otakara_true();
s32 otakara_five();
// The continues left of five: the continue prompt's count.
s32 otakara_left_of_5();
