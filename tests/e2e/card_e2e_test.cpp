// Where the memory cards live: a fresh folder becomes an empty card, a folder
// of other files is left alone, and --no-card runs with slot 1 empty.
#include "e2e/e2e_run.h"
#include "support/test_support.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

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
    EXPECT_NE(r.output.find("is not a memory card"), std::string::npos) << r.output;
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

} // namespace
