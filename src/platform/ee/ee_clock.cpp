#include "platform/ee/ee_clock.h"

#include <atomic>
#include <chrono>
#include <ctime>

namespace {

using steady = std::chrono::steady_clock;

const steady::time_point epoch = steady::now();
std::atomic<bool> virtual_mode{false};
// Real mode: count = offset + elapsed time; virtual mode: count = offset.
std::atomic<u64> offset{0};
u64 wake_delay; // virtual mode: how late the next wait that sleeps ends

constexpr u64 NS_PER_S = 1000000000;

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
    // The virtual clock starts at nought: how long the start-up took in real
    // time must not move what a run on it stamps.
    const u64 now = use_virtual ? 0 : ee_clock_ticks();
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

void ee_clock_wait_until(u64 ticks) {
    if (virtual_mode) {
        if (offset < ticks) {
            offset = ticks + wake_delay;
            wake_delay = 0;
        }
        return;
    }
    // An absolute deadline on the monotonic clock steady_clock reads: being
    // preempted on the way to sleep does not lengthen the sleep, and a wake
    // by a signal sleeps again.
    const u64 epoch_ns = static_cast<u64>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(epoch.time_since_epoch()).count());
    while (ee_clock_ticks() < ticks) {
        // Ticks from the epoch to ns, rounded up, the inverse of elapsed_ticks.
        const u64 t = ticks - offset;
        const u64 at = epoch_ns + t / 2304 * 15625 + (t % 2304 * 15625 + 2303) / 2304;
        const timespec when{static_cast<time_t>(at / NS_PER_S), static_cast<long>(at % NS_PER_S)};
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &when, nullptr);
    }
}

void ee_clock_delay_next_wake(u64 ticks) {
    wake_delay = ticks;
}

u16 ee_timer_count(u32 timer) {
    return timer < EE_TIMER_COUNT ? static_cast<u16>(ee_clock_ticks() >> 8) : 0;
}
