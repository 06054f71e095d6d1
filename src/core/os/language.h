// The language of every player-visible text, chosen at boot.
#pragma once
#include "platform/types.h"

// 0 English, 1 German, 2 French, 3 Spanish, 4 Italian, 5 Japanese.
extern s32 language_index;
constexpr s32 LANGUAGE_COUNT = 6;
extern const char* const language_suffix_table[LANGUAGE_COUNT];
