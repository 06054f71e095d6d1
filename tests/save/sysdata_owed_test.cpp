// The save a run owes the card when it ends: a record committed since the
// system file was last written goes to the card at once, with no screens
// and no key, as the game's quiet save of the system data; a save that would
// need the player stops where it would ask and writes nothing.
#include "core/mode/mode.h"
#include "save/card_rig.h"
#include "save/mc_files.h"
#include "save/sysdata_owed.h"

namespace {

class OwedSave : public CardJobs {
  protected:
    void SetUp() override {
        CardJobs::SetUp();
        sysdata_owed_reset();
        sysdata_present[0] = sysdata_present[1] = 0;
        for (size_t i = 0; i < SYSDATA_SIZE; ++i)
            sysdata[i] = u8(i * 5 + 1);
    }
    void TearDown() override {
        sysdata_owed_reset();
        CardJobs::TearDown();
    }
    // A card holding an intact system save, loaded by this game (so the
    // quiet save writes over it without a question).
    std::string card_with_a_save(bool taken = true) {
        make_card(8192);
        memcard_save old;
        old.data = image_bytes(1);
        const std::string dir = put(old);
        mount();
        card_seen();
        // The game has the card's image as its own: loaded and taken apart
        // into the records, which gather back into it.
        std::memcpy(sysdata, old.data.data(), SYSDATA_SIZE);
        sysdata_gather();
        if (taken) sysdata_backup();
        return dir;
    }
    // The card as the game has it after its start-up load: its information
    // read once since it came in, and taken as the card the save is for.
    static void card_seen() {
        mc_card_request* r = mc_req();
        mc_req_reset(r);
        mc_req_card_info(r);
        for (int i = 0; i < 100 && mc_req_status(r) == 1; ++i)
            mc_req_update(r);
        mc_req_reset(r);
        r->card_changed = 0;
    }
    std::vector<u8> system_file(const std::string& dir) const {
        return read_host(card / dir / dir);
    }
};

bool holds_the_image(const std::vector<u8>& file) {
    return file.size() == mc_card_size(SYSDATA_SIZE) &&
           mc_file_check(file.data(), u32(file.size()), mc_file_table[MC_KIND_SYSTEM].version) ==
               0 &&
           std::memcmp(file.data() + MC_HEADER_SIZE, sysdata, SYSDATA_SIZE) == 0;
}

TEST_F(OwedSave, ARecordCommittedIsWrittenAtOnceWithNoKeyAndPaysTheDebt) {
    const std::string dir = card_with_a_save();
    const std::vector<u8> before = system_file(dir);
    const std::string files = files_in(dir);
    // Nothing owed: nothing starts, the card stays as it was.
    memcard_save_owed_now();
    EXPECT_FALSE(memcard_is_busy());
    EXPECT_TRUE(trace_steps.empty()) << steps_text();
    EXPECT_EQ(system_file(dir), before);

    sysdata_owe_save();
    ASSERT_TRUE(sysdata_save_owed());
    // A key held on the pads at the run's end answers nothing.
    press(PAD_BTN_B);
    EXPECT_TRUE(memcard_save_owed_now());
    EXPECT_TRUE(holds_the_image(system_file(dir))) << steps_text();
    EXPECT_FALSE(sysdata_save_owed());
    // It stands on "saved" (step 8), its files written whole: no question
    // was asked and no screen waited on the way.
    EXPECT_EQ(mc_card_state.step, 8) << steps_text();
    for (s32 step : trace_steps)
        EXPECT_TRUE(step == 8 || memcard_save_step_goes_on(u64(step))) << steps_text();
    EXPECT_EQ(files_in(dir), files) << "the save is not whole";
}

// Whatever the image holds that the card does not is owed as a record is:
// a change to a record's region since the card took the image (here the
// split-screen layout) goes to the card with no record committed, and once
// written the card holds it: the next run end writes nothing.
TEST_F(OwedSave, AnyChangeToTheImageIsWrittenAtTheRunsEndOnceAndNoMore) {
    const u8 layout = mode.split_layout;
    {
        SCOPED_TRACE("a card the game has not read: it keeps its save");
        const std::string dir = card_with_a_save(false);
        const std::vector<u8> before = system_file(dir);
        mode.split_layout = u8(layout ^ 3);
        memcard_save_owed_now();
        EXPECT_FALSE(memcard_is_busy());
        EXPECT_TRUE(trace_steps.empty()) << steps_text();
        EXPECT_EQ(system_file(dir), before);
        mode.split_layout = layout;
        mc_lib_unmount_all();
        root = std::make_unique<test_support::temp_dir>();
        card = root->path() / "card0";
    }
    const std::string dir = card_with_a_save();
    mode.split_layout = u8(layout ^ 3);
    memcard_save_owed_now();
    const std::vector<u8> file = system_file(dir);
    EXPECT_TRUE(holds_the_image(file)) << steps_text();
    EXPECT_EQ(file[MC_HEADER_SIZE + SYSDATA_SPLIT_LAYOUT_OFFSET], u8(layout ^ 3));
    EXPECT_EQ(mc_card_state.step, 8) << steps_text();
    // The job ends on "saved" (A); the card now holds the image.
    ASSERT_GT(run("8:A"), 0) << steps_text();
    EXPECT_EQ(sysdata_changed(), 0);
    trace_steps.clear();
    memcard_save_owed_now();
    EXPECT_FALSE(memcard_is_busy());
    EXPECT_TRUE(trace_steps.empty()) << steps_text();
    mode.split_layout = layout;
}

// The cases where the player would be asked: the save stops there and the
// card keeps what it held (no card; a card other than the one the game
// loaded, which the game's quiet save asks about).
TEST_F(OwedSave, ASaveThatWouldAskThePlayerStopsThereAndWritesNothing) {
    {
        SCOPED_TRACE("no card");
        const std::string dir = card_with_a_save();
        const std::vector<u8> before = system_file(dir);
        mc_lib_pull(0);
        sysdata_owe_save();
        mode.split_layout ^= 1;
        memcard_save_owed_now();
        mode.split_layout ^= 1;
        EXPECT_FALSE(memcard_is_busy());
        EXPECT_TRUE(sysdata_save_owed());
        mc_lib_insert(0);
        EXPECT_EQ(system_file(dir), before);
        mc_lib_unmount_all();
    }
    {
        SCOPED_TRACE("another card than the one loaded");
        root = std::make_unique<test_support::temp_dir>();
        card = root->path() / "card0";
        const std::string dir = card_with_a_save();
        const std::vector<u8> before = system_file(dir);
        mc_req()->card_changed = 1;
        trace_steps.clear();
        mode.split_layout ^= 1;
        memcard_save_owed_now();
        mode.split_layout ^= 1;
        ASSERT_TRUE(memcard_is_busy());
        EXPECT_FALSE(memcard_save_step_goes_on(mc_card_state.step)) << steps_text();
        EXPECT_EQ(system_file(dir), before);
        EXPECT_TRUE(sysdata_save_owed());
        mc_lib_unmount_all();
        memcard_init();
    }
}

// A save under way when the run ends is finished; what changed after it
// gathered its image (a record committed, a story's points joined as the
// run ends) is written by another right after it, the first one's "saved"
// passed as A passes it.
TEST_F(OwedSave, ASaveUnderWayIsFinishedAndWhatItDidNotGatherIsWrittenAfterIt) {
    const std::string dir = card_with_a_save();
    sysdata_owe_save();
    sysdata_save_start(MC_OPT_QUIET);
    for (int i = 0; i < 3; ++i)
        memcard_update_with(0);
    ASSERT_TRUE(memcard_is_busy());
    sysdata[100] ^= 0xff; // the image after the gather: not what the first writes
    sysdata_owe_save();
    memcard_save_owed_now();
    EXPECT_TRUE(holds_the_image(system_file(dir))) << steps_text();
    EXPECT_FALSE(sysdata_save_owed());
    EXPECT_EQ(mc_card_state.step, 8) << steps_text();
}

// A save the card refuses as it writes (a full disk, a read-only folder)
// answers so, for the run's exit code; the card keeps its save, and the
// record stays owed. One the player would be asked about is no failure.
TEST_F(OwedSave, ASaveTheCardRefusesAnswersSoAndTheCardKeepsItsSave) {
    const std::string dir = card_with_a_save();
    const std::vector<u8> before = system_file(dir);
    sysdata_owe_save();
    mc_lib_inject_error(0, MC_ERR_DENIED);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(memcard_save_owed_now());
    testing::internal::GetCapturedStderr();
    mc_lib_inject_error(0, 0);
    EXPECT_EQ(system_file(dir), before);
    EXPECT_TRUE(sysdata_save_owed());
    mc_lib_unmount_all();
    memcard_init();

    root = std::make_unique<test_support::temp_dir>();
    card = root->path() / "card0";
    card_with_a_save();
    mc_req()->card_changed = 1;
    sysdata_owe_save();
    EXPECT_TRUE(memcard_save_owed_now()) << "a question is no failure";
    EXPECT_TRUE(memcard_is_busy());
}

// A card the player pulls refuses nothing: a save the pull stopped (the
// card back in the slot by the run's end) answers as one with no card does,
// and standard error says what became of it; a save the card folder refused
// stays refused, pulled or not after it.
TEST_F(OwedSave, ACardPulledAndPutBackRefusesNothingAndTheSaveIsToldLandedOrDropped) {
    struct row {
        const char* name;
        u32 flags;
        const char* presses;
        const char* faults; // "step:out", "step:in", "step:eN" (the card's own refusal)
        s32 stop;           // where the run stands when the pull comes
        bool landed;
        bool pulled_after; // the card pulled and put back once the job stands
        bool refused;
        const char* said;
    } const rows[] = {
        {"pulled while it writes, put back", MC_OPT_QUIET, "", "25:out 0:in", 34, false, false,
         false,
         "kovir: the memory card was pulled out while the run's save was under way; the save was "
         "dropped, and the card keeps what it held before it\n"},
        {"pulled on \"saved\", put back", MC_OPT_TITLE_SAVE, "2:LA", "", 8, true, true, false,
         "kovir: the memory card was pulled out after the run's save had landed on it; the card "
         "keeps that save\n"},
        {"refused while it writes, then pulled and put back", MC_OPT_QUIET, "", "25:e5", 34, false,
         true, true, ""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        root = std::make_unique<test_support::temp_dir>();
        card = root->path() / "card0";
        const std::string dir = card_with_a_save();
        const std::vector<u8> before = system_file(dir);
        sysdata_owe_save();
        sysdata_save_start(r.flags);
        stop_step = r.stop;
        testing::internal::CaptureStderr();
        ASSERT_GT(run(r.presses, r.faults), 0) << steps_text();
        mc_lib_inject_error(0, 0);
        if (r.pulled_after) {
            mc_lib_pull(0);
            mc_lib_insert(0);
        }
        const std::string earlier = testing::internal::GetCapturedStderr();
        testing::internal::CaptureStderr();
        EXPECT_EQ(memcard_save_owed_now(), !r.refused) << steps_text();
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(said, r.said) << earlier;
        if (r.landed) {
            EXPECT_TRUE(holds_the_image(system_file(dir)));
        } else {
            EXPECT_EQ(system_file(dir), before);
        }
        stop_step = -1;
        mc_lib_unmount_all();
        memcard_init();
    }
}

} // namespace
