// The author mode: the main-mode handler of MD_AUTHOR and its sub-mode handlers.
#pragma once

void sub_mode_author();
void author_select_init();
void author_select_main();
void author_play_init();
void author_play_main();
void author_play_story_init();
void author_play_from_sel();
void author_play_ret_sel();
void author_play_ending_init();
