// The main game's save at a game's end: the system data goes to the card
// without a question over an intact save, the caller hears "done" only once
// the card job has ended, and a job already running finishes first.
#include "modules/maingame/maingame.h"
#include "save/card_rig.h"
#include "save/mc_files.h"

namespace {

// Its own suite name: the card rig's fixture is file-local, and a unity
// batch apart from the card jobs' tests must not meet their suite.
class GameEndSave : public CardJobs {};

TEST_F(GameEndSave, TheGamesEndSavesTheSystemDataOverAnIntactSaveOnceTheCardIsFree) {
    make_card(8192);
    memcard_save old;
    old.data = image_bytes(1);
    const std::string dir = put(old);
    mount();
    maingame = {};

    // Another save runs: the game's save waits and starts nothing.
    start_save(MC_KIND_SYSTEM, 0);
    EXPECT_FALSE(maingame_end_save());
    EXPECT_EQ(maingame.end_saving, 0);
    ASSERT_GT(run("2:LA 8:A"), 0) << steps_text();

    trace_steps.clear();
    EXPECT_FALSE(maingame_end_save());
    ASSERT_TRUE(memcard_is_busy());
    EXPECT_TRUE(mc_card_state.job->flags & MC_OPT_QUIET);
    EXPECT_EQ(mc_card_state.job->kind, MC_KIND_SYSTEM);
    EXPECT_FALSE(maingame_end_save()); // while the job runs
    ASSERT_GT(run("8:A"), 0) << steps_text();
    // No overwrite question (step 2): straight to writing.
    EXPECT_EQ(std::count(trace_steps.begin(), trace_steps.end(), 2), 0) << steps_text();
    EXPECT_TRUE(maingame_end_save());
    EXPECT_EQ(maingame.end_saving, 0);

    const std::vector<u8> file = read_host(card / dir / dir);
    ASSERT_EQ(file.size(), mc_card_size(SYSDATA_SIZE));
    EXPECT_EQ(mc_file_check(file.data(), u32(file.size()), mc_file_table[MC_KIND_SYSTEM].version), 0);
    EXPECT_EQ(std::memcmp(file.data() + MC_HEADER_SIZE, sysdata, SYSDATA_SIZE), 0);
    // What the card holds is what the next save compares with.
    EXPECT_EQ(sysdata_changed(), 0);
}

// Without a card the no-card screen waits for A; the game goes on after it.
TEST_F(GameEndSave, TheGamesEndSaveWithoutACardGoesOnAfterTheNoCardScreen) {
    make_card(8192);
    mount();
    mc_lib_pull(0);
    maingame = {};
    EXPECT_FALSE(maingame_end_save());
    ASSERT_GT(run("29:A"), 0) << steps_text();
    EXPECT_EQ(ended.result, MC_RESULT_NO_CARD);
    EXPECT_TRUE(maingame_end_save());
}

} // namespace
