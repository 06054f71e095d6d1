// The audio middleware's track players: each plays one ADX file, from an AFS
// partition (read a few sectors ahead through the file access of adxf.h) or
// from an entry of a sample collection in memory, into the mixer. Players are
// sample-exact: a start begins at sample 0, the loop jumps from the loop end
// to the loop start keeping the prediction history, and the time counts the
// samples played. Damaged data (a header, offset, count or loop point that
// does not fit its bytes, an end block or a failed read before the header's
// sample count) puts the player in the error status, silent; the reason goes
// to standard error once.
#pragma once
#include "platform/types.h"

struct adxt_player;
typedef adxt_player* ADXT;

enum {
    ADXT_STAT_STOP = 0,
    ADXT_STAT_DECINFO = 1,
    ADXT_STAT_PREP = 2,
    ADXT_STAT_PLAYING = 3,
    ADXT_STAT_DECEND = 4,
    ADXT_STAT_PLAYEND = 5,
    ADXT_STAT_ERROR = 6,
};

constexpr s32 ADXT_MAX_PLAYERS = 16;
constexpr s32 ADXT_VOL_SILENT = -960;
constexpr s32 ADXT_DEFAULT_RELOAD_SCT = 8;

// The middleware's set-up: library start, error callback, the layer for the
// machine it runs on, its file list, server threads and message level. The PC needs none
// of them; they are accepted so that the set-up reads as it always did.
typedef void (*ADXT_ErrFunc)(void* obj, const char* msg);
void ADXT_Init();
void ADXT_EntryErrFunc(ADXT_ErrFunc func, void* obj);
void ADXSYS_Setup(void* prm);
struct ADXSYS_FlistPrm {
    char fname[16]; // the file list's name
    s32 param;
    void* buf;
    s32 bufsize;
};
s32 ADXSYS_LoadFlist(const ADXSYS_FlistPrm* prm);
void ADXSYS_SetupThrd(void* tprm);
void ADXF_SetMsgLevel(s32 level);

// maxnch 1 or 2; work is the caller's work area (kept for the player's life).
// Null when the arguments are wrong or every player exists.
ADXT ADXT_Create(s32 maxnch, void* work, s32 worksize);
void ADXT_Destroy(ADXT adxt);
void ADXT_Stop(ADXT adxt);
s32 ADXT_GetStat(ADXT adxt);
// sw 1 holds the player where it is; 0 lets it go on.
void ADXT_Pause(ADXT adxt, s32 sw);
s32 ADXT_GetStatPause(ADXT adxt);
// Output attenuation in tenths of a decibel: 0 full, -960 silent.
void ADXT_SetOutVol(ADXT adxt, s32 vol);
s32 ADXT_GetOutVol(ADXT adxt);
// 1 (the default): the loop plays for ever (a file without loop points
// loops whole); 0: the file plays to its end.
void ADXT_SetLpFlg(ADXT adxt, s32 flg);
// How many sectors a stream keeps read ahead of its decoding.
void ADXT_SetReloadSct(ADXT adxt, s32 minsct);
// Starts entry fid of AFS partition patid / entry no of the sample
// collection at acx (which must lie in the console's main memory).
void ADXT_StartAfs(ADXT adxt, s32 patid, s32 fid);
// ADXT_StartAfs for an entry whose file name the caller knows (file may be
// null): its faults then name the file before its place in the archive.
void adxt_start_afs_named(ADXT adxt, s32 patid, s32 fid, const char* file);
void ADXT_StartMemIdx(ADXT adxt, void* acx, s32 no);
// The bytes a collection holds, told by whoever loaded it, so that
// ADXT_StartMemIdx reads nothing past its end; a collection nobody told of
// is bounded by the end of main memory only. A new size for the same place
// replaces the old; forgetting a place not told of does nothing. The file's
// name, when given, names a failing entry ("allse.acx: sample 3").
void adxt_collection_told(const void* acx, u64 size, const char* file = nullptr);
void adxt_collection_forget(const void* acx);

// Samples played since the start (loops counted) and the sample rate.
void ADXT_GetTime(ADXT adxt, s32* ncount, s32* tscale);
// The file's sample count; -1 before a header has been read.
s32 ADXT_GetNumSmpl(ADXT adxt);
// 1: both channels of the mix are folded together.
void ADXT_SetOutputMono(s32 flag);

// The main server pass: streams read ahead.
void ADXM_ExecMain();
// The vertical-sync service (the mix of one retrace) and wait.
void ADXM_ExecVint(s32 arg);
void ADXM_WaitVsync();

// Tests: every player destroyed, the mixer reset.
void adxt_reset();
