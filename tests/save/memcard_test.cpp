// The card jobs over card folders made by the memory-card writer: the save's
// roads from the first card check to the last screen, the end screens by
// option, the space check, the scans and the replay number.
#include "platform/host/host_card_files.h"
#include "save/card_rig.h"

#include <functional>
#include <sys/stat.h>

namespace {

const std::string SYSTEM_DIR = mc_file_table[MC_KIND_SYSTEM].dir;
const std::string SYSTEM_FILES = SYSTEM_DIR + " 16384, gamedata.ico 67672, icon.sys 964";

enum card_kind { EMPTY, INTACT, BAD_CRC, NO_ICON_SYS, UNFORMATTED, NO_CARD };

struct road {
    const char* name;
    card_kind card;
    u32 clusters;
    u8 kind;
    u32 flags;
    const char* presses;
    const char* faults;
    std::vector<s32> steps;
    s32 result;
    bool has_result;
};

// The save's roads: each row a card, the job, what the player presses, and the
// steps, result and has-result it must end with.
TEST_F(CardJobs, SaveRoadsEndWhereThePlayerLeadsThem) {
    const std::vector<s32> writing = {9, 23, 24, 25, 28, 8};
    const std::vector<road> roads = {
        {"new system save",
         EMPTY,
         8192,
         0,
         0,
         "3:A 8:A",
         "",
         {18, 32, 20, 3, 9, 23, 24, 25, 28, 8},
         1,
         true},
        {"overwrite an intact save",
         INTACT,
         8192,
         0,
         0,
         "2:LA 8:A",
         "",
         {18, 32, 21, 2, 9, 24, 25, 28, 8},
         1,
         true},
        {"overwrite declined", INTACT, 8192, 0, 0, "2:A", "", {18, 32, 21, 2, 31}, -120, false},
        // The damaged save's folder stays and takes the new files: no mkdir.
        {"damaged save written anew",
         BAD_CRC,
         8192,
         0,
         0,
         "15:LA 8:A",
         "",
         {18, 32, 21, 15, 37, 9, 24, 25, 28, 8},
         1,
         true},
        {"incomplete save written anew",
         NO_ICON_SYS,
         8192,
         0,
         0,
         "15:LA 8:A",
         "",
         {18, 32, 39, 15, 37, 9, 24, 25, 28, 8},
         1,
         true},
        {"quiet save asks only after the card came in",
         INTACT,
         8192,
         0,
         MC_OPT_QUIET,
         "6:LA 8:A",
         "",
         {18, 32, 6, 9, 24, 25, 28, 8},
         1,
         true},
        {"replay save",
         EMPTY,
         8192,
         2,
         0,
         "3:A 8:A",
         "",
         {18, 20, 3, 9, 23, 24, 25, 26, 27, 28, 8},
         1,
         true},
        {"unformatted card formatted, then saved",
         UNFORMATTED,
         8192,
         0,
         0,
         "10:Y 4:LA 7:A 3:A 8:A",
         "",
         {18, 10, 4, 22, 7, 18, 32, 20, 3, 9, 23, 24, 25, 28, 8},
         1,
         true},
        {"title save with room for replays",
         EMPTY,
         300,
         0,
         MC_OPT_TITLE_SAVE,
         "3:A 8:A",
         "",
         {18, 32, 20, 3, 9, 23, 24, 25, 28, 8, 40, 35},
         1,
         true},
        {"title save the title flow has asked already",
         EMPTY,
         300,
         0,
         MC_OPT_TITLE_SAVE | MC_OPT_ASKED,
         "8:A",
         "",
         {18, 32, 20, 9, 23, 24, 25, 28, 8, 40, 35},
         1,
         true},
        {"title save declined",
         EMPTY,
         8192,
         0,
         MC_OPT_TITLE_SAVE,
         "3:RA",
         "",
         {18, 32, 20, 3},
         1,
         true},
        {"title save short of room",
         EMPTY,
         100,
         0,
         MC_OPT_TITLE_SAVE,
         "13:A",
         "",
         {18, 32, 20, 13},
         1,
         true},
        {"card pulled on the question",
         INTACT,
         8192,
         0,
         0,
         "33:A 29:A 30:A",
         "2:out",
         {18, 32, 21, 2, 33, 18, 29, 30, 36},
         -3,
         false},
    };
    for (const road& r : roads) {
        SCOPED_TRACE(r.name);
        TearDown();
        SetUp();
        make_card(r.clusters, r.card != UNFORMATTED);
        if (r.card == INTACT || r.card == BAD_CRC || r.card == NO_ICON_SYS) {
            memcard_save s;
            s.data = image_bytes(1);
            s.damage = r.card == BAD_CRC       ? MEMCARD_BAD_CRC
                       : r.card == NO_ICON_SYS ? MEMCARD_NO_ICON_SYS
                                               : MEMCARD_INTACT;
            put(s);
        }
        mount();
        start_save(r.kind, r.flags);
        ASSERT_GT(run(r.presses, r.faults), 0) << steps_text();
        const size_t shown = std::min(trace_steps.size(), r.steps.size());
        EXPECT_EQ(std::vector<s32>(trace_steps.begin(), trace_steps.begin() + shown), r.steps);
        EXPECT_EQ(memcard_result_code(), r.result);
        EXPECT_EQ(memcard_has_result(), r.has_result);
        EXPECT_EQ(ended.count, 1);
        if (r.has_result && trace_steps.size() > 6 && r.kind == MC_KIND_SYSTEM &&
            std::find(trace_steps.begin(), trace_steps.end(), 28) != trace_steps.end()) {
            EXPECT_EQ(files_in(SYSTEM_DIR), SYSTEM_FILES);
            const std::vector<u8> file = read_host(card / SYSTEM_DIR / SYSTEM_DIR);
            ASSERT_EQ(file.size(), 16384u);
            EXPECT_EQ(mc_file_check(file.data(), 16384, 4), 0);
            EXPECT_EQ(file[2], 0);
            EXPECT_EQ(file[3], 4);
            EXPECT_TRUE(std::equal(image.begin(), image.end(), file.begin() + MC_HEADER_SIZE));
            EXPECT_EQ(ended.crc, u32(file[0] | file[1] << 8));
        }
    }
}

// A replay save: its folder named from the stamp, the number picked, the key
// file and the title carrying the number.
TEST_F(CardJobs, AReplaySaveWritesItsFourFilesWithTheNextNumber) {
    make_card(8192);
    for (s32 n : {1, 2}) {
        memcard_save s;
        s.kind = MC_KIND_REPLAY;
        s.data.assign(3000, u8(n));
        s.dir = std::string(MC_DIR_PREFIX) + "0000000" + char('0' + n);
        s.replay_number = n;
        put(s);
    }
    mount();
    start_save(MC_KIND_REPLAY, 0);
    ASSERT_GT(run("3:A 8:A"), 0);
    const std::vector<std::string> dirs = save_dirs();
    ASSERT_EQ(dirs.size(), 3u);
    const std::string made = dirs[0];
    EXPECT_EQ(made, std::string(MC_DIR_PREFIX) + "00000000");
    EXPECT_EQ(files_in(made), made + " 8192, REP 30, icon.sys 964, replay.ico 50176");
    const std::vector<u8> sys = read_host(card / made / "icon.sys");
    const std::string title(reinterpret_cast<const char*>(sys.data() + 192));
    EXPECT_EQ(title, memcard_replay_title(3, 0) + "Floor 1 replay");
    const std::vector<u8> rep = read_host(card / made / "REP");
    EXPECT_TRUE(mc_rep_check(rep.data()));
    // A question moved and answered in a replay job sounds; the same in a
    // system job is silent (checked in the machine's test).
    EXPECT_EQ(sounds, (std::vector<s32>{244}));
}

// An empty, cut or missing icon on the disc, or one the disc holds as no
// file (a FIFO, a folder), is written blank at the size the disc's icon has
// when whole, so that the save is whole and loads again (the fixed kinds'
// scans want that size). Each is named once on stderr, with "/" in the disc
// path and, when it cannot be opened, the disc's own words for what is
// there: never in the stream reader's warning.
class CardJobsDamagedIcon : public CardJobs {
  protected:
    void edit_disc(mkdisc_desc& d) override {
        for (size_t i = 0; i < d.loose.size(); ++i)
            if (icon && d.loose[i].name.find(icon) != std::string::npos) {
                if (keep == GONE)
                    d.loose.erase(d.loose.begin() + std::ptrdiff_t(i));
                else
                    d.loose[i].bytes.resize(keep);
                break;
            }
    }
    static constexpr size_t GONE = ~size_t(0);
    const char* icon = nullptr;
    size_t keep = 0;
};

TEST_F(CardJobsDamagedIcon, ASaveNamesItsDamagedIconAndLandsWhole) {
    using put_fn = void (*)(const fs::path&);
    const put_fn fifo = [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); };
    const put_fn folder = [](const fs::path& p) { fs::create_directory(p); };
    const struct {
        const char* icon;
        size_t keep;
        put_fn put; // at the icon's place on the disc, after it is written
        s32 kind;
        const char* says;
        const char* files; // after the data file
    } cases[] = {
        {"replay.ico", 0, nullptr, MC_KIND_REPLAY,
         "KOVIR/data/memcard/replay.ico holds 0 bytes where the save's icon has 50176",
         " 8192, REP 30, icon.sys 964, replay.ico 50176"},
        {"replay.ico", 8, nullptr, MC_KIND_REPLAY,
         "KOVIR/data/memcard/replay.ico holds 8 bytes where the save's icon has 50176",
         " 8192, REP 30, icon.sys 964, replay.ico 50176"},
        {"gamedata.ico", 20024, nullptr, MC_KIND_SYSTEM,
         "KOVIR/data/memcard/gamedata.ico holds 20024 bytes where the save's icon has 67672; "
         "the save is written with a blank icon of that size",
         " 16384, gamedata.ico 67672, icon.sys 964"},
        {"gamedata.ico", CardJobsDamagedIcon::GONE, nullptr, MC_KIND_SYSTEM,
         "the icon KOVIR/data/memcard/gamedata.ico cannot be read: "
         "'KOVIR/data/memcard/gamedata.ico' is not on the disc; the save is written with a "
         "blank icon",
         " 16384, gamedata.ico 67672, icon.sys 964"},
        {"gamedata.ico", CardJobsDamagedIcon::GONE, fifo, MC_KIND_SYSTEM,
         "the icon KOVIR/data/memcard/gamedata.ico cannot be read: "
         "'KOVIR/data/memcard/gamedata.ico' is a FIFO, not a regular file; the save is written "
         "with a blank icon",
         " 16384, gamedata.ico 67672, icon.sys 964"},
        {"replay.ico", CardJobsDamagedIcon::GONE, folder, MC_KIND_REPLAY,
         "the icon KOVIR/data/memcard/replay.ico cannot be read: "
         "'KOVIR/data/memcard/replay.ico' is a folder, not a file; the save is written with a "
         "blank icon",
         " 8192, REP 30, icon.sys 964, replay.ico 50176"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.icon) + " " + c.says);
        TearDown();
        icon = c.icon;
        keep = c.keep;
        SetUp();
        if (c.put) {
            c.put(dir_.path() / "KOVIR/data/memcard" / c.icon);
            mount_and_scan(dir_.path());
        }
        make_card(8192);
        mount();
        start_save(c.kind, 0);
        testing::internal::CaptureStderr();
        const s32 ticks = run("3:A 8:A");
        const std::string said = testing::internal::GetCapturedStderr();
        ASSERT_GT(ticks, 0);
        EXPECT_NE(said.find("kovir: " + std::string(c.says)), std::string::npos) << said;
        // One line says it, and no other line names the icon.
        size_t lines = 0;
        for (size_t at = said.find(c.icon); at != std::string::npos;
             at = said.find('\n', at), at = said.find(c.icon, at))
            ++lines;
        EXPECT_EQ(lines, 1u) << said;
        const std::vector<std::string> dirs = save_dirs();
        ASSERT_EQ(dirs.size(), 1u);
        EXPECT_EQ(files_in(dirs[0]), dirs[0] + c.files);
    }
}

// The replay save waits 30 ticks before it touches the card, then at least
// 60 on the checking screen.
TEST_F(CardJobs, AReplaySaveWaitsBeforeItsCardCheck) {
    make_card(8192);
    mount();
    start_save(MC_KIND_REPLAY, 0);
    s32 tick = 0;
    while (mc_card_state.step != 20 && tick < 500) {
        press(0);
        memcard_update();
        ++tick;
    }
    EXPECT_GE(tick, 1 + 30 + 60);
    EXPECT_LT(tick, 1 + 30 + 60 + 20);
}

struct end_screen {
    const char* name;
    card_kind card;
    u32 clusters;
    u32 flags;
    const char* presses;
    const char* faults;
    s32 screen, title, body; // an end screen on the way and its messages
    s32 result;
    bool has_result;
};

// The end screens by option: what each shows and where A, B, X and Y lead.
TEST_F(CardJobs, EndScreensFollowTheCallersOption) {
    const std::vector<end_screen> rows = {
        {"no card, title flow: A starts", NO_CARD, 8192, MC_OPT_TITLE_SAVE, "29:A", "", 29, 71, 72,
         -3, true},
        {"no card, title flow: X retries", NO_CARD, 8192, MC_OPT_TITLE_SAVE, "29:X 29:A", "", 29,
         71, 72, -3, true},
        {"no card, pause menu", NO_CARD, 8192, MC_OPT_PAUSE_SAVE, "29:A", "", 29, 105, 119, -3,
         false},
        {"no card, modules", NO_CARD, 8192, MC_OPT_QUIET, "29:A", "", 29, 105, 83, -3, false},
        {"no card, ends at once", NO_CARD, 8192, MC_OPT_NO_CARD_ENDS, "29:A", "", 29, 101, 83, -3,
         false},
        {"no card, plain", NO_CARD, 8192, 0, "29:A 30:A", "", 29, 101, 83, -3, false},
        {"unformatted, title flow", UNFORMATTED, 8192, MC_OPT_TITLE_SAVE, "10:A 30:A", "", 10, 73,
         74, 1, true},
        {"unformatted, pause menu", UNFORMATTED, 8192, MC_OPT_PAUSE_SAVE, "10:A 30:A", "", 10, 73,
         120, 1, false},
        {"unformatted, plain", UNFORMATTED, 8192, 0, "10:A 30:A", "", 10, 73, 84, 1, false},
        {"full, plain", EMPTY, 60, 0, "12:A", "", 12, 132, 83, -120, false},
        {"full, pause menu", EMPTY, 60, MC_OPT_PAUSE_SAVE, "12:A", "", 12, 132, 119, -120, false},
        {"full, modules", EMPTY, 60, MC_OPT_QUIET, "12:A 30:A", "", 12, 132, 72, -4, false},
        {"full, retried", EMPTY, 60, 0, "12:X 12:A", "", 12, 132, 83, -120, false},
        {"format failed, title flow", UNFORMATTED, 8192, MC_OPT_TITLE_SAVE, "10:Y 4:LA 16:A",
         "22:e7", 16, 80, 72, -128, true},
        {"format failed, plain", UNFORMATTED, 8192, 0, "10:Y 4:LA 16:A", "22:e7", 16, 80, 83, -120,
         false},
        {"format failed, pause menu", UNFORMATTED, 8192, MC_OPT_PAUSE_SAVE, "10:Y 4:LA 16:A",
         "22:e7", 16, 80, 77, -120, false},
        {"format failed, card gone", UNFORMATTED, 8192, 0, "10:Y 4:LA 46:A 29:A 30:A", "22:out", 46,
         102, 77, -3, false},
        {"card error while writing", EMPTY, 8192, 0, "3:A 34:A 3:A 8:A", "25:out 18:in", 34, 94, 77,
         1, true},
        {"card error, title flow", INTACT, 8192, MC_OPT_TITLE_SAVE, "33:A", "2:out", 33, 93, 77,
         -120, false},
        // A card that keeps failing gives the save up with B, as the failure
        // screen's A does when the card answers nothing.
        {"write failed, title flow: B starts", EMPTY, 8192, MC_OPT_TITLE_SAVE, "3:A 34:B", "25:e9",
         34, 94, 77, -123, true},
        {"write failed, pause menu: B goes on", EMPTY, 8192, MC_OPT_PAUSE_SAVE, "3:A 34:B",
         "25:e9", 34, 94, 77, -120, false},
        {"write failed, modules: B, not saved", EMPTY, 8192, MC_OPT_QUIET, "5:LA 34:B 30:A",
         "25:e9", 34, 94, 77, -123, false},
        {"write failed, plain: B goes on", EMPTY, 8192, 0, "3:A 34:B", "25:e9", 34, 94, 77, -120,
         false},
        {"card error, plain: B goes on", INTACT, 8192, 0, "33:B", "2:out", 33, 93, 77, -120,
         false},
        {"card error, title flow: B starts", INTACT, 8192, MC_OPT_TITLE_SAVE, "33:B", "2:out", 33,
         93, 77, -123, true},
    };
    for (const end_screen& r : rows) {
        SCOPED_TRACE(r.name);
        TearDown();
        SetUp();
        if (r.card != NO_CARD) {
            make_card(r.clusters, r.card != UNFORMATTED);
            if (r.card == INTACT) {
                memcard_save s;
                s.data = image_bytes(1);
                put(s);
            }
        } else {
            make_card(r.clusters);
        }
        mount();
        // The messages of each step as the job first showed them.
        static std::map<s32, std::pair<s32, s32>> shown;
        shown.clear();
        memcard_trace.step = [](s32, s32 step, s32 title, s32 body) {
            trace_steps.push_back(step);
            shown.insert({step, {title, body}});
        };
        if (r.card == NO_CARD) mc_lib_pull(0);
        start_save(MC_KIND_SYSTEM, r.flags);
        ASSERT_GT(run(r.presses, r.faults), 0) << steps_text();
        ASSERT_TRUE(shown.count(r.screen));
        EXPECT_EQ(shown[r.screen], std::make_pair(r.title, r.body));
        EXPECT_EQ(memcard_result_code(), r.result);
        EXPECT_EQ(memcard_has_result(), r.has_result);
    }
}

// The overwrite deletes the old data file before it writes the new one; the
// card pulled there, or the game ending, leaves the old save byte for byte.
TEST_F(CardJobs, AnOverwriteCutShortLeavesTheOldSaveWhole) {
    for (const char* fault : {"28:out", "kill"}) {
        SCOPED_TRACE(fault);
        TearDown();
        SetUp();
        make_card(8192);
        memcard_save s;
        s.data = image_bytes(9);
        put(s);
        const std::vector<u8> old_data = read_host(card / SYSTEM_DIR / SYSTEM_DIR);
        const std::vector<u8> old_sys = read_host(card / SYSTEM_DIR / "icon.sys");
        mount();
        start_save(MC_KIND_SYSTEM, 0);
        if (std::string(fault) == "kill") {
            // Stop once the new data file is written, as a killed game would.
            stop_step = 28;
            run("2:LA");
            stop_step = -1;
            ASSERT_EQ(mc_card_state.step, 28);
            mc_lib_unmount_all();
        } else {
            ASSERT_GT(run("2:LA 34:A 2:A", "28:out 18:in"), 0);
            EXPECT_NE(std::find(trace_steps.begin(), trace_steps.end(), 34), trace_steps.end());
        }
        EXPECT_EQ(read_host(card / SYSTEM_DIR / SYSTEM_DIR), old_data);
        EXPECT_EQ(read_host(card / SYSTEM_DIR / "icon.sys"), old_sys);
        EXPECT_EQ(files_in(SYSTEM_DIR), SYSTEM_FILES);
    }
}

u32 cut_at_point;
bool cut_here(u32 point) {
    return point == cut_at_point;
}

// A damaged save written over: the game cut after any tick of the road from
// its first change of the card on (each tick makes at most one card call) or
// at any write, flush or rename of the card folder, the next start finds the
// old save or the new one, whole.
TEST_F(CardJobs, ADamagedSaveOverwrittenAndCutAnywhereLeavesTheOldSaveOrTheNewOne) {
    const fs::path folder = card / SYSTEM_DIR;
    std::vector<u8> old_data, old_icon, old_sys;
    bool started = false;
    auto start = [&] {
        // A job the last cut left running goes with its buffers.
        if (started && mc_card_state.job) {
            mc_free_buffers(&mc_card_state);
            memcard_job_free(&mc_card_state);
        }
        started = true;
        mc_lib_unmount_all();
        host_card_fault_hook = nullptr;
        fs::remove_all(card);
        make_card(8192);
        memcard_save s;
        s.data = image_bytes(9);
        put(s);
        fs::resize_file(folder / SYSTEM_DIR, 100);
        old_data = read_host(folder / SYSTEM_DIR);
        old_icon = read_host(folder / "gamedata.ico");
        old_sys = read_host(folder / "icon.sys");
        mount();
        host_card_fault_reset();
        start_save(MC_KIND_SYSTEM, 0);
    };
    // After the cut: the next start, and what it finds.
    auto old_or_new = [&]() -> std::string {
        host_card_fault_hook = nullptr;
        host_card_fault_reset();
        mc_lib_unmount_all();
        mc_lib_mount_root(root->path().string());
        mc_lib_unmount_all();
        if (fs::exists(card / ".kovir-stage")) return "a staged copy left";
        if (files_in(SYSTEM_DIR) == SYSTEM_DIR + " 100, gamedata.ico 67672, icon.sys 964" &&
            read_host(folder / SYSTEM_DIR) == old_data &&
            read_host(folder / "gamedata.ico") == old_icon &&
            read_host(folder / "icon.sys") == old_sys)
            return "old";
        const std::vector<u8> data = read_host(folder / SYSTEM_DIR);
        if (files_in(SYSTEM_DIR) == SYSTEM_FILES && mc_file_check(data.data(), 16384, 4) == 0 &&
            std::equal(image.begin(), image.end(), data.begin() + MC_HEADER_SIZE))
            return "new";
        return "neither: " + files_in(SYSTEM_DIR);
    };

    // The road up to its first change of the card (nothing before the
    // damaged files' removal writes), then the whole road once, to know its
    // ticks and the card folder's fault points.
    start();
    stop_step = 37;
    testing::internal::CaptureStderr();
    const s32 writing_from = run("15:LA 8:A");
    testing::internal::GetCapturedStderr();
    stop_step = -1;
    ASSERT_GT(writing_from, 0);
    start();
    testing::internal::CaptureStderr();
    const s32 ticks = run("15:LA 8:A");
    testing::internal::GetCapturedStderr();
    ASSERT_GT(ticks, 0);
    EXPECT_NE(std::find(trace_steps.begin(), trace_steps.end(), 37), trace_steps.end());
    const u32 points = host_card_fault_points();
    ASSERT_GT(points, 2u);
    ASSERT_EQ(old_or_new(), "new");

    std::map<std::string, s32> seen;
    for (s32 n = writing_from - 1; n < ticks; ++n) {
        SCOPED_TRACE("cut after tick " + std::to_string(n));
        start();
        testing::internal::CaptureStderr();
        EXPECT_EQ(run("15:LA 8:A", "", n), -1);
        testing::internal::GetCapturedStderr();
        const std::string found = old_or_new();
        EXPECT_TRUE(found == "old" || found == "new") << found;
        ++seen[found];
    }
    // The card folder's own swap, and the journal of a file system without one.
    for (const bool journal : {false, true}) {
        host_card_no_exchange = journal;
        u32 p = 1;
        for (bool cut = true; cut && p < 200; ++p) {
            SCOPED_TRACE((journal ? "journal, cut at fault point " : "cut at fault point ") +
                         std::to_string(p));
            start();
            cut_at_point = p;
            host_card_fault_hook = cut_here;
            stop_step = 34;
            testing::internal::CaptureStderr();
            run("15:LA 8:A");
            testing::internal::GetCapturedStderr();
            stop_step = -1;
            cut = host_card_fault_stopped();
            const std::string found = old_or_new();
            EXPECT_TRUE(found == "old" || found == "new") << found;
            ++seen[found];
        }
        EXPECT_GT(p, points);
    }
    host_card_no_exchange = false;
    EXPECT_GT(seen["old"], 0);
    EXPECT_GT(seen["new"], 0);
}

// The damaged save the player is asked to write over is named on standard
// error with what is wrong with it, and writing over it lands the new save
// whatever the card could not hold in its place.
TEST_F(CardJobs, ADamagedSaveIsNamedWithWhyAndWritingOverItLands) {
    struct row {
        const char* name;
        memcard_damage damage;
        std::function<void(const fs::path&)> edit; // the folder, after the writer
        std::string says;                          // after the card folder's path
        const char* kept;                          // a foreign file the save keeps
    };
    const std::string d = SYSTEM_DIR + "/" + SYSTEM_DIR;
    const std::vector<row> rows = {
        {"data cut to 100 bytes", MEMCARD_INTACT,
         [](const fs::path& f) { fs::resize_file(f / SYSTEM_DIR, 100); },
         d + " is 100 bytes, not 16384", nullptr},
        {"bad CRC", MEMCARD_BAD_CRC, nullptr, d + " fails its check (CRC", nullptr},
        {"version 3", MEMCARD_VERSION_3, nullptr, d + " is of version 3, not 4", nullptr},
        {"no icon.sys", MEMCARD_NO_ICON_SYS, nullptr, SYSTEM_DIR + "/icon.sys is missing", nullptr},
        {"a 10 GB data file", MEMCARD_INTACT,
         [](const fs::path& f) { fs::resize_file(f / SYSTEM_DIR, 10ull << 30); },
         d + " is 10737418240 bytes, more than the card holds", nullptr},
        {"a FIFO for the data file", MEMCARD_INTACT,
         [](const fs::path& f) {
             fs::remove(f / SYSTEM_DIR);
             ASSERT_EQ(mkfifo((f / SYSTEM_DIR).c_str(), 0644), 0);
         },
         d + " is a FIFO, not a plain file", nullptr},
        {"no icon.sys beside a file the card cannot hold", MEMCARD_NO_ICON_SYS,
         [](const fs::path& f) { std::ofstream(f / ".DS_Store") << "not the game's"; },
         SYSTEM_DIR + "/icon.sys is missing", ".DS_Store"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        TearDown();
        SetUp();
        make_card(8192);
        memcard_save s;
        s.data = image_bytes(4);
        s.damage = r.damage;
        put(s);
        if (r.edit) r.edit(card / SYSTEM_DIR);
        mount();
        start_save(MC_KIND_SYSTEM, 0);
        testing::internal::CaptureStderr();
        const s32 ticks = run("15:LA 8:A");
        const std::string said = testing::internal::GetCapturedStderr();
        ASSERT_GT(ticks, 0) << steps_text();
        const std::string path = card.string() + "/" + SYSTEM_DIR;
        EXPECT_NE(said.find("kovir: the save in " + path + " may be damaged: "), std::string::npos)
            << said;
        EXPECT_NE(said.find(card.string() + "/" + r.says), std::string::npos) << said;
        EXPECT_NE(std::find(trace_steps.begin(), trace_steps.end(), 8), trace_steps.end())
            << steps_text();
        EXPECT_EQ(files_in(SYSTEM_DIR), SYSTEM_FILES);
        const std::vector<u8> data = read_host(card / SYSTEM_DIR / SYSTEM_DIR);
        ASSERT_EQ(data.size(), 16384u);
        EXPECT_EQ(mc_file_check(data.data(), 16384, 4), 0);
        if (r.kept) {
            EXPECT_TRUE(fs::exists(card / SYSTEM_DIR / r.kept));
        }
    }
}

// YES over a save folder holding what is not the game's under a name the
// save writes (a symbolic link, a FIFO, a file the host will not remove):
// the save lands, what was there is kept aside where the game never looks,
// named once on standard error, and every later save of that folder lands,
// in the same run and in the next. Nothing is followed or opened. So it
// does over a player's own file that the host will not link into the new
// save (immutable; another user's, which protected hard links keep): it is
// moved over after the swap, or kept aside with the old folder when the
// host will not move it either, and named.
size_t count_in(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

std::string text_of(const fs::path& p) {
    const std::vector<u8> b = read_host(p);
    return std::string(b.begin(), b.end());
}

ino_t immutable_ino;
int refuse_immutable(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && st.st_ino == immutable_ino ? EPERM : 0;
}
// Another user's file under protected hard links: no link of it is made
// (the new name is refused), yet it may be moved.
std::string unlinkable_to;
int refuse_link_to(const std::string& path) {
    return path == unlinkable_to && !fs::exists(fs::symlink_status(path)) ? EPERM : 0;
}

TEST_F(CardJobs, YesOverAStrangersItemKeepsItAsideAndEveryLaterSaveLands) {
    enum shape { LINK, FIFO, IMMUTABLE, UNLINKABLE, FOLDER };
    struct row {
        const char* name;
        std::string file;
        shape what;
        bool journal = false;  // the host cannot swap folders
        bool relative = false; // a link relative to the save folder
    };
    const std::vector<row> rows = {
        {"a symbolic link as icon.sys", "icon.sys", LINK},
        // (Kept aside, it points nowhere: it is told as what it pointed at.)
        {"a relative symbolic link as icon.sys", "icon.sys", LINK, false, true},
        {"a relative symbolic link as icon.sys, no swap", "icon.sys", LINK, true, true},
        {"a symbolic link as the data file", SYSTEM_DIR, LINK},
        {"a symbolic link as the icon", "gamedata.ico", LINK},
        {"a FIFO as icon.sys", "icon.sys", FIFO},
        {"a FIFO as the data file", SYSTEM_DIR, FIFO},
        {"an immutable data file", SYSTEM_DIR, IMMUTABLE},
        {"a folder holding a photo as icon.sys", "icon.sys", FOLDER},
        {"an immutable file of the player's", ".notes", IMMUTABLE},
        {"an immutable file of the player's, no swap", ".notes", IMMUTABLE, true},
        {"a player's file the host will not link", ".notes", UNLINKABLE},
        {"a player's file the host will not link, no swap", ".notes", UNLINKABLE, true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        TearDown();
        SetUp();
        make_card(8192);
        memcard_save old;
        old.data = image_bytes(4);
        put(old);
        const fs::path item = card / SYSTEM_DIR / r.file;
        const fs::path outside = root->path() / "outside.txt";
        std::ofstream(outside) << "the user's";
        if (r.what == LINK || r.what == FIFO) fs::remove(item);
        if (r.what == LINK)
            fs::create_symlink(r.relative ? fs::relative(outside, item.parent_path()) : outside,
                               item);
        if (r.what == FIFO) {
            ASSERT_EQ(mkfifo(item.c_str(), 0644), 0);
        }
        if (r.what == FOLDER) {
            fs::remove(item);
            fs::create_directory(item);
            std::ofstream(item / "photo.jpg") << "the user's photo";
        }
        const bool players = !fs::exists(item);
        if (players) std::ofstream(item) << "the player's";
        if (r.what == IMMUTABLE) {
            struct stat st;
            ASSERT_EQ(::lstat(item.c_str(), &st), 0);
            immutable_ino = st.st_ino;
            host_card_refuse_hook = refuse_immutable;
        }
        if (r.what == UNLINKABLE) {
            unlinkable_to = (card / ".kovir-stage" / SYSTEM_DIR / r.file).string();
            host_card_refuse_hook = refuse_link_to;
        }
        host_card_no_exchange = r.journal;
        // Said at every save that moves it over.
        const std::string moved_over = "kovir: " + item.string() +
                                       " is not the game's, and the host would not link it into "
                                       "the new save (Operation not permitted); it was moved "
                                       "into the new save folder, and is still " +
                                       item.string() + "\n";
        // 1. YES over it (the immutable file is no damage: the save is
        // written over it as over any save).
        mount();
        start_save(MC_KIND_SYSTEM, 0);
        testing::internal::CaptureStderr();
        const s32 ticks =
            run(r.what == IMMUTABLE || r.what == UNLINKABLE ? "2:LA 8:A" : "15:LA 8:A");
        const std::string said = testing::internal::GetCapturedStderr();
        ASSERT_GT(ticks, 0) << steps_text();
        EXPECT_EQ(ended.result, 1) << said;
        EXPECT_EQ(files_in(SYSTEM_DIR), SYSTEM_FILES) << said;
        // Kept aside, whole, and named where it went; or, moved over, where
        // it was.
        const fs::path kept =
            r.what == UNLINKABLE ? item : card / ".kovir-kept" / SYSTEM_DIR / r.file;
        const fs::file_status st = fs::symlink_status(kept);
        EXPECT_EQ(st.type(), r.what == LINK     ? fs::file_type::symlink
                             : r.what == FIFO   ? fs::file_type::fifo
                             : r.what == FOLDER ? fs::file_type::directory
                                                : fs::file_type::regular)
            << said;
        if (players) {
            EXPECT_EQ(text_of(kept), "the player's");
        }
        if (r.what == UNLINKABLE) {
            EXPECT_EQ(said, moved_over);
            EXPECT_FALSE(fs::exists(card / ".kovir-kept"));
        } else {
            EXPECT_EQ(count_in(said, kept.string()), 1u) << said;
        }
        // The save takes the place only of what stands at a name it writes:
        // a player's own file kept aside is said to be kept, no more.
        if (r.file == ".notes") {
            EXPECT_EQ(said.find("took the place"), std::string::npos) << said;
        }
        // The question names what stands there, and the note what was kept.
        if (r.what == LINK || r.what == FIFO || r.what == FOLDER) {
            const std::string what = r.what == LINK ? "a symbolic link to a plain file"
                                     : r.what == FIFO ? "a FIFO"
                                                      : "a folder";
            EXPECT_NE(said.find(item.string() + " (" + what +
                                ") was not the game's, and the save took the place of it"),
                      std::string::npos)
                << said;
            EXPECT_EQ(said.find(item.string() + " is missing"), std::string::npos) << said;
            EXPECT_NE(said.find(item.string() + " is a"), std::string::npos) << said;
        }
        if (r.what == FOLDER) {
            EXPECT_NE(said.find(item.string() + " (a folder) was not the game's"),
                      std::string::npos)
                << said;
            EXPECT_EQ(text_of(kept / "photo.jpg"), "the user's photo");
        }
        EXPECT_FALSE(fs::exists(card / ".kovir-stage")) << said;
        // 2. Again in the same run, then in the next: each lands, silently.
        for (const bool next_run : {false, true}) {
            SCOPED_TRACE(next_run ? "the next run" : "the same run");
            if (next_run) {
                mc_lib_unmount_all();
                mount();
            }
            image = {};
            start_save(MC_KIND_SYSTEM, 0);
            testing::internal::CaptureStderr();
            ASSERT_GT(run("2:LA 8:A"), 0) << steps_text();
            const std::string again = testing::internal::GetCapturedStderr();
            EXPECT_EQ(ended.result, 1) << again;
            EXPECT_EQ(again, r.what == UNLINKABLE ? moved_over : "");
            EXPECT_EQ(files_in(SYSTEM_DIR), SYSTEM_FILES);
            EXPECT_FALSE(fs::exists(card / ".kovir-stage")) << again;
            if (players) {
                EXPECT_EQ(text_of(kept), "the player's");
            }
        }
        host_card_refuse_hook = nullptr;
        host_card_no_exchange = false;
        EXPECT_EQ(text_of(outside), "the user's");
        // The next start loads the save.
        mc_lib_unmount_all();
        mount();
        std::vector<u8> loaded;
        start_startup_load(loaded);
        ASSERT_GT(run(""), 0) << steps_text();
        EXPECT_TRUE(memcard_has_result());
        EXPECT_EQ(memcard_result_code(), MC_RESULT_OK);
    }
}

// YES over a damaged save replaces the game's own files only: a player's
// file in the folder stays as it was (a file of the data file's name is the
// game's, and is replaced).
TEST_F(CardJobs, YesOverADamagedSaveKeepsThePlayersFiles) {
    struct row {
        const char* name;
        std::string file;
        const char* text;
        std::string after; // the folder's files after the save
    };
    const std::vector<row> rows = {
        {"only the player's notes", "notes.txt", "mine", SYSTEM_FILES + ", notes.txt 4"},
        {"a 2-byte file of the data file's name", SYSTEM_DIR, "ab", SYSTEM_FILES},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        TearDown();
        SetUp();
        make_card(8192);
        fs::create_directories(card / SYSTEM_DIR);
        std::ofstream(card / SYSTEM_DIR / r.file) << r.text;
        mount();
        start_save(MC_KIND_SYSTEM, 0);
        testing::internal::CaptureStderr();
        const s32 ticks = run("15:LA 8:A");
        const std::string said = testing::internal::GetCapturedStderr();
        ASSERT_GT(ticks, 0) << steps_text();
        EXPECT_NE(said.find("may be damaged"), std::string::npos) << said;
        EXPECT_EQ(ended.result, 1);
        std::string files = files_in(SYSTEM_DIR);
        EXPECT_EQ(files, r.after);
        if (r.file == "notes.txt") {
            EXPECT_EQ(text_of(card / SYSTEM_DIR / "notes.txt"), "mine");
        }
    }
}

// A damaged save whose folder holds a folder of its own is not the card's to
// change: the save fails, standard error names the folder in the way (once
// for the retry too), and the host keeps the save as it was.
TEST_F(CardJobs, ASaveFolderHoldingAFolderIsNamedAndLeftAsItIs) {
    make_card(8192);
    memcard_save s;
    s.data = image_bytes(6);
    s.damage = MEMCARD_NO_ICON_SYS;
    put(s);
    const std::vector<u8> data = read_host(card / SYSTEM_DIR / SYSTEM_DIR);
    const std::vector<u8> icon = read_host(card / SYSTEM_DIR / "gamedata.ico");
    fs::create_directory(card / SYSTEM_DIR / "photos");
    mount();
    start_save(MC_KIND_SYSTEM, 0);
    testing::internal::CaptureStderr();
    ASSERT_GT(run("15:LA 34:A 15:LA 34:B"), 0) << steps_text();
    const std::string said = testing::internal::GetCapturedStderr();
    const std::string folder = card.string() + "/" + SYSTEM_DIR;
    const std::string told = "kovir: cannot change the save folder " + folder + ": " + folder +
                             "/photos is a folder, which a card cannot hold; it is left as it is\n";
    const size_t at = said.find(told);
    EXPECT_NE(at, std::string::npos) << said;
    EXPECT_EQ(said.find(told, at + 1), std::string::npos) << said;
    EXPECT_EQ(read_host(card / SYSTEM_DIR / SYSTEM_DIR), data);
    EXPECT_EQ(read_host(card / SYSTEM_DIR / "gamedata.ico"), icon);
    EXPECT_FALSE(fs::exists(card / SYSTEM_DIR / "icon.sys"));
    EXPECT_TRUE(fs::is_directory(card / SYSTEM_DIR / "photos"));
}

// Space: what a save needs and when it fits.
TEST_F(CardJobs, TheSpaceCheckCountsWhatTheSaveNeeds) {
    struct row {
        const char* name;
        u32 flags_found;
        s32 existing_kb;
        s32 free_entries;
        u32 option;
        s32 free_clusters;
        s32 required;
        bool fits;
    };
    const u32 none = MC_FILE_FIXED_MASK;
    const std::vector<row> rows = {
        {"new save fits", none, 0, 0, 0, 89, 87, true},
        {"new save short by one", none, 0, 0, 0, 88, 87, false},
        {"whole save fits", 0, 84, 1, 0, 3, 0, true},
        {"whole save, no room at all", 0, 84, 1, 0, 2, 0, false},
        {"whole title save fits", 0, 84, 1, MC_OPT_TITLE_SAVE, 192, 0, true},
        {"whole title save short by one", 0, 84, 1, MC_OPT_TITLE_SAVE, 191, 0, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        TearDown();
        SetUp();
        make_card(u32(r.free_clusters));
        mount();
        start_save(MC_KIND_SYSTEM, r.option);
        mc_req_card_info(mc_req());
        for (s32 i = 0; i < 8; ++i)
            mc_req_update(mc_req());
        mc_req_reset(mc_req());
        mc_state& s = mc_card_state;
        s.file_flags = r.flags_found;
        s.existing_kb = r.existing_kb;
        s.free_entries = r.free_entries;
        EXPECT_EQ(mc_space_check(&s), r.fits ? 1 : 0);
        EXPECT_EQ(mc_required_kb, r.required);
        EXPECT_EQ(s.existing_kb, 0);
    }
}

// Step functions run alone on the job: until they end, one update a tick.
class CardSteps : public CardJobs {
  protected:
    s32 drive(s32 (*step)(mc_state*)) {
        mc_state& s = mc_card_state;
        s.sub_step = 0;
        deleted.clear();
        for (s32 t = 0; t < 5000; ++t) {
            const s32 r = step(&s);
            if (mc_req()->pending == MC_REQ_DELETE) deleted.push_back(mc_req()->path);
            if (r != 1) return r;
            mc_req_update(mc_req());
        }
        return 99;
    }
    void start_on(const std::vector<memcard_save>& saves, u8 kind) {
        make_card(8192);
        for (const auto& s : saves)
            put(s);
        mount();
        start_save(kind, 0);
        mc_req_card_info(mc_req());
        for (s32 i = 0; i < 8; ++i)
            mc_req_update(mc_req());
        mc_req_reset(mc_req());
    }
    std::vector<std::string> deleted;
};

TEST_F(CardSteps, ScansMarkWhatIsMissingOrWrong) {
    struct row {
        const char* name;
        memcard_damage damage;
        u32 left;
    };
    for (const row& r : std::vector<row>{{"whole", MEMCARD_INTACT, 0},
                                         {"icon one byte short", MEMCARD_ICON_SIZE, 0x200},
                                         {"no icon.sys", MEMCARD_NO_ICON_SYS, 0x440},
                                         {"data cut short", MEMCARD_SHORT_DATA, 0x100},
                                         {"bad CRC looks whole", MEMCARD_BAD_CRC, 0}}) {
        SCOPED_TRACE(r.name);
        TearDown();
        SetUp();
        memcard_save s;
        s.data = image_bytes(2);
        s.damage = r.damage;
        start_on({s}, MC_KIND_SYSTEM);
        ASSERT_EQ(drive(mc_dir_scan), 0);
        EXPECT_EQ(mc_card_state.file_flags & MC_FILE_FIXED_MASK, r.left);
    }
}

TEST_F(CardSteps, RemovingAFolderDeletesFromTheLastEntryThenTheFolder) {
    memcard_save s;
    s.kind = MC_KIND_REPLAY;
    s.data.assign(100, 1);
    s.dir = std::string(MC_DIR_PREFIX) + "00000001";
    start_on({s}, MC_KIND_REPLAY);
    std::strcpy(mc_card_state.job->dir, s.dir.c_str());
    ASSERT_EQ(drive(mc_remove_dir), 0);
    // Listed ".", "..", then the files in the order they were made; the
    // deletes run backwards and the folder goes last.
    const std::string d = s.dir + "/";
    EXPECT_EQ(deleted, (std::vector<std::string>{d + "icon.sys", d + "REP", d + "replay.ico",
                                                 d + s.dir, s.dir}));
    EXPECT_FALSE(fs::exists(card / s.dir));
    EXPECT_EQ(mc_card_state.file_flags & (MC_FILE_FIXED_MASK | MC_FILE_NO_DIR),
              u32(MC_FILE_FIXED_MASK | MC_FILE_NO_DIR));
    EXPECT_EQ(mc_remove_index, 1);
}

// The replay number: the lowest one no replay on the card carries.
TEST_F(CardSteps, TheReplayNumberIsTheLowestFree) {
    struct row {
        const char* name;
        std::vector<std::pair<s32, s32>> replays; // number, language
        s32 expected;                             // -1: the pick fails
    };
    std::vector<std::pair<s32, s32>> all;
    const std::vector<row> rows = {
        {"1, 2 and 4 give 3", {{1, 0}, {2, 0}, {4, 0}}, 3},
        {"each language read after its own kind text",
         {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 0}},
         7},
        {"no digits marks 1", {{0, 0}, {2, 0}}, 3},
        {"an empty card gives 1", {}, 1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        TearDown();
        SetUp();
        std::vector<memcard_save> saves;
        s32 i = 0;
        for (auto [number, language] : r.replays) {
            memcard_save s;
            s.kind = MC_KIND_REPLAY;
            s.data.assign(10, 1);
            char suffix[9];
            std::snprintf(suffix, sizeof suffix, "%08X", ++i);
            s.dir = std::string(MC_DIR_PREFIX) + suffix;
            s.replay_number = number;
            s.language = language;
            saves.push_back(s);
        }
        // The system save's folder matches the pattern too and is passed by.
        memcard_save system;
        system.data = image_bytes(1);
        saves.push_back(system);
        start_on(saves, MC_KIND_REPLAY);
        const s32 got = drive(mc_replay_number_pick);
        if (r.expected < 0) {
            EXPECT_EQ(got, -1);
        } else {
            ASSERT_EQ(got, 0);
            EXPECT_EQ(mc_replay_number, r.expected);
        }
    }
}

TEST_F(CardSteps, AllThreeHundredNumbersUsedFailsThePick) {
    start_on({}, MC_KIND_REPLAY);
    // Every number marked as the listing walk would leave it.
    mc_state& s = mc_card_state;
    std::memset(mc_replay_used, 1, sizeof mc_replay_used);
    s.sub_step = 5;
    EXPECT_EQ(mc_replay_number_pick(&s), -1);
    mc_replay_used[299] = 0;
    s.sub_step = 5;
    EXPECT_EQ(mc_replay_number_pick(&s), 0);
    EXPECT_EQ(mc_replay_number, 300);
    EXPECT_STREQ(mc_replay_number_text, "\x82\x52\x82\x4f\x82\x4f");
}

// The machine itself.
TEST_F(CardJobs, TheFirstUpdateOnlyCommitsAndTheEndStaysBusyOneTick) {
    make_card(8192);
    mount();
    start_save(MC_KIND_SYSTEM, 0);
    EXPECT_EQ(mc_card_state.step, MC_STEP_NONE);
    EXPECT_TRUE(memcard_is_busy());
    memcard_update();
    EXPECT_EQ(mc_card_state.step, 18);
    EXPECT_TRUE(trace_steps.empty());
    EXPECT_EQ(mc_req_status(mc_req()), 0) << "no card request before the first step runs";

    // A second start while this one runs changes nothing.
    mc_job* running = mc_card_state.job;
    start_save(MC_KIND_REPLAY, 0);
    EXPECT_EQ(mc_card_state.job, running);
    EXPECT_EQ(mc_card_state.job->kind, MC_KIND_SYSTEM);

    // Decline at the question: step 31 ends the job; busy one more tick.
    for (s32 t = 0; t < 400 && mc_card_state.step != 3; ++t)
        memcard_update();
    ASSERT_EQ(mc_card_state.step, 3);
    press(PAD_BTN_RIGHT);
    memcard_update();
    press(PAD_BTN_A);
    memcard_update();
    press(0);
    while (mc_card_state.phase != MC_PHASE_DONE && mc_card_state.job)
        memcard_update();
    EXPECT_TRUE(memcard_is_busy());
    memcard_update();
    EXPECT_FALSE(memcard_is_busy());
    EXPECT_EQ(memcard_result_code(), -120);
    EXPECT_TRUE(sounds.empty()) << "system jobs are silent";
}

TEST_F(CardJobs, YesNoInputMovesTheCursorAndAnswers) {
    struct row {
        u16 buttons;
        u8 cursor_before;
        u8 cursor_after;
        s32 answer;
        bool replay;
        std::vector<s32> sounds;
    };
    const std::vector<row> rows = {
        {PAD_BTN_LEFT | PAD_BTN_RIGHT, 1, 0, 0, true, {217}},
        {PAD_BTN_LEFT | PAD_BTN_RIGHT, 0, 1, 0, true, {217}},
        {PAD_BTN_LEFT, 0, 0, 0, true, {}},
        {PAD_BTN_RIGHT, 0, 1, 0, false, {}},
        {PAD_BTN_A, 0, 0, 1, true, {244}},
        {PAD_BTN_B, 0, 0, 2, true, {243}},
        {PAD_BTN_A | PAD_BTN_B, 0, 0, 2, false, {}},
    };
    make_card(8192);
    mount();
    for (const row& r : rows) {
        start_save(r.replay ? MC_KIND_REPLAY : MC_KIND_SYSTEM, 0);
        sounds.clear();
        press(r.buttons);
        memcard_update();
        mc_frame = 7;
        u8 cursor = r.cursor_before;
        EXPECT_EQ(mc_yesno_input(&cursor, &mc_card_state), r.answer);
        EXPECT_EQ(cursor, r.cursor_after);
        EXPECT_EQ(sounds, r.sounds);
        EXPECT_EQ(mc_frame == 0, r.answer != 0 || cursor != r.cursor_before);
        mc_free_buffers(&mc_card_state);
        memcard_job_free(&mc_card_state);
    }
}

TEST_F(CardJobs, ThePollReportsACardAndLeavesTheLayerFree) {
    {
        make_card(8192, false);
        mount();
        s32 status = -99;
        for (s32 t = 0; t < 12; ++t)
            status = memcard_poll();
        EXPECT_EQ(status, 0);
        EXPECT_NE(mc_req_status(mc_req()), -1);
        mc_lib_pull(0);
        for (s32 t = 0; t < 12; ++t)
            status = memcard_poll();
        EXPECT_EQ(status, -3);
        EXPECT_NE(mc_req_status(mc_req()), -1);
    }
}

} // namespace

namespace {

// After the title flow's save: room for replays (and the ultimate data) left.
TEST_F(CardJobs, TheTitleSaveTellsWhenRoomForReplaysRunsShort) {
    struct row {
        u32 clusters;
        const char* presses;
        std::vector<s32> steps;
    };
    // The trace shows the committed step 18 once before the jump runs.
    for (const row& r : std::vector<row>{{300, "", {18, 40, 35}},
                                         {150, "48:A", {18, 40, 11, 48, 35}},
                                         {80, "47:A", {18, 40, 11, 47, 35}}}) {
        SCOPED_TRACE(r.clusters);
        TearDown();
        SetUp();
        make_card(r.clusters);
        mount();
        // The card's first information (it came in) is taken by the card
        // check that runs before this step.
        mc_req_card_info(mc_req());
        for (s32 i = 0; i < 8; ++i)
            mc_req_update(mc_req());
        mc_req_reset(mc_req());
        start_save(MC_KIND_SYSTEM, MC_OPT_TITLE_SAVE);
        memcard_update();
        mc_goto(&mc_card_state, 40);
        ASSERT_GT(run(r.presses), 0);
        EXPECT_EQ(trace_steps, r.steps);
        EXPECT_TRUE(memcard_has_result());
    }
}

} // namespace
