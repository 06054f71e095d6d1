/*
 * Defines the shared language index, which holds English until something writes it.
 */
#include "core/language.h"

s32 language = LANGUAGE_ENGLISH;
