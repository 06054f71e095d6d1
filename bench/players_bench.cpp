// Four players' competition headless, as the executable runs it from boot:
// four pads join on the selection menu, the competition starts, and all four
// balls roll on the first floor in four views. Two runs of the same script,
// one stopping where play begins and one going on, time the play alone; the
// counter says how many times faster than real time (50 ticks a second) it
// runs (the goal is 20 or more): by the wall clock, and by the processor
// time the runs took (summed over the drawing threads), as the main game's.
#include "bench_run.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <string>

namespace {

// Start ends the attract movie, Start on the title, A on the card notice;
// on the menu Start on each of the four pads, down to the competition and
// Start; from play on, every pad pushes its stick a different way.
const char* const SCRIPT = "0 0\n0 1\n0 2\n0 3\n140 0 start\n+2 0\n240 0 start\n+2 0\n+65 0 cross\n"
                           "+2 0\n352 0 start\n+2 0\n354 1 start\n+2 1\n356 2 start\n+2 2\n"
                           "358 3 start\n+2 3\n362 0 down\n+2 0\n366 0 start\n+2 0\n"
                           "518 0 ly=-60\n518 1 lx=60\n518 2 lx=-60\n518 3 ly=60\n";
// Play begins at tick 518 (frame 270); 1,500 ticks of play follow: long
// enough that the drawing queue's growth as play begins and the noise of a
// busy machine weigh little against the play itself.
constexpr int FRAMES_TO_PLAY = 270;
constexpr int FRAMES_THROUGH = 1020;

void BM_Players_FourPlayerCompetition(benchmark::State& state) {
    const std::string path = bench_script_file(SCRIPT);
    if (path.empty()) {
        state.SkipWithError("no temporary file");
        return;
    }
    double play_seconds = 0, play_cpu_seconds = 0;
    long play_ticks = 0;
    for (auto _ : state) {
        const bench_timed_run to_play = bench_run_kovir(path, FRAMES_TO_PLAY);
        const bench_timed_run through = bench_run_kovir(path, FRAMES_THROUGH);
        if (to_play.ticks < 0 || through.ticks < 0) {
            state.SkipWithError("the game did not finish its run");
            break;
        }
        const double s = through.seconds - to_play.seconds;
        state.SetIterationTime(s > 0 ? s : 1e-9);
        play_seconds += s;
        play_cpu_seconds += through.cpu_seconds - to_play.cpu_seconds;
        play_ticks += through.ticks - to_play.ticks;
    }
    std::remove(path.c_str());
    if (play_seconds > 0) {
        state.counters["ticks"] = double(play_ticks) / double(state.iterations());
        state.counters["x_real_time"] = double(play_ticks) / 50.0 / play_seconds;
    }
    // The processor time of the runs: the figure a busy machine leaves alone.
    if (play_cpu_seconds > 0)
        state.counters["x_real_time_cpu"] = double(play_ticks) / 50.0 / play_cpu_seconds;
}
BENCHMARK(BM_Players_FourPlayerCompetition)
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kSecond);

} // namespace
