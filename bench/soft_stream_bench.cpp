// The per-tick work of the soft-stream ports and the stream slots with all
// ten ports busy: ten music ports fading in and out, so that every tick
// works out and sends ten volumes and the effect master. The goal is 10 us
// or less a tick.
#include "core/memory/alloc.h"
#include "core/os/os.h"
#include "sound/MusyXEmu.h"
#include "sound/soft_stream.h"
#include "sound/sound_system.h"

#include <benchmark/benchmark.h>

namespace {

void BM_SoftStreamTickTenPortsBusy(benchmark::State& state) {
    OSInit();
    system_heap_init();
    mxe_reset_for_tests();
    mxeInit();
    sound_init();
    for (s32 n = 0; n < SOFT_STREAM_PORTS; ++n) {
        const s16 port = soft_stream_start_bgm(100 + n);
        // Past its start: the slot plays (no file behind it, so nothing
        // reaches the mix and the slot's stream keeps only its volume).
        soft_stream_ports[port].handle = soft_stream_ports[port].pending_handle;
        soft_stream_ports[port].countdown = -1;
        soft_stream_ports[port].start_state = SOFT_STREAM_IDLE;
        stream_slots[port].state = STREAM_SLOT_PLAYING;
    }
    s32 tick = 0;
    for (auto _ : state) {
        if (tick++ % 40 == 0)
            for (s32 n = 0; n < SOFT_STREAM_PORTS; ++n)
                soft_stream_fade(100 + n, 40, s8(tick / 40 % 2 ? 100 : 20));
        soft_stream_frame();
        benchmark::DoNotOptimize(se_master);
    }
    mxe_reset_for_tests();
    soft_stream_reset();
    OSFreeArena();
}
BENCHMARK(BM_SoftStreamTickTenPortsBusy);

} // namespace
