// The executable's roads with 1, 2 and 4 drawing threads: the attract loop
// headless with frames nobody looks at left undrawn (the default) and with
// every frame drawn, and the first floor played likewise. Each case says
// the wall clock and the processor time of all the game's threads; more
// threads are to cost no more processor time than they save in wall time
// where frames are drawn, and nothing where they are not. The memory case
// runs the attract loop for one, two and three cycles and says the resident
// size each run ended with: after the first cycle a cycle adds nothing.
#include "bench_run.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

struct road {
    const char* name;
    const char* script;
    int frames;
    const char* extra;
};

const road roads[] = {
    {"attract, frames nobody looks at undrawn", "0 0\n", 2000, " --gs-lazy on"},
    {"attract, every frame drawn", "0 0\n", 1500, " --gs-lazy off"},
    {"first floor, frames nobody looks at undrawn", KOVIR_BENCH_TO_THE_FLOOR "510 0 ly=-128\n",
     444, " --gs-lazy on"},
    {"first floor, every frame drawn", KOVIR_BENCH_TO_THE_FLOOR "510 0 ly=-128\n", 444,
     " --gs-lazy off"},
};

// Arguments: the road, the drawing threads.
void BM_DrawThreads_Road(benchmark::State& state) {
    const road& r = roads[state.range(0)];
    const int threads = int(state.range(1));
    const std::string path = bench_script_file(r.script);
    if (path.empty()) {
        state.SkipWithError("no temporary file");
        return;
    }
    state.SetLabel(r.name);
    double wall = 0, cpu = 0;
    for (auto _ : state) {
        const bench_timed_run run = bench_run_kovir(
            path, r.frames, std::string(r.extra) + " --gs-threads " + std::to_string(threads));
        if (run.ticks < 0) {
            state.SkipWithError("the game did not finish its run");
            break;
        }
        state.SetIterationTime(run.seconds);
        wall += run.seconds;
        cpu += run.cpu_seconds;
    }
    std::remove(path.c_str());
    const double n = double(state.iterations());
    if (n > 0) {
        state.counters["cpu_s"] = cpu / n;
        state.counters["frames_per_cpu_s"] = double(r.frames) * n / cpu;
        state.counters["frames_per_s"] = double(r.frames) * n / wall;
    }
}
BENCHMARK(BM_DrawThreads_Road)
    ->ArgsProduct({{0, 1, 2, 3}, {1, 2, 4}})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// Frames of one attract cycle (movie, logos, demos, rankings, back to the
// movie).
constexpr int FRAMES_PER_CYCLE = 5600;

// The resident size (KB) a headless attract run of `frames` ended with at
// its largest; -1 when it could not run.
long attract_max_rss_kb(int frames) {
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        const std::string f = std::to_string(frames);
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        execl(KOVIR_BINARY, KOVIR_BINARY, "--disc", KOVIR_DEMO_DISC, "--headless", "--no-card",
              "--seed", "1", "--gs-threads", "1", "--frames", f.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage use{};
    if (wait4(pid, &status, 0, &use) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return use.ru_maxrss;
}

void BM_Attract_ResidentPerCycle(benchmark::State& state) {
    long rss[3] = {};
    for (auto _ : state) {
        for (int c = 0; c < 3; c++) {
            rss[c] = attract_max_rss_kb(FRAMES_PER_CYCLE * (c + 1));
            if (rss[c] < 0) {
                state.SkipWithError("the game did not finish its run");
                return;
            }
        }
    }
    state.counters["MB_after_1"] = double(rss[0]) / 1024;
    state.counters["MB_after_2"] = double(rss[1]) / 1024;
    state.counters["MB_after_3"] = double(rss[2]) / 1024;
    state.counters["MB_per_cycle_after_1"] = double(rss[2] - rss[0]) / 2 / 1024;
}
BENCHMARK(BM_Attract_ResidentPerCycle)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
