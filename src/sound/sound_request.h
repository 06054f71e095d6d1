// The sound request entry points the game calls: a request by label
// (`SoundReqID`) and the continuous rolling sound of a ball (`SoundIcsReq`).
// Until the sound cue and its voices are built, the effect calls are kept in
// a short record instead of being played; the music calls play and are kept
// there too. The record is what a debug page or a test reads to see which
// sounds the game asked for.
#pragma once
#include "platform/types.h"

// One request word: bits 0-10 the label, 11-17 a volume offset (7-bit two's
// complement), 18-24 pan, 25-31 surround depth.
constexpr u32 SOUND_REQ_LABEL_MASK = 0x7FF;
inline u32 sound_req_label(u32 word) {
    return word & SOUND_REQ_LABEL_MASK;
}
// A label with a volume offset (-64 .. 63) from full volume.
inline u32 sound_req_with_volume(u32 label, s32 offset) {
    return (label & SOUND_REQ_LABEL_MASK) | ((u32(offset) & 0x7F) << 11);
}

// The player slot (0-7) the next request is filed under, set by a caller
// just before the request and consumed by it; -1 leaves the choice to the
// current ball's player.
extern s32 sound_req_player;
// The slot a request is filed under: sound_req_player when set (it then
// returns to -1), else the current ball's player, else 0.
s32 sound_req_take_player();

// Queues a request by label; returns the label row it was filed under, or -1.
s32 SoundReqID(u32 word);
// The rolling sound of one ball: word bits 0-10 the player slot, input a
// speed level 0-127, volume a loudness 0-68. Input 0 silences the slot.
void SoundIcsReq(u32 word, u8 input, s32 volume);
// The same request started at once instead of queued (menus and prompts).
s32 sound_req_id_direct(u32 word);
// The music command: 0 play row arg, 1 release row arg, 2 fade the loudest
// music out over arg ticks, 3 fade it in over arg ticks, 8 fade all but the
// jingles to volume arg, 10 scale all music to arg per cent.
enum : s8 {
    BGM_CTRL_PLAY = 0,
    BGM_CTRL_RELEASE = 1,
    BGM_CTRL_FADE_OUT = 2,
    BGM_CTRL_FADE_IN = 3,
    BGM_CTRL_FADE_TO = 8,
    BGM_CTRL_SCALE = 10,
};
void bgm_ctrl(u32 arg, s8 command);
// Cross-fades to music row `row` of the music table: the new tune fades in
// over 15 ticks to volume (0-100), the running music out over fade_ticks.
void bgm_crossfade_default(s32 row, s32 fade_ticks, s32 volume);
// The music calls (stage tune, cross-fade, commands) put themselves on the
// record for --trace-music and the tests, with the audio position.
void sound_req_trace_music(u8 kind, u32 word, u8 input, s32 volume);

// The record of requests made since the last clear, oldest first. It keeps
// the last SOUND_REQ_LOG_SIZE calls; older ones are dropped (counted in
// `dropped`).
// SOUND_REQ_BGM: word the music row, input the fade ticks, volume the volume;
// SOUND_REQ_BGM_CTRL: word the argument, input the command.
enum sound_req_kind : u8 {
    SOUND_REQ_ID = 1,
    SOUND_REQ_ICS = 2,
    SOUND_REQ_BGM = 3,
    SOUND_REQ_ID_DIRECT = 4,
    SOUND_REQ_BGM_CTRL = 5,
    SOUND_REQ_BGM_STAGE = 6, // word the row, volume the volume, input the hold byte
    SOUND_REQ_JINGLE = 7,    // word the music row
};
struct sound_req_entry {
    u8 kind;
    u32 word;
    u8 input;   // SoundIcsReq: the speed level; music: the fade ticks
    s32 volume; // SoundIcsReq and music
    s8 player;  // the player slot it is filed under; -1 for music
    u64 audio_frames; // stereo frames mixed before the request
};
constexpr s32 SOUND_REQ_LOG_SIZE = 256;
struct sound_req_log {
    sound_req_entry entries[SOUND_REQ_LOG_SIZE];
    s32 count;   // entries held, at most SOUND_REQ_LOG_SIZE
    s32 first;   // index of the oldest entry
    u32 dropped; // entries pushed out since the last clear
};
extern sound_req_log sound_req_record;

// Empties the record and forgets a pending sound_req_player.
void sound_req_log_clear();
// Entry i (0 = oldest held), or null past the end.
const sound_req_entry* sound_req_log_at(s32 i);
// How many held entries of a kind carry this label (bits 0-10).
s32 sound_req_log_count(u8 kind, u32 label);
