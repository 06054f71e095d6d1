// The save job: checks the card, finds out whether the save is there and
// whole, asks the player, checks the room, offers to format, writes the files
// in their fixed order ("icon.sys" last, so a folder is whole only once the
// save is) and ends on a result screen.
#include "save/memcard.h"
#include "save/replay_title.h"
#include "save/sysdata.h"

#include <cstdio>
#include <cstring>

namespace {

// Failing: the request's result into the job, the layer reset, step 0.
void fail(mc_state* s) {
    s->job->result = mc_req_result(mc_req());
    mc_req_reset(mc_req());
    mc_goto(s, 0);
}

// The save found on the card is damaged: the player is asked whether to
// write over it, and told on standard error what is wrong with it.
void damaged_question(mc_state* s) {
    mc_tell_damage(s, s->job->verify);
    mc_goto(s, 15);
}

void finish_with_result(mc_state* s, bool has_result) {
    if (has_result) mc_has_result_byte = 1;
    mc_result_word = s->job->result;
    mc_req_reset(mc_req());
    mc_finish(s);
}

// The steps that wait for the player watch the card.
constexpr u64 watched[] = {1, 2, 3, 4, 5, 6, 10, 12, 15};

// Returns true when the card watch sent the job to step 33.
bool card_watch(mc_state* s) {
    if (!mc_card_lost(s)) return false;
    s->card_lost = 1;
    if (s->step_id == 33) return false;
    mc_goto(s, 33);
    return true;
}

// A replay's folder and key from the stamp of the replay being saved.
void replay_names(mc_job* j) {
    u8 stamp[REPLAY_STAMP_SIZE];
    mc_date_stamp(stamp);
    mc_replay_dir_name(stamp, j->dir);
    char key[29];
    std::memcpy(j->rep, replay_key_hex(stamp, key), 28);
}

// The card information has ended (or answered "another card", which counts
// as ended): where the save goes next.
void card_checked(mc_state* s) {
    mc_card_request* r = mc_req();
    mc_job* j = s->job;
    const s32 format_state = mc_req_card_formatted(r);
    if (mc_req_card_type(r) != MC_TYPE_CARD) {
        j->result = MC_RESULT_NO_CARD;
        mc_goto(s, 29);
    } else if (format_state == 0) {
        s->file_flags = (s->file_flags | MC_FILE_FIXED_MASK) & ~MC_FILE_FORMATTED;
        mc_goto(s, 10);
    } else if (format_state == 1) {
        if (mc_has(j, MC_OPT_QUIET) && r->card_changed) {
            j->result = mc_req_result(r);
            mc_req_reset(r);
            mc_goto(s, 32);
            return;
        }
        s->file_flags |= MC_FILE_FORMATTED;
        if (j->kind == MC_KIND_REPLAY) {
            s->file_flags |= MC_FILE_REPLAY_ALL;
            mc_goto(s, 20);
        } else if (mc_has(j, MC_OPT_QUIET) && j->kind != MC_KIND_ULTIMATE) {
            mc_goto(s, 9);
        } else {
            // An Ultimate run's quiet save looks for its folder first: the
            // card may hold no record yet (the first section of a run that
            // found none, or one that was over), and one is made then.
            mc_goto(s, 32);
        }
    }
}

constexpr s32 REPLAY_START_DELAY = 30;
constexpr s32 CARD_CHECK_WAIT = 60;

void step_check_card(mc_state* s) {
    mc_card_request* r = mc_req();
    mc_job* j = s->job;
    mc_messages(s, 78, MC_MSG_NONE);
    if (s->sub_step == 10) {
        if (--s->countdown > 0) return;
        j->flags |= MC_JOB_DELAY_DONE;
        s->sub_step = 0;
    }
    if (s->sub_step == 0) {
        mc_req_reset(r);
        if (j->kind == MC_KIND_REPLAY && !mc_has(j, MC_JOB_DELAY_DONE)) {
            s->countdown = REPLAY_START_DELAY;
            s->sub_step = 10;
            return;
        }
        if (j->kind == MC_KIND_REPLAY) replay_names(j);
        mc_req_card_info(r);
        s->card_lost = 0;
        s->sub_step = 1;
        return;
    }
    if (!mc_wait(s, CARD_CHECK_WAIT, MC_JOB_ENTERED)) return;
    const s32 st = mc_status();
    if (st == 0) {
        card_checked(s);
        return;
    }
    if (st != -1) return;
    const s32 result = mc_req_result(r);
    const bool card = mc_req_card_type(r) == MC_TYPE_CARD;
    if (result == MC_RESULT_OTHER_CARD) {
        if (mc_has(j, MC_OPT_QUIET) && r->card_changed && card) {
            j->result = result;
            mc_req_reset(r);
            mc_goto(s, 32);
            return;
        }
        mc_req_reset(r);
        card_checked(s);
    } else if (result == MC_RESULT_UNFORMATTED) {
        if (!card) {
            j->result = MC_RESULT_NO_CARD;
            mc_goto(s, 29);
        } else {
            s->file_flags = (s->file_flags | MC_FILE_FIXED_MASK) & ~MC_FILE_FORMATTED;
            mc_goto(s, 10);
        }
    } else if (result == MC_RESULT_DENIED && card && !mc_has(j, MC_OPT_QUIET)) {
        j->result = result;
        mc_goto(s, 17);
    } else {
        j->result = result;
        mc_goto(s, 29);
    }
}

void step_scan(mc_state* s) {
    mc_job* j = s->job;
    mc_messages(s, 78, MC_MSG_NONE);
    const s32 r = mc_dir_scan(s);
    if (r == 1) return;
    if (r == 0) {
        if (s->file_flags & MC_FILE_FIXED_MASK)
            mc_goto(s, 39);
        else if (mc_has(j, MC_OPT_QUIET) && mc_req()->card_changed)
            mc_goto(s, 6);
        else
            mc_goto(s, 21);
        return;
    }
    j->result = mc_req_result(mc_req());
    mc_req_reset(mc_req());
    if (j->result == MC_RESULT_NO_CARD ||
        (j->result == MC_RESULT_OTHER_CARD && !mc_has(j, MC_OPT_QUIET)))
        mc_goto(s, 33);
    else
        mc_goto(s, 20);
}

void step_read_check(mc_state* s) {
    mc_job* j = s->job;
    const s32 r = mc_read_check(s);
    if (r == 1) return;
    if (r == 0) {
        if (s->file_flags & MC_FILE_FIXED_MASK)
            damaged_question(s);
        else
            // The Ultimate run's own window asked whether to write over the
            // record the card holds: its YES is this question's answer.
            mc_goto(s, mc_has(j, MC_OPT_QUIET) ||
                               (j->kind == MC_KIND_ULTIMATE && mc_has(j, MC_OPT_ASKED))
                           ? 9
                           : 2);
    } else if (j->result == MC_RESULT_DAMAGED) {
        mc_req_reset(mc_req());
        damaged_question(s);
    } else {
        fail(s);
    }
}

// Sub-step 0 posts a card information, sub-step 1 waits: 1 running, 0 done,
// -1 failed.
s32 fresh_card_info(mc_state* s) {
    if (s->sub_step == 0) {
        mc_req_reset(mc_req());
        mc_req_card_info(mc_req());
        s->card_lost = 0;
        s->sub_step = 1;
        return 1;
    }
    return mc_status();
}

void step_room_incomplete(mc_state* s) {
    mc_job* j = s->job;
    mc_messages(s, 78, MC_MSG_NONE);
    const s32 r = fresh_card_info(s);
    if (r == 1) return;
    if (r == -1) {
        fail(s);
        return;
    }
    j->free_kb = mc_free_kb();
    if (j->kind == MC_KIND_ULTIMATE) {
        if (j->free_kb >= 85)
            damaged_question(s);
        else
            mc_goto(s, 12);
        return;
    }
    const bool title = mc_has(j, MC_OPT_TITLE_SAVE);
    if (j->free_kb >= (title ? 277 : 87))
        damaged_question(s);
    else
        mc_goto(s, title ? 13 : 12);
}

void step_space(mc_state* s) {
    mc_card_request* r = mc_req();
    mc_job* j = s->job;
    if (s->sub_step == 0) {
        if (mc_status() != 0) return;
        s->free_entries = 0;
        mc_req_free_entries(r, j->dir, &s->free_entries);
        s->sub_step = 1;
        return;
    }
    const s32 st = mc_status();
    if (st == 1) return;
    const bool missing = st == -1 && mc_req_result(r) == MC_RESULT_NOT_FOUND;
    if (st == -1 && !missing) {
        fail(s);
        return;
    }
    if (missing) {
        j->result = MC_RESULT_NOT_FOUND;
        mc_req_reset(r);
    }
    if (!mc_space_check(s))
        mc_goto(s, mc_has(j, MC_OPT_TITLE_SAVE) ? 13 : 12);
    else if (j->kind == MC_KIND_ULTIMATE)
        mc_goto(s, 9);
    else if (mc_has(j, MC_OPT_QUIET))
        mc_goto(s, missing ? 5 : 9);
    else if (!(s->file_flags & MC_FILE_FIXED_MASK))
        mc_goto(s, 2);
    else if (mc_has(j, MC_OPT_ASKED)) {
        // The caller asked the same question on its own screen: its YES
        // stands as this question's answer.
        j->result = MC_RESULT_UNFORMATTED;
        mc_goto(s, 9);
    }
    else
        mc_goto(s, 3);
}

// Questions: default cursor, then where YES and NO lead (-1: handled here).
void step_question(mc_state* s) {
    mc_job* j = s->job;
    const u64 step = s->step_id;
    const bool title = mc_has(j, MC_OPT_TITLE_SAVE);
    u8 cursor_default = 1;
    if (step == 3 || step == 13) cursor_default = 0;
    const s32 answer = mc_question(s, cursor_default);
    if (answer == 0) return;
    const bool yes = answer == 1;
    switch (step) {
    case 2:
        mc_goto(s, yes ? 9 : j->kind == MC_KIND_ULTIMATE ? 30 : 31);
        break;
    case 3:
        if (yes)
            mc_goto(s, 9);
        else if (title) {
            mc_result_word = j->result;
            mc_has_result_byte = 1;
            mc_req_reset(mc_req());
            mc_finish(s);
        } else
            mc_goto(s, j->kind == MC_KIND_REPLAY ? 30 : 31);
        break;
    case 5:
    case 6:
        mc_goto(s, yes ? 9 : 30);
        break;
    case 15:
        if (yes) {
            mc_req_reset(mc_req());
            mc_goto(s, 37);
        } else {
            mc_goto(s, (mc_has(j, MC_OPT_QUIET) || j->kind == MC_KIND_ULTIMATE) ? 30 : 35);
        }
        break;
    case 13:
        if (yes) {
            mc_result_word = j->result;
            mc_has_result_byte = 1;
            mc_req_reset(mc_req());
            mc_finish(s);
        } else {
            mc_goto(s, 18);
        }
        break;
    case 4:
        if (yes) {
            s->ui_flags |= MC_UI_YES;
            j->flags |= MC_JOB_WRITING;
            mc_req_reset(mc_req());
            mc_goto(s, 22);
        } else {
            mc_goto(s, 10);
        }
        break;
    default:
        break;
    }
}

// The writing steps: each runs its step function; done leads on.
void step_write(mc_state* s) {
    mc_job* j = s->job;
    mc_messages(s, 99, 85);
    const u64 step = s->step_id;
    s32 r = 0;
    s32 next = 0;
    switch (step) {
    case 23:
        if (s->sub_step == 0 && !(s->file_flags & MC_FILE_NO_DIR) && j->kind != MC_KIND_REPLAY) {
            mc_goto(s, 24);
            return;
        }
        if (s->sub_step == 0) {
            if (mc_status() != 0) return;
            mc_req_mkdir(mc_req(), j->dir);
            s->file_flags &= ~MC_FILE_NO_DIR;
            s->sub_step = 1;
            return;
        }
        r = mc_status();
        next = 24;
        break;
    case 24:
        r = j->kind == MC_KIND_REPLAY ? mc_write_icon(s) : mc_copy_icon(s);
        next = 25;
        break;
    case 25:
        r = mc_write_data(s);
        next = j->kind == MC_KIND_REPLAY ? 26 : 28;
        break;
    case 26:
        r = mc_write_replay_key(s);
        next = 27;
        break;
    case 27:
        r = mc_replay_number_pick(s);
        next = 28;
        // The pick sends the job to step 34 itself when the card is gone.
        if (r == -1 && s->step_id == 34) {
            j->result = mc_req_result(mc_req());
            mc_req_reset(mc_req());
            return;
        }
        break;
    case 28:
        r = mc_write_icon_sys(s);
        if (r == 0) {
            j->flags &= ~MC_JOB_WRITING;
            s->ui_flags = u8((s->ui_flags | MC_UI_END_SCREEN) & ~MC_UI_YES);
            if (j->kind == MC_KIND_SYSTEM) {
                mc_req()->card_changed = 0;
                sysdata_written(j->data + MC_HEADER_SIZE);
            }
        }
        next = 8;
        break;
    case 37:
        // The damaged save's files go but its folder stays: the new files
        // are written into it as one change of the folder, which lands whole
        // with icon.sys. Removing the folder first would leave a game killed
        // before that point with no save at all.
        r = mc_empty_dir(s);
        if (r == -1) {
            j->result = mc_req_result(mc_req());
            mc_goto(s, 0);
            return;
        }
        next = 9;
        break;
    default:
        return;
    }
    if (r == 0)
        mc_goto(s, next);
    else if (r == -1)
        fail(s);
}

void step_room_after(mc_state* s) {
    mc_job* j = s->job;
    const s32 r = fresh_card_info(s);
    if (r == 1) return;
    if (r == 0) {
        j->free_kb = mc_free_kb();
        mc_goto(s, j->free_kb < 190 ? 11 : 35);
        return;
    }
    j->result = mc_req_result(mc_req());
    mc_req_reset(mc_req());
    mc_goto(s, (j->result == MC_RESULT_NO_CARD || j->result == MC_RESULT_OTHER_CARD) ? 33 : 0);
}

void step_ultimate_room(mc_state* s) {
    mc_job* j = s->job;
    mc_messages(s, 78, MC_MSG_NONE);
    const s32 r = mc_ultimate_dir_scan(s);
    if (r == 1) return;
    if (r == 0) {
        if (!(s->file_flags & MC_FILE_FIXED_MASK))
            mc_goto(s, 48);
        else
            mc_goto(s, s->existing_kb + j->free_kb < 85 ? 47 : 48);
        return;
    }
    j->result = mc_req_result(mc_req());
    mc_req_reset(mc_req());
    if (j->result == MC_RESULT_NO_CARD || j->result == MC_RESULT_OTHER_CARD) {
        mc_goto(s, 33);
        return;
    }
    j->free_kb = mc_free_kb();
    mc_goto(s, j->free_kb < 85 ? 47 : 48);
}

void step_format(mc_state* s) {
    mc_format_step(s, {.done = 7, .card_gone = 46, .failed = 16, .reset_on_failure = true});
}

// Press-A screens and the other end screens.
void step_screen(mc_state* s) {
    mc_card_request* r = mc_req();
    mc_job* j = s->job;
    const bool a = mc_input & MC_IN_A, b = mc_input & MC_IN_B, x = mc_input & MC_IN_X,
               y = mc_input & MC_IN_Y;
    const bool title = mc_has(j, MC_OPT_TITLE_SAVE), pause = mc_has(j, MC_OPT_PAUSE_SAVE),
               quiet = mc_has(j, MC_OPT_QUIET);
    const bool replay = j->kind == MC_KIND_REPLAY, ultimate = j->kind == MC_KIND_ULTIMATE;
    const auto retry = [&] {
        mc_req_reset(r);
        mc_goto(s, 18);
    };
    // Going on without saving, as the failure screen's A offers it: the
    // title flow starts the game, the modules hear "not saved", the others
    // quit.
    const auto give_up = [&] { mc_goto(s, title ? 35 : !quiet ? 31 : 30); };
    switch (s->step_id) {
    case 8:
        mc_messages(s, 111, 77);
        mc_has_result_byte = 1;
        mc_result_word = j->result;
        if (a) {
            if (title)
                mc_goto(s, 40);
            else {
                mc_req_reset(r);
                mc_finish(s);
            }
        }
        break;
    case 47:
    case 48:
        mc_messages(s, s->step_id == 47 ? 103 : 122, 77);
        if (a) mc_goto(s, 35);
        break;
    case 10:
        mc_messages(s, 73, (ultimate || pause || quiet) ? 120 : title ? 74 : 84);
        if (a)
            mc_goto(s, 30);
        else if (x)
            retry();
        else if (y)
            mc_goto(s, 4);
        break;
    case 7:
        mc_messages(s, 81, 77);
        s->ui_flags = u8((s->ui_flags | MC_UI_END_SCREEN) & ~MC_UI_YES);
        if (a) {
            mc_req_reset(r);
            j->result = MC_RESULT_FORMATTED;
            mc_goto(s, 18);
        }
        break;
    case 16:
        if (pause || quiet) {
            mc_messages(s, 80, 77);
            if (a) mc_goto(s, 31);
        } else if (title) {
            mc_answer(s, 80, 72, 35, 18);
        } else {
            mc_messages(s, 80, ultimate ? 119 : 83);
            if (a)
                mc_goto(s, 31);
            else if (x)
                retry();
        }
        break;
    case 46:
        mc_messages(s, 102, 77);
        j->result = MC_RESULT_SAVE_FAILED;
        if (a) mc_goto(s, 18);
        break;
    case 12:
        if (replay)
            mc_messages(s, 113, 83);
        else if (ultimate)
            mc_messages(s, 126, 119);
        else
            mc_messages(s, 132, quiet ? 72 : pause ? 119 : 83);
        if (a)
            mc_goto(s, (replay || ultimate || quiet) ? 30 : 31);
        else if (x)
            retry();
        break;
    case 17:
        if (ultimate)
            mc_messages(s, 91, 119);
        else if (pause)
            mc_messages(s, 91, 77);
        else
            mc_messages(s, 75, 77);
        if (a)
            mc_goto(s, ultimate ? 30 : 35);
        else if (x && ultimate)
            mc_goto(s, 18);
        break;
    case 29:
        if (ultimate)
            mc_messages(s, 100, 119);
        else if (replay)
            mc_messages(s, 105, 83);
        else if (pause)
            mc_messages(s, 105, 119);
        else if (title)
            mc_messages(s, 71, 72);
        else
            mc_messages(s, quiet ? 105 : 101, 83);
        if (a) {
            if (title)
                mc_goto(s, 35);
            else if (mc_has(j, MC_OPT_NO_CARD_ENDS) || replay || pause || quiet || ultimate)
                mc_goto(s, 36);
            else
                mc_goto(s, 30);
        } else if (x) {
            retry();
        }
        break;
    case 0:
        s->ui_flags |= MC_UI_END_SCREEN;
        j->flags &= ~(MC_OPT_20000000 | MC_JOB_WRITING);
        if (j->result != 0) {
            switch (s->prev_step) {
            case 9:
            case 23:
            case 24:
            case 25:
            case 26:
            case 27:
            case 28:
            case 37:
                mc_goto(s, 34);
                break;
            default:
                mc_goto(s, 33);
                break;
            }
        } else {
            mc_messages(s, 91, pause ? 119 : title ? 72 : 83);
            if (a)
                give_up();
            else if (x)
                retry();
        }
        mc_input = 0;
        break;
    // A card that answers but cannot be written (a full or read-only card
    // folder) fails every retry the same way: B gives up saving.
    case 33:
        mc_messages(s, 93, 77);
        j->result = MC_RESULT_SAVE_FAILED;
        if (a) {
            if (!title)
                retry();
            else {
                mc_has_result_byte = 0;
                mc_goto(s, 31);
            }
        } else if (b) {
            give_up();
        }
        break;
    case 34:
        mc_messages(s, replay ? 91 : 94, 77);
        j->result = MC_RESULT_SAVE_FAILED;
        if (a)
            retry();
        else if (b)
            give_up();
        break;
    case 30:
        mc_messages(s, 75, 77);
        s->ui_flags |= MC_UI_END_SCREEN;
        if (a) mc_goto(s, title ? 35 : 36);
        break;
    case 31:
        s->ui_flags |= MC_UI_END_SCREEN;
        j->result = MC_RESULT_QUIT;
        s->phase = MC_PHASE_DONE;
        break;
    case 35:
        finish_with_result(s, true);
        break;
    case 36:
        finish_with_result(s, false);
        break;
    default:
        break;
    }
}

// The write starts: its screen, the request layer cleared, the job marked
// writing, and the first write step in the same tick.
void step_write_start(mc_state* s) {
    mc_messages(s, 99, 85);
    mc_req_reset(mc_req());
    s->job->flags |= MC_JOB_WRITING;
    mc_goto(s, 23);
    step_write(s);
}

constexpr mc_step_row save_rows[] = {
    {18, step_check_card},      {32, step_scan},     {21, step_read_check},
    {39, step_room_incomplete}, {20, step_space},    {2, step_question},
    {3, step_question},         {4, step_question},  {5, step_question},
    {6, step_question},         {13, step_question}, {15, step_question},
    {9, step_write_start},      {23, step_write},    {24, step_write},
    {25, step_write},           {26, step_write},    {27, step_write},
    {28, step_write},           {37, step_write},    {40, step_room_after},
    {11, step_ultimate_room},   {22, step_format},
};

// A card pulled on a save leaves the result word as it stood.
constexpr mc_phase_table save_phase = {save_rows, step_screen, watched, card_watch, true};

// The steps that wait for nobody: the card's checks, the writes and the
// steps that end the job in the tick they run.
constexpr u64 going_on[] = {18, 32, 21, 39, 20, 9, 23, 24, 25, 26, 27, 28, 37, 40, 11, 35, 36, 31};

} // namespace

bool memcard_save_step_goes_on(u64 step) {
    for (u64 g : going_on)
        if (g == step) return true;
    return false;
}

bool memcard_save_waits_for_player() {
    const mc_state& s = mc_card_state;
    return s.phase == MEMCARD_SAVE && s.step != MC_STEP_NONE && !memcard_save_step_goes_on(s.step);
}

void memcard_phase_save(mc_state* s) {
    mc_phase_run(s, save_phase);
}
