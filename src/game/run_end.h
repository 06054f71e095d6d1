// What the game under way owes the card when the run ends, however it ends
// (the window closed, a signal, the last of --frames): settled here before
// the run-end save writes it.
#pragma once

// A floor whose goal was crossed counts as its goal's road would count it
// (a story floor won, a course's last floor cleared); a story game under
// way is left as Exit game leaves it, its points joining the play points.
void game_run_end_settle();
