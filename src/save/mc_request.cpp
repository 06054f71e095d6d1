/*
 * Runs one memory-card request at a time as a series of commands of the layer below, without
 * waiting. A call such as mc_req_read_file only fills the pending slot of the shared record;
 * mc_req_update, called once per tick, moves it to current, advances its steps and then lets the
 * command layer issue or poll. The caller polls mc_req_status until it is 0 or -1, and after a
 * failure must call mc_req_reset before another request is accepted.
 */
#include "save/mc_request.h"

#include <cstdio>
#include <cstring>

namespace {

// Made once and never freed, as the record lives as long as the game.
mc_command command_record;
mc_card_request request_record;
bool made;

// Returns false while a request is pending, running or failed. The public calls return nothing, so
// a refused request is dropped without notice to their caller. A path longer than the field is
// cut.
bool post(mc_card_request* r, s32 code, const char* path = nullptr) {
    if (r->current != MC_REQ_NONE || r->pending != MC_REQ_NONE) return false;
    r->pending = code;
    r->sub_step = 0;
    if (path) std::snprintf(r->path, sizeof r->path, "%s", path);
    return true;
}

void fail(mc_card_request* r) {
    r->current = MC_REQ_FAILED;
    // The command layer stays failed as well, until mc_req_reset clears both.
    mc_result_map(r, mc_cmd_last_error(r->command));
}

// Posts the one command of a simple request. A code without a case posts nothing, and run_single
// would then report it as done on the next tick, so a new simple request needs its case here.
void post_single(mc_card_request* r) {
    mc_command* c = r->command;
    switch (r->current) {
    case MC_REQ_CARD_INFO:
        mc_cmd_get_info(c);
        break;
    case MC_REQ_GET_DIR:
        mc_cmd_get_dir(c, r->path, r->listing_max, r->listing_table, r->listing_count);
        break;
    case MC_REQ_CHDIR:
        mc_cmd_chdir(c, r->path);
        break;
    case MC_REQ_MKDIR:
        mc_cmd_mkdir(c, r->path);
        break;
    case MC_REQ_DELETE:
        mc_cmd_delete(c, r->path);
        break;
    case MC_REQ_RENAME:
        mc_cmd_rename(c, r->path, r->name);
        break;
    case MC_REQ_FREE_ENTRIES:
        mc_cmd_get_ent_space(c, r->path);
        break;
    case MC_REQ_FORMAT:
        mc_cmd_format(c);
        break;
    case MC_REQ_UNFORMAT:
        mc_cmd_unformat(c);
        break;
    }
}

void run_single(mc_card_request* r) {
    const s32 status = mc_cmd_status(r->command);
    // Step 0 posts once the command layer is idle, and mc_cmd_execute issues the command in the
    // same update. Later ticks therefore see 1 while it runs, and a 0 at step 1 means it has
    // ended.
    if (r->sub_step == 0) {
        if (status != 0) return;
        post_single(r);
        r->sub_step = 1;
        return;
    }
    if (status == 1) return;
    if (status == -1) {
        fail(r);
        return;
    }
    // The count is delivered only on success; a failed request leaves the caller's variable
    // untouched.
    if (r->current == MC_REQ_FREE_ENTRIES && r->listing_count)
        *r->listing_count = mc_cmd_result(r->command);
    r->current = MC_REQ_NONE;
}

// Requests 5 and 7: open read-only, read, close.
void run_read(mc_card_request* r) {
    mc_command* c = r->command;
    const s32 status = mc_cmd_status(c);
    // One check serves all the steps: once the previous command has ended, the switch posts the
    // next one in the same tick.
    if (status == 1) return;
    if (status == -1) {
        fail(r);
        return;
    }
    switch (r->sub_step) {
    case 0:
        if (r->current == MC_REQ_READ_NAMED) {
            char joined[64];
            const int n = std::snprintf(joined, sizeof joined, "%s/%s", r->path, r->name);
            // snprintf returns the full length it needed, so 64 or more means a cut. Folder and
            // name may have 62 characters together, beside the slash and the terminator.
            if (n < 0 || n >= int(sizeof joined)) {
                // A cut path would name another file.
                r->current = MC_REQ_FAILED;
                // No command was issued, so there is no library error to map and the result is set
                // directly.
                r->result = -128;
                return;
            }
            mc_cmd_open_read(c, joined);
        } else {
            mc_cmd_open_read(c, r->path);
        }
        break;
    case 1:
        mc_cmd_read(c, r->path, r->buffer, r->extra,
                    r->current == MC_REQ_READ_NAMED ? r->size_in_dir : r->size);
        break;
    case 2:
        // The descriptor is that of the last completed open, here the one from step 0.
        mc_cmd_close(c, mc_cmd_fd(c));
        break;
    default:
        r->current = MC_REQ_NONE;
        return;
    }
    ++r->sub_step;
}

// Request 6: open with create, write, close, each then waited for.
void run_write(mc_card_request* r) {
    mc_command* c = r->command;
    const s32 status = mc_cmd_status(c);
    // Even steps post a command and odd steps wait for it, so unlike run_read the next command
    // goes out one tick after the end of the last is seen.
    switch (r->sub_step) {
    case 0:
        if (status != 0) return;
        mc_cmd_open_create(c, r->path);
        break;
    case 2:
        mc_cmd_write(c, r->path, r->buffer, r->size);
        break;
    case 4:
        mc_cmd_close(c, mc_cmd_fd(c));
        break;
    default: // 1, 3, 5: wait
        if (status == 1) return;
        if (status == -1) {
            fail(r);
            return;
        }
        // Only the end of the close completes the request, so status 0 means that open, write and
        // close all succeeded.
        if (r->sub_step == 5) {
            r->current = MC_REQ_NONE;
            return;
        }
        break;
    }
    ++r->sub_step;
}

} // namespace

mc_card_request* mc_req() {
    // The record is set up on the first call only; clearing it again would lose a request in
    // progress.
    if (!made) {
        std::memset(&request_record, 0, sizeof request_record);
        mc_cmd_init(&command_record);
        request_record.command = &command_record;
        request_record.card_changed = 1;
        made = true;
    }
    return &request_record;
}

void mc_req_update(mc_card_request* r) {
    // Taking over a pending request uses up this tick; its first step runs on the next update.
    if (r->current == MC_REQ_NONE && r->pending != MC_REQ_NONE) {
        r->current = r->pending;
        r->pending = MC_REQ_NONE;
    } else {
        switch (r->current) {
        case MC_REQ_NONE:
        case MC_REQ_FAILED:
            break;
        case MC_REQ_READ_NAMED:
        case MC_REQ_READ_FILE:
            run_read(r);
            break;
        case MC_REQ_WRITE_FILE:
            run_write(r);
            break;
        default:
            run_single(r);
            break;
        }
    }
    // This must follow the steps: a command just posted still counts as idle, and if it were not
    // issued now, the next tick would take it for finished.
    mc_cmd_execute(r->command);
}

void mc_req_card_info(mc_card_request* r) {
    post(r, MC_REQ_CARD_INFO);
}

void mc_req_get_dir(mc_card_request* r, const char* path, u32 max, mc_dir_entry* table,
                    s32* count) {
    // The arguments are stored only when the request was accepted, as otherwise they would replace
    // those of a running one. The table and the count are used later, so they must stay valid
    // until the request ends.
    if (!post(r, MC_REQ_GET_DIR, path)) return;
    r->listing_max = max;
    r->listing_table = table;
    r->listing_count = count;
}

void mc_req_mkdir(mc_card_request* r, const char* path) {
    post(r, MC_REQ_MKDIR, path);
}

void mc_req_write_file(mc_card_request* r, const char* path, void* buffer, u32 extra, u32 size) {
    if (!post(r, MC_REQ_WRITE_FILE, path)) return;
    r->buffer = buffer;
    r->extra = extra;
    r->size = size;
}

void mc_req_read_file(mc_card_request* r, const char* path, void* buffer, u32 extra, u32 size) {
    if (!post(r, MC_REQ_READ_FILE, path)) return;
    r->buffer = buffer;
    r->extra = extra;
    r->size = size;
}

void mc_req_delete(mc_card_request* r, const char* path) {
    post(r, MC_REQ_DELETE, path);
}

void mc_req_free_entries(mc_card_request* r, const char* path, s32* out) {
    if (post(r, MC_REQ_FREE_ENTRIES, path)) r->listing_count = out;
}

void mc_req_format(mc_card_request* r) {
    post(r, MC_REQ_FORMAT);
}

s32 mc_req_status(const mc_card_request* r) {
    if (r->current == MC_REQ_FAILED) return -1;
    // A pending request counts as busy, so a caller that polls right after posting does not see a
    // false end.
    return r->current != MC_REQ_NONE || r->pending != MC_REQ_NONE ? 1 : 0;
}

s32 mc_req_result(const mc_card_request* r) {
    // Set on failure and cleared by mc_req_reset; success does not write it.
    return r->result;
}

void mc_req_reset(mc_card_request* r) {
    mc_cmd_reset(r->command);
    // card_changed is left as it is, and sub_step is zeroed by the next post.
    r->result = 0;
    r->current = MC_REQ_NONE;
}

s32 mc_req_card_type(const mc_card_request* r) {
    return mc_cmd_type(r->command);
}

s32 mc_req_card_free(const mc_card_request* r) {
    return mc_cmd_free(r->command);
}

s32 mc_req_card_formatted(const mc_card_request* r) {
    return mc_cmd_format_state(r->command);
}

void mc_result_map(mc_card_request* r, s32 e) {
    if (e == -1) {
        r->result = -1;
        r->card_changed = 1;
    } else if (e == -2) {
        r->result = 1;
    } else if (e == -3 || e == -6) {
        r->result = -9;
    } else if (e == -4) {
        r->result = -4;
    } else if (e == -5) {
        // The same error gives two results, depending on the card type the command layer holds at
        // this moment.
        r->result = mc_cmd_type(r->command) == MC_TYPE_CARD ? -5 : -3;
    } else if (e == -8) {
        // A failed request can thus have result 0, so success must be judged by mc_req_status.
        r->result = 0;
    } else if (e < -9) {
        r->result = -3;
    } else {
        r->result = -128; // -7, -9, 0 and above
    }
}
