#pragma once

// Wires the replay recorder's marks to the game information, the wormholes
// and the goal tape's clock, and playback to the balls and cameras.
void hooks_replay_install();
