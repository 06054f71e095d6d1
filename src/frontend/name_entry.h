// Name entry: the NAME_ENTRY event behind the name-entry screens.
#pragma once
#include "platform/types.h"

void name_entry_event_init();
void name_entry_event_main();
void name_entry_exit(s32 reason);
// The name-entry scene after a run, run from a mode's INIT and MAIN and drawn
// by its draw; it sets the mode record's frame timer to 0 when it is done.
void name_entry_init();
void name_entry_main();
void name_entry_scene_draw();
// Takes the scene down: at the sub-mode change that leaves it, or before the
// next player's scene starts in the same sub-modes.
void name_entry_dest();
// The run ends with the scene under way: a new row it has ranked is kept as
// an entry closed with nothing typed keeps it, under the default name of the
// player's character (a name confirmed with the end letter and not yet
// written is written as it stands). Nothing once the row is committed, or
// outside the scene.
void name_entry_run_end();
// The run ends before the scene of a further player of several came: their
// results are ranked into the board as that scene would rank them and a new
// row takes the default name of their character.
void name_entry_run_end_unserved();
