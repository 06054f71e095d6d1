/*
 * Checks that a disc lacking a boot file, or holding one too short, ends the process with exit
 * code 1 and a message naming that file, and that neighbouring entries of the offset table differ
 * by the expected module sizes. Each death case mounts a temporary directory as the disc.
 */
#include "game/iop_boot.h"

#include "core/os/os.h"
#include "platform/ee/ee_memory.h"
#include "support/test_disc.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace {

// A disc with only the replacement image: the module file is missing, or
// too short for the table.
TEST(IopBootDeathTest, MissingOrShortModuleFileStops) {
    ee_memory_init();
    test_support::temp_dir dir;
    test_support::write_file(dir.path() / "KOVIR/MODULES/IOPRP300.IMG", {1, 2, 3});
    {
        // The inner scope ends this mount before KOVIR.IRX is written and the directory mounted
        // again.
        test_support::mounted_disc disc(dir.path());
        EXPECT_EXIT(IopBootModules(), testing::ExitedWithCode(1),
                    "ERROR:Can't Find KOVIR.IRX from DVD disk!");
    }
    // One byte short of the table's last offset, so the file is found but cannot be read whole.
    test_support::write_file(dir.path() / "KOVIR/MODULES/KOVIR.IRX",
                             test_support::pattern_bytes(iop_module_offsets[IOP_GAME_MODULES] - 1));
    test_support::mounted_disc disc(dir.path());
    OSInit();
    EXPECT_EXIT(IopLoadGameModule(), testing::ExitedWithCode(1),
                "ERROR:Can't Read KOVIR.IRX from DVD disk!");
    OSFreeArena();
}

TEST(IopBootDeathTest, MissingReplacementImageStops) {
    test_support::temp_dir dir;
    test_support::write_file(dir.path() / "KOVIR/README", {1});
    test_support::mounted_disc disc(dir.path());
    EXPECT_EXIT(IopBootModules(), testing::ExitedWithCode(1),
                "ERROR:Can't Find IOPRP300.IMG from DVD disk!");
}

TEST(IopModuleTable, ElevenModulesOfTheirSizes) {
    const u32 sizes[IOP_GAME_MODULES] = {6656, 43824, 10864, 95888, 7424, 28560,
                                         9168, 9408,  59680, 7696,  58032};
    // The last size needs an offset after the last module, so the table has IOP_GAME_MODULES + 1
    // entries.
    for (s32 i = 0; i < IOP_GAME_MODULES; ++i)
        EXPECT_EQ(iop_module_offsets[i + 1] - iop_module_offsets[i], sizes[i]) << i;
}

} // namespace
