// The effect server of the I/O processor, server 0x12346: bank groups whose
// wave data (".bd") lies in 2 MiB of sound memory and whose header (".hd")
// lies in I/O-processor memory, and 48 voices that play the groups' sounds
// into the mixer. The bank layout is our own, described in
// docs/sound-banks.md:
//   .hd, little-endian: "KVSB", u16 version 1, u16 sound count n (1-4096),
//       u32 bytes of the matching .bd, u32 0, then n entries of 24 bytes:
//       u32 offset into the .bd, u32 byte length, u32 rate (4000-48000 Hz),
//       u32 sample count, u32 loop start sample (0xFFFFFFFF none),
//       u8 encoding (0 16-bit PCM, 1 ADX-form ADPCM), u8 base volume 0-127,
//       u16 0.
//   .bd: the mono sample data only.
// The server checks a group's header against its wave data when the group is
// bound and refuses it, saying why, when they do not agree.
#pragma once
#include "platform/types.h"

#include <string>

constexpr u32 EFFECT_SERVER_ID = 0x12346;
constexpr u32 EFFECT_SOUND_MEMORY = 2 * 1024 * 1024;
constexpr u32 EFFECT_STAGING_BYTES = 16384;
constexpr s32 EFFECT_VOICES = 48;
constexpr s32 EFFECT_GROUPS = 8;

constexpr u32 SNDBANK_MAGIC = 0x4253564B; // "KVSB" little-endian
constexpr u32 SNDBANK_VERSION = 1;
constexpr u32 SNDBANK_HEAD_BYTES = 16;
constexpr u32 SNDBANK_ENTRY_BYTES = 24;
constexpr u32 SNDBANK_SOUNDS_MAX = 4096;
constexpr u32 SNDBANK_RATE_MIN = 4000;
constexpr u32 SNDBANK_RATE_MAX = 48000;
constexpr u32 SNDBANK_NO_LOOP = 0xFFFFFFFF;
constexpr u8 SNDBANK_PCM16 = 0;
constexpr u8 SNDBANK_ADPCM = 1;

struct sndbank_sound {
    u32 offset;
    u32 bytes;
    u32 rate;
    u32 samples;
    u32 loop_start;
    u8 encoding;
    u8 volume;
};

// Checks a header (hd_bytes of it, the header's memory block) against bd_bytes
// of wave data; the sounds go to out (count entries, may be null). False with
// the reason otherwise.
bool sndbank_check(const u8* hd, u32 hd_bytes, u32 bd_bytes, sndbank_sound* out, u32* count,
                   std::string* why);

// Registers the server (its staging buffer comes at the set-up command).
void effect_server_start();
void effect_server_stop();

// For tests and the disc checks.
s32 effect_server_voices_playing();
// The voice playing id (with bit 30 clear), or -1.
s32 effect_server_voice_of(u32 id);
s32 effect_server_voice_att(s32 voice);
// Why the last bind was refused, or empty.
const std::string& effect_server_refusal();
// The port words the set-up gave (port 0-4; a the 0xA0 word, b the 0xB0).
u32 effect_server_port_word(s32 port, s32 which);
// Sound memory as the server holds it.
const u8* effect_server_sound_memory();
