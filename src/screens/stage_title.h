// The stage title of a floor ("STAGE 3" and its kin) revealed letter by
// letter with the stage's name below it, and the "BONUS STAGE" or "FINAL
// STAGE" line under it that moves down into a corner and stays. The owner
// fades them out by setting their first parameter word to 15.
#pragma once
#include "platform/types.h"
#include "render/sprite.h"

enum : s8 {
    SCREEN_ID_FLOOR_LINE = 14, // the bonus or final line
    SCREEN_ID_STAGE_TITLE = 15,
};

void screen_stage_title();
// The final line's step and draw (the heads-up display makes its own copy).
void screen_final_line_main(u8* status, sprite* s);
void screen_final_line_draw(sprite* s);

// The texts per language (0 English .. 5 Japanese).
extern const char* const stage_title_formats[6][6]; // stage extra master master-ex ultimate world
extern const char* const stage_title_bonus_text[6];
extern const char* const stage_title_final_text[6];

// The title's text and the name line for the current floor.
void stage_title_text(char out[48]);
void stage_title_name_line(char out[160]);
// Whether the title uses the big name line (the story and world practice).
bool stage_title_big_name();
