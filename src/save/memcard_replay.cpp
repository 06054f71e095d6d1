// The replay list job: checks the card, walks every replay folder and writes
// an 80-byte record per folder into the caller's buffer, in the order the
// card lists them. A folder whose icon.sys or REP cannot be read, or whose
// REP fails its CRC, gives a damaged record (key of 28 "F") with the room
// its files take.
#include "save/memcard.h"

#include "core/util/crc16.h"

#include <cstdio>
#include <cstring>

namespace {

// Both the card check and the list pass this to mc_wait, so neither screen leaves its first stage
// before the wait has run, however quickly the card answers.
constexpr s8 LIST_CARD_WAIT = 60;
constexpr s8 LIST_RESULT_HOLD = 30;
constexpr s32 LIST_GONE = 2; // the builder sent the job to another step

// Steps 7 and 8 are absent because they learn from the results of their own requests that the card
// has gone.
constexpr u64 list_watched[] = {2, 5, 6};

// Rounds up, so a partly used KB counts whole: 0 gives 0, 1 gives 1, 1024 gives 1 and 1025 gives
// 2.
u32 list_kb_of(u32 size) {
    return (size + 1023) / 1024;
}

// The caller's buffer holds this many records.
u32 list_record_capacity(const mc_job* j) {
    // A null buffer holds no records, and the division drops a partial one at the end: 200 bytes
    // hold two.
    return j->data ? j->data_size / MC_REPLAY_RECORD_SIZE : 0;
}

// The slot follows count2, the records written so far, and not index, since skipped folders leave
// no gap. Once the buffer is full this gives nullptr; the writers then leave out the record and
// its count, but the walk still goes through the remaining folders.
mc_replay_list_record* list_record_at(mc_state* s) {
    mc_job* j = s->job;
    if (s->count2 >= list_record_capacity(j)) return nullptr;
    return reinterpret_cast<mc_replay_list_record*>(j->data + MC_REPLAY_RECORD_SIZE * s->count2);
}

const char* list_entry_name(const mc_state* s) {
    return s->entries[s->index].name;
}

bool list_system_folder(const char* name) {
    return std::strncmp(name, mc_file_table[MC_KIND_SYSTEM].dir, 32) == 0 ||
           std::strncmp(name, mc_file_table[MC_KIND_ULTIMATE].dir, 32) == 0;
}

// Values of sub_step inside the builder. A request is posted in one state and its end awaited in
// the next, so the state must change together with the post.
enum : u64 {
    LIST_START = 0,
    LIST_WAIT = 1,
    LIST_NEXT = 2,
    LIST_ICON_SYS = 3,
    LIST_REP = 4,
    LIST_DATA = 5,
    LIST_DAMAGED = 6,
    LIST_DAMAGED_FILES = 7,
};

// Moves to the next folder; 0 when the last one is done.
s32 list_next_entry(mc_state* s) {
    ++s->index;
    s->sub_step = LIST_NEXT;
    return s32(s->index) < s->entry_count ? 1 : 0;
}

// Posts a listing of the current folder: its own name picks out the data file, "*" takes all
// files. The count is cleared first so that the previous folder's entries cannot be taken for this
// one's.
void list_files_of(mc_state* s, const char* name) {
    char path[80];
    std::snprintf(path, sizeof path, "%s/%s", list_entry_name(s), name);
    s->probe_count = 0;
    mc_req_get_dir(mc_req(), path, MC_PROBE_MAX, s->probe, &s->probe_count);
}

// A failed request has to be cleared here, because LIST_DAMAGED goes on only at status 0 and would
// otherwise wait for good. After a CRC failure the read itself ended well and there is nothing to
// clear.
void list_damaged(mc_state* s) {
    if (mc_status() == -1) mc_req_reset(mc_req());
    s->sub_step = LIST_DAMAGED;
}

// Relies on two earlier steps: job->rep still holds this folder's REP, whose first bytes are the
// key, and probe[0] is the data file found by LIST_DATA. The size is copied as the card lists it,
// whereas a damaged record's size is in KB.
s32 list_write_valid(mc_state* s) {
    if (mc_replay_list_record* rec = list_record_at(s)) {
        std::memcpy(rec->key, s->job->rep, sizeof rec->key);
        const mc_dir_entry& data = s->probe[0];
        rec->size = data.size;
        std::memcpy(rec->created, data.created, sizeof rec->created);
        std::snprintf(rec->dir, sizeof rec->dir, "%s", list_entry_name(s));
        rec->damaged = 0;
        ++s->count2;
    }
    return list_next_entry(s);
}

s32 list_write_damaged(mc_state* s) {
    const mc_file_entry* row = &mc_file_table[MC_KIND_REPLAY];
    // Replaces the flags left by the failed read: every file starts as missing and the loop clears
    // the bit of each one found. The folder itself was listed, so its own bit is left out.
    s->file_flags = MC_FILE_REPLAY_ALL & ~MC_FILE_NO_DIR;
    u32 kb = 0;
    // The second bound keeps the loop inside the array should the listing report more files than
    // it holds.
    for (s32 i = 0; i < s->probe_count && i < MC_PROBE_MAX; ++i) {
        const mc_dir_entry& e = s->probe[i];
        u32 bit = 0;
        if (std::strncmp(e.name, list_entry_name(s), 32) == 0)
            bit = MC_FILE_NO_DATA;
        else if (std::strncmp(e.name, row->icon, 32) == 0)
            bit = MC_FILE_NO_ICON;
        else if (std::strncmp(e.name, "icon.sys", 32) == 0)
            bit = MC_FILE_NO_ICON_SYS;
        else if (std::strncmp(e.name, "REP", 32) == 0)
            bit = MC_FILE_NO_REP;
        if (!bit) continue;
        s->file_flags &= ~bit;
        // Each file is rounded up on its own, so files of 100 and 1500 bytes take 1 + 2 = 3 KB,
        // not the 2 KB their sum would give.
        kb += list_kb_of(e.size);
    }
    if (mc_replay_list_record* rec = list_record_at(s)) {
        std::memset(rec->key, 'F', sizeof rec->key);
        rec->size = kb;
        std::memset(rec->created + 1, 0, sizeof rec->created - 1);
        std::snprintf(rec->dir, sizeof rec->dir, "%s", list_entry_name(s));
        rec->damaged = 1;
        ++s->count2;
    }
    return list_next_entry(s);
}

} // namespace

// Called repeatedly, it advances one request at a time. It returns 1 while running, 0 when the
// list is done and LIST_GONE when it has already moved the job; other values are failures, of
// which list_step treats MC_RESULT_NOT_FOUND as a normal end.
s32 mc_replay_list_build(mc_state* s) {
    mc_card_request* r = mc_req();
    mc_job* j = s->job;
    switch (s->sub_step) {
    case LIST_START: {
        if (mc_status() != 0) return 1;
        char pattern[48];
        std::snprintf(pattern, sizeof pattern, "%s????????", j->dir);
        s->entry_count = 0;
        s->index = 0;
        s->count2 = 0;
        mc_req_get_dir(r, pattern, MC_LIST_MAX, s->entries, &s->entry_count);
        s->sub_step = LIST_WAIT;
        return 1;
    }
    case LIST_WAIT: {
        const s32 st = mc_status();
        if (st == 1) return 1;
        if (st == -1) return mc_req_result(r) == MC_RESULT_NOT_FOUND ? MC_RESULT_NOT_FOUND : -1;
        // The walk is bounded by entry_count, so a count above the array's size would take index
        // past its end.
        if (s->entry_count > MC_LIST_MAX) s->entry_count = MC_LIST_MAX;
        s->ui_flags |= MC_UI_YES; // the access icon
        // An empty list must end here: LIST_NEXT divides by entry_count and reads an entry at
        // once.
        if (s->entry_count <= 0) return 0;
        s->sub_step = LIST_NEXT;
        [[fallthrough]];
    }
    case LIST_NEXT: {
        if (mc_status() != 0) return 1;
        // The share of folders already passed: at the third of four, index is 2 and progress 0.5.
        s->progress = f32(s->index) / f32(s->entry_count);
        // Loops because skipped folders may follow one another; if the last entry is one of them,
        // the list is done.
        while (list_system_folder(list_entry_name(s)))
            if (list_next_entry(s) == 0) return 0;
        char path[80];
        std::snprintf(path, sizeof path, "%s/icon.sys", list_entry_name(s));
        j->icon_sys = static_cast<u8*>(mc_alloc(ICON_SYS_SIZE));
        mc_req_read_file(r, path, j->icon_sys, 0, ICON_SYS_SIZE);
        s->sub_step = LIST_ICON_SYS;
        return 1;
    }
    case LIST_ICON_SYS: {
        const s32 st = mc_status();
        if (st == 1) return 1;
        // The buffer can go only once the read has stopped running. It is freed before the result
        // is examined, so success and failure both release it; only whether icon.sys could be read
        // matters, not its contents.
        mc_release(j->icon_sys);
        j->icon_sys = nullptr;
        if (st == -1) {
            const s32 e = mc_req_result(r);
            // A missing or changed card is no damaged folder. LIST_GONE tells list_step to leave
            // the step just set alone.
            if (e == MC_RESULT_NO_CARD || e == MC_RESULT_OTHER_CARD) {
                mc_goto(s, 13);
                return LIST_GONE;
            }
            s->file_flags |= MC_FILE_NO_ICON_SYS;
            list_damaged(s);
            return 1;
        }
        s->file_flags &= ~MC_FILE_NO_ICON_SYS;
        char path[80];
        std::snprintf(path, sizeof path, "%s/REP", list_entry_name(s));
        mc_req_read_file(r, path, j->rep, 0, MC_REP_SIZE);
        s->sub_step = LIST_REP;
        return 1;
    }
    case LIST_REP: {
        const s32 st = mc_status();
        if (st == 1) return 1;
        if (st == -1) {
            s->file_flags |= MC_FILE_NO_REP;
            list_damaged(s);
            return 1;
        }
        if (!mc_rep_check(j->rep)) {
            s->file_flags = (s->file_flags & ~MC_FILE_NO_REP) | MC_FILE_BAD_REP;
            list_damaged(s);
            return 1;
        }
        // The data file bears the folder's own name; its entry supplies the size and creation date
        // for the record.
        list_files_of(s, list_entry_name(s));
        s->sub_step = LIST_DATA;
        return 1;
    }
    case LIST_DATA: {
        const s32 st = mc_status();
        if (st == 1) return 1;
        if (st == -1 || s->probe_count <= 0) {
            // One folder's files that cannot be listed skip that folder;
            // the last one ends the list with the card's answer.
            const s32 e = st == -1 ? mc_req_result(r) : MC_RESULT_NOT_FOUND;
            mc_req_reset(r);
            // A result of 0 or above would reach list_step as done, running or LIST_GONE, so it is
            // turned into -1.
            if (s32(s->index) + 1 >= s->entry_count) return e < 0 ? e : -1;
            return list_next_entry(s) ? 1 : 0;
        }
        return list_write_valid(s);
    }
    case LIST_DAMAGED: {
        if (mc_status() != 0) return 1;
        list_files_of(s, "*");
        s->sub_step = LIST_DAMAGED_FILES;
        return 1;
    }
    case LIST_DAMAGED_FILES: {
        const s32 st = mc_status();
        if (st == 1) return 1;
        if (st == -1) return -1;
        return list_write_damaged(s);
    }
    default:
        return -1;
    }
}

namespace {

void list_check_card(mc_state* s) {
    mc_card_request* r = mc_req();
    mc_job* j = s->job;
    mc_messages(s, 78, MC_MSG_NONE);
    // The wait holds back only the posting of the request; once sub_step has moved on, the answer
    // is handled as soon as it comes.
    if (!mc_wait(s, LIST_CARD_WAIT, MC_JOB_ENTERED) && s->sub_step == 0) return;
    if (s->sub_step == 0) {
        mc_ask_card_info(s);
        return;
    }
    const s32 st = mc_status();
    if (st == 1) return;
    // Taken before the branches below reset the request, since some of them still need it
    // afterwards to choose the next step.
    const bool card = mc_req_card_type(r) == MC_TYPE_CARD;
    if (st == -1) {
        j->result = mc_req_result(r);
        switch (j->result) {
        case MC_RESULT_OTHER_CARD:
            mc_req_reset(r);
            break; // taken like the first
        case MC_RESULT_UNFORMATTED:
            if (card) s->file_flags = MC_FILE_REPLAY_ALL & ~MC_FILE_FORMATTED;
            else j->result = MC_RESULT_NO_CARD;
            mc_req_reset(r);
            mc_goto(s, card ? 1 : 12);
            return;
        case MC_RESULT_NO_CARD:
            mc_req_reset(r);
            mc_goto(s, 12);
            return;
        case MC_RESULT_DENIED:
            mc_messages(s, 86, 77);
            mc_req_reset(r);
            mc_goto(s, 5);
            return;
        default:
            mc_messages(s, 86, 77);
            mc_req_reset(r);
            mc_goto(s, card ? 11 : 12);
            return;
        }
    }
    if (!card) {
        j->result = MC_RESULT_NO_CARD;
        mc_req_reset(r);
        mc_goto(s, 12);
    } else if (mc_req_card_formatted(r) == 1) {
        s->file_flags |= MC_FILE_FORMATTED;
        j->flags |= MC_JOB_REDRAW;
        mc_goto(s, 8);
    } else {
        s->file_flags = MC_FILE_REPLAY_ALL & ~MC_FILE_FORMATTED;
        mc_req_reset(r);
        mc_goto(s, 1);
    }
}

// Reached with 0 or MC_RESULT_NOT_FOUND only. The message depends on count2, not on the result, so
// a list that ended on NOT_FOUND after writing some records does not show the empty one.
void list_end(mc_state* s, s32 built) {
    mc_job* j = s->job;
    s->ui_flags &= ~MC_UI_YES;
    s->card_lost = 0;
    mc_abort = 0;
    mc_free_buffers(s);
    mc_messages(s, s->count2 == 0 ? 116 : MC_MSG_NONE, MC_MSG_NONE);
    s->ui_flags |= MC_UI_END_SCREEN;
    if (built == 0) {
        mc_req_reset(mc_req());
        j->result = MC_RESULT_OK;
    } else {
        j->result = built;
    }
    mc_goto(s, 6);
}

// The builder's answer, kept while a finished list waits out the screen's
// minimum time.
s32 list_result = 1;

// Leaves only when the builder has finished and the wait is over. The wait is called first on each
// pass so that it runs alongside the building.
void list_step(mc_state* s) {
    mc_messages(s, 99, 115);
    const bool waited = mc_wait(s, LIST_CARD_WAIT, MC_JOB_ENTERED);
    // A finished builder must not be called again while the wait runs, as its sub-step still
    // stands at the end of the walk.
    if (list_result == 1) {
        list_result = mc_replay_list_build(s);
        if (list_result == LIST_GONE) {
            list_result = 1;
            return;
        }
    }
    if (list_result == 1 || !waited) return;
    const s32 r = list_result;
    // Set back before leaving, or the next list would take this answer as its own and never build.
    list_result = 1;
    if (r == 0 || r == MC_RESULT_NOT_FOUND) {
        list_end(s, r);
        return;
    }
    mc_req_reset(mc_req());
    mc_goto(s, 0);
}

void list_screens(mc_state* s) {
    mc_job* j = s->job;
    const bool a = mc_input & MC_IN_A;
    switch (s->step_id) {
    case 6:
        if (!mc_wait(s, LIST_RESULT_HOLD, MC_JOB_ENTERED)) break;
        mc_end_with_result(s);
        break;
    case 1:
        // No replay can be on an unformatted card: the count the list ends
        // with is none, whatever an earlier list on another card found.
        s->count2 = 0;
        mc_messages(s, 116, MC_MSG_NONE);
        mc_goto(s, 6);
        break;
    case 5:
        mc_messages(s, 86, 77);
        if (!a) break;
        s->card_lost = 0;
        mc_abort = 0;
        mc_free_buffers(s);
        mc_goto(s, 6);
        break;
    case 11:
        mc_messages(s, 114, 77);
        s->ui_flags |= MC_UI_END_SCREEN;
        if (a) s->phase = MC_PHASE_DONE;
        break;
    case 12:
        // With mc_abort set, A can only lead on to quitting; otherwise the question also offers
        // step 7, which checks the card again.
        if (mc_abort) {
            mc_messages(s, 96, 77);
            if (a) {
                mc_abort = 0;
                mc_goto(s, 15);
            }
        } else {
            mc_answer(s, 105, 106, 15, 7);
        }
        break;
    case 13:
    case 14:
        mc_messages(s, s->step_id == 13 ? 93 : 95, 77);
        if (a) mc_goto(s, 15);
        break;
    // A junction rather than a screen: a failure while building goes to 14, others to 13. Clearing
    // the input keeps a press already read from answering the screen that follows.
    case 0:
        mc_goto(s, s->prev_step == 8 ? 14 : 13);
        j->flags &= ~MC_JOB_WRITING;
        s->ui_flags |= MC_UI_END_SCREEN;
        mc_input = 0;
        break;
    case 15:
        mc_quit(s);
        break;
    default:
        break;
    }
}

// Only the two working steps have their own functions; the cases for the other steps are in
// list_screens.
constexpr mc_step_row list_rows[] = {{7, list_check_card}, {8, list_step}};

constexpr mc_phase_table list_phase = {list_rows, list_screens, list_watched,
                                       [](mc_state* s) { return mc_card_watch_to(s, 13); }, false};

} // namespace

void memcard_phase_replay(mc_state* s) {
    mc_phase_run(s, list_phase);
}
