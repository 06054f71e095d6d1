// The story world by world, end to end on a memory card: a world cleared
// opens the next and the card keeps it for the next start, a floor won in
// the middle of a world is on the card at once, and a game over keeps what
// the story won (and names the player on the story board). Each road
// starts from a card holding a story under way (e2e_story_card.h) and wins
// its floor with the debug goal (--dip DEBUG): the floors' designs are not
// the point here, the story's bookkeeping is. On the way: the A that ends
// the card's "saved" over the world select ends only that, and the pause
// menu's Stage select comes back to the world select.
#include "e2e/e2e_road.h"
#include "e2e/e2e_run.h"
#include "e2e/e2e_story_card.h"
#include "frontend/otakara.h"
#include "frontend/ranking.h"
#include "frontend/story.h"
#include "save/mc_files.h"
#include "save/sysdata.h"
#include "scene/scene_demo.h"
#include "support/test_support.h"

#include <algorithm>
#include <cmath>
#include <array>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

// A namespace of its own: the suite's names stay clear of its unity
// batch's neighbours.
namespace story_worlds_e2e {
namespace {

using e2e::mode_change;
using e2e::road::frame_of;
using e2e::road::LOADED_SELECT_START_TICK;
using e2e::road::LOADED_STORY_PLAY_TICK;

// The debug goal (the pad line "square triangle left") during the floor's
// play; the goal's banner stands its 150 ticks and, with no replay after a
// debug goal, the world select is up this many ticks after the press.
constexpr unsigned DEBUG_GOAL_TICK = LOADED_STORY_PLAY_TICK + 157;
constexpr unsigned SELECT_AFTER_GOAL_TICKS = 154;
// A floor that completes world 1 plays its scene first, AUTHOR_1B.
constexpr unsigned WORLD_SCENE_TICKS = 252;
// Back at the select after a won floor, the progress is saved; the card's
// "saved" shows about 98 ticks after the select came up and waits for A.
constexpr unsigned SAVED_A_DELAY = 126;
// The same notice of the game-end save after B on the select.
constexpr unsigned END_SAVE_A_DELAY = 120;

std::string debug_goal(unsigned tick) {
    return e2e::press(tick, 0, "square triangle left");
}

using e2e::card_system_file;

// The story's cleared-stage bits (world x 20 + entry) of a system file, read
// as the game loads it; the raw bytes at the image's bitfield must say the
// same. The system image (sysdata) holds the file's afterwards, for the
// other records' loaders; the story's progress is cleared again.
std::vector<int> story_bits(const std::vector<u8>& file) {
    std::vector<int> bits;
    EXPECT_EQ(file.size(), mc_card_size(SYSDATA_SIZE));
    if (file.size() != mc_card_size(SYSDATA_SIZE)) return bits;
    EXPECT_EQ(mc_file_check(file.data(), u32(file.size()), mc_file_table[MC_KIND_SYSTEM].version),
              0);
    std::memcpy(sysdata, file.data() + MC_HEADER_SIZE, SYSDATA_SIZE);
    story_progress_load();
    std::vector<int> raw;
    for (s32 w = 0; w < STORY_WORLDS; ++w)
        for (s32 e = 0; e < STORY_WORLD_ENTRIES; ++e) {
            const int bit = w * STORY_WORLD_ENTRIES + e;
            if (story_stage_marked(w, e)) bits.push_back(bit);
            if (file[MC_HEADER_SIZE + STORY_SAVE_OFFSET + bit / 8] & (1u << (bit % 8)))
                raw.push_back(bit);
        }
    EXPECT_EQ(raw, bits) << "the loader and the bytes at the bitfield disagree";
    story_progress_clear();
    return bits;
}

std::vector<int> bits_up_to(int n) {
    std::vector<int> v;
    for (int i = 0; i < n; ++i)
        v.push_back(i);
    return v;
}

// The floors the run played from `from` on: the stages of the
// --trace-background lines.
std::vector<int> stages_from(const std::string& output, unsigned from, unsigned to = ~0u) {
    std::vector<int> stages;
    std::istringstream in(output);
    std::string line;
    while (std::getline(in, line)) {
        unsigned tick = 0;
        int type = 0, stage = 0;
        if (std::sscanf(line.c_str(), "kovir: tick %u background type %d stage %d", &tick, &type,
                        &stage) == 3 &&
            tick >= from && tick < to)
            stages.push_back(stage);
    }
    return stages;
}

// The card steps (--trace-card) in [from, to), and the ticks the card's
// jobs ended with result 0.
struct card_steps {
    std::vector<int> steps;
    std::vector<unsigned> done;
};
card_steps card_steps_in(const std::string& output, unsigned from, unsigned to) {
    card_steps c;
    std::istringstream in(output);
    std::string line;
    while (std::getline(in, line)) {
        unsigned tick = 0;
        int phase = 0, step = 0, result = 0;
        if (std::sscanf(line.c_str(), "kovir: tick %u card phase %d step %d", &tick, &phase,
                        &step) == 3 &&
            tick >= from && tick < to)
            c.steps.push_back(step);
        else if (std::sscanf(line.c_str(), "kovir: tick %u card end result %d", &tick, &result) ==
                     2 &&
                 tick >= from && tick < to && result == 0)
            c.done.push_back(tick);
    }
    return c;
}

// The save's step that lands its files (icon.sys last), the "saved" notice
// that follows, and its questions, which a quiet save never asks.
constexpr int LANDED_STEP = 28;
constexpr int SAVED_STEP = 8;
bool has_step(const card_steps& c, int step) {
    return std::find(c.steps.begin(), c.steps.end(), step) != c.steps.end();
}
bool asks(const card_steps& c) {
    for (int q : {2, 3, 4, 5, 6, 13, 15})
        if (has_step(c, q)) return true;
    return false;
}

e2e::run_result run_on_card(const std::filesystem::path& cards, const std::string& pads,
                            unsigned frames, const std::string& extra) {
    test_support::temp_dir dir;
    const std::string path = e2e::write_script(dir.path().string(), pads);
    return e2e::run_kovir("--disc " KOVIR_DEMO_DISC " --headless --seed 7 --card " +
                          cards.string() +
                          " --trace-modes --trace-card --trace-background --frames " +
                          std::to_string(frames) + " --input " + path + extra);
}

// The select's heading: "STORY MODE", the world between arrows and its
// progress line.
constexpr e2e::frame_region HEADING = {40, 76, 600, 166};
constexpr e2e::frame_region WORLD_LINE = {200, 112, 440, 140};
constexpr e2e::frame_region PROGRESS_LINE = {200, 142, 440, 164};
// The "CLEAR" marks beside the first five entries.
constexpr e2e::frame_region CLEAR_MARKS = {390, 170, 470, 310};

// The cleared green of the select's thin letters, blended with the dark
// panel at their edges.
bool select_green(u8 r, u8 g, u8 b) {
    return g > 80 && g > r + 40 && g > b + 30;
}
int green_in(const std::string& dir, int frame, e2e::frame_region box) {
    return e2e::count_pixels(dir, frame, box.x0, box.y0, box.x1, box.y1, select_green);
}

// World 1 with its fifth entry left (stage 5): won, the world's scene
// plays and world 2 opens. The select saves quietly; A ends its "saved"
// notice (and only that: the select stays); B leaves the story through the
// game-end save, quiet too. A second start on the card goes straight to the
// select, on world 2, and Left shows world 1 complete.
constexpr unsigned FIRST_SELECT_TICK =
    DEBUG_GOAL_TICK + SELECT_AFTER_GOAL_TICKS + WORLD_SCENE_TICKS;
constexpr unsigned SAVED_A_TICK = FIRST_SELECT_TICK + SAVED_A_DELAY + 18;
constexpr unsigned WORLD_2_TICK = SAVED_A_TICK + 37;
constexpr unsigned BACK_TICK = WORLD_2_TICK + 3;
constexpr unsigned END_SAVED_A_TICK = BACK_TICK + END_SAVE_A_DELAY;
constexpr unsigned FIRST_RUN_END_TICK = END_SAVED_A_TICK + 40;
// The second run: the select is up 3 ticks after STORY MODE, faded in after
// 20 more.
constexpr unsigned AGAIN_WORLD_2_TICK = LOADED_SELECT_START_TICK + 46;
constexpr unsigned AGAIN_LEFT_TICK = AGAIN_WORLD_2_TICK + 10;
constexpr unsigned AGAIN_WORLD_1_TICK = AGAIN_LEFT_TICK + 30;

TEST(StoryWorldsEndToEnd, AWorldClearedOpensTheNextKeptAfterARestart) {
    test_support::temp_dir dir;
    const std::filesystem::path cards = dir.path() / "cards";
    const std::string shots = (dir.path() / "shots").string();
    std::filesystem::create_directories(shots);
    std::string why;
    ASSERT_TRUE(e2e::write_story_card(cards, 0, {0, 1, 2, 3}, &why)) << why;

    const std::string pads = e2e::road::to_the_loaded_story_floor() + debug_goal(DEBUG_GOAL_TICK) +
                             e2e::press(SAVED_A_TICK, 0, "cross") +
                             e2e::press(BACK_TICK, 0, "circle") +
                             e2e::press(END_SAVED_A_TICK, 0, "cross");
    const int world_2_frame = int(frame_of(WORLD_2_TICK));
    const e2e::run_result r = run_on_card(cards, pads, frame_of(FIRST_RUN_END_TICK),
                                          " --dip DEBUG --shots " + shots + " --shot-frames " +
                                              std::to_string(world_2_frame));
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const std::vector<mode_change> trace = e2e::trace_of(r.output);

    // The cursor's entry is world 1's fifth, stage 5; its goal leads to the
    // world's scene, then the select.
    const std::vector<unsigned> story = e2e::ticks_of(trace, "SMD_GAME_SCENARIO_INIT");
    ASSERT_FALSE(story.empty()) << r.output;
    // Up to the selection menu, which puts its own stage up behind it.
    const std::vector<unsigned> reinit = e2e::ticks_of(trace, "SMD_SEL_NGC_REINIT");
    const unsigned back = reinit.empty() ? ~0u : reinit.back();
    EXPECT_EQ(stages_from(r.output, story[0], back), std::vector<int>({5, 0})) << r.output;
    std::vector<std::string> after_goal;
    bool goal = false;
    for (const mode_change& c : trace) {
        goal = goal || c.sub_mode == "SMD_GAME_GOAL_INIT";
        if (goal) after_goal.push_back(c.main_mode + " " + c.sub_mode);
    }
    const std::vector<std::string> expected = {
        "MD_GAME SMD_GAME_GOAL_INIT",       "MD_GAME SMD_GAME_GOAL_MAIN",
        "MD_GAME SMD_GAME_SCENARIO_INIT",   "MD_AUTHOR SMD_AUTHOR_PLAY_STORY_INIT",
        "MD_AUTHOR SMD_AUTHOR_PLAY_INIT",   "MD_AUTHOR SMD_AUTHOR_PLAY_MAIN",
        "MD_GAME SMD_GAME_SCENARIO_RETURN", "MD_GAME SMD_GAME_SCENARIO_INIT",
        "MD_GAME SMD_GAME_SCENARIO_MAIN",   "MD_GAME SMD_GAME_INTR_SEL_INIT",
        "MD_SEL SMD_SEL_NGC_REINIT",        "MD_SEL SMD_SEL_NGC_MAIN",
    };
    EXPECT_EQ(after_goal, expected) << r.output;

    // At the select the progress was saved quietly, the A on its notice
    // ended it, and the select stayed until B; B's game-end save asked
    // nothing either.
    const std::vector<unsigned> select = e2e::ticks_of(trace, "SMD_GAME_SCENARIO_MAIN");
    const std::vector<unsigned> leave = e2e::ticks_of(trace, "SMD_GAME_INTR_SEL_INIT");
    const std::vector<unsigned> menu = e2e::ticks_of(trace, "SMD_SEL_NGC_REINIT");
    // The select before the floor, and the one after it.
    ASSERT_EQ(select.size(), 2u) << r.output;
    ASSERT_EQ(leave.size(), 1u) << r.output;
    ASSERT_EQ(menu.size(), 1u) << r.output;
    const card_steps at_select = card_steps_in(r.output, select[1], leave[0]);
    EXPECT_TRUE(has_step(at_select, LANDED_STEP)) << r.output;
    EXPECT_FALSE(asks(at_select)) << r.output;
    ASSERT_EQ(at_select.done.size(), 1u) << r.output;
    EXPECT_EQ(at_select.done[0], SAVED_A_TICK + 1) << r.output;
    const card_steps at_end = card_steps_in(r.output, leave[0], menu[0]);
    EXPECT_TRUE(has_step(at_end, LANDED_STEP)) << r.output;
    EXPECT_FALSE(asks(at_end)) << r.output;

    // The card: world 1's twenty bits (the completed world sets them all),
    // nothing of world 2; the world's scene seen is AUTHOR_1B's movie, and
    // the opening's was not (the story had won something: no opening).
    const std::vector<u8> file = card_system_file(cards);
    EXPECT_EQ(story_bits(file), bits_up_to(STORY_WORLD_ENTRIES));
    otakara_init();
    otakara_load_copy();
    EXPECT_FALSE(otakara_has_movie(0));
    EXPECT_TRUE(otakara_has_movie(1));
    otakara_init();

    // The second start on that card: STORY MODE goes straight to the select
    // (no scene), on world 2; Left turns to world 1.
    const std::string again = "0 0\n" + e2e::road::past_the_title() +
                              e2e::press(e2e::road::LOADED_SELECT_DOWN_TICK, 0, "down") +
                              e2e::press(LOADED_SELECT_START_TICK, 0, "start") +
                              e2e::press(AGAIN_LEFT_TICK, 0, "left");
    const int again_world_2 = int(frame_of(AGAIN_WORLD_2_TICK));
    const int again_world_1 = int(frame_of(AGAIN_WORLD_1_TICK));
    const e2e::run_result r2 =
        run_on_card(cards, again, frame_of(AGAIN_WORLD_1_TICK) + 2,
                    " --shots " + shots + " --shot-frames " + std::to_string(again_world_2) + "," +
                        std::to_string(again_world_1));
    ASSERT_EQ(r2.exit_code, 0) << r2.output;
    std::vector<std::string> modes;
    for (const mode_change& c : e2e::trace_of(r2.output))
        if (c.main_mode != "MD_ADV") modes.push_back(c.main_mode + " " + c.sub_mode);
    const std::vector<std::string> straight = {
        "MD_SEL SMD_SEL_NGC_INIT",
        "MD_SEL SMD_SEL_NGC_MAIN",
        "MD_GAME SMD_GAME_SCENARIO_INIT",
        "MD_GAME SMD_GAME_SCENARIO_MAIN",
    };
    EXPECT_EQ(modes, straight) << r2.output;
    EXPECT_EQ(card_steps_in(r2.output, LOADED_SELECT_START_TICK, ~0u).steps, std::vector<int>())
        << "a select with nothing new to keep saves nothing";

    // The first run's select after its "saved" and the second's before Left
    // show the same heading (world 2, 0 of 5 cleared) and the same list; its
    // world line is the small golden's "< WORLD 2 >".
    EXPECT_EQ(e2e::changed_pixels(shots, world_2_frame, again_world_2, {0, 0, 640, 480}), 0);
    e2e::check_frame_golden(shots, world_2_frame, WORLD_LINE.x0, WORLD_LINE.y0, WORLD_LINE.x1,
                            WORLD_LINE.y1, "story_worlds_world_2_line");
    // Left: another world's line, shown complete (the green "WORLD
    // COMPLETE", each of the five entries marked CLEAR in green), where world
    // 2 shows white progress and no mark.
    EXPECT_GT(e2e::changed_pixels(shots, again_world_2, again_world_1, WORLD_LINE), 100);
    EXPECT_GT(green_in(shots, again_world_1, PROGRESS_LINE), 100);
    EXPECT_EQ(green_in(shots, again_world_2, PROGRESS_LINE), 0);
    for (unsigned row = 0; row < 5; ++row) {
        const e2e::frame_region mark = {CLEAR_MARKS.x0, 172 + 28 * row, CLEAR_MARKS.x1,
                                        172 + 28 * row + 24};
        EXPECT_GT(green_in(shots, again_world_1, mark), 20) << row;
    }
    EXPECT_EQ(green_in(shots, again_world_2, CLEAR_MARKS), 0);
    e2e::check_frame_golden(shots, again_world_1, HEADING.x0, HEADING.y0, HEADING.x1, HEADING.y1,
                            "story_worlds_world_1_complete");
}

// A floor won in the middle of a world is on the card at once. World 1 with
// its first entry cleared: the cursor's entry (the second, stage 505) won,
// the select saves the progress as it comes up. However the run ends while
// the select shows, the card holds entries 0 and 1 of world 1 and nothing
// else: ended by --frames while the save still checks the card (the run's
// end finishes the save under way), or once "saved" shows; killed outright
// once "saved" shows, so that no save at the run's end can have written it:
// the select's own save did.
constexpr unsigned MID_SELECT_TICK = DEBUG_GOAL_TICK + SELECT_AFTER_GOAL_TICKS;
constexpr unsigned MID_SAVE_CHECKING_TICK = MID_SELECT_TICK + 40;
constexpr unsigned MID_SAVED_TICK = MID_SELECT_TICK + 110;

TEST(StoryWorldsEndToEnd, AFloorWonInTheMiddleOfAWorldIsOnTheCardAtOnce) {
    struct ending {
        const char* name;
        unsigned last_tick;
        bool kill; // SIGKILL once the frame of last_tick is written
    };
    const ending endings[] = {
        {"--frames while the save checks the card", MID_SAVE_CHECKING_TICK, false},
        {"--frames while \"saved\" shows", MID_SAVED_TICK, false},
        {"killed while \"saved\" shows", MID_SAVED_TICK, true},
    };
    const std::string pads = e2e::road::to_the_loaded_story_floor() + debug_goal(DEBUG_GOAL_TICK);
    struct outcome {
        e2e::run_result r;
        std::vector<u8> file;
        bool shot_written = false;
    };
    // Each run on a card of its own, written here: the writer uses the
    // game's records of this process, which the runs' threads must not
    // share.
    test_support::temp_dir dirs[std::size(endings)];
    for (const test_support::temp_dir& d : dirs) {
        std::string why;
        ASSERT_TRUE(e2e::write_story_card(d.path() / "cards", 0, {0}, &why)) << why;
    }
    auto run = [&pads](const ending& e, const std::filesystem::path& dir) {
        outcome o;
        const std::filesystem::path cards = dir / "cards";
        const int frame = int(frame_of(e.last_tick));
        if (!e.kill) {
            o.r = run_on_card(cards, pads, unsigned(frame) + 1, " --dip DEBUG");
        } else {
            const std::filesystem::path shots = dir / "shots";
            std::filesystem::create_directories(shots);
            const std::string script = e2e::write_script(dir.string(), pads);
            char shot[32];
            std::snprintf(shot, sizeof shot, "/frame_%06d.png", frame);
            const std::string out = (dir / "out.txt").string();
            const e2e::run_result k = e2e::run_shell(
                "KOVIR_GS_THREADS=1 " + std::string(KOVIR_BINARY) +
                " --disc " KOVIR_DEMO_DISC
                " --headless --seed 7 --dip DEBUG --trace-modes --trace-card --frames 1000000 "
                "--card " +
                cards.string() + " --input " + script + " --shots " + shots.string() +
                " --shot-frames " + std::to_string(frame) + " >" + out +
                " 2>&1 & pid=$!; i=0; while [ ! -f '" + shots.string() + shot +
                "' ] && [ $i -lt 6000 ]; do sleep 0.05; i=$((i+1)); done; kill -KILL $pid; "
                "wait $pid 2>/dev/null; echo \"exit $?\"");
            o.shot_written = std::filesystem::exists(shots.string() + shot);
            std::ifstream in(out);
            o.r.output = std::string(std::istreambuf_iterator<char>(in), {});
            o.r.exit_code =
                k.output.find("exit " + std::to_string(128 + SIGKILL)) != std::string::npos ? 0
                                                                                            : -1;
            o.r.output += k.output;
        }
        o.file = card_system_file(cards);
        return o;
    };
    std::vector<std::future<outcome>> runs;
    for (size_t i = 0; i < std::size(endings); ++i)
        runs.push_back(std::async(std::launch::async, run, endings[i], dirs[i].path()));
    for (size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(endings[i].name);
        const outcome o = runs[i].get();
        ASSERT_EQ(o.r.exit_code, 0) << o.r.output;
        if (endings[i].kill) {
            // Killed, it wrote none of its trace; its frame came after the
            // save's "saved" (the --frames runs show when that is).
            EXPECT_TRUE(o.shot_written) << o.r.output;
            EXPECT_EQ(story_bits(o.file), std::vector<int>({0, 1}));
            continue;
        }
        const std::vector<mode_change> trace = e2e::trace_of(o.r.output);
        // The floor was won and the select is up again, on no scene.
        const std::vector<unsigned> select = e2e::ticks_of(trace, "SMD_GAME_SCENARIO_MAIN");
        ASSERT_EQ(select.size(), 2u) << o.r.output;
        EXPECT_EQ(select[1], MID_SELECT_TICK) << o.r.output;
        EXPECT_TRUE(e2e::ticks_of(trace, "SMD_AUTHOR_PLAY_STORY_INIT").empty()) << o.r.output;
        EXPECT_EQ(trace.back().sub_mode, "SMD_GAME_SCENARIO_MAIN") << o.r.output;
        const card_steps c = card_steps_in(o.r.output, select[1], endings[i].last_tick + 1);
        EXPECT_FALSE(asks(c)) << o.r.output;
        // Ended by --frames while the save checks the card, it had written
        // nothing yet; once "saved" shows, its files had landed.
        EXPECT_EQ(has_step(c, LANDED_STEP), endings[i].last_tick == MID_SAVED_TICK) << o.r.output;
        EXPECT_EQ(has_step(c, SAVED_STEP), endings[i].last_tick == MID_SAVED_TICK) << o.r.output;
        EXPECT_EQ(story_bits(o.file), std::vector<int>({0, 1}));
    }
}

// A game over keeps what the story won. World 1 with its first entry
// cleared: the second won (debug goal); back at the select A while its save
// checks the card is held, and once A has answered the card's "saved" it
// plays the third entry (stage 461) at once; the stick straight off its edge until the lives are
// gone; B on the continue offer ends the game: the game over, the name entry
// ("ABC" on the letter wheel, on the story board), the game's save. The
// card keeps entries 0 and 1, not the floor lost, and the name on the story
// board; the next start takes the story up at the floor lost, without the
// opening.
constexpr unsigned LOST_PLAY_A_TICK = MID_SELECT_TICK + 40;
constexpr unsigned LOST_SAVED_A_TICK = MID_SELECT_TICK + SAVED_A_DELAY;
constexpr unsigned LOST_PLAY_TICK = LOST_SAVED_A_TICK + 2 + e2e::road::STORY_FLOOR_PLAY_DELAY;
constexpr unsigned LOST_STICK_TICK = LOST_PLAY_TICK + 45;
// Two lives: off at about 120 ticks into each try, the continue offer after
// the second.
constexpr unsigned LOST_STICK_RELEASE_TICK = LOST_PLAY_TICK + 535;
constexpr unsigned CONTINUE_B_TICK = LOST_PLAY_TICK + 665;
// The name entry comes 201 ticks after B: its intro skipped by A twice, then
// A, next letter, A, next letter, A takes "ABC", four turns back to the end
// letter and A.
constexpr unsigned NAME_ENTRY_TICK = CONTINUE_B_TICK + 202;
constexpr struct {
    unsigned after;
    const char* what;
} NAME_KEYS[] = {{180, "cross"}, {187, "cross"}, {257, "cross"}, {277, "l1"},
                 {297, "cross"}, {317, "l1"},    {337, "cross"}, {357, "r1"},
                 {377, "r1"},    {397, "r1"},    {417, "r1"},    {437, "cross"}};
// The scene ends and the game is saved: "saved" about 936 ticks after the
// name entry began.
constexpr unsigned LOST_RUN_END_TICK = NAME_ENTRY_TICK + 960;

// The pause during the next start's floor, the Stage select's A; the world
// select is up about 60 ticks after it (ticks of the input script: the
// game's own stop while the pause menu shows).
constexpr unsigned PAUSE_TICK = LOADED_STORY_PLAY_TICK + 37;
constexpr unsigned STAGE_SELECT_A_TICK = PAUSE_TICK + 200;
constexpr unsigned REPLAY_A_TICK = STAGE_SELECT_A_TICK + 100;
constexpr unsigned REPLAY_PLAY_TICK = REPLAY_A_TICK + e2e::road::STORY_FLOOR_PLAY_DELAY;

TEST(StoryWorldsEndToEnd, AGameOverKeepsWhatTheStoryWon) {
    test_support::temp_dir dir;
    const std::filesystem::path cards = dir.path() / "cards";
    std::string why;
    ASSERT_TRUE(e2e::write_story_card(cards, 0, {0}, &why)) << why;
    std::string pads = e2e::road::to_the_loaded_story_floor() + debug_goal(DEBUG_GOAL_TICK) +
                       e2e::press(LOST_PLAY_A_TICK, 0, "cross") +
                       e2e::press(LOST_SAVED_A_TICK, 0, "cross") + std::to_string(LOST_STICK_TICK) +
                       " 0 lx=-128\n" + std::to_string(LOST_STICK_RELEASE_TICK) + " 0\n" +
                       e2e::press(CONTINUE_B_TICK, 0, "circle");
    for (const auto& k : NAME_KEYS)
        pads += e2e::press(NAME_ENTRY_TICK + k.after, 0, k.what);
    const e2e::run_result r =
        run_on_card(cards, pads, frame_of(LOST_RUN_END_TICK), " --dip DEBUG --trace-records");
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const std::vector<mode_change> trace = e2e::trace_of(r.output);
    std::string line;

    // The floors: entry 1 won, entry 2 lost twice, the name entry's stage.
    const std::vector<unsigned> story = e2e::ticks_of(trace, "SMD_GAME_SCENARIO_INIT");
    ASSERT_FALSE(story.empty()) << r.output;
    EXPECT_EQ(stages_from(r.output, story[0]), std::vector<int>({505, 461, 461, 200})) << r.output;
    EXPECT_EQ(e2e::ticks_of(trace, "SMD_GAME_GOAL_INIT").size(), 1u) << r.output;
    // The held A played the entry as soon as the save ended.
    const std::vector<unsigned> plays = e2e::ticks_of(trace, "SMD_GAME_PLAY_INIT");
    ASSERT_GE(plays.size(), 2u) << r.output;
    EXPECT_EQ(plays[1], LOST_PLAY_TICK) << r.output;
    EXPECT_EQ(e2e::ticks_of(trace, "SMD_GAME_RINGOUT_INIT").size(), 2u) << r.output;
    const std::vector<unsigned> over = e2e::ticks_of(trace, "SMD_GAME_OVER_INIT");
    const std::vector<unsigned> names = e2e::ticks_of(trace, "SMD_GAME_NAMEENTRY_INIT");
    ASSERT_EQ(over.size(), 1u) << r.output;
    ASSERT_EQ(names.size(), 1u) << r.output;
    EXPECT_EQ(names[0], NAME_ENTRY_TICK) << r.output;
    // The name goes on the story board, not on a course's.
    unsigned record_tick = 0, points = 0;
    char name[8] = {};
    for (std::istringstream in(r.output); std::getline(in, line);)
        if (std::sscanf(line.c_str(), "kovir: tick %u record story 0 %7s %u", &record_tick, name,
                        &points) == 3)
            break;
    EXPECT_STREQ(name, "ABC") << r.output;
    EXPECT_GT(points, 10000u) << "the floor won scores more than the goal's 10000";
    EXPECT_EQ(r.output.find(" record board "), std::string::npos) << r.output;
    // The game's own save after the name entry landed, asking nothing.
    const card_steps save = card_steps_in(r.output, names[0], ~0u);
    EXPECT_TRUE(has_step(save, LANDED_STEP)) << r.output;
    EXPECT_TRUE(has_step(save, SAVED_STEP)) << r.output;
    EXPECT_FALSE(asks(save)) << r.output;

    EXPECT_EQ(story_bits(card_system_file(cards)), std::vector<int>({0, 1}));
    // The card's story board, read as the game loads it: the name first, with
    // the points told and the one floor this game won; no course board
    // holds the name.
    ranking_load();
    EXPECT_STREQ(ranking_story_board[0].name, "ABC   ") << "six places, blank-padded";
    EXPECT_EQ(ranking_story_board[0].points, points);
    EXPECT_EQ(ranking_story_board[0].stages, 1u);
    // Its play time, in sixtieths of a second, is the time the floors were
    // played (50 ticks a second): at least the two tries lost, at most all
    // from the first floor's play to the name entry.
    const std::vector<unsigned> outs = e2e::ticks_of(trace, "SMD_GAME_RINGOUT_INIT");
    ASSERT_GE(plays.size(), 3u) << r.output;
    ASSERT_EQ(outs.size(), 2u) << r.output;
    const unsigned lost_ticks = (outs[0] - plays[1]) + (outs[1] - plays[2]);
    EXPECT_GE(ranking_story_board[0].play_time, (lost_ticks - 4) * 6 / 5) << lost_ticks;
    EXPECT_LE(ranking_story_board[0].play_time, (names[0] - plays[0]) * 6 / 5);
    for (s32 b = 0; b < RANKING_BOARDS; ++b)
        for (s32 row = 0; row < RANKING_ROWS; ++row)
            EXPECT_STRNE(ranking_boards[b][row].name, "ABC   ") << b << " " << row;
    ranking_init();

    // The next start: STORY MODE, no opening, A on the select plays the
    // entry the game was lost on. There the pause menu's Stage select (Start,
    // five downs to "Exit game", up, A) leaves the floor for the world
    // select, clearing nothing: the cursor stays on the entry, and A plays
    // the same floor again.
    std::string again_pads =
        e2e::road::to_the_loaded_story_floor() + e2e::press(PAUSE_TICK, 0, "start");
    for (unsigned i = 0; i < 5; ++i)
        again_pads += e2e::press(PAUSE_TICK + 40 + 20 * i, 0, "down");
    again_pads += e2e::press(PAUSE_TICK + 180, 0, "up") +
                  e2e::press(STAGE_SELECT_A_TICK, 0, "cross") +
                  e2e::press(REPLAY_A_TICK, 0, "cross");
    const e2e::run_result again =
        run_on_card(cards, again_pads, frame_of(REPLAY_PLAY_TICK + 4), "");
    ASSERT_EQ(again.exit_code, 0) << again.output;
    const std::vector<mode_change> again_trace = e2e::trace_of(again.output);
    EXPECT_TRUE(e2e::ticks_of(again_trace, "SMD_AUTHOR_PLAY_STORY_INIT").empty()) << again.output;
    const std::vector<unsigned> again_story = e2e::ticks_of(again_trace, "SMD_GAME_SCENARIO_INIT");
    ASSERT_FALSE(again_story.empty()) << again.output;
    EXPECT_EQ(stages_from(again.output, again_story[0]), std::vector<int>({461, 461}))
        << again.output;
    std::vector<std::string> after_play;
    for (const mode_change& c : again_trace)
        if (c.sub_mode == "SMD_GAME_PLAY_MAIN" || !after_play.empty())
            after_play.push_back(c.main_mode + " " + c.sub_mode);
    const std::vector<std::string> back_to_the_select = {
        "MD_GAME SMD_GAME_PLAY_MAIN",     "MD_GAME SMD_GAME_SCENARIO_RETURN",
        "MD_GAME SMD_GAME_SCENARIO_INIT", "MD_GAME SMD_GAME_SCENARIO_MAIN",
        "MD_GAME SMD_GAME_SCENARIO_INIT", "MD_GAME SMD_GAME_READY_INIT",
        "MD_GAME SMD_GAME_READY_MAIN",    "MD_GAME SMD_GAME_PLAY_INIT",
        "MD_GAME SMD_GAME_PLAY_MAIN"};
    EXPECT_EQ(after_play, back_to_the_select) << again.output;
    EXPECT_EQ(story_bits(card_system_file(cards)), std::vector<int>({0, 1}));
}

// World 2 with one entry left: won, the world's scene plays, the second
// chapter's close (AUTHOR_2) with its caption from "dlg/scn2_e.bin". Well
// into the scene the road has printed nothing on standard error: every file
// the scene reads is on the disc.
constexpr unsigned SECOND_SCENE_RUN_END_TICK = DEBUG_GOAL_TICK + 800;

TEST(StoryWorldsEndToEnd, TheSecondWorldsScenePlaysWithItsLinesAndNoComplaint) {
    test_support::temp_dir dir;
    const std::filesystem::path cards = dir.path() / "cards";
    std::string why;
    ASSERT_TRUE(e2e::write_story_card(cards, 1, e2e::LAST_WORLD_FOUR_CLEARED, &why)) << why;
    const std::string pads = e2e::road::to_the_loaded_story_floor() + debug_goal(DEBUG_GOAL_TICK);
    const std::string script = e2e::write_script(dir.path().string(), pads);
    // Standard output (the mode trace) to one file, standard error alone to
    // the pipe.
    const std::string trace = (dir.path() / "trace.txt").string();
    const e2e::run_result err = e2e::run_shell(
        "KOVIR_GS_THREADS=1 exec " + std::string(KOVIR_BINARY) +
        " --disc " KOVIR_DEMO_DISC " --headless --seed 7 --dip DEBUG --trace-modes --card " +
        cards.string() + " --frames " + std::to_string(frame_of(SECOND_SCENE_RUN_END_TICK)) +
        " --input " + script + " 2>&1 >" + trace);
    EXPECT_EQ(err.exit_code, 0);
    EXPECT_EQ(err.output, "");
    std::ifstream in(trace);
    const std::string out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The scene had started and still played when the run ended.
    const std::vector<unsigned> play = e2e::ticks_of(e2e::trace_of(out), "SMD_AUTHOR_PLAY_MAIN");
    ASSERT_EQ(play.size(), 1u) << out;
    EXPECT_LT(play[0] + 300, SECOND_SCENE_RUN_END_TICK) << out;
    EXPECT_NE(
        out.find("mode MD_AUTHOR sub-mode SMD_AUTHOR_PLAY_MAIN\n", out.rfind("kovir: frames")),
        std::string::npos)
        << out;
}

// World 3 with one entry left: won, the world's scene plays (AUTHOR_3),
// the whale walking in under its caption with nothing said on standard
// error. Its joint dust keeps the whale's own four emitters, not a
// character's eight, and they go with it: about its place, moving as it
// moves. No puff settles (a cut scene plays over stage 0, whose background
// has no ground for dust); the picture shows the whale itself, further in
// later on.
constexpr unsigned WHALE_FX_TICK = DEBUG_GOAL_TICK + 225; // its records' first tick
constexpr unsigned WHALE_SCENE_TICKS = 200;

struct whale_tick {
    std::vector<std::array<double, 3>> dust;
    std::vector<std::array<double, 3>> whale; // the character on the whale's line
};

std::map<unsigned, whale_tick> whale_ticks(const std::string& out) {
    std::map<unsigned, whale_tick> ticks;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        unsigned t = 0;
        int n = 0;
        double p[3];
        if (std::sscanf(line.c_str(), "kovir: tick %u scene-point type %d at %lf %lf %lf", &t, &n,
                        &p[0], &p[1], &p[2]) == 5 &&
            n == 15)
            ticks[t].dust.push_back({p[0], p[1], p[2]});
        else if (std::sscanf(line.c_str(), "kovir: tick %u scene-character slot %d at %lf %lf %lf",
                             &t, &n, &p[0], &p[1], &p[2]) == 5 &&
                 std::fabs(p[2] - SCENE_DEMO_WHALE_Z) < 1e-3)
            ticks[t].whale.push_back({p[0], p[1], p[2]});
    }
    return ticks;
}

TEST(StoryWorldsEndToEnd, TheThirdWorldsSceneBringsTheWhaleWithItsJointDust) {
    test_support::temp_dir dir;
    const std::filesystem::path cards = dir.path() / "cards";
    std::string why;
    ASSERT_TRUE(e2e::write_story_card(cards, 2, e2e::LAST_WORLD_FOUR_CLEARED, &why)) << why;
    const std::string pads = e2e::road::to_the_loaded_story_floor() + debug_goal(DEBUG_GOAL_TICK);
    const std::string script = e2e::write_script(dir.path().string(), pads);
    const std::string shots = (dir.path() / "shots").string();
    std::filesystem::create_directories(shots);
    const int early = int(frame_of(WHALE_FX_TICK + 40)), late = int(frame_of(WHALE_FX_TICK + 160));
    const std::string trace = (dir.path() / "trace.txt").string();
    const e2e::run_result err = e2e::run_shell(
        "KOVIR_GS_THREADS=1 exec " + std::string(KOVIR_BINARY) +
        " --disc " KOVIR_DEMO_DISC " --headless --seed 7 --dip DEBUG --trace-scene-points --card " +
        cards.string() + " --frames " + std::to_string(late + 2) + " --input " + script +
        " --shots " + shots + " --shot-frames " + std::to_string(early) + "," +
        std::to_string(late) + " 2>&1 >" + trace);
    EXPECT_EQ(err.exit_code, 0);
    EXPECT_EQ(err.output, "");
    std::ifstream in(trace);
    const std::string out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    const std::map<unsigned, whale_tick> ticks = whale_ticks(out);
    ASSERT_FALSE(ticks.empty()) << out;
    ASSERT_EQ(ticks.begin()->first, WHALE_FX_TICK) << out;
    unsigned dusty = 0;
    for (const auto& [t, w] : ticks) {
        if (w.dust.empty()) continue;
        SCOPED_TRACE(t);
        ++dusty;
        ASSERT_EQ(w.dust.size(), 4u);
        // The first tick traces the records before the scene has placed
        // its characters.
        if (t < WHALE_FX_TICK + 2) continue;
        ASSERT_EQ(w.whale.size(), 1u);
        for (const auto& p : w.dust) {
            EXPECT_LT(std::fabs(p[0] - w.whale[0][0]), 1.5);
            EXPECT_LT(std::fabs(p[2] - w.whale[0][2]), 1.5);
            EXPECT_GT(p[1], 0.0) << "the joints stand above the whale's feet";
        }
    }
    EXPECT_GE(dusty, 160u) << "the emitters live while the whale walks";
    EXPECT_LE(dusty, WHALE_SCENE_TICKS + 1);
    // Forty ticks on, every emitter has gone the way the whale went.
    const whale_tick& a = ticks.at(WHALE_FX_TICK + 60);
    const whale_tick& b = ticks.at(WHALE_FX_TICK + 100);
    const double walked = b.whale[0][0] - a.whale[0][0];
    EXPECT_GT(walked, 0.2);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(b.dust[i][0] - a.dust[i][0], walked, 0.1) << i;

    // The whale's blue, which neither the sky nor the first character has,
    // stands in both frames, further right in the later one.
    const auto whale_blue = [](u8 r, u8 g, u8 bl) { return bl > 220 && r < 130 && g < 180; };
    const e2e::frame_region was = e2e::ink_box(shots, early, 0, 40, 640, 440, whale_blue);
    const e2e::frame_region now = e2e::ink_box(shots, late, 0, 40, 640, 440, whale_blue);
    EXPECT_GE(e2e::count_pixels(shots, early, 0, 40, 640, 440, whale_blue), 400);
    EXPECT_GE(e2e::count_pixels(shots, late, 0, 40, 640, 440, whale_blue), 400);
    EXPECT_GT(now.x0, was.x1) << "the whale walks in";
}

// The sixth world opens on the soccer ground (stage 101): spectators stand
// either side of the way ahead, guest apes in the front rows and far
// figures behind them, in brown where the world's backdrop and the floor
// have none.
TEST(StoryWorldsEndToEnd, TheSixthWorldsFirstFloorHasSpectatorsInItsStands) {
    test_support::temp_dir dir;
    const std::filesystem::path cards = dir.path() / "cards";
    std::string why;
    ASSERT_TRUE(e2e::write_story_card(cards, 5, {}, &why)) << why;
    const std::filesystem::path shots = dir.path() / "shots";
    std::filesystem::create_directories(shots);
    const int frame = int(frame_of(LOADED_STORY_PLAY_TICK + 60));
    const e2e::run_result r =
        run_on_card(cards, e2e::road::to_the_loaded_story_floor(), unsigned(frame + 2),
                    " --shots " + shots.string() + " --shot-frames " + std::to_string(frame));
    ASSERT_EQ(r.exit_code, 0) << r.output;
    EXPECT_NE(r.output.find("background type 27 stage 101 sky 0\n"), std::string::npos) << r.output;
    const auto ape_brown = [](u8 red, u8 green, u8 blue) {
        return red > 70 && green > 30 && red > green + 20 && green > blue + 5 && blue < 80;
    };
    // Left and right of the way, under the heads-up display's top row.
    for (const e2e::frame_region stand : {e2e::frame_region{0, 130, 200, 240},
                                          e2e::frame_region{440, 130, 640, 240}}) {
        SCOPED_TRACE(stand.x0);
        EXPECT_GE(e2e::count_pixels(shots.string(), frame, stand.x0, stand.y0, stand.x1, stand.y1,
                                    ape_brown),
                  600);
    }
}

} // namespace
} // namespace story_worlds_e2e
