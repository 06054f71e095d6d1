#pragma once

// The front end's music requests and the stage's tune go to the music
// commands and the soft-stream ports.
void hooks_music_install();
