/*
 * Serves files from the one mounted disc, which may be a host folder or a disc image. Lookups
 * split a path and walk the node tree from the root, then hand back disc_entry copies; disc_read
 * turns an entry's start sector and size into sector reads. Everything but the host folder checks
 * works on g_disc, so a mount comes first. Failed lookups and reads leave their reason in
 * g_last_error, while a failed mount gives its own through the why argument.
 */
#include "platform/disc/disc.h"

#include "platform/disc/disc_path.h"
#include "platform/host/host_disc_image.h"
#include "platform/host/host_paths.h"
#include "platform/stop/ee_printable.h"

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

static std::unique_ptr<host_disc_image> g_disc;
static std::string g_last_error;

// Success never clears the text, so it means something only right after a call has failed.
static void note(std::string why) {
    g_last_error = std::move(why);
}

// Faults of the disc itself (a damaged image, a file that vanished) are
// worth a line in the log even when the caller only sees an error code.
void disc_report_fault(std::string why) {
    std::fprintf(stderr, "kovir: disc: %s\n", ee_printable(why).c_str());
    note(std::move(why));
}

bool disc_mount(const std::string& host_path, std::string* why) {
    std::error_code ec;
    std::unique_ptr<host_disc_image> disc;
    const std::filesystem::file_status status = std::filesystem::status(host_path, ec);
    if (std::filesystem::is_directory(status)) {
        disc = host_disc_open_folder(host_path, why);
    } else if (std::filesystem::exists(status)) {
        disc = host_disc_open_iso(host_path, why);
    } else if (ec && ec != std::errc::no_such_file_or_directory) {
        // A link loop, a folder on the way that may not be searched.
        *why = host_path + ": " + ec.message();
    } else {
        *why = host_path + ": no such folder or disc image";
    }
    // The old disc is replaced only once the new one has opened; a failed mount leaves it in
    // place.
    if (!disc) return false;
    g_disc = std::move(disc);
    return true;
}

// Whether `at` holds elements[i..] (every name matching the element tried:
// a folder may hold names that differ only in case).
static bool folder_holds_from(const std::filesystem::path& at,
                              const std::vector<std::string>& elements, size_t i) {
    // Backtracks where resolve would take the first match: if a folder has both "Data" and "DATA"
    // and only the second holds a.bin, "data/a.bin" is still found.
    if (i == elements.size()) return true;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(at, ec), end; !ec && it != end; it.increment(ec))
        if (disc_name_equal(it->path().filename().string(), elements[i]) &&
            folder_holds_from(it->path(), elements, i + 1))
            return true;
    return false;
}

// Looks at a host folder directly and needs no mounted disc. A path without elements counts as not
// held.
bool disc_folder_holds(const std::string& folder, std::string_view path) {
    std::vector<std::string> elements;
    std::string why;
    if (!disc_path_split(path, &elements, &why) || elements.empty()) return false;
    return folder_holds_from(folder, elements, 0);
}

// Frees the node tree, so node pointers from resolve die here. Entries are copies and survive, but
// their sector numbers suit only the disc they came from.
void disc_unmount() {
    g_disc.reset();
}

// An empty string means that the program's folder is unknown or has no "disc" folder in it.
std::string disc_demo_path() {
    std::string dir = host_executable_dir();
    if (dir.empty()) return "";
    std::error_code ec;
    std::filesystem::path demo = std::filesystem::path(dir) / "disc";
    return std::filesystem::is_directory(demo, ec) ? demo.string() : "";
}

bool disc_mounted() {
    return g_disc != nullptr;
}

static disc_entry entry_of(const host_disc_node& node, std::string path) {
    disc_entry e;
    e.name = node.name;
    e.path = std::move(path);
    e.is_dir = node.is_dir;
    e.size = node.size;
    e.lsn = node.lsn;
    return e;
}

// What a disc folder's entry that is no file or folder of the disc is, as
// a reason says it.
static std::string unusable_said(const std::string& what) {
    if (what == "a symbolic link to a folder") return what + ", which a disc does not follow";
    // With a search position of 0, rfind can match only at the start, which makes these prefix
    // tests. They depend on the exact wording stored in the node's unusable field.
    if (what.rfind("a symbolic link to a missing", 0) == 0 ||
        what.rfind("a symbolic link in a loop", 0) == 0 ||
        what.rfind("a symbolic link that cannot", 0) == 0)
        return what;
    return what + ", not a regular file";
}

// Returns the node and its path in the disc's own spelling, or null with the reason noted. A path
// without elements gives the root and an empty stored path. The node belongs to g_disc.
static const host_disc_node* resolve(std::string_view path, std::string* stored_path) {
    if (!g_disc) {
        note("no disc is mounted");
        return nullptr;
    }
    std::vector<std::string> elements;
    std::string why;
    if (!disc_path_split(path, &elements, &why)) {
        note(why);
        return nullptr;
    }
    const host_disc_node* node = &g_disc->root();
    stored_path->clear();
    for (const std::string& element : elements) {
        const host_disc_node* next = nullptr;
        // A file in mid-path has no children to search, so whatever is asked below it ends as not
        // on the disc.
        if (node->is_dir) {
            for (const host_disc_node& child : node->children) {
                if (disc_name_equal(child.name, element)) {
                    next = &child;
                    break;
                }
            }
        }
        if (!next) {
            // Named as the disc would hold it: the names found so far as
            // stored, then the rest as asked, without device or version.
            std::string missing = *stored_path;
            // The element's address gives its index, which works because the loop holds a
            // reference into the vector. If "data/x/y" is asked and only DATA exists, the message
            // names 'DATA/x/y'.
            for (size_t i = size_t(&element - elements.data()); i < elements.size(); ++i)
                missing += (missing.empty() ? "" : "/") + elements[i];
            note("'" + missing + "' is not on the disc");
            return nullptr;
        }
        if (!stored_path->empty()) *stored_path += '/';
        *stored_path += next->name;
        if (!next->unusable.empty()) {
            note("'" + *stored_path + "' is " + unusable_said(next->unusable));
            return nullptr;
        }
        node = next;
    }
    return node;
}

bool disc_find(std::string_view path, disc_entry* out) {
    std::string stored;
    const host_disc_node* node = resolve(path, &stored);
    if (!node) return false;
    *out = entry_of(*node, stored);
    return true;
}

// Walks like resolve but leaves the last error alone.
bool disc_holds(std::string_view path) {
    std::vector<std::string> elements;
    std::string why;
    if (!g_disc || !disc_path_split(path, &elements, &why)) return false;
    const host_disc_node* node = &g_disc->root();
    for (const std::string& element : elements) {
        const host_disc_node* next = nullptr;
        if (node->is_dir)
            for (const host_disc_node& child : node->children)
                if (disc_name_equal(child.name, element)) {
                    next = &child;
                    break;
                }
        if (!next) return false;
        // An unusable entry counts as held at once, even with elements still to go, although
        // disc_find fails on the same path.
        if (!next->unusable.empty()) return true;
        node = next;
    }
    return true;
}

// For a folder the result is false, yet *out has already been filled in.
bool disc_find_file(std::string_view path, disc_entry* out) {
    if (!disc_find(path, out)) return false;
    if (!out->is_dir) return true;
    note("'" + out->path + "' is a folder, not a file");
    return false;
}

bool disc_list(std::string_view path, std::vector<disc_entry>* out) {
    std::string stored;
    const host_disc_node* node = resolve(path, &stored);
    if (!node) return false;
    if (!node->is_dir) {
        note("'" + stored + "' is a file, not a directory");
        return false;
    }
    // Cleared only after the checks, so a failed call leaves the caller's list as it was.
    out->clear();
    for (const host_disc_node& child : node->children) {
        if (!child.unusable.empty()) continue;
        out->push_back(entry_of(child, stored.empty() ? child.name : stored + "/" + child.name));
    }
    return true;
}

// Hands the reason back instead of recording it, so that each caller decides whether it is also
// logged.
static bool read_raw(u32 lsn, u32 count, void* out, std::string* why) {
    if (!g_disc) {
        *why = "no disc is mounted";
        return false;
    }
    return g_disc->read_sectors(lsn, count, out, why);
}

bool disc_read_sectors(u32 lsn, u32 count, void* out) {
    std::string why;
    if (!read_raw(lsn, count, out, &why)) {
        disc_report_fault(why);
        return false;
    }
    return true;
}

// disc_read's work: -1 with *fault set when the disc itself failed.
static s64 read_bytes(const disc_entry& file, u64 offset, void* out, u64 size,
                      std::string* fault) {
    // Must precede the subtraction below, which would wrap for an offset past the end.
    if (offset >= file.size) return 0;
    size = std::min<u64>(size, file.size - offset);
    u8* dst = static_cast<u8*>(out);
    u64 sector = offset / DISC_SECTOR_SIZE;
    u32 head = static_cast<u32>(offset % DISC_SECTOR_SIZE);
    u64 left = size;
    u8 bounce[DISC_SECTOR_SIZE];
    std::string why;
    // With 2048-byte sectors, 5000 bytes from offset 3000 start in sector 1 at byte 952: 1096
    // bytes go through bounce, 2048 directly, and the last 1856 through bounce again. A partial
    // sector never goes straight to the caller, as it would overrun the buffer.
    while (left > 0) {
        u32 lsn = file.lsn + static_cast<u32>(sector);
        bool ok;
        u64 n;
        if (head == 0 && left >= DISC_SECTOR_SIZE) {
            // Whole sectors go straight to the caller, as many as fit.
            u64 whole = left / DISC_SECTOR_SIZE;
            // The cap bounds a single request and keeps the count within u32; the loop fetches the
            // rest.
            u32 count = static_cast<u32>(std::min<u64>(whole, 0x10000));
            n = static_cast<u64>(count) * DISC_SECTOR_SIZE;
            ok = read_raw(lsn, count, dst, &why);
            sector += count;
        } else {
            n = std::min<u64>(left, DISC_SECTOR_SIZE - head);
            ok = read_raw(lsn, 1, bounce, &why);
            if (ok) std::memcpy(dst, bounce + head, n);
            sector += 1;
            // Only the first piece can begin inside a sector.
            head = 0;
        }
        if (!ok) {
            *fault = "cannot read " + file.path + ": " + why;
            // Pieces read before the failure are already in the caller's buffer.
            return -1;
        }
        dst += n;
        left -= n;
    }
    return static_cast<s64>(size);
}

// Returns the bytes read, which are fewer than asked near the end of the file and 0 from the end
// on. A directory is the caller's mistake, so it is noted but not logged.
s64 disc_read(const disc_entry& file, u64 offset, void* out, u64 size) {
    if (file.is_dir) {
        note(file.path + " is a directory");
        return -1;
    }
    std::string fault;
    const s64 n = read_bytes(file, offset, out, size, &fault);
    if (n < 0) disc_report_fault(std::move(fault));
    return n;
}

// Differs from disc_read only in keeping a disc fault out of the log; the reason is still noted.
s64 disc_read_unsaid(const disc_entry& file, u64 offset, void* out, u64 size) {
    if (file.is_dir) {
        note(file.path + " is a directory");
        return -1;
    }
    std::string fault;
    const s64 n = read_bytes(file, offset, out, size, &fault);
    if (n < 0) note(std::move(fault));
    return n;
}

// Refers to the shared string, so a caller must copy the text to keep it past the next failure.
const std::string& disc_last_error() {
    return g_last_error;
}
