#include "platform/memcard/mc_lib.h"

#include "platform/ee/ee_rtc.h"
#include "platform/host/host_card_files.h"
#include "platform/memcard/mc_store.h"
#include "platform/stop/ee_printable.h"

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>

namespace {

constexpr s32 PORTS = 2;
constexpr s32 FILES = 8;

struct port_state {
    mc_store store;
    std::string dir; // "" while the slot has no card folder
    bool in = false;
    // The card folder is held by another game: the slot answers as a card
    // whose access is refused, not as an empty slot.
    bool locked = false;
    // The card folder is damaged (its marker or journal cannot be read):
    // the slot answers as a card that cannot be used, not as an empty slot,
    // and nothing in the folder is changed.
    bool damaged = false;
    bool fresh = false;   // McGetInfo has not answered since the card came in
    bool changed = false; // another card came in: calls answer -1 until McGetInfo
    s32 type = MC_TYPE_CARD;
    s32 error = 0;
    std::string cwd; // "" the root, else a folder of the root
    // A blank card in the slot in place of the card of `dir`: its own
    // temporary folder, which goes when the card is pulled.
    std::string blank_dir;
};
port_state ports[PORTS];

// A blank card lives only while it is in the slot: nobody is to find its
// folder after the run, however the run ends.
void remove_blank(port_state& p) {
    if (p.blank_dir.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(p.blank_dir, ec);
    p.blank_dir.clear();
}

void remove_blanks_at_exit() {
    for (port_state& p : ports)
        remove_blank(p);
}

struct open_file {
    bool used;
    bool lost; // the card was pulled since it was opened
    bool create;
    bool wrote;
    s32 port;
    std::string folder, name;
    std::vector<u8> pending; // a created file's bytes, in place on close
    u32 pos;
};
open_file files[FILES];

bool registered;
s32 reg_function, reg_result;
// The last call that failed on the card (handed over by McSync) failed for
// want of the card (pulled, or another put in), not because the card or its
// folder refused it.
bool failed_on_a_pull;

s32 host_error(int e) {
    if (e == ENOSPC || e == EDQUOT || e == EFBIG) return MC_ERR_FULL;
    if (e == EACCES || e == EPERM || e == EROFS) return MC_ERR_DENIED;
    return MC_ERR_OTHER;
}

// The host refused to change a card folder (a full disk, a read-only mount,
// another user's folder), or the store would not (a save folder holding
// what the card does not show): the card answers with the card error, and
// the user hears why once, not at every retry of the same save.
std::string told_line[PORTS];

// why: the reason when the errno's text is not it (a path in the way).
// changed: what had changed when the host stopped the call ("": nothing).
s32 host_refused(s32 port, int e, const std::string& why = std::string(),
                 const std::string& changed = std::string()) {
    const std::string line =
        "kovir: " +
        ee_printable("cannot write the card folder " + ports[port].dir + ": " +
                     (why.empty() ? std::strerror(e) : why) + "; " +
                     (changed.empty() ? "nothing on the card was changed" : changed)) +
        "\n";
    if (told_line[port] != line) {
        told_line[port] = line;
        std::fputs(line.c_str(), stderr);
    }
    return host_error(e);
}

// A save folder the card will not change (it holds a folder of its own):
// the card refuses the access, and the user hears which folder is in the
// way, once, not at every retry.
std::string told_fixed[PORTS];
s32 folder_refused(s32 port, const std::string& folder) {
    const std::string why = mc_store_why_fixed(ports[port].store, folder);
    if (!why.empty() && told_fixed[port] != why) {
        told_fixed[port] = why;
        std::fprintf(stderr, "kovir: %s\n",
                     ee_printable("cannot change the save folder " + ports[port].dir + "/" +
                                  folder + ": " + why + "; it is left as it is")
                         .c_str());
    }
    return MC_ERR_DENIED;
}

// A change the host took: a later refusal is news again.
void host_took(s32 port) {
    told_line[port].clear();
}

// Says what the mount found that the user should hear of. A note names what
// the card folder holds, whatever its name: each is one line.
void tell_notes(mc_store& store) {
    for (const std::string& note : store.notes)
        std::fprintf(stderr, "kovir: %s\n", ee_printable(note).c_str());
    store.notes.clear();
}

// A durable commit running beside the game thread (real-time runs only): the
// close that started it stays "running" at the poll until it has ended.
bool background_commits;
struct commit_work {
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
    int err = 0;
    std::string why;
    s32 port = 0;
    mc_store_commit_job job;
};
// Never destroyed: a commit may still run while the program exits, which
// leaves the folder as it was or as the save made it.
commit_work& work = *new commit_work;
bool commit_running;

// Ends the running commit's registration when it is done (waiting for it
// when asked); false while it still runs.
bool finish_commit(bool wait) {
    if (!commit_running) return true;
    int err;
    std::string why;
    {
        std::unique_lock<std::mutex> hold(work.lock);
        if (!work.done && !wait) return false;
        work.ended.wait(hold, [] { return work.done; });
        err = work.err;
        why = work.why;
        work.done = false;
    }
    commit_running = false;
    mc_store_commit_end(ports[work.port].store, work.job, err);
    tell_notes(ports[work.port].store);
    if (err)
        reg_result = host_refused(work.port, err, why);
    else
        host_took(work.port);
    return true;
}

void start_commit(s32 port, mc_store_commit_job&& job) {
    work.port = port;
    work.job = std::move(job);
    work.done = false;
    commit_running = true;
    std::thread([] {
        std::string why;
        const int err = mc_store_commit_run(work.job, &why);
        std::lock_guard<std::mutex> hold(work.lock);
        work.err = err;
        work.why = why;
        work.done = true;
        work.ended.notify_all();
    }).detach();
}

s32 registered_as(s32 function, s32 result) {
    registered = true;
    reg_function = function;
    reg_result = result;
    return result;
}

mc_time now() {
    const ee_rtc_time t = ee_rtc_now();
    return {0, u8(t.second), u8(t.minute), u8(t.hour), u8(t.day), u8(t.month), u16(t.year)};
}

// The card's answer before a file or folder call does anything (0: go on).
s32 card_state(s32 port) {
    if (port < 0 || port >= PORTS) return MC_ERR_OTHER;
    port_state& p = ports[port];
    if (!p.in || !p.store.mounted)
        return p.locked ? MC_ERR_DENIED : p.damaged ? MC_ERR_OTHER : MC_ERR_NO_CARD;
    if (p.changed) return MC_ERR_CHANGED;
    if (p.type != MC_TYPE_CARD) return MC_ERR_DENIED;
    if (p.error) return p.error;
    if (!p.store.formatted) return MC_ERR_UNFORMATTED;
    return 0;
}

// A path as the card reads it: depth 0 the root, 1 a folder, 2 a file.
struct place {
    int depth;
    std::string folder, name;
};

bool resolve(s32 port, const char* path, place* out) {
    if (!path) return false;
    std::vector<std::string> parts;
    std::string text = path;
    if (text.empty() || text[0] != '/')
        if (!ports[port].cwd.empty()) parts.push_back(ports[port].cwd);
    size_t i = 0;
    while (i <= text.size()) {
        size_t j = text.find('/', i);
        if (j == std::string::npos) j = text.size();
        const std::string part = text.substr(i, j - i);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        i = j + 1;
    }
    if (parts.size() > 2) return false;
    out->depth = int(parts.size());
    out->folder = parts.size() > 0 ? parts[0] : std::string();
    out->name = parts.size() > 1 ? parts[1] : std::string();
    return true;
}

bool pattern_match(const char* p, const char* s) {
    if (*p == 0) return *s == 0;
    if (*p == '*') return pattern_match(p + 1, s) || (*s && pattern_match(p, s + 1));
    if (*s == 0) return false;
    return (*p == '?' || *p == *s) && pattern_match(p + 1, s + 1);
}

void fill_entry(mc_dir_entry* e, const char* name, const mc_time& c, const mc_time& m, u32 size,
                u16 attributes) {
    std::memset(e, 0, sizeof *e);
    std::memcpy(e->created, &c, 8);
    std::memcpy(e->modified, &m, 8);
    e->size = size;
    e->attributes = attributes;
    std::snprintf(e->name, sizeof e->name, "%s", name);
}

open_file* file_of(s32 fd) {
    if (fd < 0 || fd >= FILES || !files[fd].used) return nullptr;
    return &files[fd];
}

// A file call's card answer (0: go on).
s32 file_state(open_file* f) {
    if (!f) return MC_ERR_OTHER;
    if (f->lost) return ports[f->port].in ? MC_ERR_CHANGED : MC_ERR_NO_CARD;
    return card_state(f->port);
}

void lose_files(s32 port) {
    for (open_file& f : files)
        if (f.used && f.port == port) f.lost = true;
}

// A change inside the staged folder failed: the folder is put back.
s32 failed_change(s32 port, s32 result) {
    mc_store_drop_staged(ports[port].store);
    return result;
}

// Registers a call's result; the call itself was taken.
s32 done(s32 function, s32 result) {
    registered_as(function, result);
    return 0;
}

} // namespace

s32 McInit() {
    finish_commit(true);
    registered = false;
    failed_on_a_pull = false;
    for (open_file& f : files)
        f = open_file{};
    for (port_state& p : ports)
        p.cwd.clear();
    return 0;
}

s32 McGetInfo(s32 port, s32, s32* type, s32* free_clusters, s32* formatted) {
    if (registered) return MC_LIB_BUSY;
    if (port < 0 || port >= PORTS) return done(MC_FUNC_GET_INFO, MC_ERR_OTHER);
    port_state& p = ports[port];
    if (!p.in || !p.store.mounted) {
        if (type) *type = p.locked || p.damaged ? MC_TYPE_CARD : MC_TYPE_NONE;
        if (free_clusters) *free_clusters = 0;
        if (formatted) *formatted = 0;
        return done(MC_FUNC_GET_INFO, p.locked    ? MC_ERR_DENIED
                                      : p.damaged ? MC_ERR_OTHER
                                                  : MC_ERR_NO_CARD);
    }
    if (type) *type = p.type;
    if (free_clusters) *free_clusters = s32(mc_store_free(p.store));
    if (formatted) *formatted = p.store.formatted ? 1 : 0;
    s32 result = 0;
    if (p.fresh) result = p.store.formatted ? -1 : -2;
    p.fresh = false;
    p.changed = false;
    return done(MC_FUNC_GET_INFO, result);
}

s32 McGetDir(s32 port, s32, const char* path, u32, s32 max, mc_dir_entry* table) {
    if (registered) return MC_LIB_BUSY;
    if (s32 e = card_state(port)) return done(MC_FUNC_GET_DIR, e);
    std::string text = path ? path : "";
    const size_t cut = text.rfind('/');
    const std::string parent = cut == std::string::npos ? "."
                               : cut == 0               ? "/"
                                                        : text.substr(0, cut);
    const std::string pattern = cut == std::string::npos ? text : text.substr(cut + 1);
    place at{};
    if (!resolve(port, parent.c_str(), &at) || at.depth > 1)
        return done(MC_FUNC_GET_DIR, MC_ERR_NOT_FOUND);
    mc_store& s = ports[port].store;
    s32 count = 0;
    auto add = [&](const char* name, const mc_time& c, const mc_time& m, u32 size, u16 attr) {
        if (count >= max || !table || !pattern_match(pattern.c_str(), name)) return;
        fill_entry(&table[count++], name, c, m, size, attr);
    };
    const u16 rw = MC_ATTR_READ | MC_ATTR_WRITE | MC_ATTR_EXISTS;
    if (at.depth == 0) {
        for (const mc_store_folder& f : s.folders)
            add(f.name.c_str(), f.created, f.modified, 0, rw | MC_ATTR_FOLDER);
    } else {
        mc_store_folder* f = mc_store_find(s, at.folder);
        if (!f) return done(MC_FUNC_GET_DIR, MC_ERR_NOT_FOUND);
        add(".", f->created, f->modified, 0, rw | MC_ATTR_FOLDER);
        add("..", f->created, f->modified, 0, rw | MC_ATTR_FOLDER);
        for (const mc_store_file& file : f->files)
            add(file.name.c_str(), file.created, file.modified, u32(file.data.size()),
                rw | MC_ATTR_FILE);
    }
    return done(MC_FUNC_GET_DIR, count);
}

s32 McChdir(s32 port, s32, const char* path) {
    if (registered) return MC_LIB_BUSY;
    if (s32 e = card_state(port)) return done(MC_FUNC_CHDIR, e);
    place at{};
    if (!resolve(port, path, &at) || at.depth > 1 ||
        (at.depth == 1 && !mc_store_find(ports[port].store, at.folder)))
        return done(MC_FUNC_CHDIR, MC_ERR_NOT_FOUND);
    ports[port].cwd = at.folder;
    return done(MC_FUNC_CHDIR, 0);
}

s32 McMkdir(s32 port, s32, const char* path) {
    if (registered) return MC_LIB_BUSY;
    if (s32 e = card_state(port)) return done(MC_FUNC_MKDIR, e);
    place at{};
    mc_store& s = ports[port].store;
    if (!resolve(port, path, &at) || at.depth != 1 || !mc_store_name_ok(at.folder) ||
        mc_store_find(s, at.folder))
        return done(MC_FUNC_MKDIR, MC_ERR_NOT_FOUND);
    // The card folder holds something of that name the card does not show
    // (a save folder whose record is a FIFO, say): it is the player's, and
    // no save takes its place. Every save there is refused, naming it.
    const std::string hidden = mc_store_why_hidden(s, at.folder);
    if (!hidden.empty())
        return done(MC_FUNC_MKDIR,
                    host_refused(port, EACCES, hidden + ", so no save is written in its place"));
    if (mc_store_free(s) < mc_store_folder_clusters(0)) return done(MC_FUNC_MKDIR, MC_ERR_FULL);
    mc_store_begin_change(s, at.folder);
    mc_store_folder f{};
    f.name = at.folder;
    f.created = f.modified = now();
    f.order = s.next_order++;
    s.folders.push_back(f);
    return done(MC_FUNC_MKDIR, 0);
}

s32 McOpen(s32 port, s32, const char* path, s32 mode) {
    if (registered) return MC_LIB_BUSY;
    if (s32 e = card_state(port)) return done(MC_FUNC_OPEN, e);
    place at{};
    mc_store& s = ports[port].store;
    if (!resolve(port, path, &at) || at.depth != 2 || !mc_store_name_ok(at.name))
        return done(MC_FUNC_OPEN, MC_ERR_NOT_FOUND);
    mc_store_folder* f = mc_store_find(s, at.folder);
    if (!f) return done(MC_FUNC_OPEN, MC_ERR_NOT_FOUND);
    if (mode != MC_OPEN_READ && mode != MC_OPEN_CREATE) return done(MC_FUNC_OPEN, MC_ERR_OTHER);
    s32 fd = 0;
    while (fd < FILES && files[fd].used)
        ++fd;
    if (fd == FILES) return done(MC_FUNC_OPEN, MC_ERR_OTHER);
    if (mode == MC_OPEN_READ) {
        if (!mc_store_find_file(*f, at.name)) return done(MC_FUNC_OPEN, MC_ERR_NOT_FOUND);
    } else {
        if (!mc_store_begin_change(s, at.folder))
            return done(MC_FUNC_OPEN, folder_refused(port, at.folder));
        f = mc_store_find(s, at.folder);
        if (!f) return done(MC_FUNC_OPEN, MC_ERR_NOT_FOUND);
        if (!mc_store_find_file(*f, at.name)) {
            const u32 more = mc_store_folder_clusters(f->files.size() + 1) -
                             mc_store_folder_clusters(f->files.size());
            if (mc_store_free(s) < more)
                return done(MC_FUNC_OPEN, failed_change(port, MC_ERR_FULL));
            mc_store_file file{};
            file.name = at.name;
            file.created = file.modified = now();
            f->files.push_back(file);
            // A host file of that name the card could not hold (unreadable,
            // larger than a card) gives way to the new one when the change
            // lands; a change dropped finds it again on the host.
            std::erase(f->foreign, at.name);
            f->modified = file.created;
        }
    }
    files[fd] =
        open_file{true, false, mode == MC_OPEN_CREATE, false, port, at.folder, at.name, {}, 0};
    return done(MC_FUNC_OPEN, fd);
}

s32 McRead(s32 fd, void* buffer, s32 size) {
    if (registered) return MC_LIB_BUSY;
    open_file* of = file_of(fd);
    if (s32 e = file_state(of)) return done(MC_FUNC_READ, e);
    if (size < 0 || (size > 0 && !buffer)) return done(MC_FUNC_READ, MC_ERR_OTHER);
    const std::vector<u8>* bytes = &of->pending;
    if (!of->create) {
        mc_store_folder* f = mc_store_find(ports[of->port].store, of->folder);
        mc_store_file* file = f ? mc_store_find_file(*f, of->name) : nullptr;
        if (!file) return done(MC_FUNC_READ, MC_ERR_NOT_FOUND);
        bytes = &file->data;
    }
    const u32 left = of->pos < bytes->size() ? u32(bytes->size() - of->pos) : 0;
    const u32 n = u32(size) < left ? u32(size) : left;
    if (n) std::memcpy(buffer, bytes->data() + of->pos, n);
    of->pos += n;
    return done(MC_FUNC_READ, s32(n));
}

s32 McWrite(s32 fd, const void* buffer, s32 size) {
    if (registered) return MC_LIB_BUSY;
    open_file* of = file_of(fd);
    if (s32 e = file_state(of)) return done(MC_FUNC_WRITE, e);
    if (!of->create) return done(MC_FUNC_WRITE, MC_ERR_DENIED);
    if (size < 0 || (size > 0 && !buffer)) return done(MC_FUNC_WRITE, MC_ERR_OTHER);
    mc_store& s = ports[of->port].store;
    mc_store_folder* f = s.staged == of->folder ? mc_store_find(s, of->folder) : nullptr;
    mc_store_file* file = f ? mc_store_find_file(*f, of->name) : nullptr;
    if (!file) return done(MC_FUNC_WRITE, MC_ERR_OTHER);
    const u64 end = u64(of->pos) + u64(size);
    const u64 grown = end > of->pending.size() ? end : of->pending.size();
    // The new bytes take the old file's place when it is closed.
    const u64 need = mc_store_file_clusters(grown);
    const u64 have = u64(mc_store_free(s)) + mc_store_file_clusters(file->data.size());
    if (need > have) return done(MC_FUNC_WRITE, failed_change(of->port, MC_ERR_FULL));
    of->pending.resize(grown);
    if (size) std::memcpy(of->pending.data() + of->pos, buffer, size_t(size));
    of->pos = u32(end);
    of->wrote = true;
    return done(MC_FUNC_WRITE, size);
}

s32 McClose(s32 fd) {
    if (registered) return MC_LIB_BUSY;
    open_file* of = file_of(fd);
    if (!of) return done(MC_FUNC_CLOSE, MC_ERR_OTHER);
    const s32 state = file_state(of);
    open_file closing = std::move(*of);
    *of = open_file{};
    if (state) return done(MC_FUNC_CLOSE, state);
    if (!closing.create) return done(MC_FUNC_CLOSE, 0);
    mc_store& s = ports[closing.port].store;
    mc_store_folder* f = s.staged == closing.folder ? mc_store_find(s, closing.folder) : nullptr;
    mc_store_file* file = f ? mc_store_find_file(*f, closing.name) : nullptr;
    if (!file) return done(MC_FUNC_CLOSE, MC_ERR_OTHER);
    // Another created file may have grown meanwhile: the space is checked again.
    if (mc_store_file_clusters(closing.pending.size()) >
        mc_store_free(s) + mc_store_file_clusters(file->data.size()))
        return done(MC_FUNC_CLOSE, failed_change(closing.port, MC_ERR_FULL));
    file->data = std::move(closing.pending);
    file->on_host = false;
    file->modified = f->modified = now();
    // The save's last file: the folder becomes durable as a whole.
    if (closing.name == "icon.sys" && closing.wrote) {
        // A folder inside it that no file of the save takes the place of
        // keeps the save folder as it is.
        if (!mc_store_why_fixed(s, closing.folder).empty()) {
            const s32 refused = folder_refused(closing.port, closing.folder);
            mc_store_drop_staged(s);
            return done(MC_FUNC_CLOSE, refused);
        }
        mc_store_commit_job job;
        if (background_commits && mc_store_commit_begin(s, closing.folder, &job)) {
            start_commit(closing.port, std::move(job));
            return done(MC_FUNC_CLOSE, 0);
        }
        std::string why;
        const int e = mc_store_commit(s, closing.folder, &why);
        tell_notes(s);
        if (e) return done(MC_FUNC_CLOSE, host_refused(closing.port, e, why));
        host_took(closing.port);
    }
    return done(MC_FUNC_CLOSE, 0);
}

s32 McDelete(s32 port, s32, const char* path) {
    if (registered) return MC_LIB_BUSY;
    if (s32 e = card_state(port)) return done(MC_FUNC_DELETE, e);
    place at{};
    mc_store& s = ports[port].store;
    if (!resolve(port, path, &at) || at.depth == 0) return done(MC_FUNC_DELETE, MC_ERR_NOT_FOUND);
    mc_store_folder* f = mc_store_find(s, at.folder);
    if (!f) return done(MC_FUNC_DELETE, MC_ERR_NOT_FOUND);
    if (at.depth == 1) {
        if (!f->files.empty()) {
            // What is left after the caller deleted its files is not its to
            // delete (a player's notes, say), and keeps the folder: the card
            // shows the folder as the host still holds it, and the user
            // hears which file keeps it.
            const std::string folder = s.dir + "/" + at.folder;
            const std::string left = folder + "/" + f->files.front().name;
            if (s.staged == at.folder) mc_store_drop_staged(s);
            host_refused(port, ENOTEMPTY,
                         left + " is still in the save folder when its files were deleted, so " +
                             folder + " is not deleted");
            return done(MC_FUNC_DELETE, MC_ERR_NOT_EMPTY);
        }
        if (!s.staged.empty() && s.staged != at.folder) mc_store_drop_staged(s);
        std::string why;
        const int e = mc_store_delete_folder(s, at.folder, &why);
        tell_notes(s);
        if (e) {
            // The folder stays: the card shows it as the host still has it,
            // not with the files this change took out of it.
            mc_store_drop_staged(s);
            return done(MC_FUNC_DELETE, host_refused(port, e, why));
        }
        if (ports[port].cwd == at.folder) ports[port].cwd.clear();
        return done(MC_FUNC_DELETE, 0);
    }
    if (!mc_store_find_file(*f, at.name)) return done(MC_FUNC_DELETE, MC_ERR_NOT_FOUND);
    if (!mc_store_begin_change(s, at.folder))
        return done(MC_FUNC_DELETE, folder_refused(port, at.folder));
    f = mc_store_find(s, at.folder);
    if (!f || !mc_store_find_file(*f, at.name)) return done(MC_FUNC_DELETE, MC_ERR_NOT_FOUND);
    std::erase_if(f->files, [&](const mc_store_file& x) { return x.name == at.name; });
    f->modified = now();
    return done(MC_FUNC_DELETE, 0);
}

s32 McRename(s32 port, s32, const char* path, const char* new_name) {
    if (registered) return MC_LIB_BUSY;
    if (s32 e = card_state(port)) return done(MC_FUNC_RENAME, e);
    place at{};
    mc_store& s = ports[port].store;
    const std::string to = new_name ? new_name : "";
    if (!resolve(port, path, &at) || at.depth == 0 || !mc_store_name_ok(to))
        return done(MC_FUNC_RENAME, MC_ERR_NOT_FOUND);
    if (at.depth == 1) {
        // A folder is renamed on the host at once, as it was last committed.
        mc_store_drop_staged(s);
        mc_store_folder* f = mc_store_find(s, at.folder);
        if (!f || mc_store_find(s, to)) return done(MC_FUNC_RENAME, MC_ERR_NOT_FOUND);
        if (!s.frozen.empty()) return done(MC_FUNC_RENAME, host_refused(port, EROFS, s.frozen));
        int e = host_card_rename(s.dir + "/" + at.folder, s.dir + "/" + to, true);
        if (e)
            return done(MC_FUNC_RENAME,
                        host_refused(port, e, mc_store_in_the_way(s.dir + "/" + to, e)));
        if ((e = host_card_sync_dir(s.dir))) return done(MC_FUNC_RENAME, host_refused(port, e));
        f->name = to;
        if (ports[port].cwd == at.folder) ports[port].cwd = to;
        return done(MC_FUNC_RENAME, 0);
    }
    mc_store_folder* f = mc_store_find(s, at.folder);
    if (!f || !mc_store_find_file(*f, at.name) || mc_store_find_file(*f, to))
        return done(MC_FUNC_RENAME, MC_ERR_NOT_FOUND);
    if (!mc_store_begin_change(s, at.folder))
        return done(MC_FUNC_RENAME, folder_refused(port, at.folder));
    f = mc_store_find(s, at.folder);
    mc_store_file* file = f ? mc_store_find_file(*f, at.name) : nullptr;
    if (!file) return done(MC_FUNC_RENAME, MC_ERR_NOT_FOUND);
    file->name = to;
    file->on_host = false;
    return done(MC_FUNC_RENAME, 0);
}

s32 McGetEntSpace(s32 port, s32, const char* path) {
    if (registered) return MC_LIB_BUSY;
    if (s32 e = card_state(port)) return done(MC_FUNC_GET_ENT_SPACE, e);
    place at{};
    mc_store_folder* f = nullptr;
    if (resolve(port, path, &at) && at.depth == 1) f = mc_store_find(ports[port].store, at.folder);
    if (!f) return done(MC_FUNC_GET_ENT_SPACE, MC_ERR_NOT_FOUND);
    const size_t entries = f->files.size() + 2;
    return done(MC_FUNC_GET_ENT_SPACE,
                s32(2 * mc_store_folder_clusters(f->files.size()) - entries));
}

s32 McFormat(s32 port, s32) {
    if (registered) return MC_LIB_BUSY;
    s32 e = card_state(port);
    if (e && e != MC_ERR_UNFORMATTED) return done(MC_FUNC_FORMAT, e);
    lose_files(port);
    ports[port].cwd.clear();
    std::string why;
    std::vector<std::string> removed;
    const int h = mc_store_format(ports[port].store, &why, &removed);
    tell_notes(ports[port].store);
    if (h) {
        std::string changed;
        for (const std::string& folder : removed)
            changed += (changed.empty() ? "" : ", ") + folder;
        if (!changed.empty())
            changed =
                "the format had deleted " + changed + " when it stopped; the rest is as it was";
        return done(MC_FUNC_FORMAT, host_refused(port, h, why, changed));
    }
    return done(MC_FUNC_FORMAT, 0);
}

s32 McUnformat(s32 port, s32) {
    if (registered) return MC_LIB_BUSY;
    s32 e = card_state(port);
    if (e && e != MC_ERR_UNFORMATTED) return done(MC_FUNC_UNFORMAT, e);
    lose_files(port);
    ports[port].cwd.clear();
    if (int h = mc_store_unformat(ports[port].store))
        return done(MC_FUNC_UNFORMAT, host_refused(port, h));
    return done(MC_FUNC_UNFORMAT, 0);
}

s32 McSync(s32 mode, s32* function, s32* result) {
    if (!registered) return -1;
    if (!finish_commit(mode == MC_SYNC_WAIT)) return 0;
    registered = false;
    if (reg_result == MC_ERR_NO_CARD || reg_result == MC_ERR_CHANGED)
        failed_on_a_pull = true;
    else if (reg_result == MC_ERR_FULL || reg_result == MC_ERR_DENIED || reg_result == MC_ERR_OTHER)
        failed_on_a_pull = false;
    if (function) *function = reg_function;
    if (result) *result = reg_result;
    return 1;
}

void mc_lib_set_background_commits(bool on) {
    finish_commit(true);
    background_commits = on;
}

void mc_lib_mount_root(const std::string& root) {
    mc_lib_unmount_all();
    if (root.empty()) return;
    std::error_code ec;
    std::filesystem::create_directories(root, ec);
    if (ec) {
        std::fprintf(stderr, "kovir: cannot make the card folder %s: %s; slot 1 is empty\n",
                     ee_printable(root).c_str(), ec.message().c_str());
        return;
    }
    for (s32 port = 0; port < PORTS; ++port) {
        const std::string dir = root + "/card" + std::to_string(port);
        if (port > 0 && !host_card_exists(dir)) continue;
        port_state& p = ports[port];
        std::string why;
        const mc_store_mount_result got = mc_store_mount(p.store, dir, true, &why);
        tell_notes(p.store);
        if (got == MC_STORE_LOCKED) {
            // Pulling and putting the card back (F8) tries the folder again.
            p.dir = dir;
            p.locked = true;
            std::fprintf(stderr,
                         "kovir: %s (the card in slot %d refuses every access; a save is not "
                         "made)\n",
                         ee_printable(why).c_str(), port + 1);
            continue;
        }
        if (got == MC_STORE_DAMAGED) {
            p.dir = dir;
            p.damaged = true;
            std::fprintf(stderr, "kovir: %s (the card in slot %d cannot be used)\n",
                         ee_printable(why).c_str(), port + 1);
            continue;
        }
        if (got != MC_STORE_MOUNTED) {
            std::fprintf(stderr, "kovir: %s (slot %d is empty)\n", ee_printable(why).c_str(),
                         port + 1);
            continue;
        }
        p.dir = dir;
        p.in = true;
        p.fresh = true;
    }
}

void mc_lib_unmount_all() {
    finish_commit(true);
    for (s32 port = 0; port < PORTS; ++port) {
        mc_store_unmount(ports[port].store);
        remove_blank(ports[port]);
        ports[port] = port_state{};
        told_line[port].clear();
        told_fixed[port].clear();
        lose_files(port);
    }
    McInit();
}

std::string mc_lib_card_dir(s32 port) {
    return port >= 0 && port < PORTS ? ports[port].dir : std::string();
}

std::string mc_lib_hidden_why(s32 port, const std::string& path) {
    if (port < 0 || port >= PORTS || !ports[port].in) return std::string();
    const size_t cut = path.find('/');
    if (cut == std::string::npos) return std::string();
    return mc_store_hidden_why(ports[port].store, path.substr(0, cut), path.substr(cut + 1));
}

void mc_lib_pull(s32 port) {
    if (port < 0 || port >= PORTS || !ports[port].in) return;
    finish_commit(true);
    port_state& p = ports[port];
    p.in = false;
    lose_files(port);
    mc_store_drop_staged(p.store);
    mc_store_unmount(p.store);
    remove_blank(p);
}

void mc_lib_insert(s32 port) {
    if (port < 0 || port >= PORTS || ports[port].in || ports[port].dir.empty()) return;
    port_state& p = ports[port];
    std::string why;
    const mc_store_mount_result got = mc_store_mount(p.store, p.dir, true, &why);
    tell_notes(p.store);
    p.locked = got == MC_STORE_LOCKED;
    p.damaged = got == MC_STORE_DAMAGED;
    if (got != MC_STORE_MOUNTED) {
        std::fprintf(stderr, "kovir: %s (%s)\n", ee_printable(why).c_str(),
                     p.locked    ? "the card still refuses every access"
                     : p.damaged ? "the card still cannot be used"
                                 : ("slot " + std::to_string(port + 1) + " stays empty").c_str());
        return;
    }
    p.in = true;
    p.fresh = true;
    p.changed = true;
    p.cwd.clear();
}

void mc_lib_insert_blank(s32 port) {
    if (port < 0 || port >= PORTS) return;
    mc_lib_pull(port);
    port_state& p = ports[port];
    std::error_code ec;
    std::string pattern = (std::filesystem::temp_directory_path(ec) / "kovir-blank-card-XXXXXX");
    if (ec) pattern = "/tmp/kovir-blank-card-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::fprintf(stderr, "kovir: cannot make a folder for a blank card (%s): %s; slot %d stays "
                     "empty\n",
                     ee_printable(pattern).c_str(), std::strerror(errno), port + 1);
        return;
    }
    p.blank_dir = pattern;
    static const bool removed_at_exit = (std::atexit(remove_blanks_at_exit), true);
    (void)removed_at_exit;
    std::string why;
    const mc_store_mount_result got = mc_store_mount(p.store, pattern, true, &why);
    if (got != MC_STORE_MOUNTED || mc_store_unformat(p.store) != 0) {
        if (got == MC_STORE_MOUNTED) mc_store_unmount(p.store);
        std::fprintf(stderr, "kovir: cannot make a blank card in %s%s%s; slot %d stays empty\n",
                     ee_printable(pattern).c_str(), why.empty() ? "" : ": ",
                     ee_printable(why).c_str(), port + 1);
        remove_blank(p);
        return;
    }
    p.in = true;
    p.locked = p.damaged = false;
    p.fresh = true;
    p.changed = true;
    p.cwd.clear();
}

bool mc_lib_card_in(s32 port) {
    return port >= 0 && port < PORTS && ports[port].in;
}

bool mc_lib_failed_on_a_pull() {
    return failed_on_a_pull;
}

void mc_lib_inject_swap(s32 port) {
    if (port < 0 || port >= PORTS || !ports[port].in) return;
    mc_lib_pull(port);
    mc_lib_insert(port);
}

void mc_lib_inject_type(s32 port, s32 type) {
    if (port >= 0 && port < PORTS) ports[port].type = type;
}

void mc_lib_inject_error(s32 port, s32 error) {
    if (port >= 0 && port < PORTS) ports[port].error = error;
}
