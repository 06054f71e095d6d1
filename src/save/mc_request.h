// The card request layer: strings card commands into requests (read a whole
// file: open, read, close), one step per logic tick, and maps the library's
// errors to the game's result codes.
#pragma once
#include "save/mc_command.h"

// Request codes.
enum : s32 {
    MC_REQ_NONE = 0,
    MC_REQ_CARD_INFO = 1,
    MC_REQ_GET_DIR = 2,
    MC_REQ_CHDIR = 3,
    MC_REQ_MKDIR = 4,
    MC_REQ_READ_NAMED = 5,
    MC_REQ_WRITE_FILE = 6,
    MC_REQ_READ_FILE = 7,
    MC_REQ_DELETE = 8,
    MC_REQ_RENAME = 9,
    MC_REQ_FREE_ENTRIES = 10,
    MC_REQ_FORMAT = 11,
    MC_REQ_UNFORMAT = 12,
    MC_REQ_FAILED = 13,
};

struct mc_card_request {
    mc_command* command;
    s32 current; // request being run (0 none, 13 failed)
    s32 pending; // posted for the next tick (0 none)
    s32 result;  // of the last failed request (0 otherwise)
    s32 sub_step;
    char path[64];
    char name[64]; // rename target; request 5's file name
    void* buffer;
    u32 size;
    u32 extra;
    mc_dir_entry* listing_table;
    u32 listing_max;
    s32* listing_count; // also request 10's free-entry count out
    u32 size_in_dir;
    u8 card_changed; // another card was seen; cleared by the phases
};

// The one request record (with its command), made on first use.
mc_card_request* mc_req();
// One tick of the request, then one of the command.
void mc_req_update(mc_card_request* r);

// Posts (ignored while a request is current or posted).
void mc_req_card_info(mc_card_request* r);
void mc_req_get_dir(mc_card_request* r, const char* path, u32 max, mc_dir_entry* table, s32* count);
void mc_req_mkdir(mc_card_request* r, const char* path);
void mc_req_write_file(mc_card_request* r, const char* path, void* buffer, u32 extra, u32 size);
void mc_req_read_file(mc_card_request* r, const char* path, void* buffer, u32 extra, u32 size);
void mc_req_delete(mc_card_request* r, const char* path);
void mc_req_free_entries(mc_card_request* r, const char* path, s32* out);
void mc_req_format(mc_card_request* r);

// 0 none running (the last one finished), 1 running, -1 failed.
s32 mc_req_status(const mc_card_request* r);
s32 mc_req_result(const mc_card_request* r);
// The only way out of the failed state.
void mc_req_reset(mc_card_request* r);
s32 mc_req_card_type(const mc_card_request* r);
s32 mc_req_card_free(const mc_card_request* r);
s32 mc_req_card_formatted(const mc_card_request* r);

// The game's result for a library error e (sets card_changed for -1).
void mc_result_map(mc_card_request* r, s32 e);
