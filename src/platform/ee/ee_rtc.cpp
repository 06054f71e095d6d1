/*
 * Tells the time from one of two sources, chosen afresh at each call: the start date plus the
 * virtual clock's whole seconds, or the host's local time. ee_rtc_read packs that moment into the
 * console's record. Dates given as text are checked against the same month lengths that
 * add_seconds steps by.
 */
#include "platform/ee/ee_rtc.h"

#include "platform/ee/ee_clock.h"

#include <cstdio>
#include <ctime>

namespace {

ee_rtc_time start = {2001, 1, 1, 0, 0, 0};

bool leap(s32 y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

s32 month_days(s32 y, s32 m) {
    static const s32 days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && leap(y) ? 29 : days[m - 1];
}

u8 bcd(s32 v) {
    // Tens go in the high four bits, so 59 becomes 0x59. This holds for 0 to 99, hence the year is
    // passed modulo 100.
    return u8((v / 10) << 4 | (v % 10));
}

// Moves a moment on by whole seconds.
ee_rtc_time add_seconds(ee_rtc_time t, u64 seconds) {
    // Each unit carries into the next: 23:59:59 plus 2 seconds gives 00:00:01 and one day.
    u64 s = u64(t.second) + seconds;
    t.second = s32(s % 60);
    u64 m = u64(t.minute) + s / 60;
    t.minute = s32(m % 60);
    u64 h = u64(t.hour) + m / 60;
    t.hour = s32(h % 24);
    u64 days = h / 24;
    while (days > 0) {
        const s32 left = month_days(t.year, t.month) - t.day;
        if (days <= u64(left)) {
            t.day += s32(days);
            break;
        }
        // The extra day is the step onto the 1st: 30 January plus 3 days uses up 2 and ends on 2
        // February.
        days -= u64(left) + 1;
        t.day = 1;
        if (++t.month > 12) {
            t.month = 1;
            ++t.year;
        }
    }
    return t;
}

} // namespace

void ee_rtc_set_start(const ee_rtc_time& when) {
    start = when;
}

bool ee_rtc_parse(const char* text, ee_rtc_time* out) {
    ee_rtc_time t{};
    char tail = 0;
    if (std::sscanf(text, "%4d-%2d-%2dT%2d:%2d:%2d%c", &t.year, &t.month, &t.day, &t.hour,
                    &t.minute, &t.second, &tail) != 6)
        return false;
    // Every field written out at its full width, nothing after it.
    const char* shape = "dddd-dd-ddTdd:dd:dd";
    // sscanf also accepts short or signed numbers, such as "2001-1-1". A text that ends early
    // fails here too, so text[19] is read only after 19 matching characters.
    for (int i = 0; shape[i]; ++i) {
        const char c = text[i];
        if (shape[i] == 'd' ? (c < '0' || c > '9') : c != shape[i]) return false;
    }
    if (text[19] != 0) return false;
    // The month is tested before month_days uses it as an index.
    if (t.year < 2000 || t.year > 2099 || t.month < 1 || t.month > 12 || t.day < 1 ||
        t.day > month_days(t.year, t.month) || t.hour > 23 || t.minute > 59 || t.second > 59)
        return false;
    *out = t;
    return true;
}

ee_rtc_time ee_rtc_now() {
    if (ee_clock_is_virtual()) return add_seconds(start, ee_clock_ticks() / EE_BUS_CLOCK_HZ);
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

s32 ee_rtc_read(ee_rtc_record* out) {
    const ee_rtc_time t = ee_rtc_now();
    *out = {0, bcd(t.second), bcd(t.minute), bcd(t.hour),
            0, bcd(t.day),    bcd(t.month),  bcd(t.year % 100)};
    return 0;
}

u64 ee_rtc_timer_count() {
    return ee_clock_ticks();
}
