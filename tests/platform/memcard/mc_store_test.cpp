// The folder store under the card library, driven through the library calls
// as the game makes them: a seeded random run against a model of the card,
// and a save overwritten under SIGKILL at every step.
#include "mc_card_rig.h"
#include "platform/memcard/mc_store.h"
#include "support/file_tree.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace mc_rig;

// The card as the game should see it, and as the host should keep it.
struct model_file {
    std::string name;
    std::vector<u8> data;
};
struct model_folder {
    std::string name;
    std::vector<model_file> files;
};
using model_card = std::vector<model_folder>;

model_folder* find(model_card& card, const std::string& name) {
    for (model_folder& f : card)
        if (f.name == name) return &f;
    return nullptr;
}

model_file* find(model_folder& folder, const std::string& name) {
    for (model_file& f : folder.files)
        if (f.name == name) return &f;
    return nullptr;
}

u32 clusters_of(size_t bytes) {
    return u32((bytes + 1023) / 1024);
}

u32 used_of(const model_card& card) {
    u32 used = 0;
    for (const model_folder& f : card) {
        used += u32((f.files.size() + 3) / 2);
        for (const model_file& file : f.files)
            used += clusters_of(file.data.size());
    }
    return used;
}

struct model {
    u32 capacity;
    model_card committed, view;
    std::string staged;

    void drop() {
        if (staged.empty()) return;
        model_folder* was = find(committed, staged);
        std::erase_if(view, [&](const model_folder& f) { return f.name == staged; });
        if (was) {
            // Back in its place in the creation order.
            size_t at = 0;
            for (const model_folder& f : committed) {
                if (&f == was) break;
                if (find(view, f.name)) ++at;
            }
            view.insert(view.begin() + long(at), *was);
        }
        staged.clear();
    }
    void begin(const std::string& folder) {
        if (staged != folder) drop();
        staged = folder;
    }
    void reset() {
        view = committed;
        staged.clear();
    }
    u32 free() const {
        const u32 used = used_of(view);
        return used >= capacity ? 0 : capacity - used;
    }
};

void expect_card_is(const model& m, const std::string& when) {
    SCOPED_TRACE(when);
    const std::vector<listed> root = list("/*");
    ASSERT_EQ(root.size(), m.view.size());
    for (size_t i = 0; i < root.size(); ++i) {
        const model_folder& f = m.view[i];
        EXPECT_EQ(root[i].name, f.name);
        const std::vector<listed> inside = list(f.name + "/*");
        ASSERT_EQ(inside.size(), f.files.size() + 2) << f.name;
        EXPECT_EQ(inside[0].name, ".");
        EXPECT_EQ(inside[1].name, "..");
        for (size_t j = 0; j < f.files.size(); ++j) {
            EXPECT_EQ(inside[j + 2].name, f.files[j].name);
            EXPECT_EQ(inside[j + 2].size, f.files[j].data.size());
            EXPECT_EQ(read_file(f.name + "/" + f.files[j].name), f.files[j].data)
                << f.name << "/" << f.files[j].name;
        }
        const s32 entries = s32(f.files.size()) + 2;
        EXPECT_EQ(result_of(McGetEntSpace(0, 0, f.name.c_str())),
                  2 * ((entries + 1) / 2) - entries);
    }
    EXPECT_EQ(free_clusters(), s32(m.free()));
}

// Writes a file as the game does, following the store's rules in the model;
// got is the library's answer (checked unless check is false).
void model_write(model& m, const std::string& folder, const std::string& name,
                 const std::vector<u8>& data, s32 got, bool check = true) {
    auto expect = [&](s32 want) {
        if (check) {
            EXPECT_EQ(got, want);
        }
    };
    if (!find(m.view, folder)) {
        expect(MC_ERR_NOT_FOUND);
        return;
    }
    m.begin(folder);
    model_folder* f = find(m.view, folder);
    model_file* old = find(*f, name);
    if (!old) {
        const u32 more = u32((f->files.size() + 4) / 2 - (f->files.size() + 3) / 2);
        if (m.free() < more) {
            expect(MC_ERR_FULL);
            m.drop();
            return;
        }
        f->files.push_back({name, {}});
        old = &f->files.back();
    }
    if (clusters_of(data.size()) > m.free() + clusters_of(old->data.size())) {
        expect(MC_ERR_FULL);
        m.drop();
        return;
    }
    expect(0);
    old->data = data;
    if (name == "icon.sys") {
        // The whole folder lands.
        model_folder* was = find(m.committed, folder);
        if (was)
            *was = *f;
        else
            m.committed.push_back(*f);
        m.staged.clear();
    }
}

// Whether the card shows exactly these folders and files (no test failure).
bool card_matches(const model_card& card) {
    const std::vector<listed> root = list("/*");
    if (root.size() != card.size()) return false;
    for (size_t i = 0; i < card.size(); ++i) {
        if (root[i].name != card[i].name) return false;
        const std::vector<listed> inside = list(card[i].name + "/*");
        if (inside.size() != card[i].files.size() + 2) return false;
        for (size_t j = 0; j < card[i].files.size(); ++j)
            if (inside[j + 2].name != card[i].files[j].name ||
                read_file(card[i].name + "/" + card[i].files[j].name) != card[i].files[j].data)
                return false;
    }
    return true;
}

class CardStore : public ::testing::Test {
  protected:
    void SetUp() override {
        host_card_fault_reset();
        host_card_fault_hook = nullptr;
    }
    void TearDown() override {
        host_card_fault_hook = nullptr;
        host_card_fault_reset();
        mc_lib_unmount_all();
    }
    void mount() {
        mc_lib_mount_root(root.path().string());
        free_clusters(); // the answer after an insertion
    }
    test_support::temp_dir root;
};

u32 fault_at;
bool fault_when(u32 point) {
    return point == fault_at;
}

TEST_F(CardStore, RandomCallsPullsFormatsAndCrashesKeepTheCardAsTheModelSays) {
    std::mt19937 rng(20261213);
    model m{30, {}, {}, {}};
    make_card(root.path().string(), m.capacity);
    mount();
    const char* folders[] = {"KOVIR-000000A", "KOVIR-000000B", "KOVIR-000000C"};
    const char* names[] = {"data", "icon.ico", "REP", "icon.sys"};
    for (int step = 0; step < 400; ++step) {
        const std::string folder = folders[rng() % 3];
        const std::string name = names[rng() % 4];
        const int op = int(rng() % 100);
        std::string what;
        if (op < 20) {
            what = "mkdir " + folder;
            const s32 got = make_dir(folder);
            if (find(m.view, folder)) {
                EXPECT_EQ(got, MC_ERR_NOT_FOUND);
            } else if (m.free() < 1) {
                EXPECT_EQ(got, MC_ERR_FULL);
            } else {
                EXPECT_EQ(got, 0);
                m.begin(folder);
                m.view.push_back({folder, {}});
            }
        } else if (op < 64) {
            const std::vector<u8> data = bytes(size_t(rng() % 12000), u8(step));
            what = "write " + folder + "/" + name + " " + std::to_string(data.size());
            model_write(m, folder, name, data, write_file(folder + "/" + name, data));
        } else if (op < 72) {
            what = "delete " + folder + "/" + name;
            const s32 got = erase(folder + "/" + name);
            model_folder* f = find(m.view, folder);
            if (!f || !find(*f, name)) {
                EXPECT_EQ(got, MC_ERR_NOT_FOUND);
            } else {
                EXPECT_EQ(got, 0);
                m.begin(folder);
                std::erase_if(find(m.view, folder)->files,
                              [&](const model_file& x) { return x.name == name; });
            }
        } else if (op < 76) {
            what = "delete folder " + folder;
            const s32 got = erase(folder);
            model_folder* f = find(m.view, folder);
            if (!f) {
                EXPECT_EQ(got, MC_ERR_NOT_FOUND);
            } else if (!f->files.empty()) {
                EXPECT_EQ(got, MC_ERR_NOT_EMPTY);
                // The folder the delete left is shown as the host holds it.
                if (m.staged == folder) m.drop();
            } else {
                EXPECT_EQ(got, 0);
                if (m.staged != folder) m.drop();
                std::erase_if(m.view, [&](const model_folder& x) { return x.name == folder; });
                std::erase_if(m.committed, [&](const model_folder& x) { return x.name == folder; });
                m.staged.clear();
            }
        } else if (op < 81) {
            what = "pull and insert";
            mc_lib_pull(0);
            EXPECT_EQ(make_dir(folder), MC_ERR_NO_CARD);
            mc_lib_insert(0);
            EXPECT_EQ(make_dir(folder), MC_ERR_CHANGED);
            free_clusters();
            m.reset();
        } else if (op < 85) {
            what = "game ends";
            mc_lib_unmount_all();
            mount();
            m.reset();
        } else if (op < 86) {
            what = "format";
            EXPECT_EQ(result_of(McFormat(0, 0)), 0);
            m.committed.clear();
            m.reset();
        } else {
            // Killed inside the last file of a save.
            fault_at = u32(rng() % 12);
            what = "crash at point " + std::to_string(fault_at) + " writing " + folder;
            const std::vector<u8> data = bytes(size_t(964), u8(step));
            host_card_fault_hook = fault_when;
            const s32 got = write_file(folder + "/icon.sys", data);
            const bool crashed = host_card_fault_stopped();
            host_card_fault_hook = nullptr;
            host_card_fault_reset();
            if (!crashed) {
                model_write(m, folder, "icon.sys", data, got);
            } else {
                // Either the save landed whole or nothing of it did.
                model after = m;
                model_write(after, folder, "icon.sys", data, got, false);
                mc_lib_unmount_all();
                mount();
                const bool landed = card_matches(after.committed);
                EXPECT_TRUE(landed || card_matches(m.committed));
                if (landed) m.committed = after.committed;
            }
            mc_lib_unmount_all();
            mount();
            m.reset();
        }
        expect_card_is(m, "step " + std::to_string(step) + ": " + what);
        if (HasFatalFailure()) return;
    }
}

// The overwrite road of a save: the old data file and icon.sys deleted, the
// new ones written; then calls_done() after each call.
void overwrite_road(const std::vector<u8>& data, const std::vector<u8>& icon_sys,
                    void (*after_call)(int)) {
    const std::string dir = "KOVIR-000000QKSYSTEM";
    int call = 0;
    erase(dir + "/" + dir);
    after_call(call++);
    const s32 fd = result_of(McOpen(0, 0, (dir + "/" + dir).c_str(), MC_OPEN_CREATE));
    after_call(call++);
    result_of(McWrite(fd, data.data(), s32(data.size())));
    after_call(call++);
    result_of(McClose(fd));
    after_call(call++);
    erase(dir + "/icon.sys");
    after_call(call++);
    const s32 fd2 = result_of(McOpen(0, 0, (dir + "/icon.sys").c_str(), MC_OPEN_CREATE));
    after_call(call++);
    result_of(McWrite(fd2, icon_sys.data(), s32(icon_sys.size())));
    after_call(call++);
    result_of(McClose(fd2));
    after_call(call++);
}

int kill_after_call;
void kill_at_call(int call) {
    if (call == kill_after_call) raise(SIGKILL);
}
void no_kill(int) {}
bool kill_at_point(u32 point) {
    if (point == fault_at) raise(SIGKILL);
    return false;
}
// A user's file the host will not link into the new save (an immutable
// file, another user's file under protected hard links): refused at the
// save folder's name, so that it moves once the folder is elsewhere.
std::string unlinkable;
int refuse_unlinkable(const std::string& path) {
    return path == unlinkable ? EPERM : 0;
}

class CardStoreKill : public CardStore, public ::testing::WithParamInterface<bool> {};

TEST_P(CardStoreKill, AKilledOverwriteLeavesTheOldSaveOrTheNewOneWhole) {
    host_card_no_exchange = GetParam();
    const std::string dir = "KOVIR-000000QKSYSTEM";
    const std::vector<u8> old_data = bytes(16384, 1), new_data = bytes(16384, 2);
    const std::vector<u8> old_sys = bytes(964, 3), new_sys = bytes(964, 4);
    const std::vector<u8> icon = bytes(5000, 5);
    // Beside the save, a user's file larger than the card (so the card does
    // not show it) that the host will not link into the new save.
    const std::vector<u8> video = bytes(70000, 6);
    namespace fs = std::filesystem;
    const fs::path card = root.path() / "card0";
    make_card(root.path().string(), 64);
    mount();
    ASSERT_EQ(make_dir(dir), 0);
    ASSERT_EQ(write_file(dir + "/" + dir, old_data), 0);
    ASSERT_EQ(write_file(dir + "/gamedata.ico", icon), 0);
    ASSERT_EQ(write_file(dir + "/icon.sys", old_sys), 0);
    const auto put_video = [&] {
        if (!fs::exists(card / dir / "video.bin"))
            std::ofstream(card / dir / "video.bin", std::ios::binary)
                .write(reinterpret_cast<const char*>(video.data()), std::streamsize(video.size()));
    };
    put_video();
    unlinkable = (card / dir / "video.bin").string();
    host_card_refuse_hook = refuse_unlinkable;

    // How many fault points the road passes, counted on a copy of the card.
    test_support::temp_dir spare;
    std::filesystem::copy(root.path(), spare.path(), std::filesystem::copy_options::recursive);
    mc_lib_mount_root(spare.path().string());
    free_clusters();
    host_card_fault_reset();
    overwrite_road(new_data, new_sys, no_kill);
    const u32 points = host_card_fault_points();
    ASSERT_GT(points, 3u);
    mc_lib_unmount_all();

    bool saw_old = false, saw_new = false;
    const int calls = 8;
    for (u32 n = 0; n < u32(calls) + points; ++n) {
        SCOPED_TRACE(n < u32(calls) ? "killed after call " + std::to_string(n)
                                    : "killed at fault point " + std::to_string(n - calls));
        mc_lib_unmount_all();
        put_video();
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            mc_lib_mount_root(root.path().string());
            free_clusters();
            host_card_fault_reset();
            kill_after_call = n < u32(calls) ? int(n) : -1;
            fault_at = n < u32(calls) ? ~0u : n - u32(calls);
            host_card_fault_hook = kill_at_point;
            overwrite_road(new_data, new_sys, kill_at_call);
            _exit(0); // not killed: the road ended
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        mount();
        const std::vector<u8> data = read_file(dir + "/" + dir);
        const std::vector<u8> sys = read_file(dir + "/icon.sys");
        const bool is_old = data == old_data && sys == old_sys;
        const bool is_new = data == new_data && sys == new_sys;
        EXPECT_TRUE(is_old || is_new);
        EXPECT_EQ(read_file(dir + "/gamedata.ico"), icon);
        // The user's file is in the save folder, or kept whole beside the card.
        int videos = 0;
        for (const auto& e : fs::recursive_directory_iterator(card)) {
            std::vector<u8> found;
            if (e.path().filename() == "video.bin" &&
                host_card_read(e.path().string(), found, 1 << 20) == 0 && found == video)
                ++videos;
        }
        EXPECT_EQ(videos, 1);
        fs::remove_all(card / ".kovir-kept");
        saw_old |= is_old;
        saw_new |= is_new;
        if (is_new) {
            // Put the old save back for the next kill.
            ASSERT_EQ(write_file(dir + "/" + dir, old_data), 0);
            ASSERT_EQ(write_file(dir + "/icon.sys", old_sys), 0);
        }
        EXPECT_FALSE(host_card_exists(root.path().string() + "/card0/.kovir-stage"));
    }
    EXPECT_TRUE(saw_old);
    EXPECT_TRUE(saw_new);
    host_card_no_exchange = false;
    host_card_refuse_hook = nullptr;
}

// With the swap of the file system, and with the journal of one without it.
INSTANTIATE_TEST_SUITE_P(SwapOrJournal, CardStoreKill, ::testing::Bool());

// A first start makes the card: killed at any card-file call on the way, the
// next start still finds a card it can save on.
TEST_F(CardStore, AFirstStartKilledWhileItMakesTheCardLeavesOneTheNextStartSavesOn) {
    test_support::temp_dir spare;
    host_card_fault_reset();
    mc_lib_mount_root(spare.path().string());
    const u32 points = host_card_fault_points();
    mc_lib_unmount_all();
    ASSERT_GE(points, 3u);
    const std::vector<u8> data = bytes(3000, 9), sys = bytes(964, 4);
    for (u32 n = 0; n < points; ++n) {
        SCOPED_TRACE("killed at fault point " + std::to_string(n));
        const std::string cards = (root / ("kill" + std::to_string(n))).string();
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            host_card_fault_reset();
            fault_at = n;
            host_card_fault_hook = kill_at_point;
            mc_lib_mount_root(cards);
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

        mc_lib_mount_root(cards);
        ASSERT_TRUE(mc_lib_card_in(0));
        free_clusters();
        EXPECT_EQ(list("/*").size(), 0u);
        ASSERT_EQ(make_dir("KOVIR-000000QKSYSTEM"), 0);
        ASSERT_EQ(write_file("KOVIR-000000QKSYSTEM/data", data), 0);
        ASSERT_EQ(write_file("KOVIR-000000QKSYSTEM/icon.sys", sys), 0);
        mc_lib_mount_root(cards);
        free_clusters();
        EXPECT_EQ(read_file("KOVIR-000000QKSYSTEM/data"), data);
        EXPECT_FALSE(host_card_exists(cards + "/card0/.kovir-card.tmp"));
        mc_lib_unmount_all();
    }
}

// Only the store's own leftovers make a folder without a marker count as
// empty; anything else keeps it refused and untouched.
TEST_F(CardStore, AFolderOfOnlyTheStoresLeftoversBecomesACardAndAnyOtherFileKeepsItRefused) {
    namespace fs = std::filesystem;
    struct layout {
        const char* what;
        std::vector<std::string> files, folders;
        bool card;
        const char* text = nullptr; // what every file holds, when not the game's own bytes
    } layouts[] = {
        {"the marker being written", {".kovir-card.tmp"}, {}, true},
        {"stage, trash and a journal",
         {".kovir-journal", ".kovir-trash/KOVIR-000000A/data",
          ".kovir-trash/KOVIR-000000A/.kovir-dir"},
         {".kovir-stage"},
         true},
        // (Nothing the game cannot show it wrote makes a folder a card.)
        {"a folder of photos in the trash", {".kovir-trash/photos/pic.jpg"}, {}, false},
        {"the user's notes beside a save in the trash",
         {".kovir-trash/KOVIR-000000A/data", ".kovir-trash/KOVIR-000000A/.kovir-dir",
          ".kovir-trash/KOVIR-000000A/notes.txt"},
         {},
         false},
        {"a staged folder", {".kovir-card.tmp", ".kovir-stage/KOVIR-000000A/data"}, {}, false},
        {"a letter beside the marker", {".kovir-card.tmp", "letter.txt"}, {}, false},
        {"a save folder", {"KOVIR-000000A/data"}, {}, false},
        {"an unreadable marker", {".kovir-card"}, {}, false},
        // (A file of the user's at the name of one of the game's is not the game's.)
        {"a diary at the journal's name", {".kovir-journal"}, {}, false, "my diary\nday 2\n"},
        {"a diary at the name of the marker being written",
         {".kovir-card.tmp"},
         {},
         false,
         "my diary\nday 2\n"},
        {"the marker's lines and a note at the name of the marker being written",
         {".kovir-card.tmp"},
         {},
         false,
         "kovir-card\nformatted 1\nclusters 8192\nmy own notes\n"},
    };
    for (const layout& l : layouts) {
        SCOPED_TRACE(l.what);
        const fs::path dir = root / l.what;
        fs::create_directories(dir);
        for (const std::string& f : l.folders)
            fs::create_directories(dir / f);
        for (const std::string& f : l.files) {
            fs::create_directories((dir / f).parent_path());
            // (A record naming the save's file "data"; a marker and a journal
            // cut short as they were written.)
            const std::string name = fs::path(f).filename().string();
            std::ofstream(dir / f)
                << (l.text                      ? l.text
                    : name == ".kovir-dir"      ? "kovir-dir 1\nfile 000000000101D107 "
                                                  "000000000101D107 data\n"
                    : name == ".kovir-card.tmp" ? "kovir-card\nform"
                    : name == ".kovir-journal"  ? ""
                                                : "KOVIR-000000A\n");
        }
        mc_store s;
        std::string why;
        const mc_store_mount_result got = mc_store_mount(s, dir.string(), true, &why);
        if (l.card) {
            EXPECT_EQ(got, MC_STORE_MOUNTED) << why;
            EXPECT_TRUE(s.formatted);
            EXPECT_TRUE(s.folders.empty());
            std::vector<std::string> left;
            for (const auto& e : fs::directory_iterator(dir))
                left.push_back(e.path().filename().string());
            EXPECT_EQ(left, std::vector<std::string>{".kovir-card"});
        } else {
            // A marker that does not read as one is named for what it is.
            const bool marker = std::string(l.what) == "an unreadable marker";
            EXPECT_EQ(got, marker ? MC_STORE_DAMAGED : MC_STORE_NOT_A_CARD);
            EXPECT_NE(why.find(marker ? "/.kovir-card does not read as a card's marker"
                                      : "is not a memory card"),
                      std::string::npos)
                << why;
            for (const std::string& f : l.files)
                EXPECT_TRUE(fs::exists(dir / f)) << f;
            if (std::string(l.what) != "an unreadable marker") {
                EXPECT_FALSE(fs::exists(dir / ".kovir-card"));
            }
        }
        mc_store_unmount(s);
    }
}

// The host's card files open plain files and nothing else: a FIFO (with no
// writer or reader, so that an open would wait for ever), a folder and
// symbolic links are neither read nor written, and stay as they were. Run in
// a child under an alarm: an open that waits fails the test instead of
// holding the suite.
TEST_F(CardStore, CardFilesThatAreNotPlainFilesAreNeitherReadNorWritten) {
    namespace fs = std::filesystem;
    const fs::path dir = root.path();
    std::ofstream(dir / "plain") << "plain";
    struct odd {
        const char* name;
        const char* what;
    } const table[] = {
        {"fifo", "a FIFO"},
        {"folder", "a folder"},
        {"link", "a symbolic link to a plain file"},
        {"dangling", "a symbolic link to a missing file"},
        {"loop", "a symbolic link in a loop"},
    };
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
    fs::create_directory(dir / "folder");
    fs::create_symlink(dir / "plain", dir / "link");
    fs::create_symlink(dir / "gone", dir / "dangling");
    fs::create_symlink("loop", dir / "loop");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        alarm(20);
        int wrong = 0;
        for (const odd& o : table) {
            const std::string path = (dir / o.name).string();
            std::vector<u8> out;
            const u8 b[3] = {1, 2, 3};
            wrong += host_card_read(path, out, 1024) != HOST_CARD_NOT_PLAIN;
            wrong += host_card_write_new(path, b, sizeof b) != HOST_CARD_NOT_PLAIN;
            wrong += host_card_what(path) != o.what;
        }
        _exit(wrong);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status))
        << "the child was stopped (signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0) << ")";
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0) << "wrong answers";
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(dir / "fifo")));
    EXPECT_TRUE(fs::is_empty(dir / "folder"));
    for (const char* link : {"link", "dangling", "loop"})
        EXPECT_TRUE(fs::is_symlink(dir / link)) << link;
    std::ifstream in(dir / "plain");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "plain");
    EXPECT_EQ(host_card_what((dir / "plain").string()), "a plain file");
    EXPECT_EQ(host_card_what((dir / "none").string()), "nothing");
}

// What another program puts in a save folder while the game runs is not the
// game's: a delete or a format refuses, naming it; an overwrite (swapped, or
// journalled where the host cannot swap) keeps it, and a folder put there
// keeps the save folder as it is. The store's own calls, between the time
// the card is read and the change.
TEST_F(CardStore, WhatComesIntoASaveFolderWhileTheGameRunsIsNeverTakenWithIt) {
    namespace fs = std::filesystem;
    enum change { DELETE, FORMAT, OVERWRITE };
    struct row {
        const char* what;
        change c;
        bool journal; // the host cannot swap folders
        bool folder;  // a folder comes in, not a file
        int want;
        const char* said; // after the card folder's path
    } const table[] = {
        {"a file before a delete", DELETE, false, false, EACCES,
         "/KOVIR-A/notes.txt came into the save folder after the card was read, and the card "
         "does not show it, so the save folder "},
        {"a folder before a delete", DELETE, false, true, EACCES,
         "/KOVIR-A/photos is a folder, and a save folder on the card holds files only; it came "
         "into the save folder after the card was read"},
        {"a file before a format", FORMAT, false, false, EACCES,
         "/KOVIR-A/notes.txt came into the save folder after the card was read"},
        {"a file before an overwrite", OVERWRITE, false, false, 0, ""},
        {"a file before a journalled overwrite", OVERWRITE, true, false, 0, ""},
        {"a folder before an overwrite", OVERWRITE, false, true, EACCES,
         "/KOVIR-A/photos is a folder, which a card cannot hold; it came into the save folder "
         "after the card was read, so the save folder "},
        {"a folder before a journalled overwrite", OVERWRITE, true, true, EACCES,
         "/KOVIR-A/photos is a folder, which a card cannot hold"},
    };
    const std::vector<u8> old_data(3000, 7), new_data(2000, 9);
    for (const row& r : table) {
        SCOPED_TRACE(r.what);
        test_support::temp_dir dir;
        const fs::path card = dir.path() / "card0";
        mc_store s;
        std::string why;
        ASSERT_EQ(mc_store_mount(s, card.string(), true, &why), MC_STORE_MOUNTED) << why;
        ASSERT_TRUE(mc_store_begin_change(s, "KOVIR-A"));
        mc_store_folder made{};
        made.name = "KOVIR-A";
        made.order = s.next_order++;
        made.files = {{"data", old_data, {}, {}, false}, {"icon.sys", {1, 2, 3}, {}, {}, false}};
        s.folders.push_back(made);
        ASSERT_EQ(mc_store_commit(s, "KOVIR-A"), 0);
        // The card is put in; then another program adds to the save.
        ASSERT_EQ(mc_store_mount(s, card.string(), false, &why), MC_STORE_MOUNTED) << why;
        if (r.folder) {
            fs::create_directories(card / "KOVIR-A" / "photos");
            std::ofstream(card / "KOVIR-A" / "photos" / "a.jpg") << "jpeg";
        } else {
            std::ofstream(card / "KOVIR-A" / "notes.txt") << "mine";
        }
        host_card_no_exchange = r.journal;
        why.clear();
        int got = 0;
        if (r.c == DELETE) {
            got = mc_store_delete_folder(s, "KOVIR-A", &why);
        } else if (r.c == FORMAT) {
            got = mc_store_format(s, &why);
        } else {
            ASSERT_TRUE(mc_store_begin_change(s, "KOVIR-A"));
            mc_store_file* data = mc_store_find_file(*mc_store_find(s, "KOVIR-A"), "data");
            ASSERT_NE(data, nullptr);
            data->data = new_data;
            data->on_host = false;
            got = mc_store_commit(s, "KOVIR-A", &why);
        }
        host_card_no_exchange = false;
        EXPECT_EQ(got, r.want) << why;
        if (r.want) {
            EXPECT_NE(why.find(card.string() + r.said), std::string::npos) << why;
        }
        // What came in is there as it came, and the save as the change left it.
        if (r.folder) {
            EXPECT_EQ(test_support::file_tree(card / "KOVIR-A" / "photos").at("a.jpg"),
                      "file 4 jpeg");
        } else {
            EXPECT_EQ(test_support::file_tree(card / "KOVIR-A").at("notes.txt"), "file 4 mine");
        }
        std::ifstream in(card / "KOVIR-A" / "data", std::ios::binary);
        const std::vector<u8> on_host{std::istreambuf_iterator<char>(in), {}};
        EXPECT_EQ(on_host, r.c == OVERWRITE && !r.want ? new_data : old_data);
        EXPECT_TRUE(fs::exists(card / "KOVIR-A" / "icon.sys"));
        for (const char* left : {".kovir-stage", ".kovir-trash", ".kovir-journal"})
            EXPECT_FALSE(fs::exists(card / left)) << left;
        // The card goes on keeping it: a delete after the overwrite refuses too.
        if (r.c == OVERWRITE && !r.want) {
            EXPECT_EQ(mc_store_delete_folder(s, "KOVIR-A", &why), EACCES);
            EXPECT_NE(why.find("notes.txt"), std::string::npos) << why;
            EXPECT_TRUE(fs::exists(card / "KOVIR-A" / "notes.txt"));
        }
        mc_store_unmount(s);
    }
}

// A leftover nested deeper than any path the host can name is kept aside
// whole; the card mounts with its saves and says which leftover and why.
TEST_F(CardStore, ALeftoverTooDeepToRemoveLeavesTheSavesInUseAndIsNamed) {
    namespace fs = std::filesystem;
    const fs::path card = root.path() / "card0";
    {
        mc_store s;
        ASSERT_EQ(mc_store_mount(s, card.string(), true, nullptr), MC_STORE_MOUNTED);
        ASSERT_TRUE(mc_store_begin_change(s, "KOVIR-A"));
        mc_store_folder made{};
        made.name = "KOVIR-A";
        made.order = s.next_order++;
        made.files = {{"data", {1, 2, 3}, {}, {}, false}};
        s.folders.push_back(made);
        ASSERT_EQ(mc_store_commit(s, "KOVIR-A"), 0);
        mc_store_unmount(s);
    }
    // 2100 folders, one in the other, made and later removed relative to
    // their parents (no path names them whole).
    constexpr int LEVELS = 2100;
    fs::create_directories(card / ".kovir-trash");
    int fd = open((card / ".kovir-trash").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    for (int i = 0; i < LEVELS; ++i) {
        ASSERT_EQ(mkdirat(fd, "d", 0755), 0);
        const int next = openat(fd, "d", O_RDONLY | O_DIRECTORY);
        close(fd);
        ASSERT_GE(next, 0);
        fd = next;
    }
    close(fd);

    mc_store s;
    std::string why;
    ASSERT_EQ(mc_store_mount(s, card.string(), false, &why), MC_STORE_MOUNTED) << why;
    ASSERT_EQ(s.folders.size(), 1u);
    EXPECT_EQ(s.folders[0].name, "KOVIR-A");
    std::string said;
    for (const std::string& note : s.notes)
        said += note + "\n";
    // (The game puts no folder in a save folder: the chain is not its own.)
    EXPECT_NE(said.find(card.string() + "/.kovir-trash/d/d is not the game's; " + card.string() +
                        "/.kovir-trash/d is kept as " + card.string() + "/.kovir-kept/d"),
              std::string::npos)
        << said;
    mc_store_unmount(s);

    // The chain goes one level at a time: the second level moves up, the
    // first (now empty) goes, and the moved one takes its name.
    const int top = open((card / ".kovir-kept").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(top, 0);
    for (;;) {
        const int first = openat(top, "d", O_RDONLY | O_DIRECTORY);
        if (first < 0) break;
        const bool deeper = renameat(first, "d", top, "up") == 0;
        close(first);
        ASSERT_EQ(unlinkat(top, "d", AT_REMOVEDIR), 0);
        if (!deeper) break;
        ASSERT_EQ(renameat(top, "up", top, "d"), 0);
    }
    close(top);
}

// Another program acting in the moment between the store's last look at a
// save folder and its move or removal (the refuse hook runs there): a file
// put in stays, in the save folder where the user finds it, and is named;
// a folder or a symbolic link put in the save folder's place is never
// swapped away. On the swap and on the journal of a host without one, for a
// delete, a format, an overwrite and a start rolling a journal forward.
std::string arrive_at;        // the path whose change lets another program in
std::function<void()> arrive; // what it does then (once)
std::string refuse_after;     // once arrive_at was passed: a path the host will not remove
int arrive_hook(const std::string& path) {
    if (path == arrive_at && arrive) {
        const std::function<void()> act = std::move(arrive);
        arrive = nullptr;
        act();
        return 0;
    }
    return !arrive && path == refuse_after ? EPERM : 0;
}

TEST_F(CardStore, WhatComesInBetweenTheLastLookAndTheMoveIsKeptAndNamed) {
    namespace fs = std::filesystem;
    enum change { DELETE, FORMAT, OVERWRITE, ROLL_FORWARD };
    enum act {
        FILE_IN_SAVE,
        FOLDER_IN_SAVE,
        FILE_IN_TRASH,
        LINK_IN_PLACE,
        RELATIVE_LINK_IN_PLACE,
        FOLDER_IN_PLACE,
        OLD_DATA_STUCK
    };
    struct row {
        const char* what;
        change c;
        bool journal;   // the host cannot swap folders
        const char* at; // under the card folder
        act a;
        int want;
        const char* said; // in why (a failure) or the notes; {card}: the card folder
    } const table[] = {
        {"a file as a delete moves the folder", DELETE, false, "KOVIR-A", FILE_IN_SAVE, EACCES,
         "{card}/KOVIR-A/notes.txt came into the save folder after the card was read, and the "
         "card does not show it, so the save folder {card}/KOVIR-A is not deleted"},
        {"a file as a delete removes the folder's files", DELETE, false,
         ".kovir-trash/KOVIR-A/icon.sys", FILE_IN_TRASH, 0,
         "{card}/KOVIR-A/notes.txt is not the game's: it came into the save folder "
         "{card}/KOVIR-A while it was deleted; the save is deleted, and {card}/KOVIR-A is left "
         "holding what came in"},
        {"a file as a format moves the folder", FORMAT, false, "KOVIR-A", FILE_IN_SAVE, EACCES,
         "{card}/KOVIR-A/notes.txt came into the save folder after the card was read"},
        {"a file as a format removes the folder's files", FORMAT, false,
         ".kovir-trash/KOVIR-A/icon.sys", FILE_IN_TRASH, 0,
         "the save is deleted, and {card}/KOVIR-A is left holding what came in"},
        {"a file just before the swap", OVERWRITE, false, "KOVIR-A", FILE_IN_SAVE, 0,
         "{card}/KOVIR-A/notes.txt is not the game's: it came into the save folder before the "
         "save took its place, and is kept in it\n"},
        {"a file just before the journalled move", OVERWRITE, true, "KOVIR-A", FILE_IN_SAVE, 0,
         "{card}/KOVIR-A/notes.txt is not the game's"},
        // A folder that came in keeps the save folder as it is: the save
        // fails, naming it, as it does for a folder found there before.
        {"a folder just before the swap", OVERWRITE, false, "KOVIR-A", FOLDER_IN_SAVE, EACCES,
         "{card}/KOVIR-A/photos is a folder, which a card cannot hold; it came into the save "
         "folder after the card was read, so the save folder {card}/KOVIR-A is not changed"},
        {"a folder just before the journalled move", OVERWRITE, true, "KOVIR-A", FOLDER_IN_SAVE,
         EACCES, "{card}/KOVIR-A/photos is a folder, which a card cannot hold"},
        // Named where it stands: a relative link leads from the card folder.
        {"a relative symbolic link put in place before the swap", OVERWRITE, false, "KOVIR-A",
         RELATIVE_LINK_IN_PLACE, EEXIST,
         "{card}/KOVIR-A is there already as a symbolic link to a folder, put in place"},
        {"a relative symbolic link put in place before the journalled move", OVERWRITE, true,
         "KOVIR-A", RELATIVE_LINK_IN_PLACE, EEXIST,
         "{card}/KOVIR-A is there already as a symbolic link to a folder, put in place"},
        {"a symbolic link put in place before the swap", OVERWRITE, false, "KOVIR-A", LINK_IN_PLACE,
         EEXIST,
         "{card}/KOVIR-A is there already as a symbolic link to a folder, put in place of the "
         "save folder while it was saved"},
        {"a symbolic link put in place before the journalled move", OVERWRITE, true, "KOVIR-A",
         LINK_IN_PLACE, EEXIST, "{card}/KOVIR-A is there already as a symbolic link to a folder"},
        {"a folder put in place before the swap", OVERWRITE, false, "KOVIR-A", FOLDER_IN_PLACE,
         EEXIST, "{card}/KOVIR-A is there already as a folder, put in place of the save folder"},
        {"a folder put in place before the journalled move", OVERWRITE, true, "KOVIR-A",
         FOLDER_IN_PLACE, EEXIST, "{card}/KOVIR-A is there already as a folder"},
        {"a file as a start rolls a journal forward", ROLL_FORWARD, true, "KOVIR-A", FILE_IN_SAVE,
         0,
         "{card}/KOVIR-A/notes.txt is not the game's: it came into the save folder before the "
         "save took its place, and is kept in it"},
        // The old folder the host will not remove is named when it happens.
        // (Named where it was moved out of the next save's way.)
        {"the old folder's file the host keeps", OVERWRITE, false, "KOVIR-A", OLD_DATA_STUCK, 0,
         "cannot remove {card}/.kovir-kept/KOVIR-A/data: Operation not permitted; the save's "
         "former folder is kept as {card}/.kovir-kept/KOVIR-A\n"},
    };
    const std::vector<u8> old_data(3000, 7), new_data(2000, 9);
    const auto bytes_at = [](const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::vector<u8>{std::istreambuf_iterator<char>(in), {}};
    };
    for (const row& r : table) {
        SCOPED_TRACE(r.what);
        test_support::temp_dir dir;
        const fs::path card = dir.path() / "card0";
        const fs::path live = card / "KOVIR-A", elsewhere = dir.path() / "elsewhere";
        const auto with_card = [&](std::string text) {
            for (size_t at; (at = text.find("{card}")) != std::string::npos;)
                text.replace(at, 6, card.string());
            return text;
        };
        mc_store s;
        std::string why;
        ASSERT_EQ(mc_store_mount(s, card.string(), true, &why), MC_STORE_MOUNTED) << why;
        ASSERT_TRUE(mc_store_begin_change(s, "KOVIR-A"));
        mc_store_folder made{};
        made.name = "KOVIR-A";
        made.order = s.next_order++;
        made.files = {{"data", old_data, {}, {}, false}, {"icon.sys", {1, 2, 3}, {}, {}, false}};
        s.folders.push_back(made);
        ASSERT_EQ(mc_store_commit(s, "KOVIR-A"), 0);
        if (r.c == ROLL_FORWARD) {
            // A save killed with its new folder staged and journalled.
            mc_store_unmount(s);
            const std::string t = "000000000101D107";
            fs::create_directories(card / ".kovir-stage" / "KOVIR-A");
            std::ofstream(card / ".kovir-stage" / "KOVIR-A" / "data", std::ios::binary)
                .write(reinterpret_cast<const char*>(new_data.data()), new_data.size());
            std::ofstream(card / ".kovir-stage" / "KOVIR-A" / "icon.sys") << "sys";
            std::ofstream(card / ".kovir-stage" / "KOVIR-A" / ".kovir-dir")
                << "kovir-dir 1\nfolder 1 " << t << " " << t << "\nfile " << t << " " << t
                << " data\nfile " << t << " " << t << " icon.sys\n";
            std::ofstream(card / ".kovir-journal") << "KOVIR-A\n";
        } else {
            ASSERT_EQ(mc_store_mount(s, card.string(), false, &why), MC_STORE_MOUNTED) << why;
        }
        s.notes.clear();

        arrive_at = (card / r.at).string();
        refuse_after.clear();
        switch (r.a) {
        case FILE_IN_SAVE:
            arrive = [&] { std::ofstream(live / "notes.txt") << "mine"; };
            break;
        case FOLDER_IN_SAVE:
            arrive = [&] {
                fs::create_directory(live / "photos");
                std::ofstream(live / "photos" / "mine.jpg") << "mine";
            };
            break;
        case RELATIVE_LINK_IN_PLACE:
            arrive = [&] {
                fs::rename(live, elsewhere);
                fs::create_directory_symlink("../elsewhere", live);
            };
            break;
        case FILE_IN_TRASH:
            arrive = [&] {
                std::ofstream(card / ".kovir-trash" / "KOVIR-A" / "notes.txt") << "mine";
            };
            break;
        case LINK_IN_PLACE:
            arrive = [&] {
                fs::rename(live, elsewhere);
                fs::create_directory_symlink(elsewhere, live);
            };
            break;
        case FOLDER_IN_PLACE:
            arrive = [&] {
                fs::rename(live, elsewhere);
                fs::create_directory(live);
                std::ofstream(live / "mine.txt") << "mine";
            };
            break;
        case OLD_DATA_STUCK:
            arrive = [] {};
            refuse_after = (card / ".kovir-stage" / "KOVIR-A" / "data").string();
            break;
        }
        host_card_refuse_hook = arrive_hook;
        host_card_no_exchange = r.journal;
        why.clear();
        int got = 0;
        if (r.c == DELETE) {
            got = mc_store_delete_folder(s, "KOVIR-A", &why);
        } else if (r.c == FORMAT) {
            got = mc_store_format(s, &why);
        } else if (r.c == ROLL_FORWARD) {
            got = mc_store_mount(s, card.string(), false, &why) == MC_STORE_MOUNTED ? 0 : EIO;
        } else {
            ASSERT_TRUE(mc_store_begin_change(s, "KOVIR-A"));
            mc_store_file* data = mc_store_find_file(*mc_store_find(s, "KOVIR-A"), "data");
            ASSERT_NE(data, nullptr);
            data->data = new_data;
            data->on_host = false;
            got = mc_store_commit(s, "KOVIR-A", &why);
        }
        host_card_refuse_hook = nullptr;
        host_card_no_exchange = false;
        EXPECT_FALSE(arrive) << "the moment never came";
        EXPECT_EQ(got, r.want) << why;
        std::string said = why + "\n";
        for (const std::string& note : s.notes)
            said += note + "\n";
        EXPECT_NE(said.find(with_card(r.said)), std::string::npos) << said;

        const std::vector<u8> now_data = bytes_at(live / "data");
        switch (r.a) {
        case FILE_IN_SAVE:
        case FILE_IN_TRASH:
            // The file stays as it came, in the save folder; the save is
            // as the change left it.
            EXPECT_EQ(test_support::file_tree(live).at("notes.txt"), "file 4 mine");
            if (r.c == OVERWRITE || r.c == ROLL_FORWARD) {
                EXPECT_EQ(now_data, new_data);
                // (A start shows what the save folder holds that the card
                // can hold; a running game keeps what came in off the card.)
                EXPECT_EQ(mc_store_find(s, "KOVIR-A")->files.size(), r.c == OVERWRITE ? 2u : 3u);
            } else if (r.want) {
                EXPECT_EQ(now_data, old_data);
                EXPECT_NE(mc_store_find(s, "KOVIR-A"), nullptr);
            } else {
                EXPECT_EQ(test_support::file_tree(live).size(), 1u) << "the save's files go";
                EXPECT_EQ(mc_store_find(s, "KOVIR-A"), nullptr);
            }
            break;
        case FOLDER_IN_SAVE:
            // The save folder is as it was, what came in with it.
            EXPECT_EQ(now_data, old_data);
            EXPECT_EQ(test_support::file_tree(live / "photos"),
                      (std::map<std::string, std::string>{{"mine.jpg", "file 4 mine"}}));
            EXPECT_EQ(bytes_at(card / "KOVIR-A" / "data"), old_data);
            break;
        case LINK_IN_PLACE:
        case RELATIVE_LINK_IN_PLACE:
        case FOLDER_IN_PLACE:
            // What was put in place is there as it was put; the save it
            // moved away is whole where it went.
            if (r.a != FOLDER_IN_PLACE) {
                EXPECT_TRUE(fs::is_symlink(live));
            } else {
                EXPECT_EQ(test_support::file_tree(live),
                          (std::map<std::string, std::string>{{"mine.txt", "file 4 mine"}}));
            }
            EXPECT_EQ(bytes_at(elsewhere / "data"), old_data);
            break;
        case OLD_DATA_STUCK:
            EXPECT_EQ(now_data, new_data);
            EXPECT_EQ(bytes_at(card / ".kovir-kept" / "KOVIR-A" / "data"), old_data);
            break;
        }
        for (const char* left : {".kovir-stage", ".kovir-trash", ".kovir-journal"})
            EXPECT_FALSE(fs::exists(card / left)) << left;
        mc_store_unmount(s);
    }
}

// What stands where a save is staged and is not the game's to remove (a
// symbolic link or a FIFO another program, or an older build, left in the
// staging folder; a file the host will not remove; the staging folder
// itself a file) is moved out of the way into the kept folder, named once,
// and the save lands; at the start the same leftovers are moved there too.
std::vector<ino_t> immovable; // what the host will not move or remove
int refuse_immovable(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 &&
                   std::find(immovable.begin(), immovable.end(), st.st_ino) != immovable.end()
               ? EPERM
               : 0;
}

// A user's notes.txt in the staged copy of the save KOVIR-A.
void users_notes_in_the_staged_copy(const fs::path& card) {
    fs::create_directories(card / ".kovir-stage" / "KOVIR-A");
    std::ofstream(card / ".kovir-stage" / "KOVIR-A" / "notes.txt") << "x";
}

// The game run as a user of its own over a card folder of that user's, as
// one run under sudo leaves another user's folders in it: that user here is
// nobody, and the other is root. Only root can play both.
constexpr uid_t CARD_OWNER = 65534;
bool can_change_user() {
    return ::geteuid() == 0;
}
// While it lives the process acts as that user.
struct acting_as {
    uid_t was = ::geteuid();
    explicit acting_as(uid_t user) { EXPECT_EQ(::seteuid(user), 0); }
    ~acting_as() { EXPECT_EQ(::seteuid(was), 0); }
    acting_as(const acting_as&) = delete;
    acting_as& operator=(const acting_as&) = delete;
};
void give_to_card_owner(const fs::path& dir) {
    ASSERT_EQ(::lchown(dir.c_str(), CARD_OWNER, CARD_OWNER), 0);
    for (const auto& e : fs::recursive_directory_iterator(dir))
        ASSERT_EQ(::lchown(e.path().c_str(), CARD_OWNER, CARD_OWNER), 0);
}
// Root's mode-700 folder, holding a file, at name in the staging folder
// (made, as root, with what leads to it the card owner's).
void roots_folder_at(const fs::path& card, const char* name) {
    const acting_as root(0);
    fs::create_directories(card / ".kovir-stage");
    ASSERT_EQ(::lchown((card / ".kovir-stage").c_str(), CARD_OWNER, CARD_OWNER), 0);
    fs::create_directories(card / ".kovir-stage" / name);
    std::ofstream(card / ".kovir-stage" / name / "root.txt") << "root's";
    fs::permissions(card / ".kovir-stage" / name, fs::perms::owner_all);
}

TEST_F(CardStore, ALeftoverInTheStagingFolderNeverStopsASave) {
    namespace fs = std::filesystem;
    enum when { AT_SAVE, AT_START };
    struct row {
        const char* what;
        when at;
        std::function<void(const fs::path&)> leave; // the card folder
        const char* kept;                           // under .kovir-kept
        const char* said;                           // {card}: the card folder
        bool stuck = false;                         // the host will not move or remove what is left
        bool others = false; // the game runs as the card's owner (what is left is root's)
    };
    const std::vector<row> rows = {
        {"a symbolic link in the save's staged copy", AT_SAVE,
         [](const fs::path& c) {
             fs::create_directories(c / ".kovir-stage" / "KOVIR-A");
             fs::create_symlink("/etc/passwd", c / ".kovir-stage" / "KOVIR-A" / "icon.sys");
         },
         "KOVIR-A/icon.sys",
         "{card}/.kovir-stage/KOVIR-A/icon.sys is not the game's; {card}/.kovir-stage/KOVIR-A is "
         "kept as {card}/.kovir-kept/KOVIR-A, where the game does not look"},
        {"a FIFO in the save's staged copy", AT_SAVE,
         [](const fs::path& c) {
             fs::create_directories(c / ".kovir-stage" / "KOVIR-A");
             ASSERT_EQ(mkfifo((c / ".kovir-stage" / "KOVIR-A" / "data").c_str(), 0644), 0);
         },
         "KOVIR-A/data", "{card}/.kovir-stage/KOVIR-A/data is not the game's"},
        // (What is in the staged copy before the save writes it is none of
        // this save's: a file of a card name is the user's as much as any.)
        {"a user's file of a card name in the save's staged copy", AT_SAVE,
         users_notes_in_the_staged_copy,
         "KOVIR-A/notes.txt",
         "{card}/.kovir-stage/KOVIR-A/notes.txt is not the game's; {card}/.kovir-stage/KOVIR-A is "
         "kept as {card}/.kovir-kept/KOVIR-A, where the game does not look"},
        {"a plain file as the staged copy", AT_SAVE,
         [](const fs::path& c) {
             fs::create_directories(c / ".kovir-stage");
             std::ofstream(c / ".kovir-stage" / "KOVIR-A") << "x";
         },
         "KOVIR-A",
         "{card}/.kovir-stage/KOVIR-A is a plain file, which the game did not make; "
         "{card}/.kovir-stage/KOVIR-A is kept as {card}/.kovir-kept/KOVIR-A"},
        {"a symbolic link as the staging folder", AT_SAVE,
         [](const fs::path& c) { fs::create_directory_symlink("/tmp", c / ".kovir-stage"); },
         ".kovir-stage",
         "{card}/.kovir-stage is a symbolic link to a folder, which the game did not make; "
         "{card}/.kovir-stage is kept as {card}/.kovir-kept/.kovir-stage"},
        // What the host will not even move goes with the staging folder.
        {"a staged copy the host will not move", AT_SAVE,
         users_notes_in_the_staged_copy,
         ".kovir-stage/KOVIR-A/notes.txt",
         "{card}/.kovir-stage/KOVIR-A/notes.txt is not the game's; "
         "{card}/.kovir-stage is kept as {card}/.kovir-kept/.kovir-stage, where the game does "
         "not look",
         true},
        {"a symbolic link left staged, at the start", AT_START,
         [](const fs::path& c) {
             fs::create_directories(c / ".kovir-stage" / "KOVIR-A");
             fs::create_symlink("/etc/passwd", c / ".kovir-stage" / "KOVIR-A" / "icon.sys");
         },
         "KOVIR-A/icon.sys",
         "{card}/.kovir-stage/KOVIR-A/icon.sys is not the game's; {card}/.kovir-stage/KOVIR-A is "
         "kept as {card}/.kovir-kept/KOVIR-A, where the game does not look"},
        {"a user's file of a card name in a copy with no record, at the start", AT_START,
         users_notes_in_the_staged_copy,
         "KOVIR-A/notes.txt",
         "{card}/.kovir-stage/KOVIR-A/notes.txt is not the game's; {card}/.kovir-stage/KOVIR-A is "
         "kept as {card}/.kovir-kept/KOVIR-A, where the game does not look"},
        {"a plain file beside the staged folders, at the start", AT_START,
         [](const fs::path& c) {
             fs::create_directories(c / ".kovir-stage");
             std::ofstream(c / ".kovir-stage" / "notes.txt") << "x";
         },
         "notes.txt",
         "{card}/.kovir-stage/notes.txt is a plain file, which the game did not make; "
         "{card}/.kovir-stage/notes.txt is kept as {card}/.kovir-kept/notes.txt"},
        // Another user's folder the card's owner can neither read nor move
        // out of the staging folder, which is the owner's to move whole.
        {"root's folder as the staged copy", AT_SAVE,
         [](const fs::path& c) { roots_folder_at(c, "KOVIR-A"); }, ".kovir-stage/KOVIR-A",
         "cannot read {card}/.kovir-stage/KOVIR-A: Permission denied; {card}/.kovir-stage is kept "
         "as {card}/.kovir-kept/.kovir-stage, where the game does not look",
         false, true},
        {"root's folder as a save moved aside", AT_SAVE,
         [](const fs::path& c) { roots_folder_at(c, "KOVIR-A.old"); }, ".kovir-stage/KOVIR-A.old",
         "{card}/.kovir-stage/KOVIR-A.old is a folder, which the game did not make; "
         "{card}/.kovir-stage is kept as {card}/.kovir-kept/.kovir-stage, where the game does not "
         "look",
         false, true},
        {"root's folder as the staged copy, at the start", AT_START,
         [](const fs::path& c) { roots_folder_at(c, "KOVIR-A"); }, ".kovir-stage/KOVIR-A",
         "cannot read {card}/.kovir-stage/KOVIR-A: Permission denied; cannot move "
         "{card}/.kovir-stage/KOVIR-A into {card}/.kovir-kept: Permission denied, nor into "
         "{card}/.kovir-kept.1 to .kovir-kept.9: Permission denied; "
         "{card}/.kovir-stage is kept as {card}/.kovir-kept/.kovir-stage, where the game does not "
         "look",
         false, true},
        {"root's folder as a save moved aside, at the start", AT_START,
         [](const fs::path& c) { roots_folder_at(c, "KOVIR-A.old"); }, ".kovir-stage/KOVIR-A.old",
         "cannot read {card}/.kovir-stage/KOVIR-A.old: Permission denied; cannot move "
         "{card}/.kovir-stage/KOVIR-A.old into {card}/.kovir-kept: Permission denied, nor into "
         "{card}/.kovir-kept.1 to .kovir-kept.9: Permission denied; "
         "{card}/.kovir-stage is kept as {card}/.kovir-kept/.kovir-stage, where the game does not "
         "look",
         false, true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        if (r.others && !can_change_user()) {
            std::printf("(skipped \"%s\": only root can play two users)\n", r.what);
            continue;
        }
        test_support::temp_dir dir;
        make_card(dir.path().string(), 8192);
        if (r.others) give_to_card_owner(dir.path());
        std::optional<acting_as> owner;
        if (r.others) owner.emplace(CARD_OWNER);
        const fs::path card = dir.path() / "card0";
        const auto with_card = [&](std::string text) {
            for (size_t at; (at = text.find("{card}")) != std::string::npos;)
                text.replace(at, 6, card.string());
            return text;
        };
        mc_lib_mount_root(dir.path().string());
        free_clusters();
        ASSERT_EQ(make_dir("KOVIR-A"), 0);
        ASSERT_EQ(write_file("KOVIR-A/data", bytes(3000, 1)), 0);
        ASSERT_EQ(write_file("KOVIR-A/icon.sys", bytes(964, 2)), 0);
        r.leave(card);
        immovable.clear();
        if (r.stuck) {
            for (const char* p : {"KOVIR-A", "KOVIR-A/notes.txt"}) {
                struct stat st;
                ASSERT_EQ(::lstat((card / ".kovir-stage" / p).c_str(), &st), 0);
                immovable.push_back(st.st_ino);
            }
            host_card_refuse_hook = refuse_immovable;
        }
        testing::internal::CaptureStderr();
        if (r.at == AT_START) {
            mc_lib_mount_root(dir.path().string());
            free_clusters();
        }
        EXPECT_EQ(write_file("KOVIR-A/data", bytes(2000, 3)), 0);
        EXPECT_EQ(write_file("KOVIR-A/icon.sys", bytes(964, 4)), 0);
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(with_card(r.said)), std::string::npos) << said;
        EXPECT_EQ(read_file("KOVIR-A/data"), bytes(2000, 3));
        EXPECT_TRUE(fs::exists(fs::symlink_status(card / ".kovir-kept" / r.kept))) << said;
        EXPECT_FALSE(fs::exists(fs::symlink_status(card / ".kovir-stage"))) << said;
        // Once moved, it is heard of no more: the next start and save say nothing.
        testing::internal::CaptureStderr();
        mc_lib_mount_root(dir.path().string());
        free_clusters();
        EXPECT_EQ(write_file("KOVIR-A/data", bytes(2500, 5)), 0);
        EXPECT_EQ(write_file("KOVIR-A/icon.sys", bytes(964, 6)), 0);
        said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(said, "");
        host_card_refuse_hook = nullptr;
        // Left again: kept again, under a name of its own beside the first.
        if (!r.stuck) {
            r.leave(card);
            if (r.at == AT_START) {
                mc_lib_mount_root(dir.path().string());
                free_clusters();
            }
            EXPECT_EQ(write_file("KOVIR-A/data", bytes(2000, 7)), 0);
            EXPECT_EQ(write_file("KOVIR-A/icon.sys", bytes(964, 8)), 0);
            const std::string first = r.kept;
            const size_t cut = first.find('/');
            const std::string again = cut == std::string::npos
                                          ? first + ".1"
                                          : first.substr(0, cut) + ".1" + first.substr(cut);
            EXPECT_TRUE(fs::exists(fs::symlink_status(card / ".kovir-kept" / r.kept)));
            EXPECT_TRUE(fs::exists(fs::symlink_status(card / ".kovir-kept" / again))) << again;
        }
        mc_lib_unmount_all();
    }
}

// A start whose journal names a finished copy the host will not put in place
// (a read-only staging folder, a save folder the host will not move): the
// older save stays in use, the newer one is never removed, by that start, the
// next one or a save of the folder, and the start says where it is. Where it
// could not even be moved aside, the first start the host lets lands it.
std::string refused_path; // the host refuses to change it
int refuse_path(const std::string& path) {
    return path == refused_path ? EPERM : 0;
}

// A save of data and an icon.sys, written and committed.
void commit_save(mc_store& s, const std::string& name, const std::vector<u8>& data) {
    ASSERT_TRUE(mc_store_begin_change(s, name));
    mc_store_folder made{};
    made.name = name;
    made.order = s.next_order++;
    made.files = {{"data", data, {}, {}, false}, {"icon.sys", {1, 2, 3}, {}, {}, false}};
    s.folders.push_back(made);
    ASSERT_EQ(mc_store_commit(s, name), 0);
}

// A save of the folder killed with its newer copy staged and journalled.
void stage_journalled(const std::filesystem::path& card, const std::string& name,
                      const std::vector<u8>& data) {
    namespace fs = std::filesystem;
    const std::string t = "000000000101D107";
    const fs::path staged = card / ".kovir-stage" / name;
    fs::create_directories(staged);
    std::ofstream(staged / "data", std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    std::ofstream(staged / "icon.sys") << "sys";
    std::ofstream(staged / ".kovir-dir") << "kovir-dir 1\nfolder 1 " << t << " " << t
                                         << "\nfile " << t << " " << t << " data\nfile " << t
                                         << " " << t << " icon.sys\n";
    std::ofstream(card / ".kovir-journal") << name << "\n";
}

std::string notes_of(mc_store& s) {
    std::string said;
    for (const std::string& note : s.notes)
        said += note + "\n";
    s.notes.clear();
    return said;
}

TEST_F(CardStore, ARollForwardTheHostRefusesNeverRemovesTheNewerSave) {
    namespace fs = std::filesystem;
    struct row {
        const char* what;
        bool read_only_stage; // else the host will not move the save folder
        const char* newer;    // where the newer save stays, under the card folder
        const char* said;     // {card}: the card folder
    } const table[] = {
        {"a read-only staging folder, the game the card's owner", true, ".kovir-stage/KOVIR-A",
         "cannot put {card}/.kovir-stage/KOVIR-A in place of {card}/KOVIR-A: Permission denied; "
         "the save {card}/KOVIR-A is kept as it was, and the newer save is left whole where it "
         "is (cannot move it into {card}/.kovir-kept: Permission denied, nor into "
         "{card}/.kovir-kept.1 to .kovir-kept.9: Permission denied); the next start puts "
         "it in place when the host lets it\n"},
        {"a save folder the host will not move", false, ".kovir-kept/KOVIR-A",
         "cannot put {card}/.kovir-stage/KOVIR-A in place of {card}/KOVIR-A: Operation not "
         "permitted; the save {card}/KOVIR-A is kept as it was, and the newer save is kept as "
         "{card}/.kovir-kept/KOVIR-A, where the game does not look\n"},
    };
    const std::vector<u8> old_data(3000, 7), new_data(2000, 9);
    for (const row& r : table) {
        SCOPED_TRACE(r.what);
        if (r.read_only_stage && !can_change_user()) {
            std::printf("(skipped \"%s\": only root can play the card's owner)\n", r.what);
            continue;
        }
        test_support::temp_dir dir;
        const fs::path card = dir.path() / "card0";
        const auto with_card = [&](std::string text) {
            for (size_t at; (at = text.find("{card}")) != std::string::npos;)
                text.replace(at, 6, card.string());
            return text;
        };
        mc_store s;
        std::string why;
        ASSERT_EQ(mc_store_mount(s, card.string(), true, &why), MC_STORE_MOUNTED) << why;
        commit_save(s, "KOVIR-A", old_data);
        mc_store_unmount(s);
        const fs::path staged = card / ".kovir-stage" / "KOVIR-A";
        stage_journalled(card, "KOVIR-A", new_data);
        const std::map<std::string, std::string> newer = test_support::file_tree(staged);
        std::optional<acting_as> owner;
        if (r.read_only_stage) {
            give_to_card_owner(dir.path());
            fs::permissions(card / ".kovir-stage", fs::perms::owner_read | fs::perms::owner_exec |
                                                       fs::perms::group_read |
                                                       fs::perms::group_exec |
                                                       fs::perms::others_read |
                                                       fs::perms::others_exec);
            owner.emplace(CARD_OWNER);
        } else {
            refused_path = (card / "KOVIR-A").string();
            host_card_refuse_hook = refuse_path;
        }
        // Two starts, and a save of the folder between them.
        for (int start = 0; start < 2; ++start) {
            SCOPED_TRACE(start);
            ASSERT_EQ(mc_store_mount(s, card.string(), false, &why), MC_STORE_MOUNTED) << why;
            std::string said;
            for (const std::string& note : s.notes)
                said += note + "\n";
            // (Once moved aside, it is heard of no more.)
            EXPECT_EQ(said, start && !r.read_only_stage ? "" : with_card(r.said));
            const mc_store_folder* f = mc_store_find(s, "KOVIR-A");
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(mc_store_find_file(*mc_store_find(s, "KOVIR-A"), "data")->data, old_data);
            EXPECT_EQ(test_support::file_tree(card / r.newer), newer);
            if (start) break;
            // A save of the folder (which the host refuses too) never
            // clears the newer one as a leftover.
            ASSERT_TRUE(mc_store_begin_change(s, "KOVIR-A"));
            mc_store_find_file(*mc_store_find(s, "KOVIR-A"), "data")->data.assign(1000, 5);
            const int saved = mc_store_commit(s, "KOVIR-A", &why);
            if (r.read_only_stage) {
                EXPECT_EQ(saved, EEXIST);
                EXPECT_NE(why.find(with_card("{card}/.kovir-stage/KOVIR-A is a save a start could "
                                             "not put in place")),
                          std::string::npos)
                    << why;
            }
            EXPECT_EQ(test_support::file_tree(card / r.newer), newer);
            mc_store_unmount(s);
        }
        mc_store_unmount(s);
        host_card_refuse_hook = nullptr;
        if (!r.read_only_stage) continue;
        // The host lets it: the newer save lands, and nothing is left.
        fs::permissions(card / ".kovir-stage", fs::perms::owner_write, fs::perm_options::add);
        ASSERT_EQ(mc_store_mount(s, card.string(), false, &why), MC_STORE_MOUNTED) << why;
        EXPECT_EQ(mc_store_find_file(*mc_store_find(s, "KOVIR-A"), "data")->data, new_data);
        for (const char* left : {".kovir-stage", ".kovir-journal", ".kovir-kept"})
            EXPECT_FALSE(fs::exists(card / left)) << left;
        mc_store_unmount(s);
    }
}

// A save deleted (or a card formatted) while a newer copy of it is held in
// the staging folder with its journal, the staging folder another user's
// (one a run under sudo left): the delete cancels the copy, and when the
// staging folder is given back to the card's owner the next start does not
// roll it forward; the save stays deleted. A delete the host refuses
// cancels nothing: the newer copy still lands once the host lets it.
TEST_F(CardStore, ASaveDeletedWhileANewerCopyOfItIsHeldNeverComesBack) {
    namespace fs = std::filesystem;
    if (!can_change_user()) {
        std::printf("(skipped: only root can play the card's owner and another user)\n");
        return;
    }
    enum action { DELETE, FORMAT, DELETE_REFUSED };
    const struct {
        const char* what;
        action act;
    } rows[] = {
        {"a delete", DELETE},
        {"a format", FORMAT},
        {"a delete the host refuses", DELETE_REFUSED},
    };
    const std::vector<u8> old_data(3000, 7), new_data(2000, 9), other(1000, 3);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        test_support::temp_dir dir;
        const fs::path card = dir.path() / "card0";
        mc_store s;
        std::string why;
        ASSERT_EQ(mc_store_mount(s, card.string(), true, &why), MC_STORE_MOUNTED) << why;
        commit_save(s, "KOVIR-A", old_data);
        commit_save(s, "KOVIR-B", other);
        mc_store_unmount(s);
        stage_journalled(card, "KOVIR-A", new_data);
        give_to_card_owner(dir.path());
        ASSERT_EQ(::lchown((card / ".kovir-stage").c_str(), 0, 0), 0);
        {
            const acting_as owner(CARD_OWNER);
            ASSERT_EQ(mc_store_mount(s, card.string(), false, &why), MC_STORE_MOUNTED) << why;
            EXPECT_NE(notes_of(s).find("the newer save is left whole where it is"),
                      std::string::npos);
            EXPECT_EQ(mc_store_find_file(*mc_store_find(s, "KOVIR-A"), "data")->data, old_data);
            if (r.act == DELETE_REFUSED) {
                refused_path = (card / "KOVIR-A").string();
                host_card_refuse_hook = refuse_path;
            }
            const int done = r.act == FORMAT ? mc_store_format(s, &why)
                                             : mc_store_delete_folder(s, "KOVIR-A", &why);
            host_card_refuse_hook = nullptr;
            if (r.act == DELETE_REFUSED) {
                EXPECT_EQ(done, EPERM) << why;
                EXPECT_TRUE(fs::exists(card / ".kovir-journal"));
            } else {
                EXPECT_EQ(done, 0) << why;
                EXPECT_EQ(mc_store_find(s, "KOVIR-A"), nullptr);
                // (The copy's files went; its folder the staging folder's
                // owner alone may remove.)
                EXPECT_NE(notes_of(s).find("is the newer copy of the deleted save " +
                                           (card / "KOVIR-A").string() +
                                           ", which no start puts in place now"),
                          std::string::npos);
                EXPECT_FALSE(fs::exists(card / ".kovir-journal"));
            }
            mc_store_unmount(s);
        }
        // The staging folder given back to the card's owner.
        ASSERT_EQ(::lchown((card / ".kovir-stage").c_str(), CARD_OWNER, CARD_OWNER), 0);
        const acting_as owner(CARD_OWNER);
        ASSERT_EQ(mc_store_mount(s, card.string(), false, &why), MC_STORE_MOUNTED) << why;
        const std::string said = notes_of(s);
        if (r.act == DELETE_REFUSED) {
            ASSERT_NE(mc_store_find(s, "KOVIR-A"), nullptr) << said;
            EXPECT_EQ(mc_store_find_file(*mc_store_find(s, "KOVIR-A"), "data")->data, new_data);
        } else {
            EXPECT_EQ(mc_store_find(s, "KOVIR-A"), nullptr) << said;
            EXPECT_FALSE(fs::exists(card / "KOVIR-A")) << said;
            EXPECT_EQ(mc_store_find(s, "KOVIR-B") != nullptr, r.act == DELETE);
        }
        for (const char* left : {".kovir-stage", ".kovir-journal"})
            EXPECT_FALSE(fs::exists(card / left)) << left << "\n" << said;
        mc_store_unmount(s);
    }
}

// On a file system without the swap, a save of another folder while a newer
// copy of a save is held with its journal: that save never writes its own
// journal over the held copy's. The copy goes whole into the kept folder
// first and the save lands; where the host will not move it either, the
// save is refused, naming it, and the copy lands at the first start the
// host lets.
TEST_F(CardStore, ASaveWithoutTheSwapNeverWritesOverTheJournalOfAHeldCopy) {
    namespace fs = std::filesystem;
    const struct {
        const char* what;
        bool still_refused; // the host still will not move the held copy at the save
    } rows[] = {
        {"the held copy moves aside", false},
        {"the held copy will not move", true},
    };
    const std::vector<u8> old_data(3000, 7), new_data(2000, 9), b_old(1000, 3), b_new(1500, 4);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        test_support::temp_dir dir;
        const fs::path card = dir.path() / "card0";
        const fs::path held = card / ".kovir-stage" / "KOVIR-A";
        mc_store s;
        std::string why;
        ASSERT_EQ(mc_store_mount(s, card.string(), true, &why), MC_STORE_MOUNTED) << why;
        commit_save(s, "KOVIR-A", old_data);
        commit_save(s, "KOVIR-B", b_old);
        mc_store_unmount(s);
        stage_journalled(card, "KOVIR-A", new_data);
        const std::map<std::string, std::string> newer = test_support::file_tree(held);
        host_card_no_exchange = true;
        // The host will not move the newer copy: it is held with its journal.
        refused_path = held.string();
        host_card_refuse_hook = refuse_path;
        ASSERT_EQ(mc_store_mount(s, card.string(), false, &why), MC_STORE_MOUNTED) << why;
        EXPECT_NE(notes_of(s).find("the newer save is left whole where it is"), std::string::npos);
        if (!r.still_refused) host_card_refuse_hook = nullptr;
        ASSERT_TRUE(mc_store_begin_change(s, "KOVIR-B"));
        mc_store_file* data = mc_store_find_file(*mc_store_find(s, "KOVIR-B"), "data");
        data->data = b_new;
        data->on_host = false;
        const int saved = mc_store_commit(s, "KOVIR-B", &why);
        const std::string said = notes_of(s);
        host_card_refuse_hook = nullptr;
        mc_store_unmount(s);
        if (r.still_refused) {
            EXPECT_EQ(saved, EEXIST);
            EXPECT_EQ(why, held.string() + " is a save a start could not put in place, which " +
                               (card / ".kovir-journal").string() +
                               " names, and it cannot be moved out of the way of this save's "
                               "journal");
            EXPECT_EQ(test_support::file_tree(held), newer);
        } else {
            EXPECT_EQ(saved, 0) << why;
            EXPECT_EQ(said, held.string() + " is a save a start could not put in place, which " +
                                (card / ".kovir-journal").string() + " names; " +
                                held.string() + " is kept as " +
                                (card / ".kovir-kept" / "KOVIR-A").string() +
                                ", where the game does not look\n");
            EXPECT_EQ(test_support::file_tree(card / ".kovir-kept" / "KOVIR-A"), newer);
        }
        // The next start: the held copy lands, or stays kept; B as saved.
        ASSERT_EQ(mc_store_mount(s, card.string(), false, &why), MC_STORE_MOUNTED) << why;
        EXPECT_EQ(mc_store_find_file(*mc_store_find(s, "KOVIR-A"), "data")->data,
                  r.still_refused ? new_data : old_data);
        EXPECT_EQ(mc_store_find_file(*mc_store_find(s, "KOVIR-B"), "data")->data,
                  r.still_refused ? b_old : b_new);
        for (const char* left : {".kovir-stage", ".kovir-journal"})
            EXPECT_FALSE(fs::exists(card / left)) << left;
        mc_store_unmount(s);
        host_card_no_exchange = false;
    }
}

// A kill between making a further kept folder for a move and removing it
// when the move went nowhere leaves it empty: the next start removes it,
// silently. A kept folder holding anything, the first one (the user's to look
// in) and one that is no plain folder stay as they are.
TEST_F(CardStore, AnEmptyFurtherKeptFolderAKillLeftGoesAtTheNextStart) {
    namespace fs = std::filesystem;
    test_support::temp_dir dir;
    const fs::path card = dir.path() / "card0";
    mc_store s;
    std::string why;
    ASSERT_EQ(mc_store_mount(s, card.string(), true, &why), MC_STORE_MOUNTED) << why;
    mc_store_unmount(s);
    for (const char* empty : {".kovir-kept", ".kovir-kept.1", ".kovir-kept.9"})
        fs::create_directory(card / empty);
    fs::create_directory(card / ".kovir-kept.2");
    std::ofstream(card / ".kovir-kept.2" / "KOVIR-A") << "kept";
    fs::create_directory_symlink(dir.path(), card / ".kovir-kept.3");
    ASSERT_EQ(mc_store_mount(s, card.string(), false, &why), MC_STORE_MOUNTED) << why;
    EXPECT_TRUE(s.notes.empty()) << s.notes[0];
    for (const char* gone : {".kovir-kept.1", ".kovir-kept.9"})
        EXPECT_FALSE(fs::exists(fs::symlink_status(card / gone))) << gone;
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(card / ".kovir-kept")));
    EXPECT_EQ(test_support::file_tree(card / ".kovir-kept.2"),
              (std::map<std::string, std::string>{{"KOVIR-A", "file 4 kept"}}));
    EXPECT_TRUE(fs::is_symlink(card / ".kovir-kept.3"));
    mc_store_unmount(s);
}

// A hostile pass over the card's own hidden folders: each shape another
// program may leave at each of them (a file, a folder of the user's with a
// save's record copied beside it, a link, a dangling link, a FIFO, what the
// host will not move or remove, or at the kept folder one the game may not
// write into). Two starts, two saves over a save whose icon.sys another
// program made a link (moved aside into the kept folder each time) and a
// delete follow: every save and the delete land, each item of the user's is
// still under the card root as it was, the first start names what it kept
// and the second says nothing of it.
std::string refused_under; // the host refuses to change paths below it
int refuse_below_or_immovable(const std::string& path) {
    if (!refused_under.empty() && path.rfind(refused_under + "/", 0) == 0) return EACCES;
    return refuse_immovable(path);
}

TEST_F(CardStore, NoShapeInTheHiddenFoldersLosesTheUsersItemsOrStopsASave) {
    namespace fs = std::filesystem;
    enum shape { FILE, FOLDER, LINK, DANGLING, FIFO, STUCK };
    const char* shapes[] = {"a plain file",    "a folder of the user's",
                            "a symbolic link", "a dangling link",
                            "a FIFO",          "what the host will not change"};
    const char* places[] = {".kovir-stage",    ".kovir-stage/KOVIR-A", ".kovir-stage/KOVIR-A.old",
                            ".kovir-trash",    ".kovir-trash/KOVIR-B", ".kovir-kept",
                            ".kovir-card.tmp", ".kovir-journal"};
    for (const char* place : places) {
        // (A journal or marker that is no plain file makes the card
        // damaged, nothing in it changed, as the card's start says.)
        const bool journal = std::string(place) == ".kovir-journal";
        for (int sh = FILE; sh <= (journal ? FILE : STUCK); ++sh) {
            SCOPED_TRACE(std::string(shapes[sh]) + " at " + place);
            test_support::temp_dir dir;
            const fs::path card = dir.path() / "card0", outside = dir.path() / "outside";
            fs::create_directories(outside);
            std::ofstream(outside / "user.txt") << "the user's outside";
            make_card(dir.path().string(), 8192);
            mc_lib_mount_root(dir.path().string());
            free_clusters();
            for (const char* save : {"KOVIR-A", "KOVIR-B"}) {
                ASSERT_EQ(make_dir(save), 0);
                ASSERT_EQ(write_file(std::string(save) + "/" + save, bytes(3000, 1)), 0);
                ASSERT_EQ(write_file(std::string(save) + "/icon.sys", bytes(964, 2)), 0);
            }
            mc_lib_unmount_all();
            const fs::path at = card / place;
            fs::create_directories(at.parent_path());
            immovable.clear();
            refused_under.clear();
            // (A name the card could hold: only what a record names is the game's.)
            const std::string notes = "notes.txt";
            switch (shape(sh)) {
            case FILE:
                std::ofstream(at) << "the user's file";
                break;
            case FOLDER:
            case STUCK:
                fs::create_directories(at);
                std::ofstream(at / notes) << "the user's notes";
                if (sh == FOLDER) fs::copy_file(card / "KOVIR-A" / ".kovir-dir", at / ".kovir-dir");
                if (sh == STUCK && std::string(place) == ".kovir-kept") refused_under = at.string();
                if (sh == STUCK && std::string(place) != ".kovir-kept") {
                    struct stat st;
                    ASSERT_EQ(::lstat((at / notes).c_str(), &st), 0);
                    immovable.push_back(st.st_ino);
                }
                break;
            case LINK:
                fs::create_directory_symlink(outside, at);
                break;
            case DANGLING:
                fs::create_symlink(dir.path() / "nowhere", at);
                break;
            case FIFO:
                ASSERT_EQ(mkfifo(at.c_str(), 0644), 0);
                break;
            }
            // Another program made the save's icon.sys a link: each save
            // moves it aside, into the kept folder.
            fs::remove(card / "KOVIR-A" / "icon.sys");
            fs::create_symlink(outside / "user.txt", card / "KOVIR-A" / "icon.sys");
            // The user's items: everything but the game's own saves and marker.
            std::multiset<std::string> users;
            for (const auto& [path, what] : test_support::file_tree(card))
                if (path.rfind("KOVIR-", 0) != 0 && path != ".kovir-card" &&
                    fs::path(path).filename() != ".kovir-dir" &&
                    !fs::is_directory(fs::symlink_status(card / path)))
                    users.insert(fs::path(path).filename().string() + ": " + what);
            users.insert("icon.sys: link " + (outside / "user.txt").string());
            const auto outside_before = test_support::file_tree(outside);
            host_card_refuse_hook = refuse_below_or_immovable;

            testing::internal::CaptureStderr();
            mc_lib_mount_root(dir.path().string());
            free_clusters();
            const std::string first = testing::internal::GetCapturedStderr();
            if (std::string(place) != ".kovir-kept") {
                EXPECT_NE(first.find(at.string()), std::string::npos) << first;
            }
            EXPECT_EQ(first.find("removed"), std::string::npos) << first;
            testing::internal::CaptureStderr();
            mc_lib_mount_root(dir.path().string());
            free_clusters();
            const std::string second = testing::internal::GetCapturedStderr();
            EXPECT_EQ(second.find(".kovir-"), std::string::npos) << second;

            testing::internal::CaptureStderr();
            for (u8 n : {3, 5}) {
                EXPECT_EQ(write_file("KOVIR-A/KOVIR-A", bytes(2000, n)), 0);
                EXPECT_EQ(write_file("KOVIR-A/icon.sys", bytes(964, n)), 0);
                EXPECT_EQ(read_file("KOVIR-A/KOVIR-A"), bytes(2000, n));
                fs::remove(card / "KOVIR-A" / "icon.sys");
                fs::create_symlink(outside / "user.txt", card / "KOVIR-A" / "icon.sys");
                users.insert("icon.sys: link " + (outside / "user.txt").string());
                mc_lib_mount_root(dir.path().string());
                free_clusters();
            }
            EXPECT_EQ(erase("KOVIR-B/KOVIR-B"), 0);
            EXPECT_EQ(erase("KOVIR-B/icon.sys"), 0);
            EXPECT_EQ(erase("KOVIR-B"), 0);
            const std::string saves = testing::internal::GetCapturedStderr();
            EXPECT_FALSE(fs::exists(card / "KOVIR-B")) << saves;
            host_card_refuse_hook = nullptr;
            mc_lib_unmount_all();

            std::multiset<std::string> after;
            for (const auto& [path, what] : test_support::file_tree(card))
                after.insert(fs::path(path).filename().string() + ": " + what);
            for (const std::string& u : users)
                EXPECT_GE(after.count(u), users.count(u)) << u << "\n" << first << saves;
            EXPECT_EQ(test_support::file_tree(outside), outside_before);
        }
    }
}

// Every kept folder the game tries taken by another program's files: the
// save over a link at icon.sys lands, the link waits in the staging folder,
// and what the game says of it is what the next save then does (it is
// refused, naming it), not that the next save gets past it.
TEST_F(CardStore, ALinkNoKeptFolderTakesIsSaidToStandInTheNextSavesWay) {
    namespace fs = std::filesystem;
    make_card(root.path().string(), 8192);
    mount();
    ASSERT_EQ(make_dir("KOVIR-A"), 0);
    ASSERT_EQ(write_file("KOVIR-A/KOVIR-A", bytes(3000, 1)), 0);
    ASSERT_EQ(write_file("KOVIR-A/icon.sys", bytes(964, 2)), 0);
    const fs::path card = root.path() / "card0";
    for (int n = 0; n < 10; ++n)
        std::ofstream(card / (".kovir-kept" + (n ? "." + std::to_string(n) : std::string())))
            << "the user's";
    fs::remove(card / "KOVIR-A" / "icon.sys");
    fs::create_symlink(root.path() / "elsewhere", card / "KOVIR-A" / "icon.sys");
    mount();
    testing::internal::CaptureStderr();
    EXPECT_EQ(write_file("KOVIR-A/KOVIR-A", bytes(2000, 3)), 0);
    EXPECT_EQ(write_file("KOVIR-A/icon.sys", bytes(964, 4)), 0);
    const std::string first = testing::internal::GetCapturedStderr();
    EXPECT_EQ(read_file("KOVIR-A/KOVIR-A"), bytes(2000, 3));
    EXPECT_TRUE(fs::is_symlink(card / ".kovir-stage" / "KOVIR-A" / "icon.sys")) << first;
    EXPECT_EQ(first.find("past it"), std::string::npos) << first;
    EXPECT_NE(first.find("it is left where it is, and stands in the way of the next save of "
                         "the folder until a kept folder can take it"),
              std::string::npos)
        << first;
    testing::internal::CaptureStderr();
    EXPECT_LT(write_file("KOVIR-A/icon.sys", bytes(964, 5)), 0);
    const std::string next = testing::internal::GetCapturedStderr();
    EXPECT_NE(next.find("can be moved out of the save's way"), std::string::npos) << next;
    for (int n = 0; n < 10; ++n)
        EXPECT_TRUE(fs::is_regular_file(
            card / (".kovir-kept" + (n ? "." + std::to_string(n) : std::string()))));
}

// Another program puts a hard link to a save's file at a name the store is
// about to write (the journal, a staged copy's record or file) in the moment
// before it writes: the save's file keeps its bytes, and a later save lands.
std::string plant_at, plant_from;
int plant_link(const std::string& path) {
    if (!plant_at.empty() && path.size() >= plant_at.size() &&
        path.compare(path.size() - plant_at.size(), plant_at.size(), plant_at) == 0) {
        ::link(plant_from.c_str(), path.c_str());
        plant_at.clear();
    }
    return 0;
}

TEST_F(CardStore, NoCardFileIsWrittenThroughAHardLinkPutAtItsName) {
    namespace fs = std::filesystem;
    const struct {
        const char* at;
        bool journal;
    } rows[] = {
        {"/.kovir-journal", true},
        {"/.kovir-stage/KOVIR-A/.kovir-dir", false},
        {"/.kovir-stage/KOVIR-A/KOVIR-A", false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.at);
        test_support::temp_dir dir;
        make_card(dir.path().string(), 8192);
        mc_lib_mount_root(dir.path().string());
        free_clusters();
        ASSERT_EQ(make_dir("KOVIR-A"), 0);
        ASSERT_EQ(write_file("KOVIR-A/KOVIR-A", bytes(3000, 1)), 0);
        ASSERT_EQ(write_file("KOVIR-A/gamedata.ico", bytes(5000, 5)), 0);
        ASSERT_EQ(write_file("KOVIR-A/icon.sys", bytes(964, 2)), 0);
        host_card_no_exchange = r.journal;
        plant_from = (dir.path() / "card0" / "KOVIR-A" / "gamedata.ico").string();
        plant_at = r.at;
        host_card_refuse_hook = plant_link;
        testing::internal::CaptureStderr();
        write_file("KOVIR-A/KOVIR-A", bytes(2000, 3));
        write_file("KOVIR-A/icon.sys", bytes(964, 3));
        const std::string said = testing::internal::GetCapturedStderr();
        host_card_refuse_hook = nullptr;
        EXPECT_TRUE(plant_at.empty());
        mc_lib_mount_root(dir.path().string());
        free_clusters();
        EXPECT_EQ(read_file("KOVIR-A/gamedata.ico"), bytes(5000, 5)) << said;
        EXPECT_EQ(write_file("KOVIR-A/KOVIR-A", bytes(2500, 4)), 0);
        EXPECT_EQ(write_file("KOVIR-A/icon.sys", bytes(964, 4)), 0);
        EXPECT_EQ(read_file("KOVIR-A/KOVIR-A"), bytes(2500, 4));
        EXPECT_EQ(read_file("KOVIR-A/gamedata.ico"), bytes(5000, 5)) << said;
        host_card_no_exchange = false;
        mc_lib_unmount_all();
    }
}

} // namespace
