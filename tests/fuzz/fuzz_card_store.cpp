// The card store's own files: a card folder whose marker, journal and the
// folder records of a save and of a staged copy of it come from the input,
// mounted as a start mounts it. A card that mounts must hold what the card
// can (its saves within its clusters, every file within the card's size) and
// show the save as it was or as the staged copy, whole; a card refused must
// be left exactly as it was. Anything else is a finding.
#include "fuzz/fuzz_support.h"
#include "platform/host/host_card_files.h"
#include "platform/memcard/mc_store.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const fs::path& store_scratch() {
    static const fs::path p =
        fs::temp_directory_path() / ("kovir-fuzz-store-" + std::to_string(getpid()));
    return p;
}

void store_put(const fs::path& file, const std::vector<u8>& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The files of a save folder as the card should show them.
using store_files = std::map<std::string, std::vector<u8>>;

// A save folder: its record, and the data under each name the record's
// file lines give (the first eight the card can hold), which *files gets.
void store_folder(const fs::path& dir, const std::vector<u8>& record, const std::vector<u8>& data,
                  store_files* files) {
    fs::create_directories(dir);
    store_put(dir / ".kovir-dir", record);
    const std::string text(record.begin(), record.end());
    size_t at = 0;
    for (int named = 0; named < 8 && at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        // "file CREATED MODIFIED NAME", the times 16 hex digits each.
        if (line.size() <= 39 || line.compare(0, 5, "file ") != 0) continue;
        const std::string name = line.substr(39);
        if (!mc_store_name_ok(name)) continue;
        if (files->count(name)) continue;
        store_put(dir / name, data);
        (*files)[name] = data;
        ++named;
    }
}

// Every entry under a folder with its size (no link followed).
void store_tree(const std::string& dir, const std::string& at, std::map<std::string, u64>& out) {
    std::vector<host_card_entry> entries;
    host_card_list(dir, entries);
    for (const host_card_entry& e : entries) {
        out[at + e.name] = e.is_dir ? ~u64(0) : e.size;
        if (e.is_dir) store_tree(dir + "/" + e.name, at + e.name + "/", out);
    }
}

} // namespace

namespace fuzz {

// Byte 0: bit 0 a live save, bit 1 a journal, bit 2 a staged copy, bit 3 the
// live save moved aside beside the copy (as a swap cut short leaves it); the
// copy is no whole save with bit 4 (a plain file in its place), bit 5 (a
// symbolic link to it elsewhere) or bit 6 (an empty folder); with bit 7 the
// copy and the save moved aside hold two files of the card's size their
// records do not name. Then the marker, the journal, the live save's record,
// the copy's record, the live save's data and the copy's data, each after a
// 16-bit length.
void card_store_target(const u8* data, size_t size) {
    std::error_code ec;
    fs::remove_all(store_scratch(), ec);
    const fs::path card = store_scratch() / "card0";
    fs::create_directories(card);
    const u8 shape = size ? data[0] : 0;
    const u8* p = size ? data + 1 : data;
    const u8* end = data + size;
    const std::vector<u8> marker = fuzz::next_chunk(p, end), journal = fuzz::next_chunk(p, end);
    const std::vector<u8> live_record = fuzz::next_chunk(p, end),
                          copy_record = fuzz::next_chunk(p, end);
    const std::vector<u8> live = fuzz::next_chunk(p, end), copy = fuzz::next_chunk(p, end);
    store_put(card / ".kovir-card", marker);
    store_files live_files, copy_files;
    if (shape & 1)
        store_folder(shape & 8 ? card / ".kovir-stage" / "KOVIR-A.old" : card / "KOVIR-A",
                     live_record, live, &live_files);
    const auto unnamed = [&](const fs::path& dir, const store_files& named) {
        if (!(shape & 0x80) || !fs::is_directory(dir)) return;
        for (const char* name : {"EXTRA-1", "EXTRA-2"}) {
            if (named.count(name)) continue;
            store_put(dir / name, {});
            fs::resize_file(dir / name, 8u << 20, ec);
        }
    };
    if (shape & 8) unnamed(card / ".kovir-stage" / "KOVIR-A.old", live_files);
    if (shape & 2) store_put(card / ".kovir-journal", journal);
    const fs::path staged = card / ".kovir-stage" / "KOVIR-A";
    const bool copy_whole = (shape & 4) && !(shape & 0x70);
    if (shape & 4) {
        fs::create_directories(staged.parent_path());
        if (shape & 0x10) {
            store_put(staged, copy);
        } else if (shape & 0x20) {
            store_folder(store_scratch() / "elsewhere", copy_record, copy, &copy_files);
            fs::create_directory_symlink(store_scratch() / "elsewhere", staged, ec);
        } else if (shape & 0x40) {
            fs::create_directories(staged);
        } else {
            store_folder(staged, copy_record, copy, &copy_files);
            unnamed(staged, copy_files);
        }
    }

    std::map<std::string, u64> before, after;
    store_tree(card.string(), "", before);
    mc_store s;
    std::string why;
    const mc_store_mount_result got = mc_store_mount(s, card.string(), false, &why);
    if (got != MC_STORE_MOUNTED) {
        store_tree(card.string(), "", after);
        if (after != before || why.empty()) std::abort(); // a refused card changed, or no reason
    } else {
        if (mc_store_used(s) > s.capacity) std::abort();
        bool shown = false;
        for (const mc_store_folder& f : s.folders) {
            if (!mc_store_name_ok(f.name)) std::abort();
            store_files files;
            for (const mc_store_file& file : f.files) {
                if (file.data.size() > u64(s.capacity) * 1024) std::abort();
                const bool extra = (file.name == "EXTRA-1" || file.name == "EXTRA-2") &&
                                   !live_files.count(file.name) && !copy_files.count(file.name);
                if (!extra) files[file.name] = file.data;
            }
            // The save whole as it was or as the copy made it, never a mix.
            if (f.name != "KOVIR-A") continue;
            shown = true;
            if (!((shape & 1) && files == live_files) && !(copy_whole && files == copy_files))
                std::abort();
        }
        // The save is not lost: only a folder moved aside that is no whole
        // save, or a save the card cannot hold, stays out, and then the
        // user hears why.
        bool told = false, not_shown = false;
        for (const std::string& note : s.notes) {
            told |= note.find("KOVIR-A.old is no save the game moved aside") != std::string::npos;
            not_shown |= note.find("the card does not show " + (card / "KOVIR-A").string() +
                                   ", and nothing in it is changed") != std::string::npos;
        }
        if ((shape & 1) && !shown && !((shape & 8) && told) && !not_shown) std::abort();
    }
    mc_store_unmount(s);
    fs::remove_all(store_scratch(), ec);
}

} // namespace fuzz
