// What a saved replay is made of: the save buffer (card file header space,
// the 24-byte replay head and the packed compact replay), the comment the
// card browser shows, and the 14-byte stamp whose 28 hex digits are the
// replay's key.
#pragma once
#include "platform/types.h"

// The head in front of the packed replay: what the list shows without
// unpacking it, copied from the compact replay's head.
struct replay_save_head {
    u32 reserved0;
    u16 flags;
    u16 stage_id;
    u8 course;
    u8 floor;
    u8 character;
    u8 reserved11;
    s32 score_gain;
    u8 reserved16[8];
};
static_assert(sizeof(replay_save_head) == 24);
constexpr u32 REPLAY_SAVE_HEAD_SIZE = sizeof(replay_save_head);

// The stamp: the floor and the save's time (decimal bytes as the clock
// gives them), its bytes printed as the key.
struct replay_stamp {
    u8 course_bits; // 1 story numbering, 2 extra, 4 master, 8 master extra
    u8 course;
    u8 floor;
    u8 character;
    u8 stage_id[2];
    u8 clock_status;
    u8 second;
    u8 minute;
    u8 hour;
    u8 clock_byte4;
    u8 day;
    u8 month;
    u8 year;
};
static_assert(sizeof(replay_stamp) == 14);
constexpr u32 REPLAY_STAMP_SIZE = sizeof(replay_stamp);

// The save buffer of the current compact replay: the card file's 100 header
// bytes (only the comment written), the head at 100 and the packed replay at
// 124, zeroed around them. Stores buffer and data size (packed + 24) through
// the out pointers and returns the buffer; null and 0 with no compact
// replay. An earlier call's buffer is freed first.
u8* replay_title_build(u8** out_buffer, u32* out_size);
// Frees the last build's buffer into the heap it came from.
void memcard_rep_buffer_free();
// The comment of a replay head (flags, course, floor) in a language, with
// digits, "/" and "-" in their full-width forms; at most size - 1 bytes.
void replay_title_comment(u16 flags, u8 course, u8 floor, s32 language, char* out, u32 size);
// The stamp of the current compact replay: course bits, course, floor,
// character, stage and the console clock's local time (all zero without a
// compact replay).
void mc_date_stamp(u8 stamp[REPLAY_STAMP_SIZE]);
// The stamp as 28 upper-case hex digits and a zero; returns text.
char* replay_key_hex(const u8 stamp[REPLAY_STAMP_SIZE], char text[29]);
