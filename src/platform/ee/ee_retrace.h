// The vertical retrace of the 50 Hz display: one field every 20 ms of the
// bus clock. The console raises an interrupt at each retrace; here the
// retrace is noticed on the game thread whenever it waits or polls, and the
// vertical-blank handlers run there, in the order they would have run. With
// the virtual clock (ee_clock.h) a wait moves the clock to the next retrace
// at once, so headless runs never sleep and always count the same; with real
// time a wait sleeps until the retrace is due.
#pragma once
#include "platform/types.h"

constexpr u32 EE_RETRACE_HZ = 50;
constexpr u64 EE_RETRACE_TICKS = 147456000 / EE_RETRACE_HZ; // bus-clock ticks per field
// When the host wakes a waiting thread late, the fields it slept through are
// made up by the next waits, up to this many (see ee_retrace_wait).
constexpr u64 EE_RETRACE_MAKE_UP = 10;

// A vertical-blank handler, called with the interrupt cause (2).
typedef s32 (*ee_vblank_handler)(s32 cause);
constexpr s32 EE_INTC_VBLANK_START = 2;

// Forgets every handler and starts the retraces afresh: the next one is due a
// field after the clock's present count.
void ee_retrace_reset();
// Adds a handler (up to four; a handler given twice runs once). Handlers run
// in the order they were added, then the GS's feedback write of the field.
void ee_retrace_add_handler(ee_vblank_handler handler);
void ee_retrace_remove_handler(ee_vblank_handler handler);

// Runs every retrace whose time has come, but those the last wait slept
// through; returns how many ran.
u32 ee_retrace_poll();
// Runs the retraces already due, then waits for the next one and runs only
// it. A retrace the last wait slept through because the host woke the thread
// late (up to EE_RETRACE_MAKE_UP fields) is left to the next waits: each runs
// one of them at once, without sleeping.
void ee_retrace_wait();
// Retraces run since the last reset.
u64 ee_retrace_count();
// The bus-clock count at which the next retrace is due.
u64 ee_retrace_next_due();
