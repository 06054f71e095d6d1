// The sound request entry points: a request word asks for a label
// (`SoundReqID`) or a sound-table row (`SoundReq`, `SoundReqDirect`); the
// row's flags decide whether it may play now, whether Auto Surround places
// it and whether it competes in its exclusive group. Accepted requests wait
// in an 8-entry cue that the SOUND event starts once per tick. Every
// request is also kept in a short record with the audio position, which the
// traces and tests read.
#pragma once
#include "platform/types.h"
#include "sound/sound_table.h"

// One request word: bits 0-10 the label, 11-17 a volume offset (7-bit two's
// complement), 18-24 pan, 25-31 surround depth.
using sound_request = u32;
constexpr u32 SOUND_REQ_LABEL_MASK = 0x7FF;
inline u32 sound_req_label(u32 word) {
    return word & SOUND_REQ_LABEL_MASK;
}
// A label with a volume offset (-64 .. 63) from full volume.
inline u32 sound_req_with_volume(u32 label, s32 offset) {
    return (label & SOUND_REQ_LABEL_MASK) | ((u32(offset) & 0x7F) << 11);
}

constexpr s32 SOUND_SLOTS = 8;
constexpr s32 SOUND_CUE_SIZE = 8;
constexpr s32 SOUND_GROUPS_PER_SLOT = 8;

// The player slot (0-7) the next request is filed under, set by a caller
// just before the request and consumed by it; -1 leaves the choice to the
// current ball's player.
extern s32 sound_req_player;
// The character variant (ape kind) the next variant search takes, consumed
// likewise; -1 takes the current ball's ape.
extern s32 sound_req_variant;
// The row of the last label matched by SoundReqID while its request runs.
extern s16 sound_label_row;
// Send levels put on every new sound (0 after each SOUND start).
extern u8 sound_reverb_send, sound_chorus_send;

// What plays: per slot and row the voice handle last started (-1 none) and
// its stored volume (request volume times the effect master then).
struct sound_voice {
    s32 handle;
    u8 volume;
};
extern sound_voice sound_voice_table[SOUND_SLOTS][SOUND_ROWS];

struct sound_cue_entry {
    u16 sound_row; // whose effect plays; 0xFFFF: free
    u16 label_row; // whose flags and voice place apply
    s8 volume;     // 0-127
    s8 pan;
    s8 depth;
    s8 pitch;
    s32 slot;
};
extern sound_cue_entry sound_cue[SOUND_CUE_SIZE];
extern s8 sound_group_timers[SOUND_SLOTS][SOUND_GROUPS_PER_SLOT];
// Added to every request of a row (the debug menu changes them).
extern s8 sound_volume_offsets[SOUND_ROWS];

// The slot a request is filed under: sound_req_player when set (it then
// returns to -1), else the current ball's player, else 0.
s32 sound_req_take_player();

// Request by label: mode 0 and 2 queue, 1 and 3 start at once, others do
// nothing. Returns the label row accepted, or -1.
s32 SoundReqID(u32 word);
s32 SoundReqID(u32 word, s32 mode);
// The rolling sound of one ball: word bits 0-10 the player slot, input a
// speed level 0-127, volume a loudness 0-68. Input 0 silences the slot.
void SoundIcsReq(u32 word, u8 input, s32 volume);
// The same request started at once instead of queued (menus and prompts).
s32 sound_req_id_direct(u32 word);
// By row (bits 0-10): queued, or started at once without the cue.
s32 SoundReq(u32 word);
s32 SoundReqDirect(u32 word);
// The label search alone (with character variants); the row or -1.
s32 SoundSearch(s32 label);

// Controls of playing sounds by label (after the search) and by row (bits
// 0-15); each picks the player slot as a request does.
bool SoundCheckStateID(s32 label);
void SoundVolID(s32 label, u8 volume);
void SoundPanID(s32 label, s8 pan, s8 depth);
s32 SoundOffID(s32 label);
void SoundChoID(s32 label, s32 value);
void SoundRevID(s32 label, s32 value);
void SoundVol(s32 row, u8 volume);
void SoundPan(s32 row, s8 pan, s8 depth);
s32 SoundOff(s32 row);
void SoundCho(s32 row, s32 value);
void SoundRev(s32 row, s32 value);
void SoundDop(s32 row, s32 value);
void SoundPitch(s32 row, s32 value);
// 255 leaves a level as it is.
void sound_set_sends(u8 reverb, u8 chorus);

// Whether the commend line-up shows: its sounds are then heard flat, at full
// level and without surround. The ball code installs it at boot (none: no
// line-up).
extern bool (*sound_commend_active_hook)();
bool sound_commend_active();

// Traces (--trace-sounds): every SoundReqID and sound_req_id_direct with the
// variant and slot it was filed under, and every effect the cue starts with
// the stereo frames mixed so far.
extern void (*sound_trace_request_hook)(u32 label, s32 variant, s32 player);
extern void (*sound_trace_start_hook)(u64 audio_frames, s32 label, s32 row, s32 effect, s32 volume);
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
// The rolling sound's calls go on the record too, with the slot chosen.
void sound_req_trace_ics(u32 word, u8 input, s32 volume, s32 slot);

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
    u8 input;         // SoundIcsReq: the speed level; music: the fade ticks
    s32 volume;       // SoundIcsReq and music
    s8 player;        // the player slot it is filed under; -1 for music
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

// Empties the record and forgets a pending sound_req_player and variant.
void sound_req_log_clear();
// Entry i (0 = oldest held), or null past the end.
const sound_req_entry* sound_req_log_at(s32 i);
// How many held entries of a kind carry this label (bits 0-10).
s32 sound_req_log_count(u8 kind, u32 label);
