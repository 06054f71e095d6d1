// The start sequence's first Start over a card that holds no save: the
// title asks "save?" on its own screen once, and its answer decides; the
// save job that follows writes without asking again.
#include "save/card_rig.h"

#include "core/mode/mode.h"
#include "frontend/adv_mode.h"

namespace {

const std::string SYSTEM_DIR_NAME = mc_file_table[MC_KIND_SYSTEM].dir;

struct title_case {
    const char* name;
    const char* keys; // pressed one a tick on the title's question
    bool saved;
    s32 last_state; // the start sequence's state at the end
};

class TitleSave : public CardJobs {
  protected:
    // The job's question steps of the save and the load.
    static bool job_question(s32 phase, s32 step) {
        if (phase == MEMCARD_SAVE) return step == 2 || step == 3 || step == 4 || step == 5 ||
                                          step == 6 || step == 13 || step == 15;
        return phase == MEMCARD_LOAD && (step == 1 || step == 2 || step == 36 || step == 41);
    }
};

std::vector<std::pair<s32, s32>> job_steps;

TEST_F(TitleSave, TheStartAsksOnceAndItsAnswerDecides) {
    const std::vector<title_case> cases = {
        {"YES saves", "A", true, 3},
        {"NO starts without saving", "RA", false, 3},
        {"B goes back to the title", "B", false, 15},
    };
    for (const title_case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        make_card(8192);
        mount();
        job_steps.clear();
        memcard_trace.step = [](s32 phase, s32 step, s32, s32) {
            job_steps.push_back({phase, step});
            trace_steps.push_back(step);
        };
        mode = {};
        mode_init();
        sub_mode_dest = nullptr;
        adv_card_checked = false;
        adv_start_init();

        s32 title_questions = 0;
        bool asking = false;
        size_t key = 0;
        for (s32 tick = 0; tick < 3000 && mode.sub_state != 3 && mode.sub_state != 15; ++tick) {
            press(0);
            const mc_state& s = mc_card_state;
            const bool question = mc_notice_slot.title == 88 && !(s.job && s.title_msg != MC_MSG_NONE);
            if (question && !asking) ++title_questions;
            asking = question;
            if (question && mode.sub_state == 5 && !(mode.flag & M_MODE_READY) && c.keys[key]) {
                const char k = c.keys[key++];
                press(k == 'A' ? PAD_BTN_A : k == 'B' ? PAD_BTN_B : PAD_BTN_RIGHT);
            }
            // The job's own screens that wait for A: saved, and the room
            // left for replays.
            if (s.phase == MEMCARD_SAVE && s.title_msg != MC_MSG_NONE && s.body_msg == 77 && tick % 2)
                press(PAD_BTN_A);
            adv_start_main();
            memcard_update();
        }
        EXPECT_EQ(mode.sub_state, c.last_state);
        EXPECT_EQ(title_questions, 1);
        EXPECT_EQ(key, std::strlen(c.keys)) << "the question never took its keys";
        for (auto [phase, step] : job_steps)
            EXPECT_FALSE(job_question(phase, step))
                << "the job asked at phase " << phase << " step " << step << "; " << steps_text();
        EXPECT_FALSE(memcard_is_busy());
        EXPECT_EQ(mc_notice_slot.title, MC_MSG_NONE);
        const std::vector<std::string> dirs = save_dirs();
        EXPECT_EQ(!dirs.empty(), c.saved);
        if (c.saved) {
            EXPECT_EQ(files_in(SYSTEM_DIR_NAME), SYSTEM_DIR_NAME + " 16384, gamedata.ico 67672, icon.sys 964");
            EXPECT_TRUE(memcard_has_result());
            const std::vector<u8> file = read_host(card / SYSTEM_DIR_NAME / SYSTEM_DIR_NAME);
            ASSERT_EQ(file.size(), 16384u);
            EXPECT_EQ(mc_file_check(file.data(), 16384, 4), 0);
        }
    }
}

} // namespace
