#include "platform/ee/ee_retrace.h"

#include "platform/ee/ee_clock.h"
#include "platform/stop/ee_fatal.h"
#include "platform/gs/gs.h"

#include <algorithm>

namespace {

constexpr u32 MAX_HANDLERS = 4;

ee_vblank_handler handlers[MAX_HANDLERS];
u32 handler_count;
u64 next_due = EE_RETRACE_TICKS;
u64 count;
// Retraces due up to here came while the last wait slept and the host had not
// yet woken the thread: they are made up by waits, one a wait, and the polls
// leave them.
u64 slept_until;

void run_retrace() {
    next_due += EE_RETRACE_TICKS;
    ++count;
    for (u32 i = 0; i < handler_count; ++i)
        handlers[i](EE_INTC_VBLANK_START);
    gs_priv_vblank();
}

} // namespace

void ee_retrace_reset() {
    handler_count = 0;
    count = 0;
    next_due = ee_clock_ticks() + EE_RETRACE_TICKS;
    slept_until = 0;
}

void ee_retrace_add_handler(ee_vblank_handler handler) {
    for (u32 i = 0; i < handler_count; ++i) {
        if (handlers[i] == handler) return;
    }
    if (handler_count == MAX_HANDLERS)
        ee_fatal("more than %u vertical-blank handlers", MAX_HANDLERS);
    handlers[handler_count++] = handler;
}

void ee_retrace_remove_handler(ee_vblank_handler handler) {
    for (u32 i = 0; i < handler_count; ++i) {
        if (handlers[i] != handler) continue;
        for (u32 j = i + 1; j < handler_count; ++j)
            handlers[j - 1] = handlers[j];
        --handler_count;
        return;
    }
}

u32 ee_retrace_poll() {
    u32 ran = 0;
    while (ee_clock_ticks() >= next_due && next_due > slept_until) {
        run_retrace();
        ++ran;
    }
    return ran;
}

void ee_retrace_wait() {
    // A host that wakes the thread late (a busy machine, a virtual machine
    // whose processor was off running another) must not cost the game its
    // frames: the frame code counts retraces to decide when a frame shows, and
    // a frame that waited has done its work in time. So a wait runs only the
    // retrace it waited for; those it slept through are run by the next
    // waits, one each and at once, so the frames after it catch up with the
    // clock. Only a short lateness is made up: a longer stop of the program
    // (a debugger, a suspended process) passes as time the game lost.
    if (next_due <= slept_until) {
        run_retrace();
        return;
    }
    // Those that came due while the game worked have passed, as they pass on
    // the console while it works: the wait is for the next.
    ee_retrace_poll();
    const u64 due = next_due;
    ee_clock_wait_until(due);
    slept_until = std::min(ee_clock_ticks(), due + EE_RETRACE_MAKE_UP * EE_RETRACE_TICKS);
    run_retrace();
}

u64 ee_retrace_count() {
    return count;
}

u64 ee_retrace_next_due() {
    return next_due;
}
