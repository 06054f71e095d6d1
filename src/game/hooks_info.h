#pragma once

// Wires the game information, goal score and lens flare to the screens,
// items and world draw.
void hooks_info_install();
