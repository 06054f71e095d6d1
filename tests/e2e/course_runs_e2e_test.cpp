// The normal game's runs and practice's floors, chosen from the menus as a
// player does: Left and Right on NORMAL GAME choose the run, whose script's
// first floor the game then loads (its stage id in --trace-background);
// PRACTICE opens the stage select, which plays a floor a player has reached
// and refuses one never reached (the cancel sound, no game), and shows the
// picture of the floor under its cursor.
#include "e2e/e2e_road.h"
#include "e2e/e2e_run.h"
#include "e2e/e2e_story_card.h"
#include "support/test_support.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace {

using e2e::road::after_demo;
using e2e::road::frame_after_demo;
using e2e::road::SELECT_DOWN_TICK;

// The stage id of the last background started (the floor's, once a floor
// has begun).
int last_background_stage(const std::string& output) {
    const std::string key = " background type ";
    const size_t at = output.rfind(key);
    if (at == std::string::npos) return -1;
    const size_t stage = output.find(" stage ", at);
    return stage == std::string::npos ? -1 : std::stoi(output.substr(stage + 7));
}

// The tick of the first line holding `what` after `from`; 0 when none.
unsigned tick_of_line(const std::string& output, const std::string& what, size_t from = 0) {
    const size_t at = output.find(what, from);
    if (at == std::string::npos) return 0;
    const size_t line = output.rfind("kovir: tick ", at);
    return line == std::string::npos ? 0 : unsigned(std::stoul(output.substr(line + 12)));
}

// The menus' lit yellow and the refusal note's orange, as the letters
// come out shaded.
bool yellowish(u8 r, u8 g, u8 b) {
    return r > 150 && g > 150 && b < 100;
}
bool note_orange(u8 r, u8 g, u8 b) {
    return r > 150 && g + 50 < r && g > 40 && b < g;
}

// Left or Right `steps` times on the games screen's first row (NORMAL
// GAME), then Start.
std::string run_chosen(int steps) {
    std::string s = e2e::road::to_the_selection_menu();
    const char* way = steps < 0 ? "left" : "right";
    unsigned t = SELECT_DOWN_TICK;
    for (int i = 0; i < (steps < 0 ? -steps : steps); ++i, t += 4)
        s += e2e::press(t, 0, way);
    return s + e2e::press(t, 0, "start");
}

TEST(CourseRunsEndToEnd, EachRunChosenOnTheMenuStartsAtItsScriptsFirstFloor) {
    struct run_case {
        const char* name;
        int steps;        // Right (+) or Left (-) on NORMAL GAME
        const char* dips; // the debug switches that open every run
        int stage;        // the script's first floor
    };
    // Every run reached (DEBUG with PLAY_STG_ALL): the order Right walks.
    const char* all = " --dip DEBUG,PLAY_STG_ALL";
    const run_case cases[] = {
        {"Beginner", 0, "", 201},
        {"Advanced", 1, "", 815},
        {"Expert, Left from Beginner past the runs not reached", -1, "", 845},
        {"Beginner extra", 3, all, 901},
        {"Expert extra", 5, all, 311},
        {"Master", 6, all, 725},
    };
    for (const run_case& c : cases) {
        SCOPED_TRACE(c.name);
        test_support::temp_dir shots;
        const unsigned start = SELECT_DOWN_TICK + 4 * unsigned(c.steps < 0 ? -c.steps : c.steps);
        const int frames = int(e2e::road::frame_of(start + 40));
        const e2e::traced_run r = e2e::play(run_chosen(c.steps), frames, {frames - 1}, shots,
                                            std::string(" --trace-background") + c.dips);
        ASSERT_EQ(r.result.exit_code, 0) << r.result.output;
        const unsigned ready = tick_of_line(r.result.output, "sub-mode SMD_GAME_READY_INIT");
        ASSERT_GT(ready, start) << r.result.output;
        EXPECT_LE(ready, start + 2);
        EXPECT_EQ(last_background_stage(r.result.output), c.stage) << r.result.output;
    }
}

// The course line under the menu's rows names the run as Right moves it on.
TEST(CourseRunsEndToEnd, TheMenuNamesTheRunAndRightMovesItOn) {
    test_support::temp_dir shots;
    const int before = int(e2e::road::frame_of(SELECT_DOWN_TICK - 2));
    const int after = int(e2e::road::frame_of(SELECT_DOWN_TICK + 6));
    std::string pads =
        e2e::road::to_the_selection_menu() + e2e::press(SELECT_DOWN_TICK, 0, "right");
    const e2e::traced_run r = e2e::play(pads, after + 1, {before, after}, shots);
    ASSERT_EQ(r.result.exit_code, 0) << r.result.output;
    // The line (yellow letters at y 355-373) is there on both frames and
    // changed between them; the rows above it did not.
    const e2e::frame_region line{150, 354, 490, 376};
    const e2e::frame_region rows{150, 160, 490, 350};
    EXPECT_GT(e2e::count_pixels(r.shots, before, 150, 354, 490, 376, yellowish), 40);
    EXPECT_GT(e2e::count_pixels(r.shots, after, 150, 354, 490, 376, yellowish), 40);
    EXPECT_GT(e2e::changed_pixels(r.shots, before, after, line), 40);
    EXPECT_EQ(e2e::changed_pixels(r.shots, before, after, rows), 0);
}

// PRACTICE, then on the stage select: down to floor 2 (never reached on
// an empty slot) and A, refused; up to floor 1 and A, played. With every
// floor reached (the debug switches), down four times plays floor 5.
TEST(CourseRunsEndToEnd, PracticePlaysAReachedFloorAndRefusesALockedOne) {
    const unsigned practice = SELECT_DOWN_TICK + 8;
    const unsigned select = practice + e2e::road::STAGE_SELECT_TICKS;
    std::string menu =
        e2e::road::to_the_selection_menu() + e2e::press(SELECT_DOWN_TICK, 0, "down") +
        e2e::press(SELECT_DOWN_TICK + 4, 0, "down") + e2e::press(practice, 0, "start");
    {
        SCOPED_TRACE("a fresh slot");
        const std::string pads =
            menu + e2e::press(select, 0, "down") + e2e::press(select + 6, 0, "cross") +
            e2e::press(select + 30, 0, "up") + e2e::press(select + 36, 0, "cross");
        test_support::temp_dir shots;
        const int refused = int(e2e::road::frame_of(select + 12));
        const e2e::traced_run r = e2e::play(pads, int(e2e::road::frame_of(select + 60)), {refused},
                                            shots, " --trace-background --trace-sounds");
        ASSERT_EQ(r.result.exit_code, 0) << r.result.output;
        const std::string& out = r.result.output;
        const size_t in_select = out.find("sub-mode SMD_SEL_STAGE_MAIN");
        ASSERT_NE(in_select, std::string::npos) << out;
        // The refusal: the cancel sound at the A on floor 2, no game yet.
        EXPECT_EQ(tick_of_line(out, " sound 112 ", in_select), select + 6) << out;
        EXPECT_EQ(tick_of_line(out, "sub-mode SMD_GAME_READY_INIT"), select + 37) << out;
        EXPECT_EQ(tick_of_line(out, " sound 110 ", in_select), select + 36) << out;
        EXPECT_EQ(last_background_stage(out), 201);
        // The refusal's note (orange letters) stands at the panel's foot.
        EXPECT_GT(e2e::count_pixels(r.shots, refused, 120, 384, 520, 404, note_orange), 30);
    }
    {
        SCOPED_TRACE("every floor reached");
        std::string pads = menu;
        for (unsigned i = 0; i < 4; ++i)
            pads += e2e::press(select + 6 * i, 0, "down");
        pads += e2e::press(select + 30, 0, "cross");
        test_support::temp_dir shots;
        const int frames = int(e2e::road::frame_of(select + 50));
        const e2e::traced_run r = e2e::play(pads, frames, {frames - 1}, shots,
                                            " --trace-background --dip DEBUG,PLAY_STG_ALL");
        ASSERT_EQ(r.result.exit_code, 0) << r.result.output;
        EXPECT_EQ(tick_of_line(r.result.output, "sub-mode SMD_GAME_READY_INIT"), select + 31);
        // Floor 5 of the Beginner course.
        EXPECT_EQ(last_background_stage(r.result.output), 203) << r.result.output;
    }
}

// The floor picture's plate blue (the picture's own colours, unmodulated),
// which neither the panel nor its letters have.
bool floor_picture_blue(u8 r, u8 g, u8 b) {
    return r < 130 && g > 130 && b > 180;
}

// On the stage select with every floor reached: the first floor's picture
// beside the list, then two floors down the third's, changed by the frame
// after each press (no wait on the disc); on a fresh slot floor 2 is locked
// and its place shows no picture.
TEST(CourseRunsEndToEnd, TheStageSelectShowsTheCursorFloorsPicture) {
    const unsigned practice = SELECT_DOWN_TICK + 8;
    const unsigned select = practice + e2e::road::STAGE_SELECT_TICKS;
    const std::string menu =
        e2e::road::to_the_selection_menu() + e2e::press(SELECT_DOWN_TICK, 0, "down") +
        e2e::press(SELECT_DOWN_TICK + 4, 0, "down") + e2e::press(practice, 0, "start");
    const unsigned down = select + 20;
    const std::string pads = menu + e2e::press(down, 0, "down") + e2e::press(down + 10, 0, "down");
    const int first = int(e2e::road::frame_of(down - 2));
    const int second = int(e2e::road::frame_of(down + 3));
    const int third = int(e2e::road::frame_of(down + 13));
    const int frames = third + 2;
    // The picture with its frame, right of the list.
    const e2e::frame_region picture{466, 158, 574, 294};
    {
        SCOPED_TRACE("every floor reached");
        test_support::temp_dir shots;
        const e2e::traced_run r =
            e2e::play(pads, frames, {first, second, third}, shots, " --dip DEBUG,PLAY_STG_ALL");
        ASSERT_EQ(r.result.exit_code, 0) << r.result.output;
        for (int f : {first, second, third})
            EXPECT_GT(e2e::count_pixels(r.shots, f, 466, 158, 574, 294, floor_picture_blue), 60)
                << f;
        EXPECT_GT(e2e::changed_pixels(r.shots, first, second, picture), 60);
        EXPECT_GT(e2e::changed_pixels(r.shots, second, third, picture), 60);
        // Nothing of it left of its frame: the list's names keep their place.
        EXPECT_EQ(e2e::count_pixels(r.shots, third, 80, 158, 462, 360, floor_picture_blue), 0);
    }
    {
        SCOPED_TRACE("a fresh slot");
        test_support::temp_dir shots;
        const e2e::traced_run r = e2e::play(pads, frames, {first, second}, shots);
        ASSERT_EQ(r.result.exit_code, 0) << r.result.output;
        EXPECT_GT(e2e::count_pixels(r.shots, first, 466, 158, 574, 294, floor_picture_blue), 60);
        EXPECT_EQ(e2e::count_pixels(r.shots, second, 466, 158, 574, 294, floor_picture_blue), 0);
    }
}

} // namespace

// B on the stage select goes back to the menu, whose cursor stands on
// PRACTICE; practice's pause menu's Stage select comes back to the stage
// select.
TEST(CourseRunsEndToEnd, TheStageSelectIsLeftWithBAndComesBackFromPracticesStageSelect) {
    const unsigned practice = SELECT_DOWN_TICK + 8;
    const unsigned select = practice + e2e::road::STAGE_SELECT_TICKS;
    const unsigned again = select + 20, floor = again + e2e::road::STAGE_SELECT_TICKS;
    const unsigned pause = floor + 151 + 40, stage_select = pause + 180;
    std::string pads =
        e2e::road::to_the_selection_menu() + e2e::press(SELECT_DOWN_TICK, 0, "down") +
        e2e::press(SELECT_DOWN_TICK + 4, 0, "down") + e2e::press(practice, 0, "start") +
        e2e::press(select, 0, "circle") + e2e::press(again, 0, "start") +
        e2e::press(floor, 0, "start") + e2e::press(pause, 0, "start");
    for (unsigned i = 0; i < 4; ++i)
        pads += e2e::press(pause + 100 + 20 * i, 0, "down");
    pads += e2e::press(stage_select, 0, "cross");
    test_support::temp_dir shots;
    const int frames = int(e2e::road::frame_of(stage_select + 100));
    const e2e::traced_run r = e2e::play(pads, frames, {frames - 1}, shots);
    ASSERT_EQ(r.result.exit_code, 0) << r.result.output;
    std::vector<std::string> sel;
    for (const e2e::mode_change& c : r.trace)
        if (c.sub_mode == "SMD_SEL_STAGE_INIT" || c.sub_mode == "SMD_SEL_NGC_REINIT" ||
            c.sub_mode == "SMD_GAME_READY_INIT")
            sel.push_back(c.sub_mode);
    const std::vector<std::string> expected = {"SMD_SEL_STAGE_INIT", "SMD_SEL_NGC_REINIT",
                                               "SMD_SEL_STAGE_INIT", "SMD_GAME_READY_INIT",
                                               "SMD_SEL_NGC_REINIT", "SMD_SEL_STAGE_INIT"};
    EXPECT_EQ(sel, expected) << r.result.output;
    EXPECT_EQ(r.trace.back().sub_mode, "SMD_SEL_STAGE_MAIN");
}

namespace {

namespace fs = std::filesystem;

// The Ultimate course on a fresh card with every run open (the debug
// switches): Left on NORMAL GAME chooses it, the card holds no run yet, so
// it starts at the Beginner course's first floor. The debug goal of ten
// floors (held from the first floor's play) clears the Beginner section in
// four goals; the run's record is saved (A on "saved") and the Beginner
// extra section follows. A second start on the same card loads the record
// (YES on the card's question) and goes on at that section, whose save then
// writes over the run's own record without a question. Every floor played
// opens with its title (the Beginner section's four, the resumed section's
// two), and the resumed Beginner extra section is announced before its
// first floor.
constexpr int EXTRA_ANNOUNCED_TICKS = 320;
constexpr unsigned ULTIMATE_LEFT_TICK = after_demo(410);
constexpr unsigned ULTIMATE_START_TICK = after_demo(420);
constexpr unsigned GOALS_HELD_FROM = after_demo(650) + e2e::road::TITLE;
constexpr unsigned GOALS_HELD_TO = after_demo(1660) + 4 * e2e::road::TITLE;
constexpr unsigned ULTIMATE_SAVED_A_TICK = after_demo(1860) + 4 * e2e::road::TITLE;
constexpr unsigned ULTIMATE_LOAD_YES_TICK = after_demo(560);
constexpr unsigned ULTIMATE_LOAD_A_TICK = after_demo(572);
constexpr unsigned RESUMED_GOALS_FROM =
    after_demo(700) + EXTRA_ANNOUNCED_TICKS + e2e::road::TITLE;
constexpr unsigned RESUMED_GOALS_TO =
    after_demo(1100) + EXTRA_ANNOUNCED_TICKS + 2 * e2e::road::TITLE;
constexpr unsigned RESUMED_SAVED_A_TICK =
    after_demo(1320) + EXTRA_ANNOUNCED_TICKS + 2 * e2e::road::TITLE;

e2e::run_result ultimate_run(const fs::path& cards, const std::string& pads, unsigned last_tick) {
    test_support::temp_dir dir;
    const std::string script = e2e::write_script(dir.path().string(), pads);
    return e2e::run_kovir("--disc " KOVIR_DEMO_DISC " --headless --seed 7 --card " +
                          cards.string() +
                          " --dip DEBUG,PLAY_STG_ALL --trace-modes --trace-card --trace-background"
                          " --frames " +
                          std::to_string(e2e::road::frame_of(last_tick)) + " --input " + script);
}

// A fresh Ultimate run chosen from the selection menu, its first section
// (the Beginner course) ended by held debug goals, A on "saved".
e2e::run_result first_ultimate_section(const fs::path& cards) {
    std::string pads = e2e::road::to_the_selection_menu_saving() +
                       e2e::press(ULTIMATE_LEFT_TICK, 0, "left") +
                       e2e::press(ULTIMATE_START_TICK, 0, "start");
    pads += std::to_string(GOALS_HELD_FROM) + " 0 square triangle left\n" +
            std::to_string(GOALS_HELD_TO) + " 0\n" + e2e::press(ULTIMATE_SAVED_A_TICK, 0, "cross");
    return ultimate_run(cards, pads, ULTIMATE_SAVED_A_TICK + 60);
}

std::vector<u32> card_words(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<u8> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<u32> words;
    // The record's 13 words after the file's 100-byte header.
    for (size_t at = 100; at + 4 <= bytes.size() && words.size() < 13; at += 4)
        words.push_back(u32(bytes[at]) | u32(bytes[at + 1]) << 8 | u32(bytes[at + 2]) << 16 |
                        u32(bytes[at + 3]) << 24);
    return words;
}

// The CRC of the file the first card job ending after `from` wrote or read.
std::string card_crc_after(const std::string& output, size_t from) {
    const std::string key = " has-result 1 crc ";
    const size_t at = output.find(key, from);
    if (at == std::string::npos) return "";
    return output.substr(at + key.size(), output.find('\n', at) - at - key.size());
}

TEST(CourseRunsEndToEnd, TheUltimateRunIsSavedBetweenSectionsAndGoesOnFromTheCard) {
    test_support::temp_dir root;
    const fs::path cards = root.path() / "cards";
    const fs::path data = cards / "card0" / "KOVIR-000000ULTIMATE" / "KOVIR-000000ULTIMATE";

    const e2e::run_result first = first_ultimate_section(cards);
    ASSERT_EQ(first.exit_code, 0) << first.output;
    const std::string& out = first.output;
    // No run on the card yet: the Beginner course's first floor.
    const size_t load = out.find("sub-mode SMD_GAME_LOAD_ULTIMATE_MAIN");
    ASSERT_NE(load, std::string::npos) << out;
    EXPECT_NE(out.find(" card end result -4 ", load), std::string::npos);
    EXPECT_NE(out.find(" stage 201 ", load), std::string::npos);
    // The section's last goal, then the save, then the next section.
    const size_t save = out.find("sub-mode SMD_GAME_SAVE_ULTIMATE_MAIN");
    ASSERT_NE(save, std::string::npos) << out;
    EXPECT_EQ(e2e::ticks_of(e2e::trace_of(out.substr(0, save)), "SMD_GAME_GOAL_INIT").size(), 4u);
    const std::string saved_crc = card_crc_after(out, save);
    EXPECT_FALSE(saved_crc.empty()) << out;
    EXPECT_GT(out.find(" stage 901 ", save), save);
    // The record: the Beginner extra section next, the floors, the lives.
    const std::vector<u32> words = card_words(data);
    ASSERT_EQ(words.size(), 13u);
    EXPECT_EQ(words[0], 1u);                      // the section reached
    EXPECT_GT(words[1], 0u);                      // points
    EXPECT_EQ(words[3], 41u);                     // floors: the last floor number past the end
    EXPECT_EQ(words[4], 0u);                      // continues
    EXPECT_EQ(words[7], 4u);                      // the longest run of floors cleared
    EXPECT_EQ(words[12], e2e::road::START_LIVES); // lives: the extra apes

    // Again on the same card: YES loads the run, which goes on at its section.
    std::string again = "0 0\n" + e2e::road::past_the_title() +
                        e2e::press(ULTIMATE_LEFT_TICK - 40, 0, "left") +
                        e2e::press(ULTIMATE_START_TICK - 40, 0, "start") +
                        e2e::press(ULTIMATE_LOAD_YES_TICK, 0, "left") +
                        e2e::press(ULTIMATE_LOAD_A_TICK, 0, "cross");
    // The loaded section cleared (the debug goals), then A on "saved".
    again += std::to_string(RESUMED_GOALS_FROM) + " 0 square triangle left\n" +
             std::to_string(RESUMED_GOALS_TO) + " 0\n" + e2e::press(RESUMED_SAVED_A_TICK, 0, "cross");
    const e2e::run_result second = ultimate_run(cards, again, RESUMED_SAVED_A_TICK + 40);
    ASSERT_EQ(second.exit_code, 0) << second.output;
    const size_t load2 = second.output.find("sub-mode SMD_GAME_LOAD_ULTIMATE_MAIN");
    ASSERT_NE(load2, std::string::npos) << second.output;
    EXPECT_EQ(card_crc_after(second.output, load2), saved_crc) << second.output;
    const size_t ready = second.output.find("sub-mode SMD_GAME_READY_INIT", load2);
    ASSERT_NE(ready, std::string::npos) << second.output;
    EXPECT_NE(second.output.rfind(" stage 901 ", ready), std::string::npos);
    EXPECT_EQ(second.output.find(" stage 201 ", load2), std::string::npos);
    // The resumed run's save over its own record asks nothing (no overwrite
    // question, step 2 or 6) and lands: the Advanced section next.
    const size_t save2 = second.output.find("sub-mode SMD_GAME_SAVE_ULTIMATE_MAIN", ready);
    ASSERT_NE(save2, std::string::npos) << second.output;
    EXPECT_EQ(second.output.find(" card phase 0 step 2 ", save2), std::string::npos);
    EXPECT_EQ(second.output.find(" card phase 0 step 6 ", save2), std::string::npos);
    EXPECT_FALSE(card_crc_after(second.output, save2).empty()) << second.output;
    EXPECT_NE(second.output.find(" stage 815 ", save2), std::string::npos) << second.output;
    EXPECT_EQ(card_words(data).at(0), 2u);
}


// A card holding an Ultimate run the player declines to go on with (NO on
// the card's question, YES on starting afresh): the new run's record is not
// the card's, so its first section's end asks on the game's own window ("Do
// you wish to save Ultimate Data?", the question in orange, NO dim beside
// the lit YES) before anything is written. NO leaves the card's record as
// it was and the next section follows.
TEST(CourseRunsEndToEnd, ADeclinedUltimateRecordIsAskedAboutOnTheSaveWindowAndNoKeepsIt) {
    test_support::temp_dir root;
    const fs::path cards = root.path() / "cards";
    const fs::path data = cards / "card0" / "KOVIR-000000ULTIMATE" / "KOVIR-000000ULTIMATE";
    const e2e::run_result first = first_ultimate_section(cards);
    ASSERT_EQ(first.exit_code, 0) << first.output;
    const std::vector<u32> saved = card_words(data);
    ASSERT_EQ(saved.size(), 13u) << first.output;

    // The new run's four floors each open with their title.
    constexpr int T = e2e::road::TITLE;
    constexpr unsigned DECLINE_TICK = after_demo(572), AFRESH_LEFT_TICK = 790,
                       AFRESH_A_TICK = 800, GOALS_FROM = 930 + T, GOALS_TO = 1950 + 4 * T,
                       WINDOW_TICK = 2060 + 4 * T, NO_TICK = 2080 + 4 * T,
                       ANSWER_TICK = 2090 + 4 * T;
    std::string again = "0 0\n" + e2e::road::past_the_title() +
                        e2e::press(ULTIMATE_LEFT_TICK - 40, 0, "left") +
                        e2e::press(ULTIMATE_START_TICK - 40, 0, "start") +
                        e2e::press(DECLINE_TICK, 0, "cross") +
                        e2e::press(AFRESH_LEFT_TICK, 0, "left") +
                        e2e::press(AFRESH_A_TICK, 0, "cross");
    again += std::to_string(GOALS_FROM) + " 0 square triangle left\n" + std::to_string(GOALS_TO) +
             " 0\n" + e2e::press(NO_TICK, 0, "right") + e2e::press(ANSWER_TICK, 0, "cross");
    test_support::temp_dir dir, shots;
    const int window_frame = int(e2e::road::frame_of(WINDOW_TICK));
    const std::string script = e2e::write_script(dir.path().string(), again);
    const e2e::run_result second = e2e::run_kovir(
        "--disc " KOVIR_DEMO_DISC " --headless --seed 7 --card " + cards.string() +
        " --dip DEBUG,PLAY_STG_ALL --trace-modes --trace-card --trace-background --frames " +
        std::to_string(e2e::road::frame_of(ANSWER_TICK + 200)) + " --input " + script +
        " --shots " + shots.path().string() + " --shot-frames " + std::to_string(window_frame));
    ASSERT_EQ(second.exit_code, 0) << second.output;
    const std::string& out = second.output;
    // Started afresh at the Beginner course; its end asks, and the answer
    // NO writes nothing: no card job between the question and the next
    // section's first floor.
    const size_t ask = out.find("sub-mode SMD_GAME_SAVE_ULTIMATE_MAIN");
    ASSERT_NE(ask, std::string::npos) << out;
    EXPECT_NE(out.rfind(" stage 201 ", ask), std::string::npos) << out;
    const size_t next = out.find("sub-mode SMD_GAME_READY_INIT", ask);
    ASSERT_NE(next, std::string::npos) << out;
    EXPECT_EQ(out.substr(ask, next - ask).find(" card "), std::string::npos) << out;
    EXPECT_NE(out.find(" stage 901 ", ask), std::string::npos) << out;
    EXPECT_EQ(card_words(data), saved);
    const std::string dir_shots = shots.path().string();
    const int question = e2e::count_pixels(dir_shots, window_frame, 140, 195, 500, 250,
                                           [](int R, int G, int B) {
                                               return R > 90 && G >= R * 55 / 100 &&
                                                      G <= R * 80 / 100 && B < 40;
                                           });
    const int no = e2e::count_pixels(dir_shots, window_frame, 355, 252, 415, 278,
                                     [](int R, int G, int B) {
                                         return R > 60 && std::abs(R - G) < 10 && B < 20;
                                     });
    EXPECT_GT(question, 150);
    EXPECT_GT(no, 20);
}

// The hundredth banana gives a life: on the card of a player who has cleared
// the three courses, an Ultimate run saved with 99 bananas, loaded (YES on the card's question), and the stick held forward
// from before its first floor's play, so that the ball rolls along the first
// plate over the banana on its line. The same road on a card saved with 50
// bananas takes the same banana without a life. Only the first hears the
// 1UP's sound, sees the "1UP" notice stand in the middle of the screen, and
// sees another lives' digit beside the face (3 where the other shows 2).
int pixels_apart(const std::string& a, const std::string& b, int frame, e2e::frame_region r) {
    unsigned wa = 0, ha = 0, wb = 0, hb = 0;
    const std::vector<u8> pa = e2e::frame_rgba(a, frame, &wa, &ha);
    const std::vector<u8> pb = e2e::frame_rgba(b, frame, &wb, &hb);
    if (pa.empty() || wa != wb || ha != hb) {
        ADD_FAILURE() << "frame " << frame << " missing or of another size";
        return 0;
    }
    int n = 0;
    for (unsigned y = r.y0; y < r.y1 && y < ha; ++y)
        for (unsigned x = r.x0; x < r.x1 && x < wa; ++x) {
            const size_t at = 4 * (size_t(y) * wa + x);
            int d = 0;
            for (int c = 0; c < 3; ++c)
                d += std::abs(int(pa[at + c]) - int(pb[at + c]));
            if (d > 60) ++n;
        }
    return n;
}

TEST(CourseRunsEndToEnd, TheHundredthBananaOfALoadedUltimateRunGivesALifeWithTheOneUpNotice) {
    constexpr int SOUND_ONE_UP = 82;
    // The resumed section is announced, its first floor's title stands, then
    // play; the banana lies some two seconds down the plate, and the notice,
    // after its wait and its flight in from the right, stands from 160 ticks
    // after play to 250.
    constexpr unsigned STICK_FROM = after_demo(700);
    constexpr unsigned PLAY = after_demo(745) + EXTRA_ANNOUNCED_TICKS + e2e::road::TITLE;
    constexpr unsigned NOTICE_STANDS = PLAY + 200;
    const std::string pads =
        "0 0\n" + e2e::road::past_the_title() + e2e::press(ULTIMATE_LEFT_TICK - 40, 0, "left") +
        e2e::press(ULTIMATE_START_TICK - 40, 0, "start") +
        e2e::press(ULTIMATE_LOAD_YES_TICK, 0, "left") +
        e2e::press(ULTIMATE_LOAD_A_TICK, 0, "cross") + std::to_string(STICK_FROM) + " 0 ly=-128\n";
    const int shot = int(e2e::road::frame_of(NOTICE_STANDS));
    struct run {
        test_support::temp_dir root, dir, shots;
        e2e::run_result result;
    } runs[2];
    const int bananas[2] = {99, 50};
    for (int i = 0; i < 2; ++i) {
        const fs::path cards = runs[i].root.path() / "cards";
        std::string why;
        ASSERT_TRUE(e2e::write_ultimate_card(cards, bananas[i], &why)) << why;
        const std::string script = e2e::write_script(runs[i].dir.path().string(), pads);
        runs[i].result = e2e::run_kovir(
            "--disc " KOVIR_DEMO_DISC " --headless --seed 7 --card " + cards.string() +
            " --trace-modes --trace-sounds --frames " +
            std::to_string(shot + 10) + " --input " + script + " --shots " +
            runs[i].shots.path().string() + " --shot-frames " + std::to_string(shot));
        ASSERT_EQ(runs[i].result.exit_code, 0) << runs[i].result.output;
    }
    const std::string& out = runs[0].result.output;
    // The same floor, played as far: a banana taken in both.
    for (const run& r : runs) {
        EXPECT_NE(r.result.output.find("sub-mode SMD_GAME_PLAY_MAIN"), std::string::npos)
            << r.result.output;
        const std::vector<int> heard =
            e2e::sounds_between(r.result.output, PLAY - 60, NOTICE_STANDS);
        EXPECT_NE(std::find(heard.begin(), heard.end(), 3), heard.end()) << r.result.output;
    }
    const std::vector<int> one_up = e2e::sounds_between(out, PLAY - 60, NOTICE_STANDS);
    EXPECT_EQ(std::count(one_up.begin(), one_up.end(), SOUND_ONE_UP), 1) << out;
    const std::vector<int> none = e2e::sounds_between(runs[1].result.output, 0, NOTICE_STANDS + 20);
    EXPECT_EQ(std::count(none.begin(), none.end(), SOUND_ONE_UP), 0) << runs[1].result.output;
    // The word across the middle, and the lives' digit beside the face.
    const std::string a = runs[0].shots.path().string(), b = runs[1].shots.path().string();
    EXPECT_GT(pixels_apart(a, b, shot, {220, 270, 420, 330}), 1500);
    EXPECT_GT(pixels_apart(a, b, shot, {580, 60, 615, 90}), 40);
    EXPECT_LT(pixels_apart(a, b, shot, {0, 360, 640, 480}), 200);
}

} // namespace
