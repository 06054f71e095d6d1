// Rumble: the VIBRATION event carries out the rumble requests per pad.
#pragma once

void vibration_init();
void vibration_main();
// Stops all rumble.
void vibration_dest();
