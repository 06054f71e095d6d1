// A floor kept on the memory card and shown again in a later run: three
// headless runs on one card folder. Practice's pause menu saves the floor
// after its goal; the options' replay menu (reached through the debug menu)
// lists it, loads it and shows it ball position for ball position as it was
// recorded, filmed by the replay director through the goal to its last
// recorded tick with the floor in view, and the same showing twice is the
// same picture; then it is deleted and the list is empty.
#include "e2e/e2e_road.h"
#include "e2e/e2e_run.h"
#include "core/util/game_text.h"
#include "e2e/e2e_story_card.h"
#include "memcard/memcard_writer.h"
#include "save/mc_files.h"
#include "support/test_support.h"

#include <array>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using e2e::road::after_demo;
using e2e::road::frame_after_demo;
using e2e::road::TITLE;

namespace fs = std::filesystem;

// Ticks from Start on the demo. Run 1, on a fresh card: the title's save,
// down twice on the selection menu (practice), Start on the stage select's
// first floor, its stage title, the floor rolled forward from its start
// (540 + TITLE) to the goal (640 + TITLE); the recording is kept at 728 +
// TITLE. Start pauses it, down twice to Save replay, A; YES on the save
// question, A on "Save Successful". While the menu holds the game its clock
// stands, so the script's ticks run ahead of the trace's from the pause on.
constexpr unsigned PRACTICE_DOWN_TICKS[] = {after_demo(370), after_demo(374)};
constexpr unsigned PRACTICE_START_TICK = after_demo(378);
constexpr unsigned STAGE_SELECT_TICKS = e2e::road::STAGE_SELECT_TICKS;
constexpr unsigned FLOOR_START_TICK = PRACTICE_START_TICK + STAGE_SELECT_TICKS;
constexpr unsigned ROLL_TICK = after_demo(528) + STAGE_SELECT_TICKS + TITLE;
constexpr unsigned PAUSE_TICK = after_demo(720) + STAGE_SELECT_TICKS + TITLE;
constexpr unsigned MENU_DOWN_TICKS[] = {after_demo(740) + STAGE_SELECT_TICKS + TITLE,
                                        after_demo(750) + STAGE_SELECT_TICKS + TITLE};
constexpr unsigned SAVE_REPLAY_TICK = after_demo(760) + STAGE_SELECT_TICKS + TITLE;
constexpr unsigned SAVE_YES_TICK = after_demo(900) + STAGE_SELECT_TICKS + TITLE;
constexpr unsigned SAVED_A_TICK = after_demo(1050) + STAGE_SELECT_TICKS + TITLE;
constexpr int SAVE_FRAMES = frame_after_demo(1077 + STAGE_SELECT_TICKS + TITLE);

// Runs 2 and 3, with the debug switch: A and B together on the title open
// the debug menu, five downs reach OPTION, A. After the start-up load the
// options' menu (from 326): up to its last entry, the replays, A; the
// replay menu lists the card (from 490); A loads the first record, A on
// "Load Successful", and the showing runs from 675 to 893.
constexpr unsigned DEBUG_MENU_TICK = e2e::road::TITLE_START_TICK;
constexpr unsigned OPTION_DOWN_FIRST_TICK = after_demo(120);
constexpr unsigned OPTION_PICK_TICK = after_demo(180);
constexpr unsigned REPLAYS_UP_TICK = after_demo(330);
constexpr unsigned REPLAYS_PICK_TICK = after_demo(334);
constexpr unsigned LOAD_TICK = after_demo(512);
constexpr unsigned LOADED_A_TICK = after_demo(672);
constexpr int SHOW_FRAMES = frame_after_demo(889);
// Frame n holds the picture after tick 2n - 23: two frames of the showing
// and one of the list before the load.
constexpr int SHOWN_FRAMES[] = {frame_after_demo(749), frame_after_demo(849)};
// The recording goes on 88 ticks past the goal (773); its last positions
// are shown from 850 to 861.
constexpr int PAST_GOAL_FRAME = frame_after_demo(858);
// A frame of run 1's play, the ball rolling below the picture's middle as
// in the first shown frame.
constexpr int PLAY_FRAME = frame_after_demo(617 + STAGE_SELECT_TICKS + TITLE);
constexpr int LIST_FRAME = frame_after_demo(509);
// Run 3 goes on: X asks, left is YES, A deletes; the list is read again.
constexpr unsigned DELETE_TICK = after_demo(912);
constexpr unsigned DELETE_YES_TICK = after_demo(922);
constexpr unsigned DELETE_A_TICK = after_demo(932);
constexpr int DELETE_FRAMES = frame_after_demo(1289);
// A delete the card refuses ends on the card-error screen: A there, and the
// list is read again.
constexpr unsigned REFUSED_A_TICK = after_demo(1062);
constexpr int REFUSED_FRAMES = frame_after_demo(1289);

std::string pad_press(unsigned tick, const char* what) {
    return std::to_string(tick) + " 0 " + what + "\n+2 0\n";
}

std::string replay_save_pads() {
    std::string s = e2e::road::to_the_selection_menu_saving();
    for (unsigned t : PRACTICE_DOWN_TICKS)
        s += pad_press(t, "down");
    s += pad_press(PRACTICE_START_TICK, "start");
    s += pad_press(FLOOR_START_TICK, "start");
    s += std::to_string(ROLL_TICK) + " 0 ly=-128\n";
    s += pad_press(PAUSE_TICK, "start");
    for (unsigned t : MENU_DOWN_TICKS)
        s += pad_press(t, "down");
    s += pad_press(SAVE_REPLAY_TICK, "cross");
    s += pad_press(SAVE_YES_TICK, "cross");
    s += pad_press(SAVED_A_TICK, "cross");
    return s;
}

std::string replay_show_pads() {
    std::string s = "0 0\n" + pad_press(e2e::road::MOVIE_START_TICK, "start");
    s += pad_press(DEBUG_MENU_TICK, "cross circle");
    for (unsigned i = 0; i < 5; ++i)
        s += pad_press(OPTION_DOWN_FIRST_TICK + 10 * i, "down");
    s += pad_press(OPTION_PICK_TICK, "cross");
    s += pad_press(REPLAYS_UP_TICK, "up");
    s += pad_press(REPLAYS_PICK_TICK, "cross");
    s += pad_press(LOAD_TICK, "cross");
    s += pad_press(LOADED_A_TICK, "cross");
    return s;
}

e2e::run_result replay_run(const fs::path& cards, const std::string& pads, int frames,
                           const std::string& extra) {
    test_support::temp_dir dir;
    const std::string path = e2e::write_script(dir.path().string(), pads);
    return e2e::run_kovir("--disc " KOVIR_DEMO_DISC " --headless --seed 7 --trace-card "
                          "--trace-replay --trace-modes --card " +
                          cards.string() + " --frames " + std::to_string(frames) + " --input " +
                          path + " " + extra);
}

std::string file_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

bool output_has(const std::string& output, const std::string& part) {
    return output.find(part) != std::string::npos;
}

// The replay folders of a card: every folder but the system data's.
std::vector<fs::path> card_replay_folders(const fs::path& card) {
    std::vector<fs::path> found;
    for (const fs::directory_entry& e : fs::directory_iterator(card))
        if (e.is_directory() && e.path().filename() != mc_file_table[MC_KIND_SYSTEM].dir)
            found.push_back(e.path());
    return found;
}

using ball_bits = std::array<unsigned, 3>;

// Run 1's recorder: the running position of each compact tick.
std::map<long, ball_bits> compact_running(const std::string& output) {
    std::map<long, ball_bits> ticks;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        unsigned tick = 0, k = 0;
        ball_bits p{};
        if (std::sscanf(line.c_str(), "kovir: tick %u compact tick %u running %x %x %x", &tick, &k,
                        &p[0], &p[1], &p[2]) == 5)
            ticks[long(k)] = p;
    }
    return ticks;
}

// The shown ball positions of slot 17, with the play position.
struct shown_tick {
    float t;
    ball_bits ball;
};
std::vector<shown_tick> slot17_shown(const std::string& output) {
    std::vector<shown_tick> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        unsigned tick = 0, t = 0;
        shown_tick s{};
        if (std::sscanf(line.c_str(), "kovir: tick %u replay slot 17 position %x ball %x %x %x",
                        &tick, &t, &s.ball[0], &s.ball[1], &s.ball[2]) != 5)
            continue;
        std::memcpy(&s.t, &t, 4);
        lines.push_back(s);
    }
    return lines;
}

// Where the ball's shell is looked for: below the picture's middle, where
// the play camera keeps it, or anywhere, where the replay director's shots
// put it.
struct shell_area {
    unsigned x0, y0, x1, y1;
};
constexpr shell_area SHELL_BELOW_MIDDLE = {240, 300, 400, 440};
constexpr shell_area SHELL_ANYWHERE = {0, 0, 640, 480};

// The one-player game's teal through the shell's shading, and a red
// shell's maroon.
int teal_shell(const std::string& dir, int frame, const shell_area& a = SHELL_BELOW_MIDDLE) {
    return e2e::count_pixels(dir, frame, a.x0, a.y0, a.x1, a.y1, [](u8 r, u8 g, u8 b) {
        return r < 80 && g >= 80 && g <= 150 && b >= 60 && b <= 140 && std::abs(g - b) < 50;
    });
}
int maroon_shell(const std::string& dir, int frame, const shell_area& a = SHELL_BELOW_MIDDLE) {
    return e2e::count_pixels(dir, frame, a.x0, a.y0, a.x1, a.y1,
                             [](u8 r, u8 g, u8 b) { return r > g + 50 && r > b + 40 && g < 80; });
}

// Camera 0's mode on each tick of the showing (--trace-cameras), up to the
// list's return.
std::vector<int> showing_camera_modes(const std::string& output) {
    const size_t start = output.find("sub-mode SMD_OPTION_REPLAY_PLAY_INIT");
    std::vector<int> modes;
    if (start == std::string::npos) return modes;
    std::istringstream in(output.substr(start));
    for (std::string line; std::getline(in, line);) {
        if (line.find("sub-mode SMD_OPTION_REPLAY_INIT") != std::string::npos) break;
        unsigned tick = 0;
        int cam = -1, m = -1;
        if (std::sscanf(line.c_str(), "kovir: tick %u camera %d mode %d", &tick, &cam, &m) == 3 &&
            cam == 0)
            modes.push_back(m);
    }
    return modes;
}

std::string frame_bytes(const fs::path& dir, int n) {
    char name[32];
    std::snprintf(name, sizeof name, "frame_%06d.png", n);
    return file_text(dir / name);
}

TEST(ReplayCardEndToEnd, APracticeFloorSavedIsListedShownAsRecordedAndDeleted) {
    test_support::temp_dir root;
    const fs::path cards = root / "cards";

    // 1. Save replay after practice's first goal: the save ends on 111.
    test_support::temp_dir shots1;
    const e2e::run_result first = replay_run(cards, replay_save_pads(), SAVE_FRAMES,
                                             "--shots " + shots1.path().string() +
                                                 " --shot-frames " + std::to_string(PLAY_FRAME));
    ASSERT_EQ(first.exit_code, 0) << first.output;
    const size_t saved_at = first.output.find(" card phase 0 step 8 title 111 ",
                                              first.output.find("sub-mode SMD_GAME_GOAL_MAIN"));
    ASSERT_NE(saved_at, std::string::npos) << first.output;
    EXPECT_NE(first.output.find(" card end result 1 has-result 1 ", saved_at), std::string::npos);
    const std::vector<fs::path> folders = card_replay_folders(cards / "card0");
    ASSERT_EQ(folders.size(), 1u);
    const fs::path folder = folders[0];
    const std::string dir = folder.filename().string();
    for (const std::string& file :
         {dir, std::string("replay.ico"), std::string("REP"), std::string("icon.sys")})
        EXPECT_TRUE(fs::is_regular_file(folder / file)) << file;
    // The title names the replay's number: 1, the first on the card.
    const std::string icon_sys = file_text(folder / "icon.sys");
    EXPECT_NE(icon_sys.find(std::string(game_text<"Ｒｅｐｌａｙ１　">)), std::string::npos);
    const std::string rep = file_text(folder / "REP");
    ASSERT_EQ(rep.size(), 30u);
    const std::map<long, ball_bits> recorded = compact_running(first.output);
    ASSERT_GT(recorded.size(), 60u) << first.output;

    // 2. A new process: the replay menu lists one record with the REP's
    // key, loads it and shows every recorded position bit for bit.
    test_support::temp_dir shots2;
    const std::string frames = " --shots " + shots2.path().string() + " --shot-frames " +
                               std::to_string(LIST_FRAME) + "," + std::to_string(SHOWN_FRAMES[0]) +
                               "," + std::to_string(SHOWN_FRAMES[1]) + "," +
                               std::to_string(PAST_GOAL_FRAME);
    const e2e::run_result second =
        replay_run(cards, replay_show_pads(), SHOW_FRAMES, "--dip DEBUG --trace-cameras" + frames);
    ASSERT_EQ(second.exit_code, 0) << second.output;
    EXPECT_TRUE(output_has(second.output, "mode MD_OPTION sub-mode SMD_OPTION_REPLAY_MAIN"));
    EXPECT_TRUE(output_has(second.output, " replay menu lists 1\n")) << second.output;
    EXPECT_TRUE(output_has(second.output, " replay menu record 0 key " + rep.substr(0, 28) +
                                              " size 8192 dir " + dir + " damaged 0"))
        << second.output;
    EXPECT_TRUE(output_has(second.output, " replay menu load " + dir + " read 1 loaded 1"));
    const std::vector<shown_tick> lines = slot17_shown(second.output);
    // From the first recorded tick through the goal (98 ticks in) to the
    // last.
    const long count = long(recorded.size());
    ASSERT_EQ(long(lines.size()), count + 1) << second.output;
    EXPECT_EQ(long(lines.front().t), count);
    EXPECT_EQ(lines.back().t, 0.0f);
    for (const shown_tick& s : lines) {
        ASSERT_EQ(s.t, float(long(s.t))) << "a shown tick between two recorded ones";
        long k = count - 1 - long(s.t);
        if (k < 0) k = 0; // the oldest tick stands for anything older
        ASSERT_TRUE(recorded.count(k)) << k;
        EXPECT_EQ(s.ball, recorded.at(k)) << "tick " << k;
    }
    // The director films the whole showing, through the goal (98 ticks in)
    // to the last recorded tick: set on its first tick (44), its running
    // shot (45) from then on.
    const std::vector<int> modes = showing_camera_modes(second.output);
    ASSERT_GT(long(modes.size()), count) << second.output;
    EXPECT_EQ(modes[0], 44);
    for (size_t i = 1; i < modes.size(); ++i)
        ASSERT_EQ(modes[i], 45) << "tick " << i << " of the showing";
    // The list's picked row is lit yellow; the showing draws the floor.
    const auto yellow = [](u8 r, u8 g, u8 b) { return r > 200 && g > 200 && b < 80; };
    EXPECT_GT(e2e::count_pixels(shots2.path().string(), LIST_FRAME, 100, 116, 420, 148, yellow),
              40);
    const auto lit = [](u8 r, u8 g, u8 b) { return r + g + b > 150; };
    for (int n : SHOWN_FRAMES)
        EXPECT_GT(e2e::count_pixels(shots2.path().string(), n, 0, 0, 640, 480, lit), 640 * 480 / 2)
            << n;
    // Past the goal the floor is still in view: its pale blue top.
    const auto floor_top = [](u8 r, u8 g, u8 b) { return r < 130 && g > 140 && b > 200; };
    EXPECT_GT(e2e::count_pixels(shots2.path().string(), PAST_GOAL_FRAME, 0, 0, 640, 480, floor_top),
              640 * 480 / 20);
    // The ball is shown in the colour it was rolled in: play's teal shell,
    // no maroon one. The director's shot films it from a distance of its
    // own, so the shown shell is smaller than play's, but teal all the same.
    const int played_teal = teal_shell(shots1.path().string(), PLAY_FRAME);
    ASSERT_GT(played_teal, 3000);
    EXPECT_LT(maroon_shell(shots1.path().string(), PLAY_FRAME), 1000);
    const int shown_teal = teal_shell(shots2.path().string(), SHOWN_FRAMES[0], SHELL_ANYWHERE);
    EXPECT_GT(shown_teal, 1000);
    EXPECT_LT(maroon_shell(shots2.path().string(), SHOWN_FRAMES[0], SHELL_ANYWHERE),
              shown_teal / 10);

    // 3. The same again: the same pictures; then delete, and the folder is
    // gone and the list empty.
    test_support::temp_dir shots3;
    std::string pads = replay_show_pads() + pad_press(DELETE_TICK, "square") +
                       pad_press(DELETE_YES_TICK, "left") + pad_press(DELETE_A_TICK, "cross");
    const e2e::run_result third =
        replay_run(cards, pads, DELETE_FRAMES,
                   "--dip DEBUG --shots " + shots3.path().string() + " --shot-frames " +
                       std::to_string(SHOWN_FRAMES[0]) + "," + std::to_string(SHOWN_FRAMES[1]));
    ASSERT_EQ(third.exit_code, 0) << third.output;
    for (int n : SHOWN_FRAMES) {
        const std::string a = frame_bytes(shots2.path(), n), b = frame_bytes(shots3.path(), n);
        ASSERT_FALSE(a.empty());
        EXPECT_TRUE(a == b) << "frame " << n;
    }
    const size_t deleted = third.output.find(" card phase 3 step 1 title 118 ");
    ASSERT_NE(deleted, std::string::npos) << third.output;
    EXPECT_NE(third.output.find(" replay menu delete " + dir + " result 0", deleted),
              std::string::npos);
    EXPECT_NE(third.output.find(" replay menu lists 0\n", deleted), std::string::npos)
        << third.output;
    EXPECT_FALSE(fs::exists(folder));
}

// A delete the card folder refuses (a file the card cannot hold sits in the
// replay's folder): the card-error screen, not "Delete Successful", and the
// list read again still holds the replay, whole.
TEST(ReplayCardEndToEnd, ADeleteTheCardFolderRefusesShowsTheErrorAndTheReplayStays) {
    test_support::temp_dir root;
    const fs::path cards = root / "cards";
    const e2e::run_result first = replay_run(cards, replay_save_pads(), SAVE_FRAMES, "");
    ASSERT_EQ(first.exit_code, 0) << first.output;
    const std::vector<fs::path> folders = card_replay_folders(cards / "card0");
    ASSERT_EQ(folders.size(), 1u);
    const fs::path folder = folders[0];
    const std::string dir = folder.filename().string();
    std::ofstream(folder / ".DS_Store") << "not the game's";
    const std::string rep = file_text(folder / "REP");

    std::string pads = replay_show_pads() + pad_press(DELETE_TICK, "square") +
                       pad_press(DELETE_YES_TICK, "left") + pad_press(DELETE_A_TICK, "cross") +
                       pad_press(REFUSED_A_TICK, "cross");
    const e2e::run_result run = replay_run(cards, pads, REFUSED_FRAMES, "--dip DEBUG");
    ASSERT_EQ(run.exit_code, 0) << run.output;
    const size_t refused = run.output.find(" card phase 3 step 12 title 93 body 77");
    ASSERT_NE(refused, std::string::npos) << run.output;
    EXPECT_FALSE(output_has(run.output, " card phase 3 step 1 title 118 ")) << run.output;
    // (Refused by the card: the player did not quit.)
    const size_t told = run.output.find(" replay menu delete " + dir + " result -5", refused);
    ASSERT_NE(told, std::string::npos) << run.output;
    EXPECT_NE(run.output.find(" replay menu lists 1\n", told), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(" replay menu record 0 key " + rep.substr(0, 28) + " size 8192 dir " +
                                  dir + " damaged 0",
                              told),
              std::string::npos)
        << run.output;
    for (const std::string& file :
         {dir, std::string("replay.ico"), std::string("REP"), std::string("icon.sys")})
        EXPECT_TRUE(fs::is_regular_file(folder / file)) << file;
}

// A replay whose newer copy is held in the staging folder with its journal
// (the staging folder another user's, one a run under sudo left, so the start
// can neither put the copy in place nor move it aside), deleted from the
// replay menu by the card's owner: "Delete Successful" and an empty list. The
// staging folder given back to the owner, the next start does not put the
// copy back: the list stays empty, and nothing of the copy is left.
TEST(ReplayCardEndToEnd, AReplayDeletedWhileANewerCopyIsHeldStaysDeleted) {
    test_support::temp_dir root;
    const e2e::nobody_game game = e2e::game_for_nobody(root.path());
    if (!game.why_not.empty()) GTEST_SKIP() << game.why_not;
    const fs::path cards = root / "cards";
    const fs::path card = cards / "card0";
    std::string why;
    ASSERT_TRUE(e2e::write_story_card(cards, 0, {}, &why)) << why;
    memcard_save replay;
    replay.kind = MC_KIND_REPLAY;
    replay.data.assign(8000, 5);
    std::string dir;
    ASSERT_TRUE(memcard_write_save(card.string(), replay, &dir, &why)) << why;
    replay.data.assign(8000, 6);
    ASSERT_TRUE(memcard_write_killed_commit(card.string(), replay, true, &why)) << why;
    const auto run = [&](const std::string& pads, int frames) {
        const std::string script = e2e::write_script(root.path().string(), pads);
        return e2e::run_kovir_as_nobody(game, "--disc " + game.disc +
                                        " --headless --seed 7 --trace-card --trace-replay "
                                        "--trace-modes --dip DEBUG --card " +
                                        cards.string() + " --frames " + std::to_string(frames) +
                                        " --input " + script);
    };
    e2e::give_to_nobody(root.path());
    ASSERT_EQ(::lchown((card / ".kovir-stage").c_str(), 0, 0), 0);

    // X on the list's replay, left to YES, A.
    std::string pads = replay_show_pads();
    pads = pads.substr(0, pads.find(std::to_string(LOAD_TICK) + " 0 ")) +
           pad_press(LOAD_TICK, "square") + pad_press(LOAD_TICK + 10, "left") +
           pad_press(LOAD_TICK + 20, "cross");
    const e2e::run_result deleted = run(pads, SHOW_FRAMES);
    ASSERT_EQ(deleted.exit_code, 0) << deleted.output;
    EXPECT_TRUE(output_has(deleted.output, "the newer save is left whole where it is"))
        << deleted.output;
    const size_t at = deleted.output.find(" replay menu delete " + dir + " result 0");
    ASSERT_NE(at, std::string::npos) << deleted.output;
    EXPECT_NE(deleted.output.find(" replay menu lists 0\n", at), std::string::npos)
        << deleted.output;
    EXPECT_FALSE(fs::exists(card / ".kovir-journal"));

    // The staging folder given back: the next start lists nothing.
    e2e::give_to_nobody(card / ".kovir-stage");
    const e2e::run_result next = run(replay_show_pads(), LIST_FRAME);
    ASSERT_EQ(next.exit_code, 0) << next.output;
    EXPECT_TRUE(output_has(next.output, " replay menu lists 0\n")) << next.output;
    EXPECT_FALSE(output_has(next.output, " replay menu record ")) << next.output;
    EXPECT_FALSE(fs::exists(card / dir));
    EXPECT_FALSE(fs::exists(card / ".kovir-stage"));
}

// A replay's key is the card's bytes, checked by no more than its CRC: a
// forged one (an escape sequence, a direction control, a bell, a line feed
// and a line of its own) is traced escaped, on its record's one line.
TEST(ReplayCardEndToEnd, AForgedKeyIsTracedEscapedOnItsOwnLine) {
    test_support::temp_dir root;
    const fs::path cards = root / "cards";
    std::string why;
    ASSERT_TRUE(e2e::write_story_card(cards, 0, {}, &why)) << why;
    const std::string dir = "KOVIR-00000020261217";
    const fs::path folder = cards / "card0" / dir;
    fs::create_directories(folder);
    const char key[28] = "\x1b[2J\xe2\x80\xae\x07\nkovir: tick 1 fake";
    u8 rep[MC_REP_SIZE];
    mc_rep_build(rep, key);
    const auto write = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(folder / name, std::ios::binary) << bytes;
    };
    write("REP", std::string(reinterpret_cast<const char*>(rep), sizeof rep));
    write("icon.sys", std::string(ICON_SYS_SIZE, '\0'));
    write(dir, std::string(8192, '\0'));

    const e2e::run_result run = replay_run(cards, replay_show_pads(), LIST_FRAME, "--dip DEBUG");
    ASSERT_EQ(run.exit_code, 0) << run.output;
    EXPECT_TRUE(output_has(run.output,
                           " replay menu record 0 key \\x1b[2J\\xe2\\x80\\xae\\x07\\x0akovir: "
                           "tick 1 fake size 8192 dir " +
                               dir + " damaged 0\n"))
        << run.output;
    for (const char* raw : {"\x1b", "\xe2\x80\xae", "\x07", "\nkovir: tick 1 fake"})
        EXPECT_FALSE(output_has(run.output, raw)) << run.output;
}

} // namespace
