// The memory card: set-up at every main-loop start and its per-tick step,
// the jobs that load and save the game's files, and the card messages.
//
// Until the card subsystem is built this is a stand-in that answers every job
// as if slot 1 held no card (result MEMCARD_NO_CARD), so the game starts
// without saving; the message calls only record what would be shown.
#pragma once
#include "platform/types.h"
#include "save/mc_files.h"

enum : s32 {
    MEMCARD_SAVE = 0,
    MEMCARD_LOAD = 1,
};

// Result codes of a finished job (0 after a success).
enum : s32 {
    MEMCARD_NO_CARD = -3,
};

// What a job reads or writes.
struct memcard_request {
    u8 kind; // 0 system data, 2 replay
    u32 flags;
    const char* title;
    void* data;
    u32 size;
};

void memcard_init();
void memcard_update();

// Starts a job: phase MEMCARD_SAVE or MEMCARD_LOAD on a card slot.
void memcard_start(s32 phase, s32 slot, const memcard_request* request);
// True while a job runs.
bool memcard_is_busy();
// True when the last job succeeded.
bool memcard_has_result();
// The last finished job's result code.
s32 memcard_result_code();

// The card message: message id, caption id (-1 none) and file word id.
void memcard_cursor_set(s32 port, s32 message, s32 caption, s32 word);
void memcard_cursor_clear();
// The message shown now (-1 none) and its caption.
s32 memcard_message_shown();
s32 memcard_caption_shown();

// Draws the message shown now (the 2-D pass's memory-card screen); the
// stand-in writes its English text in the middle of the screen.
void memcard_screen_draw();

// The memory-card port the saves use (slot 1).
s32 memcard_port();
