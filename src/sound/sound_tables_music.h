// The music table (157 streamed tunes and jingles), the streamed-effect table
// (438 ambience loops and story voice lines) and the jingle bindings of sound
// labels to music rows.
#pragma once
#include "platform/types.h"

enum : u32 {
    BGM_FLAG_ROW = 0x1,    // every row
    BGM_FLAG_JINGLE = 0x4, // exempt from global fades; stopped by the SOUND dest
    BGM_FLAG_ALIAS = 0x8,  // commands act on the nearest earlier row without it
};

struct bgm_entry {
    const char* label;
    u32 volume; // 0-127
    const char* file;
    f32 length;
    u32 flags;
};
constexpr s32 BGM_ROWS = 157;
extern const bgm_entry bgm_table[BGM_ROWS];

enum : u16 {
    SE_STREAM_NO_MASTER = 0x1, // not scaled by the effect master
    SE_STREAM_MUSIC_PORT = 0x2, // plays on a music port as row + 157
    SE_STREAM_NEVER = 0x4,      // the right channel of a pair: never started
};

struct se_stream_entry {
    const char* label;
    const char* file;
    u8 volume; // the last volume requested
    u8 unused;
    u16 flags;
};
constexpr s32 SE_STREAM_ROWS = 438;
extern se_stream_entry se_stream_table[SE_STREAM_ROWS];

struct jingle_entry {
    s16 label;
    u8 row;
    u8 unused;
};
constexpr s32 JINGLE_ROWS = 24;
extern const jingle_entry jingle_table[JINGLE_ROWS];

// Music and streamed-effect file paths.
#define BGM_PATH_FORMAT "KOVIR\\data\\sndstm\\%s.adx"
#define SE_STREAM_PATH_FORMAT "KOVIR\\data\\sndstmse\\%s.adx"
