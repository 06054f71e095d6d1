// The heads-up display of the floor being played: per player the lives, the
// banana counter and the speed meter; for the screen the time, the floor
// frame and the score. Every element is sprites that read the ball records
// and the game information each tick.
#pragma once
#include "platform/types.h"
#include "render/sprite.h"

// Position flags of the per-player elements.
enum : s32 {
    DISP_NML_TOP_LEFT = 0,
    DISP_NML_BOTTOM_LEFT = 1,
    DISP_NML_TOP_RIGHT = 3,
    DISP_NML_BOTTOM_RIGHT = 4,
    DISP_NML_AT = 5, // argument = x * 1000 + y, the current player
};

// Sprite ids the display owns or looks for.
enum : s8 {
    DISP_NML_ID_FINAL_LINE = 14,
    DISP_NML_ID_BANANA_ICON = 21,
    DISP_NML_ID_EX = 34,
    DISP_NML_ID_FLOOR_NUMBER = 35,
    DISP_NML_ID_FLOOR_FRAME = 112,
};

void disp_nml_init();
void disp_nml_life_req(s32 flag, s32 arg);
void disp_nml_banana_req(s32 flag, s32 arg);
void disp_nml_speed_req(s32 flag, s32 arg);
void disp_nml_world_req(f32 x, f32 y);
void disp_nml_time_req(f32 x, f32 y);
void disp_nml_score_req(f32 x, f32 y);
// A pick-up notice of n bananas for the counter's icon; 1 when the icon exists.
s32 disp_nml_banana_get(s32 n);

// Where an element goes for a position flag; fatal for an unknown flag.
struct disp_nml_anchor {
    f32 x, y;
    s16 squeeze_x;
    s32 player; // -1: the current player
};
enum disp_nml_element : s32 { DISP_NML_LIVES, DISP_NML_BANANAS, DISP_NML_SPEED };
disp_nml_anchor disp_nml_anchor_of(disp_nml_element element, s32 flag, s32 arg);

// The time display's two lines for t ticks left at rate ticks a second:
// whole seconds "%03d" and hundredths ":%02d".
void disp_nml_time_text(s32 t, s32 rate, char seconds[16], char hundredths[16]);

// The practice option bytes (byte 0: 1 practises one stage of a world; byte 1
// bit 1: play goes on after the time runs out). Written by the practice menu.
extern u8 disp_nml_practice_options[2];

// The banana pick-up notices (0 one banana, 1 a bunch), newest last.
struct disp_nml_banana_stack {
    u8 entries[8];
    s8 count;
};
extern disp_nml_banana_stack disp_nml_bananas;

// Per-tick and draw callbacks.
void disp_nml_life_count_main(u8* status, sprite* s);
void disp_nml_player_label_draw(sprite* s);
void disp_nml_banana_icon_main(u8* status, sprite* s);
void disp_nml_banana_shadow_main(u8* status, sprite* s);
void disp_nml_banana_count_main(u8* status, sprite* s);
void disp_nml_speed_main(u8* status, sprite* s);
void disp_nml_time_ball_main(u8* status, sprite* s);
void disp_nml_time_draw(sprite* s);
void disp_nml_score_main(u8* status, sprite* s);
void disp_nml_score_draw(sprite* s);
void disp_nml_world_frame_main(u8* status, sprite* s);
void disp_nml_world_frame_draw(sprite* s);
void disp_nml_world_text_main(u8* status, sprite* s);
// The floor frame's stretch W: what the texts after the icon need.
f32 disp_nml_world_frame_width();
// The right end of the floor frame's bar on the screen, or -1 while there
// is no frame: what lies beside it in the corner starts further right.
f32 disp_nml_world_frame_right();

// The ball a per-player sprite shows: ball p, or the current one for -1.
struct ball;
ball* disp_nml_ball_of(s32 player);

// A sprite of the display with the squeeze of its screen edge.
sprite* disp_nml_sprite(s8 kind, f32 x, f32 y, s16 squeeze_x);

// One tick of the score counter: the shown value climbing towards score.
s32 disp_nml_score_step(s32 shown, s32 score);
// The speed meter's value for a speed in units per tick.
s32 disp_nml_speed_value(f32 units_per_tick, s32 language, s32 rate);
// The bitmap of the speed caption that names the unit of disp_nml_speed_value
// in a language (mph in English, km/h elsewhere).
u16 disp_nml_speed_caption(s32 language);
