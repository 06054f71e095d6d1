// A run that ends inside a story game (the last of --frames, as when the
// window is closed) leaves the story as Exit game would: the points its
// floors won join the play points on the card, and the next STORY MODE
// takes the story up without a save of its own. A floor whose goal was
// crossed counts though the run ends before the world select.
#include "e2e/e2e_road.h"
#include "e2e/e2e_run.h"
#include "e2e/e2e_story_card.h"
#include "frontend/otakara.h"
#include "frontend/story.h"
#include "memcard/memcard_writer.h"
#include "save/mc_files.h"
#include "save/sysdata.h"
#include "support/test_support.h"

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

// A namespace of its own: the end-to-end tests are built together.
namespace story_run_end {

using e2e::road::frame_of;
using e2e::road::LOADED_STORY_PLAY_TICK;

std::filesystem::path system_file_of(const std::filesystem::path& cards) {
    return cards / "card0" / mc_file_table[MC_KIND_SYSTEM].dir / mc_file_table[MC_KIND_SYSTEM].dir;
}

// The card's play points and the last game's points, as the game loads
// them, and whether world 1's first entry is cleared there.
struct card_points {
    s32 points = -1, last = -1;
    bool first_entry_cleared = false;
};
card_points points_on(const std::filesystem::path& cards) {
    std::ifstream in(system_file_of(cards), std::ios::binary);
    const std::vector<u8> bytes(std::istreambuf_iterator<char>(in), {});
    card_points p;
    if (bytes.size() != mc_card_size(SYSDATA_SIZE)) {
        ADD_FAILURE() << "no system file on the card";
        return p;
    }
    const u8* record = bytes.data() + MC_HEADER_SIZE + OTAKARA_SAVE_OFFSET;
    std::memcpy(&p.points, record + offsetof(otakara_record, points), sizeof p.points);
    std::memcpy(&p.last, record + offsetof(otakara_record, last_points), sizeof p.last);
    std::memcpy(sysdata, bytes.data() + MC_HEADER_SIZE, SYSDATA_SIZE);
    story_progress_load();
    story_worlds_restore();
    p.first_entry_cleared = story_stage_cleared(0, 0) != 0;
    story_progress_clear();
    story_worlds_reset();
    return p;
}

// The card's system save written again with `last` as the last game's
// points, as a run that never settled them left it.
void leave_last_points(const std::filesystem::path& cards, s32 last) {
    std::ifstream in(system_file_of(cards), std::ios::binary);
    const std::vector<u8> bytes(std::istreambuf_iterator<char>(in), {});
    ASSERT_EQ(bytes.size(), mc_card_size(SYSDATA_SIZE));
    memcard_save save;
    save.kind = 0;
    save.data.assign(bytes.begin() + MC_HEADER_SIZE, bytes.begin() + MC_HEADER_SIZE + SYSDATA_SIZE);
    std::memcpy(save.data.data() + OTAKARA_SAVE_OFFSET + offsetof(otakara_record, last_points),
                &last, sizeof last);
    std::string why;
    ASSERT_TRUE(memcard_write_save((cards / "card0").string(), save, nullptr, &why)) << why;
}

e2e::run_result run_on(const std::filesystem::path& cards, const std::string& pads,
                       unsigned frames) {
    test_support::temp_dir dir;
    return e2e::run_kovir("--disc " KOVIR_DEMO_DISC " --headless --seed 7 --card " +
                          cards.string() + " --trace-modes --trace-card --frames " +
                          std::to_string(frames) + " --input " +
                          e2e::write_script(dir.path().string(), pads));
}

// The card's jobs after the trace's first entry into `sub`: the lines of
// --trace-card from there on.
bool card_works_after(const std::string& output, const std::string& sub) {
    const size_t from = output.find("sub-mode " + sub);
    return from != std::string::npos && output.find(" card phase ", from) != std::string::npos;
}

// The stick held forward rolls world 1's first entry to its goal; after the
// goal's banner and replay the world select is back, and saves.
constexpr unsigned STICK_RELEASE_TICK = LOADED_STORY_PLAY_TICK + 257;
constexpr unsigned GOAL_TICK = LOADED_STORY_PLAY_TICK + 98;
constexpr unsigned SELECT_AGAIN_TICK =
    GOAL_TICK + e2e::road::GOAL_STEP_TICKS + e2e::road::GOAL_REPLAY_TICKS + 1;

// The sub-mode the run's closing line names.
bool ended_in(const std::string& output, const std::string& sub) {
    const size_t status = output.rfind("kovir: frames ");
    const size_t named = status == std::string::npos ? status : output.find(" sub-mode ", status);
    return named != std::string::npos && output.compare(named + 10, sub.size(), sub) == 0;
}

// World 1 under way, its second and third entries won: the select opens on
// the first, which the stick wins. The run ends on the select, its save
// standing on "saved", or in the goal's replay before the select, or the
// pause menu's Exit game leaves the story in that replay: every way the
// card then holds the floor cleared and its points among the play points,
// counted once, none as the last game's. The next run's STORY MODE
// takes the story up with nothing to save; a card that kept last-game
// points from a run that never settled them (an earlier build's) has them
// join the play points there.
TEST(StoryRunEndEndToEnd, TheStorysPointsJoinThePlayPointsWhenTheRunEndsPastTheGoal) {
    struct run_end {
        const char* name;
        unsigned tick;
        const char* sub_mode;
        std::string pads = ""; // after the floor's
    };
    // The pause menu in the goal's replay: five downs to Exit game, A.
    const unsigned pause_tick = GOAL_TICK + e2e::road::GOAL_STEP_TICKS + 50;
    std::string exit_game = std::to_string(pause_tick) + " 0 start\n+2 0\n";
    for (unsigned i = 1; i <= 5; ++i)
        exit_game += std::to_string(pause_tick + 20 + 20 * i) + " 0 down\n+2 0\n";
    exit_game += std::to_string(pause_tick + 140) + " 0 cross\n+2 0\n";
    const std::string win = e2e::road::to_the_loaded_story_floor() +
                            std::to_string(LOADED_STORY_PLAY_TICK) + " 0 ly=-128\n" +
                            std::to_string(STICK_RELEASE_TICK) + " 0\n";
    test_support::temp_dir dir;
    std::filesystem::path cards;
    card_points won;
    for (const run_end& r :
         {run_end{"on the select", SELECT_AGAIN_TICK + 200, "SMD_GAME_SCENARIO_MAIN"},
          run_end{"in the goal's replay",
                  GOAL_TICK + e2e::road::GOAL_STEP_TICKS + e2e::road::GOAL_REPLAY_TICKS / 2,
                  "SMD_GAME_GOAL_REPLAY_MAIN"},
          // The pause menu stops the ticks the run's end counts.
          run_end{"Exit game in the goal's replay", pause_tick + 500, "SMD_GAME_INTR_SEL_INIT",
                  exit_game}}) {
        SCOPED_TRACE(r.name);
        const std::filesystem::path here = dir.path() / r.sub_mode;
        std::string why;
        ASSERT_TRUE(e2e::write_story_card(here, 0, {1, 2}, &why)) << why;
        const e2e::run_result first = run_on(here, win + r.pads, frame_of(r.tick));
        ASSERT_EQ(first.exit_code, 0) << first.output;
        ASSERT_TRUE(ended_in(first.output, r.sub_mode)) << first.output;
        const card_points p = points_on(here);
        EXPECT_TRUE(p.first_entry_cleared);
        EXPECT_EQ(p.last, 0);
        if (cards.empty()) {
            ASSERT_TRUE(card_works_after(first.output, "SMD_GAME_GOAL_INIT")) << first.output;
            EXPECT_GT(p.points, 10000);
            cards = here;
            won = p;
        } else {
            EXPECT_EQ(p.points, won.points);
        }
    }

    struct next_start {
        const char* name;
        s32 left_over; // last-game points put on the card before the run
        bool saves;
    };
    for (const next_start& n : {next_start{"as the run left it", 0, false},
                                next_start{"last-game points left over", 500, true}}) {
        SCOPED_TRACE(n.name);
        test_support::temp_dir copy;
        const std::filesystem::path again = copy.path() / "cards";
        std::filesystem::copy(cards, again, std::filesystem::copy_options::recursive);
        if (n.left_over) leave_last_points(again, n.left_over);
        const e2e::run_result next =
            run_on(again,
                   "0 0\n" + e2e::road::past_the_title() +
                       std::to_string(e2e::road::LOADED_SELECT_DOWN_TICK) + " 0 down\n+2 0\n" +
                       std::to_string(e2e::road::LOADED_SELECT_START_TICK) + " 0 start\n+2 0\n",
                   frame_of(e2e::road::LOADED_STORY_A_TICK + 200));
        ASSERT_EQ(next.exit_code, 0) << next.output;
        ASSERT_NE(next.output.find("sub-mode SMD_GAME_SCENARIO_MAIN"), std::string::npos)
            << next.output;
        EXPECT_EQ(card_works_after(next.output, "SMD_GAME_SCENARIO_INIT"), n.saves) << next.output;
        const card_points after = points_on(again);
        EXPECT_EQ(after.points, won.points + n.left_over);
        EXPECT_EQ(after.last, 0);
    }
}

} // namespace story_run_end
