/*
 * Defines the language index, zero until set, and the six-entry suffix table.
 */
#include "core/os/language.h"

s32 language_index;
const char* const language_suffix_table[LANGUAGE_COUNT] = {"", "_g", "_f", "_s", "_i", ""};
