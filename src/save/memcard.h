// The memory-card jobs: one job at a time, started by a caller, run a little
// every logic tick by memcard_update and ended by the job itself. A job is a
// save, a load, a replay listing or a delete; each is a step machine whose
// steps show a screen and wait for the pad, or drive one step function that
// posts card requests (at most one card command a tick).
#pragma once
#include "platform/types.h"
#include "save/mc_files.h"
#include "save/mc_request.h"

#include <span>

// Phases of a job.
enum : s32 {
    MEMCARD_SAVE = 0,
    MEMCARD_LOAD = 1,
    MEMCARD_REPLAY_LIST = 2,
    MEMCARD_DELETE = 3,
};
constexpr u8 MC_PHASE_DONE = 254; // finished, cleaned up at the next tick
constexpr u8 MC_PHASE_IDLE = 255;
constexpr u8 MC_STEP_NONE = 255;
constexpr u16 MC_MSG_NONE = 65535;

// Result codes of a job.
enum : s32 {
    MC_RESULT_OK = 0,
    MC_RESULT_UNFORMATTED = 1, // also the answer A of a question that ends the job
    MC_RESULT_CANCEL = 2,      // the answer B of a question that ends the job
    MC_RESULT_OTHER_CARD = -1,
    MC_RESULT_WRONG_CARD = -2, // only the title flow names it: no job ends with it
    MC_RESULT_NO_CARD = -3,
    MC_RESULT_NOT_FOUND = -4,
    MC_RESULT_DENIED = -5,
    MC_RESULT_DAMAGED = -6,
    MC_RESULT_NO_FILE_ROOM = -8, // only the title flow names it: no job ends with it
    MC_RESULT_FULL = -9,
    MC_RESULT_NO_SAVE = -118,          // start-up: go on without saving
    MC_RESULT_DECLINED = -119,         // ultimate data: NO on a question
    MC_RESULT_QUIT = -120,
    MC_RESULT_FORMATTED = -121,
    MC_RESULT_SAVE_FAILED = -123,
    MC_RESULT_ULTIMATE_RESTART = -127, // ultimate data: start from the beginning
    MC_RESULT_CARD_ERROR = -128,
};

// Caller options and the job's own bits (mc_job.flags).
enum : u32 {
    MC_OPT_ASKED = 0x1000,            // the caller has asked "save?": the job does not ask again
    MC_OPT_NO_CARD_ENDS = 0x2000,     // modules: A on the no-card screen ends the job
    MC_JOB_REDRAW = 0x4000,           // the screen must be rebuilt
    MC_JOB_ENTERED = 0x8000,          // the step has done its entry work
    MC_OPT_CONFIRM_FIRST = 0x10000,   // load: ask before reading the data
    MC_OPT_QUIET = 0x20000,           // modules: overwrite without asking
    MC_OPT_TITLE_SAVE = 0x40000,      // the title flow's system save
    MC_OPT_PAUSE_SAVE = 0x80000,      // the pause menu's system save
    MC_JOB_DAMAGED = 0x100000,        // the data found is damaged
    MC_JOB_WRITING = 0x400000,        // the card is being written
    MC_OPT_STARTUP = 0x800000,        // the title flow's start-up load
    MC_JOB_CALLER_BUFFER = 0x4000000, // the data buffer is the caller's
    MC_JOB_DELAY_DONE = 0x10000000,   // the replay save's start delay has run
    MC_OPT_20000000 = 0x20000000,
};

// mc_state.ui_flags
enum : u8 {
    MC_UI_LATCHED = 0x01,
    MC_UI_YES = 0x02,
    MC_UI_END_SCREEN = 0x04,
    MC_UI_ULTIMATE_LOAD = 0x20,
};

// mc_state.file_flags: what the scans found and the steps did.
enum : u32 {
    MC_FILE_FORMATTED = 0x001,
    MC_FILE_NO_DIR = 0x002,
    MC_FILE_NO_DATA = 0x010,
    MC_FILE_NO_ICON = 0x020,
    MC_FILE_NO_ICON_SYS = 0x040,
    MC_FILE_NO_REP = 0x080,
    MC_FILE_BAD_DATA = 0x100,
    MC_FILE_BAD_ICON = 0x200,
    MC_FILE_BAD_ICON_SYS = 0x400,
    MC_FILE_BAD_REP = 0x800,
    MC_FILE_FIXED_MASK = 0x772,  // an intact save of a fixed kind has none of these
    MC_FILE_REPLAY_MASK = 0x4F2, // an intact replay has none of these
    MC_FILE_REPLAY_ALL = 0xff2,
};

constexpr s32 MC_LIST_MAX = 999;
constexpr s32 MC_PROBE_MAX = 6;
constexpr s32 MC_REPLAY_NUMBERS = 300;

// One replay folder as the replay list job writes it into the caller's
// buffer (80 bytes a folder, in the card's listing order).
struct mc_replay_list_record {
    char key[28];    // the REP key text; 28 "F" for a damaged folder
    u8 unused28[4];  // not written
    u32 size;        // the data file's bytes; damaged: the KB its files take
    u8 created[8];   // the data file's creation time as the card has it
    char dir[32];    // the folder's name
    u8 damaged;      // 0 valid, 1 damaged
    u8 unused77[3];  // not written
};
static_assert(sizeof(mc_replay_list_record) == 80);
constexpr u32 MC_REPLAY_RECORD_SIZE = sizeof(mc_replay_list_record);

// A running job.
struct mc_job {
    u8 kind;
    u8 cursor; // yes/no: 0 YES (left), 1 NO (right)
    s32 result;
    u32 flags;
    u32 card_size;
    const mc_file_entry* row;
    void* dest; // load of a fixed kind: where the caller wants the data
    u8* data;   // header and data, card_size bytes
    u8* icon_data;
    void* icon_alloc;
    u8* icon_sys;
    u8* rep; // 30 bytes; a delete's folder name
    char dir[32];
    u32 data_size;
    s32 free_kb; // free clusters - 2, never below 0
    u8* verify;  // the existing file read back before it is overwritten
};

// The job state, one global record.
struct mc_state {
    s8 card_status; // of memcard_poll: -3 no usable card, 0 a card is present
    u8 phase;
    u8 next_step;
    u8 step;
    u8 prev_step;
    u8 card_lost;
    u16 title_msg, body_msg;
    mc_job* job;
    s8 countdown;
    u8 ui_flags;
    u32 index;
    u32 count2;
    f32 progress;
    u64 step_id;
    u64 sub_step;
    s32 free_entries;
    s32 existing_kb;
    u32 file_flags;
    s32 entry_count;
    s32 probe_count;
    mc_dir_entry entries[MC_LIST_MAX];
    mc_dir_entry probe[MC_PROBE_MAX];
};
extern mc_state mc_card_state;

// What a caller passes to memcard_start.
struct mc_request {
    u8 kind;
    u32 flags;
    const char* comment; // 64 bytes into the header on save; may be null
    void* data;      // save: the data (variable kinds: the whole file image); load: where it goes
    u32 size;        // variable kinds: the data bytes
    const char* dir; // load or delete of one replay: its folder
};

// Beside the record.
extern u32 mc_abort;
extern u8 mc_replay_used[MC_REPLAY_NUMBERS];
extern u8 mc_input; // this tick's pad input: left 0x01, right 0x02, down 0x04, up 0x08, A 0x10, B
                    // 0x20, X 0x40, Y 0x80
extern u32 mc_frame;
extern u8 mc_pad_port; // 255: every pad
extern u8 mc_has_result_byte;
extern s32 mc_result_word;
extern s32 mc_required_kb;
extern s32 mc_dir_kb;
extern u16 mc_replay_number;
extern char mc_replay_number_text[8];
extern s32 mc_remove_index;
enum : u8 {
    MC_IN_LEFT = 0x01,
    MC_IN_RIGHT = 0x02,
    MC_IN_DOWN = 0x04,
    MC_IN_UP = 0x08,
    MC_IN_A = 0x10,
    MC_IN_B = 0x20,
    MC_IN_X = 0x40,
    MC_IN_Y = 0x80,
};

// The stand-alone notice the card screen shows while no job supplies its own.
struct mc_notice {
    u16 title, body, file_name;
};
extern mc_notice mc_notice_slot;

void memcard_init();
// Starts a job (the port is not used: the card in slot 1 always is). A start
// while a job runs is refused with a warning and changes nothing.
void memcard_start(s32 phase, s32 port, const mc_request* request);
void memcard_update();
// One tick of the job with the given input (MC_IN_ bits) in place of the pads'.
void memcard_update_with(u8 input);
bool memcard_is_busy();
bool memcard_has_result();
s32 memcard_result_code();
void memcard_set_abort();
// True while a job writes the card.
bool memcard_job_flag();
// One tick of the stand-alone card poll; -3 no usable card, 0 a card.
s32 memcard_poll();
s32 memcard_port();
void memcard_notice_set(s32 slot, s32 title, s32 body, s32 file_name);
void memcard_notice_clear();
// The yes/no input of question screens: 0 nothing, 1 A (confirm), 2 B (cancel).
s32 mc_yesno_input(u8* cursor, mc_state* s);
void memcard_job_free(mc_state* s);

// The phase start operations, a table by phase.
void mc_phase_start(s32 phase, const mc_request* request, mc_state* s);
// The phase handlers, once a tick.
void memcard_phase_save(mc_state* s);
void memcard_phase_load(mc_state* s);
void memcard_phase_replay(mc_state* s);
void memcard_phase_delete(mc_state* s);
// True on the save's steps that go on by themselves (checking, scanning,
// writing, ending); false on the screens and questions that wait for the
// player.
bool memcard_save_step_goes_on(u64 step);
// True while a save shows a screen that waits for the player (its "saved"
// notice, a failure, a question): the press that answers it is the card's.
bool memcard_save_waits_for_player();
// Before the run ends: a save of the system data the game owes the card
// (sysdata_card_behind), or a save already under way, is run to the end of its
// writing at once, with no screens and no input. A save that would need the
// player (no card, no room, a question) stops there and writes nothing: the
// card keeps what it held. Nothing happens without a card. false when the
// save was made and the card refused it (it stands on the card error or
// "Save failed!", the card folder's refusal named on standard error). A
// save the card's pull stopped (pulled, or another put in, and back in the
// slot by now) was refused by nothing: standard error says whether it had
// landed before the pull or was dropped by it.
bool memcard_save_owed_now();
// The save's steps after a card that refused it: the error step that leads
// to the two screens.
constexpr u64 MC_SAVE_STEP_ERROR = 0;
constexpr u64 MC_SAVE_STEP_CARD_ERROR = 33;
constexpr u64 MC_SAVE_STEP_FAILED = 34;

// Going to step n: step_id and next_step n, sub_step 0, a redraw.
void mc_goto(mc_state* s, s32 n);
// Finishing: ui_flags 0x04 and phase 254 (freed at the next tick).
void mc_finish(mc_state* s);
// Ends the job in this very tick: the result word kept, buffers freed.
void mc_end_now(mc_state* s);
// Frees the job's buffers as the cleanup does.
void mc_free_buffers(mc_state* s);
// Question steps: entry (cursor default, messages cleared), then the answer:
// 0 none yet, 1 YES, 2 NO (after the 12-tick latch).
s32 mc_question(mc_state* s, u8 default_cursor);
// Minimum-wait and hold counters: true once the wait has run out.
bool mc_wait(mc_state* s, s8 ticks, u32 flag);
// The card watch of the steps that wait for the player: asks for the card's
// information, and answers true once the card is found gone (or changed), with
// the job's result set to why. An unformatted card of the right type is not a
// loss: it is asked about again.
bool mc_card_lost(mc_state* s);
// The small helpers every job's steps share: the request layer's status
// (0 idle or done, 1 running, -1 failed) and a job's option bits.
inline s32 mc_status() {
    return mc_req_status(mc_req());
}
inline bool mc_has(const mc_job* j, u32 option) {
    return (j->flags & option) != 0;
}
// The card watch of the replay list and the delete: a card gone sends the
// job to its card-error step (true); an unformatted card of the right type
// and other failures only start the watch again.
bool mc_card_watch_to(mc_state* s, s32 error_step);
// Sub-step 0 of the steps that start from the card's information: the
// request goes out once the layer is idle, and the step moves on to wait.
void mc_ask_card_info(mc_state* s);
// The format step of the load and the save, under the formatting screen:
// the card formatted, the job goes to done; a failure goes to card_gone when
// the card went away or another took its place, else to failed.
struct mc_format_steps {
    s32 done;
    s32 card_gone;
    s32 failed;
    bool reset_on_failure; // the request layer cleared after a failure
};
void mc_format_step(mc_state* s, const mc_format_steps& to);
// A job's phase as tables: the handler of each working step (several rows
// may name one handler), the handler of every other step (the job's
// screens), and the steps that watch for a pulled card with the watch that
// sends the job to its card-error step (true when it did). A watch that ends
// the tick sets the result word unless the phase keeps it as it stood.
struct mc_step_row {
    u64 step;
    void (*run)(mc_state* s);
};
struct mc_phase_table {
    std::span<const mc_step_row> rows;
    void (*screens)(mc_state* s);
    std::span<const u64> watched;
    bool (*card_watch)(mc_state* s);
    bool watch_keeps_result_word;
};
// One tick of a phase: nothing without a step; the card watch on a watched
// step; else the step's row, or the screens; then the result word and the
// request layer.
void mc_phase_run(mc_state* s, const mc_phase_table& t);
// The end screen that closes a job the player left: the job quits.
void mc_quit(mc_state* s);
// A question screen's messages, and the step the A or the X button goes to.
void mc_answer(mc_state* s, u16 title, u16 body, s32 on_a, s32 on_x);
// A job's successful end in this very tick: the result into the result
// word and card_status, has-result set, the job freed.
void mc_end_with_result(mc_state* s);
void mc_messages(mc_state* s, u16 title, u16 body);
// Free clusters - 2 of the last card information, at least 0.
s32 mc_free_kb();
// Job buffers from the current OS heap; running out stops the program
// naming this file.
void* mc_alloc(u32 size);
void mc_release(void* block);

// Sizes of an intact save's data file and icon on the card (0 where none is
// checked).
struct mc_expected_sizes {
    u32 data, icon;
};
mc_expected_sizes mc_expected(s32 kind);
// Tells on standard error which file makes the job's save damaged and why:
// as the player is asked whether to overwrite it, and as a load refuses it.
// `read` holds the data file as the job read it (nullptr: not read).
void mc_tell_damage(const mc_state* s, const u8* read);

// Step functions: 1 running, 0 finished, -1 failed.
s32 mc_dir_scan(mc_state* s);
s32 mc_ultimate_dir_scan(mc_state* s);
s32 mc_dir_probe(mc_state* s);
s32 mc_dir_size(mc_state* s);
s32 mc_delete_icon_sys(mc_state* s);
s32 mc_delete_data(mc_state* s);
s32 mc_delete_icon(mc_state* s);
s32 mc_delete_rep(mc_state* s);
s32 mc_clear_icon_sys(mc_state* s);
s32 mc_remove_dir(mc_state* s);
// The same without the folder's own delete: the folder stays, empty, and the
// files written into it next become part of the same change of the folder.
s32 mc_empty_dir(mc_state* s);
s32 mc_write_data(mc_state* s);
s32 mc_write_replay_key(mc_state* s);
s32 mc_copy_icon(mc_state* s);
s32 mc_write_icon(mc_state* s);
s32 mc_write_icon_sys(mc_state* s);
s32 mc_read_check(mc_state* s);
s32 mc_read_data(mc_state* s);
s32 mc_replay_number_pick(mc_state* s);
// One sub-step of the replay list: 1 running, 0 done, otherwise the failure
// (-4: no replay folder). Records stop at the caller's buffer's size.
s32 mc_replay_list_build(mc_state* s);
// 1 when the save fits (sets mc_required_kb, clears existing_kb).
s32 mc_space_check(mc_state* s);

// The sounds of replay questions (217 move, 243 cancel, 244 confirm).
extern void (*memcard_sound)(s32 label);
// Told at each step change and at each job's end (--trace-card).
struct memcard_trace_client {
    void (*step)(s32 phase, s32 step, s32 title, s32 body) = nullptr;
    void (*end)(s32 result, bool has_result, u32 crc) = nullptr;
};
extern memcard_trace_client memcard_trace;
// Sends both to standard output.
void memcard_trace_print();
// The CRC of the data file the last job wrote or read (-1 none).
extern s32 mc_last_crc;
