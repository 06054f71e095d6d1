// The attract and title mode: the main-mode handler of MD_ADV, its sub-mode
// handlers (the lead-in, the logos, the demo and movie glue, the title and
// the start sequence that hands over to the selection mode) and the steps
// that the controls screen and the replay showings share.
#pragma once
#include "platform/types.h"

// Bit of mode.flag: a title transition runs (the start checks rest).
constexpr u32 ADV_FLAG_TITLE_TRANSITION = 0x2000;

// The last sub-mode run other than the start sequence's; the draw reads it.
extern s32 adv_last_sub_mode;
// 0xRRGGBB the frame is cleared with in the lead-in and the start sequence.
extern u32 adv_clear_colour;
// Ticks until the title is requested; 0 = none pending.
extern s32 adv_title_countdown;
extern s32 adv_demo_end_countdown;
extern s32 adv_attract_counter;
extern s8 adv_movie_list[4];
extern s8 adv_movie_index;
// True when the attract demo ended on its own (no Start or A ended it): the
// movie page follows it instead of the title.
extern bool adv_demo_left_alone;
// False until the first Start after boot has looked for the saved game.
extern bool adv_card_checked;

void sub_mode_adv();
void adv_movie_init();
void adv_movie_return();
void adv_logo_init();
void adv_logo_main();
void adv_demo_init();
void adv_demo_main();
void adv_start_init();
void adv_start_main();
void adv_title_init();
void adv_title_main();
void adv_title_reinit();
void adv_first_logo_init();
void adv_first_logo_main();

// Starts the return to the title, which is requested n ticks later.
void adv_title_transition(s32 n);
// One step of the attract counter's sounds and colour.
void adv_attract_timer();

// Steps the other attract screens share.
bool adv_paused();
void adv_one_player_setup();
// Start or A on any pad starts the title transition; true when it did.
bool adv_check_start(s32 min_timer);
void adv_debug_skip();
void adv_closing_fade();
void adv_set_title_wide();

// The author mode's hooks for the attract movie.
void adv_movie_start_hook();
void adv_movie_frame_hook(u32 flags);
void adv_movie_end_hook(u32 flags);
void adv_movie_draw_hook();
// What the attract movie page asks of the author mode (above the front end):
// its playback setters and position queries, installed by the game's top.
// Unset, the movie page goes straight back.
struct adv_author_services {
    void (*state_clear)();
    void (*set_scene)(s32 scene);
    void (*set_next_mode)(s32 main_mode, s32 sub_mode);
    void (*set_start_hook)(void (*fn)());
    void (*set_frame_hook)(void (*fn)(u32 flags));
    void (*set_end_hook)(void (*fn)(u32 flags));
    void (*set_draw_hook)(void (*fn)());
    s32 (*get_step)();
    s32 (*get_step_count)();
    s32 (*get_scene_frame)();
    s32 (*get_scene_length)();
    void (*end)();
};
extern adv_author_services adv_author;
