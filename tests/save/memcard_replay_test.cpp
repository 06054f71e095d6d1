// The replay list and delete jobs over writer-made cards: the records each
// kind of folder gives, their order, the ends of both jobs, the card pulled
// while they hold, and a delete cut short leaving the replay whole.
#include "platform/host/host_card_files.h"
#include "save/card_rig.h"
#include "support/file_tree.h"

namespace {

const char REPLAY_KEY_A[] = "0102030405060708090A0B0C0D0E";
const char REPLAY_KEY_B[] = "1112131415161718191A1B1C1D1E";

std::vector<u16> replay_titles;
void note_replay_title(s32, s32 step, s32 title, s32) {
    trace_steps.push_back(step);
    replay_titles.push_back(u16(title));
}

class CardReplays : public CardJobs {
  protected:
    void SetUp() override {
        CardJobs::SetUp();
        replay_titles.clear();
        memcard_trace.step = note_replay_title;
    }
    std::string replay(const std::string& number, const char* key, memcard_damage damage = MEMCARD_INTACT) {
        memcard_save save;
        save.kind = MC_KIND_REPLAY;
        save.dir = std::string(MC_DIR_PREFIX) + number;
        save.rep_key = key;
        save.data = std::vector<u8>(3000, 0x33);
        save.damage = damage;
        return put(save);
    }
    void fixed(s32 kind, u32 size) {
        memcard_save save;
        save.kind = kind;
        save.data = std::vector<u8>(size, 1);
        put(save);
    }
    void start_list(u32 records) {
        list.assign(records * MC_REPLAY_RECORD_SIZE + 16, 0xEE);
        mc_request r{};
        r.kind = MC_KIND_REPLAY;
        r.data = list.data();
        r.size = records * MC_REPLAY_RECORD_SIZE;
        memcard_start(MEMCARD_REPLAY_LIST, 0, &r);
    }
    void start_delete(const std::string& dir, u8 kind = MC_KIND_REPLAY) {
        mc_request r{};
        r.kind = kind;
        r.dir = dir.c_str();
        memcard_start(MEMCARD_DELETE, 0, &r);
    }
    const mc_replay_list_record& record(u32 i) const {
        return *reinterpret_cast<const mc_replay_list_record*>(list.data() + i * MC_REPLAY_RECORD_SIZE);
    }
    bool title_shown(u16 t) const {
        return std::find(replay_titles.begin(), replay_titles.end(), t) != replay_titles.end();
    }
    std::vector<u8> list;
};

TEST_F(CardReplays, TheListGivesARecordPerReplayFolder) {
    make_card(8192);
    fixed(MC_KIND_SYSTEM, SYSDATA_SIZE);
    const std::string a = replay("00000001", REPLAY_KEY_A);
    const std::string bad = replay("00000002", REPLAY_KEY_B, MEMCARD_BAD_REP);
    fixed(MC_KIND_ULTIMATE, 52);
    const std::string b = replay("00000003", REPLAY_KEY_B);
    mount();
    start_list(8);
    ASSERT_GT(run(""), 0);
    EXPECT_EQ(trace_steps, (std::vector<s32>{7, 8, 6})) << steps_text();
    EXPECT_EQ(ended.result, 0);
    EXPECT_TRUE(ended.has_result);
    ASSERT_EQ(mc_card_state.count2, 3u);
    // In the card's listing order: here the names' order.
    EXPECT_STREQ(record(0).dir, a.c_str());
    EXPECT_STREQ(record(1).dir, bad.c_str());
    EXPECT_STREQ(record(2).dir, b.c_str());
    EXPECT_EQ(std::string(record(0).key, 28), REPLAY_KEY_A);
    EXPECT_EQ(record(0).damaged, 0);
    EXPECT_EQ(record(0).size, mc_card_size(3000));
    EXPECT_EQ(record(0).created[6] | record(0).created[7] << 8, 2001); // the writer's time
    EXPECT_EQ(std::string(record(1).key, 28), std::string(28, 'F'));
    EXPECT_EQ(record(1).damaged, 1);
    // Data file, icon, REP and icon.sys, each in whole KB.
    EXPECT_EQ(record(1).size, mc_card_size(3000) / 1024 + 49 + 1 + 1);
    EXPECT_EQ(std::string(record(2).key, 28), REPLAY_KEY_B);
    EXPECT_EQ(list[3 * MC_REPLAY_RECORD_SIZE], 0xEE); // nothing past the last record
    EXPECT_FALSE(title_shown(116));
}

struct list_road {
    const char* name;
    s32 card; // 0 system and ultimate only, 1 unformatted, 3 last folder without data
    const char* presses;
    const char* faults;
    std::vector<s32> steps;
    s32 result;
    bool has_result;
    u32 records;
    bool title_116;
};

TEST_F(CardReplays, ListRoads) {
    const std::vector<list_road> roads = {
        {"only the fixed folders", 0, "", "", {7, 8, 6}, 0, true, 0, true},
        {"unformatted", 1, "", "", {7, 1, 6}, 1, true, 0, true},
        {"no card, give up", 0, "12:A", "7:out", {7, 12, 15}, -120, false, 0, false},
        {"no card, retry, give up", 0, "12:X 12:A", "7:out", {7, 12, 7, 12, 15}, -120, false, 0, false},
        {"the last folder's listing fails", 3, "", "", {7, 8, 6}, -4, true, 1, false},
        {"card pulled during the hold", 0, "13:A", "6:out", {7, 8, 6, 13, 15}, -120, false, 0, true},
        {"the card refuses the listing", 0, "14:A", "7:e5", {7, 8, 0, 14, 15}, -120, false, 0, false},
    };
    for (const list_road& road : roads) {
        SCOPED_TRACE(road.name);
        mc_lib_unmount_all();
        // An empty root is an empty slot.
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(root->path(), ec))
            fs::remove_all(e.path(), ec);
        trace_steps.clear();
        replay_titles.clear();
        ended = {};
        make_card(8192, road.card != 1);
        if (road.card == 0) {
            fixed(MC_KIND_SYSTEM, SYSDATA_SIZE);
            fixed(MC_KIND_ULTIMATE, 52);
        }
        if (road.card == 3) {
            replay("00000001", REPLAY_KEY_A);
            replay("00000002", REPLAY_KEY_B, MEMCARD_NO_DATA);
        }
        mount();
        start_list(4);
        ASSERT_GT(run(road.presses, road.faults), 0);
        EXPECT_EQ(trace_steps, road.steps) << steps_text();
        EXPECT_EQ(ended.result, road.result);
        EXPECT_EQ(ended.has_result, road.has_result);
        EXPECT_EQ(mc_card_state.count2, road.records);
        EXPECT_EQ(title_shown(116), road.title_116);
    }
}

// A blank card swapped in after a list that found a replay lists none: the
// count the menu reads is this list's, not the last card's.
TEST_F(CardReplays, ABlankCardSwappedInAfterAListListsNoReplay) {
    make_card(8192);
    replay("00000001", REPLAY_KEY_A);
    mount();
    start_list(4);
    ASSERT_GT(run(""), 0);
    ASSERT_EQ(mc_card_state.count2, 1u);
    mc_lib_insert_blank(0);
    trace_steps.clear();
    replay_titles.clear();
    ended = {};
    start_list(4);
    ASSERT_GT(run(""), 0);
    EXPECT_EQ(trace_steps, (std::vector<s32>{7, 1, 6})) << steps_text();
    EXPECT_EQ(ended.result, 1);
    EXPECT_TRUE(ended.has_result);
    EXPECT_EQ(mc_card_state.count2, 0u);
    EXPECT_TRUE(title_shown(116));
}

// Records stop at the caller's buffer.
TEST_F(CardReplays, TheListWritesNothingPastTheBuffer) {
    make_card(8192);
    replay("00000001", REPLAY_KEY_A);
    replay("00000002", REPLAY_KEY_B);
    replay("00000003", REPLAY_KEY_A);
    mount();
    start_list(2);
    ASSERT_GT(run(""), 0);
    EXPECT_EQ(ended.result, 0);
    EXPECT_EQ(mc_card_state.count2, 2u);
    EXPECT_EQ(list[2 * MC_REPLAY_RECORD_SIZE], 0xEE);
}

struct delete_road {
    const char* name;
    s32 card; // 0 intact, 1 no REP, 2 missing folder, 3 unformatted
    const char* presses;
    std::vector<s32> steps;
    s32 result;
    bool has_result;
};

TEST_F(CardReplays, DeleteRoads) {
    const std::vector<s32> removed = {4, 5, 3, 8, 7, 6, 9, 10, 1};
    const std::vector<delete_road> roads = {
        {"a whole replay", 0, "", removed, 0, true},
        {"a replay without its key file", 1, "", removed, 0, true},
        {"a folder that is not there", 2, "12:A", {4, 5, 0, 12, 13}, -120, false},
        // Nothing left to delete: step 8 passes within step 3's tick.
        {"unformatted: format", 3, "2:LA", {4, 2, 11, 5, 3, 7, 6, 9, 10, 1}, 0, true},
        {"unformatted: no format", 3, "2:A 12:A", {4, 2, 0, 12, 13}, -120, false},
    };
    for (const delete_road& road : roads) {
        SCOPED_TRACE(road.name);
        mc_lib_unmount_all();
        // An empty root is an empty slot.
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(root->path(), ec))
            fs::remove_all(e.path(), ec);
        trace_steps.clear();
        replay_titles.clear();
        ended = {};
        make_card(8192, road.card != 3);
        const std::string other = road.card == 3 ? "" : replay("00000007", REPLAY_KEY_B);
        const std::string dir = road.card == 0 || road.card == 1
                                    ? replay("00000001", REPLAY_KEY_A, road.card == 1 ? MEMCARD_NO_REP : MEMCARD_INTACT)
                                    : std::string(MC_DIR_PREFIX) + "00000001";
        mount();
        start_delete(dir);
        ASSERT_GT(run(road.presses), 0);
        EXPECT_EQ(trace_steps, road.steps) << steps_text();
        EXPECT_EQ(ended.result, road.result);
        EXPECT_EQ(ended.has_result, road.has_result);
        EXPECT_EQ(title_shown(118), road.result == 0);
        mc_lib_unmount_all();
        EXPECT_FALSE(fs::exists(card / dir));
        if (!other.empty()) {
            EXPECT_FALSE(files_in(other).empty()); // the neighbour stays
        }
    }
}

// A delete the card folder refuses (a file the card cannot hold in the
// replay's folder; a player's file the card shows, which the delete does not
// take; the host failing the move, as a read-only mount does) ends on the
// card-error screen, with standard error naming what kept the folder, and
// the list read again shows the replay whole, as the host still holds it.
// A refusal ends the job as refused (-5), not as if the player quit.
TEST_F(CardReplays, ARefusedDeleteShowsTheErrorAndTheReplayStays) {
    enum why { CANNOT_HOLD, PLAYERS_FILE, HOST_FAILS, TRASH_LINK, TRASH_FULL };
    struct row {
        const char* what;
        why kept_by;
        s32 result;
        const char* said;            // after the folder's path
        const char* trash = nullptr; // after the trash's path, first
    } const rows[] = {
        {"a file the card cannot hold", CANNOT_HOLD, -5,
         "/.DS_Store is a file the card cannot hold (its name starts with '.'), so the save "
         "folder "},
        {"a player's file the card shows", PLAYERS_FILE, -5,
         "/notes.txt is still in the save folder when its files were deleted, so "},
        {"the host refuses the move", HOST_FAILS, -120, " into "},
        // Another program's item in the trash's way is named, not the save.
        {"the trash a symbolic link", TRASH_LINK, -5, " is not deleted",
         " is a symbolic link to a folder, which the game did not make, so the save folder "},
        {"the trash holding the replay's name to .99", TRASH_FULL, -5, " is not deleted",
         " holds KOVIR-00000000000001 to KOVIR-00000000000001.99 already"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        TearDown();
        SetUp();
        make_card(8192);
        const std::string dir = replay("00000001", REPLAY_KEY_A);
        if (r.kept_by == CANNOT_HOLD) std::ofstream(card / dir / ".DS_Store") << "not the game's";
        if (r.kept_by == PLAYERS_FILE) std::ofstream(card / dir / "notes.txt") << "mine";
        const std::string before = files_in(dir);
        mount();
        const fs::path trash = card / ".kovir-trash";
        if (r.kept_by == TRASH_LINK) {
            fs::create_directories(root->path() / "elsewhere");
            fs::create_directory_symlink(root->path() / "elsewhere", trash);
        }
        for (int n = 0; r.kept_by == TRASH_FULL && n < 100; ++n)
            fs::create_directories(trash / (dir + (n ? "." + std::to_string(n) : "")) / "mine");
        const auto trash_before = test_support::file_tree(root->path());
        host_card_fault_reset();
        if (r.kept_by == HOST_FAILS) host_card_fault_hook = [](u32) { return true; };
        start_delete(dir);
        testing::internal::CaptureStderr();
        const s32 ticks = run("12:A");
        const std::string said = testing::internal::GetCapturedStderr();
        ASSERT_GT(ticks, 0);
        host_card_fault_hook = nullptr;
        host_card_fault_reset();
        EXPECT_EQ(trace_steps, (std::vector<s32>{4, 5, 3, 8, 7, 6, 9, 10, 0, 12, 13}))
            << steps_text();
        EXPECT_EQ(ended.result, r.result);
        EXPECT_FALSE(ended.has_result);
        EXPECT_FALSE(title_shown(118));
        EXPECT_EQ(files_in(dir), before);
        // One line naming the card folder, the save folder and what kept it.
        const std::string folder = card.string() + "/" + dir;
        EXPECT_EQ(said.rfind("kovir: cannot write the card folder " + card.string() + ": ", 0), 0u)
            << said;
        EXPECT_NE(said.find(folder + r.said), std::string::npos) << said;
        if (r.trash) {
            EXPECT_NE(said.find(": " + trash.string() + r.trash), std::string::npos) << said;
            EXPECT_EQ(test_support::file_tree(root->path()), trash_before);
        }
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;

        // The same game lists the card again: the replay is there, whole.
        trace_steps.clear();
        start_list(4);
        ASSERT_GT(run(""), 0);
        ASSERT_EQ(mc_card_state.count2, 1u);
        EXPECT_EQ(record(0).damaged, 0);
        EXPECT_EQ(std::string(record(0).dir), dir);
        EXPECT_EQ(std::string(record(0).key, 28), REPLAY_KEY_A);
    }
}

// A game killed after the files went but before the folder: the card keeps
// the replay as it was.
TEST_F(CardReplays, ADeleteCutShortLeavesTheReplayWhole) {
    make_card(8192);
    const std::string dir = replay("00000001", REPLAY_KEY_A);
    const std::string before = files_in(dir);
    mount();
    start_delete(dir);
    stop_step = 10;
    ASSERT_GT(run(""), 0);
    mc_lib_unmount_all();
    EXPECT_EQ(files_in(dir), before);
    mount();
    stop_step = -1;
    start_list(4);
    ASSERT_GT(run(""), 0);
    ASSERT_EQ(mc_card_state.count2, 1u);
    EXPECT_EQ(record(0).damaged, 0);
}

} // namespace
