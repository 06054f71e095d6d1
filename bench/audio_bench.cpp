// The mix of a busy scene: six mono effects (22 050 and 32 000 Hz, looping)
// and two 44.1 kHz stereo streams, decoded, resampled and mixed into
// 48 000 Hz stereo; one iteration is one second of audio (50 retraces).
// The goal is 2 ms of one core or less per second of audio.
#include "bench_mix.h"

#include "adx/adx_writer.h"
#include "platform/ee/ee_memory.h"
#include "platform/sound/adxt/adxt.h"
#include "platform/sound/mixer/mixer.h"
#include "synth/synth.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>

namespace {

std::vector<u8> encoded(u32 rate, u32 channels, u32 frames, u32 seed) {
    adx_source src;
    src.rate = rate;
    src.channels = channels;
    std::vector<s16> a = synth_tone(rate, frames, 110.0 * (seed + 1), 8000, SYNTH_SAW);
    synth_mix(&a, synth_noise(frames, 2000, seed));
    src.pcm = channels == 2 ? synth_stereo(a, synth_tone(rate, frames, 330.0, 7000)) : a;
    src.looped = true;
    src.loop_start = 0;
    src.loop_end = frames / 32 * 32;
    std::vector<u8> file;
    std::string why;
    if (!adx_encode(src, &file, nullptr, &why)) std::abort();
    return file;
}

void BM_MixSixEffectsAndTwoStreams(benchmark::State& state) {
    adxt_reset();
    std::vector<std::vector<u8>> files;
    for (u32 i = 0; i < 6; ++i)
        files.push_back(encoded(i % 2 ? 22050 : 32000, 1, 8000 + 3200 * i, i));
    for (u32 i = 0; i < 2; ++i)
        files.push_back(encoded(44100, 2, 44100 * 3, 10 + i));
    const std::vector<u8> acx = acx_build(files);
    u8* at = bench_collection_in_memory(acx);
    static u8 work[8][16];
    for (int i = 0; i < 8; ++i) {
        ADXT p = ADXT_Create(2, work[i], 16);
        ADXT_SetOutVol(p, -30 * i);
        ADXT_StartMemIdx(p, at, i);
    }
    bench_mix_seconds(state);
    adxt_reset();
    ee_memory_release(at);
}
BENCHMARK(BM_MixSixEffectsAndTwoStreams)->Unit(benchmark::kMillisecond);

} // namespace
