// The screens between floors and at the end of a game: the split-screen
// dividers, a player's finish-place badge, the result picture with each
// player's bonus, the "Save?" windows and the "RETRY?" prompt. The owner
// moves the mode record's cursor, sets its decided bit (4) and counts its
// timer down after the choice; the sprites only show that.
#pragma once
#include "platform/types.h"
#include "render/sprite.h"

struct ball;

void screen_separate();
void screen_ranking(ball* b);
void screen_result();
void screen_save_prompt();
void screen_save_prompt_b();
void screen_retry();

// The main game's count for the "RETRY?" prompt (unset: 0); below 0 the
// game counts nothing there and the prompt shows no count.
extern s32 (*screen_retry_count_hook)();

// The texts per language (0 English .. 5 Japanese).
extern const char* const screen_save_question[6];
extern const char* const screen_ultimate_question[6];
extern const char* const screen_retry_text[6];
extern const char* const screen_quit_text[6];
extern const char* const screen_ultimate_label[6];
extern const char* const screen_yes_text[6];
extern const char* const screen_no_text[6];
extern const char* const screen_continues_text[6];

// The window of a "Save?" prompt: state (0 opening, 1 open, 2 decided,
// 3 closing), swing angle and speed; the opening is the sprite's y scale.
struct save_window_view {
    s32 state;
    f32 angle;
    f32 speed;
    f32 opening;
};
save_window_view screen_save_window(const sprite* s);
