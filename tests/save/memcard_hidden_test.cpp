// A save folder the card does not show (its record not a plain file, or
// larger than any record) is the player's: a save of its name is refused,
// naming the folder and what is wrong with it, on the first try and on every
// retry, and never turns into an overwrite of the folder.
#include "save/card_rig.h"
#include "support/file_tree.h"

#include <functional>
#include <sys/stat.h>

namespace {

struct hidden_case {
    const char* name;
    u8 kind;
    std::function<void(const fs::path& record)> make; // in place of the folder's record
    const char* what;                                 // after the record's path
    const char* presses;
    u32 flags = 0; // of the save: a run's save over its own record is quiet
};

class HiddenSave : public CardJobs {};

TEST_F(HiddenSave, ASaveFolderTheCardDoesNotShowIsNeverWrittenOver) {
    auto fifo = [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0) << p; };
    // A system save asks to make a save where it finds none: YES fails, A
    // tries again, YES fails again, B gives up. The Ultimate save asks
    // nothing before it writes.
    const char* system = "3:A 34:A 3:A 34:B";
    const hidden_case cases[] = {
        {"a FIFO", MC_KIND_SYSTEM, fifo, " is a FIFO, not a plain file", system},
        {"a folder", MC_KIND_SYSTEM, [](const fs::path& p) { fs::create_directory(p); },
         " is a folder, not a plain file", system},
        {"a symbolic link", MC_KIND_SYSTEM,
         [](const fs::path& p) { fs::create_symlink("icon.sys", p); },
         " is a symbolic link to a plain file, not a plain file", system},
        {"a file of 2000000 bytes", MC_KIND_SYSTEM,
         [](const fs::path& p) {
             std::ofstream(p).put('k');
             fs::resize_file(p, 2000000);
         },
         " is 2000000 bytes, larger than the 1179728 bytes the card allows it", system},
        {"an Ultimate record a FIFO", MC_KIND_ULTIMATE, fifo, " is a FIFO, not a plain file",
         "34:A 34:B"},
        {"an Ultimate record a FIFO, the run's quiet save", MC_KIND_ULTIMATE, fifo,
         " is a FIFO, not a plain file", "34:A 34:B 30:A", MC_OPT_QUIET},
    };
    for (const hidden_case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        make_card(8192);
        memcard_save save;
        save.kind = c.kind;
        if (c.kind == MC_KIND_ULTIMATE) {
            // A run well on: state 16, 2,500,000 points, 9 lives.
            save.data.assign(52, 0);
            const u32 state = 16, score = 2500000, lives = 9;
            std::memcpy(&save.data[0], &state, 4);
            std::memcpy(&save.data[4], &score, 4);
            std::memcpy(&save.data[8], &lives, 4);
        } else {
            save.data = image_bytes(9);
        }
        const std::string dir = put(save);
        const fs::path record = card / dir / ".kovir-dir";
        fs::remove(record);
        c.make(record);
        const auto before = test_support::file_tree(root->path());
        mount();
        start_save(c.kind, c.flags);
        testing::internal::CaptureStderr();
        ASSERT_GT(run(c.presses), 0) << steps_text();
        const std::string said = testing::internal::GetCapturedStderr();

        const std::string folder = (card / dir).string();
        const std::string told = "kovir: cannot write the card folder " + card.string() + ": " +
                                 record.string() + c.what + "; the card does not show " + folder +
                                 ", and nothing in it is changed, so no save is written in its "
                                 "place; nothing on the card was changed\n";
        const size_t at = said.find(told);
        EXPECT_NE(at, std::string::npos) << said;
        EXPECT_EQ(said.find(told, at + 1), std::string::npos) << "told once: " << said;
        EXPECT_EQ(said.find("came into"), std::string::npos) << said;
        // The retry finds no save to write over: it never asks to.
        for (s32 step : {2, 15, 21})
            EXPECT_EQ(std::count(trace_steps.begin(), trace_steps.end(), step), 0)
                << "step " << step << "; " << steps_text();
        // Both tries end on "Save failed!", and B gives the save up (the
        // quiet save says so on a screen of its own, and ends as failed).
        EXPECT_EQ(std::count(trace_steps.begin(), trace_steps.end(), 34), 2) << steps_text();
        EXPECT_EQ(ended.result, c.flags ? MC_RESULT_SAVE_FAILED : MC_RESULT_QUIT);
        EXPECT_EQ(test_support::file_tree(root->path()), before);
    }
}

} // namespace
