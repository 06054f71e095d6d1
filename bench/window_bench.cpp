// A window without a GPU: what the processor pays to scale a displayed
// picture (640 x 448) into the window's pixels, red and blue swapped as an X
// server's 24-bit visual wants them, per window size (scale 1, scale 2, a
// 1920 x 1080 screen's 4:3 box). At 25 frames a second, 0.4 ms a frame is 1 %
// of a core. scripts/measure-window measures the whole window road.
#include "platform/host/host_scale.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

void BM_ScaleIntoWindow(benchmark::State& state) {
    const u32 in_w = 640, in_h = 448;
    const u32 w = u32(state.range(0)), h = u32(state.range(1));
    std::vector<u8> in(size_t(in_w) * in_h * 4);
    std::mt19937 rng(25);
    for (u8& v : in)
        v = u8(rng());
    const size_t stride = size_t(w) * 4 + 64; // a window row wider than the box
    std::vector<u8> window(stride * h);
    for (auto _ : state) {
        host_scale_bilinear(in.data(), in_w, in_h, window.data(), w, h, stride, true);
        benchmark::DoNotOptimize(window.data());
    }
}
BENCHMARK(BM_ScaleIntoWindow)
    ->Args({640, 480})
    ->Args({1280, 960})
    ->Args({1440, 1080})
    ->Unit(benchmark::kMicrosecond);

} // namespace
