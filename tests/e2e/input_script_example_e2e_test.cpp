// The input-script page's example, played as the page says to play it: it
// must reach the first floor and roll the ball forward, so a newcomer who
// copies it sees the game played.
#include "e2e/e2e_run.h"
#include "support/test_support.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The fenced blocks after the page's "## Example" heading.
std::vector<std::string> example_blocks() {
    std::ifstream in(test_support::source_dir() / "docs" / "input-script.md");
    std::vector<std::string> blocks;
    std::string line, block;
    bool in_example = false, inside = false;
    while (std::getline(in, line)) {
        if (line.rfind("## ", 0) == 0) in_example = line == "## Example";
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

TEST(InputScriptExample, ReachesTheFirstFloorAndRolls) {
    const std::vector<std::string> blocks = example_blocks();
    ASSERT_EQ(blocks.size(), 2u) << "the example and the command that plays it";
    test_support::temp_dir dir;
    const std::string script = e2e::write_script(dir.path().string(), blocks[0]);
    // The page's command, with the script where the test wrote it and the
    // shots in the test's folder.
    std::istringstream words(blocks[1]);
    std::string word, args;
    words >> word;
    ASSERT_NE(word.find("kovir"), std::string::npos) << blocks[1];
    while (words >> word) {
        if (word == "example.txt") word = script;
        if (word == "shots") word = (dir / "shots").string();
        args += " " + word;
    }
    const auto r = e2e::run_kovir("--disc " KOVIR_DEMO_DISC + args +
                                  " --shot-frames 390 --trace-modes --trace-replay");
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
                  (dir / "shots").string(), 390, 0, 0, 640, 480,
                  [](unsigned char r, unsigned char g, unsigned char b) { return r + g + b > 60; }),
              10000)
        << "the last frame is dark";
}

} // namespace
