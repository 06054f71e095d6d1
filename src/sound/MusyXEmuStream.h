// The MusyX stream interface over the emulation's ten stream slots and three
// stream players: a slot is allocated once, named and placed in its pack,
// activated (started from the pack's archive with the loop flag its stream
// script gives that file), then steered by volume, pause and resume until it
// is reset for the next file. A stream turned down to the quietest steps
// gives its player back and starts again from the file's start when it is
// turned up.
#pragma once
#include "platform/types.h"
#include "sound/MusyXEmu.h"

// Stream pack kinds: music ("sndstm") and streamed effects ("sndstmse").
enum : s32 { MXE_STREAM_PACK_MUSIC = 0, MXE_STREAM_PACK_SE = 1 };

// The first free slot, or -1. Only volume, callback and user are used.
s32 mxeStreamAlloc(s32 priority, void* buffer, s32 size, s32 frequency, u8 volume, u8 pan,
                   u8 span, u8 aux_a, u8 aux_b, u8 studio, u32 flags,
                   MusyXEmuStreamUpdate callback, u32 user, void* adpcm);
void mxeSetStreamName(s32 n, const char* name);
void mxeSetStreamFile(s32 n, s32 partition, s32 file_index);
// 1 when the stream has started; 0 when its file has no place in a pack or
// no stream player could be taken (the slot then holds nothing).
s32 sndStreamActivate(s32 n);
// Pan, depth and the rest are accepted and ignored. A stream of the effects'
// pack is heard lowered by the effects volume (mxeSetSeVolume) as well.
void mxeSetStreamVolume(s32 n, u8 volume, u8 pan, u8 depth, u8 aux_a, u8 aux_b);
// Every playing stream of the effects' pack takes the effects volume now
// (mxeSetSeVolume calls it); none is stopped or restarted by it.
void mxe_streams_effects_volume_apply();
// 1 when the player's pause state changed.
s32 mxePauseStream(s32 n, u8 mark);
s32 mxeResumeStream(s32 n);
void mxeStreamReset(s32 n);
// The ended flag of the slot's player; only while the slot has one.
u8 mxeIsStreamEnded(s32 n);
// Whether slot n has a player (tests, queries).
bool mxe_stream_has_player(s32 n);

// The pack kind of a stream path: its last directory element is "sndstm"
// (0) or "sndstmse" (1), compared ignoring case; -1 for anything else.
s32 mxe_stream_pack_kind(const char* name);

// Starts slot n's file on a stream player. False when none could be taken.
bool StartStream(MusyXEmuState* state, s32 n);
