// The card command layer: issues exactly one call of the memory-card library
// and then polls its end without waiting, one step per logic tick.
#pragma once
#include "platform/memcard/mc_lib.h"
#include "platform/types.h"

// Command codes.
enum : s32 {
    MC_CMD_NONE = 0,
    MC_CMD_GET_INFO = 1,
    MC_CMD_GET_DIR = 2,
    MC_CMD_CHDIR = 3,
    MC_CMD_MKDIR = 4,
    MC_CMD_OPEN_NAMED = 5, // issues no call
    MC_CMD_OPEN_CREATE = 6,
    MC_CMD_READ = 7,
    MC_CMD_WRITE = 8,
    MC_CMD_DELETE = 9,
    MC_CMD_RENAME = 10,
    MC_CMD_GET_ENT_SPACE = 11,
    MC_CMD_FORMAT = 12,
    MC_CMD_UNFORMAT = 13,
    MC_CMD_OPEN_READ = 14,
    MC_CMD_CLOSE = 15,
};

// Command states.
enum : s32 {
    MC_CMD_IDLE = 0,
    MC_CMD_ISSUED = 1,
    MC_CMD_FAILED = 2,
};

struct mc_command {
    s32 state;
    s32 issue_result; // the library call's return when it was issued
    s32 function;     // library function number reported at the end
    s32 result;       // library result reported at the end
    s32 last_error;   // of the last failure (issue or end)
    s32 code;         // to issue (0 none)
    char path[64];
    char new_name[64];
    void* buffer;
    u32 size;
    u32 extra; // carried, not used by the calls
    mc_dir_entry* table;
    u32 max_entries;
    s32* count_out;
    s32 fd; // from the last completed open
    s32 card_type, format_state, free_clusters;
    s32 port, slot; // 0 and 0: memory card slot 1
};

void mc_cmd_init(mc_command* c);
// One tick: issue a posted command, or poll the issued one.
void mc_cmd_execute(mc_command* c);

// Posts (ignored unless the command is idle).
void mc_cmd_get_info(mc_command* c);
void mc_cmd_get_dir(mc_command* c, const char* path, u32 max, mc_dir_entry* table, s32* count_out);
void mc_cmd_chdir(mc_command* c, const char* path);
void mc_cmd_mkdir(mc_command* c, const char* path);
void mc_cmd_open_create(mc_command* c, const char* path);
void mc_cmd_read(mc_command* c, const char* path, void* buffer, u32 extra, u32 size);
void mc_cmd_write(mc_command* c, const char* path, void* buffer, u32 size);
void mc_cmd_delete(mc_command* c, const char* path);
void mc_cmd_rename(mc_command* c, const char* path, const char* new_name);
void mc_cmd_get_ent_space(mc_command* c, const char* path);
void mc_cmd_format(mc_command* c);
void mc_cmd_unformat(mc_command* c);
void mc_cmd_open_read(mc_command* c, const char* path);
void mc_cmd_close(mc_command* c, s32 fd);
// Code 5: no call; it ends at its first poll.
void mc_cmd_open_named(mc_command* c);

// 0 idle, 1 issued, -1 failed.
s32 mc_cmd_status(const mc_command* c);
s32 mc_cmd_result(const mc_command* c);
s32 mc_cmd_last_error(const mc_command* c);
s32 mc_cmd_fd(const mc_command* c);
s32 mc_cmd_type(const mc_command* c);
s32 mc_cmd_format_state(const mc_command* c);
s32 mc_cmd_free(const mc_command* c);
// Code, state and last error to 0: the only way out of the failed state.
void mc_cmd_reset(mc_command* c);
