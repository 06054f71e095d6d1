// The mixing benchmarks' common parts: a collection of ADX files put in
// console memory as the game leaves it there, and one iteration timed as one
// second of audio (50 retraces of the players' service and the mix).
#pragma once
#include "platform/ee/ee_memory.h"
#include "platform/sound/adxt/adxt.h"
#include "platform/sound/mixer/mixer.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>

// Console memory holding `acx`, told to the players; give it back with
// ee_memory_release.
inline u8* bench_collection_in_memory(const std::vector<u8>& acx) {
    ee_memory_init();
    u8* at = static_cast<u8*>(ee_memory_take(u32(acx.size())));
    std::memcpy(at, acx.data(), acx.size());
    adxt_collection_told(at, acx.size());
    return at;
}

inline void bench_mix_seconds(benchmark::State& state) {
    std::vector<s16> out(MIXER_FRAMES_PER_RETRACE * 2);
    for (auto _ : state) {
        for (int r = 0; r < 50; ++r) {
            ADXM_ExecMain();
            mixer_render(out.data(), MIXER_FRAMES_PER_RETRACE);
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["audio_s"] = benchmark::Counter(
        double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
