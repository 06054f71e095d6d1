// The bus clock behind the console's timer (147.456 MHz). Play reads real
// time; tests and headless runs switch to a virtual clock that only moves when
// told, so that runs are fast and repeatable. The virtual clock starts at
// nought, whatever real time went before; switching back to real time keeps
// the count going from where it was.
#pragma once
#include "platform/types.h"

constexpr u64 EE_BUS_CLOCK_HZ = 147456000;

void ee_clock_use_virtual(bool use_virtual);
bool ee_clock_is_virtual();
// Sets or moves the count (in either mode; real time carries on from there).
void ee_clock_set(u64 ticks);
void ee_clock_advance(u64 ticks);
u64 ee_clock_ticks();
// Waits until the count reaches ticks: the virtual clock moves there at once;
// real time sleeps until then, and may wake late on a busy host. Returns at
// once when the count is already there.
void ee_clock_wait_until(u64 ticks);
// The next wait of the virtual clock that has to move it ends this many ticks
// after its time, as a busy host wakes a sleeping thread late: how the pacing
// of the frames is tried against a loaded machine without real time.
void ee_clock_delay_next_wake(u64 ticks);

// The four processor timers: 16-bit counters, here all counting the bus clock
// divided by 256 (the slowest of their prescales), so that one wraps about
// every 114 ms. Timers other than 0 to 3 read 0.
constexpr u32 EE_TIMER_COUNT = 4;
u16 ee_timer_count(u32 timer);
