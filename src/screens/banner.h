// The floor banners: the big animated words of play (READY, GO, GOAL, TIME
// OVER, FALL OUT, BONUS FINISH, PERFECT). Each is one or more sprites living
// on their own step; the creators return nothing a caller uses and make
// nothing when the sprite pool is full.
#pragma once
#include "platform/types.h"
#include "render/sprite.h"

void screen_ready(s32 duration);
void screen_go(s32 unused = 0);
void screen_goal(s32 duration);
void screen_time_over(s32 duration);
void screen_fall_out(s32 duration);
void screen_bonus_finish();
void screen_perfect();
// The flying "1UP" (id 16), shown for duration ticks after a 30-tick wait.
void screen_1up(s32 duration);
// "CONTINUE?" with the continues left, YES and NO; no end of its own.
void screen_continue();
// YES and NO fade away in a one-player normal game without the unlock news:
// the game module's continue draw shows the choice there.
bool screen_continue_items_hidden();
// YES (yes 1) or NO as the prompt has it: its place, font 9, its colour and
// word, squeezed about its own middle; the first owner word tells which.
void screen_continue_item_dress(sprite* s, s32 yes);
// The look of an item on offer: the one under the menu cursor pulses grey
// every 60 frames, the other is drawn at half colour.
void screen_continue_item_offer_look(sprite* s);
// "GAME OVER" letter by letter; delay in sixtieths of a second.
void screen_game_over(s32 delay);
// One letter (or word) of it; null when the sprite pool is full.
sprite* screen_game_over_letter(s32 timer, f32 x, f32 y, s32 start, const char* letter);

enum : s8 { SCREEN_ID_1UP = 16 };

// A letter of "GAME OVER": x, start delay in sixtieths of a second.
struct game_over_letter {
    s32 x;
    s32 start;
    const char* letter;
};

// The letter table of a language (0 English .. 5 Japanese), ended by a row
// without a letter.
const game_over_letter* banner_game_over_letters(s32 lang);

// The 1UP's sound word, started at once with its reverb and chorus sends.
extern void (*screen_sound_direct_hook)(u32 word, s32 reverb, s32 chorus);
// The continues left of five (unset: 5) and whether the unlock message shows.
extern s32 (*screen_continues_left_hook)();
extern bool (*screen_unlock_message_hook)();
extern const char* const banner_continue_text[6];

// The sound requests the banners make go through this hook (unset: silent).
extern void (*screen_sound_hook)(s32 id);

// The banner's clock: the timer counts down from the duration held in the
// first parameter word, so elapsed = duration - timer.
inline s32 banner_elapsed(const sprite* s) {
    return s->owner.words[0] - s->owner_counter;
}

// Colours of players 1 to 4, as RGB.
extern const u8 screen_player_colours[4][3];
// The words of the banners per language (0 English .. 5 Japanese).
extern const char* const banner_ready_text[6];
extern const char* const banner_go_text[6];
extern const char* const banner_time_over_text[6];
extern const char* const banner_fall_out_text[6];
extern const char* const banner_bonus_finish_text[6];
extern const char* const banner_perfect_text[6];
extern const char* const banner_jump_text[6];
extern const char* const banner_player_label_text[6];
extern const s32 banner_goal_width[6];

// Dresses s as the current player's tag: "1P" and its kin in the player's
// colour, font 9, centred. READY, CONTINUE? and GAME OVER of a normal game
// for two or more say with it whose turn it is.
void banner_player_tag(sprite* s);
// The common count-down step: ends the sprite when its timer runs out.
void banner_countdown_main(u8* status, sprite* s);
// The language index clamped to the tables.
s32 banner_language();
// Sends a sound request through the hook.
void banner_sound(s32 id);
