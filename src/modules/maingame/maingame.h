// The main game module's own record and the services its sub-modes share.
// The module runs the floors of a one-player normal game through the
// resident services: each floor is loaded, played, and ended by a goal, a
// fall-out or the time running out.
#pragma once
#include "core/math/math_types.h"
#include "platform/types.h"
#include "world/camera_record.h"

struct course_cmd;

// The Ultimate run's record as the card keeps it (little-endian words).
constexpr u32 MAINGAME_ULTIMATE_BYTES = 52;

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
    u8 end_asking;              // the game-end save's question (autosave off)
    maingame_player players[4]; // the players of a game in turns
    s32 naming;                 // the next player the name entry may serve
    u8 ultimate_loaded;         // the Ultimate run goes on from the card's record
    u8 ultimate_data[MAINGAME_ULTIMATE_BYTES]; // the card's record, read or to write
    u8 earned;                  // what the game earned is settled (once a game)
    u8 course_cleared;          // the course's last floor was cleared
    s32 earned_points;          // the play points the game brought
    // A resumed Ultimate run's score from the card: the sitting that saved
    // it paid it when it ended.
    s32 score_paid;
    // The floor's goal is crossed and its road (the banner, the replay) has
    // not gone on yet: what the road settles is still owed.
    u8 goal_road;
    // The card's Ultimate record is this run's own (loaded, or saved by it).
    u8 ultimate_own;
    // The Ultimate save's question over a record that is not this run's.
    u8 ultimate_asking;
    // A run beyond a course's floors has begun: its announcement is owed
    // before its first floor.
    u8 announce;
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
// The floor's opening shots (maingame_cameras.cpp): the players' cameras
// fly in from the whole stage on a floor's first try and take the play
// camera as play begins; three players in four quarters get the fourth
// filled with the overview of their balls.
void maingame_fly_in_start();
void maingame_fly_in_land();
void maingame_overview_view();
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

// What a game earns (maingame_earned.cpp): settled once when the game is
// over, by whichever end comes first (the game over, the course cleared,
// Exit game, the game-end save). The game's points are its score, every
// player's in turns; a resumed Ultimate run's, what it added to the score
// the card carried.
s32 maingame_game_points();
// The Ultimate course is played (mode flag): its clear is no course of the
// three whose clears open it.
constexpr u32 MAINGAME_ULTIMATE_RUN = 0x20000000;
bool maingame_ultimate_run();
void maingame_earned_settle();
// The run ends with a game under way: what it earned is settled as the pause
// menu's Exit game settles it (the run-end save follows). A normal game of
// one player pays its points and counts the game; Exit game leaves a game
// of two to four players without settling anything, and so does this.
void maingame_run_end_earned();
// The course cleared (maingame_cleared.cpp): after the course's last floor
// the floors, the score and the points it brought are shown with the news
// of what it opened, before the name entry.
void maingame_cleared_init();
// The clear recorded and, for a player alone, what the game earned settled.
void maingame_cleared_record();
bool maingame_cleared_main();
// The screen's heading, the run's name in a language, and its floors (the
// Ultimate course's: those of all its sections).
const char* maingame_cleared_heading(s32 language);
s32 maingame_cleared_floors();

// The story (maingame_story.cpp), played world by world. Its step is the
// resident story_road_place, which outlives the module over the scenes; a
// story that is over (its end, a game over, Exit game) starts again at
// STORY_STEP_START, which takes up the progress the card keeps.
enum story_step : s32 {
    STORY_STEP_START,       // chosen from the menu
    STORY_STEP_OPENING,     // the opening scene (nothing won yet)
    STORY_STEP_SELECT,      // the world select
    STORY_STEP_FLOOR,       // the chosen entry's floor
    STORY_STEP_WORLD_SCENE, // the scene of the world just completed
    STORY_STEP_LAST_SCENE,  // after the tenth world
    STORY_STEP_ENDING,      // the ending's sequence
    STORY_STEP_CREDITS,     // the ending movie, the credits and the save
};
void maingame_scenario_init();
void maingame_scenario_return();
void maingame_story_over();
// The floor of an entry chosen on the world select.
void maingame_story_play(s32 world, s32 entry);
// True when the floor was the story's: the story goes on.
bool maingame_story_floor_cleared();
// The chosen entry's time limit in 60-Hz frames.
s32 maingame_story_time_limit();
// The world select (maingame_story_select.cpp): the open worlds and their
// entries; SMD_GAME_SCENARIO_MAIN runs it.
void maingame_story_select_init();
void maingame_story_select_main();
// What stands behind the story's hand-overs: the floor as it was left, and
// nothing behind the world select.
void maingame_story_scenario_draw();
// The story's numbers: a story ball's score and bananas at a floor's start,
// and the story board's points, floors cleared and play time (1/60 s).
void maingame_story_numbers(s32* score, s32* bananas);
s32 maingame_story_points();
s32 maingame_story_floors_cleared();
s32 maingame_story_play_time();
// The ending (maingame_ending.cpp): a normal game's cleared course (Beginner
// A, Advanced B, Expert C) and the story's end play it to its end.
void maingame_ending_init();
void maingame_ending_main();
// A normal game's course closed by the ending: the plain course, not its
// extra or master run nor the Ultimate course.
bool maingame_course_ending();
// After the ending: a normal game goes on to the course-cleared screen, the
// story to the ending movie.
void maingame_ending_done();
// The tumbling bodies thrown as a course sets up its stage; run after each
// ending tick.
void maingame_ending_watch();
// The story's end, after the roll: the system data is saved as at a game's
// end; true once the save's card job has ended (called every tick until
// then).
bool maingame_story_end();
// In a story, the points its floors won join the play points (once: the
// last game's points are cleared as they are added): when the story is won,
// before its ending, and when it is left or lost, before the game's save.
void maingame_story_points_keep();
// The ending talk's points (ending_text_points_hook): what the story or the
// normal game brought, the points held and what the next extra still costs.
void maingame_story_ending_points(s32* p, s32* t, s32* n);
void maingame_roll_init();
void maingame_roll_main();
// The credits rising over black (the roll sub-modes' draw).
void maingame_roll_draw();
void maingame_back_to_title();
// The run ends with a floor's goal crossed and its road (the banner, the
// replay) not yet run out: what that road would settle is settled now. A
// story floor is won (its clear, its points), a course's last floor cleared
// (the clear recorded, a player alone's points settled). Exit game on the
// goal's road settles it the same way before the game's save.
void maingame_goal_run_end();
// The run ends in the name entry of a game of several players in turns: the
// players whose scene had not come yet have their new rows kept as the
// scene's run end keeps the served player's (the default name of their
// character).
void maingame_name_entry_run_end();

// Practice's "RETRY?" after a floor ended without a goal
// (maingame_retry.cpp): asked in place of a life lost; YES plays the floor
// again, NO goes back to the stage select, QUIT to the selection menu.
bool maingame_retry_asked();
void maingame_retry_open();
void maingame_retry_main();

// The ring floor of the name-entry switch (maingame_ring.cpp): our own
// floor with the 48 lettered buttons.
constexpr s32 MAINGAME_RING_STAGE = 350;
void maingame_ring_init();
void maingame_ring_main();
// The game-end save (maingame_save.cpp): starts the system data's save (with
// autosave off after the player's YES on the "Save?" window; NO saves
// nothing) and answers true once its card job has ended, whatever its
// result; called every tick until then.
bool maingame_end_save();
// The "Save?" window's question (the Ultimate variant for the Ultimate run's
// record), one tick at a time: -1 while it is asked, then 1 for YES and 0
// for NO. *state is the caller's (0 before the question), kept until the
// caller sets it back to 0.
s32 maingame_save_question(u8* state, bool ultimate);

// The pause menu's View stage (maingame_view.cpp): the VIEW event's functions
// and the view's draw, handed over while the module is linked.
struct maingame_view_record {
    s32 pad;      // the pad that opened the menu
    s32 camera;   // the camera lent to the view
    struct camera orbit; // the view's own camera, circling the stage
};
extern maingame_view_record maingame_view;
void maingame_view_install();
void maingame_view_uninstall();
void maingame_view_draw();

// The runs beyond a course's floors (maingame_ultimate.cpp). A course
// cleared without a continue opens its extra run, the Expert extra run
// cleared so the master run (their first floors marked played, with news the
// first time); the master run cleared wins the second staff-roll game.
void maingame_course_cleared();
// The Ultimate course: the card's record of the run asked for as the course
// is chosen (LOAD_ULTIMATE), the run going on from it when the player loads
// it; each section cleared moves the run on to the next and saves the record
// (SAVE_ULTIMATE); the last one ends the run under its results and wins the
// first staff-roll game. The run's saves over its own record (loaded, or
// saved by an earlier section) ask nothing; a record that is not this run's
// is overwritten only when the player says so. A finished run's record is
// marked done, and the next Ultimate course starts fresh.
void maingame_ultimate_load_init();
void maingame_ultimate_load_main();
void maingame_ultimate_save_init();
void maingame_ultimate_save_main();
// At a game's start: the loaded run's lives, points, bananas, time and
// statistics back in play.
void maingame_ultimate_game_start();
// At a section's last goal: true when the run goes on (the next section's
// first floor is set and its save requested), false when it is over.
bool maingame_ultimate_section_end();
// The record into its card bytes, and back (false, changing nothing, for a
// record no run can have reached).
void maingame_ultimate_pack(u8* out);
bool maingame_ultimate_unpack(const u8* in, u32 size);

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
