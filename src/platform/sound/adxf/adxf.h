// The audio middleware's file access: plain disc files by name, and entries of
// AFS archives registered as numbered partitions. Everything is read in whole
// 2048-byte sectors. A read is requested with ADXF_ReadNw and its outcome
// polled with ADXF_GetStat; on the PC the transfer is finished before
// ADXF_ReadNw returns, so the first poll already answers done or error.
#pragma once
#include "platform/types.h"

#include <string>

struct adxf_file;
typedef adxf_file* ADXF;

enum {
    ADXF_STAT_STOP = 1,    // open, nothing requested
    ADXF_STAT_READING = 2, // a request is in flight
    ADXF_STAT_READEND = 3, // the last request is done
    ADXF_STAT_ERROR = 4,   // the last request (or partition load) failed
};

enum {
    ADXF_SEEK_SET = 0,
    ADXF_SEEK_CUR = 1,
    ADXF_SEEK_END = 2,
};

constexpr s32 ADXF_SECTOR_SIZE = 2048;
constexpr int ADXF_MAX_PARTITIONS = 256;
constexpr int ADXF_MAX_FILES = 16;

// Registers the AFS archive fname as partition ptid. dir and ptinfo (the
// caller's work area for the partition) are accepted for the interface's
// sake; the table is kept here. Returns 0 when the load was started, -1 for a
// bad partition number or name; the outcome comes from ADXF_GetPtStat. A
// damaged archive fails the load with the reason in the log.
s32 ADXF_LoadPartitionNw(s32 ptid, const char* fname, void* dir, void* ptinfo);
s32 ADXF_GetPtStat(s32 ptid);
// The entry count of a loaded partition; -1 when it is not loaded.
s32 ADXF_GetNumFiles(s32 ptid);

// Null when the file is missing or every handle is in use.
ADXF ADXF_Open(const char* fname, void* atr);
ADXF ADXF_OpenAfs(s32 ptid, s32 flid);
void ADXF_Close(ADXF adxf);

// Requests nsct sectors from the current position into buf. Returns the
// sectors accepted: fewer at the file's end. Bytes past the file's end in its
// last sector read as zeros.
s32 ADXF_ReadNw(ADXF adxf, s32 nsct, void* buf);
s32 ADXF_Stop(ADXF adxf);
s32 ADXF_GetStat(ADXF adxf);

// Positions are in sectors and stay within the file; returns the new one.
s32 ADXF_Seek(ADXF adxf, s32 pos, s32 type);
s32 ADXF_Tell(ADXF adxf);
s32 ADXF_GetFsizeSct(ADXF adxf);
s32 ADXF_GetFsizeByte(ADXF adxf);

// One pass of the middleware's server, which the waits call while a status
// says reading. Archive reads never stay in flight on the PC; the pass is the
// track players' read-ahead (adxt.h).
void ADXM_ExecMain();

// Tests: closes every handle and forgets every partition, as after a fresh
// boot.
void adxf_reset();
