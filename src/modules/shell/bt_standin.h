// The baseball and tennis games play their whole game inside their module's
// prolog. Until their own games are written, a stand-in does: it runs its own
// frames through the launcher's frame runner, plays a short scripted match
// that calls every resident service of these games (sound set and tracks,
// effects, pause menu and how-to windows, the dot-matrix face board), then
// releases everything, clears every hook and asks for the launcher's menu
// (or, after "Exit game", leaves the selection request standing).
#pragma once
#include "platform/types.h"

struct bt_standin_desc {
    const char* title;
    s32 game;              // 0 baseball, 1 tennis
    const char* sound_set; // "bbl", "ten"
    bool game_language;    // the collection by the game's language, else the console's
    const char* tracks[3]; // the match's two, then the closing cards'
    s32 (*pause_update)();
    void (*release)();       // the sound set's release
    s32 (*play_mode)();      // baseball's play-mode hook; null for tennis
    u16 sounds[3];           // effect ids of the match: plain, panned, placed
    s8 face_order[5];        // the board's pictures in the order they light
    u8 doubles, tournament, tie_break;
    u16 crowd_loop;          // a looping effect under play (the crowd), 0 none
};

// The whole game; returns when it is over.
s32 bt_standin_prolog(const bt_standin_desc* desc);
void bt_standin_epilog();

// The match's length in ticks at the game's rate (0 baseball, 1 tennis): at
// least 24 seconds, and as long as its score boards' timeline.
s32 bt_standin_match_ticks(s32 game);

// Where the stand-in is (for tests).
struct bt_standin_status {
    s32 match_tick; // ticks of play so far (the pause holds it)
    s32 frames;     // frames run in the prolog
    bool exited;    // "Exit game" ended it
};
bt_standin_status bt_standin_state();

// The match's script (bt_standin_match.cpp): what play does at tick t.
void bt_standin_match_tick(const bt_standin_desc& d, s32 t);
// What the match still holds of the sound (its crowd's loop) given back,
// however the match ends.
void bt_standin_match_end();
// The score boards and call-outs (bt_standin_seq.cpp): the game's sequence
// started with its module queries set, the timeline's starts at match tick t
// and the update (held while paused), and the end that frees everything.
void bt_standin_seq_begin(s32 game);
void bt_standin_seq_tick(s32 t, bool paused);
void bt_standin_seq_finish();
s32 bt_standin_seq_ticks(s32 game);
// Steps started (bit n for step n) and starts refused since the begin.
u64 bt_standin_seq_started();
s32 bt_standin_seq_refused();
// The board's dots: age, free at the end of their life, light a face.
void bt_standin_dots_age();
void bt_standin_dots_light(s32 picture, s8 colour_type);
