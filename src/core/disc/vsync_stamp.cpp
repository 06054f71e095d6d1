#include "core/disc/vsync_stamp.h"

#include "platform/ee/ee_clock.h"

vsync_stamp_state vsync_stamp;

// Nothing else writes these words, so the stamp needs no lock of its own.
void VSyncStampTimer() {
    u16 count = timer_count_read(vsync_stamp.timer);
    if (count < vsync_stamp.last_count) vsync_stamp.high += 0x10000;
    vsync_stamp.last_count = count;
    vsync_stamp.stamps[vsync_stamp.index] = vsync_stamp.high + count;
    vsync_stamp.index = (vsync_stamp.index + 1) % VSYNC_STAMP_COUNT;
}

u16 timer_count_read(u32 n) {
    return ee_timer_count(n);
}
