// The attract loop headless, as the executable runs it from boot with no
// input. The demo case times demo ticks once its five characters are out
// (two runs of the same length apart, their difference divided by the ticks
// between them); the cycle case runs the whole attract cycle once and says
// how many times faster than real time (50 ticks a second) it went, by the
// game's processor time.
#include "bench_run.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// The demo starts at tick 62 and waits 50 ticks; its fifth character comes
// at 60-Hz unit 36 (tick 802 at 50 Hz), and it ends with its movie at tick
// 2115.
constexpr int FRAMES_CHARACTERS_OUT = 440;
constexpr int FRAMES_LATER = 1040;
// The whole cycle back to the first logo's demo: 7906 ticks.
constexpr int FRAMES_CYCLE = 4200;

std::string script_file() {
    char path[] = "/tmp/kovir_bench_demo_XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return "";
    close(fd);
    std::ofstream(path) << "0 0\n";
    return path;
}

void BM_Demo_TickWithFiveCharacters(benchmark::State& state) {
    const std::string path = script_file();
    if (path.empty()) {
        state.SkipWithError("no temporary file");
        return;
    }
    double cpu = 0;
    long ticks = 0;
    for (auto _ : state) {
        const bench_timed_run a = bench_run_kovir(path, FRAMES_CHARACTERS_OUT);
        const bench_timed_run b = bench_run_kovir(path, FRAMES_LATER);
        if (a.ticks < 0 || b.ticks < 0) {
            state.SkipWithError("the game did not finish its run");
            break;
        }
        const double s = b.cpu_seconds - a.cpu_seconds;
        const long n = b.ticks - a.ticks;
        state.SetIterationTime(n > 0 && s > 0 ? s / double(n) : 1e-9);
        cpu += s;
        ticks += n;
    }
    std::remove(path.c_str());
    if (ticks > 0) state.counters["ms_per_tick"] = 1000.0 * cpu / double(ticks);
}
BENCHMARK(BM_Demo_TickWithFiveCharacters)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void BM_Attract_FullCycle(benchmark::State& state) {
    const std::string path = script_file();
    if (path.empty()) {
        state.SkipWithError("no temporary file");
        return;
    }
    // 1: frames nothing looks at left undrawn (the executable's default);
    // 0: every frame drawn.
    const bool lazy = state.range(0) != 0;
    state.SetLabel(lazy ? "frames nobody looks at undrawn" : "every frame drawn");
    for (auto _ : state) {
        const bench_timed_run r =
            bench_run_kovir(path, FRAMES_CYCLE, lazy ? " --gs-lazy on" : " --gs-lazy off");
        if (r.ticks < 0 || r.cpu_seconds <= 0) {
            state.SkipWithError("the game did not finish its run");
            break;
        }
        state.SetIterationTime(r.cpu_seconds);
        state.counters["ticks"] = double(r.ticks);
        state.counters["x_real_time"] = double(r.ticks) / 50.0 / r.cpu_seconds;
    }
    std::remove(path.c_str());
}
BENCHMARK(BM_Attract_FullCycle)
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

} // namespace
