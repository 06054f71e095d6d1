/*
 * Storage for the ball code's shared words and hooks: at start only player 0 takes part, and the
 * hooks are null.
 */
#include "world/ball_services.h"

u8 ball_player_status[BALL_PLAYERS] = {1, 0, 0, 0};
s32 player_ape_kind[BALL_PLAYERS];
s32 ball_lives_option = 3;
bool ball_ultimate_course;
s32 ball_ultimate_start_lives = 3;
s32 ball_ultimate_banana_total;
s32 ball_counter[2];

void (*ball_sound_hook)(s32 id);
void (*ball_banana_get_hook)(s32 n);
void (*ball_1up_hook)(s32 ticks);
void (*ball_story_numbers_hook)(s32* score, s32* bananas);

