/*
 * Checks the block of main memory that stands in for ARAM: where AramEmuInit places it in the
 * arena, and how AramEmuTransfer copies to and from it. Initialisation has to come before a
 * transfer, because addresses are relative to the base it sets. The callback leaves its call count
 * and argument in two globals for the test to read.
 */
#include "core/memory/ar.h"
#include "core/os/os.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

class Aram : public testing::Test {
  protected:
    void SetUp() override { OSInit(); }
    void TearDown() override { OSFreeArena(); }
};

u32 callback_calls;
u32 callback_arg;
void on_done(u32 request) {
    ++callback_calls;
    callback_arg = request;
}

TEST_F(Aram, BlockComesFromTheBottomOfTheArena) {
    auto* lo = static_cast<u8*>(OSGetArenaLo());
    // Moves the arena off its 32-byte alignment so that rounding the base up becomes visible.
    OSSetArenaLo(lo + 8);
    AramEmuInit();
    auto base = reinterpret_cast<u8*>(static_cast<uintptr_t>(AramEmuGetBase()));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(base) % 32, 0u);
    EXPECT_GE(base, lo + 8);
    EXPECT_LT(base, lo + 8 + 32);
    // The arena now begins behind the block, so later arena users cannot overlap it.
    EXPECT_EQ(OSGetArenaLo(), base + ARAM_EMU_SIZE);
}

TEST_F(Aram, TransfersCopyBothWaysAndCompleteAtOnce) {
    AramEmuInit();
    u32 aram = AramEmuGetBase();
    // The first arena bytes above the block serve as ordinary main memory.
    auto* buffer = static_cast<u8*>(OSGetArenaLo());
    std::memcpy(buffer, "kovir", 6);
    callback_calls = 0;
    // A value other than the expected 0, so that the check proves the callback wrote it.
    callback_arg = 99;
    AramEmuTransfer(nullptr, 0, 0, 1, addr32(buffer), aram + 100, 6, on_done);
    EXPECT_EQ(callback_calls, 1u);
    EXPECT_EQ(callback_arg, 0u);
    // The third argument is the direction, 1 for the way back; the source comes first both ways. A
    // null callback is accepted.
    AramEmuTransfer(nullptr, 0, 1, 1, aram + 100, addr32(buffer + 64), 6, nullptr);
    EXPECT_STREQ(reinterpret_cast<char*>(buffer + 64), "kovir");
}

using AramDeathTest = Aram;

TEST_F(AramDeathTest, BlockThatDoesNotFitPanics) {
    auto* lo = static_cast<u8*>(OSGetArenaLo());
    // Leaves the arena 32 bytes short of the block's size.
    OSSetArenaHi(lo + ARAM_EMU_SIZE - 32);
    EXPECT_EXIT(AramEmuInit(), testing::ExitedWithCode(1),
                "Panic in file ar.c , LINE 33:\nError:Can't Allocate ARAM memory!");
}

TEST_F(AramDeathTest, TransferOutsideMainMemoryPanics) {
    AramEmuInit();
    EXPECT_EXIT(AramEmuTransfer(nullptr, 0, 0, 1, AramEmuGetBase(), 16, 4, nullptr),
                testing::ExitedWithCode(1), "leave the console memory");
}

} // namespace
