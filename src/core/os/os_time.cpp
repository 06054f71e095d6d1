// The time base: the bus-clock timer, and its split into calendar time.
#include "core/os/os.h"

#include "platform/ee/ee_clock.h"

namespace {

constexpr u64 seconds_per_day = 86400;
constexpr u64 days_per_400_years = 146097;

bool is_leap(s32 year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

constexpr s32 month_days[2][12] = {{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
                                   {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};

// Breaks a day of a 400-year cycle (0..146096) into year within the cycle and
// day of that year. The cycle's first century and every fourth year are one
// day longer, except the first year of the other centuries.
void split_cycle_day(s32 day, s32* year, s32* yday) {
    s32 y = 0;
    for (s32 length = 36525; y < 300 && day >= length; length = 36524) {
        day -= length;
        y += 100;
    }
    while (y % 100 < 96) {
        s32 length = (y % 100 == 0 && y % 400 != 0) ? 1460 : 1461;
        if (day < length) break;
        day -= length;
        y += 4;
    }
    while (y % 4 < 3) {
        s32 length = is_leap(y) ? 366 : 365;
        if (day < length) break;
        day -= length;
        y += 1;
    }
    *year = y;
    *yday = day;
}

} // namespace

u64 OSGetTime() {
    return ee_clock_ticks();
}

s32 OSGetTick() {
    return static_cast<s32>(static_cast<u32>(ee_clock_ticks()));
}

void OSTicksToCalendarTime(u64 ticks, OSCalendarTime* out) {
    u64 seconds = ticks / OS_TIMER_CLOCK;
    u64 rest = ticks % OS_TIMER_CLOCK;
    // Exact integer arithmetic: through single precision the last ticks of a
    // second would round up to a whole second of microseconds.
    auto usec = static_cast<s32>(rest * 1000000 / OS_TIMER_CLOCK);
    out->msec = usec / 1000;
    out->usec = usec - out->msec * 1000;

    u64 days = seconds / seconds_per_day;
    auto day_seconds = static_cast<s32>(seconds % seconds_per_day);
    out->sec = day_seconds % 60;
    out->min = day_seconds / 60 % 60;
    out->hour = day_seconds / 3600;
    out->wday = static_cast<s32>(days % 7);

    s32 year_in_cycle;
    s32 yday;
    split_cycle_day(static_cast<s32>(days % days_per_400_years), &year_in_cycle, &yday);
    out->year = static_cast<s32>(days / days_per_400_years * 400) + year_in_cycle;
    out->yday = yday;
    const s32* lengths = month_days[is_leap(year_in_cycle)];
    s32 mon = 0;
    while (yday >= lengths[mon])
        yday -= lengths[mon++];
    out->mon = mon;
    out->mday = yday + 1;
}
