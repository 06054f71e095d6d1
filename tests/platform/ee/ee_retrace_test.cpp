#include "platform/ee/ee_clock.h"
#include "platform/ee/ee_retrace.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>

namespace {

std::string order;

s32 first(s32 cause) {
    order += "a" + std::to_string(cause);
    return 0;
}
s32 second(s32) {
    order += "b";
    return 0;
}

class RetraceTest : public testing::Test {
  protected:
    void SetUp() override {
        ee_clock_use_virtual(true);
        ee_clock_set(1000);
        ee_retrace_reset();
        order.clear();
    }
    void TearDown() override {
        ee_retrace_reset();
        ee_clock_use_virtual(false);
    }
};

TEST_F(RetraceTest, VirtualWaitMovesTheClockOneFieldAndRunsTheHandlersOnce) {
    ee_retrace_add_handler(first);
    ee_retrace_add_handler(second);
    ee_retrace_add_handler(first); // already there
    ee_retrace_wait();
    EXPECT_EQ(ee_clock_ticks(), 1000 + EE_RETRACE_TICKS);
    EXPECT_EQ(ee_retrace_count(), 1u);
    EXPECT_EQ(order, "a2b");
    ee_retrace_wait();
    EXPECT_EQ(ee_clock_ticks(), 1000 + 2 * EE_RETRACE_TICKS);
    EXPECT_EQ(order, "a2ba2b");
}

TEST_F(RetraceTest, PollRunsOnlyTheRetracesWhoseTimeHasCome) {
    ee_retrace_add_handler(second);
    EXPECT_EQ(ee_retrace_poll(), 0u);
    ee_clock_advance(EE_RETRACE_TICKS * 5 / 2); // two and a half fields
    EXPECT_EQ(ee_retrace_poll(), 2u);
    EXPECT_EQ(ee_retrace_poll(), 0u);
    EXPECT_EQ(order, "bb");
    // A wait after a late poll still waits for the next retrace, not a past one.
    ee_retrace_wait();
    EXPECT_EQ(ee_retrace_count(), 3u);
    EXPECT_EQ(ee_clock_ticks(), 1000 + 3 * EE_RETRACE_TICKS);
}

// Retraces that came due while the game worked have passed, polled or not:
// a wait is for the next one.
TEST_F(RetraceTest, WaitAfterLongWorkRunsThePassedRetracesAndWaitsForTheNext) {
    ee_clock_advance(EE_RETRACE_TICKS * 5 / 2);
    ee_retrace_wait();
    EXPECT_EQ(ee_retrace_count(), 3u);
    EXPECT_EQ(ee_clock_ticks(), 1000 + 3 * EE_RETRACE_TICKS);
}

// A wait the host wakes late runs only the retrace it waited for. Those it
// slept through are made up by the next waits, one each and at once, and
// polls leave them; beyond the make-up, the retraces are the poll's again.
TEST_F(RetraceTest, LateWakeRunsOnlyTheRetraceWaitedForAndTheNextWaitsMakeUpTheRest) {
    const u64 F = EE_RETRACE_TICKS;
    for (u64 late : {F / 4, F * 3 / 2, F * 7 / 2, F * (EE_RETRACE_MAKE_UP * 2 + 5) / 2}) {
        ee_retrace_reset();
        ee_retrace_add_handler(second);
        order.clear();
        const u64 t0 = ee_clock_ticks();
        ee_clock_delay_next_wake(late);
        ee_retrace_wait();
        EXPECT_EQ(ee_retrace_count(), 1u) << late;
        EXPECT_EQ(order, "b") << late;
        const u64 woke = t0 + F + late;
        EXPECT_EQ(ee_clock_ticks(), woke) << late;
        const u64 passed = late / F, made_up = std::min(passed, EE_RETRACE_MAKE_UP);
        EXPECT_EQ(ee_retrace_poll(), 0u) << late;
        for (u64 k = 1; k <= made_up; ++k) {
            ee_retrace_wait();
            EXPECT_EQ(ee_retrace_count(), 1 + k) << late;
            EXPECT_EQ(ee_clock_ticks(), woke) << late;
        }
        EXPECT_EQ(ee_retrace_poll(), passed - made_up) << late;
        EXPECT_EQ(ee_retrace_count(), 1 + passed) << late;
        // The next wait sleeps again, and wakes on time.
        ee_retrace_wait();
        EXPECT_EQ(ee_clock_ticks(), t0 + (2 + passed) * F) << late;
        EXPECT_EQ(ee_retrace_count(), 2 + passed) << late;
    }
}

TEST_F(RetraceTest, RemovedHandlerNoLongerRuns) {
    ee_retrace_add_handler(first);
    ee_retrace_add_handler(second);
    ee_retrace_remove_handler(first);
    ee_retrace_wait();
    EXPECT_EQ(order, "b");
}

TEST(RetraceRealTime, WaitSleepsUntilTheFieldIsDue) {
    ee_clock_use_virtual(false);
    ee_retrace_reset();
    const u64 due = ee_retrace_next_due();
    ee_retrace_wait();
    EXPECT_GE(ee_clock_ticks(), due);
    // However late a loaded machine wakes the thread, only the retrace
    // waited for has run.
    EXPECT_EQ(ee_retrace_count(), 1u);
    ee_retrace_reset();
}

} // namespace
