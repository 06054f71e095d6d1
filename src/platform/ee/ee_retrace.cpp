#include "platform/ee/ee_retrace.h"

#include "platform/ee/ee_clock.h"
#include "platform/stop/ee_fatal.h"
#include "platform/gs/gs.h"

#include <chrono>
#include <thread>

namespace {

constexpr u32 MAX_HANDLERS = 4;

ee_vblank_handler handlers[MAX_HANDLERS];
u32 handler_count;
u64 next_due = EE_RETRACE_TICKS;
u64 count;

void run_retrace() {
    next_due += EE_RETRACE_TICKS;
    ++count;
    for (u32 i = 0; i < handler_count; ++i)
        handlers[i](EE_INTC_VBLANK_START);
    gs_priv_vblank();
}

void sleep_until_due() {
    while (true) {
        u64 now = ee_clock_ticks();
        if (now >= next_due) return;
        u64 ns = (next_due - now) * 15625 / 2304;
        std::this_thread::sleep_for(std::chrono::nanoseconds(ns));
    }
}

} // namespace

void ee_retrace_reset() {
    handler_count = 0;
    count = 0;
    next_due = ee_clock_ticks() + EE_RETRACE_TICKS;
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
    ee_retrace_poll();
    if (ee_clock_is_virtual()) {
        ee_clock_set(next_due);
    } else {
        sleep_until_due();
    }
    ee_retrace_poll();
}

u64 ee_retrace_count() {
    return count;
}

u64 ee_retrace_next_due() {
    return next_due;
}
