#include "platform/memcard/mc_store.h"

#include "platform/host/host_card_files.h"
#include "platform/memcard/mc_hidden.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

constexpr const char* MARKER = ".kovir-card";
constexpr const char* MARKER_TMP = ".kovir-card.tmp";
constexpr const char* STAGE = MC_HIDDEN_STAGE;
constexpr const char* TRASH = MC_HIDDEN_TRASH;
constexpr const char* JOURNAL = ".kovir-journal";
constexpr const char* FOLDER_META = ".kovir-dir";
// Where what the game will not remove from its own leftovers (another
// program's files, a file the host will not remove) is moved, each under a
// name of its own: the game never reads or writes there, so nothing kept
// stands in the way of a later save.
constexpr const char* KEPT = MC_HIDDEN_KEPT;
// The largest the store's own files can be: the marker and the journal are
// a few short lines; a folder record has a head line and a line for each file
// (times and a name of at most 31 bytes), and the records of a card cannot
// be longer than those of the fullest card the store can write (every
// cluster a folder of its own, or one folder of all the files the card's
// clusters hold). Anything larger was not written by the store and is never
// read whole.
constexpr u64 SMALL_FILE_MAX = 4096;
constexpr u64 RECORD_HEAD_MAX = 80;
constexpr u64 RECORD_LINE_MAX = 72;

u64 record_max(u32 capacity) {
    return RECORD_HEAD_MAX + 2 * u64(capacity) * RECORD_LINE_MAX;
}

u64 records_max(u32 capacity) {
    return u64(capacity) * RECORD_HEAD_MAX + 2 * u64(capacity) * RECORD_LINE_MAX;
}

// The largest file the card can hold.
u64 card_bytes(const mc_store& s) {
    return u64(s.capacity) * 1024;
}

std::string path_of(const mc_store& s, const std::string& name) {
    return s.dir + "/" + name;
}

// A folder's entries as the host has them, by name; err (when given) gets
// why the host would not list them.
std::vector<host_card_entry> listed_by_name(const std::string& dir, int* err = nullptr) {
    std::vector<host_card_entry> entries;
    const int e = host_card_list(dir, entries);
    if (err) *err = e;
    std::sort(entries.begin(), entries.end(),
              [](const host_card_entry& a, const host_card_entry& b) { return a.name < b.name; });
    return entries;
}

bool holds_file(const mc_store_folder& f, const std::string& name) {
    return std::any_of(f.files.begin(), f.files.end(),
                       [&](const mc_store_file& x) { return x.name == name; });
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

// Why a card file could not be read, for the user: what is in its place,
// its size when it is larger than the card allows it, or the host's reason.
std::string read_trouble(const std::string& path, int e, u64 size, u64 limit) {
    const std::string in_the_way = mc_store_in_the_way(path, e);
    if (!in_the_way.empty()) return in_the_way;
    if (e == HOST_CARD_TOO_LARGE)
        return path + " is " + std::to_string(size) + " bytes, larger than the " +
               std::to_string(limit) + " bytes the card allows it";
    return "cannot read " + path + ": " + std::strerror(e);
}

// 0 when the marker is read; ENOENT when there is none, EILSEQ when it does
// not read as one, else the host's errno (HOST_CARD_NOT_PLAIN and
// HOST_CARD_TOO_LARGE among them, its size then in *size).
// *wrong says what keeps a marker that is there from reading as one.
int read_marker(mc_store& s, u64* size, std::string* wrong) {
    std::vector<u8> b;
    if (int e = host_card_read(path_of(s, MARKER), b, SMALL_FILE_MAX, size)) return e;
    const std::vector<std::string> lines = split_lines(b);
    if (lines.empty() || lines[0] != "kovir-card") {
        const bool text = std::all_of(b.begin(), b.end(), [](u8 c) {
            return c == '\n' || c == '\r' || c == '\t' || (c >= 0x20 && c < 0x7f);
        });
        if (b.empty())
            *wrong = "it is empty";
        else if (!text)
            *wrong = "it holds bytes that are not text";
        else if (std::find(b.begin(), b.end(), '\r') != b.end())
            *wrong = "its lines end in CR LF, and a card's marker has lines ending in LF";
        else
            *wrong = "its first line is not \"kovir-card\"";
        return EILSEQ;
    }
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

// What keeps a name off the card, for messages.
std::string name_trouble(const std::string& name) {
    if (name.size() > 31) return "its name is longer than 31 bytes";
    if (name[0] == '.') return "its name starts with '.'";
    return "its name holds a byte outside printable ASCII, or '/', '\\', '*' or '?'";
}

// The recorded order and times of a folder's files.
struct recorded {
    std::string name;
    mc_time created, modified;
};

// Reads a folder record's lines into f (order and times) and *order; false
// when the bytes do not begin as a record.
bool parse_record(const std::vector<u8>& meta, mc_store_folder* f, std::vector<recorded>* order) {
    const std::vector<std::string> lines = split_lines(meta);
    for (const std::string& line : lines) {
        char a[17] = {}, b[17] = {};
        unsigned long long n = 0;
        int used = 0;
        if (std::sscanf(line.c_str(), "folder %llu %16s %16s", &n, a, b) == 3) {
            mc_time c{}, m{};
            if (parse_time(a, &c) && parse_time(b, &m)) {
                f->order = n;
                f->created = c;
                f->modified = m;
            }
        } else if (std::sscanf(line.c_str(), "file %16s %16s %n", a, b, &used) == 2 && used > 0) {
            recorded r{line.substr(size_t(used)), {}, {}};
            if (parse_time(a, &r.created) && parse_time(b, &r.modified)) order->push_back(r);
        }
    }
    return !lines.empty() && lines[0] == "kovir-dir 1";
}

// Why the card does not show a save folder's host entry, from its listing
// alone ("" when nothing there keeps it off): what it is, its name, its size.
std::string listed_trouble(const mc_store& s, const std::string& path, const host_card_entry& e) {
    if (e.is_dir) return path + " is a folder, and a save folder on the card holds files only";
    if (!e.is_file) return path + " is " + host_card_what(path) + ", not a plain file";
    if (!mc_store_name_ok(e.name))
        return path + " is a file the card cannot hold (" + name_trouble(e.name) + ")";
    if (e.size > card_bytes(s))
        return read_trouble(path, HOST_CARD_TOO_LARGE, e.size, card_bytes(s));
    return std::string();
}

bool listed_in(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Why an entry that came into a save folder after the store read it is not
// on the card.
std::string added_why(const mc_store& s, const std::string& path, const host_card_entry& e) {
    const std::string why = listed_trouble(s, path, e);
    return (why.empty() ? path + " came into the save folder after the card was read"
                        : why + "; it came into the save folder after the card was read") +
           ", and the card does not show it";
}

// Reads one save folder as the host has it. A folder record that cannot be
// read is passed over (the files go by name) and why left in *record_trouble.
// Entries the card does not show are kept along as foreign, the first
// reason in foreign_why; those with names the card could hold are told in
// *notes, since the user may take them for the game's own. known (when
// given): the entries the store knew there; any other is another program's
// and is kept along as foreign too. at: the host folder it is read from
// when that is not its place in the card folder (s.read_from).
mc_store_folder load_folder(const mc_store& s, const std::string& name, s64 mtime,
                            std::string* record_trouble = nullptr,
                            std::vector<std::string>* notes = nullptr,
                            const std::vector<std::string>* known = nullptr,
                            const std::string& at = std::string()) {
    mc_store_folder f{};
    f.name = name;
    f.created = f.modified = host_time(mtime);
    f.on_host = true;
    const std::string dir = at.empty() ? path_of(s, name) : at;
    const std::vector<host_card_entry> entries = listed_by_name(dir);

    std::vector<recorded> order;
    std::vector<u8> meta;
    u64 size = 0;
    const std::string record = dir + "/" + FOLDER_META;
    const int read = host_card_read(record, meta, record_max(s.capacity), &size);
    if (read != 0 && read != ENOENT && record_trouble)
        *record_trouble = read_trouble(record, read, size, record_max(s.capacity));
    if (read == 0) parse_record(meta, &f, &order);

    std::vector<mc_store_file> files;
    for (const host_card_entry& e : entries) {
        if (e.name == FOLDER_META) continue;
        f.host_names.push_back(e.name);
        const std::string path = dir + "/" + e.name;
        mc_store_file file{};
        std::string why;
        if (known && !listed_in(*known, e.name)) why = added_why(s, path, e);
        if (why.empty()) why = listed_trouble(s, path, e);
        if (why.empty())
            if (int r = host_card_read(path, file.data, card_bytes(s), &size))
                why = read_trouble(path, r, size, card_bytes(s));
        if (!why.empty()) {
            // A sub-folder keeps the whole folder from changing: it is the
            // reason to give first.
            if (e.is_dir && !f.holds_folders) f.foreign_why = why;
            if (f.foreign_why.empty()) f.foreign_why = why;
            if (e.is_dir)
                f.holds_folders = true;
            else
                f.foreign.push_back(e.name);
            if (notes && mc_store_name_ok(e.name))
                notes->push_back(why + "; the card does not show it");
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

// What a save folder on the host takes of the card, from its listing alone
// (nothing is read): its entries and the files the card would show. Its
// record's size is added to *record_bytes; a record that is not a plain file
// or is larger than any the store writes is told in *trouble.
u64 folder_clusters_on_host(const mc_store& s, const std::string& dir, u64* record_bytes,
                            std::string* trouble) {
    std::vector<host_card_entry> inside;
    host_card_list(dir, inside);
    u64 files = 0, clusters = 0;
    for (const host_card_entry& i : inside) {
        if (i.name == FOLDER_META) {
            const std::string record = dir + "/" + FOLDER_META;
            if (!i.is_file && trouble->empty())
                *trouble = mc_store_in_the_way(record, HOST_CARD_NOT_PLAIN);
            else if (i.size > record_max(s.capacity) && trouble->empty())
                *trouble =
                    read_trouble(record, HOST_CARD_TOO_LARGE, i.size, record_max(s.capacity));
            *record_bytes += i.size;
        } else if (i.is_file && mc_store_name_ok(i.name) && i.size <= card_bytes(s)) {
            ++files;
            clusters += mc_store_file_clusters(size_t(i.size));
        }
    }
    return clusters + mc_store_folder_clusters(size_t(files));
}

// Which save folders the card shows, from the listings alone (nothing is
// read): the store's saves (folders with a record) first, then the others,
// each by name, as long as they fit what the card holds. A folder whose
// record is not a plain file or is larger than any the store writes, or
// that does not fit beside those before it, is not shown and never changed
// (why in hidden), so that one bad folder or a big one of the user's never
// hides the saves that are fine. skip: a folder left out of the count.
struct card_plan {
    std::vector<std::string> shown;
    std::vector<std::string> hidden;       // why each folder not shown is not
    std::vector<std::string> hidden_names; // and its name
    u64 used = 0, records = 0;
};

card_plan plan_card(const mc_store& s, const std::string& skip = std::string()) {
    struct candidate {
        std::string name;
        u64 clusters, record;
        std::string trouble;
    };
    std::vector<candidate> found;
    for (const host_card_entry& e : listed_by_name(s.dir)) {
        if (!e.is_dir || !mc_store_name_ok(e.name) || e.name == skip) continue;
        candidate c{e.name, 0, 0, {}};
        c.clusters = folder_clusters_on_host(s, path_of(s, e.name), &c.record, &c.trouble);
        found.push_back(c);
    }
    std::stable_partition(found.begin(), found.end(),
                          [](const candidate& c) { return c.record > 0; });
    card_plan plan;
    for (const candidate& c : found) {
        const std::string path = path_of(s, c.name);
        std::string why = c.trouble;
        if (why.empty() && plan.used + c.clusters > s.capacity)
            why = path + " takes " + std::to_string(c.clusters) +
                  " KB, more than the card has beside its other saves";
        if (why.empty() && plan.records + c.record > records_max(s.capacity))
            why = path + "/" + FOLDER_META + " is " + std::to_string(c.record) +
                  " bytes, more than the card's records can take beside the others";
        if (!why.empty()) {
            plan.hidden.push_back(why + "; the card does not show " + path +
                                  ", and nothing in it is changed");
            plan.hidden_names.push_back(c.name);
            continue;
        }
        plan.used += c.clusters;
        plan.records += c.record;
        plan.shown.push_back(c.name);
    }
    return plan;
}

// The host's entry at path, as its folder lists it; false when there is none.
bool entry_of(const std::string& path, host_card_entry* out) {
    const size_t cut = path.rfind('/');
    if (cut == std::string::npos) return false;
    for (const host_card_entry& e : listed_by_name(path.substr(0, cut)))
        if (e.name == path.substr(cut + 1)) {
            *out = e;
            return true;
        }
    return false;
}

// Reads the card: the folders the plan shows (one whose record cannot be
// read is not shown either), what is not shown named in the notes.
void load_card(mc_store& s) {
    s.folders.clear();
    s.staged.clear();
    const std::vector<host_card_entry> entries = listed_by_name(s.dir);
    const card_plan plan = plan_card(s);
    // (Hundreds of folders of the user's are told in a few lines.)
    constexpr size_t TOLD = 10;
    for (size_t i = 0; i < plan.hidden.size() && i < TOLD; ++i)
        s.notes.push_back(plan.hidden[i]);
    if (plan.hidden.size() > TOLD)
        s.notes.push_back(std::to_string(plan.hidden.size() - TOLD) + " more folders in " + s.dir +
                          " are not shown for the same reasons; nothing in them is changed");
    for (const host_card_entry& e : entries) {
        if (!mc_store_name_ok(e.name)) continue;
        const std::string path = path_of(s, e.name);
        if (!e.is_dir) {
            // (A save folder another program put a symbolic link in place
            // of, say: the user looks for the save there.)
            s.notes.push_back(path + " is " + host_card_what(path) +
                              ", not a save folder; the card does not show it");
            continue;
        }
        if (!listed_in(plan.shown, e.name)) continue;
        std::string record;
        mc_store_folder f = load_folder(s, e.name, e.mtime, &record, &s.notes);
        if (!record.empty()) {
            s.notes.push_back(record + "; the card does not show " + path +
                              ", and nothing in it is changed");
            continue;
        }
        s.folders.push_back(std::move(f));
    }
    // A save read from where a killed save left it (the card folder is
    // frozen): the start found it whole, and that it fits.
    for (const auto& [name, from] : s.read_from) {
        host_card_entry e{};
        if (mc_store_find(s, name) || !entry_of(from, &e) || !e.is_dir) continue;
        s.folders.push_back(load_folder(s, name, e.mtime, nullptr, &s.notes, nullptr, from));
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
}

// Why a folder may take the place of the save NAME ("" when it may): only
// what a finished commit leaves is put there, a plain folder whose record
// reads and names files that are all there, plain, readable and of sizes the
// card holds, with the card still fitting when every file the folder holds
// is counted. Anything else was not left by a killed save. What the folder
// takes is counted from its listing before anything is read, so nothing
// larger than the card is read whole.
std::string whole_save_trouble(const mc_store& s, const std::string& dir, const std::string& name) {
    if (host_card_check_dir(dir) != 0)
        return dir + " is " + host_card_what(dir) + ", not a save folder";
    // (The store changes no save folder holding a folder of its own, so none
    // it moves holds one.)
    const std::vector<host_card_entry> inside = listed_by_name(dir);
    for (const host_card_entry& e : inside)
        if (e.is_dir)
            return dir + "/" + e.name + " is a folder, which no save folder of the card holds";
    // The card with this folder in NAME's place.
    u64 records = 0;
    std::string trouble;
    const u64 clusters = folder_clusters_on_host(s, dir, &records, &trouble);
    if (!trouble.empty()) return trouble;
    // The others as the card would show them.
    const card_plan plan = plan_card(s, name);
    const u64 others = plan.used;
    records += plan.records;
    if (others + clusters > s.capacity)
        return dir + " takes " + std::to_string(clusters) +
               " KB, more than the card has beside its other saves";
    if (records > records_max(s.capacity))
        return dir + " with the other saves' records adds up to " + std::to_string(records) +
               " bytes of records, more than the " + std::to_string(records_max(s.capacity)) +
               " a card's records can take";
    const std::string record = dir + "/" + FOLDER_META;
    std::vector<u8> meta;
    u64 size = 0;
    if (int e = host_card_read(record, meta, record_max(s.capacity), &size))
        return e == ENOENT ? dir + " holds no folder record, so it is no whole save"
                           : read_trouble(record, e, size, record_max(s.capacity));
    mc_store_folder f{};
    std::vector<recorded> order;
    if (!parse_record(meta, &f, &order)) return record + " does not read as a folder record";
    std::vector<u8> bytes;
    for (const recorded& r : order) {
        const std::string path = dir + "/" + r.name;
        if (!mc_store_name_ok(r.name))
            return record + " names a file the card cannot hold (" + name_trouble(r.name) + ")";
        if (int e = host_card_read(path, bytes, card_bytes(s), &size))
            return e == ENOENT ? path + ", which its record names, is missing"
                               : read_trouble(path, e, size, card_bytes(s));
    }
    return std::string();
}

// Why the folder a journal names may not take the live folder's place ("" when
// it may): it lies in a plain staging folder and is a whole save.
std::string staged_trouble(const mc_store& s, const std::string& name) {
    const std::string stage = path_of(s, STAGE);
    if (host_card_check_dir(stage) != 0)
        return stage + " is " + host_card_what(stage) + ", not a plain folder";
    return whole_save_trouble(s, stage + "/" + name, name);
}

// The host would not remove a leftover of the store's own: it stays where it
// is, outside what the card shows, and the user hears which path and why.
void leftover_kept(mc_store& s, const std::string& path, const std::string& where, int e) {
    // (A path hundreds of folders deep is named by the leftover it is in.)
    const std::string at =
        where.size() > 240 || where.empty() ? path + " (a path inside it)" : where;
    s.notes.push_back("cannot remove " + at + ": " + std::strerror(e) + "; " + path +
                      " is left where it is, and the card is used without it");
}

// Moves what stands at path (what the game will not remove from a leftover
// of its own) into the card folder's KEPT folder, under base or, when that
// is taken, base.1, base.2, ...: nothing is ever moved over something kept
// before. What stands at KEPT that is no folder the game can move into (a
// link, a file, a folder it may not write) is never followed or written
// into: the next kept folder (KEPT.1, ...) takes it. 0 with *to where it
// went, or the first kept folder's errno (with *to the path it could not
// move to, and *refused, when given, what every kept folder tried answered:
// "into D/.kovir-kept: why[, nor into ...]").
int move_aside(const std::string& card_dir, const std::string& path, const std::string& base,
               std::string* to, std::string* refused = nullptr) {
    int first = 0;
    std::string first_to;
    std::vector<std::pair<int, int>> tried; // (kept folder, errno)
    for (int k = 0; k < MC_HIDDEN_KEPT_PLACES; ++k) {
        const std::string kept = card_dir + "/" + mc_hidden_kept_name(k);
        const bool made = !host_card_exists(kept);
        *to = kept;
        int e = host_card_mkdir(kept);
        for (int n = 0; !e && n < 1000; ++n) {
            *to = kept + "/" + base + (n ? "." + std::to_string(n) : std::string());
            e = host_card_rename(path, *to, true);
            if (e == EEXIST || e == ENOTEMPTY) {
                e = n == 999 ? EEXIST : 0;
                continue;
            }
            if (e) break;
            host_card_sync_dir(kept);
            host_card_sync_dir(card_dir);
            return 0;
        }
        if (made) host_card_remove_dir(kept);
        if (!first) {
            first = e;
            first_to = *to;
        }
        tried.emplace_back(k, e);
        if (!host_card_exists(path)) break; // (gone meanwhile: nothing to keep)
    }
    *to = first_to;
    if (refused && !tried.empty()) {
        // The first kept folder's answer, then the further ones': once when
        // they all answered alike, else each with its own.
        const auto name = [&](size_t i) { return mc_hidden_kept_name(tried[i].first); };
        *refused = "into " + card_dir + "/" + name(0) + ": " + std::strerror(tried[0].second);
        bool alike = true;
        for (size_t i = 2; i < tried.size(); ++i)
            alike &= tried[i].second == tried[1].second;
        if (tried.size() > 1 && alike) {
            *refused += ", nor into " + card_dir + "/" + name(1) +
                        (tried.size() > 2 ? " to " + name(tried.size() - 1) : std::string()) +
                        ": " + std::strerror(tried[1].second);
        } else {
            for (size_t i = 1; i < tried.size(); ++i)
                *refused += (i == 1 ? ", nor into " : ", ") + card_dir + "/" + name(i) + ": " +
                            std::strerror(tried[i].second);
        }
    }
    return first;
}

// The name a leftover path ends in.
std::string base_of(const std::string& path) {
    const size_t cut = path.rfind('/');
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// Whether what stands at the marker being written is the game's: a plain
// file holding the marker the game writes ("kovir-card", "formatted 0" or
// "1", "clusters N" for a size the card may have, each line ending in LF),
// whole or cut short. Anything more, even after the marker's lines, is
// another program's or the user's.
bool marker_tmp_ours(const std::string& tmp) {
    std::vector<u8> bytes;
    if (host_card_read(tmp, bytes, SMALL_FILE_MAX) != 0) return false;
    const std::string text(bytes.begin(), bytes.end());
    for (const char* state : {"0", "1"}) {
        const std::string head = std::string("kovir-card\nformatted ") + state + "\nclusters ";
        if (text.size() <= head.size()) {
            if (head.compare(0, text.size(), text) == 0) return true;
            continue;
        }
        if (text.compare(0, head.size(), head) != 0) continue;
        // The size, as far as the file says it.
        const std::string rest = text.substr(head.size());
        const size_t end = rest.find('\n');
        const std::string n = rest.substr(0, end);
        if (n.empty() || n.size() > 4 || n[0] == '0' ||
            !std::all_of(n.begin(), n.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
            std::stoul(n) > MC_STORE_CLUSTERS)
            return false;
        return end == std::string::npos || end + 1 == rest.size();
    }
    return false;
}

// Whether a journal's lines are the game's: the name of a save folder, or of
// its staged copy, that is there; or nothing, cut short before its name.
bool journal_ours(const std::string& card_dir, const std::vector<std::string>& lines) {
    if (lines.size() > 1) return false;
    if (lines.empty()) return true;
    const std::string& name = lines[0];
    return mc_store_name_ok(name) && (host_card_exists(card_dir + "/" + STAGE + "/" + name) ||
                                      host_card_exists(card_dir + "/" + name));
}

// The file names the folder record in dir gives, when there is one that
// reads (false: none, or none that reads).
bool recorded_names(const std::string& dir, u64 max, std::vector<std::string>* names) {
    std::vector<u8> meta;
    if (host_card_read(dir + "/" + FOLDER_META, meta, max) != 0) return false;
    mc_store_folder f{};
    std::vector<recorded> order;
    if (!parse_record(meta, &f, &order)) return false;
    for (const recorded& r : order)
        names->push_back(r.name);
    return true;
}

// What of a folder the store is about to remove is its own: the folder
// record, the plain files named here, and a plain file that is the very file
// the twin folder holds under that name (linked along into the save that
// took this folder's place).
struct own_names {
    std::vector<std::string> names;
    std::string twin;
};

// What removing a folder by name left.
struct removal {
    int err = 0; // the host would not remove where
    std::string where;
    bool unread = false;            // the host would not even list the folder (err, where)
    std::vector<std::string> kept;  // another program's, left there (the folder with them)
    std::vector<std::string> moved; // another program's, moved into the folder given
};

// Removes a folder the store moved out of the card's way by name: what is its
// own goes; anything else another program put there, even in the moment
// between the last look and the removal, stays, and the folder with it.
// into (when not ""): the folder such entries go to (the save that took this
// folder's place), where the user finds them.
removal remove_own(const std::string& dir, const own_names& own, const std::string& into) {
    removal r;
    for (int look = 0; look < 2; ++look) {
        int listed = 0;
        const std::vector<host_card_entry> entries = listed_by_name(dir, &listed);
        // A folder the host will not list (another user's, say) holds what
        // the game cannot see, let alone show it wrote: nothing of it goes,
        // and it is told as what it is, not taken for an empty folder.
        if (listed == EACCES || listed == EPERM) {
            r.err = listed;
            r.where = dir;
            r.unread = true;
            return r;
        }
        std::vector<host_card_entry> twins;
        if (!own.twin.empty()) twins = listed_by_name(own.twin);
        // The record goes last: a removal cut short leaves it naming what
        // is left of the folder, so that the next start still knows it.
        bool record = false;
        for (const host_card_entry& e : entries) {
            const std::string path = dir + "/" + e.name;
            if (e.is_file && e.name == FOLDER_META) {
                record = true;
                continue;
            }
            bool mine = e.is_file && listed_in(own.names, e.name);
            // (A symbolic link the card does not show is linked along as the
            // link itself, the same file in both folders.)
            for (const host_card_entry& t : twins)
                mine |=
                    !e.is_dir && !t.is_dir && t.name == e.name && t.dev == e.dev && t.ino == e.ino;
            if (mine) {
                std::string where;
                const int err = host_card_remove_tree(path, &where);
                if (err && !r.err) {
                    r.err = err;
                    r.where = where;
                }
                continue;
            }
            if (!into.empty() && host_card_rename(path, into + "/" + e.name, true) == 0) {
                r.moved.push_back(e.name);
                continue;
            }
            r.kept.push_back(e.name);
        }
        if (record && !r.err) {
            std::string where;
            if (const int err = host_card_remove_tree(dir + "/" + FOLDER_META, &where)) {
                r.err = err;
                r.where = where;
            }
        }
        if (r.err || !r.kept.empty()) return r;
        const int err = host_card_remove_dir(dir);
        if (err != ENOTEMPTY && err != EEXIST) {
            if (err) {
                r.err = err;
                r.where = dir;
            }
            return r;
        }
        // Something came in after the look: the second look finds it.
    }
    for (const host_card_entry& e : listed_by_name(dir))
        r.kept.push_back(e.name);
    return r;
}

// "D/A", or "D/A and 3 more": what another program put in a folder.
std::string named_entries(const std::string& dir, const std::vector<std::string>& names) {
    std::string text = dir + "/" + names[0];
    if (names.size() > 1) text += " and " + std::to_string(names.size() - 1) + " more";
    return text;
}

const char* is_are(const std::vector<std::string>& names) {
    return names.size() == 1 ? " is" : " are";
}

// What the game will not remove from a leftover of its own in the staging
// folder (where the next save of that name is made) is moved out of its way
// whole, into KEPT, and the user hears where; the first line (what stayed
// and why) is said with it. Failing that, it stays where it is, named: a
// later save moves the staging folder aside then.
// stuck (when given): where a move that failed is told instead, for the
// caller to move what holds it.
void aside_or_left(mc_store& s, const std::string& path, const std::string& first,
                   std::vector<std::string>* stuck = nullptr) {
    std::string to, refused;
    const int e = move_aside(s.dir, path, base_of(path), &to, &refused);
    if (!e) {
        s.notes.push_back(first + "; " + path + " is kept as " + to +
                          ", where the game does not look");
        return;
    }
    const std::string failed = first + "; cannot move " + path + " " + refused;
    if (stuck)
        stuck->push_back(failed);
    else
        s.notes.push_back(failed + "; it is left where it is, and the card is used without it");
}

// What of a leftover folder of the store's own (place: which it is, by the
// hidden places' table) the store removes, and the save folder it was made
// for.
own_names owned_by(const mc_store& s, const std::string& dir, const mc_hidden_place& place,
                   const std::string& save) {
    own_names own;
    // (A copy a save writes has its record first; the save's former folder
    // the swap puts there has its own, and may still hold a user's file the
    // host would not link into the new save: only what is named goes.)
    recorded_names(dir, record_max(MC_STORE_CLUSTERS), &own.names);
    if (place.twins && !save.empty()) own.twin = path_of(s, save);
    return own;
}

// A leftover of the store's own (a folder in ".kovir-stage" or ".kovir-trash")
// goes by name: what the game cannot show it wrote there, and what the host
// will not remove, stays, moved aside whole (KEPT) and named, so that no
// later start or save finds it again. false when something of it stays
// where it is.
bool tidy_folder(mc_store& s, const std::string& dir, const mc_hidden_place& place,
                 const std::string& save, std::vector<std::string>* stuck) {
    const removal r = remove_own(dir, owned_by(s, dir, place, save), std::string());
    if (!r.err && r.kept.empty()) return true;
    std::string first;
    if (r.unread) {
        first = "cannot read " + dir + ": " + std::strerror(r.err);
    } else if (r.err) {
        const std::string at =
            r.where.size() > 240 || r.where.empty() ? dir + " (a path inside it)" : r.where;
        first = "cannot remove " + at + ": " + std::strerror(r.err);
    } else {
        first = named_entries(dir, r.kept) + is_are(r.kept) + " not the game's";
    }
    aside_or_left(s, dir, first, stuck);
    return !host_card_exists(dir);
}

// Whether a hidden folder of the store's holds only what the store removes
// by the table (nothing is changed).
bool only_own(const mc_store& s, const std::string& root) {
    for (const host_card_entry& e : listed_by_name(path_of(s, root))) {
        std::string save;
        const mc_hidden_place& place = mc_hidden_place_of(root, e.name, e.is_dir, &save);
        if (place.owns == MC_HIDDEN_OWNS_NOTHING) return false;
        const std::string dir = path_of(s, root) + "/" + e.name;
        const own_names own = owned_by(s, dir, place, save);
        int listed = 0;
        const std::vector<host_card_entry> inside = listed_by_name(dir, &listed);
        if (listed) return false; // (what the host will not list is not known to be ours)
        for (const host_card_entry& i : inside)
            if (!i.is_file || (i.name != FOLDER_META && !listed_in(own.names, i.name)))
                return false;
    }
    return true;
}

// The store's leftovers at start: the folders in ".kovir-stage" and
// ".kovir-trash" go by name, the marker being written goes; anything else
// there is not the game's and is moved aside (KEPT), named once, out of
// the way of a later save or delete.
void tidy_leftovers(mc_store& s, const std::string& held) {
    for (const char* leftover : {STAGE, TRASH}) {
        const std::string root = path_of(s, leftover);
        if (!host_card_exists(root)) continue;
        if (host_card_check_dir(root) != 0) {
            aside_or_left(s, root,
                          root + " is " + host_card_what(root) + ", which the game did not make");
            continue;
        }
        int listed = 0;
        const std::vector<host_card_entry> entries = listed_by_name(root, &listed);
        if (listed) {
            // (Another user's, say: what it holds is never taken for nothing.)
            aside_or_left(s, root, "cannot read " + root + ": " + std::strerror(listed));
            continue;
        }
        bool whole = true;
        std::vector<std::string> stuck; // what would not move out of it
        for (const host_card_entry& e : entries) {
            const std::string path = root + "/" + e.name;
            if (path == held) {
                whole = false; // (named with its journal)
                continue;
            }
            std::string save;
            const mc_hidden_place& place = mc_hidden_place_of(leftover, e.name, e.is_dir, &save);
            if (place.owns == MC_HIDDEN_OWNS_NOTHING) {
                aside_or_left(
                    s, path, path + " is " + host_card_what(path) + ", which the game did not make",
                    &stuck);
                whole &= !host_card_exists(path);
                continue;
            }
            whole &= tidy_folder(s, path, place, save, &stuck);
        }
        if (!stuck.empty() && held.empty()) {
            // What will not move out of the hidden folder goes with it,
            // whole, so that no later start finds it again.
            std::string to;
            if (move_aside(s.dir, root, base_of(root), &to) == 0) {
                s.notes.push_back(stuck[0] + "; " + root + " is kept as " + to +
                                  ", where the game does not look");
                continue;
            }
            for (const std::string& failed : stuck)
                s.notes.push_back(failed +
                                  "; it is left where it is, and the card is used without it");
        }
        if (!whole) continue; // (named above)
        const int e = host_card_remove_dir(root);
        if (e && e != ENOTEMPTY && e != EEXIST) leftover_kept(s, root, root, e);
    }
    // A further kept folder the game made for a move that did not go there,
    // which a kill left before it went again, holds nothing: it goes. (One
    // holding anything, or that is no plain folder, is left as it is; so is
    // the first kept folder, which the user looks in.)
    for (int k = 1; k < MC_HIDDEN_KEPT_PLACES; ++k) {
        const std::string kept = path_of(s, mc_hidden_kept_name(k));
        int listed = 0;
        if (host_card_check_dir(kept) == 0 && listed_by_name(kept, &listed).empty() && !listed)
            host_card_remove_dir(kept);
    }
    // The marker being written goes as what a write of it leaves, cut
    // short or whole; anything else of its name is kept.
    const std::string tmp = path_of(s, MARKER_TMP);
    if (!host_card_exists(tmp)) return;
    if (host_card_what(tmp) != "a plain file") {
        aside_or_left(s, tmp, tmp + " is " + host_card_what(tmp) + ", which the game did not make");
    } else if (!marker_tmp_ours(tmp)) {
        aside_or_left(s, tmp, tmp + " does not read as the game's marker");
    } else {
        std::string where;
        if (int e = host_card_remove_tree(tmp, &where)) leftover_kept(s, tmp, where, e);
    }
}

// After a swap the save's former folder goes by name: its own files (those
// its record names, those the store knew there, those linked along into the
// new folder); what another program put in it, even in the moment before the
// swap, goes into the new save folder live beside the save, where the user
// finds it, and is named. What cannot go there (a file of a name the save
// wrote, a symbolic link or a FIFO among them) and what the host will not
// remove is moved aside with the former folder, out of the way of the next
// save, named once, here.
void keep_theirs(std::vector<std::string>& notes, const std::string& card_dir,
                 const std::string& former, const std::string& live,
                 const std::vector<std::string>* known) {
    own_names own;
    recorded_names(former, record_max(MC_STORE_CLUSTERS), &own.names);
    if (known) own.names.insert(own.names.end(), known->begin(), known->end());
    own.twin = live;
    const removal r = remove_own(former, own, live);
    if (!r.moved.empty())
        notes.push_back(named_entries(live, r.moved) + is_are(r.moved) +
                        " not the game's: " + (r.moved.size() == 1 ? "it" : "they") +
                        " came into the save folder before the save took its place, and" +
                        is_are(r.moved) + " kept in it");
    if (r.kept.empty() && !r.err) return;
    std::string to, refused;
    const int e = move_aside(card_dir, former, base_of(live), &to, &refused);
    const std::string where = e ? former : to;
    if (!r.kept.empty()) {
        const bool one = r.kept.size() == 1;
        // (Said what it is: a folder, a link, a FIFO where a save's file goes;
        // a link by what it pointed at in the save folder, where it stood.)
        const std::string what =
            one ? " (" + host_card_what_as_at(where + "/" + r.kept[0], live + "/" + r.kept[0]) +
                      ")"
                : "";
        // (The save takes the place of what stands at a name it writes; a
        // file of another name is kept only because it could not be moved
        // into the new folder, an immutable one say.)
        const bool taken = std::all_of(r.kept.begin(), r.kept.end(), [&](const std::string& n) {
            return host_card_exists(live + "/" + n);
        });
        const std::string why =
            taken ? std::string(" not the game's, and the save took the place of ") +
                        (one ? "it" : "them")
                  : std::string(" not the game's, and could not go into the "
                                "new save folder");
        notes.push_back(
            named_entries(live, r.kept) + what + (one ? " was" : " were") + why +
            (one ? "; it is kept as " + where + "/" + r.kept[0] : "; they are kept in " + where) +
            (e ? std::string() : ", where the game does not look"));
    }
    if (r.err) {
        const std::string at =
            r.where.size() > 240 || r.where.empty() ? former + " (a path inside it)" : r.where;
        // (Named where it is now.)
        const std::string now = !e && at.compare(0, former.size() + 1, former + "/") == 0
                                    ? to + at.substr(former.size())
                                    : at;
        notes.push_back("cannot remove " + now + ": " + std::strerror(r.err) +
                        "; the save's former folder " +
                        (e ? former + " is left where it is" : "is kept as " + to));
    }
    if (e)
        // (No kept folder would take it: the next save moves it if one
        // will then, and else is refused, naming it.)
        notes.push_back("cannot move " + former + " " + refused +
                        "; it is left where it is, and stands in the way " +
                        "of the next save of the folder until a kept folder can take it");
}

void keep_theirs(mc_store& s, const std::string& former, const std::string& live,
                 const std::vector<std::string>* known) {
    keep_theirs(s.notes, s.dir, former, live, known);
}

// The host will not let the start finish what a killed save left between
// the two renames of its swap (a read-only card folder, a read-only mount):
// the save is read from the whole folder where it lies (from), nothing in
// the card folder changes, leftovers included (tidied, the save moved aside
// would go as one), and every change is refused, saying why.
void freeze(mc_store& s, const std::string& name, const std::string& from,
            const std::string& reason) {
    s.frozen = "the card is read as it stands, since the start could not tidy it (" + reason + ")";
    s.read_from.emplace_back(name, from);
    s.notes.push_back("cannot tidy " + s.dir + ": " + reason + "; the card is read as it stands (" +
                      path_of(s, name) + " as " + from + " holds it), and no save is written " +
                      "to it until a start can tidy it");
}

// A save the journalled swap moved aside (".kovir-stage/NAME.old") with
// nothing in its place goes back before the staging folder is removed. A
// kill never leaves one so (the journal that moved it puts the new folder
// there), but a journal not followed, or gone, does. It goes back only as a
// whole save that fits the card; anything else there is no save the game
// moved aside, and goes with the staging folder; what cannot go back stays
// there, told.
void put_back_moved_saves(mc_store& s) {
    const std::string stage = path_of(s, STAGE);
    if (host_card_check_dir(stage) != 0) return; // nothing of ours there
    const std::vector<host_card_entry> entries = listed_by_name(stage);
    for (const host_card_entry& e : entries) {
        const size_t n = e.name.size();
        if (!e.is_dir || n < 5 || e.name.compare(n - 4, 4, ".old") != 0) continue;
        const std::string name = e.name.substr(0, n - 4);
        if (!mc_store_name_ok(name) || host_card_exists(path_of(s, name))) continue;
        const std::string old = stage + "/" + e.name;
        // (One the host will not list, another user's, is no save of the
        // card's owner: the tidying below names it, once.)
        int listed = 0;
        listed_by_name(old, &listed);
        if (listed == EACCES || listed == EPERM) continue;
        const std::string trouble = whole_save_trouble(s, old, name);
        if (!trouble.empty()) {
            s.notes.push_back(trouble + "; " + old + " is no save the game moved aside, so it is " +
                              "not put back as " + path_of(s, name) +
                              ", and what the game wrote of it is removed");
            continue;
        }
        int err = host_card_rename(old, path_of(s, name), true);
        if (err) {
            // (Left there, the tidying would take it for a leftover.)
            freeze(s, name, old,
                   "cannot put " + old + " back as " + path_of(s, name) + ": " +
                       std::strerror(err));
            return;
        }
        err = host_card_sync_dir(s.dir);
        if (err) {
            s.notes.push_back("cannot put " + old + " back as " + path_of(s, name) + ": " +
                              std::strerror(err) + "; it is left where it is");
            continue;
        }
        s.notes.push_back(old + " is a save moved aside with nothing in its place; it is put " +
                          "back as " + path_of(s, name));
    }
}

// What a killed game left: a journal rolls its folder forward when that
// folder is what a finished commit leaves; staged and trashed folders go. A
// journal that is there but cannot be read changes nothing: why is answered
// in *journal_trouble, with EIO. A leftover the host will not remove stays,
// told in the notes. Else 0, or the host's errno when a save moved aside for
// the roll forward could not go back.
int recover(mc_store& s, std::string* journal_trouble) {
    std::string held; // a finished copy that could not land, nor move
    std::vector<u8> journal;
    u64 size = 0;
    const std::string journal_path = path_of(s, JOURNAL);
    const int read = host_card_read(journal_path, journal, SMALL_FILE_MAX, &size);
    if (read != 0 && read != ENOENT) {
        *journal_trouble = read_trouble(journal_path, read, size, SMALL_FILE_MAX);
        return EIO;
    }
    if (read == 0) {
        const std::vector<std::string> lines = split_lines(journal);
        const std::string name = lines.empty() ? std::string() : lines[0];
        const std::string staged = path_of(s, STAGE) + "/" + name;
        const std::string old = staged + ".old";
        const std::string live = path_of(s, name);
        // (Whose the journal is, as it was found: a roll forward refused may
        // move its copy out of the card folder's sight.)
        const bool ours = journal_ours(s.dir, lines);
        // (A journal cut short while it was written names nothing there: the
        // save it was for never reached the card folder.)
        if (mc_store_name_ok(name) && host_card_exists(staged)) {
            std::string why = staged_trouble(s, name);
            const bool had_live = host_card_exists(live);
            u64 dev = 0, ino = 0;
            if (why.empty() && had_live && host_card_dir_id(live, &dev, &ino) != 0)
                why = mc_store_in_the_way(live, ENOTDIR) +
                      ", so the journal's folder is not put in its place";
            int moved = 0;
            if (why.empty() && had_live) {
                moved = host_card_rename(live, old, false);
                // What another program put in the save folder's place
                // between the look and the move is not the save: it goes
                // back, and the journal is not followed.
                u64 d = 0, i = 0;
                if (!moved && (host_card_dir_id(old, &d, &i) != 0 || d != dev || i != ino)) {
                    if (int e = host_card_rename(old, live, true)) return e;
                    // (Told where it stands: a relative link means what it
                    // points to from there.)
                    why = live + " became " + host_card_what(live) +
                          " as the journal was followed, so the journal's folder is not put in "
                          "its place";
                }
            }
            if (why.empty() && !moved) {
                if (int e = host_card_rename(staged, live, false)) {
                    // The save goes back as it was. Where the host refuses
                    // that too (a read-only card folder), the card is read
                    // as it stands, the newer whole copy in the save's
                    // place, and nothing is changed until a start the host
                    // lets finishes the swap.
                    if (host_card_exists(old)) {
                        if (int back = host_card_rename(old, live, false)) {
                            freeze(s, name, staged,
                                   "cannot put " + staged + " in place of " + live + ": " +
                                       std::strerror(e) + ", nor " + old + " back: " +
                                       std::strerror(back));
                            return 0;
                        }
                    }
                    moved = e;
                }
            }
            if (why.empty() && !moved) {
                if (int e = host_card_sync_dir(s.dir)) return e;
                if (had_live) keep_theirs(s, old, live, nullptr);
            } else if (why.empty()) {
                // The copy is a finished save, newer than the one in place:
                // it never goes as a leftover. It is moved whole out of the
                // staging folder; where even that is refused it stays where
                // it is with its journal, and the next start tries again.
                std::string to, refused;
                const int e = move_aside(s.dir, staged, name, &to, &refused);
                const std::string first = "cannot put " + staged + " in place of " + live +
                                          ": " + std::strerror(moved) + "; " +
                                          (had_live ? "the save " + live + " is kept as it was"
                                                    : "there is no save " + live);
                if (!e) {
                    s.notes.push_back(first + ", and the newer save is kept as " + to +
                                      ", where the game does not look");
                } else {
                    held = staged;
                    s.notes.push_back(first + ", and the newer save is left whole where it is "
                                      "(cannot move it " + refused +
                                      "); the next start puts it in place when the host lets "
                                      "it");
                }
            } else {
                // The save stays as it was (where the swap had moved it aside
                // already, it goes back below).
                const bool kept =
                    host_card_exists(live) ||
                    (host_card_check_dir(path_of(s, STAGE)) == 0 && host_card_check_dir(old) == 0);
                s.notes.push_back(why + "; " + journal_path + " is not followed: " +
                                  (kept ? "the save " + live + " is kept as it was"
                                        : "there is no save " + live) +
                                  ", and the game's leftover is removed");
            }
        }
        // Only a journal the game wrote goes (the name of a save folder, or of
        // its staged copy, that is there; or cut short before its name):
        // any other file of its name is another program's, and is kept.
        std::string where;
        if (!held.empty()) {
            // (It goes with the copy it names, once that has landed.)
        } else if (!ours)
            aside_or_left(s, journal_path, journal_path + " does not read as the game's journal");
        else if (int e = host_card_remove_tree(journal_path, &where))
            leftover_kept(s, journal_path, where, e);
    }
    put_back_moved_saves(s);
    if (!s.frozen.empty()) return 0;
    // What stays of these is outside what the card shows: it never hides the
    // saves.
    tidy_leftovers(s, held);
    return 0;
}

// Whether a folder without a marker holds nothing but what the store itself
// leaves behind when a game is killed: the marker being written, an empty
// staging folder, the trash and a journal that has nothing to roll forward
// (its folder would be in the staging folder). Such a folder is a card whose
// first start was cut short.
// What a card folder without a marker holds that is not what a first start
// killed while it made the card left behind, each named as the user would
// look for it (a folder with a '/' after it); none: the folder may become a
// card.
std::vector<std::string> not_leftovers(const mc_store& s,
                                       const std::vector<host_card_entry>& entries) {
    const std::string& dir = s.dir;
    std::vector<std::string> theirs;
    for (const host_card_entry& e : entries) {
        // (A file of the user's at either name is not the game's.)
        if (e.name == MARKER_TMP && e.is_file && marker_tmp_ours(path_of(s, MARKER_TMP))) continue;
        if (e.name == JOURNAL && e.is_file) {
            std::vector<u8> journal;
            if (host_card_read(path_of(s, JOURNAL), journal, SMALL_FILE_MAX) == 0 &&
                journal_ours(dir, split_lines(journal)))
                continue;
        }
        // (A trash holding anything the store would not remove is the user's.)
        if (e.name == TRASH && e.is_dir && only_own(s, TRASH)) continue;
        if (e.name == STAGE && e.is_dir) {
            std::vector<host_card_entry> inside;
            if (host_card_list(dir + "/" + STAGE, inside) == 0 && inside.empty()) continue;
        }
        theirs.push_back(e.is_dir ? e.name + "/" : e.name);
    }
    std::sort(theirs.begin(), theirs.end());
    return theirs;
}

// "A, B, C and 4 more": the first few of names, for a message's one line.
std::string first_names(const std::vector<std::string>& names) {
    constexpr size_t SHOWN = 3;
    std::string text;
    for (size_t i = 0; i < names.size() && i < SHOWN; ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    if (names.size() > SHOWN) text += " and " + std::to_string(names.size() - SHOWN) + " more";
    return text;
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
    auto damaged = [&](const std::string& trouble) {
        return fail(MC_STORE_DAMAGED,
                    trouble + "; the card is damaged and nothing on it is changed");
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
    u64 marker_size = 0;
    std::string marker_wrong;
    const int marker = read_marker(s, &marker_size, &marker_wrong);
    if (marker == EILSEQ)
        return damaged(path_of(s, MARKER) + " does not read as a card's marker (" + marker_wrong +
                       ")");
    if (marker != 0 && marker != ENOENT)
        return damaged(read_trouble(path_of(s, MARKER), marker, marker_size, SMALL_FILE_MAX));
    std::string journal;
    if (marker != 0) {
        const std::vector<std::string> theirs = not_leftovers(s, entries);
        if (!theirs.empty())
            return fail(MC_STORE_NOT_A_CARD, dir + " holds other files (" + first_names(theirs) +
                                                 ") and is not a memory card; nothing in it is "
                                                 "changed");
        if (!create)
            return fail(MC_STORE_NOT_A_CARD, dir + " has no card's marker and is not a memory "
                                                   "card; nothing in it is changed");
        if (int e = recover(s, &journal))
            return !journal.empty() ? damaged(journal) : host_failed("cannot tidy", dir, e);
        s.formatted = true;
        s.capacity = MC_STORE_CLUSTERS;
        if (int e = write_marker(s))
            return fail(MC_STORE_FAILED,
                        "cannot format " + dir + ": cannot write " + path_of(s, MARKER) + ": " +
                            std::strerror(e));
    }
    if (int e = recover(s, &journal))
        return !journal.empty() ? damaged(journal) : host_failed("cannot tidy", dir, e);
    load_card(s);
    if (!s.formatted && !s.folders.empty()) {
        // Only a format empties a card, and the store formats nothing behind
        // the player's back: a marker that says unformatted beside saves is
        // what is damaged, not the saves. The card is used as it is, and the
        // marker is left for the user to look at.
        s.formatted = true;
        s.notes.push_back(path_of(s, MARKER) + " says the card is unformatted, but it holds " +
                          std::to_string(s.folders.size()) +
                          (s.folders.size() == 1 ? " save" : " saves") +
                          "; the card is used as formatted and its saves are kept (the marker "
                          "is left as it is)");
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
    // A sub-folder gives way only to a file the change writes at its name
    // (told at the commit, mc_store_why_fixed); one of a name no file can
    // have never does.
    if (f && f->holds_folders)
        for (const host_card_entry& e : listed_by_name(path_of(s, folder)))
            if (e.is_dir && !mc_store_name_ok(e.name)) return false;
    s.staged = folder;
    return true;
}

void mc_store_drop_staged(mc_store& s) {
    if (s.staged.empty()) return;
    const std::string name = s.staged;
    s.staged.clear();
    auto it = std::find_if(s.folders.begin(), s.folders.end(),
                           [&](const mc_store_folder& f) { return f.name == name; });
    // (A save read from where a killed save left it is read from there again.)
    std::string at;
    for (const auto& [folder, from] : s.read_from)
        if (folder == name) at = from;
    host_card_entry entry{};
    const host_card_entry* on_host =
        entry_of(at.empty() ? path_of(s, name) : at, &entry) && entry.is_dir ? &entry : nullptr;
    // A folder the change was making goes from the card. What stands in its
    // place on the host now is not the card's: a folder the card does not
    // show (its record a FIFO, say) is never shown by a failed save, which
    // would then offer to write over it.
    if (!on_host || it == s.folders.end() || !it->on_host) {
        if (it != s.folders.end()) s.folders.erase(it);
        return;
    }
    // What came into the folder since the store last read it stays another
    // program's, not the card's.
    const std::vector<std::string> names = it->host_names;
    mc_store_folder again = load_folder(s, name, on_host->mtime, nullptr, nullptr, &names, at);
    again.order = it->order;
    *it = std::move(again);
}

bool mc_store_commit_begin(mc_store& s, const std::string& name, mc_store_commit_job* job) {
    const mc_store_folder* f = mc_store_find(s, name);
    if (!f || s.staged != name) return false;
    job->card_dir = s.dir;
    job->folder = *f;
    job->frozen = s.frozen;
    return true;
}

namespace {

// The store's own copy in the staging folder (a copy a failed save left, or
// the one a save is making) goes by name: the files the save writes and
// carries along, those its record names, those linked from the save folder;
// what another program put there stays, even of a name the card could hold.
// 0, or what keeps it there (*unread, when given: the host would not list
// the folder at *at).
int clear_staged(const std::string& staged, const mc_store_folder& f, const std::string& live,
                 std::string* at, bool* unread = nullptr) {
    own_names own;
    for (const mc_store_file& file : f.files)
        own.names.push_back(file.name);
    own.names.insert(own.names.end(), f.foreign.begin(), f.foreign.end());
    recorded_names(staged, record_max(MC_STORE_CLUSTERS), &own.names);
    own.twin = live;
    const removal r = remove_own(staged, own, std::string());
    if (unread) *unread = r.unread;
    if (r.err) {
        *at = r.where;
        return r.err;
    }
    if (!r.kept.empty()) {
        *at = staged + "/" + r.kept[0];
        return EEXIST;
    }
    return 0;
}

// Whether the journal names the folder name: its staged copy is a finished
// save a start could not put in place.
bool journal_names(const std::string& card_dir, const std::string& name) {
    std::vector<u8> bytes;
    if (host_card_read(card_dir + "/" + JOURNAL, bytes, SMALL_FILE_MAX) != 0) return false;
    const std::vector<std::string> lines = split_lines(bytes);
    return lines.size() == 1 && lines[0] == name;
}

// The folder whose finished copy the journal names and the staging folder
// holds (a copy a start could not put in place, which stays until it lands);
// false when there is none.
bool held_copy(const std::string& card_dir, std::string* name) {
    std::vector<u8> bytes;
    if (host_card_read(card_dir + "/" + JOURNAL, bytes, SMALL_FILE_MAX) != 0) return false;
    const std::vector<std::string> lines = split_lines(bytes);
    if (lines.size() != 1 || !mc_store_name_ok(lines[0]) ||
        !host_card_exists(card_dir + "/" + STAGE + "/" + lines[0]))
        return false;
    *name = lines[0];
    return true;
}

// Whether path is still the plain folder the store looked at.
bool same_folder(const std::string& path, u64 dev, u64 ino) {
    u64 d = 0, i = 0;
    return host_card_dir_id(path, &d, &i) == 0 && d == dev && i == ino;
}

// Why a save folder moved aside for its swap (at former) may not give way
// ("" when it may): a folder came into it, which the card cannot hold. (The
// store changes no save folder that held one when it was read, but for one
// standing at a name the save writes, which goes aside with the former
// folder.)
std::string folder_came_in(const std::string& former, const std::string& live,
                           const mc_store_folder& f) {
    for (const host_card_entry& e : listed_by_name(former))
        if (e.is_dir && !(listed_in(f.host_names, e.name) && holds_file(f, e.name)))
            return live + "/" + e.name + " is a folder, which a card cannot hold; it came " +
                   "into the save folder after the card was read, so the save folder " + live +
                   " is not changed";
    return std::string();
}

} // namespace

int mc_store_commit_run(mc_store_commit_job& job, std::string* why) {
    const mc_store_folder& f = job.folder;
    const std::string& name = f.name;
    const std::string stage_root = job.card_dir + "/" + STAGE;
    const std::string staged = stage_root + "/" + name;
    const std::string old = staged + ".old";
    const std::string live = job.card_dir + "/" + name;
    const std::string journal = job.card_dir + "/" + JOURNAL;
    if (!job.frozen.empty()) {
        if (why) *why = job.frozen;
        return EROFS;
    }
    std::string at = stage_root; // where the step that failed worked
    const char* doing = "cannot make";
    std::string in_place; // what another program put in the save folder's place
    // What stands where the save is staged and is not the game's to remove
    // (another program's, or a file the host will not remove) is moved out
    // of the way, named, so that no leftover ever stops a save: the staged
    // copy of this folder, a folder moved aside that never went back, or the
    // staging folder itself when that will not do.
    const auto aside = [&](const std::string& path, const std::string& first) {
        std::string to;
        const int e = move_aside(job.card_dir, path, base_of(path), &to);
        if (e) return e;
        job.notes.push_back(first + "; " + path + " is kept as " + to +
                            ", where the game does not look");
        return 0;
    };
    int err = host_card_mkdir(stage_root);
    if (err == ENOTDIR) {
        err = aside(stage_root, stage_root + " is " + host_card_what(stage_root) +
                                    ", which the game did not make");
        if (!err) err = host_card_mkdir(stage_root);
    }
    bool held = false; // what is staged is not this save's to clear
    if (!err && host_card_exists(staged) && journal_names(job.card_dir, name)) {
        // A newer save than the one in place, which a start could not put
        // there: never cleared as a leftover, it goes whole out of this
        // save's way, or the save is not made.
        const std::string first = staged + " is a save a start could not put in place";
        if (aside(staged, first) != 0) {
            held = true;
            err = EEXIST;
            in_place = first + ", and it cannot be moved out of the save's way";
        } else {
            host_card_remove_tree(journal);
        }
    }
    if (!err) {
        std::string stuck;
        bool unread = false;
        if (const int e = clear_staged(staged, f, live, &stuck, &unread)) {
            const std::string first =
                unread ? "cannot read " + stuck + ": " + std::strerror(e)
                : stuck == staged
                    ? staged + " is " + host_card_what(staged) + ", which the game did not make"
                : e == EEXIST ? stuck + " is not the game's"
                              : "cannot remove " + stuck + ": " + std::strerror(e);
            if (aside(staged, first) != 0 && aside(stage_root, first) == 0)
                err = host_card_mkdir(stage_root);
            if (!err && host_card_exists(staged)) {
                err = e;
                in_place = first + ", and neither it nor " + stage_root +
                           " can be moved out of the save's way";
            }
        }
        // (A folder of another user's there cannot leave the staging
        // folder, which needs its own write; the staging folder goes whole.)
        if (!err && host_card_exists(old)) {
            const std::string first =
                old + " is " + host_card_what(old) + ", which the game did not make";
            if (aside(old, first) != 0 && aside(stage_root, first) == 0)
                err = host_card_mkdir(stage_root);
            if (!err && host_card_exists(old)) {
                err = EEXIST;
                in_place = first + ", and neither it nor " + stage_root +
                           " can be moved out of the save's way";
            }
        }
    }
    if (!err) {
        at = staged;
        err = host_card_mkdir(staged);
    }
    // The record goes first, so that a copy cut short by a kill names what
    // the game wrote in it: the next start removes that and nothing else.
    if (!err) {
        const std::vector<u8> meta = bytes_of(meta_text(f));
        at = staged + "/" + FOLDER_META;
        doing = "cannot write";
        err = host_card_write_new(at, meta.data(), meta.size());
    }
    for (size_t i = 0; !err && i < f.files.size(); ++i) {
        const mc_store_file& file = f.files[i];
        at = staged + "/" + file.name;
        doing = "cannot write";
        // Bytes the host already holds are linked, not written again.
        if (file.on_host && f.on_host && host_card_link(live + "/" + file.name, at) == 0) continue;
        err = host_card_write_new(at, file.data.data(), file.data.size());
    }
    // Another program's files go along into the new folder as links. One
    // the host will not link (an immutable file; another user's file, which
    // protected hard links keep) stays in the old folder, to be moved into
    // the new one once it is in place: no file of theirs stops the save.
    std::vector<std::pair<std::string, int>> left; // (name, why not linked)
    const auto carry = [&](const std::string& file) {
        const int e = host_card_link(live + "/" + file, staged + "/" + file);
        if (e && e != ENOENT) left.emplace_back(file, e); // (one gone meanwhile needs nothing)
    };
    for (size_t i = 0; !err && i < f.foreign.size(); ++i)
        carry(f.foreign[i]);
    // What came into the live folder since the store read it is kept along
    // as the files the card does not show are; a folder there keeps the
    // save folder from changing, as it does when the card is read.
    std::string added;
    if (!err && f.on_host) {
        const std::vector<host_card_entry> now = listed_by_name(live);
        for (const host_card_entry& e : now) {
            if (err) break;
            if (e.name == FOLDER_META ||
                (listed_in(f.host_names, e.name) && (!e.is_dir || holds_file(f, e.name))))
                continue;
            if (e.is_dir) {
                err = EACCES;
                added = live + "/" + e.name + " is a folder, which a card cannot hold; it came " +
                        "into the save folder after the card was read, so the save folder " + live +
                        " is not changed";
                continue;
            }
            if (listed_in(f.foreign, e.name)) continue;
            if (holds_file(f, e.name)) continue; // the save's own file of that name takes its place
            carry(e.name);
        }
    }
    if (!err) {
        at = staged;
        doing = "cannot flush";
        err = host_card_sync_dir(staged);
    }
    // Until the card's own folder changes, a failure leaves it as it was.
    bool untouched = true;
    bool journalled = false;
    u64 dev = 0, ino = 0;
    if (!err) {
        at = live;
        doing = "cannot put the save in place as";
        if (!f.on_host) {
            err = host_card_rename(staged, live, true);
            untouched = err != 0;
        } else if ((err = host_card_dir_id(live, &dev, &ino)) == 0) {
            // (A folder the card shows that is no longer a plain folder, say
            // a symbolic link put in its place, is not swapped away.)
            err = host_card_exchange(staged, live);
            untouched = err != 0;
            if (!err && !same_folder(staged, dev, ino)) {
                // Another program put something in the save folder's place
                // between the look and the swap: it goes back, and the save
                // is not made over it.
                if (host_card_exchange(staged, live) == 0) {
                    untouched = true;
                    err = EEXIST;
                    // (Named where it stands again: a relative link means
                    // what it points to from there.)
                    in_place = live + " is there already as " + host_card_what(live) +
                               ", put in place of the save folder while it was saved";
                } else {
                    job.notes.push_back(live + " became " + host_card_what(staged) +
                                        " while it was saved; the save took its place, and it "
                                        "is left as " +
                                        staged);
                    host_card_sync_dir(job.card_dir);
                    return 0;
                }
            } else if (!err && !(added = folder_came_in(staged, live, f)).empty()) {
                // A folder put into the save folder in the moment before the
                // swap: the save folder goes back as it was, and the save
                // fails as it does for a folder found there before.
                if (host_card_exchange(staged, live) == 0) {
                    untouched = true;
                    err = EACCES;
                } else {
                    added.clear();
                }
            }
            std::string other;
            if ((err == EINVAL || err == ENOSYS) && held_copy(job.card_dir, &other) &&
                other != name) {
                // The journal names another save's finished copy that a
                // start could not put in place: written over, it would make
                // that copy a leftover the next start removes. The copy goes
                // whole out of the way first, as it does for a save of its
                // own folder, or this save is not made.
                const std::string copy = stage_root + "/" + other;
                const std::string first = copy + " is a save a start could not put in place, " +
                                          "which " + journal + " names";
                if (aside(copy, first) != 0) {
                    err = EEXIST;
                    in_place = first + ", and it cannot be moved out of the way of this save's "
                                       "journal";
                } else {
                    host_card_remove_tree(journal);
                }
            }
            if (err == EINVAL || err == ENOSYS) {
                // No swap on this file system: a journal names the finished
                // folder, so that a start after a kill puts it in place.
                const std::vector<u8> j = bytes_of(name + "\n");
                journalled = true;
                at = journal;
                doing = "cannot write";
                err = host_card_write_new(journal, j.data(), j.size());
                if (!err) err = host_card_sync_dir(job.card_dir);
                if (!err) {
                    at = live;
                    doing = "cannot move aside";
                    err = host_card_rename(live, old, false);
                    const bool replaced = !err && !same_folder(old, dev, ino);
                    if (!err && !replaced) added = folder_came_in(old, live, f);
                    if (replaced || !added.empty()) {
                        // What came in place of the save folder, or the save
                        // folder a folder came into, goes back.
                        if (host_card_rename(old, live, true) == 0) {
                            err = replaced ? EEXIST : EACCES;
                            if (replaced)
                                in_place = live + " is there already as " + host_card_what(live) +
                                           ", put in place of the save folder while it was saved";
                        } else {
                            err = EIO;
                            untouched = false;
                            added.clear();
                        }
                    }
                }
                if (!err) {
                    err = host_card_rename(staged, live, false);
                    // The old folder goes back where it was; failing that,
                    // the next start finishes the swap from the journal.
                    if (err && host_card_rename(old, live, false) != 0) untouched = false;
                    if (!err) untouched = false;
                }
                if (!err) err = host_card_sync_dir(job.card_dir);
                if (!err) err = host_card_remove_tree(journal);
            }
        }
    }
    if (!err) {
        at = job.card_dir;
        doing = "cannot flush";
        err = host_card_sync_dir(job.card_dir);
    }
    if (!err) {
        // What is left beside the card is the old folder: it goes by name,
        // and what another program put in it goes into the new one.
        if (f.on_host) {
            const std::string former = journalled ? old : staged;
            // What the host would not link is theirs, never the old folder's
            // own: it is moved over now, or kept with the old folder.
            std::vector<std::string> known = f.host_names;
            for (const auto& [file, e] : left) {
                std::erase(known, file);
                const std::string path = live + "/" + file;
                const std::string first = path +
                                          " is not the game's, and the host would not link " +
                                          "it into the new save (" + std::strerror(e) + ")";
                const int moved = host_card_rename(former + "/" + file, path, true);
                job.notes.push_back(
                    moved == 0
                        ? first + "; it was moved into the new save folder, and is still " + path
                        : first + " nor move it there (" + std::strerror(moved) +
                              "); it stays with the save's former folder");
            }
            if (!left.empty()) host_card_sync_dir(live);
            keep_theirs(job.notes, job.card_dir, former, live, &known);
        }
        const int e = host_card_remove_dir(stage_root);
        if (e && e != ENOTEMPTY && e != EEXIST)
            job.notes.push_back("cannot remove " + stage_root + ": " + std::strerror(e) +
                                "; it is left where it is");
        return 0;
    }
    // A save that failed before the card's folder changed takes what it
    // made beside the card with it (on a full disk that copy would keep the
    // disk full until the next start); the journal goes first, so that no
    // start can roll a half-removed copy forward.
    if (untouched && !held && (!journalled || host_card_remove_tree(journal) == 0)) {
        std::string ignored;
        clear_staged(staged, f, live, &ignored);
        host_card_remove_dir(stage_root);
    }
    if (why) {
        const std::string in_the_way = mc_store_in_the_way(at, err);
        *why = !added.empty()        ? added
               : !in_place.empty()   ? in_place
               : !in_the_way.empty() ? in_the_way
                                     : doing + (" " + at) + ": " + std::strerror(err);
    }
    return err;
}

void mc_store_commit_end(mc_store& s, const mc_store_commit_job& job, int err) {
    s.notes.insert(s.notes.end(), job.notes.begin(), job.notes.end());
    if (err) {
        mc_store_drop_staged(s);
        return;
    }
    mc_store_folder* f = mc_store_find(s, job.folder.name);
    if (f) {
        f->on_host = true;
        for (mc_store_file& file : f->files)
            file.on_host = true;
        // The folder as the host now holds it: what another program put in
        // since it was read went along, and stays the card does not show.
        std::vector<host_card_entry> now;
        host_card_list(path_of(s, f->name), now);
        // (Theirs that went with the old folder, the host having kept them
        // out of the new one, are no longer in it.)
        std::erase_if(f->foreign, [&](const std::string& name) {
            return std::none_of(now.begin(), now.end(),
                                [&](const host_card_entry& e) { return e.name == name; });
        });
        if (f->foreign.empty() && !f->holds_folders) f->foreign_why.clear();
        f->host_names.clear();
        for (const host_card_entry& e : now) {
            if (e.name == FOLDER_META) continue;
            f->host_names.push_back(e.name);
            if (holds_file(*f, e.name) || listed_in(f->foreign, e.name)) continue;
            const std::string why = added_why(s, path_of(s, f->name) + "/" + e.name, e);
            if (e.is_dir && !f->holds_folders) f->foreign_why = why;
            if (f->foreign_why.empty()) f->foreign_why = why;
            if (e.is_dir)
                f->holds_folders = true;
            else
                f->foreign.push_back(e.name);
        }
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

namespace {

// Why the store will not remove a folder ("" when it may): what it holds
// that the card does not show is not the game's to delete, whether the card
// found it there or it came in since (the host's folder is looked at now).
std::string kept_by_foreign(const mc_store& s, const mc_store_folder& f) {
    std::string why = f.foreign_why;
    if (!f.holds_folders && f.foreign.empty()) {
        why.clear();
        if (!f.on_host) return why;
        const std::string dir = path_of(s, f.name);
        const std::vector<host_card_entry> now = listed_by_name(dir);
        for (const host_card_entry& e : now)
            if (e.name != FOLDER_META && (e.is_dir || !listed_in(f.host_names, e.name))) {
                why = added_why(s, dir + "/" + e.name, e);
                break;
            }
        if (why.empty()) return why;
    }
    return why + ", so the save folder " + path_of(s, f.name) + " is not deleted";
}

// A newer copy of a save that a start could not put in place (the journal
// names it) is cancelled when the save is deleted: the journal goes before
// the save does, so that no start rolls forward a save the player deleted
// (a kill between the two leaves the older save in place, and the copy a
// leftover); once the save is gone the copy goes by name, or whole into the
// kept folder, or stays, named, as a leftover no start puts in place.
void remove_held(mc_store& s, const std::string& name) {
    const std::string copy = path_of(s, STAGE) + "/" + name;
    own_names own;
    recorded_names(copy, record_max(MC_STORE_CLUSTERS), &own.names);
    const removal r = remove_own(copy, own, std::string());
    if (!r.err && r.kept.empty()) return;
    const std::string first =
        (r.unread ? "cannot read " + copy + ": " + std::strerror(r.err)
         : r.err  ? "cannot remove " + (r.where.empty() ? copy : r.where) + ": " +
                       std::strerror(r.err)
                  : named_entries(copy, r.kept) + is_are(r.kept) + " not the game's") +
        "; it is the newer copy of the deleted save " + path_of(s, name) +
        ", which no start puts in place now";
    aside_or_left(s, copy, first);
}

// Puts back a journal cancel_held took, the delete it was for refused.
void restore_held(const mc_store& s, const std::string& name) {
    const std::vector<u8> j = bytes_of(name + "\n");
    if (host_card_write_new(path_of(s, JOURNAL), j.data(), j.size()) == 0)
        host_card_sync_dir(s.dir);
}

} // namespace

int mc_store_delete_folder(mc_store& s, const std::string& name, std::string* why) {
    auto it = std::find_if(s.folders.begin(), s.folders.end(),
                           [&](const mc_store_folder& f) { return f.name == name; });
    if (it == s.folders.end()) return ENOENT;
    const std::string kept = kept_by_foreign(s, *it);
    if (!kept.empty()) {
        // The card goes on showing what the host holds (files whose delete
        // was staged come back).
        if (why) *why = kept;
        mc_store_drop_staged(s);
        return EACCES;
    }
    if (!s.frozen.empty()) {
        if (why) *why = s.frozen;
        mc_store_drop_staged(s);
        return EROFS;
    }
    if (it->on_host) {
        const std::string trash = path_of(s, TRASH);
        const std::string live = path_of(s, name);
        // A newer copy of this save held with its journal is cancelled
        // with it: its journal goes first, and comes back if the delete is
        // refused.
        std::string held;
        const bool holds = held_copy(s.dir, &held) && held == name;
        if (holds) {
            const std::string journal = path_of(s, JOURNAL);
            if (int e = host_card_remove_tree(journal)) {
                if (why)
                    *why = "cannot remove " + journal + ", which names a newer copy of the save " +
                           "that a start could not put in place (" + path_of(s, STAGE) + "/" +
                           name + "): " + std::strerror(e) + ", so the save folder " + live +
                           " is not deleted";
                mc_store_drop_staged(s);
                return e;
            }
            host_card_sync_dir(s.dir);
        }
        const auto refused = [&] {
            if (holds) restore_held(s, name);
            mc_store_drop_staged(s);
        };
        const bool made_trash = !host_card_exists(trash);
        std::string at = trash, doing = "cannot make " + trash;
        int err = host_card_mkdir(trash);
        // A leftover of that name kept there (another program's) is not
        // touched: the folder goes in beside it.
        std::string gone = trash + "/" + name;
        for (int n = 1; !err && host_card_exists(gone) && n < 100; ++n)
            gone = trash + "/" + name + "." + std::to_string(n);
        // What stands at the trash and is not the game's refuses the delete,
        // named (the next start moves it out of the way); nothing is
        // followed or written into.
        std::string strange;
        if (err == ENOTDIR)
            strange = trash + " is " + host_card_what(trash) + ", which the game did not make";
        else if (!err && host_card_exists(gone))
            strange = trash + " holds " + name + " to " + base_of(gone) +
                      " already, which are not the game's";
        if (!strange.empty()) {
            if (why) *why = strange + ", so the save folder " + live + " is not deleted";
            refused();
            return EACCES;
        }
        if (!err) {
            at = live;
            doing = "cannot move " + live + " into " + trash;
            err = host_card_rename(live, gone, true);
        }
        if (err) {
            // Nothing of the delete stays behind: a trash it made goes.
            if (made_trash) host_card_remove_dir(trash);
            if (why) {
                const std::string in_the_way = mc_store_in_the_way(at, err);
                *why = !in_the_way.empty() ? in_the_way : doing + ": " + std::strerror(err);
            }
            refused();
            return err;
        }
        own_names own;
        own.names = it->host_names;
        // What came in between the last look and the move: the folder goes
        // back whole before anything of it is removed, and the delete is
        // refused as it is for what the card found there.
        for (const host_card_entry& e : listed_by_name(gone)) {
            if (e.is_file && (e.name == FOLDER_META || listed_in(own.names, e.name))) continue;
            if (host_card_rename(gone, live, true) != 0) break; // removed by name below
            host_card_sync_dir(s.dir);
            if (made_trash) host_card_remove_dir(trash);
            if (why)
                *why = added_why(s, live + "/" + e.name, e) + ", so the save folder " + live +
                       " is not deleted";
            refused();
            return EACCES;
        }
        // Once the rename is done the card folder no longer holds the save:
        // the delete has happened, whether or not the flush of the entries
        // and the removal of the trash (again at the next start) succeed.
        host_card_sync_dir(s.dir);
        const removal r = remove_own(gone, own, std::string());
        if (r.err) leftover_kept(s, trash, r.where, r.err);
        if (!r.kept.empty()) {
            // What came in after the last look stays where the user finds it.
            const bool back = host_card_rename(gone, live, true) == 0;
            if (back) host_card_sync_dir(s.dir);
            const std::string there = back ? live : gone;
            s.notes.push_back(named_entries(there, r.kept) + is_are(r.kept) + " not the game's: " +
                              (r.kept.size() == 1 ? "it" : "they") + " came into the save folder " +
                              live + " while it was deleted; the save is deleted, and " + there +
                              " is left holding what came in");
        }
        const int e = host_card_remove_dir(trash);
        if (e && e != ENOTEMPTY && e != EEXIST) leftover_kept(s, trash, trash, e);
        if (holds) remove_held(s, name);
    }
    if (s.staged == name) s.staged.clear();
    s.folders.erase(it);
    return 0;
}

int mc_store_format(mc_store& s, std::string* why, std::vector<std::string>* removed) {
    mc_store_drop_staged(s);
    if (!s.frozen.empty()) {
        if (why) *why = s.frozen;
        return EROFS;
    }
    // What can stop the format is looked for before anything goes.
    for (const mc_store_folder& f : s.folders) {
        const std::string kept = kept_by_foreign(s, f);
        if (kept.empty()) continue;
        if (why) *why = kept;
        return EACCES;
    }
    while (!s.folders.empty()) {
        const std::string name = s.folders.back().name;
        if (int e = mc_store_delete_folder(s, name, why)) return e;
        if (removed) removed->push_back(path_of(s, name));
    }
    // A newer copy held for a save the card never showed goes too: no start
    // puts a save on a card the player emptied.
    std::string held;
    if (held_copy(s.dir, &held) && host_card_remove_tree(path_of(s, JOURNAL)) == 0) {
        host_card_sync_dir(s.dir);
        remove_held(s, held);
    }
    s.formatted = true;
    const int e = write_marker(s);
    if (e && why) *why = "cannot write " + path_of(s, MARKER) + ": " + std::strerror(e);
    return e;
}

int mc_store_unformat(mc_store& s) {
    mc_store_drop_staged(s);
    if (!s.frozen.empty()) return EROFS;
    s.formatted = false;
    return write_marker(s);
}

std::string mc_store_hidden_why(const mc_store& s, const std::string& folder,
                                const std::string& name) {
    const mc_store_folder* f = nullptr;
    for (const mc_store_folder& each : s.folders)
        if (each.name == folder) f = &each;
    if (!f || (!f->holds_folders &&
               std::find(f->foreign.begin(), f->foreign.end(), name) == f->foreign.end()))
        return std::string();
    const std::string path = path_of(s, folder) + "/" + name;
    std::vector<host_card_entry> entries;
    host_card_list(path_of(s, folder), entries);
    for (const host_card_entry& e : entries) {
        if (e.name != name) continue;
        // (A sub-folder is never among the foreign files: the card shows no
        // file where it stands.)
        if (!e.is_dir && !listed_in(f->foreign, name)) return std::string();
        if (!e.is_file) return path + " is " + host_card_what(path) + ", not a plain file";
        if (e.size > u64(s.capacity) * 1024)
            return path + " is " + std::to_string(e.size) + " bytes, more than the card holds";
        std::vector<u8> bytes;
        if (int err = host_card_read(path, bytes, card_bytes(s)))
            return "cannot read " + path + ": " + std::strerror(err);
        return path + " could not be read when the card was put in";
    }
    return std::string();
}

std::string mc_store_why_hidden(const mc_store& s, const std::string& name) {
    const std::string path = path_of(s, name);
    if (!host_card_exists(path)) return std::string();
    if (host_card_check_dir(path) != 0)
        return path + " is " + host_card_what(path) + ", not a save folder; the card does not " +
               "show it";
    const card_plan plan = plan_card(s);
    for (size_t i = 0; i < plan.hidden_names.size(); ++i)
        if (plan.hidden_names[i] == name) return plan.hidden[i];
    const std::string record = path + "/" + FOLDER_META;
    std::vector<u8> meta;
    u64 size = 0;
    const int read = host_card_read(record, meta, record_max(s.capacity), &size);
    if (read != 0 && read != ENOENT)
        return read_trouble(record, read, size, record_max(s.capacity)) +
               "; the card does not show " + path + ", and nothing in it is changed";
    return path + " came into the card folder after the card was read, and the card does not " +
           "show it";
}

std::string mc_store_why_fixed(const mc_store& s, const std::string& folder) {
    const std::vector<host_card_entry> entries = listed_by_name(path_of(s, folder));
    const mc_store_folder* f = nullptr;
    for (const mc_store_folder& each : s.folders)
        if (each.name == folder) f = &each;
    for (const host_card_entry& e : entries)
        if (e.is_dir && !(f && listed_in(f->host_names, e.name) && holds_file(*f, e.name)))
            return path_of(s, folder) + "/" + e.name + " is a folder, which a card cannot hold";
    return std::string();
}
