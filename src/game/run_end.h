// What the game under way owes the card when the run ends, however it ends
// (the window closed, a signal, the last of --frames): settled here before
// the run-end save writes it.
#pragma once

// A floor whose goal was crossed counts as its goal's road would count it
// (a story floor won, a course's last floor cleared); a game under way is
// then left as Exit game leaves it: a story's points join the play points,
// a normal game of one player pays its score and counts the game, one of
// two to four players settles nothing. Practice and the competition earn
// nothing. A name entry under way (after a game, or on a party game's
// board) is closed as one with nothing typed: every new row it shows keeps
// its record under the default name of its player's character.
void game_run_end_settle();
