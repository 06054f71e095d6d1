#include "platform/ee/ee_clock.h"

#include <atomic>
#include <chrono>

namespace {

using steady = std::chrono::steady_clock;

const steady::time_point epoch = steady::now();
std::atomic<bool> virtual_mode{false};
// Real mode: count = offset + elapsed time; virtual mode: count = offset.
std::atomic<u64> offset{0};

u64 elapsed_ticks() {
    auto ns = static_cast<u64>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(steady::now() - epoch).count());
    // ns * 147456000 / 1e9 = ns * 2304 / 15625, split to stay exact without overflow.
    return ns / 15625 * 2304 + ns % 15625 * 2304 / 15625;
}

} // namespace

u64 ee_clock_ticks() {
    return virtual_mode ? offset.load() : offset + elapsed_ticks();
}

void ee_clock_use_virtual(bool use_virtual) {
    if (use_virtual == virtual_mode) return;
    u64 now = ee_clock_ticks();
    virtual_mode = use_virtual;
    offset = use_virtual ? now : now - elapsed_ticks();
}

bool ee_clock_is_virtual() {
    return virtual_mode;
}

void ee_clock_set(u64 ticks) {
    offset = virtual_mode ? ticks : ticks - elapsed_ticks();
}

void ee_clock_advance(u64 ticks) {
    offset += ticks;
}

u16 ee_timer_count(u32 timer) {
    return timer < EE_TIMER_COUNT ? static_cast<u16>(ee_clock_ticks() >> 8) : 0;
}
