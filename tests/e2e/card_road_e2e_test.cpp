// What a player earned outlives the run: three headless runs on one card
// folder. On a fresh card the first Start creates the system save and the
// game's end saves it again; the next run's start-up load reads that save
// back (the CRC the last save wrote); a save damaged on the card is not
// applied, and the title's save offers to overwrite it with a whole one.
#include "e2e/e2e_road.h"
#include "e2e/e2e_run.h"
#include "e2e/e2e_story_card.h"
#include "core/mode/mode.h"
#include "frontend/records.h"
#include "memcard/memcard_writer.h"
#include "render/gs_display.h"
#include "save/mc_files.h"
#include "save/sysdata.h"
#include "stage/course.h"
#include "support/file_tree.h"
#include "support/gx_test_state.h"
#include "support/test_support.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using e2e::road::after_demo;
using e2e::road::frame_after_demo;

namespace fs = std::filesystem;

// A job's end as --trace-card tells it.
struct card_end {
    unsigned tick;
    int result;
    int has_result;
    std::string crc;
};

std::vector<card_end> card_ends(const std::string& output) {
    std::vector<card_end> ends;
    std::istringstream in(output);
    std::string line;
    while (std::getline(in, line)) {
        card_end e{};
        char crc[16] = {};
        if (std::sscanf(line.c_str(), "kovir: tick %u card end result %d has-result %d crc %15s",
                        &e.tick, &e.result, &e.has_result, crc) == 4) {
            e.crc = crc;
            ends.push_back(e);
        }
    }
    return ends;
}

bool has_line(const std::string& output, const std::string& part) {
    return output.find(part) != std::string::npos;
}

e2e::run_result run(const fs::path& cards, const std::string& pads, int frames,
                    const std::string& extra = "", const std::string& shell_prefix = "") {
    test_support::temp_dir dir;
    const std::string path = e2e::write_script(dir.path().string(), pads);
    return e2e::run_kovir("--disc " KOVIR_DEMO_DISC " --headless --seed 7 --trace-card "
                          "--trace-modes --card " +
                          cards.string() + " --frames " + std::to_string(frames) + " --input " +
                          path + extra,
                          shell_prefix);
}

size_t count_of(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

std::vector<u8> bytes_of(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void write_bytes(const fs::path& p, const std::vector<u8>& bytes) {
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Ticks from Start on the demo. On a fresh card the selection menu waits
// from 358: Start there, and the first floor plays from 528; Start pauses it
// at 566 and Exit game is chosen at 726. The game's save shows "saved" and
// waits for A.
constexpr unsigned FRESH_SELECT_START_TICK = after_demo(376);
constexpr unsigned FRESH_PAUSE_TICK = after_demo(566);
constexpr unsigned FRESH_EXIT_TICK = after_demo(726);
constexpr unsigned FRESH_SAVED_A_TICK = after_demo(900);
// The damaged save's run: question 90 from 254 after the demo's end; left
// puts the cursor on YES, A answers; "saved" waits for A.
constexpr unsigned DAMAGED_LEFT_TICK = after_demo(280);
constexpr unsigned DAMAGED_YES_TICK = after_demo(300);
constexpr unsigned DAMAGED_SAVED_A_TICK = after_demo(390);
constexpr int QUESTION_FRAME = frame_after_demo(287);

std::string first_run_pads() {
    std::string s = e2e::road::to_the_selection_menu_saving();
    s += std::to_string(FRESH_SELECT_START_TICK) + " 0 start\n+2 0\n";
    s += std::to_string(FRESH_PAUSE_TICK) + " 0 start\n+2 0\n";
    for (unsigned t = FRESH_PAUSE_TICK + 100; t < FRESH_EXIT_TICK; t += 20)
        s += std::to_string(t) + " 0 down\n+2 0\n";
    s += std::to_string(FRESH_EXIT_TICK) + " 0 cross\n+2 0\n";
    s += std::to_string(FRESH_SAVED_A_TICK) + " 0 cross\n+2 0\n";
    return s;
}

std::string start_pads() {
    return "0 0\n" + e2e::road::past_the_title();
}

TEST(CardRoadEndToEnd, PlayIsSavedAtTheGamesEndLoadedAtTheNextStartAndADamagedSaveIsReplaced) {
    test_support::temp_dir root;
    const fs::path cards = root / "cards";
    const fs::path data = cards / "card0" / mc_file_table[MC_KIND_SYSTEM].dir /
                          mc_file_table[MC_KIND_SYSTEM].dir;

    // 1. A fresh card: the title's save, then the game's own at Exit game.
    const e2e::run_result first = run(cards, first_run_pads(), frame_after_demo(957));
    ASSERT_EQ(first.exit_code, 0) << first.output;
    const std::vector<card_end> first_ends = card_ends(first.output);
    ASSERT_EQ(first_ends.size(), 3u) << first.output; // load, title save, game save
    EXPECT_EQ(first_ends[0].result, -4);
    EXPECT_EQ(first_ends[1].has_result, 1);
    const card_end& game_save = first_ends[2];
    EXPECT_EQ(game_save.result, 0);
    EXPECT_EQ(game_save.has_result, 1);
    const size_t exit_at = first.output.find("sub-mode SMD_GAME_INTR_SEL_INIT");
    ASSERT_NE(exit_at, std::string::npos);
    EXPECT_GT(first.output.find(" card end result 0 has-result 1"), exit_at);
    EXPECT_GT(first.output.rfind("sub-mode SMD_SEL_NGC_MAIN"), exit_at);
    const std::vector<u8> saved = bytes_of(data);
    ASSERT_EQ(saved.size(), mc_card_size(SYSDATA_SIZE));
    ASSERT_EQ(mc_file_check(saved.data(), u32(saved.size()), mc_file_table[MC_KIND_SYSTEM].version),
              0);
    char crc[16];
    std::snprintf(crc, sizeof crc, "%04X", unsigned(saved[0] | saved[1] << 8));
    EXPECT_EQ(game_save.crc, crc);

    // 2. The next start loads it: "Load Successful" (109), the CRC the last
    // save wrote, and on to the selection menu.
    const e2e::run_result second = run(cards, start_pads(), frame_after_demo(377));
    ASSERT_EQ(second.exit_code, 0) << second.output;
    const std::vector<card_end> second_ends = card_ends(second.output);
    ASSERT_EQ(second_ends.size(), 1u) << second.output;
    EXPECT_EQ(second_ends[0].result, 0);
    EXPECT_EQ(second_ends[0].has_result, 1);
    EXPECT_EQ(second_ends[0].crc, game_save.crc);
    EXPECT_TRUE(has_line(second.output, " card phase 1 step 7 title 109 ")) << second.output;
    EXPECT_TRUE(has_line(second.output, "mode MD_SEL sub-mode SMD_SEL_NGC_MAIN"));
    EXPECT_EQ(bytes_of(data), saved); // a load writes nothing
    // Applying the image and gathering it again gives it back byte for byte
    // (in this process, with the records a booted game starts from).
    gx_test_state_640x448();
    gs_render_mode = gs_render_mode_pal640;
    mode = {};
    otakara_init();
    settings_init();
    story_progress_clear();
    std::memcpy(sysdata, saved.data() + MC_HEADER_SIZE, SYSDATA_SIZE);
    sysdata_apply();
    sysdata_gather();
    EXPECT_EQ(std::memcmp(sysdata, saved.data() + MC_HEADER_SIZE, SYSDATA_SIZE), 0);

    // 3. One byte of the data flipped: the load ends damaged (-6) and applies
    // nothing; the title goes on to save and asks before overwriting (90);
    // YES writes a whole save in its place.
    std::vector<u8> damaged = saved;
    damaged[MC_HEADER_SIZE + 900] ^= 0x40;
    write_bytes(data, damaged);
    test_support::temp_dir shots;
    const std::string pads = start_pads() + std::to_string(DAMAGED_LEFT_TICK) + " 0 left\n+2 0\n" +
                             std::to_string(DAMAGED_YES_TICK) + " 0 cross\n+2 0\n" +
                             std::to_string(DAMAGED_SAVED_A_TICK) + " 0 cross\n+2 0\n";
    const e2e::run_result third =
        run(cards, pads, frame_after_demo(477),
            " --shots " + shots.path().string() + " --shot-frames " + std::to_string(QUESTION_FRAME));
    ASSERT_EQ(third.exit_code, 0) << third.output;
    const std::vector<card_end> third_ends = card_ends(third.output);
    ASSERT_EQ(third_ends.size(), 2u) << third.output;
    EXPECT_EQ(third_ends[0].result, -6);
    EXPECT_EQ(third_ends[0].has_result, 0);
    EXPECT_TRUE(has_line(third.output, " card phase 0 step 15 ")) << third.output;
    EXPECT_EQ(third_ends[1].has_result, 1);
    e2e::check_frame_golden(shots.path().string(), QUESTION_FRAME, 0, 0, 640, 480,
                            "card_damaged_save_question");
    const std::vector<u8> replaced = bytes_of(data);
    ASSERT_EQ(replaced.size(), saved.size());
    EXPECT_EQ(mc_file_check(replaced.data(), u32(replaced.size()),
                            mc_file_table[MC_KIND_SYSTEM].version),
              0);
}

// YES over a save folder holding a symbolic link where the save's icon goes
// (its data damaged too, so that the title asks): the save lands, the link
// is kept aside where the game never looks, named once, and the next run's
// save over the same folder lands as well: nothing of the first stands in
// its way. What the link leads to is never touched.
TEST(CardRoadEndToEnd, YesOverASaveHoldingALinkLandsAndSoDoesTheNextRunsSave) {
    test_support::temp_dir root;
    const fs::path cards = root / "cards";
    const fs::path card = cards / "card0";
    const std::string dir = mc_file_table[MC_KIND_SYSTEM].dir;
    const fs::path data = card / dir / dir;
    const fs::path outside = root / "outside.txt";
    std::ofstream(outside) << "the user's";
    std::string why;
    ASSERT_TRUE(memcard_write_card(card.string(), 8192, true, &why)) << why;
    memcard_save save;
    save.data.assign(SYSDATA_SIZE, 1);
    save.damage = MEMCARD_BAD_CRC;
    ASSERT_TRUE(memcard_write_save(card.string(), save, nullptr, &why)) << why;
    const std::string icon = mc_file_table[MC_KIND_SYSTEM].icon;
    fs::remove(card / dir / icon);
    fs::create_symlink(outside, card / dir / icon);
    const fs::path kept = card / ".kovir-kept" / dir / icon;
    const std::string pads = start_pads() + std::to_string(DAMAGED_LEFT_TICK) + " 0 left\n+2 0\n" +
                             std::to_string(DAMAGED_YES_TICK) + " 0 cross\n+2 0\n" +
                             std::to_string(DAMAGED_SAVED_A_TICK) + " 0 cross\n+2 0\n";
    for (const bool next_run : {false, true}) {
        SCOPED_TRACE(next_run ? "the next run" : "YES over the link");
        if (next_run) {
            // Damaged again, so that the next start asks again.
            std::vector<u8> bytes = bytes_of(data);
            bytes[MC_HEADER_SIZE + 900] ^= 0x40;
            write_bytes(data, bytes);
        }
        const e2e::run_result r = run(cards, pads, frame_after_demo(477));
        ASSERT_EQ(r.exit_code, 0) << r.output;
        const std::vector<card_end> ends = card_ends(r.output);
        ASSERT_EQ(ends.size(), 2u) << r.output;
        EXPECT_EQ(ends[0].result, -6);
        EXPECT_TRUE(has_line(r.output, " card phase 0 step 15 ")) << r.output;
        EXPECT_EQ(ends[1].has_result, 1) << r.output;
        const std::vector<u8> saved = bytes_of(data);
        ASSERT_EQ(saved.size(), mc_card_size(SYSDATA_SIZE));
        EXPECT_EQ(mc_file_check(saved.data(), u32(saved.size()),
                                mc_file_table[MC_KIND_SYSTEM].version),
                  0);
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(card / dir / icon)));
        EXPECT_TRUE(fs::is_symlink(kept));
        EXPECT_EQ(count_of(r.output, kept.string()), next_run ? 0u : 1u) << r.output;
        EXPECT_FALSE(has_line(r.output, "cannot write the card folder")) << r.output;
        EXPECT_FALSE(fs::exists(fs::symlink_status(card / ".kovir-stage")));
    }
    std::ifstream in(outside);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the user's");
}

// A card folder the host will not write (the tests run as root, for whom a
// read-only folder is still writable: a file size limit, which binds root
// too, stands in for a full disk): YES on the title's save question fails
// while writing, A tries again and fails the same way, B gives the save up
// and the game goes on to the selection menu and play, as without a card.
// Standard error says once which folder and why; the card keeps no part of
// the save, not even the half-written copy beside it (on a full disk that
// would keep the disk full).
TEST(CardRoadEndToEnd, ACardFolderThatCannotBeWrittenIsGivenUpWithBAndPlayGoesOn) {
    test_support::temp_dir root;
    const fs::path cards = root / "cards";
    // The save fails 308 ticks after the demo's end and again 137 ticks
    // after A retries it; Start on the selection menu 55 ticks after B.
    const std::string pads = "0 0\n" + e2e::road::past_the_title() +
                             std::to_string(e2e::road::FRESH_CARD_YES_TICK) + " 0 cross\n+2 0\n" +
                             std::to_string(after_demo(330)) + " 0 cross\n+2 0\n" +
                             std::to_string(after_demo(480)) + " 0 circle\n+2 0\n" +
                             std::to_string(after_demo(570)) + " 0 start\n+2 0\n";
    const e2e::run_result r =
        run(cards, pads, frame_after_demo(610), "", "trap '' XFSZ; ulimit -f 2;");
    ASSERT_EQ(r.exit_code, 0) << r.output;
    EXPECT_EQ(count_of(r.output, " card phase 0 step 34 title 94 body 77\n"), 2u) << r.output;
    const std::vector<card_end> ends = card_ends(r.output);
    ASSERT_EQ(ends.size(), 2u) << r.output; // the start-up load and the given-up save
    EXPECT_EQ(ends[1].result, -123);
    EXPECT_EQ(ends[1].has_result, 1);
    const size_t given_up = r.output.find(" card end result -123 has-result 1");
    ASSERT_NE(given_up, std::string::npos);
    EXPECT_GT(r.output.find("mode MD_SEL sub-mode SMD_SEL_NGC_MAIN"), given_up) << r.output;
    EXPECT_GT(r.output.find("mode MD_GAME sub-mode SMD_GAME_READY_MAIN"), given_up) << r.output;
    // (Naming the file the limit refused.)
    const std::string card = (cards / "card0").string();
    EXPECT_EQ(count_of(r.output, "kovir: cannot write the card folder " + card + ": cannot write " +
                                     card + "/.kovir-stage/KOVIR-000000QKSYSTEM/"),
              1u)
        << r.output;
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(cards / "card0"))
        left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{".kovir-card"});
}

// A card the player pulls and puts back refuses nothing: the title's save
// pulled once it has landed stays on the card, one pulled while it is
// written is dropped whole; either way the run ends with exit code 0, as
// with a card that stays out, and one line says which (a card folder that
// refuses the save ends the run with 1).
TEST(CardRoadEndToEnd, ACardPulledAndPutBackEndsTheRunWithZeroSayingWhatBecameOfTheSave) {
    // YES on the fresh card's question: the save writes from 85 ticks later
    // and shows "saved" from 127 ticks later, where it waits for an A that
    // never comes.
    const unsigned yes = e2e::road::FRESH_CARD_YES_TICK;
    struct row {
        const char* what;
        unsigned out, in;
        bool landed;
        const char* said;
    } const rows[] = {
        {"pulled while the save is written", yes + 100, yes + 110, false,
         "kovir: the memory card was pulled out while the run's save was under way; the save was "
         "dropped, and the card keeps what it held before it\n"},
        {"pulled once the save has landed", yes + 190, yes + 200, true,
         "kovir: the memory card was pulled out after the run's save had landed on it; the card "
         "keeps that save\n"},
    };
    const std::string dir = mc_file_table[MC_KIND_SYSTEM].dir;
    for (const row& w : rows) {
        SCOPED_TRACE(w.what);
        test_support::temp_dir root;
        const fs::path cards = root / "cards";
        const std::string pads = "0 0\n" + e2e::road::past_the_title() + std::to_string(yes) +
                                 " 0 cross\n+2 0\n" + std::to_string(w.out) + " card out\n" +
                                 std::to_string(w.in) + " card in\n";
        const e2e::run_result r = run(cards, pads, int(e2e::road::frame_of(yes + 300)));
        EXPECT_EQ(r.exit_code, 0) << r.output;
        EXPECT_EQ(count_of(r.output, w.said), 1u) << r.output;
        EXPECT_FALSE(has_line(r.output, "owed the memory card failed")) << r.output;
        const fs::path data = cards / "card0" / dir / dir;
        if (w.landed) {
            const std::vector<u8> saved = bytes_of(data);
            ASSERT_EQ(saved.size(), mc_card_size(SYSDATA_SIZE));
            EXPECT_EQ(mc_file_check(saved.data(), u32(saved.size()),
                                    mc_file_table[MC_KIND_SYSTEM].version),
                      0);
        } else {
            EXPECT_FALSE(fs::exists(fs::symlink_status(cards / "card0" / dir)));
        }
    }
}

// A marker that says unformatted beside two replays is what is wrong, not
// the replays: the start says so, uses the card as formatted (the start-up
// load finds no system data, as on a fresh card, rather than offering a
// format), and YES on the title's save question saves beside the replays,
// which stay as they were.
TEST(CardRoadEndToEnd, AMarkerSayingUnformattedBesideSavesKeepsThem) {
    test_support::temp_dir root;
    const fs::path cards = root / "cards";
    const fs::path card = cards / "card0";
    std::string why;
    ASSERT_TRUE(memcard_write_card(card.string(), 8192, false, &why)) << why;
    std::vector<std::pair<fs::path, std::vector<u8>>> replays;
    for (int n = 1; n <= 2; ++n) {
        memcard_save replay;
        replay.kind = MC_KIND_REPLAY;
        replay.data.assign(300, u8(n));
        replay.dir = std::string(mc_file_table[MC_KIND_REPLAY].dir) + "0000000" + std::to_string(n);
        replay.replay_number = n;
        ASSERT_TRUE(memcard_write_save(card.string(), replay, nullptr, &why)) << why;
        const fs::path data = card / replay.dir / replay.dir;
        replays.push_back({data, bytes_of(data)});
    }
    const e2e::run_result r =
        run(cards, e2e::road::to_the_selection_menu_saving(), frame_after_demo(377));
    ASSERT_EQ(r.exit_code, 0) << r.output;
    EXPECT_TRUE(has_line(r.output, "kovir: " + (card / ".kovir-card").string() +
                                       " says the card is unformatted, but it holds 2 saves; "))
        << r.output;
    const std::vector<card_end> ends = card_ends(r.output);
    ASSERT_EQ(ends.size(), 2u) << r.output; // the start-up load and the title's save
    EXPECT_EQ(ends[0].result, -4);
    EXPECT_EQ(ends[1].has_result, 1);
    for (const auto& [data, bytes] : replays)
        EXPECT_EQ(bytes_of(data), bytes) << data;
    const std::vector<u8> saved =
        bytes_of(card / mc_file_table[MC_KIND_SYSTEM].dir / mc_file_table[MC_KIND_SYSTEM].dir);
    ASSERT_EQ(saved.size(), mc_card_size(SYSDATA_SIZE));
    EXPECT_EQ(mc_file_check(saved.data(), u32(saved.size()), mc_file_table[MC_KIND_SYSTEM].version),
              0);
}

// One save folder whose record is wrong and two big folders of the user's do
// not hide the system save: the next start loads it, and standard error
// names what the card leaves off. A card folder whose marker does not read
// as one is a card that cannot be used (the title names it damaged), not
// an empty slot, and nothing in it changes.
TEST(CardRoadEndToEnd, ABadSaveFolderOrTheUsersBigFoldersHideNoSaveAndADamagedCardIsNamed) {
    test_support::temp_dir root;
    const fs::path cards = root / "cards";
    const fs::path card = cards / "card0";
    const e2e::run_result first =
        run(cards, e2e::road::to_the_selection_menu_saving(), frame_after_demo(377));
    ASSERT_EQ(first.exit_code, 0) << first.output;
    std::string why;
    memcard_save replay;
    replay.kind = MC_KIND_REPLAY;
    replay.data.assign(300, 5);
    std::string replay_dir;
    ASSERT_TRUE(memcard_write_save(card.string(), replay, &replay_dir, &why)) << why;
    fs::remove(card / replay_dir / ".kovir-dir");
    ASSERT_EQ(mkfifo((card / replay_dir / ".kovir-dir").c_str(), 0644), 0);
    for (const char* backup : {"BACKUP1", "BACKUP2"}) {
        fs::create_directories(card / backup);
        std::ofstream(card / backup / "disk.img");
        fs::resize_file(card / backup / "disk.img", 5u << 20);
    }
    const e2e::run_result second = run(cards, start_pads(), frame_after_demo(377));
    ASSERT_EQ(second.exit_code, 0) << second.output;
    const std::vector<card_end> ends = card_ends(second.output);
    ASSERT_EQ(ends.size(), 1u) << second.output;
    EXPECT_EQ(ends[0].result, 0);
    EXPECT_EQ(ends[0].has_result, 1);
    EXPECT_TRUE(has_line(second.output, "kovir: " + (card / replay_dir / ".kovir-dir").string() +
                                            " is a FIFO, not a plain file; the card does not "
                                            "show "))
        << second.output;
    EXPECT_TRUE(has_line(second.output, "kovir: " + (card / "BACKUP2").string() +
                                            " takes 5122 KB, more than the card has beside its "
                                            "other saves; the card does not show "))
        << second.output;
    EXPECT_FALSE(has_line(second.output, "slot 1 is empty")) << second.output;

    // A marker that is no marker: the title's check ends with the card
    // error (shown as "damaged and cannot be used"), not "no card".
    std::ofstream(card / ".kovir-card") << "not a marker\n";
    const auto before = test_support::file_tree(cards);
    const e2e::run_result third = run(cards, start_pads(), frame_after_demo(177));
    ASSERT_EQ(third.exit_code, 0) << third.output;
    const std::vector<card_end> damaged_ends = card_ends(third.output);
    ASSERT_EQ(damaged_ends.size(), 1u) << third.output;
    EXPECT_EQ(damaged_ends[0].result, -128);
    EXPECT_TRUE(has_line(third.output, "the card is damaged and nothing on it is changed (the card "
                                       "in slot 1 cannot be used)\n"))
        << third.output;
    EXPECT_EQ(test_support::file_tree(cards), before);
}

// A read-only card folder (mode 555, the game run as its owner) holding what
// a game killed between the two renames of a journalled save of the system
// data left: the save moved aside, its newer copy staged, the journal naming
// it. The start-up load reads the newer copy (its CRC), the card says once
// why it cannot be tidied, and nothing in the folder changes; once the
// folder is writable again the next start puts the newer copy in place.
TEST(CardRoadEndToEnd, AReadOnlyCardWithAKillsLeftoverLoadsTheSaveAsItStands) {
    test_support::temp_dir root;
    const e2e::nobody_game game = e2e::game_for_nobody(root.path());
    if (!game.why_not.empty()) GTEST_SKIP() << game.why_not;
    const fs::path cards = root / "cards";
    const fs::path card = cards / "card0";
    const std::string sys = mc_file_table[MC_KIND_SYSTEM].dir;
    std::string why;
    ASSERT_TRUE(e2e::write_story_card(cards, 2, {}, &why)) << why;
    fs::rename(card / sys, root / "newer");
    ASSERT_TRUE(e2e::write_story_card(cards, 0, {}, &why)) << why;
    memcard_save replay;
    replay.kind = MC_KIND_REPLAY;
    replay.data.assign(300, 5);
    std::string replay_dir;
    ASSERT_TRUE(memcard_write_save(card.string(), replay, &replay_dir, &why)) << why;
    fs::create_directories(card / ".kovir-stage");
    fs::rename(card / sys, card / ".kovir-stage" / (sys + ".old"));
    fs::rename(root / "newer", card / ".kovir-stage" / sys);
    std::ofstream(card / ".kovir-journal") << sys << "\n";
    const std::vector<u8> newer = bytes_of(card / ".kovir-stage" / sys / sys);
    ASSERT_GT(newer.size(), 2u);
    char crc[16];
    std::snprintf(crc, sizeof crc, "%04X", unsigned(newer[0] | newer[1] << 8));
    const auto before = test_support::file_tree(cards);

    const std::string script = e2e::write_script(root.path().string(), start_pads());
    e2e::give_to_nobody(root.path());
    fs::permissions(card, fs::perms::owner_write | fs::perms::group_write |
                              fs::perms::others_write,
                    fs::perm_options::remove);
    const e2e::run_result r = e2e::run_kovir_as_nobody(
        game,
        "--disc " + game.disc + " --headless --seed 7 --trace-card --trace-modes --card " +
        cards.string() + " --frames " + std::to_string(frame_after_demo(377)) + " --input " +
        script);
    fs::permissions(card, fs::perms::owner_write, fs::perm_options::add);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const std::vector<card_end> ends = card_ends(r.output);
    ASSERT_EQ(ends.size(), 1u) << r.output;
    EXPECT_EQ(ends[0].result, 0) << r.output;
    EXPECT_EQ(ends[0].crc, crc) << r.output;
    EXPECT_EQ(count_of(r.output, "kovir: cannot tidy " + card.string() + ": cannot put " +
                                     card.string() + "/.kovir-stage/" + sys + " in place of " +
                                     card.string() + "/" + sys + ": Permission denied"),
              1u)
        << r.output;
    EXPECT_FALSE(has_line(r.output, "slot 1 is empty")) << r.output;
    EXPECT_TRUE(has_line(r.output, "mode MD_SEL sub-mode SMD_SEL_NGC_MAIN")) << r.output;
    EXPECT_EQ(test_support::file_tree(cards), before);

    // The card folder writable again: the next start finishes the swap.
    const e2e::run_result next = e2e::run_kovir_as_nobody(
        game,
        "--disc " + game.disc + " --headless --seed 7 --trace-card --card " + cards.string() +
        " --frames " + std::to_string(frame_after_demo(377)) + " --input " + script);
    ASSERT_EQ(next.exit_code, 0) << next.output;
    const std::vector<card_end> next_ends = card_ends(next.output);
    ASSERT_EQ(next_ends.size(), 1u) << next.output;
    EXPECT_EQ(next_ends[0].result, 0);
    EXPECT_EQ(next_ends[0].crc, crc);
    EXPECT_FALSE(has_line(next.output, "cannot tidy")) << next.output;
    EXPECT_EQ(bytes_of(card / sys / sys), newer);
    for (const char* left : {".kovir-stage", ".kovir-journal"})
        EXPECT_FALSE(fs::exists(card / left)) << left;
}

// Without a card the start-up load looks for one while the check's notice
// (78) shows, and ends without a result: one line a step, one at the end.
TEST(CardRoadEndToEnd, TheCardTraceTellsEachStepAndTheEnd) {
    test_support::temp_dir dir;
    const std::string path = e2e::write_script(dir.path().string(), start_pads());
    const e2e::run_result r = e2e::run_kovir("--disc " KOVIR_DEMO_DISC
                                             " --headless --no-card --trace-card --frames " +
                                             std::to_string(frame_after_demo(177)) + " --input " +
                                             path);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    // Two ticks after Start on the title, and 61 ticks after that.
    const std::string step = std::to_string(e2e::road::TITLE_START_TICK + 2);
    const std::string end = std::to_string(e2e::road::TITLE_START_TICK + 63);
    EXPECT_TRUE(has_line(r.output, "kovir: tick " + step + " card phase 1 step 14 title 78 body 65535\n"))
        << r.output;
    EXPECT_TRUE(has_line(r.output, "kovir: tick " + end + " card end result -3 has-result 0 crc none\n"))
        << r.output;
}

} // namespace
