// The debug menu's replay save (--replay-dir) makes each file new: a name
// that is there already, whatever it is, is passed over and kept as it was
// (a FIFO is never opened, a link never written through, a file nobody may
// read never written over), the replay lands under the next free name, and
// standard error says where, or why nothing was written.
#include "game/debug_menu.h"
#include "save/replay_info.h"
#include "support/replay_rig.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

std::string bytes_of(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class DebugReplaySave : public test_support::replay_rig {
  protected:
    void TearDown() override {
        debug_replay_set_folder("");
        replay_rig::TearDown();
    }
    // The name the save gives its n-th try for the replay of slot 3.
    static std::string name_of(u32 n) {
        replay_info info;
        replay_get_info(3, &info);
        char name[32];
        std::snprintf(name, sizeof name, "%03X%1X.%04X", info.stage_id & 0xfffu, n,
                      u32(info.flags));
        return name;
    }
};

TEST_F(DebugReplaySave, ANameThatIsTakenIsPassedOverAndKept) {
    test_support::replay_install_desc(3, test_support::replay_frames(5));
    const u32 size = replay_export_size(3);
    ASSERT_GT(size, 0u);
    test_support::temp_dir outside;
    const fs::path target = outside / "target";
    const struct {
        const char* shape;
        std::function<void(const fs::path&)> put; // puts the stranger at the first name
        std::function<void(const fs::path&)> check; // it is as it was
    } rows[] = {
        {"a FIFO", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
         [](const fs::path& p) { EXPECT_TRUE(fs::is_fifo(fs::symlink_status(p))); }},
        {"a link to nothing outside the folder",
         [&](const fs::path& p) { fs::create_symlink(target, p); },
         [&](const fs::path& p) {
             EXPECT_TRUE(fs::is_symlink(fs::symlink_status(p)));
             EXPECT_FALSE(fs::exists(fs::symlink_status(target)));
         }},
        {"a file nobody may read",
         [](const fs::path& p) {
             std::ofstream(p) << "mine";
             fs::permissions(p, fs::perms::owner_write);
         },
         [](const fs::path& p) { EXPECT_EQ(bytes_of(p), "mine"); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.shape);
        test_support::temp_dir dir;
        const fs::path folder = dir / "replay";
        fs::create_directories(folder);
        row.put(folder / name_of(0));
        debug_replay_set_folder(dir.path().string().c_str());
        char message[256] = {};
        testing::internal::CaptureStderr();
        debug_replay_save_menu(3, message);
        const std::string said = testing::internal::GetCapturedStderr();
        const fs::path saved = folder / name_of(1);
        EXPECT_EQ(std::string(message), "Saved in " + saved.string());
        EXPECT_EQ(said, "kovir: the replay is saved in " + saved.string() + " (" +
                            std::to_string(size) + " bytes)\n");
        EXPECT_EQ(fs::file_size(saved), size);
        row.check(folder / name_of(0));
        EXPECT_FALSE(fs::exists(target));
    }
}

// The replays' folder inside --replay-dir is a folder of its own: a link
// there is not followed out of it, and nothing is written.
TEST_F(DebugReplaySave, AReplayFolderThatIsALinkIsNotFollowed) {
    test_support::replay_install_desc(3, test_support::replay_frames(5));
    test_support::temp_dir dir, outside;
    fs::create_directory_symlink(outside.path(), dir / "replay");
    debug_replay_set_folder(dir.path().string().c_str());
    char message[256] = {};
    testing::internal::CaptureStderr();
    debug_replay_save_menu(3, message);
    const std::string said = testing::internal::GetCapturedStderr();
    const std::string folder = (dir / "replay").string();
    EXPECT_EQ(std::string(message), "ERROR: Can't open " + folder + "/" + name_of(0) + "!");
    EXPECT_EQ(said, "kovir: cannot save the replay: " + folder +
                        " is a symbolic link to a folder, not a folder\n");
    EXPECT_TRUE(fs::is_empty(outside.path()));
}

} // namespace
