// A run that ends inside a story game (the last of --frames, as when the
// window is closed) leaves the story as Exit game would: the points its
// floors won join the play points on the card, and the next STORY MODE
// takes the story up without a save of its own.
#include "e2e/e2e_road.h"
#include "e2e/e2e_run.h"
#include "e2e/e2e_story_card.h"
#include "frontend/otakara.h"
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

// The card's play points and the last game's points, as the game loads them.
struct card_points {
    s32 points = -1, last = -1;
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
constexpr unsigned SELECT_AGAIN_TICK =
    LOADED_STORY_PLAY_TICK + 98 + e2e::road::GOAL_STEP_TICKS + e2e::road::GOAL_REPLAY_TICKS + 1;

// World 1 under way, its second and third entries won: the select opens on
// the first, which the stick wins; the run ends on the select, its save
// standing on "saved". The card then holds the floor's points among the
// play points, none as the last game's. The next run's STORY MODE takes the
// story up with nothing to save; a card that kept last-game points from a
// run that never settled them (an earlier build's) has them join the play
// points there.
TEST(StoryRunEndEndToEnd, TheStorysPointsJoinThePlayPointsWhenTheRunEndsOnTheSelect) {
    test_support::temp_dir dir;
    const std::filesystem::path cards = dir.path() / "cards";
    std::string why;
    ASSERT_TRUE(e2e::write_story_card(cards, 0, {1, 2}, &why)) << why;
    const std::string win = e2e::road::to_the_loaded_story_floor() +
                            std::to_string(LOADED_STORY_PLAY_TICK) + " 0 ly=-128\n" +
                            std::to_string(STICK_RELEASE_TICK) + " 0\n";
    const e2e::run_result first = run_on(cards, win, frame_of(SELECT_AGAIN_TICK + 200));
    ASSERT_EQ(first.exit_code, 0) << first.output;
    ASSERT_TRUE(card_works_after(first.output, "SMD_GAME_GOAL_INIT")) << first.output;
    const card_points won = points_on(cards);
    EXPECT_GT(won.points, 10000);
    EXPECT_EQ(won.last, 0);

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
