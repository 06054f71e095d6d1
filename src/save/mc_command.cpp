/*
 * Runs memory card operations one at a time through a command record, without blocking on the
 * transfer. A request function stores a code and its arguments while the record is idle;
 * mc_cmd_execute, called repeatedly, first issues the library call and on later calls polls it to
 * its end. Success returns the record to idle with its results kept for the accessors, while
 * failure holds it until mc_cmd_reset. Files are opened, used and closed as separate commands that
 * share the record's descriptor, so one must finish before the next is requested.
 */
#include "save/mc_command.h"

#include <cstdio>
#include <cstring>

namespace {

bool library_ready;

// A post fills the arguments only while the command is idle.
bool post(mc_command* c, s32 code, const char* path = nullptr) {
    // A failed command also blocks here, so a request made before mc_cmd_reset is dropped without
    // a report.
    if (c->state != MC_CMD_IDLE) return false;
    c->code = code;
    // Longer paths are cut to the field, and a null path keeps the previous text.
    if (path) std::snprintf(c->path, sizeof c->path, "%s", path);
    return true;
}

// The library fills fields of the record and buffers it points to after this returns, so both must
// stay in place until the command ends.
s32 issue(mc_command* c) {
    switch (c->code) {
    case MC_CMD_GET_INFO:
        return McGetInfo(c->port, c->slot, &c->card_type, &c->free_clusters, &c->format_state);
    case MC_CMD_GET_DIR:
        return McGetDir(c->port, c->slot, c->path, 0, s32(c->max_entries), c->table);
    case MC_CMD_CHDIR:
        return McChdir(c->port, c->slot, c->path);
    case MC_CMD_MKDIR:
        return McMkdir(c->port, c->slot, c->path);
    case MC_CMD_OPEN_CREATE:
        return McOpen(c->port, c->slot, c->path, MC_OPEN_CREATE);
    case MC_CMD_READ:
        return McRead(c->fd, c->buffer, s32(c->size));
    case MC_CMD_WRITE:
        return McWrite(c->fd, c->buffer, s32(c->size));
    case MC_CMD_DELETE:
        return McDelete(c->port, c->slot, c->path);
    case MC_CMD_RENAME:
        return McRename(c->port, c->slot, c->path, c->new_name);
    case MC_CMD_GET_ENT_SPACE:
        return McGetEntSpace(c->port, c->slot, c->path);
    case MC_CMD_FORMAT:
        return McFormat(c->port, c->slot);
    case MC_CMD_UNFORMAT:
        return McUnformat(c->port, c->slot);
    case MC_CMD_OPEN_READ:
        return McOpen(c->port, c->slot, c->path, MC_OPEN_READ);
    case MC_CMD_CLOSE:
        return McClose(c->fd);
    default:
        return 0; // code 5: nothing to call
    }
}

} // namespace

void mc_cmd_init(mc_command* c) {
    // The library is set up once, however many records are initialised.
    if (!library_ready) {
        McInit();
        library_ready = true;
    }
    std::memset(c, 0, sizeof *c);
}

// One call issues and a later one collects, so a command takes at least two calls to finish.
void mc_cmd_execute(mc_command* c) {
    if (c->state == MC_CMD_IDLE) {
        if (c->code < 1 || c->code > 15) return;
        // Nothing is outstanding now, so this returns at once.
        McSync(MC_SYNC_WAIT, nullptr, nullptr);
        c->issue_result = issue(c);
        // A negative return means the library did not accept the call, so there is nothing to
        // poll.
        if (c->issue_result < 0) {
            c->state = MC_CMD_FAILED;
            c->last_error = c->issue_result;
        } else {
            c->state = MC_CMD_ISSUED;
        }
        return;
    }
    if (c->state != MC_CMD_ISSUED || c->issue_result < 0) return;
    s32 function = 0, result = 0;
    const s32 sync = McSync(MC_SYNC_POLL, &function, &result);
    // Still running; the record stays issued and the next call polls again.
    if (sync == 0) return;
    // Other nonzero answers end the command without touching the stored result.
    if (sync == 1) {
        c->function = function;
        c->result = result;
        if (result < 0) {
            c->state = MC_CMD_FAILED;
            c->last_error = result;
            return;
        }
        // Later read, write and close commands take their descriptor from here.
        if (function == MC_FUNC_OPEN) c->fd = result;
        if (function == MC_FUNC_GET_DIR && c->count_out) *c->count_out = result;
    }
    // The code is cleared with the state, so that the next call does not issue the same operation
    // again.
    c->code = MC_CMD_NONE;
    c->state = MC_CMD_IDLE;
}

void mc_cmd_get_info(mc_command* c) {
    post(c, MC_CMD_GET_INFO);
}

// The table must hold max entries, and count_out may be null. Both are written later, when the
// command runs.
void mc_cmd_get_dir(mc_command* c, const char* path, u32 max, mc_dir_entry* table, s32* count_out) {
    if (!post(c, MC_CMD_GET_DIR, path)) return;
    c->max_entries = max;
    c->table = table;
    c->count_out = count_out;
}

void mc_cmd_chdir(mc_command* c, const char* path) {
    post(c, MC_CMD_CHDIR, path);
}

void mc_cmd_mkdir(mc_command* c, const char* path) {
    post(c, MC_CMD_MKDIR, path);
}

void mc_cmd_open_create(mc_command* c, const char* path) {
    post(c, MC_CMD_OPEN_CREATE, path);
}

// Reads through the descriptor of the last open; the path and extra are stored but not passed to
// the library.
void mc_cmd_read(mc_command* c, const char* path, void* buffer, u32 extra, u32 size) {
    if (!post(c, MC_CMD_READ, path)) return;
    c->buffer = buffer;
    c->extra = extra;
    c->size = size;
}

void mc_cmd_write(mc_command* c, const char* path, void* buffer, u32 size) {
    if (!post(c, MC_CMD_WRITE, path)) return;
    c->buffer = buffer;
    c->size = size;
}

void mc_cmd_delete(mc_command* c, const char* path) {
    post(c, MC_CMD_DELETE, path);
}

void mc_cmd_rename(mc_command* c, const char* path, const char* new_name) {
    if (!post(c, MC_CMD_RENAME, path)) return;
    // A null name becomes an empty string rather than reaching the formatter.
    std::snprintf(c->new_name, sizeof c->new_name, "%s", new_name ? new_name : "");
}

void mc_cmd_get_ent_space(mc_command* c, const char* path) {
    post(c, MC_CMD_GET_ENT_SPACE, path);
}

void mc_cmd_format(mc_command* c) {
    post(c, MC_CMD_FORMAT);
}

void mc_cmd_unformat(mc_command* c) {
    post(c, MC_CMD_UNFORMAT);
}

void mc_cmd_open_read(mc_command* c, const char* path) {
    post(c, MC_CMD_OPEN_READ, path);
}

void mc_cmd_close(mc_command* c, s32 fd) {
    // The descriptor is replaced only if the request was taken, so a running command keeps its
    // own.
    if (post(c, MC_CMD_CLOSE)) c->fd = fd;
}

void mc_cmd_open_named(mc_command* c) {
    post(c, MC_CMD_OPEN_NAMED);
}

// Gives -1 for failed, 1 for issued and 0 for idle. A posted request still reads 0 until
// mc_cmd_execute issues it, so 0 alone does not prove completion.
s32 mc_cmd_status(const mc_command* c) {
    return c->state == MC_CMD_FAILED ? -1 : c->state == MC_CMD_ISSUED ? 1 : 0;
}

s32 mc_cmd_result(const mc_command* c) {
    return c->result;
}

s32 mc_cmd_last_error(const mc_command* c) {
    return c->last_error;
}

s32 mc_cmd_fd(const mc_command* c) {
    return c->fd;
}

s32 mc_cmd_type(const mc_command* c) {
    return c->card_type;
}

s32 mc_cmd_format_state(const mc_command* c) {
    return c->format_state;
}

s32 mc_cmd_free(const mc_command* c) {
    return c->free_clusters;
}

// Needed after a failure before new requests are taken. The descriptor and last result are kept.
void mc_cmd_reset(mc_command* c) {
    c->code = MC_CMD_NONE;
    c->state = MC_CMD_IDLE;
    c->last_error = 0;
}
