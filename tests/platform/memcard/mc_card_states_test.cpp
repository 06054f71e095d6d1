// Card folders as a person or another program may leave them: bookkeeping
// files of any size, saves past what the card holds, leftovers no killed
// save makes, a marker at odds with the saves, files the card cannot hold.
// Each state is mounted (and a save deleted or written or the card
// formatted, where the row says) in a child under a time and memory limit;
// the card tree is compared before and after, and standard error is checked
// for the file and the reason.
#include "mc_card_rig.h"
#include "support/file_tree.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace mc_rig;
namespace fs = std::filesystem;

bool under(const std::string& path, const std::string& prefix) {
    return path == prefix || path.rfind(prefix + "/", 0) == 0;
}

void put(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

void marker(const fs::path& card, bool formatted = true, u32 clusters = 8192) {
    put(card / ".kovir-card", "kovir-card\nformatted " + std::string(formatted ? "1" : "0") +
                                  "\nclusters " + std::to_string(clusters) + "\n");
}

// A save folder as the store writes it: its files and its record (in the
// order given, made as the order-th folder of the card).
void save(const fs::path& dir, const std::vector<std::pair<std::string, std::string>>& files,
          int order = 1) {
    const std::string t = "000000000101D107";
    std::string record = "kovir-dir 1\nfolder " + std::to_string(order) + " " + t + " " + t + "\n";
    for (const auto& f : files) {
        put(dir / f.first, f.second);
        record += "file " + t + " " + t + " " + f.first + "\n";
    }
    put(dir / ".kovir-dir", record);
}

const std::vector<std::pair<std::string, std::string>> OLD = {{"KOVIR-A", "old data"},
                                                              {"icon.sys", "old sys"}};
const std::vector<std::pair<std::string, std::string>> NEW = {{"KOVIR-A", "new data"},
                                                              {"icon.sys", "new sys"}};

void journal(const fs::path& card) {
    put(card / ".kovir-journal", "KOVIR-A\n");
}

void sparse(const fs::path& file, u64 size) {
    put(file, "");
    fs::resize_file(file, size);
}

enum card_action { MOUNT, DELETE_A, FORMAT, SAVE_A };

struct card_state {
    const char* what;
    std::function<void(const fs::path& card)> make; // card0 under the root
    card_action action;
    bool in;                                        // the slot holds the card
    std::vector<std::string> shows;                 // the folders the card lists then
    std::vector<std::string> said;                  // on standard error ({card}: the card folder)
    std::vector<std::string> gone = {};             // under the root: what the run removes
    std::pair<std::string, std::string> moved = {}; // under the root: what it puts elsewhere
    s32 answer = 0;                                 // the action's
    u32 stop_at = ~0u; // the host stops the action at this card-file call
    // The host refuses to change such paths (a read-only folder, an
    // immutable file; root ignores permissions, so they are played here).
    int (*refuse)(const std::string& path) = nullptr;
    std::vector<std::string> stays = {}; // under the root: kept as it was whatever moved
    // Under the root: what the start moves out of the staging folder into the
    // kept folder.
    std::pair<std::string, std::string> kept = {};
    std::string a_reads = {}; // what the card shows in KOVIR-A/KOVIR-A at the end
};

u32 stop_point;
bool stop_here(u32 point) {
    return point == stop_point;
}

bool ends_with(const std::string& path, const std::string& tail) {
    return path.size() >= tail.size() &&
           path.compare(path.size() - tail.size(), tail.size(), tail) == 0;
}

// The whole card folder is on a read-only file system.
int read_only(const std::string& path) {
    return path.find("/card0") != std::string::npos ? EROFS : 0;
}

// The card folder itself is read-only (mode 555): nothing in it can be
// made, renamed or removed, but its sub-folders stay writable.
int card_folder_read_only(const std::string& path) {
    const size_t cut = path.rfind('/');
    return cut != std::string::npos && ends_with(path.substr(0, cut), "/card0") ? EACCES : 0;
}

// One file that cannot be removed, and a save folder that cannot be moved.
int immutable_rep(const std::string& path) {
    return ends_with(path, "/.kovir-trash/KOVIR-B/REP") ? EPERM : 0;
}
int immutable_save(const std::string& path) {
    return ends_with(path, "/card0/KOVIR-A") ? EPERM : 0;
}

// A folder of sparse files of the card's size, beside the named ones.
void sparse_files(const fs::path& dir, int count) {
    for (int i = 0; i < count; ++i)
        sparse(dir / ("F" + std::to_string(1000 + i)), 8u << 20);
}

// The child's run: mounts, acts, and writes what the card then showed.
void run_child(const fs::path& root, const card_state& c, const fs::path& seen) {
    alarm(60); // a state that holds the start is a failure, not a stuck suite
    host_card_refuse_hook = c.refuse;
    mc_lib_mount_root(root.string());
    std::ofstream out(seen);
    s32 type = 0, free = 0, formatted = 0;
    result_of(McGetInfo(0, 0, &type, &free, &formatted));
    out << "in " << mc_lib_card_in(0) << "\nformatted " << formatted << "\n";
    if (c.action != MOUNT) {
        host_card_fault_reset();
        stop_point = c.stop_at;
        host_card_fault_hook = stop_here;
        s32 answer = 0;
        if (c.action == DELETE_A) {
            // As the game deletes a save: its files, then the folder.
            for (const listed& l : list("KOVIR-A/*"))
                if (l.name != "." && l.name != "..") erase("KOVIR-A/" + l.name);
            answer = erase("KOVIR-A");
        } else if (c.action == SAVE_A) {
            // As the game overwrites a save: the data file, then icon.sys.
            write_file("KOVIR-A/KOVIR-A", {'n', 'e', 'w'});
            answer = write_file("KOVIR-A/icon.sys", {'s', 'y', 's'});
        } else {
            answer = result_of(McFormat(0, 0));
        }
        host_card_fault_hook = nullptr;
        out << "answer " << answer << "\n";
        // What the card shows of the save afterwards is what the host holds.
        out << "KOVIR-A holds " << list("KOVIR-A/*").size() << "\n";
    }
    const std::vector<u8> a = read_file("KOVIR-A/KOVIR-A");
    out << "KOVIR-A reads " << std::string(a.begin(), a.end()) << "\n";
    out << "shows";
    for (const listed& l : list("/*"))
        out << " " << l.name;
    out << "\n";
    out.close();
    mc_lib_unmount_all();
    std::fflush(stderr);
    _exit(0);
}

std::string with_card(std::string text, const std::string& card) {
    for (size_t at; (at = text.find("{card}")) != std::string::npos;)
        text.replace(at, 6, card);
    return text;
}

std::string text_of(const fs::path& file) {
    std::ifstream in(file);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(CardStates, EachStateMountsAsItMayTellsWhyAndChangesOnlyWhatItSays) {
    const card_state table[] = {
        // Bookkeeping files larger than the store writes: damaged, not read.
        {"a marker of 100 GB",
         [](const fs::path& card) { sparse(card / ".kovir-card", u64(100) << 30); },
         MOUNT,
         false,
         {},
         {"kovir: {card}/.kovir-card is 107374182400 bytes, larger than the 4096 bytes the card "
          "allows it; the card is damaged and nothing on it is changed (the card in slot 1 "
          "cannot be used)\n"}},
        {"a journal of 100 GB",
         [](const fs::path& card) {
             marker(card);
             save(card / "KOVIR-A", OLD);
             sparse(card / ".kovir-journal", u64(100) << 30);
         },
         MOUNT,
         false,
         {},
         {"kovir: {card}/.kovir-journal is 107374182400 bytes, larger than the 4096 bytes"}},
        {"a save's record of 100 GB",
         [](const fs::path& card) {
             marker(card);
             save(card / "KOVIR-A", OLD);
             fs::resize_file(card / "KOVIR-A" / ".kovir-dir", u64(100) << 30);
             save(card / "KOVIR-B", NEW, 2);
         },
         MOUNT,
         true,
         {"KOVIR-B"},
         {"kovir: {card}/KOVIR-A/.kovir-dir is 107374182400 bytes, larger than the 1179728 bytes "
          "the card allows it; the card does not show {card}/KOVIR-A, and nothing in it is "
          "changed\n"}},
        // The largest record the store writes: one folder holding as many
        // files as the card's clusters can.
        {"a save's record at the largest the store writes",
         [](const fs::path& card) {
             marker(card);
             save(card / "KOVIR-A", OLD);
             fs::resize_file(card / "KOVIR-A" / ".kovir-dir", 80 + 2 * 8192 * 72);
         },
         MOUNT,
         true,
         {"KOVIR-A"},
         {}},
        {"a save's record a byte larger",
         [](const fs::path& card) {
             marker(card);
             save(card / "KOVIR-A", OLD);
             fs::resize_file(card / "KOVIR-A" / ".kovir-dir", 80 + 2 * 8192 * 72 + 1);
         },
         MOUNT,
         true,
         {},
         {"kovir: {card}/KOVIR-A/.kovir-dir is 1179729 bytes"}},
        {"200 saves of an 8-MB file each",
         [](const fs::path& card) {
             marker(card);
             for (int i = 0; i < 200; ++i)
                 sparse(card / ("KOVIR-" + std::to_string(1000 + i)) / "data", 8u << 20);
         },
         MOUNT,
         true,
         {},
         {"kovir: {card}/KOVIR-1000 takes 8194 KB, more than the card has beside its other "
          "saves; the card does not show {card}/KOVIR-1000, and nothing in it is changed\n",
          "kovir: 190 more folders in {card} are not shown for the same reasons; nothing in them "
          "is changed\n"}},
        {"a save past what the marker's card holds",
         [](const fs::path& card) {
             marker(card, true, 30);
             save(card / "KOVIR-A",
                  {{"KOVIR-A", std::string(20 * 1024, 'x')}, {"REP", std::string(20 * 1024, 'y')}});
         },
         MOUNT,
         true,
         {},
         {"kovir: {card}/KOVIR-A takes 42 KB, more than the card has beside its other saves; the "
          "card does not show {card}/KOVIR-A, and nothing in it is changed\n"}},

        // Leftovers no killed save makes: the live save stays, the leftover goes.
        {"a plain file staged for a journal",
         [](const fs::path& card) {
             marker(card);
             save(card / "KOVIR-A", OLD);
             put(card / ".kovir-stage" / "KOVIR-A", "12345");
             journal(card);
         },
         MOUNT,
         true,
         {"KOVIR-A"},
         {"kovir: {card}/.kovir-stage/KOVIR-A is a plain file, not a save folder; "
          "{card}/.kovir-journal is not followed: the save {card}/KOVIR-A is kept as it was, and "
          "the game's leftover is removed\n",
          "kovir: {card}/.kovir-stage/KOVIR-A is a plain file, which the game did not make; "
          "{card}/.kovir-stage/KOVIR-A is kept as {card}/.kovir-kept/KOVIR-A, where the game does "
          "not look\n"},
         {"card0/.kovir-journal", "card0/.kovir-stage"},
         {},
         0,
         ~0u,
         nullptr,
         {},
         {"card0/.kovir-stage/KOVIR-A", "card0/.kovir-kept/KOVIR-A"}},
        {"a symbolic link staged for a journal",
         [](const fs::path& card) {
             marker(card);
             save(card / "KOVIR-A", OLD);
             save(card.parent_path() / "elsewhere", NEW);
             fs::create_directories(card / ".kovir-stage");
             fs::create_directory_symlink(card.parent_path() / "elsewhere",
                                          card / ".kovir-stage" / "KOVIR-A");
             journal(card);
         },
         MOUNT,
         true,
         {"KOVIR-A"},
         {"kovir: {card}/.kovir-stage/KOVIR-A is a symbolic link to a folder, not a save folder; ",
          "kovir: {card}/.kovir-stage/KOVIR-A is a symbolic link to a folder, which the game did "
          "not make; {card}/.kovir-stage/KOVIR-A is kept as {card}/.kovir-kept/KOVIR-A"},
         {"card0/.kovir-journal", "card0/.kovir-stage"},
         {},
         0,
         ~0u,
         nullptr,
         {},
         {"card0/.kovir-stage/KOVIR-A", "card0/.kovir-kept/KOVIR-A"}},
        {"an empty folder staged for a journal",
         [](const fs::path& card) {
             marker(card);
             save(card / "KOVIR-A", OLD);
             fs::create_directories(card / ".kovir-stage" / "KOVIR-A");
             journal(card);
         },
         MOUNT,
         true,
         {"KOVIR-A"},
         {"kovir: {card}/.kovir-stage/KOVIR-A holds no folder record, so it is no whole save; "},
         {"card0/.kovir-stage", "card0/.kovir-journal"}},
        {"a staged save missing a file its record names",
         [](const fs::path& card) {
             marker(card);
             save(card / "KOVIR-A", OLD);
             save(card / ".kovir-stage" / "KOVIR-A", NEW);
             fs::remove(card / ".kovir-stage" / "KOVIR-A" / "icon.sys");
             journal(card);
         },
         MOUNT,
         true,
         {"KOVIR-A"},
         {"kovir: {card}/.kovir-stage/KOVIR-A/icon.sys, which its record names, is missing; "},
         {"card0/.kovir-stage", "card0/.kovir-journal"}},
        {"the staging folder a symbolic link",
         [](const fs::path& card) {
             marker(card);
             save(card / "KOVIR-A", OLD);
             save(card.parent_path() / "elsewhere" / "KOVIR-A", NEW);
             fs::create_directory_symlink(card.parent_path() / "elsewhere", card / ".kovir-stage");
             journal(card);
         },
         MOUNT,
         true,
         {"KOVIR-A"},
         {"kovir: {card}/.kovir-stage is a symbolic link to a folder, not a plain folder; ",
          "kovir: {card}/.kovir-stage is a symbolic link to a folder, which the game did not make; "
          "{card}/.kovir-stage is kept as {card}/.kovir-kept/.kovir-stage, where the game does not "
          "look\n"},
         {"card0/.kovir-journal"},
         {},
         0,
         ~0u,
         nullptr,
         {},
         {"card0/.kovir-stage", "card0/.kovir-kept/.kovir-stage"}},
        // The swap had moved the live save aside when the kill came, but
        // what it was to put in its place is not a save: the old one goes back.
        {"the save moved aside and a plain file staged",
         [](const fs::path& card) {
             marker(card);
             save(card / ".kovir-stage" / "KOVIR-A.old", OLD);
             put(card / ".kovir-stage" / "KOVIR-A", "12345");
             journal(card);
         },
         MOUNT,
         true,
         {"KOVIR-A"},
         {"the save {card}/KOVIR-A is kept as it was, and the game's leftover is removed\n",
          "kovir: {card}/.kovir-stage/KOVIR-A is a plain file, which the game did not make; "
          "{card}/.kovir-stage/KOVIR-A is kept as {card}/.kovir-kept/KOVIR-A, where the game does "
          "not look\n"},
         {"card0/.kovir-journal", "card0/.kovir-stage"},
         {"card0/.kovir-stage/KOVIR-A.old", "card0/KOVIR-A"},
         0,
         ~0u,
         nullptr,
         {},
         {"card0/.kovir-stage/KOVIR-A", "card0/.kovir-kept/KOVIR-A"}},
        // What a killed save leaves is still rolled forward, without a word.
        {"a whole save staged for a journal",
         [](const fs::path& card) {
             marker(card);
             save(card / "KOVIR-A", OLD);
             save(card / ".kovir-stage" / "KOVIR-A", NEW);
             journal(card);
         },
         MOUNT,
         true,
         {"KOVIR-A"},
         {},
         {"card0/.kovir-stage", "card0/.kovir-journal"},
         {"card0/.kovir-stage/KOVIR-A", "card0/KOVIR-A"}},

        // A marker at odds with the saves is what is damaged.
        {"a marker saying unformatted beside two saves",
         [](const fs::path& card) {
             marker(card, false);
             save(card / "KOVIR-A", OLD, 1);
             save(card / "KOVIR-B", NEW, 2);
         },
         MOUNT,
         true,
         {"KOVIR-A", "KOVIR-B"},
         {"kovir: {card}/.kovir-card says the card is unformatted, but it holds 2 saves; the card "
          "is used as formatted and its saves are kept (the marker is left as it is)\n"}},

        // Files the card cannot hold keep a save from being deleted, and say so.
        {"a hidden file in a save that is deleted",
         [](const fs::path& card) {
             marker(card);
             save(card / "KOVIR-A", OLD);
             put(card / "KOVIR-A" / ".DS_Store", "finder");
         },
         DELETE_A,
         true,
         {"KOVIR-A"},
         {"kovir: cannot write the card folder {card}: {card}/KOVIR-A/.DS_Store is a file the "
          "card cannot hold (its name starts with '.'), so the save folder {card}/KOVIR-A is not "
          "deleted; nothing on the card was changed\n"},
         {},
         {},
         MC_ERR_DENIED},
        {"a file over 8 MB in a save that is deleted",
         [](const fs::path& card) {
             marker(card);
             save(card / "KOVIR-A", OLD);
             sparse(card / "KOVIR-A" / "big", 9u << 20);
         },
         DELETE_A,
         true,
         {"KOVIR-A"},
         {"kovir: {card}/KOVIR-A/big is 9437184 bytes, larger than the 8388608 bytes the card "
          "allows it; the card does not show it\n",
          "kovir: cannot write the card folder {card}: {card}/KOVIR-A/big is 9437184 bytes, "
          "larger than the 8388608 bytes the card allows it, so the save folder {card}/KOVIR-A "
          "is not deleted; nothing on the card was changed\n"},
         {},
         {},
         MC_ERR_DENIED},
        {"a FIFO in a save that is deleted",
         [](const fs::path& card) {
             marker(card);
             save(card / "KOVIR-A", OLD);
             ASSERT_EQ(mkfifo((card / "KOVIR-A" / "data").c_str(), 0644), 0);
         },
         DELETE_A,
         true,
         {"KOVIR-A"},
         {"kovir: {card}/KOVIR-A/data is a FIFO, not a plain file; the card does not show it\n",
          "{card}/KOVIR-A/data is a FIFO, not a plain file, so the save folder {card}/KOVIR-A is "
          "not deleted; nothing on the card was changed\n"},
         {},
         {},
         MC_ERR_DENIED},
        // The format deletes from the newest save back: the one it cannot
        // delete is the oldest, and the newer one must still be there.
        {"a format with a hidden file in the oldest save",
         [](const fs::path& card) {
             marker(card);
             save(card / "KOVIR-A", OLD, 1);
             put(card / "KOVIR-A" / ".DS_Store", "finder");
             save(card / "KOVIR-B", NEW, 2);
         },
         FORMAT,
         true,
         {"KOVIR-A", "KOVIR-B"},
         {"{card}/KOVIR-A/.DS_Store is a file the card cannot hold (its name starts with '.'), so "
          "the save folder {card}/KOVIR-A is not deleted; nothing on the card was changed\n"},
         {},
         {},
         MC_ERR_DENIED},
        // The host stops the format at the second save's rename (the first
        // save took a rename and a flush).
        {"a format the host stops after one save",
         [](const fs::path& card) {
             marker(card);
             save(card / "KOVIR-A", OLD, 1);
             save(card / "KOVIR-B", NEW, 2);
         },
         FORMAT,
         true,
         {"KOVIR-A"},
         {"kovir: cannot write the card folder {card}: cannot move {card}/KOVIR-A into "
          "{card}/.kovir-trash: Input/output error; the format had deleted {card}/KOVIR-B when it "
          "stopped; the rest is as it was\n"},
         {"card0/KOVIR-B", "card0/.kovir-trash"},
         {},
         MC_ERR_OTHER,
         2},

        // What lies moved aside in the staging folder goes back only as a
        // whole save that fits: anything else is no save the game moved.
        {"a whole save moved aside with nothing in its place",
         [](const fs::path& card) {
             marker(card);
             save(card / ".kovir-stage" / "KOVIR-A.old", OLD);
         },
         MOUNT,
         true,
         {"KOVIR-A"},
         {"kovir: {card}/.kovir-stage/KOVIR-A.old is a save moved aside with nothing in its "
          "place; it is put back as {card}/KOVIR-A\n"},
         {"card0/.kovir-stage"},
         {"card0/.kovir-stage/KOVIR-A.old", "card0/KOVIR-A"}},
        {"a folder moved aside holding 100 sparse 8-MB files",
         [](const fs::path& card) {
             marker(card);
             save(card / "KOVIR-A", OLD);
             save(card / ".kovir-stage" / "BIG.old", NEW, 2);
             sparse_files(card / ".kovir-stage" / "BIG.old", 100);
         },
         MOUNT,
         true,
         {"KOVIR-A"},
         {"kovir: {card}/.kovir-stage/BIG.old takes 819254 KB, more than the card has beside its "
          "other saves; {card}/.kovir-stage/BIG.old is no save the game moved aside, so it is not "
          "put back as {card}/BIG, and what the game wrote of it is removed\n",
          "kovir: {card}/.kovir-stage/BIG.old/F1000 and 99 more are not the game's; "
          "{card}/.kovir-stage/BIG.old is kept as {card}/.kovir-kept/BIG.old, where the game "
          "does not look\n"},
         {"card0/.kovir-stage/BIG.old/.kovir-dir", "card0/.kovir-stage/BIG.old/KOVIR-A",
          "card0/.kovir-stage/BIG.old/icon.sys", "card0/.kovir-stage"},
         {},
         0,
         ~0u,
         nullptr,
         {},
         {"card0/.kovir-stage/BIG.old", "card0/.kovir-kept/BIG.old"}},
        {"a folder moved aside holding 1000 sparse 8-MB files and no record",
         [](const fs::path& card) {
             marker(card);
             save(card / "KOVIR-A", OLD);
             sparse_files(card / ".kovir-stage" / "BIG.old", 1000);
         },
         MOUNT,
         true,
         {"KOVIR-A"},
         {"kovir: {card}/.kovir-stage/BIG.old takes 8192501 KB, more than the card has",
          "kovir: {card}/.kovir-stage/BIG.old/F1000 and 999 more are not the game's; "
          "{card}/.kovir-stage/BIG.old is kept as {card}/.kovir-kept/BIG.old, where the game "
          "does not look\n"},
         {"card0/.kovir-stage"},
         {},
         0,
         ~0u,
         nullptr,
         {},
         {"card0/.kovir-stage/BIG.old", "card0/.kovir-kept/BIG.old"}},
        {"an empty folder moved aside",
         [](const fs::path& card) {
             marker(card);
             fs::create_directories(card / ".kovir-stage" / "NEWSAVE.old");
         },
         MOUNT,
         true,
         {},
         {"kovir: {card}/.kovir-stage/NEWSAVE.old holds no folder record, so it is no whole save; "
          "{card}/.kovir-stage/NEWSAVE.old is no save the game moved aside"},
         {"card0/.kovir-stage"}},
        {"a save moved aside holding a folder",
         [](const fs::path& card) {
             marker(card);
             save(card / ".kovir-stage" / "NEWSAVE.old", OLD);
             put(card / ".kovir-stage" / "NEWSAVE.old" / "photos" / "a.jpg", "jpeg");
         },
         MOUNT,
         true,
         {},
         {"kovir: {card}/.kovir-stage/NEWSAVE.old/photos is a folder, which no save folder of the "
          "card holds; ",
          "kovir: {card}/.kovir-stage/NEWSAVE.old/photos is not the game's; "
          "{card}/.kovir-stage/NEWSAVE.old is kept as {card}/.kovir-kept/NEWSAVE.old"},
         {"card0/.kovir-stage/NEWSAVE.old/.kovir-dir", "card0/.kovir-stage/NEWSAVE.old/KOVIR-A",
          "card0/.kovir-stage/NEWSAVE.old/icon.sys", "card0/.kovir-stage"},
         {},
         0,
         ~0u,
         nullptr,
         {},
         {"card0/.kovir-stage/NEWSAVE.old", "card0/.kovir-kept/NEWSAVE.old"}},
        // A journal's folder holding files its record does not name: all
        // of them count, and none is read when they cannot fit.
        {"a journal's folder with 100 sparse 8-MB files it does not name",
         [](const fs::path& card) {
             marker(card);
             save(card / "KOVIR-A", OLD);
             save(card / ".kovir-stage" / "KOVIR-A", NEW);
             sparse_files(card / ".kovir-stage" / "KOVIR-A", 100);
             journal(card);
         },
         MOUNT,
         true,
         {"KOVIR-A"},
         {"kovir: {card}/.kovir-stage/KOVIR-A takes 819254 KB, more than the card has beside its "
          "other saves; {card}/.kovir-journal is not followed: the save {card}/KOVIR-A is kept as "
          "it was, and the game's leftover is removed\n",
          // (A finished copy's record names what is the game's: the rest stays.)
          "kovir: {card}/.kovir-stage/KOVIR-A/F1000 and 99 more are not the game's; "
          "{card}/.kovir-stage/KOVIR-A is kept as {card}/.kovir-kept/KOVIR-A, where the game "
          "does not look\n"},
         {"card0/.kovir-stage/KOVIR-A/.kovir-dir", "card0/.kovir-stage/KOVIR-A/KOVIR-A",
          "card0/.kovir-stage/KOVIR-A/icon.sys", "card0/.kovir-stage", "card0/.kovir-journal"},
         {},
         0,
         ~0u,
         nullptr,
         {},
         {"card0/.kovir-stage/KOVIR-A", "card0/.kovir-kept/KOVIR-A"}},

        // Leftovers the host will not remove stay outside the card's view,
        // named; the saves are used all the same.
        {"a read-only card folder with a leftover in the trash",
         [](const fs::path& card) {
             marker(card);
             save(card / "KOVIR-A", OLD);
             put(card / ".kovir-trash" / "old" / "data", "x");
         },
         DELETE_A,
         true,
         {"KOVIR-A"},
         {"kovir: {card}/.kovir-trash/old/data is not the game's; cannot move "
          "{card}/.kovir-trash/old into {card}/.kovir-kept: Read-only file system, nor into "
          "{card}/.kovir-kept.1 to .kovir-kept.9: Read-only file system; it is left where it "
          "is, and the card is used without it\n",
          "kovir: cannot write the card folder {card}: cannot move {card}/KOVIR-A into "
          "{card}/.kovir-trash: Read-only file system; nothing on the card was changed\n"},
         {},
         {},
         MC_ERR_DENIED,
         ~0u,
         read_only},
        {"a save to a read-only card folder",
         [](const fs::path& card) {
             marker(card);
             save(card / "KOVIR-A", OLD);
         },
         SAVE_A,
         true,
         {"KOVIR-A"},
         {"kovir: cannot write the card folder {card}: cannot make {card}/.kovir-stage: Read-only "
          "file system; nothing on the card was changed\n"},
         {},
         {},
         MC_ERR_DENIED,
         ~0u,
         read_only},
        // A kill between the two renames of a journalled save, on a card
        // folder the host will not change: the card is read as it stands
        // (the newer whole copy, or the save moved aside), every save shown;
        // nothing is tidied, and every change is refused, saying why.
        {"a kill's leftover between the two renames on a read-only mount",
         [](const fs::path& card) {
             marker(card);
             save(card / ".kovir-stage" / "KOVIR-A.old", OLD);
             save(card / ".kovir-stage" / "KOVIR-A", NEW);
             journal(card);
             save(card / "KOVIR-B", {{"KOVIR-B", "b"}, {"icon.sys", "b sys"}}, 2);
         },
         SAVE_A,
         true,
         {"KOVIR-A", "KOVIR-B"},
         {"kovir: cannot tidy {card}: cannot put {card}/.kovir-stage/KOVIR-A in place of "
          "{card}/KOVIR-A: Read-only file system, nor {card}/.kovir-stage/KOVIR-A.old back: "
          "Read-only file system; the card is read as it stands ({card}/KOVIR-A as "
          "{card}/.kovir-stage/KOVIR-A holds it), and no save is written to it until a start "
          "can tidy it\n",
          "kovir: cannot write the card folder {card}: the card is read as it stands, since the "
          "start could not tidy it (cannot put {card}/.kovir-stage/KOVIR-A in place of "
          "{card}/KOVIR-A: Read-only file system, nor {card}/.kovir-stage/KOVIR-A.old back: "
          "Read-only file system); nothing on the card was changed\n"},
         {},
         {},
         MC_ERR_DENIED,
         ~0u,
         read_only,
         {},
         {},
         "new data"},
        {"a kill's leftover between the two renames on a card folder of mode 555",
         [](const fs::path& card) {
             marker(card);
             save(card / ".kovir-stage" / "KOVIR-A.old", OLD);
             save(card / ".kovir-stage" / "KOVIR-A", NEW);
             journal(card);
         },
         DELETE_A,
         true,
         {"KOVIR-A"},
         {"kovir: cannot tidy {card}: cannot put {card}/.kovir-stage/KOVIR-A in place of "
          "{card}/KOVIR-A: Permission denied, nor {card}/.kovir-stage/KOVIR-A.old back: "
          "Permission denied; the card is read as it stands",
          "kovir: cannot write the card folder {card}: the card is read as it stands, since the "
          "start could not tidy it ("},
         {},
         {},
         MC_ERR_DENIED,
         ~0u,
         card_folder_read_only,
         {},
         {},
         "new data"},
        {"a save moved aside with nothing in its place on a card folder of mode 555",
         [](const fs::path& card) {
             marker(card);
             save(card / ".kovir-stage" / "KOVIR-A.old", OLD);
         },
         MOUNT,
         true,
         {"KOVIR-A"},
         {"kovir: cannot tidy {card}: cannot put {card}/.kovir-stage/KOVIR-A.old back as "
          "{card}/KOVIR-A: Permission denied; the card is read as it stands ({card}/KOVIR-A as "
          "{card}/.kovir-stage/KOVIR-A.old holds it), and no save is written to it until a "
          "start can tidy it\n"},
         {},
         {},
         0,
         ~0u,
         card_folder_read_only,
         {},
         {},
         "old data"},
        {"an immutable file in a deleted save left in the trash",
         [](const fs::path& card) {
             marker(card);
             save(card / "KOVIR-A", OLD);
             save(card / ".kovir-trash" / "KOVIR-B", {{"REP", "key"}});
         },
         MOUNT,
         true,
         {"KOVIR-A"},
         {"kovir: cannot remove {card}/.kovir-trash/KOVIR-B/REP: Operation not permitted; "
          "{card}/.kovir-trash/KOVIR-B is kept as {card}/.kovir-kept/KOVIR-B, where the game "
          "does not look\n"},
         {"card0/.kovir-trash"},
         {},
         0,
         ~0u,
         immutable_rep,
         {},
         {"card0/.kovir-trash/KOVIR-B", "card0/.kovir-kept/KOVIR-B"}},
        // In the game's hidden folders only what it can show it wrote goes:
        // the user's notes beside a save's record (copied there), or in a
        // folder with no record, are kept aside whole, named once.
        {"the user's notes beside a save's record in the trash",
         [](const fs::path& card) {
             marker(card);
             save(card / "KOVIR-A", OLD);
             save(card / ".kovir-trash" / "KOVIR-Q", OLD);
             put(card / ".kovir-trash" / "KOVIR-Q" / "notes.txt", "mine");
         },
         MOUNT,
         true,
         {"KOVIR-A"},
         {"kovir: {card}/.kovir-trash/KOVIR-Q/notes.txt is not the game's; "
          "{card}/.kovir-trash/KOVIR-Q is kept as {card}/.kovir-kept/KOVIR-Q, where the game "
          "does not look\n"},
         {"card0/.kovir-trash", "card0/.kovir-trash/KOVIR-Q/.kovir-dir",
          "card0/.kovir-trash/KOVIR-Q/KOVIR-A", "card0/.kovir-trash/KOVIR-Q/icon.sys"},
         {},
         0,
         ~0u,
         nullptr,
         {},
         {"card0/.kovir-trash/KOVIR-Q", "card0/.kovir-kept/KOVIR-Q"}},
        // The marker being written is the game's only as the game writes
        // it: the marker's lines with the user's own after them are kept.
        {"the marker's lines and the user's notes at the marker being written",
         [](const fs::path& card) {
             marker(card);
             save(card / "KOVIR-A", OLD);
             put(card / ".kovir-card.tmp",
                 "kovir-card\nformatted 1\nclusters 8192\nmy own notes\n");
         },
         MOUNT,
         true,
         {"KOVIR-A"},
         {"kovir: {card}/.kovir-card.tmp does not read as the game's marker; "
          "{card}/.kovir-card.tmp is kept as {card}/.kovir-kept/.kovir-card.tmp, where the game "
          "does not look\n"},
         {},
         {},
         0,
         ~0u,
         nullptr,
         {},
         {"card0/.kovir-card.tmp", "card0/.kovir-kept/.kovir-card.tmp"}},
        {"exactly the marker at the marker being written",
         [](const fs::path& card) {
             marker(card);
             save(card / "KOVIR-A", OLD);
             put(card / ".kovir-card.tmp", "kovir-card\nformatted 1\nclusters 8192\n");
         },
         MOUNT,
         true,
         {"KOVIR-A"},
         {},
         {"card0/.kovir-card.tmp"}},
        {"the user's notes in a folder of the trash with no record",
         [](const fs::path& card) {
             marker(card);
             save(card / "KOVIR-A", OLD);
             put(card / ".kovir-trash" / "FOO" / "notes.txt", "mine");
         },
         MOUNT,
         true,
         {"KOVIR-A"},
         {"kovir: {card}/.kovir-trash/FOO/notes.txt is not the game's; {card}/.kovir-trash/FOO is "
          "kept as {card}/.kovir-kept/FOO, where the game does not look\n"},
         {"card0/.kovir-trash"},
         {},
         0,
         ~0u,
         nullptr,
         {},
         {"card0/.kovir-trash/FOO", "card0/.kovir-kept/FOO"}},
        {"the user's notes in a folder moved aside with no record",
         [](const fs::path& card) {
             marker(card);
             put(card / ".kovir-stage" / "FOO.old" / "notes.txt", "mine");
         },
         MOUNT,
         true,
         {},
         {"kovir: {card}/.kovir-stage/FOO.old holds no folder record, so it is no whole save; "
          "{card}/.kovir-stage/FOO.old is no save the game moved aside, so it is not put back as "
          "{card}/FOO, and what the game wrote of it is removed\n",
          "kovir: {card}/.kovir-stage/FOO.old/notes.txt is not the game's; "
          "{card}/.kovir-stage/FOO.old is kept as {card}/.kovir-kept/FOO.old, where the game does "
          "not look\n"},
         {"card0/.kovir-stage"},
         {},
         0,
         ~0u,
         nullptr,
         {},
         {"card0/.kovir-stage/FOO.old", "card0/.kovir-kept/FOO.old"}},
        // A delete the host refuses leaves nothing of itself and names the folder.
        {"an immutable save folder that is deleted",
         [](const fs::path& card) {
             marker(card);
             save(card / "KOVIR-A", OLD);
         },
         DELETE_A,
         true,
         {"KOVIR-A"},
         {"kovir: cannot write the card folder {card}: cannot move {card}/KOVIR-A into "
          "{card}/.kovir-trash: Operation not permitted; nothing on the card was changed\n"},
         {},
         {},
         MC_ERR_DENIED,
         ~0u,
         immutable_save},

        // A marker that does not read as one is named, and nothing changes.
        {"an empty marker",
         [](const fs::path& card) { put(card / ".kovir-card", ""); },
         MOUNT,
         false,
         {},
         {"kovir: {card}/.kovir-card does not read as a card's marker (it is empty); the card is "
          "damaged and nothing on it is changed (the card in slot 1 cannot be used)\n"}},
        {"a marker of junk",
         [](const fs::path& card) {
             put(card / ".kovir-card", "hello there\n");
             save(card / "KOVIR-A", OLD);
         },
         MOUNT,
         false,
         {},
         {"kovir: {card}/.kovir-card does not read as a card's marker (its first line is not "
          "\"kovir-card\"); the card is damaged"}},
        {"a binary marker",
         [](const fs::path& card) {
             put(card / ".kovir-card", std::string("\x7f"
                                                   "ELF\0\1",
                                                   6));
         },
         MOUNT,
         false,
         {},
         {"kovir: {card}/.kovir-card does not read as a card's marker (it holds bytes that are not "
          "text); the card is damaged"}},
        {"a marker with CR LF line ends",
         [](const fs::path& card) {
             put(card / ".kovir-card", "kovir-card\r\nformatted 1\r\nclusters 8192\r\n");
             save(card / "KOVIR-A", OLD);
         },
         MOUNT,
         false,
         {},
         {"kovir: {card}/.kovir-card does not read as a card's marker (its lines end in CR LF, "
          "and a card's marker has lines ending in LF); the card is damaged"}},
        // A save folder a symbolic link took the place of is named.
        {"a save folder replaced by a symbolic link",
         [](const fs::path& card) {
             marker(card);
             save(card / "KOVIR-A", OLD);
             save(card.parent_path() / "elsewhere", NEW);
             fs::create_directory_symlink(card.parent_path() / "elsewhere", card / "KOVIR-B");
         },
         MOUNT,
         true,
         {"KOVIR-A"},
         {"kovir: {card}/KOVIR-B is a symbolic link to a folder, not a save folder; the card does "
          "not show it\n"}},

        // One save folder whose record is not what the store writes is not
        // shown, named; the saves that are fine are.
        {"a save's record a FIFO",
         [](const fs::path& card) {
             marker(card);
             save(card / "KOVIR-A", OLD);
             save(card / "KOVIR-B", NEW, 2);
             fs::remove(card / "KOVIR-B" / ".kovir-dir");
             ASSERT_EQ(mkfifo((card / "KOVIR-B" / ".kovir-dir").c_str(), 0644), 0);
         },
         MOUNT,
         true,
         {"KOVIR-A"},
         {"kovir: {card}/KOVIR-B/.kovir-dir is a FIFO, not a plain file; the card does not show "
          "{card}/KOVIR-B, and nothing in it is changed\n"}},
        {"a save's record a folder",
         [](const fs::path& card) {
             marker(card);
             save(card / "KOVIR-A", OLD);
             save(card / "KOVIR-B", NEW, 2);
             fs::remove(card / "KOVIR-B" / ".kovir-dir");
             put(card / "KOVIR-B" / ".kovir-dir" / "x", "x");
         },
         MOUNT,
         true,
         {"KOVIR-A"},
         {"kovir: {card}/KOVIR-B/.kovir-dir is a folder, not a plain file; the card does not show "
          "{card}/KOVIR-B, and nothing in it is changed\n"}},
        {"a save's record a symbolic link",
         [](const fs::path& card) {
             marker(card);
             save(card / "KOVIR-A", OLD);
             save(card / "KOVIR-B", NEW, 2);
             fs::rename(card / "KOVIR-B" / ".kovir-dir", card.parent_path() / "record");
             fs::create_symlink(card.parent_path() / "record", card / "KOVIR-B" / ".kovir-dir");
         },
         MOUNT,
         true,
         {"KOVIR-A"},
         {"kovir: {card}/KOVIR-B/.kovir-dir is a symbolic link to a plain file, not a plain file; "
          "the card does not show {card}/KOVIR-B, and nothing in it is changed\n"}},
        {"a save's record of 2 MB",
         [](const fs::path& card) {
             marker(card);
             save(card / "KOVIR-A", OLD);
             save(card / "KOVIR-B", NEW, 2);
             fs::resize_file(card / "KOVIR-B" / ".kovir-dir", 2u << 20);
         },
         MOUNT,
         true,
         {"KOVIR-A"},
         {"kovir: {card}/KOVIR-B/.kovir-dir is 2097152 bytes, larger than the 1179728 bytes the "
          "card allows it; the card does not show {card}/KOVIR-B, and nothing in it is "
          "changed\n"}},
        // Two big folders of the user's: the game's saves come first, then
        // what fits beside them; the rest is named and left alone.
        {"two folders of 5 MB of the user's beside a save",
         [](const fs::path& card) {
             marker(card);
             save(card / "KOVIR-A", OLD);
             sparse(card / "BACKUP1" / "disk.img", 5u << 20);
             sparse(card / "BACKUP2" / "disk.img", 5u << 20);
         },
         MOUNT,
         true,
         {"KOVIR-A", "BACKUP1"},
         {"kovir: {card}/BACKUP2 takes 5122 KB, more than the card has beside its other saves; "
          "the card does not show {card}/BACKUP2, and nothing in it is changed\n"}},
        // A journal rolled forward over a save folder holding the user's
        // files: the new save takes its place and the user's files stay in it.
        {"a journal over a save holding the user's file and folder",
         [](const fs::path& card) {
             marker(card);
             save(card / "KOVIR-A", OLD);
             put(card / "KOVIR-A" / "notes.txt", "mine");
             put(card / "KOVIR-A" / "photos" / "a.jpg", "jpeg");
             save(card / ".kovir-stage" / "KOVIR-A", NEW);
             journal(card);
         },
         MOUNT,
         true,
         {"KOVIR-A"},
         {"kovir: {card}/KOVIR-A/notes.txt and 1 more are not the game's: they came into the save "
          "folder before the save took its place, and are kept in it\n"},
         {"card0/.kovir-stage", "card0/.kovir-journal"},
         {"card0/.kovir-stage/KOVIR-A", "card0/KOVIR-A"},
         0,
         ~0u,
         nullptr,
         {"card0/KOVIR-A/notes.txt", "card0/KOVIR-A/photos"}},
    };
    for (const card_state& c : table) {
        SCOPED_TRACE(c.what);
        test_support::temp_dir dir, out;
        const fs::path root = dir.path();
        const fs::path card = root / "card0";
        fs::create_directories(card);
        c.make(card);
        if (HasFatalFailure()) return;
        const auto before = test_support::file_tree(root);

        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (!std::freopen((out / "said").c_str(), "w", stderr)) _exit(90);
            run_child(root, c, out / "seen");
        }
        int status = 0;
        struct rusage used {};
        ASSERT_EQ(wait4(child, &status, 0, &used), child);
        // Nothing larger than the card is read: the run stays small whatever
        // the folder holds (the limit leaves room for the sanitizers).
        EXPECT_LT(used.ru_maxrss, 400 * 1024) << "KB resident at most";
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            ADD_FAILURE() << "the run was stopped (signal "
                          << (WIFSIGNALED(status) ? WTERMSIG(status) : 0) << ")\n"
                          << text_of(out / "said");
            continue;
        }

        const std::string said = text_of(out / "said");
        for (const std::string& s : c.said)
            EXPECT_NE(said.find(with_card(s, card.string())), std::string::npos)
                << with_card(s, card.string()) << "\nnot in:\n"
                << said;
        if (c.said.empty()) {
            EXPECT_EQ(said, "");
        }
        const std::string seen = text_of(out / "seen");
        std::string shows = "shows";
        for (const std::string& s : c.shows)
            shows += " " + s;
        EXPECT_NE(seen.find("in " + std::to_string(c.in) + "\n"), std::string::npos) << seen;
        EXPECT_NE(seen.find(shows + "\n"), std::string::npos) << seen;
        if (c.in) {
            EXPECT_NE(seen.find("formatted 1\n"), std::string::npos) << seen;
        }
        if (c.action != MOUNT) {
            EXPECT_NE(seen.find("answer " + std::to_string(c.answer) + "\n"), std::string::npos)
                << seen;
        }
        if (!c.a_reads.empty()) {
            EXPECT_NE(seen.find("KOVIR-A reads " + c.a_reads + "\n"), std::string::npos) << seen;
        }
        if (c.action == DELETE_A || c.action == SAVE_A) {
            // Its two files back on the card, with "." and "..".
            EXPECT_NE(seen.find("KOVIR-A holds 4\n"), std::string::npos) << seen;
        }

        // The tree is as it was, but for what the row says went or moved.
        std::map<std::string, std::string> want;
        for (const auto& [path, what] : before) {
            // What moves goes where it is moved, but for what the row says
            // went of it.
            std::string from, to;
            for (const auto& m : {c.moved, c.kept})
                if (!m.first.empty() && under(path, m.first)) {
                    from = m.first;
                    to = m.second + path.substr(m.first.size());
                }
            bool went = false;
            for (const std::string& g : c.gone)
                went |= under(path, g) && (from.empty() || (c.kept.first == from && under(g, from)));
            for (const auto& m : {c.moved, c.kept})
                if (!m.first.empty() && under(path, m.second)) went = true;
            bool stays = false;
            for (const std::string& k : c.stays)
                stays |= under(path, k);
            if (stays) {
                want[path] = what;
                continue;
            }
            if (!to.empty() && !went)
                want[to] = what;
            else if (!went)
                want[path] = what;
        }
        if (!c.kept.first.empty()) want[c.kept.second.substr(0, c.kept.second.rfind('/'))] = "kind 2";
        auto after = test_support::file_tree(root);
        // A format the host stopped may leave the trash it was using.
        if (c.stop_at != ~0u)
            std::erase_if(after,
                          [](const auto& e) { return under(e.first, "card0/.kovir-trash"); });
        EXPECT_EQ(after, want);
    }
}

} // namespace
