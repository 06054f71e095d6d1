// The game's language index: 0 English, 1 German, 2 French, 3 Spanish,
// 4 Italian, 5 Japanese. Written once at boot; everything that picks a text or
// a file variant reads it.
#pragma once
#include "platform/types.h"

enum : s32 {
    LANGUAGE_ENGLISH,
    LANGUAGE_GERMAN,
    LANGUAGE_FRENCH,
    LANGUAGE_SPANISH,
    LANGUAGE_ITALIAN,
    LANGUAGE_JAPANESE,
};

extern s32 language;
