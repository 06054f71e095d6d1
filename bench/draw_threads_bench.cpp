// The executable's roads with 1, 2 and 4 drawing threads: the attract loop
// headless with frames nobody looks at left undrawn (the default) and with
// every frame drawn, and the first floor played likewise. Each case says
// the wall clock and the processor time of all the game's threads; more
// threads are to cost no more processor time than they save in wall time
// where frames are drawn, and nothing where they are not. The memory case
// runs the attract loop for ten cycles and says the resident size at the end
// of each and what each added: after the first cycle a cycle adds nothing.
#include "bench_run.h"

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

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

constexpr int CYCLES = 10;

// One headless attract run of `cycles` cycles, its mode changes and memory
// lines read as they come (line by line through stdbuf): at each start of
// the movie page, the cycle's first page, the resident size then and at its
// largest so far (kB), as the game measured them itself once the frame had
// given its free heap pages back. False when it could not run.
bool attract_resident_per_cycle(int cycles, std::vector<long>* now, std::vector<long>* peak) {
    int out[2];
    if (pipe(out) != 0) return false;
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        const std::string f = std::to_string(FRAMES_PER_CYCLE * (cycles + 1));
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        std::freopen("/dev/null", "w", stderr);
        execlp("stdbuf", "stdbuf", "-oL", KOVIR_BINARY, "--disc", KOVIR_DEMO_DISC, "--headless",
               "--no-card", "--seed", "1", "--gs-threads", "1", "--frames", f.c_str(),
               "--trace-modes", "--trace-memory", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    FILE* lines = fdopen(out[0], "r");
    char line[512];
    bool cycle_begins = false;
    while (lines && std::fgets(line, sizeof line, lines)) {
        if (std::strstr(line, "sub-mode SMD_ADV_MOVIE_INIT")) cycle_begins = true;
        long resident = 0, largest = 0;
        const char* m = std::strstr(line, " memory resident ");
        if (!cycle_begins || !m ||
            std::sscanf(m, " memory resident %ld peak %ld", &resident, &largest) != 2)
            continue;
        cycle_begins = false;
        now->push_back(resident);
        peak->push_back(largest);
    }
    if (lines) std::fclose(lines);
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
           int(now->size()) > cycles;
}

// The resident size at the start of each of ten attract cycles and after
// the last, and at its largest by then, and what each cycle after the first
// added: after the first cycle a cycle adds nothing.
void BM_Attract_ResidentPerCycle(benchmark::State& state) {
    std::vector<long> now, peak;
    for (auto _ : state) {
        now.clear();
        peak.clear();
        if (!attract_resident_per_cycle(CYCLES, &now, &peak)) {
            state.SkipWithError("the game did not finish its run");
            return;
        }
    }
    // now[0] is the first movie page, before the first cycle's end.
    for (int c = 1; c <= CYCLES; ++c) {
        state.counters["MB_after_" + std::to_string(c)] = double(now[c]) / 1024;
        state.counters["MB_peak_after_" + std::to_string(c)] = double(peak[c]) / 1024;
        if (c > 1) {
            state.counters["MB_added_by_" + std::to_string(c)] = double(now[c] - now[c - 1]) / 1024;
            state.counters["MB_peak_added_by_" + std::to_string(c)] =
                double(peak[c] - peak[c - 1]) / 1024;
        }
    }
    state.counters["MB_per_cycle_after_1"] = double(now[CYCLES] - now[1]) / (CYCLES - 1) / 1024;
    state.counters["MB_peak_per_cycle_after_1"] =
        double(peak[CYCLES] - peak[1]) / (CYCLES - 1) / 1024;
}
BENCHMARK(BM_Attract_ResidentPerCycle)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
