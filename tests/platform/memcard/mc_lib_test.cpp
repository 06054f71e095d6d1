// The card library's calls and answers, on card folders made for each test.
#include "mc_card_rig.h"
#include "platform/ee/ee_clock.h"
#include "platform/ee/ee_rtc.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <signal.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace mc_rig;
namespace fs = std::filesystem;

class CardLibrary : public ::testing::Test {
  protected:
    void TearDown() override { mc_lib_unmount_all(); }
    std::string card() const { return root.path().string() + "/card0"; }
    test_support::temp_dir root;
};

struct call_case {
    const char* what;
    std::function<s32()> call;
    s32 answer;
};

void run_table(const std::vector<call_case>& table) {
    for (const call_case& c : table)
        EXPECT_EQ(c.call(), c.answer) << c.what;
}

s32 info(s32* type = nullptr) {
    s32 t = -99, free = 0, formatted = 0;
    const s32 r = result_of(McGetInfo(0, 0, &t, &free, &formatted));
    if (type) *type = t;
    return r;
}

// A run on the virtual clock stamps its saves the same however long its
// start-up took in real time: two start-ups, one held up by more than a
// second, make the same save and leave the same bytes on their cards.
TEST_F(CardLibrary, SavesOnTheVirtualClockAreStampedTheSameHoweverLongTheStartUpTook) {
    auto run = [](std::chrono::milliseconds delay) {
        test_support::temp_dir cards;
        ee_clock_use_virtual(false); // a program starts on real time
        std::this_thread::sleep_for(delay);
        ee_clock_use_virtual(true);
        ee_rtc_time date;
        EXPECT_TRUE(ee_rtc_parse("2001-01-01T00:00:00", &date));
        ee_rtc_set_start(date);
        mc_lib_mount_root(cards.path().string());
        free_clusters();
        ee_clock_advance(EE_BUS_CLOCK_HZ * 15 / 2); // the run plays a while, then saves
        const std::string d = "KOVIR-000000QKSYSTEM";
        EXPECT_EQ(make_dir(d), 0);
        EXPECT_EQ(write_file(d + "/" + d, bytes(2000, 1)), 0);
        EXPECT_EQ(write_file(d + "/icon.sys", bytes(964, 2)), 0);
        mc_lib_unmount_all();
        std::map<std::string, std::vector<u8>> held;
        for (const auto& e : fs::recursive_directory_iterator(cards.path())) {
            if (!e.is_regular_file()) continue;
            std::ifstream in(e.path(), std::ios::binary);
            held[fs::relative(e.path(), cards.path()).string()] =
                std::vector<u8>(std::istreambuf_iterator<char>(in), {});
        }
        return held;
    };
    const auto at_once = run(std::chrono::milliseconds(0));
    const auto held_up = run(std::chrono::milliseconds(1100));
    ee_clock_use_virtual(false);
    EXPECT_EQ(at_once.count("card0/KOVIR-000000QKSYSTEM/.kovir-dir"), 1u);
    EXPECT_EQ(at_once, held_up);
}

TEST_F(CardLibrary, CallsAnswerAsTheCardHoldsThem) {
    make_card(root.path().string(), 40);
    mc_lib_mount_root(root.path().string());
    const std::string d = "KOVIR-000000QKSYSTEM";
    const std::string r1 = "KOVIR-00000012345678", r2 = "KOVIR-000000ABCDEF01";
    s32 type = -99;
    run_table({
        {"first card information after the card came in", [&] { return info(&type); }, -1},
        {"later card information", [&] { return info(); }, 0},
        {"mkdir", [&] { return make_dir(d); }, 0},
        {"mkdir of a folder that exists", [&] { return make_dir(d); }, MC_ERR_NOT_FOUND},
        {"mkdir of a name the card cannot hold", [&] { return make_dir(".hidden"); },
         MC_ERR_NOT_FOUND},
        {"open read-only of a missing file",
         [&] {
             return read_file(d + "/none").size() == 0
                        ? result_of(McOpen(0, 0, (d + "/none").c_str(), MC_OPEN_READ))
                        : 1;
         },
         MC_ERR_NOT_FOUND},
        {"write a file", [&] { return write_file(d + "/" + d, bytes(3000, 1)); }, 0},
        {"write icon.sys (the save lands)",
         [&] { return write_file(d + "/icon.sys", bytes(964, 2)); }, 0},
        {"a write past the capacity", [&] { return write_file(d + "/big", bytes(40 * 1024, 3)); },
         MC_ERR_FULL},
        {"the big file was not kept", [&] { return s32(list(d + "/big").size()); }, 0},
        {"delete of a folder holding files", [&] { return erase(d); }, MC_ERR_NOT_EMPTY},
        {"delete of a missing file", [&] { return erase(d + "/none"); }, MC_ERR_NOT_FOUND},
        {"delete of a missing folder", [&] { return erase("KOVIR-none"); }, MC_ERR_NOT_FOUND},
        {"listing of a missing folder",
         [&] {
             s32 n = 0;
             list("KOVIR-none/*", &n);
             return n;
         },
         MC_ERR_NOT_FOUND},
        {"free entries of a folder of two files",
         [&] { return result_of(McGetEntSpace(0, 0, d.c_str())); }, 0},
        {"mkdir replay 1", [&] { return make_dir(r1); }, 0},
        {"replay 1's file", [&] { return write_file(r1 + "/icon.sys", bytes(10, 4)); }, 0},
        {"mkdir replay 2", [&] { return make_dir(r2); }, 0},
        {"replay 2's file", [&] { return write_file(r2 + "/icon.sys", bytes(10, 5)); }, 0},
        {"free entries of a folder of one file",
         [&] { return result_of(McGetEntSpace(0, 0, r1.c_str())); }, 1},
    });
    EXPECT_EQ(type, MC_TYPE_CARD);

    // "." and ".." first, then the files in the order they were made.
    const std::vector<listed> inside = list(d + "/*");
    ASSERT_EQ(inside.size(), 4u);
    EXPECT_EQ(inside[0].name, ".");
    EXPECT_EQ(inside[1].name, "..");
    EXPECT_EQ(inside[2].name, d);
    EXPECT_EQ(inside[2].size, 3000u);
    EXPECT_EQ(inside[3].name, "icon.sys");
    // The replay pattern takes exactly eight characters after the prefix
    // (the system folder's "QKSYSTEM" among them: the scans tell it apart).
    const std::vector<listed> replays = list("/KOVIR-000000????????");
    ASSERT_EQ(replays.size(), 3u);
    EXPECT_EQ(replays[0].name, d);
    EXPECT_EQ(replays[1].name, r1);
    EXPECT_EQ(replays[2].name, r2);
    EXPECT_EQ(list("/KOVIR-000000???????").size(), 0u);
    EXPECT_EQ(list("/*").size(), 3u);
    EXPECT_EQ(list("/KOVIR-000000QK*").size(), 1u);

    // Reads answer what is there, fewer bytes at the end.
    const s32 fd = result_of(McOpen(0, 0, (d + "/" + d).c_str(), MC_OPEN_READ));
    ASSERT_GE(fd, 0);
    std::vector<u8> buffer(2048);
    EXPECT_EQ(result_of(McRead(fd, buffer.data(), 2048)), 2048);
    EXPECT_EQ(result_of(McRead(fd, buffer.data(), 2048)), 952);
    EXPECT_EQ(result_of(McRead(fd, buffer.data(), 2048)), 0);
    EXPECT_EQ(result_of(McClose(fd)), 0);

    // Space: each folder ceil(entries / 2) with "." and ".." counted (4, 3
    // and 3 entries), each file ceil(size / 1024).
    EXPECT_EQ(free_clusters(), 40 - (2 + 2 + 2) - (3 + 1 + 1 + 1));

    // Pulled: no card for every call, then the card as after an insertion.
    mc_lib_pull(0);
    run_table({
        {"card information without a card", [&] { return info(&type); }, MC_ERR_NO_CARD},
        {"mkdir without a card", [&] { return make_dir("KOVIR-x"); }, MC_ERR_NO_CARD},
        {"listing without a card",
         [&] {
             s32 n = 0;
             list("/*", &n);
             return n;
         },
         MC_ERR_NO_CARD},
    });
    EXPECT_EQ(type, MC_TYPE_NONE);
    mc_lib_insert(0);
    run_table({
        {"a call before the card information", [&] { return make_dir("KOVIR-x"); }, MC_ERR_CHANGED},
        {"card information after the insertion", [&] { return info(); }, -1},
        {"then", [&] { return info(); }, 0},
        {"the save survived", [&] { return s32(read_file(d + "/icon.sys").size()); }, 964},
    });
}

// A blank card swapped in answers as a new, unformatted card and takes a
// format, while the player's own card folder stays as it was; pulled, it
// leaves nothing behind, and the player's card goes back in whole.
TEST_F(CardLibrary, ABlankCardSwappedInIsItsOwnUnformattedCardAndLeavesNothingWhenPulled) {
    test_support::temp_dir temporary;
    const char* had = std::getenv("TMPDIR");
    const std::string kept = had ? had : "";
    ::setenv("TMPDIR", temporary.path().c_str(), 1);
    mc_lib_mount_root(root.path().string());
    EXPECT_EQ(info(), -1);
    ASSERT_EQ(make_dir("KOVIR-A"), 0);
    ASSERT_EQ(write_file("KOVIR-A/icon.sys", bytes(10, 4)), 0); // the save lands whole

    mc_lib_insert_blank(0);
    s32 type = 0;
    run_table({
        {"a call before the card information", [] { return make_dir("KOVIR-B"); },
         MC_ERR_CHANGED},
        {"card information of the blank card", [&] { return info(&type); }, -2},
        {"a folder on the blank card", [] { return make_dir("KOVIR-B"); }, MC_ERR_UNFORMATTED},
        {"its format", [] { return result_of(McFormat(0, 0)); }, 0},
        {"a folder after the format", [] { return make_dir("KOVIR-B"); }, 0},
        {"the player's save is not on it",
         [] {
             s32 n = 0;
             list("/KOVIR-A", &n);
             return n;
         },
         0},
    });
    EXPECT_EQ(type, MC_TYPE_CARD);
    EXPECT_TRUE(fs::is_directory(card() + "/KOVIR-A"));
    EXPECT_FALSE(fs::exists(card() + "/KOVIR-B"));
    EXPECT_FALSE(fs::is_empty(temporary.path()));

    mc_lib_pull(0);
    EXPECT_TRUE(fs::is_empty(temporary.path()));
    mc_lib_insert(0);
    EXPECT_EQ(info(), -1);
    s32 n = 0;
    list("/KOVIR-A", &n);
    EXPECT_EQ(n, 1);
    list("/KOVIR-B", &n);
    EXPECT_EQ(n, 0);

    // A blank card still in the slot goes with the cards.
    mc_lib_insert_blank(0);
    EXPECT_FALSE(fs::is_empty(temporary.path()));
    mc_lib_unmount_all();
    EXPECT_TRUE(fs::is_empty(temporary.path()));
    if (had)
        ::setenv("TMPDIR", kept.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
}

TEST_F(CardLibrary, AResultIsHandedOverOnceAndACallWhileOneWaitsIsRefused) {
    mc_lib_mount_root(root.path().string());
    s32 function = 0, result = 0;
    EXPECT_EQ(McSync(MC_SYNC_POLL, &function, &result), -1);
    EXPECT_EQ(McMkdir(0, 0, "KOVIR-A"), 0);
    EXPECT_LT(McMkdir(0, 0, "KOVIR-B"), 0); // refused: the first result waits
    EXPECT_EQ(McSync(MC_SYNC_WAIT, &function, &result), 1);
    EXPECT_EQ(function, MC_FUNC_MKDIR);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(McSync(MC_SYNC_POLL, &function, &result), -1);
    EXPECT_EQ(McGetDir(0, 0, "/*", 0, 0, nullptr), 0);
    EXPECT_EQ(McSync(MC_SYNC_POLL, &function, &result), 1);
    EXPECT_EQ(function, MC_FUNC_GET_DIR);
    EXPECT_EQ(McOpen(0, 0, "KOVIR-A/x", MC_OPEN_CREATE), 0);
    EXPECT_EQ(McSync(MC_SYNC_POLL, &function, &result), 1);
    EXPECT_EQ(function, MC_FUNC_OPEN);
    EXPECT_EQ(list("/*").size(), 1u); // B was never made
}

TEST_F(CardLibrary, ABackgroundCommitIsRunningUntilItHasLanded) {
    mc_lib_mount_root(root.path().string());
    info();
    mc_lib_set_background_commits(true);
    ASSERT_EQ(make_dir("KOVIR-A"), 0);
    ASSERT_EQ(write_file("KOVIR-A/data", bytes(5000, 1)), 0);
    const s32 fd = result_of(McOpen(0, 0, "KOVIR-A/icon.sys", MC_OPEN_CREATE));
    ASSERT_EQ(result_of(McWrite(fd, bytes(964, 2).data(), 964)), 964);
    ASSERT_EQ(McClose(fd), 0);
    EXPECT_LT(McMkdir(0, 0, "KOVIR-B"), 0); // refused while the close is not synced
    s32 function = 0, result = -99, sync = 0;
    while ((sync = McSync(MC_SYNC_POLL, &function, &result)) == 0)
        std::this_thread::yield();
    EXPECT_EQ(sync, 1);
    EXPECT_EQ(function, MC_FUNC_CLOSE);
    EXPECT_EQ(result, 0);
    mc_lib_set_background_commits(false);
    mc_lib_unmount_all();
    mc_lib_mount_root(root.path().string());
    info();
    EXPECT_EQ(read_file("KOVIR-A/data"), bytes(5000, 1));
    EXPECT_EQ(read_file("KOVIR-A/icon.sys"), bytes(964, 2));
}

// The old folder a save replaced that the host will not remove (an
// immutable file in it) is named on standard error as the save lands, on
// the game thread and from a commit run beside it; the save stands.
int stuck_asked;
std::string stuck_path;
int stuck_on_removal(const std::string& path) {
    // The copy's file is written first, and asked for again when the old
    // folder swapped into its place goes.
    return path == stuck_path && ++stuck_asked == 2 ? EPERM : 0;
}

TEST_F(CardLibrary, AnOldFolderTheHostKeepsIsNamedAsTheSaveLands) {
    for (const bool background : {false, true}) {
        SCOPED_TRACE(background ? "in the background" : "on the game thread");
        fs::remove_all(card());
        mc_lib_mount_root(root.path().string());
        info();
        ASSERT_EQ(make_dir("KOVIR-A"), 0);
        ASSERT_EQ(write_file("KOVIR-A/data", bytes(5000, 1)), 0);
        ASSERT_EQ(write_file("KOVIR-A/icon.sys", bytes(964, 2)), 0);
        mc_lib_set_background_commits(background);
        stuck_asked = 0;
        stuck_path = card() + "/.kovir-stage/KOVIR-A/data";
        host_card_refuse_hook = stuck_on_removal;
        testing::internal::CaptureStderr();
        EXPECT_EQ(write_file("KOVIR-A/data", bytes(4000, 3)), 0);
        // The last file's close lands the save (running at the poll until
        // then, in the background).
        const s32 fd = result_of(McOpen(0, 0, "KOVIR-A/icon.sys", MC_OPEN_CREATE));
        ASSERT_EQ(result_of(McWrite(fd, bytes(964, 4).data(), 964)), 964);
        ASSERT_EQ(McClose(fd), 0);
        s32 function = 0, result = -99, sync = 0;
        while ((sync = McSync(MC_SYNC_POLL, &function, &result)) == 0)
            std::this_thread::yield();
        EXPECT_EQ(result, 0);
        const std::string said = testing::internal::GetCapturedStderr();
        host_card_refuse_hook = nullptr;
        mc_lib_set_background_commits(false);
        // Moved out of the next save's way, and named where it went.
        const std::string kept = card() + "/.kovir-kept/KOVIR-A";
        EXPECT_EQ(said, "kovir: cannot remove " + kept +
                            "/data: Operation not permitted; the save's former folder is kept "
                            "as " +
                            kept + "\n");
        EXPECT_EQ(read_file("KOVIR-A/data"), bytes(4000, 3));
        EXPECT_FALSE(fs::exists(card() + "/.kovir-stage"));
        std::ifstream in(kept + "/data", std::ios::binary);
        EXPECT_EQ(std::vector<u8>(std::istreambuf_iterator<char>(in), {}), bytes(5000, 1));
        mc_lib_unmount_all();
    }
}

TEST_F(CardLibrary, InjectedFaultsAnswerTheirCodes) {
    mc_lib_mount_root(root.path().string());
    info();
    EXPECT_EQ(make_dir("KOVIR-A"), 0);
    mc_lib_inject_error(0, MC_ERR_DENIED);
    EXPECT_EQ(make_dir("KOVIR-B"), MC_ERR_DENIED);
    mc_lib_inject_error(0, 0);
    mc_lib_inject_type(0, MC_TYPE_OTHER);
    s32 type = 0;
    info(&type);
    EXPECT_EQ(type, MC_TYPE_OTHER);
    EXPECT_EQ(make_dir("KOVIR-B"), MC_ERR_DENIED);
    mc_lib_inject_type(0, MC_TYPE_CARD);
    mc_lib_inject_swap(0);
    EXPECT_EQ(make_dir("KOVIR-B"), MC_ERR_CHANGED);
    EXPECT_EQ(info(), -1);
    // The swap dropped the folder that was never saved whole.
    EXPECT_EQ(list("/*").size(), 0u);
    EXPECT_EQ(result_of(McUnformat(0, 0)), 0);
    EXPECT_EQ(make_dir("KOVIR-B"), MC_ERR_UNFORMATTED);
    mc_lib_unmount_all();
    mc_lib_mount_root(root.path().string());
    EXPECT_EQ(info(), -2);
    EXPECT_EQ(result_of(McFormat(0, 0)), 0);
    EXPECT_EQ(make_dir("KOVIR-B"), 0);
}

TEST_F(CardLibrary, HostEntriesTheCardCannotHoldAreNeitherListedNorOpened) {
    mc_lib_mount_root(root.path().string());
    info();
    ASSERT_EQ(make_dir("KOVIR-A"), 0);
    ASSERT_EQ(write_file("KOVIR-A/icon.sys", bytes(5, 1)), 0);
    mc_lib_unmount_all();
    const fs::path a = fs::path(card()) / "KOVIR-A";
    std::ofstream(a / ".hidden") << "x";
    std::ofstream(a / "star*name") << "x";
    std::ofstream(a / "a-name-longer-than-thirty-one-bytes") << "x";
    fs::create_symlink("/etc/hostname", a / "link");
    fs::create_directory(fs::path(card()) / ".dot-folder");
    fs::create_directory_symlink("/tmp", fs::path(card()) / "KOVIR-LINK");
    mc_lib_mount_root(root.path().string());
    info();
    const std::vector<listed> top = list("/*");
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0].name, "KOVIR-A");
    EXPECT_EQ(list("KOVIR-A/*").size(), 3u);
    EXPECT_EQ(result_of(McOpen(0, 0, "KOVIR-A/link", MC_OPEN_READ)), MC_ERR_NOT_FOUND);
    // A save over the folder keeps what the card does not show.
    ASSERT_EQ(write_file("KOVIR-A/icon.sys", bytes(7, 2)), 0);
    EXPECT_TRUE(fs::exists(a / ".hidden"));
    EXPECT_TRUE(fs::is_symlink(a / "link"));
    EXPECT_EQ(fs::file_size(a / "icon.sys"), 7u);
}

TEST_F(CardLibrary, AFolderOfOtherFilesIsNotACardAndStaysAsItWas) {
    fs::create_directories(card());
    std::ofstream(card() + "/notes.txt") << "mine";
    mc_lib_mount_root(root.path().string());
    EXPECT_FALSE(mc_lib_card_in(0));
    EXPECT_EQ(info(), MC_ERR_NO_CARD);
    EXPECT_EQ(make_dir("KOVIR-A"), MC_ERR_NO_CARD);
    size_t entries = 0;
    for (const auto& e : fs::directory_iterator(card()))
        entries += e.path().filename() == "notes.txt" ? 1 : 100;
    EXPECT_EQ(entries, 1u);
}

TEST_F(CardLibrary, AnEmptyRootBecomesAFormattedCardAndCard1OnlyWhenThere) {
    mc_lib_mount_root(root.path().string());
    EXPECT_TRUE(fs::exists(card() + "/.kovir-card"));
    EXPECT_EQ(free_clusters(), 8192);
    EXPECT_FALSE(mc_lib_card_in(1));
    EXPECT_FALSE(fs::exists(root.path() / "card1"));
    mc_lib_unmount_all();
    fs::create_directory(root.path() / "card1");
    mc_lib_mount_root(root.path().string());
    EXPECT_TRUE(mc_lib_card_in(1));
}

// A second game on the same folder finds a card that refuses every access
// (the game then says the access was refused, not that there is no card);
// putting the card back in takes it once the first game has let it go.
TEST_F(CardLibrary, ASecondGameOnTheSameFolderFindsACardThatRefusesAccess) {
    mc_store other;
    ASSERT_EQ(mc_store_mount(other, card(), true, nullptr), MC_STORE_MOUNTED);
    mc_lib_mount_root(root.path().string());
    EXPECT_FALSE(mc_lib_card_in(0));
    s32 type = 0;
    EXPECT_EQ(info(&type), MC_ERR_DENIED);
    EXPECT_EQ(type, MC_TYPE_CARD);
    run_table({
        {"a listing", [] { return s32(list("/*").size()); }, 0},
        {"a folder made", [] { return make_dir("KOVIR-A"); }, MC_ERR_DENIED},
        {"a format", [] { return result_of(McFormat(0, 0)); }, MC_ERR_DENIED},
    });
    mc_lib_insert(0);
    EXPECT_FALSE(mc_lib_card_in(0)); // still held
    mc_store_unmount(other);
    mc_lib_insert(0);
    EXPECT_TRUE(mc_lib_card_in(0));
    EXPECT_EQ(info(), -1); // as after an insertion
}

// A save the host refuses partway leaves the saves already there whole, says
// why naming what is in the way, and leaves nothing staged beside the card:
// a full disk (a file size limit, which binds root too, stands in for it;
// with the swap and with the journal), a symbolic link where the new save
// folder goes (refused as the folder is made), and a save folder the card
// shows that a symbolic link took the place of while the game ran.
TEST_F(CardLibrary, ARefusedSaveKeepsTheOldSavesSaysWhyAndLeavesNothingStaged) {
    const std::string old_dir = "KOVIR-000000QKSYSTEM", new_dir = "KOVIR-000000NEW";
    struct refusal {
        const char* what;
        bool no_exchange;
        std::string folder;                   // the save that is refused
        std::function<void()> before, after;  // around the refused save
        std::function<std::string()> message; // what standard error says
        s32 answer;
    };
    const std::string elsewhere = root.path().string() + "/elsewhere";
    auto link_in_place_of = [&](const std::string& folder) {
        fs::create_directories(elsewhere);
        std::ofstream(elsewhere + "/mine") << "mine";
        fs::remove_all(card() + "/" + folder);
        fs::create_directory_symlink(elsewhere, card() + "/" + folder);
    };
    rlimit was{};
    auto limit_files = [&] {
        signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &was);
        rlimit small = was;
        small.rlim_cur = 4096;
        setrlimit(RLIMIT_FSIZE, &small);
    };
    auto unlimit_files = [&] {
        setrlimit(RLIMIT_FSIZE, &was);
        signal(SIGXFSZ, SIG_DFL);
    };
    // (The line names the file the limit refused.)
    const std::string too_large = card() + ": cannot write " + card() + "/.kovir-stage/" +
                                  old_dir + "/" + old_dir + ": " + std::strerror(EFBIG) + ";";
    const refusal table[] = {
        {"a full disk", false, old_dir, limit_files, unlimit_files, [&] { return too_large; },
         MC_ERR_FULL},
        {"a full disk with the journal", true, old_dir, limit_files, unlimit_files,
         [&] { return too_large; }, MC_ERR_FULL},
        {"a link where the new folder goes", false, new_dir, [&] { link_in_place_of(new_dir); },
         [] {},
         [&] {
             return card() + "/" + new_dir +
                    " is a symbolic link to a folder, not a save folder; the card does not show "
                    "it, so no save is written in its place;";
         },
         MC_ERR_DENIED},
        {"a link in place of a folder the card shows", false, old_dir,
         [&] { link_in_place_of(old_dir); }, [] {},
         [&] {
             return card() + "/" + old_dir + " is a symbolic link to a folder, not a plain folder;";
         },
         MC_ERR_OTHER},
    };
    const std::vector<u8> old_data = bytes(3000, 1), old_sys = bytes(964, 2);
    for (const refusal& c : table) {
        SCOPED_TRACE(c.what);
        fs::remove_all(root.path());
        fs::create_directories(root.path());
        host_card_no_exchange = c.no_exchange;
        mc_lib_mount_root(root.path().string());
        info();
        ASSERT_EQ(make_dir(old_dir), 0);
        ASSERT_EQ(write_file(old_dir + "/" + old_dir, old_data), 0);
        ASSERT_EQ(write_file(old_dir + "/icon.sys", old_sys), 0);
        if (c.folder == new_dir) {
            // The link is there when the game starts: the card does not show it.
            mc_lib_unmount_all();
            c.before();
            mc_lib_mount_root(root.path().string());
            info();
        } else {
            c.before();
        }
        testing::internal::CaptureStderr();
        s32 answer = 0;
        if (c.folder == new_dir) {
            answer = make_dir(new_dir);
        } else {
            EXPECT_EQ(write_file(c.folder + "/" + c.folder, bytes(20000, 3)), 0);
            answer = write_file(c.folder + "/icon.sys", bytes(964, 4));
        }
        const std::string said = testing::internal::GetCapturedStderr();
        c.after();
        EXPECT_EQ(answer, c.answer);
        // One line, once, naming the card folder and the reason.
        EXPECT_EQ(said.rfind("kovir: cannot write the card folder " + card() + ": ", 0), 0u)
            << said;
        EXPECT_NE(said.find(c.message() + " nothing on the card was changed\n"), std::string::npos)
            << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_FALSE(fs::exists(card() + "/.kovir-stage"));
        EXPECT_FALSE(fs::exists(card() + "/.kovir-journal"));
        mc_lib_unmount_all();
        host_card_no_exchange = false;
        if (c.folder == old_dir && fs::is_symlink(card() + "/" + old_dir)) {
            // The link and what it leads to are as they were.
            EXPECT_EQ(fs::read_symlink(card() + "/" + old_dir), elsewhere);
            EXPECT_EQ(std::distance(fs::directory_iterator(elsewhere), {}), 1);
            continue;
        }
        mc_lib_mount_root(root.path().string());
        info();
        EXPECT_EQ(read_file(old_dir + "/" + old_dir), old_data);
        EXPECT_EQ(read_file(old_dir + "/icon.sys"), old_sys);
        EXPECT_EQ(list("/*").size(), 1u);
        mc_lib_unmount_all();
    }
}

} // namespace
