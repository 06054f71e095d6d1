// The input-script page's examples, played as the page says to play them:
// the first must reach the first floor and roll the ball forward, the second
// bring a second player in whose turn follows the first player's goal, so a
// newcomer who copies them sees the game played.
#include "e2e/e2e_road.h"
#include "e2e/e2e_run.h"
#include "support/test_support.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The frames shot, near each example's last: a frame holds two ticks, so a
// floor's stage title moves them by half its ticks; the second player's
// first start of the floor opens with the title too.
constexpr int ROLLED_FRAME = 390 + e2e::road::TITLE / 2;
constexpr int SECOND_TURN_FRAME = 596 + 2 * (e2e::road::TITLE / 2);

// The fenced blocks of the page's section under `heading`.
std::vector<std::string> example_blocks(const std::string& heading) {
    std::ifstream in(test_support::source_dir() / "docs" / "input-script.md");
    std::vector<std::string> blocks;
    std::string line, block;
    bool in_example = false, inside = false;
    while (std::getline(in, line)) {
        if (line.rfind("## ", 0) == 0) in_example = line == heading;
        if (!in_example) continue;
        if (line.rfind("```", 0) == 0) {
            if (inside) blocks.push_back(block);
            inside = !inside;
            block.clear();
        } else if (inside) {
            block += line + "\n";
        }
    }
    return blocks;
}

// Plays the section's example (its script, then the command that plays it),
// with the script where the test wrote it, the shots in the test's folder and
// `extra` after the page's arguments.
e2e::run_result play_example(const std::string& heading, const std::string& file_name,
                             const test_support::temp_dir& dir, const std::string& extra) {
    const std::vector<std::string> blocks = example_blocks(heading);
    EXPECT_EQ(blocks.size(), 2u) << heading << ": the example and the command that plays it";
    if (blocks.size() != 2) return {};
    const std::string script = e2e::write_script(dir.path().string(), blocks[0]);
    std::istringstream words(blocks[1]);
    std::string word, args;
    words >> word;
    EXPECT_NE(word.find("kovir"), std::string::npos) << blocks[1];
    while (words >> word) {
        if (word == file_name) word = script;
        if (word == "shots") word = (dir / "shots").string();
        args += " " + word;
    }
    return e2e::run_kovir("--disc " KOVIR_DEMO_DISC + args + extra);
}

TEST(InputScriptExample, ReachesTheFirstFloorAndRolls) {
    test_support::temp_dir dir;
    const auto r = play_example("## Example", "example.txt", dir,
                                " --shot-frames " + std::to_string(ROLLED_FRAME) +
                                    " --trace-modes --trace-replay");
    ASSERT_EQ(r.exit_code, 0) << r.output;
    EXPECT_NE(r.output.find("sub-mode SMD_GAME_PLAY_MAIN"), std::string::npos) << r.output;
    // The recorder's running ball position: forward is -z.
    std::vector<float> z;
    std::istringstream lines(r.output);
    std::string line;
    while (std::getline(lines, line)) {
        unsigned tick, k, x, y, zbits;
        if (std::sscanf(line.c_str(), "kovir: tick %u compact tick %u running %x %x %x", &tick, &k,
                        &x, &y, &zbits) != 5)
            continue;
        float f;
        std::memcpy(&f, &zbits, sizeof f);
        z.push_back(f);
    }
    ASSERT_GE(z.size(), 100u) << r.output;
    EXPECT_LT(z.back(), z.front() - 5.0f) << "the ball did not roll forward";
    EXPECT_GT(e2e::count_pixels(
                  (dir / "shots").string(), ROLLED_FRAME, 0, 0, 640, 480,
                  [](unsigned char r, unsigned char g, unsigned char b) { return r + g + b > 60; }),
              10000)
        << "the last frame is dark";
}

// The second player's READY, once the first player's goal and its replay
// have passed the turn: "2P" in the second player's blue (44, 101, 255) under READY, and none
// of the first player's red there.
TEST(InputScriptExample, ASecondPlayerJoinsAndTakesTheNextTurn) {
    test_support::temp_dir dir;
    const auto r =
        play_example("## Two players", "two-players.txt", dir,
                     " --shot-frames " + std::to_string(SECOND_TURN_FRAME) + " --trace-modes");
    ASSERT_EQ(r.exit_code, 0) << r.output;
    size_t readies = 0;
    for (size_t at = r.output.find("sub-mode SMD_GAME_READY_INIT"); at != std::string::npos;
         at = r.output.find("sub-mode SMD_GAME_READY_INIT", at + 1))
        ++readies;
    EXPECT_EQ(readies, 2u) << r.output;
    EXPECT_NE(r.output.find("sub-mode SMD_GAME_GOAL_INIT"), std::string::npos) << r.output;
    const std::string shots = (dir / "shots").string();
    const auto blue = [](int R, int G, int B) {
        return std::abs(R - 44) <= 30 && std::abs(G - 101) <= 30 && B > 200;
    };
    const auto red = [](int R, int G, int B) { return R > 200 && G < 60 && B < 60; };
    EXPECT_GT(e2e::count_pixels(shots, SECOND_TURN_FRAME, 200, 280, 440, 340, blue), 200);
    EXPECT_EQ(e2e::count_pixels(shots, SECOND_TURN_FRAME, 200, 280, 440, 340, red), 0);
}

} // namespace
