// The memory-card messages: 135 texts in each of the six languages, in the
// game font's encoding (ASCII, Latin-1 letters, two-byte symbol and kana codes).
#pragma once
#include "platform/types.h"

constexpr s32 MC_MESSAGE_COUNT = 135;
constexpr s32 MC_LANGUAGE_COUNT = 6;
constexpr s32 MC_LANGUAGE_JAPANESE = 5;
// The Ultimate course's name: the game's name of the run, whatever the files say.
constexpr s32 MC_MSG_ULTIMATE_NAME = 70;

// Entry id * 6 + language; built on first use.
extern const char* mc_message_table[MC_MESSAGE_COUNT * MC_LANGUAGE_COUNT];
void mc_messages_build();
// The text of a message in a language; "" for an id outside the table.
const char* mc_message(s32 id, s32 language);
// The name of a level word of the play statistics (the run's name as the
// menus give it); null for a word that names no level.
const char* mc_level_name(u32 word, s32 language);

// The data files' texts as written (UTF-8 with {XXXX} codes) and the check of
// their conversion: the first text holding a character the font encoding has
// no code for, or -1 (then *bad_char is its code point).
struct mc_message_source {
    s32 id;
    s32 language;
    const char* utf8;
};
const mc_message_source* mc_message_sources(s32* count);
s32 mc_messages_unconverted(u32* bad_char);
// UTF-8 with {XXXX} codes into the font encoding; false (out cut) when a
// character has no code. out_size includes the terminator.
bool mc_text_encode(const char* utf8, char* out, u32 out_size, u32* bad_char);
