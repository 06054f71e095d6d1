#include "platform/pad/pad_script.h"

#include "platform/pad/pad_host.h"
#include "platform/pad/pad_lib.h"
#include "support/test_support.h"

#include <atomic>
#include <cctype>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <gtest/gtest.h>

namespace {

const char* const FIXTURE = R"(# two pads, one of them on the multitap
0    0                      # plugged in, nothing held
10   0 cross start  lx=127 ly=-128
+5   0 l1=90 r1 rx=-1
20   1 model=analog circle
+10  1 unplug
)";

std::filesystem::path write_file(const test_support::temp_dir& dir, const char* text) {
    std::filesystem::path path = dir / "input.txt";
    std::ofstream(path) << text;
    return path;
}

TEST(PadScript, ParsesAndPlaysAFile) {
    test_support::temp_dir dir;
    pad_script script;
    std::string error;
    ASSERT_TRUE(pad_script_load(write_file(dir, FIXTURE).c_str(), script, error)) << error;
    ASSERT_EQ(script.lines.size(), 5u);

    pad_script_player player;
    pad_script_start(player, &script);
    pad_script_advance(player, 0);
    EXPECT_TRUE(player.pads[0].connected);
    EXPECT_EQ(player.pads[0].buttons, 0);
    EXPECT_EQ(player.pads[0].stick[PAD_STICK_LX], 128);
    EXPECT_FALSE(player.pads[1].connected); // unplugged until its first line

    pad_script_advance(player, 14);
    EXPECT_EQ(player.pads[0].buttons, PAD_LIB_CROSS | PAD_LIB_START);
    EXPECT_EQ(player.pads[0].pressure[PAD_PRESS_CROSS], 255);
    EXPECT_EQ(player.pads[0].stick[PAD_STICK_LX], 255);
    EXPECT_EQ(player.pads[0].stick[PAD_STICK_LY], 0);

    pad_script_advance(player, 15); // a line replaces the whole state
    EXPECT_EQ(player.pads[0].buttons, PAD_LIB_L1 | PAD_LIB_R1);
    EXPECT_EQ(player.pads[0].pressure[PAD_PRESS_L1], 90);
    EXPECT_EQ(player.pads[0].pressure[PAD_PRESS_R1], 255);
    EXPECT_EQ(player.pads[0].stick[PAD_STICK_LX], 128);
    EXPECT_EQ(player.pads[0].stick[PAD_STICK_RX], 127);

    pad_script_advance(player, 29);
    EXPECT_TRUE(player.pads[1].connected);
    EXPECT_EQ(player.pads[1].model, PAD_MODEL_ANALOG);
    EXPECT_EQ(player.pads[1].buttons, PAD_LIB_CIRCLE);
    pad_script_advance(player, 30);
    EXPECT_FALSE(player.pads[1].connected);

    pad_script_advance(player, 12); // going back starts over
    EXPECT_EQ(player.pads[0].buttons, PAD_LIB_CROSS | PAD_LIB_START);
    EXPECT_FALSE(player.pads[1].connected);
}

TEST(PadScript, BadLinesNameTheLine) {
    using namespace std::string_view_literals;
    const struct {
        std::string_view text;
        const char* error;
    } cases[] = {
        {"0 0 crss", "demo line 1: unknown word 'crss'"},
        {"# fine\n\n0 0\n5 0 lx=128", "demo line 4: stick 'lx' needs a value from -128 to 127"},
        {"0 0 ly", "demo line 1: stick 'ly' needs a value"},
        {"10 0\n5 0", "demo line 2: tick 5 goes back"},
        {"x 0", "demo line 1: bad tick 'x'"},
        {"-3 0", "demo line 1: bad tick '-3'"},
        {"0 4", "demo line 1: pad must be 0 to 3, not '4'"},
        {"0", "demo line 1: expected a tick and a pad"},
        {"0 0 l1=0", "demo line 1: pressure of 'l1' must be 1 to 255"},
        {"0 0 cross=256", "demo line 1: pressure of 'cross' must be 1 to 255"},
        {"0 0 start=9", "demo line 1: button 'start' has no pressure"},
        // A word given twice is refused whatever it is, even with two
        // values each of which is fine alone.
        {"0 0 cross cross", "demo line 1: button 'cross' given twice"},
        {"0 0 start start", "demo line 1: button 'start' given twice"},
        {"0 0 cross=40 cross=200", "demo line 1: button 'cross' given twice"},
        {"0 0 lx=5 lx=-5", "demo line 1: stick 'lx' given twice"},
        {"0 0 ry=0 cross ry=0", "demo line 1: stick 'ry' given twice"},
        {"0 0 model=digital model=analog", "demo line 1: 'model' given twice"},
        {"0 0 model=analog start model=analog", "demo line 1: 'model' given twice"},
        {"0 0 cross unplug", "demo line 1: 'unplug' stands alone on its line"},
        {"0 0 model=joystick", "demo line 1: unknown model 'joystick' (pressure, analog or digital)"},
        {"0 card", "demo line 1: a card line is '<tick> card out', '<tick> card in' or '<tick> card blank'"},
        {"0 card pull", "demo line 1: a card line is"},
        // Bytes that are not text are shown escaped, the message one line.
        {"\xEF\xBB\xBF" "0 0"sv, "demo line 1: bad tick '\\xef\\xbb\\xbf0'"},
        {"0 0 cr\0ss\x01\\"sv, "demo line 1: unknown word 'cr\\x00ss\\x01\\x5c'"},
        {"0 \xff\x1b[2J"sv, "demo line 1: pad must be 0 to 3, not '\\xff\\x1b[2J'"},
        {"0 0 model=\x7f"sv, "demo line 1: unknown model '\\x7f'"},
    };
    for (const auto& c : cases) {
        pad_script script;
        std::string error;
        EXPECT_FALSE(pad_script_parse(std::string(c.text), "demo", script, error)) << c.text;
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << " gave: " << error;
    }
}

std::vector<u8> card_moves;
void note_card(u8 card) {
    card_moves.push_back(card);
}

TEST(PadScript, CardLinesPullInsertAndSwapInABlankCardAtTheirTicksAndLeaveThePadsAlone) {
    pad_script script;
    std::string error;
    ASSERT_TRUE(pad_script_parse("0 0 cross\n10 card out\n+5 card in\n20 0\n+3 card blank\n",
                                 "demo", script, error))
        << error;
    card_moves.clear();
    pad_script_card_hook = note_card;
    pad_script_player player;
    pad_script_start(player, &script);
    pad_script_advance(player, 9);
    EXPECT_TRUE(card_moves.empty());
    pad_script_advance(player, 14);
    EXPECT_EQ(card_moves, std::vector<u8>{PAD_SCRIPT_CARD_OUT});
    EXPECT_TRUE(player.pads[0].buttons & PAD_LIB_CROSS);
    pad_script_advance(player, 15);
    EXPECT_EQ(card_moves, (std::vector<u8>{PAD_SCRIPT_CARD_OUT, PAD_SCRIPT_CARD_IN}));
    pad_script_advance(player, 23);
    EXPECT_EQ(card_moves,
              (std::vector<u8>{PAD_SCRIPT_CARD_OUT, PAD_SCRIPT_CARD_IN, PAD_SCRIPT_CARD_BLANK}));
    EXPECT_FALSE(player.pads[0].buttons & PAD_LIB_CROSS);
    pad_script_card_hook = nullptr;
}

// The fenced blocks of a Markdown file that are input scripts: those whose
// first line with something on it (not blank, not a comment) starts with a
// tick, as the example scripts do and the syntax and error samples do not.
std::vector<std::string> example_scripts(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::vector<std::string> scripts;
    std::string line, block;
    bool inside = false;
    while (std::getline(in, line)) {
        if (line.rfind("```", 0) == 0) {
            if (inside) scripts.push_back(block);
            inside = !inside;
            block.clear();
            continue;
        }
        if (inside) block += line + "\n";
    }
    std::erase_if(scripts, [](const std::string& text) {
        std::istringstream lines(text);
        std::string l;
        while (std::getline(lines, l)) {
            size_t at = l.find_first_not_of(" \t");
            if (at == std::string::npos || l[at] == '#') continue;
            return !(std::isdigit(u8(l[at])) || l[at] == '+');
        }
        return true;
    });
    return scripts;
}

TEST(PadScript, EveryExampleInTheDocsReads) {
    const std::filesystem::path docs = test_support::source_dir() / "docs";
    size_t examples = 0;
    for (const auto& entry : std::filesystem::directory_iterator(docs)) {
        if (entry.path().extension() != ".md") continue;
        for (const std::string& text : example_scripts(entry.path())) {
            pad_script script;
            std::string error;
            EXPECT_TRUE(pad_script_parse(text, entry.path().filename().string(), script, error))
                << error << "\n"
                << text;
            EXPECT_FALSE(script.lines.empty()) << text;
            ++examples;
        }
    }
    // The format's own page must keep an example for this to guard.
    EXPECT_GE(examples, 1u);
}

TEST(PadScriptDeathTest, HostStopsOnABadScript) {
    test_support::temp_dir dir;
    std::filesystem::path path = write_file(dir, "0 0 start\n1 0 jump\n");
    EXPECT_EXIT(pad_host_use_script(path.c_str()), testing::ExitedWithCode(1),
                "input script .*input.txt line 2: unknown word 'jump'");
    EXPECT_EXIT(pad_host_use_script((dir / "missing.txt").c_str()), testing::ExitedWithCode(1),
                "missing.txt: cannot open the input script");
}

TEST(PadScript, HostFeedsThePadLibrary) {
    pad_lib_init();
    alignas(PAD_LIB_BUFFER_ALIGN) static u8 buffer[PAD_LIB_BUFFER_SIZE];
    ASSERT_EQ(pad_lib_port_open(0, 0, buffer), 1);
    pad_host_use_script_text("3 0 triangle\n", "inline");
    pad_host_poll(2);
    EXPECT_EQ(pad_lib_get_state(0, 0), PAD_LIB_STATE_DISCONNECTED);
    pad_host_poll(3);
    EXPECT_EQ(pad_lib_get_state(0, 0), PAD_LIB_STATE_STABLE);
    EXPECT_EQ(pad_host_state(0).buttons, PAD_LIB_TRIANGLE);
    pad_host_use_none();
    pad_host_poll(4);
    EXPECT_EQ(pad_lib_get_state(0, 0), PAD_LIB_STATE_DISCONNECTED);
}

// A script from a pipe is read as it comes, each line parsed once whole: a
// writer that sends a bad first line and keeps the pipe open gets its error
// at once, not when it closes; a good script through the pipe loads whole.
TEST(PadScript, APipedScriptIsParsedAsItComes) {
    test_support::temp_dir dir;
    const std::string fifo = (dir / "pads.fifo").string();
    for (const bool bad : {true, false}) {
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        std::atomic<bool> loaded{false};
        std::thread writer([&] {
            std::ofstream pipe(fifo);
            pipe << (bad ? "0 0 crss\n" : FIXTURE) << std::flush;
            // Held open until the script is loaded (or ten seconds have gone).
            for (int i = 0; bad && i < 1000 && !loaded; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            EXPECT_TRUE(!bad || loaded) << "the load waited for the pipe's end";
        });
        pad_script script;
        std::string error;
        const bool ok = pad_script_load(fifo.c_str(), script, error);
        loaded = true;
        writer.join();
        EXPECT_EQ(ok, !bad) << error;
        if (bad) {
            EXPECT_EQ(error, fifo + " line 1: unknown word 'crss'");
        } else {
            EXPECT_EQ(script.lines.size(), 5u);
        }
        std::filesystem::remove(fifo);
    }
}

// A named pipe is opened without waiting for a writer. While none comes the
// load waits, asking its stop question, and gives up when told (false, no
// error); a writer that comes and goes having sent nothing is an empty
// script, not a wait for ever; an anonymous pipe's end is its end.
std::atomic<int> stop_asked;
bool stop_at_the_third_ask() {
    return ++stop_asked >= 3;
}

TEST(PadScript, APipeIsNeverWaitedForInTheOpen) {
    test_support::temp_dir dir;
    const std::string fifo = (dir / "pads.fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    pad_script script;
    std::string error = "untouched";
    stop_asked = 0;
    EXPECT_FALSE(pad_script_load(fifo.c_str(), script, error, stop_at_the_third_ask));
    EXPECT_EQ(error, "");
    EXPECT_EQ(stop_asked, 3);

    std::thread silent([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        std::ofstream pipe(fifo); // opened and closed, nothing written
    });
    stop_asked = -1000;
    EXPECT_TRUE(pad_script_load(fifo.c_str(), script, error, stop_at_the_third_ask)) << error;
    silent.join();
    EXPECT_TRUE(script.lines.empty());

    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const std::string text = "0 0\n5 0 start\n";
    ASSERT_EQ(write(ends[1], text.data(), text.size()), ssize_t(text.size()));
    close(ends[1]);
    const std::string through = "/dev/fd/" + std::to_string(ends[0]);
    EXPECT_TRUE(pad_script_load(through.c_str(), script, error)) << error;
    EXPECT_EQ(script.lines.size(), 2u);
    close(ends[0]);
}

} // namespace
