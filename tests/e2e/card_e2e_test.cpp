// Where the memory cards live: a fresh folder becomes an empty card, a folder
// of other files is left alone, --no-card runs with slot 1 empty, and a card
// whose own files or folder are something else is refused with its reason.
#include "e2e/e2e_run.h"
#include "support/file_tree.h"
#include "support/test_support.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using e2e::run_kovir;

const std::string RUN = std::string("--disc ") + KOVIR_DEMO_DISC + " --headless --frames 10";

std::string text_of(const fs::path& file) {
    std::ifstream in(file);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

TEST(CardEndToEnd, AnEmptyFolderBecomesAnEmptyCard) {
    test_support::temp_dir root;
    const std::string script =
        e2e::write_script(root.path().string(), "0 0\n3 card out\n5 card in\n");
    const auto r = run_kovir(RUN + " --card " + (root / "cards").string() + " --input " + script +
                             " --date 2010-05-06T07:08:09");
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const fs::path card = root / "cards" / "card0";
    EXPECT_EQ(text_of(card / ".kovir-card"), "kovir-card\nformatted 1\nclusters 8192\n");
    size_t entries = 0;
    for (const auto& e : fs::directory_iterator(card))
        entries += e.path().filename() != ".kovir-card";
    EXPECT_EQ(entries, 0u);
    EXPECT_FALSE(fs::exists(root / "cards" / "card1"));
}

TEST(CardEndToEnd, AFolderOfOtherFilesIsLeftAlone) {
    test_support::temp_dir root;
    fs::create_directories(root / "card0");
    std::ofstream(root / "card0" / "letter.txt") << "mine";
    const auto r = run_kovir(RUN + " --card " + root.path().string());
    ASSERT_EQ(r.exit_code, 0) << r.output;
    // What is there is named, so that the user knows which folder was meant.
    EXPECT_NE(r.output.find("/card0 holds other files (letter.txt) and is not a memory card"),
              std::string::npos)
        << r.output;
    EXPECT_EQ(text_of(root / "card0" / "letter.txt"), "mine");
    EXPECT_FALSE(fs::exists(root / "card0" / ".kovir-card"));
}

TEST(CardEndToEnd, NoCardRunsWithTheSlotEmptyAndBadDatesAreRefused) {
    const auto r = run_kovir(RUN + " --no-card");
    EXPECT_EQ(r.exit_code, 0) << r.output;
    const auto bad = run_kovir(RUN + " --no-card --date 2001-02-30T00:00:00");
    EXPECT_NE(bad.exit_code, 0);
    EXPECT_NE(bad.output.find("not a date"), std::string::npos) << bad.output;
}

const char* const SAVE = "KOVIR-000000QKSYSTEM";

void make_marker(const fs::path& card0) {
    fs::create_directories(card0);
    std::ofstream(card0 / ".kovir-card") << "kovir-card\nformatted 1\nclusters 8192\n";
}

// A card whose own files or folder are not what they must be: the start goes
// on with slot 1 empty, or with a card there that cannot be used, and says
// why, naming the path, and leaves everything as it was; a save folder's own
// file that is wrong keeps only that folder off the card. A FIFO among them must not hold the start
// (a bounded run: a hang is a failure, not a stuck suite).
constexpr const char* EMPTY = "(slot 1 is empty)\n";
constexpr const char* UNUSABLE = "(the card in slot 1 cannot be used)\n";

TEST(CardEndToEnd, ACardWhoseFilesOrFolderAreSomethingElseIsRefusedWithItsReason) {
    struct surrounding {
        const char* what;
        std::function<void(const fs::path& root)> make;
        const char* path;   // under the root
        const char* reason; // after the path
        // How the slot ends: empty, holding a card that cannot be used, or
        // ("") holding the card in use.
        const char* slot = EMPTY;
    };
    auto fifo = [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0) << p; };
    const surrounding table[] = {
        {"the marker a FIFO",
         [&](const fs::path& root) {
             fs::create_directories(root / "card0");
             fifo(root / "card0" / ".kovir-card");
         },
         "card0/.kovir-card", " is a FIFO, not a plain file; the card is damaged", UNUSABLE},
        {"the journal a FIFO",
         [&](const fs::path& root) {
             make_marker(root / "card0");
             fifo(root / "card0" / ".kovir-journal");
         },
         "card0/.kovir-journal", " is a FIFO, not a plain file; the card is damaged", UNUSABLE},
        {"a save folder's record a FIFO",
         [&](const fs::path& root) {
             make_marker(root / "card0");
             fs::create_directories(root / "card0" / SAVE);
             std::ofstream(root / "card0" / SAVE / "icon.sys") << "sys";
             fifo(root / "card0" / SAVE / ".kovir-dir");
         },
         "card0/KOVIR-000000QKSYSTEM/.kovir-dir",
         " is a FIFO, not a plain file; the card does not show ", ""},
        // A sparse file of any size costs nothing to make: it is not read.
        {"the marker of 100 GB",
         [](const fs::path& root) {
             make_marker(root / "card0");
             fs::resize_file(root / "card0" / ".kovir-card", std::uintmax_t(100) << 30);
         },
         "card0/.kovir-card",
         " is 107374182400 bytes, larger than the 4096 bytes the card allows it; the card is "
         "damaged",
         UNUSABLE},
        {"card0 a plain file",
         [](const fs::path& root) {
             fs::create_directories(root);
             std::ofstream(root / "card0") << "mine";
         },
         "card0", " is a plain file, not a plain folder"},
        {"card0 a FIFO",
         [&](const fs::path& root) {
             fs::create_directories(root);
             fifo(root / "card0");
         },
         "card0", " is a FIFO, not a plain folder"},
        {"card0 a link to nothing",
         [](const fs::path& root) {
             fs::create_directories(root);
             fs::create_symlink(root / "gone", root / "card0");
         },
         "card0", " is a symbolic link to a missing file, not a plain folder"},
        {"card0 a link loop",
         [](const fs::path& root) {
             fs::create_directories(root);
             fs::create_symlink("card0", root / "card0");
         },
         "card0", " is a symbolic link in a loop, not a plain folder"},
        // The card does not show a link (a save over it is refused naming
        // it: the library's tests): the start uses the card and names it.
        {"a save folder a link",
         [](const fs::path& root) {
             make_marker(root / "card0");
             fs::create_directories(root / "elsewhere");
             std::ofstream(root / "elsewhere" / "icon.sys") << "sys";
             fs::create_directory_symlink(root / "elsewhere", root / "card0" / SAVE);
         },
         "card0/KOVIR-000000QKSYSTEM",
         " is a symbolic link to a folder, not a save folder; the card does not show it\n", ""},
    };
    for (const surrounding& c : table) {
        SCOPED_TRACE(c.what);
        test_support::temp_dir dir;
        const fs::path root = dir / "cards";
        c.make(root);
        const auto before = test_support::file_tree(root);
        const e2e::run_result r =
            e2e::run_shell("timeout -k 5 " + std::to_string(e2e::PATIENCE.count()) +
                           " env KOVIR_GS_THREADS=1 " + std::string(KOVIR_BINARY) +
                           " " + RUN + " --card " + root.string() + " 2>&1");
        EXPECT_EQ(r.exit_code, 0) << r.output; // 124 when the run had to be stopped
        EXPECT_NE(r.output.find("kovir: " + (root / c.path).string() + c.reason), std::string::npos)
            << r.output;
        for (const char* slot : {EMPTY, UNUSABLE})
            EXPECT_EQ(r.output.find(slot) != std::string::npos, c.slot == slot) << r.output;
        EXPECT_EQ(test_support::file_tree(root), before);
    }
}

} // namespace
