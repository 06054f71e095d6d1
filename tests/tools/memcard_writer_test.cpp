// The card-folder writer: the saves it writes read back through the card
// library as the game would judge them, and the folders a killed game leaves
// are finished or dropped at the next start.
#include "frontend/course_runs.h"
#include "frontend/otakara.h"
#include "frontend/ranking.h"
#include "memcard/memcard_story.h"
#include "memcard/memcard_writer.h"
#include "mkdisc/mkdisc.h"
#include "modules/maingame/maingame.h"
#include "platform/host/host_card_files.h"
#include "platform/memcard/mc_lib.h"
#include "save/mc_files.h"
#include "save/sysdata.h"
#include "stage/course.h"
#include "support/file_tree.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;

s32 result_of(s32 r) {
    s32 f, result;
    return r < 0 ? r : McSync(MC_SYNC_POLL, &f, &result) == 1 ? result : -1000;
}

std::map<std::string, u32> listing(const std::string& dir) {
    std::vector<mc_dir_entry> table(16);
    const s32 n = result_of(McGetDir(0, 0, (dir + "/*").c_str(), 0, 16, table.data()));
    std::map<std::string, u32> out;
    for (s32 i = 2; i < n; ++i)
        out[table[i].name] = table[i].size;
    return out;
}

std::vector<u8> read(const std::string& path, u32 size) {
    std::vector<u8> b(size);
    const s32 fd = result_of(McOpen(0, 0, path.c_str(), MC_OPEN_READ));
    if (fd < 0) return {};
    b.resize(u32(result_of(McRead(fd, b.data(), s32(size)))));
    result_of(McClose(fd));
    return b;
}

class CardWriter : public ::testing::Test {
  protected:
    void TearDown() override { mc_lib_unmount_all(); }
    void mount() {
        mc_lib_mount_root(root.path().string());
        s32 t, f, fm;
        result_of(McGetInfo(0, 0, &t, &f, &fm));
    }
    std::string card() const { return (root / "card0").string(); }
    test_support::temp_dir root;
};

TEST_F(CardWriter, SavesOfEachKindAndEachDamageAsTheScansSeeThem) {
    ASSERT_TRUE(memcard_write_card(card(), 8192, true, nullptr));
    const struct {
        s32 kind;
        memcard_damage damage;
        s32 check; // the load check of the data file
        u32 icon_size;
        bool icon_sys;
    } table[] = {
        {MC_KIND_SYSTEM, MEMCARD_INTACT, 0, 67672, true},
        {MC_KIND_DEBUG, MEMCARD_INTACT, 0, 67672, true},
        {MC_KIND_REPLAY, MEMCARD_INTACT, 0, 50176, true},
        {MC_KIND_ULTIMATE, MEMCARD_INTACT, 0, 74440, true},
        {MC_KIND_SYSTEM, MEMCARD_BAD_CRC, MC_DAMAGED, 67672, true},
        {MC_KIND_SYSTEM, MEMCARD_VERSION_3, MC_DAMAGED, 67672, true},
        {MC_KIND_SYSTEM, MEMCARD_SHORT_DATA, MC_DAMAGED, 67672, true},
        {MC_KIND_SYSTEM, MEMCARD_ICON_SIZE, 0, 67671, true},
        {MC_KIND_SYSTEM, MEMCARD_NO_ICON_SYS, 0, 67672, false},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(testing::Message() << "kind " << row.kind << " damage " << row.damage);
        fs::remove_all(root / "card0");
        ASSERT_TRUE(memcard_write_card(card(), 8192, true, nullptr));
        memcard_save save;
        save.kind = row.kind;
        const u32 sizes[] = {SYSDATA_SIZE, DEBUG_DATA_SIZE, 3000, 52};
        save.data.assign(sizes[row.kind], 0x21);
        save.rep_key = "00112233445566778899AABBCCDD";
        save.damage = row.damage;
        std::string dir, why;
        ASSERT_TRUE(memcard_write_save(card(), save, &dir, &why)) << why;
        mount();
        const std::map<std::string, u32> files = listing(dir);
        const u32 card_size = mc_card_size(u32(save.data.size()));
        EXPECT_EQ(files.at(dir), row.damage == MEMCARD_SHORT_DATA ? card_size / 2 : card_size);
        EXPECT_EQ(files.at(mc_file_table[row.kind].icon), row.icon_size);
        EXPECT_EQ(files.count("icon.sys"), row.icon_sys ? 1u : 0u);
        if (row.icon_sys) {
            EXPECT_EQ(files.at("icon.sys"), ICON_SYS_SIZE);
        }
        EXPECT_EQ(files.count("REP"), row.kind == MC_KIND_REPLAY ? 1u : 0u);
        std::vector<u8> data = read(dir + "/" + dir, card_size);
        data.resize(card_size, 0);
        EXPECT_EQ(mc_file_check(data.data(), card_size, mc_file_table[row.kind].version),
                  row.check);
        if (row.kind == MC_KIND_REPLAY) {
            EXPECT_TRUE(mc_rep_check(read(dir + "/REP", 30).data()));
        }
        mc_lib_unmount_all();
    }
}

// The play points a road's card is written with are the ones the game's own
// load of its system save finds (the options' shop spends them).
TEST_F(CardWriter, AStoryCardHoldsThePlayPointsAsked) {
    for (const int points : {0, 9000}) {
        SCOPED_TRACE(points);
        fs::remove_all(root / "card0");
        std::string why;
        ASSERT_TRUE(memcard_write_story_card(card(), 1, {0}, &why, points)) << why;
        mount();
        const std::string dir = mc_file_table[MC_KIND_SYSTEM].dir;
        const u32 card_size = mc_card_size(SYSDATA_SIZE);
        const std::vector<u8> data = read(dir + "/" + dir, card_size);
        ASSERT_EQ(data.size(), card_size);
        ASSERT_EQ(mc_file_check(data.data(), card_size, mc_file_table[MC_KIND_SYSTEM].version), 0);
        std::memcpy(sysdata, data.data() + MC_HEADER_SIZE, SYSDATA_SIZE);
        otakara_load_copy();
        EXPECT_EQ(otakara_points(), points);
        otakara_init();
        mc_lib_unmount_all();
    }
}

TEST_F(CardWriter, AKilledSaveIsDroppedOrFinishedAtTheNextStart) {
    ASSERT_TRUE(memcard_write_card(card(), 8192, true, nullptr));
    memcard_save old_save, new_save;
    old_save.data.assign(SYSDATA_SIZE, 0x11);
    new_save.data.assign(SYSDATA_SIZE, 0x22);
    std::string dir;
    ASSERT_TRUE(memcard_write_save(card(), old_save, &dir, nullptr));
    for (bool journal : {false, true}) {
        SCOPED_TRACE(journal ? "past the swap, with a journal" : "staged, not swapped");
        ASSERT_TRUE(memcard_write_killed_commit(card(), new_save, journal, nullptr));
        mount();
        const std::vector<u8> data = read(dir + "/" + dir, 16384);
        ASSERT_EQ(data.size(), 16384u);
        EXPECT_EQ(data[MC_HEADER_SIZE], journal ? 0x22 : 0x11);
        EXPECT_FALSE(fs::exists(root / "card0" / ".kovir-stage"));
        EXPECT_FALSE(fs::exists(root / "card0" / ".kovir-journal"));
        mc_lib_unmount_all();
    }
}

TEST_F(CardWriter, ForeignFilesStayAndAreNotListed) {
    ASSERT_TRUE(memcard_write_card(card(), 8192, true, nullptr));
    memcard_save save;
    save.data.assign(SYSDATA_SIZE, 0);
    std::string dir;
    ASSERT_TRUE(memcard_write_save(card(), save, &dir, nullptr));
    ASSERT_TRUE(memcard_write_foreign(card(), dir, nullptr));
    mount();
    EXPECT_EQ(listing(dir).size(), 3u);
    // The save's folder holds files the card does not show: the card will
    // not remove it whole.
    for (const auto& f : listing(dir))
        EXPECT_EQ(result_of(McDelete(0, 0, (dir + "/" + f.first).c_str())), 0);
    EXPECT_EQ(result_of(McDelete(0, 0, dir.c_str())), MC_ERR_DENIED);
    mc_lib_unmount_all();
    EXPECT_TRUE(fs::exists(root / "card0" / "notes.txt"));
    EXPECT_TRUE(fs::is_symlink(root / "card0" / dir / "link"));
}

// kovir-memcard's command line, run through the shell as a road's "# card:"
// line runs it (after prefix, for example "ulimit -f 0;"): its exit code and
// what it said.
struct tool_run {
    int code = -1;
    std::string said;
};
tool_run memcard_tool(const std::string& args, const std::string& prefix = "") {
    tool_run run;
    FILE* p = popen((prefix + " exec " KOVIR_MEMCARD " " + args + " 2>&1").c_str(), "r");
    if (!p) return run;
    std::array<char, 512> buf;
    while (fgets(buf.data(), buf.size(), p))
        run.said += buf.data();
    const int status = pclose(p);
    if (status != -1 && WIFEXITED(status)) run.code = WEXITSTATUS(status);
    return run;
}

std::string quoted(const fs::path& path) {
    return "'" + path.string() + "'";
}

// Its numbers are decimal, as the game's command line reads them: leading
// zeros are no octal, and the card holds what was asked.
TEST_F(CardWriter, TheCommandLinesNumbersAreDecimal) {
    const struct {
        const char* args;
        int points, bananas; // bananas -1: no Ultimate run saved
    } rows[] = {
        {"--points 00042", 42, -1},
        {"--story 01 --entries 00,010 --points 09000", 9000, -1},
        {"--ultimate-bananas 010", 0, 10},
        {"--ultimate-bananas 099", 0, 99},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.args);
        fs::remove_all(root / "card0");
        const tool_run run = memcard_tool(quoted(root.path()) + " " + row.args);
        ASSERT_EQ(run.code, 0) << run.said;
        mount();
        const std::string dir = mc_file_table[MC_KIND_SYSTEM].dir;
        const std::vector<u8> data = read(dir + "/" + dir, mc_card_size(SYSDATA_SIZE));
        ASSERT_EQ(data.size(), mc_card_size(SYSDATA_SIZE));
        std::memcpy(sysdata, data.data() + MC_HEADER_SIZE, SYSDATA_SIZE);
        otakara_load_copy();
        EXPECT_EQ(otakara_points(), row.points);
        otakara_init();
        if (row.bananas >= 0) {
            const std::string run_dir = mc_file_table[MC_KIND_ULTIMATE].dir;
            const u32 size = mc_card_size(MAINGAME_ULTIMATE_BYTES);
            const std::vector<u8> saved = read(run_dir + "/" + run_dir, size);
            ASSERT_EQ(saved.size(), size);
            const ultimate_run_record keep = ultimate_record;
            ASSERT_TRUE(maingame_ultimate_unpack(saved.data() + MC_HEADER_SIZE,
                                                 MAINGAME_ULTIMATE_BYTES));
            EXPECT_EQ(ultimate_record.bananas, u32(row.bananas));
            ultimate_record = keep;
        }
        mc_lib_unmount_all();
    }
}

// The unlocks it is asked for are what the game's load of the card puts in
// force: the courses cleared with their extra runs open, the Ultimate course
// open once all three are, every bonus won; and a damaged save fails the
// check the game's load makes.
TEST_F(CardWriter, TheCommandLinesUnlocksAreWhatTheGamesLoadFinds) {
    const struct {
        const char* args;
        u8 courses;
        bool extras_open[3];
        bool all_bonuses, damaged;
    } rows[] = {
        {"--cleared advanced,expert", OTAKARA_COURSE_ADVANCED | OTAKARA_COURSE_EXPERT,
         {false, true, true}, false, false},
        {"--cleared expert,beginner,advanced",
         OTAKARA_COURSE_BEGINNER | OTAKARA_COURSE_ADVANCED | OTAKARA_COURSE_EXPERT |
             OTAKARA_COURSE_ULTIMATE_OPEN,
         {true, true, true}, false, false},
        {"--all-bonuses", 0, {false, false, false}, true, false},
        {"--damaged --clusters 250", 0, {false, false, false}, false, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.args);
        fs::remove_all(root / "card0");
        const tool_run run = memcard_tool(quoted(root.path()) + " " + row.args);
        ASSERT_EQ(run.code, 0) << run.said;
        mount();
        const std::string dir = mc_file_table[MC_KIND_SYSTEM].dir;
        const u32 card_size = mc_card_size(SYSDATA_SIZE);
        const std::vector<u8> data = read(dir + "/" + dir, card_size);
        ASSERT_EQ(data.size(), card_size);
        const s32 check =
            mc_file_check(data.data(), card_size, mc_file_table[MC_KIND_SYSTEM].version);
        EXPECT_EQ(check != 0, row.damaged);
        // The records of this process are put back after: the writer's
        // other tests gather what they compare from them.
        sysdata_gather();
        const std::vector<u8> records(sysdata, sysdata + SYSDATA_SIZE);
        std::memcpy(sysdata, data.data() + MC_HEADER_SIZE, SYSDATA_SIZE);
        for (const sysdata_region_row& region : sysdata_regions)
            if (region.from_image) region.from_image();
        EXPECT_EQ(otakara->courses, row.courses);
        for (s32 c = 0; c < 3; ++c)
            EXPECT_EQ(course_run_reached(COURSE_RUN_BEGINNER_EXTRA + c), row.extras_open[c]) << c;
        EXPECT_EQ(otakara_all_complete() != 0, row.all_bonuses);
        EXPECT_EQ(otakara_iron_open() != 0, (row.courses & OTAKARA_COURSE_ULTIMATE_OPEN) != 0);
        std::memcpy(sysdata, records.data(), SYSDATA_SIZE);
        for (const sysdata_region_row& region : sysdata_regions)
            if (region.from_image) region.from_image();
        mc_lib_unmount_all();
    }
}

// What it cannot do it refuses, saying why on one line that names what was
// in the way (a name's control bytes shown as \xNN, never sent to the
// terminal), and leaves the card folder without a card marker written:
// options it would have dropped, a number that is no decimal, a card0 that
// is no folder, a write the host refuses, and a card a game holds (its next
// save would undo the card written).
TEST_F(CardWriter, TheCommandLineRefusesWhatItCannotWriteAndSaysWhy) {
    const fs::path odd = root / "odd\x1b[2Jname";
    fs::create_directories(odd);
    std::ofstream(odd / "card0") << "not a card";
    const fs::path held = root / "held";
    fs::create_directories(held / "card0");
    const int lock = host_card_lock((held / "card0").string());
    ASSERT_GE(lock, 0);
    const struct {
        std::string args, prefix, said;
    } rows[] = {
        {"--ultimate-bananas 5 --points 9000", "", "--points excludes --ultimate-bananas"},
        {"--ultimate-bananas 5 --story 2", "", "--story excludes --ultimate-bananas"},
        {"--entries 1 --ultimate-bananas 5", "", "excludes"},
        {"--cleared expert --ultimate-bananas 5", "", "excludes"},
        {"--cleared master", "", "master is no course"},
        {"--cleared beginner,,expert", "", "has an empty item"},
        {"--points 0x10", "", "0x10 is hexadecimal"},
        {"--points 100000", "", "not in range 0 to 99999"},
        {"", "ulimit -f 0;", "/card0/.kovir-card: File too large"},
        {quoted(odd), "", "odd\\x1b[2Jname/card0 is a plain file, not a plain folder"},
        {quoted(odd / "card0" / "under"), "", "odd\\x1b[2Jname/card0/under: "},
        {quoted(held), "", "held/card0 is in use by a running kovir"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.args);
        fs::remove_all(root / "card0");
        const bool names_cards = !row.args.empty() && row.args[0] == '\'';
        const tool_run run =
            memcard_tool((names_cards ? "" : quoted(root.path()) + " ") + row.args, row.prefix);
        EXPECT_NE(run.code, 0) << run.said;
        EXPECT_NE(run.said.find(row.said), std::string::npos) << run.said;
        EXPECT_EQ(run.said.find('\x1b'), std::string::npos) << run.said;
        EXPECT_FALSE(fs::exists(root / "card0" / ".kovir-card"));
        EXPECT_FALSE(fs::exists(held / "card0" / ".kovir-card"));
    }
    host_card_unlock(lock);
    // The game gone, the same card is written.
    const tool_run run = memcard_tool(quoted(held) + " --points 7");
    EXPECT_EQ(run.code, 0) << run.said;
    EXPECT_TRUE(fs::exists(held / "card0" / ".kovir-card"));
}

// It writes only where and what the game would, and refuses the rest before
// anything is written, naming what is in the way: a card marker that is a
// link to a file outside the card, a save's icon.sys that is one, a folder
// of the user's that is no card, a save already on the card (the player's
// own game), a card too small for the save, and a list with an empty item.
// The folder, and the file outside it, are as they were.
TEST_F(CardWriter, TheCommandLineRefusesToWriteWhereTheGameWouldNot) {
    const fs::path card0 = root / "card0";
    const fs::path outside = root / "outside.txt";
    const std::string sys = mc_file_table[MC_KIND_SYSTEM].dir;
    const auto made = [&](const std::string& args) {
        const tool_run run = memcard_tool(quoted(root.path()) + " " + args);
        ASSERT_EQ(run.code, 0) << run.said;
    };
    const struct {
        const char* what;
        std::function<void()> setup;
        std::string args, said;
    } rows[] = {
        {"the marker a link out of the card",
         [&] {
             fs::create_directories(card0);
             fs::create_symlink("../outside.txt", card0 / ".kovir-card");
         },
         "--story 1",
         "/card0/.kovir-card is a symbolic link to a plain file, not a plain file; "
         "the card is damaged"},
        {"a save's icon.sys a link out of the card",
         [&] {
             made("--story 2");
             fs::remove(card0 / sys / "icon.sys");
             fs::create_symlink("../../outside.txt", card0 / sys / "icon.sys");
         },
         "--story 0", "/card0/" + sys + " holds a save already, which would be lost"},
        {"a save's folder a link out of the card",
         [&] {
             made("--story 2");
             fs::rename(card0 / sys, root / "elsewhere");
             fs::create_symlink("../elsewhere", card0 / sys);
         },
         "--story 0 --replace",
         "/card0/" + sys +
             " is a symbolic link to a folder, not a save folder; the card does "
             "not show it, so no save is written in its place"},
        {"the user's folder",
         [&] {
             fs::create_directories(card0 / "photos");
             std::ofstream(card0 / "notes.txt") << "mine";
             std::ofstream(card0 / "photos" / "pic.jpg") << "mine";
         },
         "--story 1", "/card0 holds other files (notes.txt and photos/) and is not a memory card"},
        {"the player's save", [&] { made("--story 2 --points 500"); }, "--ultimate-bananas 5",
         "/card0/" + sys +
             " holds a save already, which would be lost; nothing is written "
             "(--replace writes over it)"},
        {"one cluster", [] {}, "--clusters 1",
         "/card0/" + sys +
             " takes 87 KB, more than a card "
             "of 1 KB has (--clusters 87 or more holds it)"},
        {"a cluster short", [] {}, "--clusters 86",
         "takes 87 KB, more than a card of 86 KB has (--clusters 87 or more holds it)"},
        {"a cluster short of two saves", [] {}, "--ultimate-bananas 5 --clusters 87",
         "/card0/" + sys + " and "},
        {"a smaller card under a save", [&] { made("--story 2"); }, "--replace --clusters 250",
         "is a card of 8192 KB holding "},
        {"unformatted over a save", [&] { made("--story 2"); }, "--unformatted",
         "a card not formatted holds no save"},
        {"an empty item", [] {}, "--entries 1,,2", "1,,2 has an empty item"},
        {"an empty first item", [] {}, "--entries ,1", ",1 has an empty item"},
        {"an empty last item", [] {}, "--story 1 --entries 1,", "1, has an empty item"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        fs::remove_all(card0);
        std::ofstream(outside) << "the user's own words";
        row.setup();
        const auto before = test_support::file_tree(root.path());
        const tool_run run = memcard_tool(quoted(root.path()) + " " + row.args);
        EXPECT_NE(run.code, 0) << run.said;
        EXPECT_NE(run.said.find(row.said), std::string::npos) << run.said;
        EXPECT_EQ(test_support::file_tree(root.path()), before);
    }
}

// A save replaced on purpose (--replace) lands as the game's own overwrite
// does: the link at its icon.sys is not followed (the file outside keeps its
// bytes) but moved aside into .kovir-kept and named, and the card holds the
// new save. A card just large enough for the save is written.
TEST_F(CardWriter, ASaveReplacedOnPurposeFollowsNoLinkOutOfTheCard) {
    const fs::path card0 = root / "card0";
    const std::string sys = mc_file_table[MC_KIND_SYSTEM].dir;
    ASSERT_EQ(memcard_tool(quoted(root.path()) + " --story 2").code, 0);
    std::ofstream(root / "outside.txt") << "the user's own words";
    fs::remove(card0 / sys / "icon.sys");
    fs::create_symlink("../../outside.txt", card0 / sys / "icon.sys");
    const tool_run run = memcard_tool(quoted(root.path()) + " --story 0 --replace");
    ASSERT_EQ(run.code, 0) << run.said;
    EXPECT_NE(run.said.find("/card0/" + sys + "/icon.sys (a symbolic link"), std::string::npos)
        << run.said;
    std::ifstream words(root / "outside.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(words), {}), "the user's own words");
    EXPECT_TRUE(fs::is_symlink(card0 / ".kovir-kept" / sys / "icon.sys"));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(card0 / sys / "icon.sys")));
    const std::vector<u8> written = memcard_system_file(memcard_story_save(0, {}).data);
    std::ifstream data(card0 / sys / sys, std::ios::binary);
    EXPECT_EQ(std::vector<u8>(std::istreambuf_iterator<char>(data), {}), written);

    fs::remove_all(card0);
    const tool_run fits = memcard_tool(quoted(root.path()) + " --story 1 --clusters 87");
    ASSERT_EQ(fits.code, 0) << fits.said;
    mount();
    EXPECT_EQ(listing(sys).size(), 3u);
}

TEST(DemoDiscIcons, TheIconFilesHaveTheSizesTheScansExpect) {
    mkdisc_desc desc;
    mkdisc_add_memcard_icons(&desc);
    std::map<std::string, size_t> sizes;
    for (const mkdisc_file& f : desc.loose)
        sizes[f.name] = f.bytes.size();
    EXPECT_EQ(sizes.at("KOVIR/data/memcard/gamedata.ico"), 67672u);
    EXPECT_EQ(sizes.at("KOVIR/data/memcard/ultimate.ico"), 74440u);
    EXPECT_EQ(sizes.at("KOVIR/data/memcard/replay.ico"), 50176u);
    EXPECT_NE(memcard_icon_bytes(MC_KIND_SYSTEM), memcard_icon_bytes(MC_KIND_ULTIMATE));
}

} // namespace
