/*
 * Runs memory-card jobs as a step machine over one global record, mc_card_state, one job at a
 * time. memcard_start allocates the job and picks its first step; memcard_update_with then calls
 * the phase's handler once a tick and afterwards takes over the step that mc_goto posted. Handlers
 * can run through mc_phase_run, which does the card watch, the step and one tick of the request
 * layer in that order. A job ends at once through mc_end_now or a tick later through mc_finish,
 * and both ways free its buffers before the job itself.
 */
#include "save/memcard.h"

#include "core/os/os.h"
#include "core/pad/pad.h"
#include "core/util/crc16.h"
#include "sound/sound_request.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// Idle before the first set-up too: nothing is busy before the main loop runs.
mc_state mc_card_state = [] {
    mc_state s{};
    s.card_status = -3;
    // Phase 0 is a save, so a merely zeroed record would count as busy and make memcard_start
    // refuse every job.
    s.phase = MC_PHASE_IDLE;
    s.next_step = s.step = s.prev_step = MC_STEP_NONE;
    s.title_msg = s.body_msg = MC_MSG_NONE;
    return s;
}();
u32 mc_abort;
u8 mc_replay_used[MC_REPLAY_NUMBERS];
u8 mc_input;
u32 mc_frame;
u8 mc_pad_port = 255;
u8 mc_has_result_byte;
s32 mc_result_word;
s32 mc_required_kb;
s32 mc_dir_kb;
u16 mc_replay_number;
char mc_replay_number_text[8];
s32 mc_remove_index;
mc_notice mc_notice_slot = {MC_MSG_NONE, MC_MSG_NONE, MC_MSG_NONE};
s32 mc_last_crc = -1;
memcard_trace_client memcard_trace;

namespace {

void sound_direct(s32 label) {
    sound_req_id_direct(u32(label));
}

constexpr char FILE_NAME[] = "memcard";

// Every buffer of a job comes from the heap current at its start, so that a
// heap change while it runs frees them where they were taken.
s32 job_heap = -1;

} // namespace

// Falls back to the current heap only if no job has set one yet. The block comes zeroed, and
// memcard_start relies on that for the job's null pointers, clear fields and string terminators.
void* mc_alloc(u32 size) {
    if (job_heap < 0) job_heap = OSGetCurrentHeap();
    void* p = OSAllocFromHeap(job_heap, size);
    if (!p) OSPanic(FILE_NAME, __LINE__, "memcard: no memory for %u bytes\n", size);
    std::memset(p, 0, size);
    return p;
}

// Null is accepted, so the cleanup can pass pointers that this kind of job never filled. A block
// must be released before the next job starts, since that start may change job_heap.
void mc_release(void* p) {
    if (p) OSFreeToHeap(job_heap, p);
}

namespace {

using phase_handler = void (*)(mc_state*);
// Indexed by phase, so the order must follow MEMCARD_SAVE to MEMCARD_DELETE. The idle and done
// values, 255 and 254, must be filtered out before the lookup.
constexpr phase_handler phase_handlers[4] = {memcard_phase_save, memcard_phase_load,
                                             memcard_phase_replay, memcard_phase_delete};

// Merges the new presses of the chosen pad, or of all pads. Any stick direction replaces the d-pad
// instead of adding to it: d-pad left (0x01) with stick right (0x02) gives 0x02, not 0x03.
u8 pad_input() {
    u16 buttons = 0, dirs = 0, stick = 0;
    for (s32 p = 0; p < PAD_COUNT; ++p) {
        if (mc_pad_port != 255 && p != mc_pad_port) continue;
        buttons |= pad_records[p].pressed.button;
        stick |= pad_dirs[p].pressed & 0xf;
    }
    dirs = stick ? stick : u16(buttons & 0xf);
    u8 in = u8(dirs & 0xf);
    if (buttons & PAD_BTN_A) in |= MC_IN_A;
    if (buttons & PAD_BTN_B) in |= MC_IN_B;
    if (buttons & PAD_BTN_X) in |= MC_IN_X;
    if (buttons & PAD_BTN_Y) in |= MC_IN_Y;
    return in;
}

// The last step told to the trace, so that a step lasting many ticks is reported once; 255 means
// none yet.
u8 traced_phase = 255, traced_step = 255;

} // namespace

void (*memcard_sound)(s32 label) = sound_direct;

// Drops the job pointer without freeing what it holds, so it belongs before any job, not during
// one.
void memcard_init() {
    mc_req();
    mc_state& s = mc_card_state;
    std::memset(&s, 0, sizeof s);
    s.job = nullptr;
    s.phase = s.step = s.next_step = s.prev_step = 255;
    s.title_msg = s.body_msg = MC_MSG_NONE;
    s.card_status = -3;
    mc_notice_slot = {MC_MSG_NONE, MC_MSG_NONE, MC_MSG_NONE};
    mc_has_result_byte = 0;
    mc_result_word = 0;
    mc_abort = 0;
    mc_pad_port = 255;
    mc_input = 0;
    mc_frame = 0;
    mc_required_kb = mc_dir_kb = mc_remove_index = 0;
    mc_replay_number = 0;
    std::memset(mc_replay_number_text, 0, sizeof mc_replay_number_text);
    std::memset(mc_replay_used, 0, sizeof mc_replay_used);
    mc_last_crc = -1;
    traced_phase = traced_step = 255;
    mc_req()->card_changed = 1;
}

void memcard_start(s32 phase, s32, const mc_request* r) {
    mc_state* s = &mc_card_state;
    // A second job would orphan the running one's buffers and card command.
    if (s->job || s->phase != MC_PHASE_IDLE) {
        std::fprintf(stderr, "kovir: a memory-card job was started while another runs; refused\n");
        return;
    }
    if (phase < 0 || phase > 3 || !r || r->kind >= MC_KIND_COUNT) {
        std::fprintf(stderr, "kovir: a memory-card job with phase %d was refused\n", phase);
        return;
    }
    // Must come before the first mc_alloc, as the job block itself is taken from this heap.
    job_heap = OSGetCurrentHeap();
    mc_job* j = static_cast<mc_job*>(mc_alloc(sizeof(mc_job)));
    j->kind = r->kind;
    j->flags = r->flags;
    j->row = &mc_file_table[r->kind];
    s->job = j;
    s->phase = u8(phase);
    mc_has_result_byte = 0;
    mc_last_crc = -1;
    // The list is written straight into the caller's buffer, which must therefore outlive the job.
    if (phase == MEMCARD_REPLAY_LIST) {
        j->flags |= MC_JOB_CALLER_BUFFER;
        j->data = static_cast<u8*>(r->data);
        j->data_size = r->size;
        std::snprintf(j->dir, sizeof j->dir, "%s", j->row->dir);
        j->rep = static_cast<u8*>(mc_alloc(MC_REP_SIZE));
    } else if (phase == MEMCARD_DELETE) {
        j->flags |= MC_JOB_CALLER_BUFFER;
        std::snprintf(j->dir, sizeof j->dir, "%s", r->dir ? r->dir : "");
        j->rep = static_cast<u8*>(mc_alloc(MC_REP_SIZE));
        // Copies one byte less than the buffer holds, so the last byte stays the zero that
        // mc_alloc left there.
        std::memcpy(j->rep, j->dir, MC_REP_SIZE - 1);
    } else if (j->row->data_size != 0) {
        // Kinds with a fixed size work on the job's own image, plus an equally large buffer for
        // reading the old file back.
        j->data_size = j->row->data_size;
        j->card_size = mc_card_size(j->data_size);
        std::snprintf(j->dir, sizeof j->dir, "%s", j->row->dir);
        j->data = static_cast<u8*>(mc_alloc(j->card_size));
        j->verify = static_cast<u8*>(mc_alloc(j->card_size));
    } else {
        // Kinds of variable size use the caller's memory as the data buffer, so it must stay valid
        // until the job ends.
        j->flags |= MC_JOB_CALLER_BUFFER;
        j->data_size = r->size;
        j->card_size = mc_card_size(r->size);
        if (phase == MEMCARD_LOAD) std::snprintf(j->dir, sizeof j->dir, "%s", r->dir ? r->dir : "");
        j->data = static_cast<u8*>(r->data);
        j->rep = static_cast<u8*>(mc_alloc(MC_REP_SIZE));
    }
    mc_phase_start(phase, r, s);
}

void mc_phase_start(s32 phase, const mc_request* r, mc_state* s) {
    mc_job* j = s->job;
    s32 first = 18;
    s->file_flags = 0;
    if (phase == MEMCARD_SAVE) {
        s->existing_kb = 0;
        if (!(j->flags & MC_JOB_CALLER_BUFFER)) {
            if (r->comment) mc_file_header_set_comment(j->data, r->comment);
            // Copied at the start, behind the header, so later changes by the caller do not reach
            // the card. The caller must supply data_size bytes; with null data the area stays
            // zero.
            if (r->data) std::memcpy(j->data + MC_HEADER_SIZE, r->data, j->data_size);
        }
        // The caller's flags were taken over whole, so this bit is cleared in case it came in set.
        if (j->kind == MC_KIND_REPLAY) j->flags &= ~MC_JOB_DELAY_DONE;
    } else if (phase == MEMCARD_LOAD) {
        s->existing_kb = 0;
        if (!(j->flags & MC_JOB_CALLER_BUFFER)) j->dest = r->data;
        first = 14;
    } else {
        first = phase == MEMCARD_REPLAY_LIST ? 7 : 4;
    }
    s->sub_step = 0;
    mc_goto(s, first);
}

// step_id changes at once, but step only at the end of the tick. Going from 18 to 20, the rest of
// the handler sees step_id 20 and step 18. On a new job step is still 255, so the first tick only
// takes over the first step.
void mc_goto(mc_state* s, s32 n) {
    s->step_id = u64(n);
    s->next_step = u8(n);
    s->sub_step = 0;
    if (s->job) s->job->flags |= MC_JOB_REDRAW;
}

// The job and its buffers live until the next tick, and memcard_is_busy stays true until then.
void mc_finish(mc_state* s) {
    s->ui_flags |= MC_UI_END_SCREEN;
    s->phase = MC_PHASE_DONE;
}

// The caller's data is left alone; only the job's own blocks go. The pointers are cleared so that
// a second call releases nothing twice.
void mc_free_buffers(mc_state* s) {
    mc_job* j = s->job;
    if (!j) return;
    if (j->flags & MC_JOB_CALLER_BUFFER) {
        mc_release(j->rep);
        j->rep = nullptr;
    } else {
        mc_release(j->data);
        mc_release(j->verify);
        j->data = j->verify = nullptr;
    }
    // A step cut short may still hold these.
    mc_release(j->icon_sys);
    mc_release(j->icon_alloc);
    j->icon_sys = nullptr;
    j->icon_alloc = nullptr;
}

// The job is gone on return, so a handler that calls this must not touch s->job afterwards.
void mc_end_now(mc_state* s) {
    // A step that ends the job on its first tick is still told to the trace.
    if (memcard_trace.step && s->step != MC_STEP_NONE &&
        (s->step != traced_step || s->phase != traced_phase))
        memcard_trace.step(s->phase, s->step, s->title_msg, s->body_msg);
    s->ui_flags |= MC_UI_END_SCREEN;
    s->card_lost = 0;
    mc_abort = 0;
    mc_free_buffers(s);
    memcard_job_free(s);
}

// The buffers must be freed first, because the job holds the only pointers to them. The result
// word and has-result byte are kept, so the caller can read them once the job is idle. Without a
// CRC the trace is passed 0xffffffff.
void memcard_job_free(mc_state* s) {
    if (memcard_trace.end)
        memcard_trace.end(mc_result_word, mc_has_result_byte != 0, u32(mc_last_crc));
    mc_release(s->job);
    s->job = nullptr;
    s->phase = s->step = s->next_step = s->prev_step = 255;
    s->card_lost = 0;
    s->title_msg = s->body_msg = MC_MSG_NONE;
    s->progress = 0.0f;
    s->ui_flags &= ~MC_UI_END_SCREEN;
    traced_phase = traced_step = 255;
}

void memcard_update() {
    memcard_update_with(pad_input());
}

void memcard_update_with(u8 input) {
    mc_state* s = &mc_card_state;
    ++mc_frame;
    mc_input = input;
    if (s->phase == MC_PHASE_IDLE) return;
    // Must be caught before the table lookup, which has only four entries.
    if (s->phase == MC_PHASE_DONE) {
        s->card_lost = 0;
        mc_abort = 0;
        mc_free_buffers(s);
        memcard_job_free(s);
        return;
    }
    phase_handlers[s->phase](s);
    // A job that finishes on a step already told is not told again.
    const bool phase_changed = s->phase != traced_phase && s->phase != MC_PHASE_DONE;
    if (s->job && s->step != MC_STEP_NONE && (s->step != traced_step || phase_changed)) {
        traced_step = s->step;
        traced_phase = s->phase;
        if (memcard_trace.step) memcard_trace.step(s->phase, s->step, s->title_msg, s->body_msg);
    }
    // Done after the handler, so a step posted in this tick first runs in the next. If the job was
    // freed meanwhile, next_step is 255 and nothing happens.
    if (s->next_step != MC_STEP_NONE) {
        s->prev_step = s->step;
        // Going to the step already running keeps the entered bit, so its entry work is not
        // repeated.
        if (s->step != s->next_step && s->job) s->job->flags &= ~MC_JOB_ENTERED;
        s->step = s->next_step;
        s->next_step = MC_STEP_NONE;
    }
}

// The done phase, 254, still counts as busy; only 255 is free.
bool memcard_is_busy() {
    return mc_card_state.phase < MC_PHASE_IDLE;
}

bool memcard_has_result() {
    return mc_has_result_byte != 0;
}

s32 memcard_result_code() {
    return mc_result_word;
}

// Only raises a flag; the end of a job lowers it again.
void memcard_set_abort() {
    mc_abort = 1;
}

bool memcard_job_flag() {
    return mc_card_state.job && (mc_card_state.job->flags & MC_JOB_WRITING);
}

// Asks for the card's information whenever the request layer is idle, then gives it one tick. A
// successful answer leaves card_status as it stood; only failures change it.
s32 memcard_poll() {
    mc_state* s = &mc_card_state;
    mc_card_request* r = mc_req();
    if (mc_req_status(r) == 0) mc_req_card_info(r);
    if (mc_req_status(r) == -1) {
        const s32 result = mc_req_result(r);
        if (result == MC_RESULT_NO_CARD) {
            // Without the reset the layer would stay failed and no new question could go out; the
            // next call posts one.
            mc_req_reset(r);
            s->card_status = -3;
        } else if (result == MC_RESULT_UNFORMATTED) {
            s->card_status = 0;
            if (mc_req_card_type(r) == MC_TYPE_CARD) mc_req_reset(r);
        } else {
            s->card_status = 0;
        }
    }
    mc_req_update(r);
    return s->card_status;
}

s32 memcard_port() {
    return 0;
}

void memcard_notice_set(s32, s32 title, s32 body, s32 file_name) {
    mc_notice_slot = {u16(title), u16(body), u16(file_name)};
}

void memcard_notice_clear() {
    mc_notice_slot.title = MC_MSG_NONE;
}

// The cursor does not wrap. It moves before the buttons are read, so left and A together on NO
// confirm YES. B is tested before A and wins when both are pressed.
s32 mc_yesno_input(u8* cursor, mc_state* s) {
    const bool replay = s->job && s->job->kind == MC_KIND_REPLAY;
    bool moved = false;
    if ((mc_input & MC_IN_LEFT) && *cursor == 1) {
        *cursor = 0;
        moved = true;
    } else if ((mc_input & MC_IN_RIGHT) && *cursor == 0) {
        *cursor = 1;
        moved = true;
    }
    if (moved) {
        mc_frame = 0;
        if (replay) memcard_sound(217);
    }
    if (mc_input & MC_IN_B) {
        mc_frame = 0;
        if (replay) memcard_sound(243);
        return 2;
    }
    if (mc_input & MC_IN_A) {
        mc_frame = 0;
        if (replay) memcard_sound(244);
        return 1;
    }
    return 0;
}

// Needs sub_step 0 on entry, as mc_goto leaves it. The entry tick clears the messages, so a caller
// must set its own after this call. The job's result holds the raw button answer meanwhile.
s32 mc_question(mc_state* s, u8 default_cursor) {
    mc_job* j = s->job;
    if (s->sub_step == 0) {
        j->cursor = default_cursor;
        s->title_msg = s->body_msg = MC_MSG_NONE;
        s->ui_flags &= ~MC_UI_LATCHED;
        s->sub_step = 1;
    }
    if (!(s->ui_flags & MC_UI_LATCHED)) {
        j->result = mc_yesno_input(&j->cursor, s);
        if (j->result == 2) j->cursor = 1;
        if (j->result != 0) {
            s->ui_flags |= MC_UI_LATCHED;
            s->countdown = 12;
        }
        return 0;
    }
    // The answer tick sets 12 and returns 0; the next eleven calls count down to 1, and the
    // twelfth reaches 0 and returns the answer. A with the cursor on NO counts as NO, just like B.
    if (--s->countdown > 0) return 0;
    return (j->result == 2 || j->cursor == 1) ? 2 : 1;
}

// On true the request layer is left in its failed state, so a following step must reset it before
// it can post.
bool mc_card_lost(mc_state* s) {
    mc_card_request* r = mc_req();
    const s32 st = mc_req_status(r);
    if (st == 0) {
        mc_req_card_info(r);
        return false;
    }
    if (st != -1) return false;
    s->job->result = mc_req_result(r);
    if (s->job->result == MC_RESULT_UNFORMATTED && mc_req_card_type(r) == MC_TYPE_CARD) {
        mc_req_reset(r);
        return false;
    }
    return true;
}

bool mc_card_watch_to(mc_state* s, s32 error_step) {
    mc_card_request* r = mc_req();
    const s32 st = mc_req_status(r);
    if (st == 0) {
        mc_req_card_info(r);
        return false;
    }
    if (st != -1) return false;
    // Only a card gone ends the step; an unformatted card of the right type
    // or another card answering is watched on, the job's result untouched.
    if (mc_req_result(r) != MC_RESULT_NO_CARD) {
        mc_req_reset(r);
        return false;
    }
    s->job->result = MC_RESULT_NO_CARD;
    s->card_lost = 1;
    mc_goto(s, error_step);
    return true;
}

// While another request runs, sub_step stays 0 and the next tick tries again.
void mc_ask_card_info(mc_state* s) {
    mc_card_request* r = mc_req();
    mc_req_reset(r);
    if (mc_status() != 0) return;
    mc_req_card_info(r);
    s->card_lost = 0;
    s->sub_step = 1;
}

void mc_format_step(mc_state* s, const mc_format_steps& to) {
    mc_card_request* r = mc_req();
    mc_job* j = s->job;
    mc_messages(s, 99, 79);
    if (s->sub_step == 0) {
        // A post is ignored while another request runs, so posting now would lose the format, and
        // the other request's success would then be taken for it.
        if (mc_status() == 1) return;
        mc_req_reset(r);
        mc_req_format(r);
        s->sub_step = 1;
        return;
    }
    const s32 st = mc_status();
    if (st == 1) return;
    if (st == 0) {
        j->flags &= ~MC_JOB_WRITING;
        s->file_flags |= MC_FILE_FORMATTED;
        mc_goto(s, to.done);
        return;
    }
    // Read before the reset, since the request record keeps it only for the failed request.
    j->result = mc_req_result(r);
    if (to.reset_on_failure) mc_req_reset(r);
    // No card (-3) and another card (-1) go to card_gone; any other failure, such as -5, goes to
    // failed.
    const bool gone = j->result == MC_RESULT_NO_CARD || j->result == MC_RESULT_OTHER_CARD;
    mc_goto(s, gone ? to.card_gone : to.failed);
}

void mc_phase_run(mc_state* s, const mc_phase_table& t) {
    // True on a job's first tick, before its first step has been taken over.
    if (s->step == MC_STEP_NONE) return;
    const bool watched =
        std::find(t.watched.begin(), t.watched.end(), s->step_id) != t.watched.end();
    // A watch that fires ends the tick: neither the step nor the request layer runs.
    if (watched && t.card_watch(s)) {
        if (!t.watch_keeps_result_word) mc_result_word = s->job->result;
        return;
    }
    // Steps without a row are the job's screens; the first matching row replaces this default.
    void (*run)(mc_state*) = t.screens;
    for (const mc_step_row& row : t.rows) {
        if (row.step != s->step_id) continue;
        run = row.run;
        break;
    }
    run(s);
    // The step may have ended and freed the job, in which case the result word stays as that
    // ending left it.
    if (s->job) mc_result_word = s->job->result;
    // Comes last so that a request posted by the step gets its first tick at once.
    mc_req_update(mc_req());
}

// Under mc_phase_run the quit result reaches the result word right after the step, before the job
// is freed on the next tick.
void mc_quit(mc_state* s) {
    s->ui_flags |= MC_UI_END_SCREEN;
    s->job->result = MC_RESULT_QUIT;
    mc_finish(s);
}

// A wins over X when both are pressed; with neither, the step stays and sets the same messages
// again.
void mc_answer(mc_state* s, u16 title, u16 body, s32 on_a, s32 on_x) {
    mc_messages(s, title, body);
    if (mc_input & MC_IN_A)
        mc_goto(s, on_a);
    else if (mc_input & MC_IN_X)
        mc_goto(s, on_x);
}

// The result is copied out first because mc_end_now frees the job. The has-result byte must also
// be set before that call, as the end trace reads it.
void mc_end_with_result(mc_state* s) {
    const s32 result = s->job->result;
    mc_result_word = result;
    s->card_status = s8(result);
    mc_has_result_byte = 1;
    mc_req_reset(mc_req());
    mc_end_now(s);
}

// The flag marks the counter as started. The first call already counts, so 1 tick is true at once
// and 30 ticks on the thirtieth call. It shares countdown with mc_question, so one step cannot run
// both together.
bool mc_wait(mc_state* s, s8 ticks, u32 flag) {
    mc_job* j = s->job;
    if (!(j->flags & flag)) {
        j->flags |= flag;
        s->countdown = ticks;
    }
    return --s->countdown <= 0;
}

void mc_messages(mc_state* s, u16 title, u16 body) {
    s->title_msg = title;
    s->body_msg = body;
}

// Two clusters are held back: 100 free gives 98, while 1 free gives 0 and not -1.
s32 mc_free_kb() {
    const s32 free = mc_req_card_free(mc_req()) - 2;
    return free < 0 ? 0 : free;
}
