// The console's real-time clock. In play it reads the host's local time; on
// the virtual clock (headless runs, tests) it reads a set date moved on by the
// virtual clock, so a headless run names, stamps and times its saves the same
// way every time.
#pragma once
#include "platform/types.h"

// A moment in plain numbers (year 2000-2099 as four digits).
struct ee_rtc_time {
    s32 year, month, day, hour, minute, second;
};

// The clock read: status 0, then second, minute, hour, 0, day, month and the
// year within the century, in binary-coded decimal.
struct ee_rtc_record {
    u8 status;
    u8 second;
    u8 minute;
    u8 hour;
    u8 pad;
    u8 day;
    u8 month;
    u8 year;
};
static_assert(sizeof(ee_rtc_record) == 8);

// The date the virtual clock starts from (2001-01-01 00:00:00 until set).
void ee_rtc_set_start(const ee_rtc_time& start);
// "YYYY-MM-DDTHH:MM:SS" with a year 2000-2099 and a real date; false otherwise.
bool ee_rtc_parse(const char* text, ee_rtc_time* out);

ee_rtc_time ee_rtc_now();
// Answers 0 with the record filled.
s32 ee_rtc_read(ee_rtc_record* out);
// The system timer count (the bus clock), read when the clock read fails.
u64 ee_rtc_timer_count();
