// The author mode (MD_AUTHOR): plays one author scene, a movie shown full
// screen with a scripted cut scene over it made of steps, each step one
// scene of the category's scene file. Story chapters, the attract movies,
// the endings and a debug browser all run through it. A caller fills the
// playback state (scene, next mode, hooks) and requests SMD_AUTHOR_PLAY_INIT.
#pragma once
#include "platform/types.h"

// Flags of author_state.
enum : u32 {
    AUTHOR_NEXT_MODE = 1,
    AUTHOR_END = 2,
    AUTHOR_SKIP = 4,
    AUTHOR_CONTINUOUS = 8,
    AUTHOR_ADVANCE = 16,
    AUTHOR_REPEAT = 32,
    AUTHOR_REPEAT_PENDING = 64,
};

// Bit of mode.flag set exactly while a playback is set up.
constexpr u32 M_MODE_AUTHOR_PLAYBACK = 0x4000000;

typedef void (*author_hook)();
typedef void (*author_flags_hook)(u32 flags);

struct author_state_record {
    u32 flags;
    s32 scene; // 0-54
    s32 step;
    s32 next_main_mode;
    s32 next_sub_mode;
    author_hook start_hook;
    author_flags_hook frame_hook;
    author_flags_hook end_hook;
    author_hook draw_hook;
};
extern author_state_record author_state;

constexpr s32 AUTHOR_SCENES = 55;
constexpr s32 AUTHOR_MAX_STEPS = 30;

// A row's steps are consecutive scene numbers of its category's file.
struct author_scene {
    const char* name;
    u32 category;
    u8 first_scene;
    u8 step_count;
};
extern const author_scene author_scene_table[AUTHOR_SCENES];
extern const u8 author_step_delay_table[AUTHOR_SCENES][AUTHOR_MAX_STEPS];
// Ten rows of four author scenes, by the current player's character.
extern const u8 author_ending_scene_table[10][4];

struct author_asset_event {
    s32 key; // -1 selected or about to start; 0-27 story points; 32767 ended
    s32 frame;
    s32 action;
    s32 a, b, c;
    const char* path; // action 1
};
struct author_asset_row {
    s32 count;
    const author_asset_event* events;
};
extern const author_asset_row author_asset_table[AUTHOR_SCENES];

enum : s32 { AUTHOR_ASSET_SELECT = -1, AUTHOR_ASSET_END = 32767 };

extern u8 author_play_counter;
struct author_seq_record {
    s32 fade;
    u32 flags; // 1 read-ahead done, 2 the movie newly opened
};
extern author_seq_record author_seq_state;

void author_state_clear();
// A scene outside 0-54 is refused with a message.
void author_set_scene(s32 n);
s32 author_get_scene();
// The disc carries the scene: its category's scene file is there (a disc
// without it has no cut scene at that place of the story).
bool author_scene_on_disc(s32 scene);
void author_set_next_mode(s32 main_mode, s32 sub_mode);
void author_set_start_hook(author_hook fn);
void author_set_frame_hook(author_flags_hook fn);
void author_set_end_hook(author_flags_hook fn);
void author_set_draw_hook(author_hook fn);
s32 author_get_step();
s32 author_get_step_count();
s32 author_get_scene_frame();
s32 author_get_scene_length();
void author_end();
void author_asset_events_run(s32 scene, s32 key, s32 frame);

// The scene number of a row's step.
s32 author_step_scene(s32 scene, s32 step);
// The ticks at the end of a row's last step that its players fade over
// (the story's, the ending's, the viewer's and the attract page's fade):
// the step's words are whole and read before them.
constexpr u16 AUTHOR_FADE_OUT_TICKS = 30;
// Starts a row's step; its last step keeps AUTHOR_FADE_OUT_TICKS as its
// way out.
void author_step_start(s32 scene, s32 step);
// Each author scene's movie file under "KOVIR\Data\movies\".
extern const char* const author_movie_table[AUTHOR_SCENES];
// The movie path of an author scene, with "25fps\" after "movies\" when
// the tick rate is not 60.
void author_movie_path(s32 scene, bool fps25, char* out, u32 size);
// The ending's author scene for the mode flag, course and character.
s32 author_ending_scene(u32 flag, s32 course, s32 character);

void sub_mode_author();
void author_select_init();
void author_select_main();
void author_select_draw();
void author_select_frame_hook(u32 flags);
void author_play_init();
void author_play_main();
void author_dest(const char* new_name, s32 new_sub_mode);
// The scene the next playback plays: the next one (54 wraps to 0) after
// continuous play, the same after a repeat.
void author_scene_after_playback();
void author_play_story_init();
void author_seq_init();
void author_seq_main(u32 flags);
void author_play_from_sel();
void author_sel_frame_hook(u32 flags);
void author_play_ret_sel();
void author_play_ending_init();
void author_ending_frame_hook(u32 flags);
void author_draw();
