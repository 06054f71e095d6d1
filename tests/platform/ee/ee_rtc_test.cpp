/*
 * Checks the parsing of start dates and the console clock built on them. The date read is the
 * start date plus the bus clock's ticks at EE_BUS_CLOCK_HZ to the second, so a test moves the
 * virtual clock instead of waiting.
 */
#include "platform/ee/ee_clock.h"
#include "platform/ee/ee_rtc.h"

#include <gtest/gtest.h>

namespace {

TEST(ConsoleClock, DatesOnTheCommandLine) {
    const struct {
        const char* text;
        bool ok;
    } table[] = {
        {"2001-01-01T00:00:00", true},  {"2024-02-29T23:59:59", true},
        {"2001-02-29T00:00:00", false}, {"2100-01-01T00:00:00", false},
        {"1999-12-31T23:59:59", false}, {"2001-01-01 00:00:00", false},
        {"2001-1-01T00:00:00", false},  {"2001-01-01T00:00:00Z", false},
        {"2001-01-01T24:00:00", false}, {"", false},
    };
    // Refused are days the calendar lacks, years on either side of 2000 to 2099, and text that
    // strays from the exact shape by even one character.
    for (const auto& row : table) {
        ee_rtc_time t;
        EXPECT_EQ(ee_rtc_parse(row.text, &t), row.ok) << row.text;
    }
}

TEST(ConsoleClock, TheVirtualClockMovesTheSetDateOn) {
    ee_clock_use_virtual(true);
    ee_clock_set(0);
    ee_rtc_time start;
    ASSERT_TRUE(ee_rtc_parse("2099-12-31T23:59:58", &start));
    ee_rtc_set_start(start);
    ee_rtc_record r;
    EXPECT_EQ(ee_rtc_read(&r), 0);
    EXPECT_EQ(r.status, 0);
    // The record is in binary-coded decimal, 58 seconds reading as 0x58, and its year keeps two
    // digits.
    EXPECT_EQ(r.second, 0x58);
    EXPECT_EQ(r.minute, 0x59);
    EXPECT_EQ(r.hour, 0x23);
    EXPECT_EQ(r.pad, 0);
    EXPECT_EQ(r.day, 0x31);
    EXPECT_EQ(r.month, 0x12);
    EXPECT_EQ(r.year, 0x99);
    ee_clock_advance(3 * EE_BUS_CLOCK_HZ); // across the year's end
    const ee_rtc_time t = ee_rtc_now();
    // 58 + 3 seconds carries through every field into 2100, a year the parser refuses as a start.
    EXPECT_EQ(t.year, 2100);
    EXPECT_EQ(t.month, 1);
    EXPECT_EQ(t.day, 1);
    EXPECT_EQ(t.second, 1);
    ASSERT_TRUE(ee_rtc_parse("2024-02-28T12:00:00", &start));
    ee_rtc_set_start(start);
    ee_clock_set(u64(86400) * EE_BUS_CLOCK_HZ); // a leap day
    EXPECT_EQ(ee_rtc_now().day, 29);
    ee_clock_set(u64(2 * 86400) * EE_BUS_CLOCK_HZ);
    EXPECT_EQ(ee_rtc_now().month, 3);
    ASSERT_TRUE(ee_rtc_parse("2001-01-01T00:00:00", &start));
    ee_rtc_set_start(start);
    ee_clock_use_virtual(false);
}

} // namespace
