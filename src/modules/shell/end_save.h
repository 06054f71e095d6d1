// The save at a game's end, shared by the modules that keep something on the
// card when their game is over (the main game's records and unlocks, a party
// game's records): the system data goes to the card as soon as the game is
// over, so that it outlives the run even when the player never opens the
// pause menu's save. An intact save is overwritten without a question; the
// card's own screens still show when there is no card or no room, and wait
// for the player there.
#pragma once
#include "platform/types.h"

// Called every tick until it answers true: the first call starts the quiet
// save of the system data (waiting while another card job finishes) and
// sets *job_running; true once that job has ended, whatever its result,
// with *job_running cleared again. *job_running lives in the caller's
// module data.
bool module_end_save(u8* job_running);
// The same with flags added to the job's (MC_OPT_ASKED: the caller has
// asked the save question on its own window, and the job does not ask it
// again).
bool module_end_save(u8* job_running, u32 extra_flags);
