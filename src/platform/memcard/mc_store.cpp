#include "platform/memcard/mc_store.h"

#include "platform/host/host_card_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

constexpr const char* MARKER = ".kovir-card";
constexpr const char* MARKER_TMP = ".kovir-card.tmp";
constexpr const char* STAGE = ".kovir-stage";
constexpr const char* TRASH = ".kovir-trash";
constexpr const char* JOURNAL = ".kovir-journal";
constexpr const char* FOLDER_META = ".kovir-dir";
// Longest line of the folder record and marker that is read.
constexpr size_t META_MAX = 64 * 1024;

std::string path_of(const mc_store& s, const std::string& name) {
    return s.dir + "/" + name;
}

std::string hex_time(const mc_time& t) {
    u8 b[8];
    std::memcpy(b, &t, 8);
    char out[17];
    for (int i = 0; i < 8; ++i)
        std::snprintf(out + 2 * i, 3, "%02X", b[i]);
    return out;
}

bool parse_time(const std::string& text, mc_time* out) {
    if (text.size() != 16) return false;
    u8 b[8];
    for (int i = 0; i < 8; ++i) {
        unsigned v = 0;
        if (std::sscanf(text.c_str() + 2 * i, "%2X", &v) != 1) return false;
        b[i] = u8(v);
    }
    std::memcpy(out, b, 8);
    return true;
}

mc_time host_time(s64 seconds) {
    std::time_t t = std::time_t(seconds);
    std::tm tm{};
    localtime_r(&t, &tm);
    return {0,
            u8(tm.tm_sec),
            u8(tm.tm_min),
            u8(tm.tm_hour),
            u8(tm.tm_mday),
            u8(tm.tm_mon + 1),
            u16(tm.tm_year + 1900)};
}

std::vector<std::string> split_lines(const std::vector<u8>& bytes) {
    std::vector<std::string> lines;
    std::string line;
    for (u8 c : bytes) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line.push_back(char(c));
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

std::vector<u8> bytes_of(const std::string& text) {
    return std::vector<u8>(text.begin(), text.end());
}

std::string meta_text(const mc_store_folder& f) {
    std::string text = "kovir-dir 1\n";
    text += "folder " + std::to_string(f.order) + " " + hex_time(f.created) + " " +
            hex_time(f.modified) + "\n";
    for (const mc_store_file& file : f.files)
        text += "file " + hex_time(file.created) + " " + hex_time(file.modified) + " " + file.name +
                "\n";
    return text;
}

int write_marker(mc_store& s) {
    const std::string text = std::string("kovir-card\nformatted ") + (s.formatted ? "1" : "0") +
                             "\nclusters " + std::to_string(s.capacity) + "\n";
    const std::vector<u8> b = bytes_of(text);
    if (int e = host_card_write_new(path_of(s, MARKER_TMP), b.data(), b.size())) return e;
    if (int e = host_card_rename(path_of(s, MARKER_TMP), path_of(s, MARKER), false)) return e;
    return host_card_sync_dir(s.dir);
}

// 0 when the marker is read; ENOENT when there is none, EILSEQ when it does
// not read as one, else the host's errno (HOST_CARD_NOT_PLAIN among them).
int read_marker(mc_store& s) {
    std::vector<u8> b;
    if (int e = host_card_read(path_of(s, MARKER), b)) return e;
    if (b.size() > META_MAX) return EILSEQ;
    const std::vector<std::string> lines = split_lines(b);
    if (lines.empty() || lines[0] != "kovir-card") return EILSEQ;
    s.formatted = false;
    s.capacity = MC_STORE_CLUSTERS;
    for (const std::string& line : lines) {
        unsigned v = 0;
        if (std::sscanf(line.c_str(), "formatted %u", &v) == 1) s.formatted = v != 0;
        if (std::sscanf(line.c_str(), "clusters %u", &v) == 1 && v >= 1 && v < s.capacity)
            s.capacity = v;
    }
    return 0;
}

// Reads one save folder as the host has it. A folder record that is there but
// cannot be read is passed over (the files go by name) and its errno left in
// *record_error.
mc_store_folder load_folder(const mc_store& s, const std::string& name, s64 mtime,
                            int* record_error = nullptr) {
    mc_store_folder f{};
    f.name = name;
    f.created = f.modified = host_time(mtime);
    f.on_host = true;
    const std::string dir = path_of(s, name);
    std::vector<host_card_entry> entries;
    host_card_list(dir, entries);
    std::sort(entries.begin(), entries.end(),
              [](const host_card_entry& a, const host_card_entry& b) { return a.name < b.name; });

    // The recorded order and times, where the folder has a record.
    struct recorded {
        std::string name;
        mc_time created, modified;
    };
    std::vector<recorded> order;
    std::vector<u8> meta;
    const int read = host_card_read(dir + "/" + FOLDER_META, meta);
    if (read != 0 && read != ENOENT && record_error) *record_error = read;
    if (read == 0 && meta.size() <= META_MAX) {
        for (const std::string& line : split_lines(meta)) {
            char a[17] = {}, b[17] = {};
            unsigned long long n = 0;
            int used = 0;
            if (std::sscanf(line.c_str(), "folder %llu %16s %16s", &n, a, b) == 3) {
                mc_time c{}, m{};
                if (parse_time(a, &c) && parse_time(b, &m)) {
                    f.order = n;
                    f.created = c;
                    f.modified = m;
                }
            } else if (std::sscanf(line.c_str(), "file %16s %16s %n", a, b, &used) == 2 &&
                       used > 0) {
                recorded r{line.substr(size_t(used)), {}, {}};
                if (parse_time(a, &r.created) && parse_time(b, &r.modified)) order.push_back(r);
            }
        }
    }

    const u64 largest = u64(s.capacity) * 1024;
    std::vector<mc_store_file> files;
    for (const host_card_entry& e : entries) {
        if (e.name == FOLDER_META) continue;
        if (e.is_dir) {
            f.holds_folders = true;
            continue;
        }
        mc_store_file file{};
        if (!e.is_file || !mc_store_name_ok(e.name) || e.size > largest ||
            host_card_read(dir + "/" + e.name, file.data) != 0) {
            f.foreign.push_back(e.name);
            continue;
        }
        file.name = e.name;
        file.created = file.modified = host_time(e.mtime);
        file.on_host = true;
        files.push_back(std::move(file));
    }
    for (const recorded& r : order) {
        for (mc_store_file& file : files) {
            if (file.name != r.name || file.on_host == false) continue;
            file.created = r.created;
            file.modified = r.modified;
            file.on_host = false; // placed; set again below
            f.files.push_back(file);
        }
    }
    for (mc_store_file& file : files)
        if (file.on_host) f.files.push_back(file);
    for (mc_store_file& file : f.files)
        file.on_host = true;
    return f;
}

// Reads the card; the first folder record that cannot be read is named in
// *bad with its errno answered.
int load_card(mc_store& s, std::string* bad) {
    s.folders.clear();
    s.staged.clear();
    std::vector<host_card_entry> entries;
    host_card_list(s.dir, entries);
    std::sort(entries.begin(), entries.end(),
              [](const host_card_entry& a, const host_card_entry& b) { return a.name < b.name; });
    int error = 0;
    for (const host_card_entry& e : entries) {
        if (!e.is_dir || !mc_store_name_ok(e.name)) continue;
        int record = 0;
        s.folders.push_back(load_folder(s, e.name, e.mtime, &record));
        if (record && !error) {
            error = record;
            *bad = path_of(s, e.name) + "/" + FOLDER_META;
        }
    }
    // Folders without a record go after the others, by name.
    u64 top = 0;
    for (const mc_store_folder& f : s.folders)
        top = std::max(top, f.order);
    for (mc_store_folder& f : s.folders)
        if (f.order == 0) f.order = ++top;
    std::stable_sort(
        s.folders.begin(), s.folders.end(),
        [](const mc_store_folder& a, const mc_store_folder& b) { return a.order < b.order; });
    s.next_order = top + 1;
    return error;
}

// A folder record of a save folder that is there as anything but a plain
// file: its path ("" when every record is sound). Looked for before the
// card is tidied, so that a damaged card is left exactly as it is.
std::string record_not_plain(const mc_store& s, const std::vector<host_card_entry>& entries) {
    for (const host_card_entry& e : entries) {
        if (!e.is_dir || !mc_store_name_ok(e.name)) continue;
        std::vector<host_card_entry> inside;
        host_card_list(path_of(s, e.name), inside);
        for (const host_card_entry& i : inside)
            if (i.name == FOLDER_META && !i.is_file) return path_of(s, e.name) + "/" + FOLDER_META;
    }
    return std::string();
}

// What a killed game left: a journal rolls its folder forward; staged and
// trashed folders go. A journal that is there but cannot be read changes
// nothing: its errno is answered with *journal_error set.
int recover(mc_store& s, bool* journal_error) {
    std::vector<u8> journal;
    const int read = host_card_read(path_of(s, JOURNAL), journal);
    if (read != 0 && read != ENOENT) {
        *journal_error = true;
        return read;
    }
    if (read == 0) {
        const std::vector<std::string> lines = split_lines(journal);
        const std::string name = lines.empty() ? std::string() : lines[0];
        const std::string staged = path_of(s, STAGE) + "/" + name;
        if (mc_store_name_ok(name) && host_card_exists(staged)) {
            const std::string old = path_of(s, STAGE) + "/" + name + ".old";
            if (host_card_exists(path_of(s, name)))
                if (int e = host_card_rename(path_of(s, name), old, false)) return e;
            if (int e = host_card_rename(staged, path_of(s, name), false)) return e;
            if (int e = host_card_sync_dir(s.dir)) return e;
        }
        if (int e = host_card_remove_tree(path_of(s, JOURNAL))) return e;
    }
    for (const char* leftover : {STAGE, TRASH, MARKER_TMP})
        if (int e = host_card_remove_tree(path_of(s, leftover))) return e;
    return 0;
}

// Whether a folder without a marker holds nothing but what the store itself
// leaves behind when a game is killed: the marker being written, an empty
// staging folder, the trash and a journal that has nothing to roll forward
// (its folder would be in the staging folder). Such a folder is a card whose
// first start was cut short.
bool only_leftovers(const std::vector<host_card_entry>& entries, const std::string& dir) {
    for (const host_card_entry& e : entries) {
        if ((e.name == MARKER_TMP || e.name == JOURNAL) && e.is_file) continue;
        if (e.name == TRASH && e.is_dir) continue;
        if (e.name == STAGE && e.is_dir) {
            std::vector<host_card_entry> inside;
            if (host_card_list(dir + "/" + STAGE, inside) == 0 && inside.empty()) continue;
        }
        return false;
    }
    return true;
}

} // namespace

bool mc_store_name_ok(const std::string& name) {
    if (name.empty() || name.size() > 31 || name[0] == '.') return false;
    for (char c : name)
        if (c < 0x20 || c > 0x7e || c == '/' || c == '\\' || c == '*' || c == '?') return false;
    return true;
}

std::string mc_store_in_the_way(const std::string& path, int e) {
    if (e != HOST_CARD_NOT_PLAIN && e != ENOTDIR && e != EEXIST) return std::string();
    const std::string what = host_card_what(path);
    if (e == EEXIST)
        return what == "nothing" ? std::string() : path + " is there already as " + what;
    const bool want_folder = e == ENOTDIR;
    if (what == "nothing" || what == (want_folder ? "a folder" : "a plain file"))
        return std::string();
    return path + " is " + what + (want_folder ? ", not a plain folder" : ", not a plain file");
}

mc_store_mount_result mc_store_mount(mc_store& s, const std::string& dir, bool create,
                                     std::string* why) {
    mc_store_unmount(s);
    s = mc_store{};
    s.dir = dir;
    auto fail = [&](mc_store_mount_result r, const std::string& text) {
        if (why) *why = text;
        host_card_unlock(s.lock_fd);
        s.lock_fd = -1;
        return r;
    };
    auto host_failed = [&](const char* doing, const std::string& path, int e) {
        const std::string in_the_way = mc_store_in_the_way(path, e);
        return fail(MC_STORE_FAILED, !in_the_way.empty() ? in_the_way
                                                         : std::string(doing) + " " + path + ": " +
                                                               std::strerror(e));
    };
    auto damaged = [&](const std::string& path, int e) {
        const std::string in_the_way = mc_store_in_the_way(path, e);
        return fail(
            MC_STORE_DAMAGED,
            (!in_the_way.empty() ? in_the_way : "cannot read " + path + ": " + std::strerror(e)) +
                "; the card is damaged and nothing on it is changed");
    };
    if (create) {
        if (int e = host_card_mkdir(dir)) return host_failed("cannot make", dir, e);
    }
    std::vector<host_card_entry> entries;
    if (int e = host_card_list(dir, entries)) return host_failed("cannot read", dir, e);
    s.lock_fd = host_card_lock(dir);
    if (s.lock_fd < 0)
        return fail(errno == EWOULDBLOCK ? MC_STORE_LOCKED : MC_STORE_FAILED,
                    errno == EWOULDBLOCK ? dir + " is in use by another kovir"
                                         : "cannot lock " + dir + ": " + std::strerror(errno));
    const int marker = read_marker(s);
    if (marker != 0 && marker != ENOENT && marker != EILSEQ)
        return damaged(path_of(s, MARKER), marker);
    const std::string record = record_not_plain(s, entries);
    if (!record.empty()) return damaged(record, HOST_CARD_NOT_PLAIN);
    bool journal_error = false;
    if (marker != 0) {
        if (!create || !only_leftovers(entries, dir))
            return fail(MC_STORE_NOT_A_CARD,
                        dir + " holds other files and is not a memory card; nothing in it is "
                              "changed");
        if (int e = recover(s, &journal_error))
            return journal_error ? damaged(path_of(s, JOURNAL), e)
                                 : host_failed("cannot tidy", dir, e);
        s.formatted = true;
        s.capacity = MC_STORE_CLUSTERS;
        if (int e = write_marker(s)) return host_failed("cannot format", dir, e);
    }
    if (int e = recover(s, &journal_error))
        return journal_error ? damaged(path_of(s, JOURNAL), e) : host_failed("cannot tidy", dir, e);
    std::string bad;
    if (int e = load_card(s, &bad)) {
        s.folders.clear();
        return damaged(bad, e);
    }
    s.mounted = true;
    return MC_STORE_MOUNTED;
}

void mc_store_unmount(mc_store& s) {
    host_card_unlock(s.lock_fd);
    s.lock_fd = -1;
    s.mounted = false;
    s.folders.clear();
    s.staged.clear();
}

mc_store_folder* mc_store_find(mc_store& s, const std::string& name) {
    for (mc_store_folder& f : s.folders)
        if (f.name == name) return &f;
    return nullptr;
}

mc_store_file* mc_store_find_file(mc_store_folder& folder, const std::string& name) {
    for (mc_store_file& f : folder.files)
        if (f.name == name) return &f;
    return nullptr;
}

u32 mc_store_folder_clusters(size_t files) {
    return u32((files + 2 + 1) / 2);
}

u32 mc_store_file_clusters(size_t bytes) {
    return u32((bytes + 1023) / 1024);
}

u32 mc_store_used(const mc_store& s) {
    u64 used = 0;
    for (const mc_store_folder& f : s.folders) {
        used += mc_store_folder_clusters(f.files.size());
        for (const mc_store_file& file : f.files)
            used += mc_store_file_clusters(file.data.size());
    }
    return used > 0xffffffffu ? 0xffffffffu : u32(used);
}

u32 mc_store_free(const mc_store& s) {
    const u32 used = mc_store_used(s);
    return used >= s.capacity ? 0 : s.capacity - used;
}

bool mc_store_begin_change(mc_store& s, const std::string& folder) {
    if (!s.staged.empty() && s.staged != folder) mc_store_drop_staged(s);
    mc_store_folder* f = mc_store_find(s, folder);
    if (f && f->holds_folders) return false;
    s.staged = folder;
    return true;
}

void mc_store_drop_staged(mc_store& s) {
    if (s.staged.empty()) return;
    const std::string name = s.staged;
    s.staged.clear();
    auto it = std::find_if(s.folders.begin(), s.folders.end(),
                           [&](const mc_store_folder& f) { return f.name == name; });
    std::vector<host_card_entry> entries;
    host_card_list(s.dir, entries);
    const host_card_entry* on_host = nullptr;
    for (const host_card_entry& e : entries)
        if (e.name == name && e.is_dir) on_host = &e;
    if (!on_host) {
        if (it != s.folders.end()) s.folders.erase(it);
        return;
    }
    mc_store_folder again = load_folder(s, name, on_host->mtime);
    if (it != s.folders.end()) {
        again.order = it->order;
        *it = std::move(again);
    } else {
        again.order = s.next_order++;
        s.folders.push_back(std::move(again));
    }
}

bool mc_store_commit_begin(mc_store& s, const std::string& name, mc_store_commit_job* job) {
    const mc_store_folder* f = mc_store_find(s, name);
    if (!f || s.staged != name) return false;
    job->card_dir = s.dir;
    job->folder = *f;
    return true;
}

int mc_store_commit_run(const mc_store_commit_job& job, std::string* why) {
    const mc_store_folder& f = job.folder;
    const std::string& name = f.name;
    const std::string stage_root = job.card_dir + "/" + STAGE;
    const std::string staged = stage_root + "/" + name;
    const std::string live = job.card_dir + "/" + name;
    const std::string journal = job.card_dir + "/" + JOURNAL;
    std::string at = stage_root; // where the step that failed worked
    int err = host_card_mkdir(stage_root);
    if (!err) err = host_card_remove_tree(staged);
    if (!err) {
        at = staged;
        err = host_card_mkdir(staged);
    }
    for (size_t i = 0; !err && i < f.files.size(); ++i) {
        const mc_store_file& file = f.files[i];
        at = staged + "/" + file.name;
        // Bytes the host already holds are linked, not written again.
        if (file.on_host && f.on_host && host_card_link(live + "/" + file.name, at) == 0) continue;
        err = host_card_write_new(at, file.data.data(), file.data.size());
    }
    if (!err) {
        const std::vector<u8> meta = bytes_of(meta_text(f));
        at = staged + "/" + FOLDER_META;
        err = host_card_write_new(at, meta.data(), meta.size());
    }
    for (size_t i = 0; !err && i < f.foreign.size(); ++i) {
        at = staged + "/" + f.foreign[i];
        err = host_card_link(live + "/" + f.foreign[i], at);
    }
    if (!err) {
        at = staged;
        err = host_card_sync_dir(staged);
    }
    // Until the card's own folder changes, a failure leaves it as it was.
    bool untouched = true;
    bool journalled = false;
    if (!err) {
        at = live;
        if (!f.on_host) {
            err = host_card_rename(staged, live, true);
            untouched = err != 0;
        } else if ((err = host_card_check_dir(live)) == 0) {
            // (A folder the card shows that is no longer a plain folder, say
            // a symbolic link put in its place, is not swapped away.)
            err = host_card_exchange(staged, live);
            untouched = err != 0;
            if (err == EINVAL || err == ENOSYS) {
                // No swap on this file system: a journal names the finished
                // folder, so that a start after a kill puts it in place.
                const std::vector<u8> j = bytes_of(name + "\n");
                journalled = true;
                at = journal;
                err = host_card_write_new(journal, j.data(), j.size());
                if (!err) err = host_card_sync_dir(job.card_dir);
                if (!err) {
                    at = live;
                    err = host_card_rename(live, staged + ".old", false);
                }
                if (!err) {
                    err = host_card_rename(staged, live, false);
                    // The old folder goes back where it was; failing that,
                    // the next start finishes the swap from the journal.
                    if (err && host_card_rename(staged + ".old", live, false) != 0)
                        untouched = false;
                    if (!err) untouched = false;
                }
                if (!err) err = host_card_sync_dir(job.card_dir);
                if (!err) err = host_card_remove_tree(journal);
            }
        }
    }
    if (!err) {
        at = job.card_dir;
        err = host_card_sync_dir(job.card_dir);
    }
    if (!err) {
        // What is left beside the card is the old folder: it may go at leisure.
        host_card_remove_tree(stage_root);
        return 0;
    }
    // A save that failed before the card's folder changed takes what it
    // made beside the card with it (on a full disk that copy would keep the
    // disk full until the next start); the journal goes first, so that no
    // start can roll a half-removed copy forward.
    if (untouched && (!journalled || host_card_remove_tree(journal) == 0))
        host_card_remove_tree(stage_root);
    if (why) {
        const std::string in_the_way = mc_store_in_the_way(at, err);
        *why = !in_the_way.empty() ? in_the_way : std::strerror(err);
    }
    return err;
}

void mc_store_commit_end(mc_store& s, const mc_store_commit_job& job, int err) {
    if (err) {
        mc_store_drop_staged(s);
        return;
    }
    mc_store_folder* f = mc_store_find(s, job.folder.name);
    if (f) {
        f->on_host = true;
        for (mc_store_file& file : f->files)
            file.on_host = true;
    }
    if (s.staged == job.folder.name) s.staged.clear();
}

int mc_store_commit(mc_store& s, const std::string& name, std::string* why) {
    mc_store_commit_job job;
    if (!mc_store_commit_begin(s, name, &job)) return 0;
    const int err = mc_store_commit_run(job, why);
    mc_store_commit_end(s, job, err);
    return err;
}

int mc_store_delete_folder(mc_store& s, const std::string& name) {
    auto it = std::find_if(s.folders.begin(), s.folders.end(),
                           [&](const mc_store_folder& f) { return f.name == name; });
    if (it == s.folders.end()) return ENOENT;
    if (it->holds_folders || !it->foreign.empty()) return EACCES;
    if (it->on_host) {
        const std::string trash = path_of(s, TRASH);
        int err = host_card_mkdir(trash);
        if (!err) err = host_card_remove_tree(trash + "/" + name);
        if (!err) err = host_card_rename(path_of(s, name), trash + "/" + name, false);
        if (!err) err = host_card_sync_dir(s.dir);
        if (err) {
            mc_store_drop_staged(s);
            return err;
        }
        host_card_remove_tree(trash);
    }
    if (s.staged == name) s.staged.clear();
    s.folders.erase(it);
    return 0;
}

int mc_store_format(mc_store& s) {
    mc_store_drop_staged(s);
    while (!s.folders.empty()) {
        const std::string name = s.folders.back().name;
        if (s.folders.back().holds_folders || !s.folders.back().foreign.empty()) {
            // Not ours to remove whole: the card stops showing it only when
            // the host folder goes.
            return EACCES;
        }
        if (int e = mc_store_delete_folder(s, name)) return e;
    }
    s.formatted = true;
    return write_marker(s);
}

int mc_store_unformat(mc_store& s) {
    mc_store_drop_staged(s);
    s.formatted = false;
    return write_marker(s);
}

std::string mc_store_hidden_why(const mc_store& s, const std::string& folder,
                                const std::string& name) {
    const mc_store_folder* f = nullptr;
    for (const mc_store_folder& each : s.folders)
        if (each.name == folder) f = &each;
    if (!f || std::find(f->foreign.begin(), f->foreign.end(), name) == f->foreign.end())
        return std::string();
    const std::string path = path_of(s, folder) + "/" + name;
    std::vector<host_card_entry> entries;
    host_card_list(path_of(s, folder), entries);
    for (const host_card_entry& e : entries) {
        if (e.name != name) continue;
        if (!e.is_file) return path + " is " + host_card_what(path) + ", not a plain file";
        if (e.size > u64(s.capacity) * 1024)
            return path + " is " + std::to_string(e.size) + " bytes, more than the card holds";
        std::vector<u8> bytes;
        if (int err = host_card_read(path, bytes))
            return "cannot read " + path + ": " + std::strerror(err);
        return path + " could not be read when the card was put in";
    }
    return std::string();
}

std::string mc_store_why_fixed(const mc_store& s, const std::string& folder) {
    std::vector<host_card_entry> entries;
    host_card_list(path_of(s, folder), entries);
    std::sort(entries.begin(), entries.end(),
              [](const host_card_entry& a, const host_card_entry& b) { return a.name < b.name; });
    for (const host_card_entry& e : entries)
        if (e.is_dir)
            return path_of(s, folder) + "/" + e.name + " is a folder, which a card cannot hold";
    return std::string();
}
