// The main game headless, as the executable runs it from boot: a pad script
// starts a normal game, rolls the ball to the first floor's goal and waits on
// the second floor's READY. Two runs of the same script, one stopping where
// play begins and one going on, time the floor alone; the counter says how
// many times faster than real time (50 ticks a second) it runs.
#include "bench_run.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

const char* const SCRIPT = "0 0\n200 0 start\n+2 0\n+60 0 cross\n+2 0\n"
                           "310 0 start\n+2 0\n462 0 ly=-128\n";
// Play begins at tick 462 (frame 242); the second floor's READY runs from
// tick 711 to beyond frame 420.
constexpr int FRAMES_TO_PLAY = 242;
constexpr int FRAMES_TO_NEXT_READY = 420;

void BM_MainGame_ScriptedFloor(benchmark::State& state) {
    char path[] = "/tmp/kovir_bench_pads_XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) {
        state.SkipWithError("no temporary file");
        return;
    }
    close(fd);
    std::ofstream(path) << SCRIPT;
    double floor_seconds = 0;
    long floor_ticks = 0;
    for (auto _ : state) {
        const bench_timed_run to_play = bench_run_kovir(path, FRAMES_TO_PLAY);
        const bench_timed_run through = bench_run_kovir(path, FRAMES_TO_NEXT_READY);
        if (to_play.ticks < 0 || through.ticks < 0) {
            state.SkipWithError("the game did not finish its run");
            break;
        }
        const double s = through.seconds - to_play.seconds;
        state.SetIterationTime(s > 0 ? s : 1e-9);
        floor_seconds += s;
        floor_ticks += through.ticks - to_play.ticks;
    }
    std::remove(path);
    if (floor_seconds > 0) {
        state.counters["ticks"] = double(floor_ticks) / double(state.iterations());
        state.counters["x_real_time"] = double(floor_ticks) / 50.0 / floor_seconds;
    }
}
BENCHMARK(BM_MainGame_ScriptedFloor)->UseManualTime()->Iterations(2)->Unit(benchmark::kSecond);

} // namespace
