// The pause menu of the game and party-game modes.
#pragma once

void pause_main();
