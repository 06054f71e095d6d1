#include "platform/ee/ee_retrace.h"

#include "platform/ee/ee_clock.h"
#include "platform/stop/ee_fatal.h"
#include "platform/gs/gs.h"

namespace {

constexpr u32 MAX_HANDLERS = 4;

ee_vblank_handler handlers[MAX_HANDLERS];
u32 handler_count;
u64 next_due = EE_RETRACE_TICKS;
u64 count;
// Where the clock stood when the last wait woke.
u64 woke_at;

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
    woke_at = 0;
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
    while (ee_clock_ticks() >= next_due) {
        run_retrace();
        ++ran;
    }
    return ran;
}

void ee_retrace_wait() {
    // A wait runs only the retrace it waited for, however late the host
    // wakes the thread: the frame code counts retraces to decide when a frame
    // shows, and a wake a field late that ran two at once would show the
    // frame a field late and count every later frame from there. A retrace
    // the thread slept through is left to the next poll, or is the one the
    // next wait waits for, at once.
    if (next_due <= woke_at) {
        run_retrace();
        return;
    }
    // Those that came due while the game worked have passed, as they pass on
    // the console while it works: the wait is for the next.
    ee_retrace_poll();
    ee_clock_wait_until(next_due);
    woke_at = ee_clock_ticks();
    run_retrace();
}

u64 ee_retrace_count() {
    return count;
}

u64 ee_retrace_next_due() {
    return next_due;
}
