// The console's system settings as the game may query them. The language is
// held as the game's language index (0 English, 1 German, 2 French, 3 Spanish,
// 4 Italian, 5 Japanese); the executable sets it from its command line.
#pragma once

constexpr int EE_LANGUAGE_COUNT = 6;

// Stops the program for an index outside 0..5.
void ee_config_set_language(int language);
// 0 (English) until set.
int ee_config_language();
