// Replays.
#pragma once

// Frees every replay slot and the compact replay.
void replay_free_all();
