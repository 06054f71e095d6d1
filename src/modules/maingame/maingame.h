// The main game module's own record and the services its sub-modes share.
// The module runs the floors of a one-player normal game through the
// resident services: each floor is loaded, played, and ended by a goal, a
// fall-out or the time running out.
#pragma once
#include "core/math/math_types.h"
#include "platform/types.h"

struct course_cmd;

// What a player of a game in turns carries while the others play.
struct maingame_player {
    s32 stage;
    s32 next_stage;
    s32 lives;
    s32 bananas;
    s32 score;
    const course_cmd* course_at; // where the player stands in the course script
    s32 points;                  // a competition's place bonuses over the floors
};

// The module's state; it lives in the module's zero-initialised data.
struct maingame_work {
    s32 stage;      // the floor being played (or about to be)
    s32 next_stage; // the floor after a goal, -1 at the end of the course
    s32 lives;      // lives left, kept over the floors
    s32 bananas;    // bananas carried over the floors
    s32 score;
    u8 started;                 // the first floor of the game is set up
    u8 end_saving;              // the game-end save's card job runs
    maingame_player players[4]; // the players of a game in turns
    s32 naming;                 // the next player the name entry may serve
};
extern maingame_work maingame;

// The sub-mode handlers, by sub-mode number from SMD_GAME_TOP on.
typedef void (*maingame_mode_fn)();
extern const maingame_mode_fn* const maingame_modes;
extern const s32 maingame_mode_count;

// Floors: the start of a game, a floor made ready to play, and the end.
void maingame_game_start();
// The shell colour of a player's ball: the green one ball alone, each
// player's own colour (the heads-up display's) once two or more play.
s32 maingame_ball_colour(s32 slot);
void maingame_floor_start();
void maingame_floor_stop();
// The continue offer (maingame_continue.cpp): it stands this long, in ticks
// at 60 a second, before it becomes the game over; its length at the tick
// rate; its draw.
constexpr s32 MAINGAME_CONTINUE_TIME = 600;
s32 maingame_continue_ticks();
void maingame_continue_draw();
// The ball of the player in play.
struct ball;
ball* maingame_ball();

// Players taking turns (maingame_turns.cpp): a normal game of two players
// or more plays one ball at a time, each player with their own floor, lives,
// bananas and score.
bool maingame_in_turns();
void maingame_turns_start();
// Hands the floor to the next player waiting (the same player when nobody
// waits); true when another player's turn begins.
bool maingame_turn_pass();
// The current player's game is over: true when another player plays on.
bool maingame_turn_leave();
// After a game in turns: makes the next player whose results reach the
// board the current player, for the name entry; false when none is left.
bool maingame_turn_name_next();

// The competition (maingame_competition.cpp): every player's ball on the
// floor at once, each in its own view of the split screen.
bool maingame_in_competition();
void maingame_competition_views();
// Each ball's lives, bananas and score into its player's record.
void maingame_competition_keep();
// Every tick of a competition: which players' views show which balls and
// apes.
void maingame_competition_apes();
void maingame_result_init();
void maingame_result_main();
// The close of a competition (maingame_lineup.cpp): the line-up of the
// players' apes by their points, run as the competition's game over; each
// player's final place (0 first, players level on points share it; -1 for
// a player not in the game).
void maingame_lineup_ranks(s8 ranks[4]);
void maingame_lineup_init();
void maingame_lineup_main();
void maingame_lineup_draw();

// The story road (maingame_story.cpp). The road's place outlives the module:
// a story left by the pause menu's Stage select starts again at the floor
// left; one that is over (its end, a game over, Exit game) starts again at
// the road's beginning.
void maingame_scenario_init();
void maingame_scenario_return();
void maingame_story_over();
// True when the floor was the story's: the road goes on.
bool maingame_story_floor_cleared();
// The story's numbers: a story ball's score and bananas at a floor's start,
// and the story board's points, floors cleared and play time (1/60 s).
void maingame_story_numbers(s32* score, s32* bananas);
s32 maingame_story_points();
s32 maingame_story_floors_cleared();
s32 maingame_story_play_time();
void maingame_ending_init();
void maingame_ending_main();
// After the ending: the road goes on to the ending movie.
void maingame_ending_done();
// What moves the ending past its holds; run after each ending tick.
void maingame_ending_watch();
// The story's end, after the roll: the points the story brought join the
// play points and the system data is saved as at a game's end; true once
// the save's card job has ended (called every tick until then).
bool maingame_story_end();
void maingame_roll_init();
void maingame_roll_main();
// The credits rising over black (the roll sub-modes' draw).
void maingame_roll_draw();
void maingame_back_to_title();

// The ring floor of the name-entry switch (maingame_ring.cpp): our own
// floor with the 48 lettered buttons.
constexpr s32 MAINGAME_RING_STAGE = 350;
void maingame_ring_init();
void maingame_ring_main();
// The game-end save (maingame_save.cpp): starts the system data's quiet save
// and answers true once its card job has ended, whatever its result; called
// every tick until then.
bool maingame_end_save();

// The pause menu's View stage (maingame_view.cpp): the VIEW event's functions
// and the view's draw, handed over while the module is linked.
struct maingame_view_record {
    vec3 middle; // the floor's middle, which the camera circles
    f32 radius;  // the floor's bounds
    s32 pad;     // the pad that opened the menu
    s32 camera;  // the camera lent to the view
    s16 turn;    // around the middle
    s32 tilt;    // above the floor's level
    f32 distance;
};
extern maingame_view_record maingame_view;
void maingame_view_install();
void maingame_view_uninstall();
void maingame_view_draw();

// The replay after a goal (maingame_goal_replay.cpp): the floor's recording
// is kept in a replay slot of its own player, and played back under the
// replay clock between the goal and what follows it.
void maingame_goal_replay_record();
// Called as the goal begins: the camera the replay takes up at its goal.
void maingame_goal_replay_keep_camera();
// How long the replay lasts at the running tick rate, unless skipped.
s32 maingame_goal_replay_ticks();
// Whether the floor's recording can be played back now.
bool maingame_goal_replay_ready();
void maingame_goal_replay_init();
// True once the replay is over (run out or skipped with A).
bool maingame_goal_replay_main();
