// One tick of a cut scene of 40 objects of 20 nodes, every channel keyed:
// the evaluation continues from each channel's cursor, so a tick costs a
// comparison per channel plus a step per key passed.
#include "core/math/math_mtx.h"
#include "core/os/frame_clock.h"
#include "core/os/os.h"
#include "scene/scene_demo.h"
#include "scene/scnplay.h"
#include "scene/scnplay_file.h"

#include <benchmark/benchmark.h>

namespace {

void scene_tick(benchmark::State& state) {
    OSInit();
    void* lo = OSInitAlloc(OSGetArenaLo(), OSGetArenaHi(), 2);
    OSSetCurrentHeap(OSCreateHeap(lo, OSGetArenaHi()));
    mtx_lib_init();
    tick_rate = 50;
    tick_rate_f = 50.0f;
    const std::vector<u8> file = scene_file_write({scene_dense(40, 20, 3000, 60)});
    if (!scnplay_load_image(0, "bench.bin", file.data(), u32(file.size()))) {
        state.SkipWithError("the scene file did not load");
        return;
    }
    const scn_entry* e = scnplay_entry(1);
    auto start = [&] {
        scnplay_clear();
        scnplay_state.scene = 1;
        scnplay_state.length = u16(u32(e->length) * 50u / 60u);
        scnplay_objects_build(e);
    };
    start();
    for (auto _ : state) {
        scnplay_main();
        if (!scnplay_state.scene) {
            state.PauseTiming();
            start();
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(scnplay_state.objects);
    }
    scnplay_objects_free();
    scnplay_file_free();
    OSFreeArena();
}
BENCHMARK(scene_tick)->Unit(benchmark::kMicrosecond);

} // namespace
