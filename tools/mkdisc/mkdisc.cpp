/*
 * Checks a description of a disc and writes it as a folder tree. The check goes through the loose
 * files and then the packs, stops at the first rule broken and puts the reason in *why. Writing
 * runs that check first, then clears away an earlier disc, and only then creates files, so a
 * refused description leaves the output folder as it was. Both passes take a pack's files from the
 * same sorting helper, so the names that were checked are the names written, in the same order.
 */
#include "mkdisc/mkdisc.h"

#include "afs/afs_writer.h"
#include "common/file_out.h"
#include "scp/scp_writer.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The size counts the terminating zero, so the longest path that fits has 63 characters.
constexpr size_t GAME_PATH_BUFFER = 64;
constexpr size_t MAX_PACKS = 50;
// A pack's folder name and its "\" fill a 32-byte field.
constexpr size_t PACK_NAME_MAX = 30;

// Judges one element of a path, not a whole path: "/" is refused here. Refusing the empty name
// also catches a doubled or trailing slash, and refusing "." and ".." keeps a path from stepping
// out of its folder.
bool disc_name_ok(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '_' || c == '-' || c == '.';
        if (!ok) return false;
    }
    return true;
}

// Folds ASCII letters only ('A' 65 becomes 'a' 97), which covers every letter disc_name_ok lets
// through.
std::string folded(std::string s) {
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    return s;
}

std::string backslashed(std::string s) {
    std::replace(s.begin(), s.end(), '/', '\\');
    return s;
}

// Paths the disc will hold, by their folded spelling, so that two files the
// game cannot tell apart, or a file where a folder must be, are caught.
class path_set {
  public:
    // Claims each parent folder and then the file itself: "KOVIR/data/ape/ape.scp" claims "kovir",
    // "kovir/data" and "kovir/data/ape" as folders and the full path as a file. Claims made before
    // a failure stay in the set, so it is of no further use after one.
    bool add(const std::string& path, std::string* why) {
        std::string key = folded(path);
        for (size_t slash = key.find('/'); slash != std::string::npos;
             slash = key.find('/', slash + 1)) {
            if (!claim(key.substr(0, slash), true, path, why)) return false;
        }
        return claim(key, false, path, why);
    }

  private:
    bool claim(const std::string& key, bool is_dir, const std::string& path, std::string* why) {
        // emplace leaves an existing entry alone, so it->second tells whether the first claim was
        // for a folder.
        auto [it, fresh] = kinds_.emplace(key, is_dir);
        // A repeated key is fine only when both claims are for a folder, as when two files share
        // one. The same file twice, or a file and a folder of one name in either order, is a
        // clash.
        if (!fresh && (!is_dir || !it->second)) {
            *why = path + ": another file of the disc has that name (ignoring case)";
            return false;
        }
        return true;
    }
    std::map<std::string, bool> kinds_;
};

bool check_game_path(const std::string& game_path, const std::string& what, std::string* why) {
    if (game_path.size() >= GAME_PATH_BUFFER) {
        *why = what + ": the game's path '" + game_path + "' needs " +
               std::to_string(game_path.size() + 1) + " bytes, more than its " +
               std::to_string(GAME_PATH_BUFFER) + "-byte buffer";
        return false;
    }
    return true;
}

// Ends in a slash, so callers append a file name directly.
std::string pack_dir(const std::string& pack) {
    return "KOVIR/data/" + pack + "/";
}

// The pointers lead into pack.files and hold only while the pack lives and its list is unchanged.
// Names compare by byte, so capitals come before small letters.
std::vector<const mkdisc_file*> sorted_files(const mkdisc_pack& pack) {
    std::vector<const mkdisc_file*> files;
    for (const mkdisc_file& f : pack.files)
        files.push_back(&f);
    std::sort(files.begin(), files.end(),
              [](const mkdisc_file* a, const mkdisc_file* b) { return a->name < b->name; });
    return files;
}

} // namespace

bool mkdisc_check(const mkdisc_desc& desc, std::string* why) {
    path_set paths;
    for (const mkdisc_file& f : desc.loose) {
        // The game reads nothing outside KOVIR, and a rebuild replaces just that folder.
        if (f.name.rfind("KOVIR/", 0) != 0) {
            *why = "loose file '" + f.name + "' lies outside the KOVIR folder";
            return false;
        }
        size_t start = 0;
        for (;;) {
            size_t slash = f.name.find('/', start);
            // At the last element slash is npos and the length becomes huge; substr cuts it at the
            // end of the name.
            std::string element = f.name.substr(start, slash - start);
            if (!disc_name_ok(element)) {
                *why = "loose file '" + f.name + "': '" + element +
                       "' is not a disc name (letters, digits, _ - . only)";
                return false;
            }
            if (slash == std::string::npos) break;
            start = slash + 1;
        }
        // The path is measured as the game spells it: "cdrom0:\" and ";1" add 10 characters, so a
        // loose name may have at most 53.
        if (!check_game_path("cdrom0:\\" + backslashed(f.name) + ";1", "loose file " + f.name,
                             why) ||
            !paths.add(f.name, why)) {
            return false;
        }
    }
    if (desc.packs.size() > MAX_PACKS) {
        *why = std::to_string(desc.packs.size()) + " packs: the game registers at most " +
               std::to_string(MAX_PACKS);
        return false;
    }
    for (const mkdisc_pack& pack : desc.packs) {
        if (!disc_name_ok(pack.name) || pack.name.find('.') != std::string::npos ||
            pack.name.size() > PACK_NAME_MAX) {
            *why = "pack '" + pack.name + "': a pack name is 1 to " +
                   std::to_string(PACK_NAME_MAX) + " letters, digits, _ or -";
            return false;
        }
        std::string dir = pack_dir(pack.name);
        // Claiming these paths also catches two packs whose names differ only in case. The path
        // holds the pack name twice, so its length limits the name too: 23 letters give 62
        // characters and pass, 24 give 64 and are refused.
        for (const char* ext : {".scp", ".afs"}) {
            std::string path = dir + pack.name + ext;
            if (!check_game_path(backslashed(path), "pack " + pack.name, why) ||
                !paths.add(path, why)) {
                return false;
            }
        }
        std::vector<std::string> names;
        for (const mkdisc_file* f : sorted_files(pack)) {
            // Entries are measured but not claimed in the path set, because they end up inside the
            // .afs and not as files of their own.
            if (!check_game_path(backslashed(dir + f->name), "pack " + pack.name, why)) {
                return false;
            }
            names.push_back(f->name);
        }
        // The text is built only to learn whether the list is valid, and is then dropped.
        std::string text;
        if (!scp_build("pack " + pack.name, names, &text, why)) return false;
    }
    return true;
}

static bool clear_out_dir(const fs::path& out, std::string* why) {
    std::error_code ec;
    if (!fs::exists(out, ec)) return true;
    if (!fs::is_directory(out, ec)) {
        *why = out.string() + " exists and is not a folder";
        return false;
    }
    // Every entry is looked at before anything is removed, so a folder with foreign content is
    // refused untouched.
    for (const fs::directory_entry& e : fs::directory_iterator(out, ec)) {
        if (e.path().filename() != "KOVIR") {
            *why = out.string() + " holds " + e.path().filename().string() +
                   ": not an earlier disc, so it is left alone";
            return false;
        }
    }
    // Removing a folder that is not there counts as success, so an empty out_dir passes as well.
    fs::remove_all(out / "KOVIR", ec);
    if (ec) {
        *why = "cannot remove the earlier disc in " + out.string() + ": " + ec.message();
        return false;
    }
    return true;
}

// The order matters: the check comes before the clearing, so a bad description does not cost the
// earlier disc. A write that fails later leaves a partial tree, with the earlier disc already
// gone.
bool mkdisc_write_tree(const mkdisc_desc& desc, const std::string& out_dir, std::string* why) {
    if (!mkdisc_check(desc, why) || !clear_out_dir(out_dir, why)) return false;
    fs::path out = out_dir;
    std::error_code ec;
    fs::create_directories(out / "KOVIR", ec);
    for (const mkdisc_file& f : desc.loose) {
        if (!file_out_write((out / f.name).string(), f.bytes, why)) return false;
    }
    for (const mkdisc_pack& pack : desc.packs) {
        // The two lists run in parallel: name n in the .scp belongs to entry n in the .afs, so
        // both must be filled in the same loop.
        std::vector<std::string> names;
        std::vector<std::vector<u8>> entries;
        for (const mkdisc_file* f : sorted_files(pack)) {
            names.push_back(f->name);
            entries.push_back(f->bytes);
        }
        fs::path dir = out / pack_dir(pack.name);
        if (!scp_write_file((dir / (pack.name + ".scp")).string(), names, why) ||
            !afs_write_file((dir / (pack.name + ".afs")).string(), entries, why)) {
            return false;
        }
    }
    return true;
}
