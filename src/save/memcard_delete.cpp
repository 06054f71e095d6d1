// The delete job: checks the card, finds which files of the save folder are
// there, removes them one by one (icon.sys first, so a folder cut short is
// no longer listed as a whole save), then the folder, and shows "Delete
// Successful". An unformatted card is offered a format.
#include "save/memcard.h"

namespace {

constexpr s8 DELETE_CARD_WAIT = 60;
constexpr s8 DELETE_SUCCESS_HOLD = 30;

constexpr u64 delete_watched[] = {1, 2, 3};

void delete_failed(mc_state* s) {
    s->job->result = mc_req_result(mc_req());
    mc_goto(s, 0);
}

void delete_check_card(mc_state* s) {
    mc_card_request* r = mc_req();
    mc_job* j = s->job;
    mc_messages(s, 78, MC_MSG_NONE);
    if (!mc_wait(s, DELETE_CARD_WAIT, MC_JOB_ENTERED) && s->sub_step == 0) return;
    if (s->sub_step == 0) {
        mc_ask_card_info(s);
        return;
    }
    const s32 st = mc_status();
    if (st == 1) return;
    if (st == -1) {
        j->result = mc_req_result(r);
        if (j->result != MC_RESULT_OTHER_CARD) {
            const bool unformatted_card =
                j->result == MC_RESULT_UNFORMATTED && mc_req_card_type(r) == MC_TYPE_CARD;
            if (j->result == MC_RESULT_UNFORMATTED && !unformatted_card) j->result = MC_RESULT_NO_CARD;
            mc_req_reset(r);
            if (unformatted_card) s->file_flags = MC_FILE_REPLAY_ALL;
            mc_goto(s, unformatted_card ? 2 : 12);
            return;
        }
        // Another formatted card is taken like the first.
        j->result = MC_RESULT_OK;
        mc_req_reset(r);
    }
    if (mc_req_card_type(r) != MC_TYPE_CARD) {
        mc_req_reset(r);
        mc_goto(s, 12);
        return;
    }
    s->file_flags |= MC_FILE_FORMATTED;
    mc_goto(s, 5);
}

void delete_probe(mc_state* s) {
    mc_job* j = s->job;
    mc_messages(s, 78, MC_MSG_NONE);
    if (j->kind != MC_KIND_REPLAY) {
        // Only replay folders are deleted: every other kind runs through
        // the steps without touching the card.
        s->file_flags |= MC_FILE_FIXED_MASK;
        mc_goto(s, 3);
        return;
    }
    const s32 r = mc_dir_probe(s);
    if (r == 1) return;
    if (r == 0) {
        mc_goto(s, 3);
        return;
    }
    j->result = mc_req_result(mc_req());
    if (j->result == MC_RESULT_NOT_FOUND && s->prev_step == 11) {
        // Just formatted: the folder went with everything else, and the
        // delete has nothing left to do but say so.
        s->file_flags |= MC_FILE_REPLAY_ALL;
        j->result = MC_RESULT_OK;
        mc_req_reset(mc_req());
        mc_goto(s, 3);
        return;
    }
    mc_req_reset(mc_req());
    mc_goto(s, 0);
}

// One file's delete step: on to next once it is gone (or was absent).
void delete_one(mc_state* s, s32 (*remove)(mc_state*), s32 next) {
    mc_messages(s, 78, MC_MSG_NONE);
    const s32 r = remove(s);
    if (r == 1) return;
    if (r == 0)
        mc_goto(s, next);
    else
        delete_failed(s);
}

void delete_remove_dir(mc_state* s) {
    mc_card_request* r = mc_req();
    mc_messages(s, 78, MC_MSG_NONE);
    // The folder counts as gone only once its delete has come back done: a
    // refused delete (a read-only card folder, a file the card cannot hold)
    // must reach the error screen, not "Delete Successful".
    if (!(s->file_flags & MC_FILE_NO_DIR)) {
        if (s->sub_step == 0) {
            if (mc_status() != 0) return;
            mc_req_delete(r, s->job->dir);
            s->sub_step = 1;
            return;
        }
        const s32 st = mc_status();
        if (st == 1) return;
        if (st == -1) {
            delete_failed(s);
            // A folder still holding a file after the save's own went is
            // kept by that file, which is not the game's to delete: the
            // card refused the delete (it is not full).
            if (mc_cmd_last_error(r->command) == MC_ERR_NOT_EMPTY)
                s->job->result = MC_RESULT_DENIED;
            return;
        }
        s->file_flags |= MC_FILE_NO_DIR;
    }
    s->card_lost = 0;
    mc_abort = 0;
    mc_free_buffers(s);
    mc_messages(s, 118, MC_MSG_NONE);
    s->ui_flags |= MC_UI_END_SCREEN;
    mc_goto(s, 1);
}

void delete_success(mc_state* s) {
    mc_messages(s, 118, MC_MSG_NONE);
    if (!mc_wait(s, DELETE_SUCCESS_HOLD, MC_JOB_ENTERED)) return;
    mc_end_with_result(s);
}

void delete_format_question(mc_state* s) {
    mc_job* j = s->job;
    const s32 answer = mc_question(s, 1);
    if (answer == 0) return;
    mc_card_request* r = mc_req();
    if (answer == 2) {
        j->result = mc_req_result(r);
        mc_goto(s, 0);
        return;
    }
    j->flags |= MC_JOB_WRITING;
    s->ui_flags |= MC_UI_YES;
    mc_req_reset(r);
    mc_goto(s, 11);
}

void delete_format(mc_state* s) {
    mc_card_request* r = mc_req();
    mc_job* j = s->job;
    if (s->sub_step == 0) {
        if (mc_status() != 0) mc_req_reset(r);
        mc_req_format(r);
        s->sub_step = 1;
        return;
    }
    const s32 st = mc_status();
    if (st == 1) return;
    if (st == -1) {
        delete_failed(s);
        return;
    }
    j->flags &= ~MC_JOB_WRITING;
    s->file_flags |= MC_FILE_FORMATTED;
    s->ui_flags &= ~MC_UI_YES;
    mc_goto(s, 5);
}

void delete_screens(mc_state* s) {
    mc_job* j = s->job;
    const bool a = mc_input & MC_IN_A;
    switch (s->step_id) {
    case 0:
        mc_goto(s, s->prev_step == 11 ? 14 : 12);
        j->flags &= ~MC_JOB_WRITING;
        mc_input = 0;
        break;
    case 12:
        mc_messages(s, 93, 77);
        if (a) mc_goto(s, 13);
        break;
    case 14:
        mc_messages(s, 80, 77);
        if (a) mc_goto(s, 13);
        break;
    case 13:
        // A delete the card refused ends with that refusal: the player only
        // saw it, he did not quit the job.
        if (j->result == MC_RESULT_DENIED) {
            s->ui_flags |= MC_UI_END_SCREEN;
            mc_finish(s);
        } else {
            mc_quit(s);
        }
        break;
    default:
        break;
    }
}

void delete_start(mc_state* s) {
    mc_goto(s, 8);
    delete_one(s, mc_delete_icon_sys, 7);
}

constexpr mc_step_row delete_rows[] = {
    {4, delete_check_card},
    {5, delete_probe},
    {3, delete_start},
    {8, [](mc_state* s) { delete_one(s, mc_delete_icon_sys, 7); }},
    {7, [](mc_state* s) { delete_one(s, mc_delete_data, 6); }},
    {6,
     [](mc_state* s) { delete_one(s, mc_delete_icon, s->job->kind == MC_KIND_REPLAY ? 9 : 10); }},
    {9, [](mc_state* s) { delete_one(s, mc_delete_rep, 10); }},
    {10, delete_remove_dir},
    {1, delete_success},
    {2, delete_format_question},
    {11, delete_format},
};

constexpr mc_phase_table delete_phase = {delete_rows, delete_screens, delete_watched,
                                         [](mc_state* s) { return mc_card_watch_to(s, 12); },
                                         false};

} // namespace

void memcard_phase_delete(mc_state* s) {
    mc_phase_run(s, delete_phase);
}
