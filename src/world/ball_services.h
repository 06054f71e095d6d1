// What the ball code needs of the subsystems above it: the players taking
// part and their ape kinds, the sound requests' hook, the heads-up display's
// banana and 1UP notices, the lives a game starts with and the story
// module's numbers. Each is a word or a hook the owning subsystem or the
// game's top fills in; the defaults keep the ball code running alone.
#pragma once
#include "core/math/math_types.h"
#include "platform/types.h"

constexpr s32 BALL_PLAYERS = 4;
// Non-zero: the player takes part; BALL_PLAYER_WAITING: waits for a turn.
extern u8 ball_player_status[BALL_PLAYERS];
constexpr u8 BALL_PLAYER_WAITING = 4;
extern s32 player_ape_kind[BALL_PLAYERS];

// The lives option of the game settings, and the Ultimate course's start.
extern s32 ball_lives_option;
extern bool ball_ultimate_course;
extern s32 ball_ultimate_start_lives;
extern s32 ball_ultimate_banana_total;

// The ball countdown block: {countdown, flag}. The modes set it; the BALL
// event counts it down and clears the flag when it runs out.
extern s32 ball_counter[2];

// Sound requests and the floor screens' notices (null: nothing happens).
extern void (*ball_sound_hook)(s32 id);
extern void (*ball_banana_get_hook)(s32 n);
extern void (*ball_1up_hook)(s32 ticks);
// The story module's score and banana count for a new game or floor.
extern void (*ball_story_numbers_hook)(s32* score, s32* bananas);
