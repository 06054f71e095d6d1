// --trace-card: a line at each step change of a card job and at its end.
#include "core/os/frame_clock.h"
#include "save/memcard.h"

#include <cstdio>

namespace {

void print_step(s32 phase, s32 step, s32 title, s32 body) {
    std::printf("kovir: tick %u card phase %d step %d title %d body %d\n", run_tick, phase,
                step, title, body);
}

void print_end(s32 result, bool has_result, u32 crc) {
    if (s32(crc) < 0)
        std::printf("kovir: tick %u card end result %d has-result %d crc none\n", run_tick,
                    result, has_result ? 1 : 0);
    else
        std::printf("kovir: tick %u card end result %d has-result %d crc %04X\n", run_tick,
                    result, has_result ? 1 : 0, crc);
}

} // namespace

void memcard_trace_print() {
    memcard_trace.step = print_step;
    memcard_trace.end = print_end;
}
