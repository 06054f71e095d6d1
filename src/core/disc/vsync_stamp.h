// Time stamps taken at every retrace from one of the processor timers,
// extended past the timer's 16 bits, and a read of a timer's count.
#pragma once
#include "platform/types.h"

constexpr s32 VSYNC_STAMP_COUNT = 8;

struct vsync_stamp_state {
    u32 timer; // 0 to 3
    u16 last_count;
    u32 high; // + 0x10000 whenever the count wrapped
    u32 stamps[VSYNC_STAMP_COUNT];
    s32 index; // next stamp to write
};
extern vsync_stamp_state vsync_stamp;

// Run by the vertical-blank service: one stamp of the selected timer.
void VSyncStampTimer();
// The 16-bit count of processor timer n.
u16 timer_count_read(u32 n);
