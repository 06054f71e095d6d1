/*
 * Checks how bus clock ticks become a time, a tick count and a calendar date, along with a few
 * system settings. The clock test switches to a virtual clock so that the values are exact; the
 * calendar tests pass ticks in directly and need no clock. Clock mode, language and sound mode are
 * global, so the tests set them back before they end.
 */
#include "core/os/os.h"
#include "platform/ee/ee_clock.h"
#include "platform/ee/ee_config.h"

#include <gtest/gtest.h>

namespace {

constexpr u64 ticks_per_day = OS_TIMER_CLOCK * 86400;

TEST(OsTime, TimeAndTickReadTheBusClock) {
    ee_clock_use_virtual(true);
    ee_clock_set(0x1'8000'0001ull);
    EXPECT_EQ(OSGetTime(), 0x1'8000'0001ull);
    // The tick is the low 32 bits of the time read as signed, so it is negative here while the
    // 64-bit time is not.
    EXPECT_EQ(OSGetTick(), static_cast<s32>(0x80000001u));
    ee_clock_advance(OS_TIMER_CLOCK);
    EXPECT_EQ(OSGetTime(), 0x1'8000'0001ull + OS_TIMER_CLOCK);
    ee_clock_use_virtual(false);
}

TEST(OsTime, CalendarDates) {
    struct row {
        const char* what;
        u64 day;
        s32 year, mon, mday, yday;
    };
    // Months and days of the year count from 0, days of the month from 1. Day 693961 is 1900 * 365
    // plus the 461 leap days of years 0 to 1899. Years 397 to 399 have 365 days each, so going
    // back 3 * 365 from the end of the cycle lands on the last day of 396.
    const row rows[] = {
        {"day 0", 0, 0, 0, 1, 0},
        {"leap day of year 0", 59, 0, 1, 29, 59},
        {"1 January 1900", 693961, 1900, 0, 1, 0},
        {"1900 is common: 1 March", 693961 + 59, 1900, 2, 1, 59},
        {"1 January 2000", 730485, 2000, 0, 1, 0},
        {"2000 is leap: 29 February", 730485 + 59, 2000, 1, 29, 59},
        {"31 December 1999", 730484, 1999, 11, 31, 364},
        {"last day of a cycle", 146096, 399, 11, 31, 364},
        {"first day of the next cycle", 146097, 400, 0, 1, 0},
        {"last day of a leap year in the last century", 146096 - 365 * 3, 396, 11, 31, 365},
        {"last day the timer reaches", 0xffffffffffffffffull / ticks_per_day, 3964, 3, 5, 95},
    };
    for (const row& r : rows) {
        OSCalendarTime t{};
        OSTicksToCalendarTime(r.day * ticks_per_day, &t);
        EXPECT_EQ(t.year, r.year) << r.what;
        EXPECT_EQ(t.mon, r.mon) << r.what;
        EXPECT_EQ(t.mday, r.mday) << r.what;
        EXPECT_EQ(t.yday, r.yday) << r.what;
        EXPECT_EQ(t.wday, static_cast<s32>(r.day % 7)) << r.what;
        EXPECT_EQ(t.hour + t.min + t.sec + t.msec + t.usec, 0) << r.what;
    }
}

TEST(OsTime, CalendarTimeOfDay) {
    OSCalendarTime t{};
    // 123456 microseconds, rounded up to a whole tick.
    u64 ticks = 3 * ticks_per_day + (23 * 3600 + 59 * 60 + 58) * OS_TIMER_CLOCK +
                123456 * OS_TIMER_CLOCK / 1000000 + 1;
    OSTicksToCalendarTime(ticks, &t);
    EXPECT_EQ(t.mday, 4);
    EXPECT_EQ(t.hour, 23);
    EXPECT_EQ(t.min, 59);
    EXPECT_EQ(t.sec, 58);
    EXPECT_EQ(t.msec, 123);
    EXPECT_EQ(t.usec, 456);
    // The last tick of a second stays inside it.
    OSTicksToCalendarTime(OS_TIMER_CLOCK - 1, &t);
    EXPECT_EQ(t.sec, 0);
    EXPECT_EQ(t.msec, 999);
    EXPECT_EQ(t.usec, 999);
}

TEST(OsSystem, Queries) {
    EXPECT_EQ(OSGetLanguage(), 0);
    ee_config_set_language(2);
    EXPECT_EQ(OSGetLanguage(), 2);
    ee_config_set_language(0);
    EXPECT_EQ(OSGetPhysicalMemorySize(), 0x2000000u);
    EXPECT_EQ(OSGetSimulatedMemorySize(), 0x2000000u);
    EXPECT_EQ(OSGetSoundMode(), 1);
    OSSetSoundMode(0);
    EXPECT_EQ(OSGetSoundMode(), 0);
    OSSetSoundMode(1);
}

} // namespace
