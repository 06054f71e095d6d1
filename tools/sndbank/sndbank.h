// Writes the effect server's bank pairs and the sound groups' bank scripts.
//
// A bank pair is our own layout (docs/sound-banks.md; the server's reader is
// platform/sound/effect_server): the ".hd" header, little-endian,
//   "KVSB", u16 version 1, u16 sound count n, u32 bytes of the ".bd", u32 0,
//   n entries of 24 bytes: u32 offset into the .bd, u32 byte length, u32 rate,
//   u32 sample count, u32 loop start sample (0xFFFFFFFF none), u8 encoding
//   (0 16-bit PCM, 1 ADX-form ADPCM), u8 base volume 0-127, u16 0;
// and the ".bd", the sounds' mono sample data one after another.
//
// A bank script ("unit count base", then "mxm index a b flag" lines) maps a
// range of sound ids to collection samples (b = sample + 1) or server sounds
// (b = -1, a = sound + 1), flag 1 for a looping sound.
#pragma once
#include "platform/sound/effect_server/effect_server.h"
#include "platform/types.h"

#include <string>
#include <vector>

struct sndbank_source {
    std::vector<s16> pcm; // mono
    u32 rate = 24000;
    u32 loop_start = SNDBANK_NO_LOOP;
    u8 encoding = SNDBANK_PCM16;
    u8 volume = 127;
};

// False, with the reason, for no sounds or more than 4096, an empty sound, a
// rate out of range, a loop start past the end or (ADPCM) off a block
// boundary, a volume above 127 or an unknown encoding.
bool sndbank_write(const std::vector<sndbank_source>& sounds, std::vector<u8>* hd,
                   std::vector<u8>* bd, std::string* why);

struct sndbank_script_line {
    s32 index;
    s32 a;
    s32 b;
    s32 flag;
};

// The script text of a unit of count ids from base.
std::string sndbank_script(s32 count, s32 base, const std::vector<sndbank_script_line>& lines);
