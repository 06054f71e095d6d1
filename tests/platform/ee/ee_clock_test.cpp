/*
 * Checks the bus clock in its virtual mode, where calls alone move it, and in real time, then the
 * console's language setting. Mode, reading and language are global and outlive a test. So each
 * clock test picks its mode before anything else, and those that go virtual switch back at the
 * end.
 */
#include "platform/ee/ee_clock.h"
#include "platform/ee/ee_config.h"

#include <gtest/gtest.h>

namespace {

TEST(BusClock, VirtualClockMovesOnlyWhenTold) {
    ee_clock_use_virtual(true);
    ee_clock_set(1000);
    EXPECT_EQ(ee_clock_ticks(), 1000u);
    EXPECT_EQ(ee_clock_ticks(), 1000u);
    ee_clock_advance(EE_BUS_CLOCK_HZ);
    EXPECT_EQ(ee_clock_ticks(), 1000u + EE_BUS_CLOCK_HZ);
    ee_clock_use_virtual(false);
}

TEST(BusClock, TheVirtualClockStartsAtNoughtAndRealTimeGoesOnFromIt) {
    ee_clock_use_virtual(false);
    ee_clock_set(5 * EE_BUS_CLOCK_HZ);
    u64 before = ee_clock_ticks();
    EXPECT_GE(before, 5 * EE_BUS_CLOCK_HZ);
    ee_clock_use_virtual(true);
    // Going virtual drops the five seconds set above, and the count begins again at 0.
    EXPECT_EQ(ee_clock_ticks(), 0u);
    ee_clock_advance(7 * EE_BUS_CLOCK_HZ);
    u64 frozen = ee_clock_ticks();
    EXPECT_EQ(ee_clock_ticks(), frozen);
    ee_clock_use_virtual(false);
    EXPECT_FALSE(ee_clock_is_virtual());
    // Real time carries on from the virtual reading of seven seconds, so the clock does not run
    // backwards at the switch.
    EXPECT_GE(ee_clock_ticks(), frozen);
    // Real time at this rate would take years to leave this window.
    EXPECT_LT(ee_clock_ticks(), frozen + 60 * EE_BUS_CLOCK_HZ);
}

TEST(BusClock, VirtualWaitMovesToItsTimeAndADelayTakesTheNextWaitThatMoves) {
    ee_clock_use_virtual(true);
    ee_clock_set(1000);
    ee_clock_delay_next_wake(7);
    ee_clock_wait_until(900); // already past: nothing moves, the delay stays
    EXPECT_EQ(ee_clock_ticks(), 1000u);
    ee_clock_wait_until(2000);
    // 2000 plus the delay of 7. The delay is used up here, so the next wait lands on 3000 exactly.
    EXPECT_EQ(ee_clock_ticks(), 2007u);
    ee_clock_wait_until(3000);
    EXPECT_EQ(ee_clock_ticks(), 3000u);
    ee_clock_use_virtual(false);
}

TEST(BusClock, RealWaitReturnsOnlyOnceItsTimeHasCome) {
    ee_clock_use_virtual(false);
    for (u64 ahead : {u64{0}, EE_BUS_CLOCK_HZ / 1000, EE_BUS_CLOCK_HZ / 100}) {
        const u64 until = ee_clock_ticks() + ahead;
        ee_clock_wait_until(until);
        EXPECT_GE(ee_clock_ticks(), until) << ahead;
    }
}

TEST(ConsoleConfig, LanguageDefaultsToEnglishAndKeepsItsSetting) {
    EXPECT_EQ(ee_config_language(), 0);
    ee_config_set_language(5);
    EXPECT_EQ(ee_config_language(), 5);
    ee_config_set_language(0);
}

// Indexes 0 to 5 are valid, and both neighbours of that range are tried.
TEST(ConsoleConfigDeathTest, LanguageOutsideTheSixStops) {
    EXPECT_EXIT(ee_config_set_language(6), testing::ExitedWithCode(1), "no language with index 6");
    EXPECT_EXIT(ee_config_set_language(-1), testing::ExitedWithCode(1), "index -1");
}

} // namespace
