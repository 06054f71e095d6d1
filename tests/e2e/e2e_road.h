// The road from boot to play that the end-to-end scripts follow, in one
// place: when something on the road takes longer, the ticks change here.
// The ticks are the input script's (50 a second from boot).
#pragma once

#include <string>
#include <utility>

namespace e2e::road {

// Start ends the attract demo (its movie covers the title until then; the
// demo runs from tick 62 and ignores Start for its first 50 ticks, up to
// tick 111). Every tick of the road below, and every tick the scripts time
// from it (after_demo), counts from this one: a change to when the demo can
// be ended is this one edit.
constexpr unsigned MOVIE_START_TICK = 140;
// Start on the title; the start-up card check follows.
constexpr unsigned TITLE_START_TICK = MOVIE_START_TICK + 100;
// The card check's notice (no card: 71/72; a fresh card: the save question)
// waits for A this long after Start on the title.
constexpr unsigned CARD_NOTICE_DELAY = 65;
// On a fresh card the start-up load ends 168 ticks after the demo's end
// and the title's own save question shows from 169 after it (A at this
// tick: YES); the save job writes without asking again, "saved" from 307
// (A here).
constexpr unsigned FRESH_CARD_YES_TICK = MOVIE_START_TICK + 180;
constexpr unsigned FRESH_CARD_SAVED_TICK = MOVIE_START_TICK + 317;
// On the selection menu: down to "STORY MODE", and Start.
constexpr unsigned SELECT_DOWN_TICK = MOVIE_START_TICK + 214;
constexpr unsigned SELECT_START_TICK = MOVIE_START_TICK + 218;
// PRACTICE opens its stage select, which takes a press this many ticks after
// the Start that chose practice (it opens on the first floor: Start plays
// it); the floor then begins this much later than the menu's own games do.
constexpr unsigned STAGE_SELECT_TICKS = 12;
// A normal game with no card or on a fresh card starts with the extra apes
// of a new record: five lives, and a continue gives five again.
constexpr unsigned START_LIVES = 5;
// Every floor opens with its stage title, which stands TITLE_TICKS before
// READY comes; READY stands 151 ticks before play.
constexpr unsigned TITLE_TICKS = 200;
constexpr unsigned READY_TO_PLAY_TICKS = 151;
// The same, to add to the signed ticks of a road past a floor's start.
constexpr int TITLE = int(TITLE_TICKS);
// The first floor of a normal game begins (SMD_GAME_READY_INIT) and plays
// from here.
constexpr unsigned FIRST_READY_TICK = MOVIE_START_TICK + 219;
constexpr unsigned PLAY_TICK = FIRST_READY_TICK + TITLE_TICKS + READY_TO_PLAY_TICKS;
// After a goal in the normal game, practice and the story the goal's banner
// stands GOAL_STEP_TICKS (from SMD_GAME_GOAL_INIT), then the floor's replay
// plays for GOAL_REPLAY_TICKS (from SMD_GAME_GOAL_REPLAY_INIT) before the
// game goes on: every tick of a road past a goal's replay comes
// GOAL_REPLAY_TICKS later than it would without one. A during the replay
// skips the rest: the game goes on the tick after the press is seen.
constexpr unsigned GOAL_STEP_TICKS = 151;
constexpr unsigned GOAL_REPLAY_TICKS = 300;
// The same, to add to the signed ticks of a road.
constexpr int REPLAY = int(GOAL_REPLAY_TICKS);
// The first floor's goal of the normal game rolled forward from PLAY_TICK
// (SMD_GAME_GOAL_INIT), its replay, and the second floor's READY.
constexpr unsigned FIRST_GOAL_TICK = PLAY_TICK + 98;
constexpr unsigned FIRST_REPLAY_TICK = FIRST_GOAL_TICK + GOAL_STEP_TICKS;
constexpr unsigned SECOND_READY_TICK = FIRST_REPLAY_TICK + GOAL_REPLAY_TICKS;
// The game-end save after the pause menu's Exit game or the name entry:
// with no card, the card's no-card screen comes 120 ticks after the A on
// Exit (61 after the name entry's end) and waits for A; the selection menu
// (or the title) follows that A at once. A this long after Exit is safe.
constexpr unsigned EXIT_SAVE_A_DELAY = 132;
constexpr unsigned NAME_ENTRY_SAVE_A_DELAY = 72;

// The story. STORY MODE (down and Start on the menu) first plays the opening
// scene while nothing of the story is won; the world select then comes up
// at STORY_SELECT_TICK and takes presses STORY_SELECT_SETTLE_TICKS later,
// on the first entry not cleared of the current world (on a fresh story:
// world 1's first, the Beginner course's first floor). A chosen entry's
// floor plays STORY_FLOOR_PLAY_DELAY ticks after its A. A floor won comes
// back to the select (the world's scene first when it was the fifth).
constexpr unsigned STORY_SELECT_TICK = MOVIE_START_TICK + 593;
constexpr unsigned STORY_SELECT_SETTLE_TICKS = 10;
constexpr unsigned STORY_SELECT_A_TICK = STORY_SELECT_TICK + 12;
constexpr unsigned STORY_READY_TICK = STORY_SELECT_A_TICK + 2;
constexpr unsigned STORY_FLOOR_PLAY_DELAY = 2 + TITLE_TICKS + READY_TO_PLAY_TICKS;
constexpr unsigned STORY_PLAY_TICK = STORY_SELECT_A_TICK + STORY_FLOOR_PLAY_DELAY;
// A card holding the game's save is loaded at the start, without a press:
// the menu comes up later than without a card. A story on it that has won
// something skips the opening: its world select is up two ticks after Start.
constexpr unsigned LOADED_SELECT_DOWN_TICK = MOVIE_START_TICK + 280;
constexpr unsigned LOADED_SELECT_START_TICK = MOVIE_START_TICK + 284;
constexpr unsigned LOADED_STORY_A_TICK = LOADED_SELECT_START_TICK + 16;
constexpr unsigned LOADED_STORY_PLAY_TICK = LOADED_STORY_A_TICK + STORY_FLOOR_PLAY_DELAY;

// Frame n of --shots holds the picture drawn after tick 2n - 23: the frame
// of a road tick moves with the road.
constexpr unsigned frame_of(unsigned tick) {
    return (tick + 23) / 2;
}

// Ticks and frames timed from Start on the demo: the script tick t ticks
// after it, and the frame holding the picture of that tick.
constexpr int after_demo(int t) {
    return int(MOVIE_START_TICK) + t;
}
constexpr int frame_after_demo(int t) {
    return int(frame_of(MOVIE_START_TICK + unsigned(t)));
}

// Start on the attract demo, then `title` on the title (pad 0's words:
// "start" for a game, "cross circle", A + B, for the debug start menu). The
// lines after the pads' first lines.
inline std::string past_the_title(const char* title = "start") {
    return std::to_string(MOVIE_START_TICK) + " 0 start\n+2 0\n" +
           std::to_string(TITLE_START_TICK) + " 0 " + title + "\n+2 0\n";
}

// Start on the attract movie and the title, the card notice's accept button
// (A; Japanese swaps A and B), up to the selection menu.
inline std::string to_the_selection_menu(const char* accept = "cross") {
    return "0 0\n" + past_the_title() + "+" + std::to_string(CARD_NOTICE_DELAY) + " 0 " +
           accept + "\n+2 0\n";
}

// The same with pads 0 to count - 1 plugged in from the first tick; the
// menu takes presses from 210 ticks after Start on the demo.
inline std::string with_pads(int count) {
    std::string s = to_the_selection_menu();
    std::string plugs;
    for (int p = 1; p < count; ++p)
        plugs += "0 " + std::to_string(p) + "\n";
    return s.insert(4, plugs); // after the first line, "0 0"
}

// Two players in turns on a normal game, both holding the stick back from
// the floor's first play: every attempt falls off and the turn passes.
inline std::string two_players_falling_in_turns() {
    const unsigned join = SELECT_DOWN_TICK, floor = PLAY_TICK + 4;
    std::string pads = with_pads(2);
    for (const auto& [tick, pad] :
         {std::pair{join, 0}, std::pair{join + 4, 1}, std::pair{join + 8, 0}})
        pads += std::to_string(tick) + " " + std::to_string(pad) + " start\n+2 " +
                std::to_string(pad) + "\n";
    return pads + std::to_string(floor) + " 0 ly=127\n+0 1 ly=127\n";
}

// The same on a fresh card: YES on the title's save question, A on "saved".
inline std::string to_the_selection_menu_saving() {
    return "0 0\n" + past_the_title() + std::to_string(FRESH_CARD_YES_TICK) + " 0 cross\n+2 0\n" +
           std::to_string(FRESH_CARD_SAVED_TICK) + " 0 cross\n+2 0\n";
}

// ... and Start on the selection menu: a one-player normal game.
inline std::string to_the_first_floor(const char* accept = "cross") {
    return to_the_selection_menu(accept) + std::to_string(SELECT_START_TICK) + " 0 start\n+2 0\n";
}

// STORY MODE on the menu and A on the world select: the floor of the first
// entry not cleared plays from STORY_PLAY_TICK (no card).
inline std::string to_the_story_floor(const char* accept = "cross") {
    return to_the_selection_menu(accept) + std::to_string(SELECT_DOWN_TICK) + " 0 down\n+2 0\n" +
           std::to_string(SELECT_START_TICK) + " 0 start\n+2 0\n" +
           std::to_string(STORY_SELECT_A_TICK) + " 0 cross\n+2 0\n";
}

// The same on a card holding a story under way (e2e_story_card.h): the
// floor plays from LOADED_STORY_PLAY_TICK.
inline std::string to_the_loaded_story_floor() {
    return "0 0\n" + past_the_title() + std::to_string(LOADED_SELECT_DOWN_TICK) +
           " 0 down\n+2 0\n" + std::to_string(LOADED_SELECT_START_TICK) + " 0 start\n+2 0\n" +
           std::to_string(LOADED_STORY_A_TICK) + " 0 cross\n+2 0\n";
}

// The A that answers the game-end save's no-card screen after Exit game was
// chosen at exit_tick.
inline std::string no_card_after_exit(unsigned exit_tick, const char* accept = "cross") {
    return std::to_string(exit_tick + EXIT_SAVE_A_DELAY) + " 0 " + accept + "\n+2 0\n";
}

} // namespace e2e::road
