// The load job: checks the card, checks the save's folder, reads the data file
// and checks its CRC and version, and only then copies the data to the
// caller. Every failure shows its screen and offers what that screen names:
// retry, go on without loading, or format; a save refused as damaged is told
// on standard error, file by file. The title flow's start-up load
// ends at once where the title flow has screens of its own.
#include "save/memcard.h"
#include "stage/course.h"

#include <cstring>

namespace {

bool startup(const mc_job* j) {
    return mc_has(j, MC_OPT_STARTUP);
}

bool confirm_first(const mc_job* j) {
    return mc_has(j, MC_OPT_CONFIRM_FIRST);
}

bool card_gone(s32 result) {
    return result == MC_RESULT_NO_CARD || result == MC_RESULT_OTHER_CARD;
}

// An Ultimate record a run can go on from: its first word (little-endian)
// is a section of the course. A finished run's record is marked past the
// last section and is never offered.
bool ultimate_run_open(const u8* record) {
    const u32 level = u32(record[0]) | u32(record[1]) << 8 | u32(record[2]) << 16 |
                      u32(record[3]) << 24;
    return ultimate_state_known(level);
}

constexpr s8 CARD_WAIT = 60;
constexpr s8 SUCCESS_HOLD = 30;
constexpr s32 STARTUP_ROOM_KB = 190;
constexpr s32 ULTIMATE_ROOM_KB = 85;

// The steps that wait for the player keep a card check running, so that a
// card pulled while a screen waits ends in the card-error screen.
constexpr u64 watched[] = {1, 2, 5, 6, 7, 10, 12};

// True when the watch sent the job to the card-error screen.
bool card_watch(mc_state* s) {
    if (!mc_card_lost(s)) return false;
    mc_goto(s, 30);
    return true;
}

// Ends the job in this tick with its result, and the notice for the title
// flow's own screen.
void end_now(mc_state* s, s32 result, u16 title, u16 body) {
    mc_job* j = s->job;
    j->result = result;
    mc_result_word = result;
    memcard_notice_set(0, title, body, j->row->name_message);
    mc_req_reset(mc_req());
    mc_end_now(s);
}

void finish(mc_state* s) {
    mc_req_reset(mc_req());
    mc_finish(s);
}

// The card is unformatted (a memory card of the right type).
void unformatted(mc_state* s) {
    mc_job* j = s->job;
    s->file_flags = (s->file_flags | MC_FILE_FIXED_MASK) & ~MC_FILE_FORMATTED;
    mc_req_reset(mc_req());
    if (j->kind == MC_KIND_REPLAY)
        mc_goto(s, 31);
    else if (j->kind == MC_KIND_ULTIMATE)
        mc_goto(s, 29);
    else
        mc_goto(s, confirm_first(j) ? 8 : 6);
}

// No usable card: the no-card screen, or the ultimate load's question. A
// card error other than "no card" keeps its own result for the caller.
void no_card(mc_state* s, bool keep_result = false) {
    mc_job* j = s->job;
    mc_req_reset(mc_req());
    if (j->kind == MC_KIND_REPLAY) {
        mc_goto(s, 31);
        return;
    }
    if (!keep_result || j->kind == MC_KIND_ULTIMATE) j->result = MC_RESULT_NO_CARD;
    mc_goto(s, j->kind == MC_KIND_ULTIMATE ? 41 : 29);
}

void card_found(mc_state* s) {
    mc_card_request* r = mc_req();
    mc_job* j = s->job;
    if (mc_req_card_type(r) != MC_TYPE_CARD) {
        no_card(s);
    } else if (mc_req_card_formatted(r) == 1) {
        s->file_flags |= MC_FILE_FORMATTED;
        mc_goto(s, j->kind == MC_KIND_REPLAY ? 32 : 15);
    } else {
        unformatted(s);
    }
}

void step_check_card(mc_state* s) {
    mc_card_request* r = mc_req();
    mc_job* j = s->job;
    mc_messages(s, 78, MC_MSG_NONE);
    if (s->sub_step == 0) {
        mc_ask_card_info(s);
        return;
    }
    if (!mc_wait(s, CARD_WAIT, MC_JOB_ENTERED)) return;
    const s32 st = mc_status();
    if (st == 1) return;
    if (st == 0) {
        card_found(s);
        return;
    }
    const s32 result = mc_req_result(r);
    j->result = result;
    if (result == MC_RESULT_OTHER_CARD) {
        // Another formatted card put in during the wait is taken like the first.
        mc_req_reset(r);
        card_found(s);
    } else if (result == MC_RESULT_UNFORMATTED && mc_req_card_type(r) == MC_TYPE_CARD) {
        unformatted(s);
    } else if (result == MC_RESULT_DENIED && j->kind != MC_KIND_REPLAY) {
        mc_req_reset(r);
        if (j->kind == MC_KIND_ULTIMATE) {
            j->result = MC_RESULT_NO_CARD;
            mc_goto(s, 41);
        } else {
            mc_goto(s, 33);
        }
    } else {
        no_card(s, result != MC_RESULT_UNFORMATTED);
    }
}

void step_scan(mc_state* s) {
    mc_job* j = s->job;
    mc_messages(s, 78, MC_MSG_NONE);
    const s32 r = mc_dir_scan(s);
    if (r == 1) return;
    if (r == 0) {
        if (confirm_first(j)) {
            mc_goto(s, 1);
        } else if (!(s->file_flags & MC_FILE_FIXED_MASK)) {
            mc_req_reset(mc_req());
            mc_goto(s, 16);
        } else if (startup(j)) {
            j->flags |= MC_JOB_DAMAGED;
            end_now(s, MC_RESULT_DAMAGED, 78, MC_MSG_NONE);
        } else {
            j->result = MC_RESULT_DAMAGED;
            j->flags |= MC_JOB_DAMAGED;
            mc_tell_damage(s, nullptr);
            mc_goto(s, 11);
        }
        return;
    }
    j->result = mc_req_result(mc_req());
    mc_req_reset(mc_req());
    if (card_gone(j->result))
        mc_goto(s, 30);
    else if (j->kind == MC_KIND_ULTIMATE)
        mc_goto(s, 12);
    else
        mc_goto(s, startup(j) ? 10 : 5);
}

void step_scan_replay(mc_state* s) {
    const s32 r = mc_dir_scan(s);
    if (r == 1) return;
    if (r == 0 && !(s->file_flags & MC_FILE_REPLAY_MASK)) {
        mc_req_reset(mc_req());
        mc_goto(s, 16);
    } else {
        mc_goto(s, r == 0 ? 11 : 31);
    }
}

// The read failed: the card went away, the card refused the read, or the
// data did not pass its checks (the request itself then ended well).
void read_failed(mc_state* s) {
    mc_job* j = s->job;
    const bool damaged = mc_status() != -1;
    const s32 result = damaged ? MC_RESULT_DAMAGED : mc_req_result(mc_req());
    mc_req_reset(mc_req());
    if (card_gone(result)) {
        j->result = result;
        const bool copy_screen = confirm_first(j) || j->kind == MC_KIND_REPLAY;
        mc_goto(s, !startup(j) && copy_screen ? 31 : 30);
    } else if (startup(j)) {
        // Only a file that failed its checks is damaged: a save the card would
        // not give is still there, and must not be written over as lost.
        if (damaged) j->flags |= MC_JOB_DAMAGED;
        end_now(s, result, 78, MC_MSG_NONE);
    } else {
        j->result = MC_RESULT_DAMAGED;
        j->flags |= MC_JOB_DAMAGED;
        s->file_flags |= MC_FILE_BAD_DATA;
        if (damaged) mc_tell_damage(s, j->data);
        mc_goto(s, 11);
    }
}

void step_read(mc_state* s) {
    mc_job* j = s->job;
    mc_messages(s, 78, MC_MSG_NONE);
    if (startup(j)) {
        const s32 r = mc_read_data(s);
        if (!s->job) return; // a version mismatch ended the start-up load
        if (r == 1) return;
        if (r == -1) {
            read_failed(s);
        } else if (s->file_flags & MC_FILE_FIXED_MASK) {
            j->flags |= MC_JOB_DAMAGED;
            end_now(s, MC_RESULT_DAMAGED, 78, MC_MSG_NONE);
        } else {
            mc_goto(s, 17);
        }
        return;
    }
    if (mc_has(j, MC_JOB_REDRAW)) {
        const s32 r = mc_read_data(s);
        if (r == -1) {
            read_failed(s);
            return;
        }
    }
    const bool waited = mc_wait(s, CARD_WAIT, MC_JOB_ENTERED);
    if (mc_has(j, MC_JOB_REDRAW) || !waited) return;
    if (j->kind == MC_KIND_REPLAY) {
        mc_goto(s, 17);
    } else if (j->kind == MC_KIND_ULTIMATE && !(s->file_flags & MC_FILE_FIXED_MASK) &&
               !ultimate_run_open(j->data + MC_HEADER_SIZE)) {
        mc_goto(s, 12); // a finished run: as if there were none
    } else if (!confirm_first(j)) {
        mc_goto(s, 1);
    } else if (s->file_flags & MC_FILE_FIXED_MASK) {
        mc_tell_damage(s, j->data);
        mc_goto(s, 11);
    } else {
        mc_goto(s, 17);
    }
}

// The data has passed its checks: into the caller's buffer.
void step_copy(mc_state* s) {
    mc_card_request* r = mc_req();
    mc_job* j = s->job;
    mc_messages(s, 78, MC_MSG_NONE);
    if (s->sub_step == 0) {
        mc_ask_card_info(s);
        return;
    }
    const s32 st = mc_status();
    if (st == 1) return;
    if (st == -1) {
        if (j->kind == MC_KIND_REPLAY) {
            mc_goto(s, 31);
        } else {
            j->result = mc_req_result(r);
            mc_goto(s, 0);
        }
        return;
    }
    if (j->dest && j->row->data_size != 0)
        std::memcpy(j->dest, j->data + MC_HEADER_SIZE, j->data_size);
    // The question's answer sat in the result; the load has now succeeded.
    j->result = MC_RESULT_OK;
    s->ui_flags |= MC_UI_END_SCREEN;
    if (j->kind == MC_KIND_SYSTEM) r->card_changed = 0;
    mc_goto(s, startup(j) ? 7 : 13);
}

// The start-up load has its data: is there room left for replays and the
// ultimate data?
void step_loaded_room(mc_state* s) {
    mc_card_request* r = mc_req();
    mc_job* j = s->job;
    mc_has_result_byte = 1;
    if (s->sub_step == 0) {
        j->free_kb = mc_free_kb();
        s->sub_step = 1;
    }
    if (j->free_kb >= STARTUP_ROOM_KB) {
        mc_messages(s, 109, MC_MSG_NONE);
        if (mc_wait(s, SUCCESS_HOLD, MC_JOB_DELAY_DONE)) finish(s);
        return;
    }
    mc_messages(s, 78, MC_MSG_NONE);
    const s32 result = mc_req_result(r);
    mc_req_reset(r);
    if (card_gone(result)) {
        j->result = result;
        mc_goto(s, 30);
        return;
    }
    mc_req_card_info(r);
    s->card_lost = 0;
    mc_goto(s, 9);
}

void step_ultimate_room(mc_state* s) {
    mc_job* j = s->job;
    mc_messages(s, 78, MC_MSG_NONE);
    const s32 r = mc_ultimate_dir_scan(s);
    if (r == 1) return;
    if (r == 0) {
        if (!(s->file_flags & MC_FILE_FIXED_MASK)) {
            mc_goto(s, 44);
        } else {
            j->free_kb = mc_free_kb();
            mc_goto(s, s->existing_kb + j->free_kb < ULTIMATE_ROOM_KB ? 43 : 44);
        }
        return;
    }
    const s32 result = mc_req_result(mc_req());
    mc_req_reset(mc_req());
    if (card_gone(result)) {
        j->result = result;
        mc_goto(s, 33);
        return;
    }
    // No ultimate folder is the usual case: the load itself went well.
    if (result != MC_RESULT_NOT_FOUND) j->result = result;
    j->free_kb = mc_free_kb();
    mc_goto(s, j->free_kb < ULTIMATE_ROOM_KB ? 43 : 44);
}

void step_format(mc_state* s) {
    mc_format_step(s, {.done = 4, .card_gone = 42, .failed = 3, .reset_on_failure = false});
}

// The ultimate load's room check after damaged data.
void step_ultimate_after_damage(mc_state* s) {
    mc_card_request* r = mc_req();
    mc_job* j = s->job;
    mc_messages(s, 78, MC_MSG_NONE);
    if (s->sub_step == 0) {
        mc_req_reset(r);
        mc_req_card_info(r);
        s->card_lost = 0;
        mc_dir_kb = 0;
        s->sub_step = 1;
        return;
    }
    if (!mc_wait(s, CARD_WAIT, MC_JOB_ENTERED)) return;
    const s32 st = mc_status();
    if (st == 1) return;
    if (st == -1) {
        j->result = mc_req_result(r);
        mc_goto(s, 0);
        return;
    }
    // The data was there and damaged, as the screen said: the result says
    // so too (the run starts from the beginning either way).
    j->free_kb = mc_free_kb();
    if (j->free_kb + mc_dir_kb < ULTIMATE_ROOM_KB) {
        mc_goto(s, 38);
    } else {
        j->result = MC_RESULT_DAMAGED;
        mc_goto(s, 35);
    }
}

void step_question(mc_state* s) {
    mc_job* j = s->job;
    const u64 step = s->step_id;
    const u8 cursor_default = step == 41 ? 0 : 1;
    const s32 answer = mc_question(s, cursor_default);
    if (answer == 0) return;
    const bool yes = answer == 1;
    switch (step) {
    case 1:
        if (!yes) {
            mc_goto(s, j->kind == MC_KIND_ULTIMATE ? 36 : confirm_first(j) ? 37 : 28);
        } else if (confirm_first(j)) {
            mc_req_reset(mc_req());
            mc_goto(s, 16);
        } else {
            s->ui_flags |= MC_UI_YES;
            j->flags |= MC_JOB_WRITING;
            mc_goto(s, 17);
        }
        break;
    case 2:
        if (yes) {
            s->ui_flags |= MC_UI_YES;
            j->flags |= MC_JOB_WRITING;
            mc_goto(s, 18);
        } else {
            mc_goto(s, 6);
        }
        break;
    case 36:
    case 41:
        if (yes) {
            s->ui_flags |= MC_UI_YES;
            j->flags |= MC_JOB_WRITING;
            j->result = MC_RESULT_ULTIMATE_RESTART;
        } else {
            j->result = MC_RESULT_DECLINED;
        }
        mc_goto(s, 35);
        break;
    default:
        break;
    }
}

// The press-A screens and the ends.
void step_screen(mc_state* s) {
    mc_card_request* r = mc_req();
    mc_job* j = s->job;
    const bool a = mc_input & MC_IN_A, x = mc_input & MC_IN_X, y = mc_input & MC_IN_Y;
    const bool ultimate = j->kind == MC_KIND_ULTIMATE;
    switch (s->step_id) {
    case 13:
        mc_messages(s, 109, 77);
        mc_has_result_byte = 1;
        if (ultimate) {
            mc_req_reset(r);
            s->ui_flags |= MC_UI_ULTIMATE_LOAD;
            mc_goto(s, 23);
        } else if (a) {
            finish(s);
        }
        break;
    case 23:
        mc_messages(s, 78, MC_MSG_NONE);
        if (mc_status() != 0) break;
        mc_has_result_byte = 1;
        s->ui_flags &= ~MC_UI_ULTIMATE_LOAD;
        finish(s);
        break;
    case 43:
    case 44:
        mc_messages(s, s->step_id == 43 ? 103 : 122, 77);
        if (a) finish(s);
        break;
    case 4:
        mc_messages(s, 81, 77);
        s->ui_flags = u8((s->ui_flags | MC_UI_END_SCREEN) & ~MC_UI_YES);
        if (a) {
            j->result = MC_RESULT_FORMATTED;
            mc_goto(s, (startup(j) || ultimate) ? 35 : 27);
        }
        break;
    case 3:
        if (!startup(j)) {
            mc_messages(s, 80, 77);
            if (!a) break;
            if (ultimate) {
                j->result = MC_RESULT_FORMATTED;
                mc_goto(s, 35);
            } else {
                mc_goto(s, 27);
            }
        } else {
            mc_answer(s, 80, 72, 34, 14);
        }
        break;
    case 42:
        mc_messages(s, 102, 77);
        j->result = MC_RESULT_SAVE_FAILED;
        if (a) mc_goto(s, 14);
        break;
    case 5:
        if (ultimate) {
            j->result = MC_RESULT_NOT_FOUND;
            mc_goto(s, 35);
        } else if (!confirm_first(j)) {
            mc_answer(s, 107, 106, 37, 14);
        } else {
            mc_messages(s, 107, 77);
            if (a) mc_goto(s, 27);
        }
        break;
    case 6:
        if (startup(j)) mc_messages(s, 73, 74);
        if (a)
            mc_goto(s, 28);
        else if (x)
            mc_goto(s, 14);
        else if (y)
            mc_goto(s, 2);
        break;
    case 8:
        mc_messages(s, 107, 77);
        if (a) mc_goto(s, 35);
        break;
    case 10:
        mc_messages(s, 78, MC_MSG_NONE);
        end_now(s, mc_space_check(s) ? MC_RESULT_NOT_FOUND : MC_RESULT_FULL, 78, MC_MSG_NONE);
        break;
    case 11:
        mc_messages(s, 131, 77);
        if (a) mc_goto(s, ultimate ? 39 : j->kind == MC_KIND_REPLAY ? 35 : 34);
        break;
    case 12:
        mc_messages(s, 78, MC_MSG_NONE);
        if (!mc_space_check(s)) {
            mc_goto(s, 38);
        } else {
            j->result = MC_RESULT_NOT_FOUND;
            mc_goto(s, 35);
        }
        break;
    case 38:
        mc_messages(s, 126, 77);
        if (a) {
            j->result = mc_has(j, MC_JOB_DAMAGED) ? MC_RESULT_DAMAGED : MC_RESULT_NOT_FOUND;
            mc_goto(s, 35);
        }
        break;
    case 28:
        mc_messages(s, startup(j) ? 75 : confirm_first(j) ? 104 : 86, 77);
        if (!a) break;
        if (startup(j)) {
            end_now(s, MC_RESULT_NO_SAVE, MC_MSG_NONE, MC_MSG_NONE);
        } else {
            if (ultimate) j->result = MC_RESULT_DECLINED;
            mc_goto(s, 35);
        }
        break;
    case 29:
        if (ultimate) {
            j->result = MC_RESULT_ULTIMATE_RESTART;
            mc_goto(s, 35);
        } else if (startup(j)) {
            // A card that is there but cannot be used is named so, not
            // taken for an empty slot.
            end_now(s, j->result, j->result == MC_RESULT_CARD_ERROR ? 28 : 71, 72);
        } else {
            mc_answer(s, 105, 106, 28, 14);
        }
        break;
    case 37:
        mc_messages(s, 97, 77);
        if (a) mc_goto(s, 35);
        break;
    case 30:
    case 31:
        mc_messages(s, s->step_id == 30 ? 93 : 95, 77);
        if (a) {
            mc_has_result_byte = 0;
            mc_goto(s, 27);
        }
        break;
    case 33:
        // Has-result stays as the load left it: set only once the data was
        // copied (the room check after a start-up load comes here too).
        mc_messages(s, 86, 77);
        if (a) finish(s);
        break;
    case 0:
        mc_goto(s, (s->prev_step == 17 || s->prev_step == 23 || s->prev_step == 32) ? 31 : 30);
        j->flags &= ~MC_JOB_WRITING;
        mc_input = 0;
        break;
    case 27:
        s->ui_flags |= MC_UI_END_SCREEN;
        j->result = ultimate ? MC_RESULT_ULTIMATE_RESTART : MC_RESULT_QUIT;
        mc_finish(s);
        break;
    case 34:
    case 35:
        finish(s);
        break;
    default:
        break;
    }
}

constexpr mc_step_row load_rows[] = {
    {14, step_check_card},   {15, step_scan},    {32, step_scan_replay},
    {16, step_read},         {17, step_copy},    {7, step_loaded_room},
    {9, step_ultimate_room}, {18, step_format},  {39, step_ultimate_after_damage},
    {1, step_question},      {2, step_question}, {36, step_question},
    {41, step_question},
};

constexpr mc_phase_table load_phase = {load_rows, step_screen, watched, card_watch, false};

} // namespace

void memcard_phase_load(mc_state* s) {
    mc_phase_run(s, load_phase);
}
