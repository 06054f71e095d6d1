// Ambience by background type: when a background is loaded (and at every
// SOUND start) its type picks an init that starts its streamed effects and a
// per-tick hook that the SOUND event runs. Only the boat game's river sounds.
#pragma once
#include "platform/types.h"

struct ambience_entry {
    s8 type; // background type
    void (*init)(s32 type, s32 row);
    void (*frame)();
};
constexpr s32 AMBIENCE_ROWS = 4;
extern const ambience_entry ambience_table[AMBIENCE_ROWS];
// The selected row's per-tick function; null none.
extern void (*ambience_hook)();

struct ambience_river_state {
    f32 current; // the river's volume, followed towards the target
    f32 target;
};
extern ambience_river_state ambience_river;

// At the end of every background load and at every SOUND start.
void stage_ambience_select();
// Runs the hook; once per SOUND main.
void stage_ambience_frame();
// Every streamed effect stops; from the SOUND dest.
void stage_ambience_stop();
// The river's target volume (the boat game's module).
void stage_ambience_set_target(s32 volume);

void ambience_river_init(s32 type, s32 row);
void ambience_river_frame();
