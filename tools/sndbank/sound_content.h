// The one description of the demo disc's sound effects: per sound group its
// id range, and per effect id whether it plays from the group's collection or
// from its server bank, whether it loops and how it is made. The bank
// writers read it to make each group's files; the sound table's generator
// reads it too, so that every id the table names is answered.
#pragma once
#include "platform/types.h"

#include <string>
#include <vector>

enum sound_make : u8 {
    SOUND_BLIP,   // a short sine tone (param: Hz)
    SOUND_TICK,   // a short square click (param: Hz)
    SOUND_BOUNCE, // a low thump: a falling pair of tones with a little noise
    SOUND_ROLL,   // a looping layer of filtered noise (param: cutoff Hz)
    SOUND_BEEP,   // a timer beep, square (param: Hz)
    SOUND_CHIRP,  // a cry as a bird-like chirp (param: Hz)
    SOUND_WORD,   // a narrator word (param: its index in the word list)
    SOUND_CALL,   // a party game's spoken call (param: its index in the call list)
};

struct sound_effect_desc {
    u16 id;
    bool server; // from the group's server bank, else its collection
    bool looping;
    sound_make make;
    u32 param;
};

struct sound_group_desc {
    s32 group;        // the sound group number
    const char* base; // its files' base name
    s32 first_id;     // the unit's base
    s32 count;        // ids first_id .. first_id + count - 1
    std::vector<sound_effect_desc> effects;
};

// The groups the demo disc ships: 1 "allse", 15 "comn", 21 "comn2",
// 16 "ending" (the ending's temporary group), 26 "appse0" (last).
const std::vector<sound_group_desc>& sound_content_groups();
// The baseball and tennis games' own sets, loaded by name while their game
// runs (group -1): "bbl", ids 0-119 from its collections only, and "ten",
// ids 100-159 with a server bank for the ball's hits.
const std::vector<sound_group_desc>& sound_content_party_sets();

// The narrator's words, in English; sound_content_word gives them in the
// language of a collection (0 plain/English, 1 German, 2 French, 3 Spanish,
// 4 Italian).
constexpr u32 SOUND_WORDS = 18;
const char* sound_content_word(u32 word, s32 language);
// The party games' spoken calls (the words of their call-outs and titles),
// by language as the words are.
constexpr u32 SOUND_CALLS = 8;
const char* sound_content_call(u32 call, s32 language);
// The effect id that speaks a word: 200-208 and 210-218.
u16 sound_content_word_id(u32 word);
// The espeak-ng voice of a collection's language.
const char* sound_content_voice(s32 language);
// The file name suffix of a collection's language ("", "_g", "_f", "_s", "_i").
const char* sound_content_suffix(s32 language);

struct sound_file {
    std::string name;
    std::vector<u8> bytes;
};

// A group's files: the script and a collection per language (for the
// "sndvrk" pack) and, when it has server sounds, the bank pair (for
// "sndhdbd"). Words are spoken by espeak-ng when the group has any, which
// must be installed. False with the reason otherwise.
bool sound_content_files(const sound_group_desc& group, std::vector<sound_file>* sndvrk,
                         std::vector<sound_file>* sndhdbd, std::string* why);

// The mono samples of one effect at rate (words at espeak-ng's own rate,
// given back in rate).
bool sound_content_make(const sound_effect_desc& effect, s32 language, u32* rate,
                        std::vector<s16>* pcm, std::string* why);
