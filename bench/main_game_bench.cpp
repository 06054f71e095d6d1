// The main game headless, as the executable runs it from boot: a pad script
// starts a normal game, rolls the ball to the first floor's goal and waits on
// the second floor's READY. Two runs of the same script, one stopping where
// play begins and one going on, time the floor alone; the counter says how
// many times faster than real time (50 ticks a second) it runs. The minimap
// pair times frames of the first floor with the ball at rest, the map open
// (it draws the stage a second time) and switched off. Every figure is wall
// clock time: the pictures are drawn on several threads (the executable's
// default; KOVIR_GS_THREADS=1 in the environment times one), whose processor
// time adds up beyond the wall clock's.
#include "bench_run.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

const char* const SCRIPT = KOVIR_BENCH_TO_THE_FLOOR "510 0 ly=-128\n";
// Play begins at tick 510 (frame 266); the second floor's READY runs from
// tick 759 to beyond frame 444.
constexpr int FRAMES_TO_PLAY = 266;
constexpr int FRAMES_TO_NEXT_READY = 444;

// The argument: 1 leaves the frames nothing looks at undrawn (the
// executable's default), 0 draws every frame (--gs-lazy off).
std::string lazy_option(benchmark::State& state, int arg) {
    const bool lazy = state.range(arg) != 0;
    state.SetLabel(lazy ? "frames nobody looks at undrawn" : "every frame drawn");
    return lazy ? " --gs-lazy on" : " --gs-lazy off";
}

void BM_MainGame_ScriptedFloor(benchmark::State& state) {
    const std::string path = bench_script_file(SCRIPT);
    if (path.empty()) {
        state.SkipWithError("no temporary file");
        return;
    }
    const std::string lazy = lazy_option(state, 0);
    double floor_seconds = 0, floor_cpu_seconds = 0;
    long floor_ticks = 0;
    for (auto _ : state) {
        const bench_timed_run to_play = bench_run_kovir(path, FRAMES_TO_PLAY, lazy);
        const bench_timed_run through = bench_run_kovir(path, FRAMES_TO_NEXT_READY, lazy);
        if (to_play.ticks < 0 || through.ticks < 0) {
            state.SkipWithError("the game did not finish its run");
            break;
        }
        const double s = through.seconds - to_play.seconds;
        state.SetIterationTime(s > 0 ? s : 1e-9);
        floor_seconds += s;
        floor_cpu_seconds += through.cpu_seconds - to_play.cpu_seconds;
        floor_ticks += through.ticks - to_play.ticks;
    }
    std::remove(path.c_str());
    if (floor_seconds > 0) {
        state.counters["ticks"] = double(floor_ticks) / double(state.iterations());
        state.counters["x_real_time"] = double(floor_ticks) / 50.0 / floor_seconds;
    }
    // The same by the processor time of all the game's threads.
    if (floor_cpu_seconds > 0)
        state.counters["x_real_time_cpu"] = double(floor_ticks) / 50.0 / floor_cpu_seconds;
}
BENCHMARK(BM_MainGame_ScriptedFloor)
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kSecond);

// The normal game started as above, the ball left at rest: the map opens at
// GO (frame 266) and is whole from frame 286; frames 304 to 504 are play
// with the map shown. The closed case runs the same frames with the map
// switched off, so the difference is the map's own draw.
const char* const REST_SCRIPT = KOVIR_BENCH_TO_THE_FLOOR;
constexpr int MAP_FIRST_FRAME = 304;
constexpr int MAP_LAST_FRAME = 504;

void BM_MainGame_FirstFloorFrame(benchmark::State& state) {
    const bool open = state.range(0) != 0;
    const std::string path = bench_script_file(REST_SCRIPT);
    if (path.empty()) {
        state.SkipWithError("no temporary file");
        return;
    }
    const std::string extra = open ? "" : " --dip NO_MINIMAP";
    for (auto _ : state) {
        const bench_timed_run before = bench_run_kovir(path, MAP_FIRST_FRAME, extra);
        const bench_timed_run through = bench_run_kovir(path, MAP_LAST_FRAME, extra);
        if (before.ticks < 0 || through.ticks < 0) {
            state.SkipWithError("the game did not finish its run");
            break;
        }
        const double s = (through.seconds - before.seconds) / (MAP_LAST_FRAME - MAP_FIRST_FRAME);
        state.SetIterationTime(s > 0 ? s : 1e-9);
    }
    std::remove(path.c_str());
    state.SetLabel(open ? "minimap open" : "minimap off");
}
BENCHMARK(BM_MainGame_FirstFloorFrame)
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// A gallery floor through the developer start, the ball left at rest:
// frames 50 to 550 are play (1000 ticks) with the floor's background
// running and drawn (141: the meteorite field, the ringed planet and the
// lens flare). The counters say how many times faster than real time the
// floor runs, by the wall clock and by the processor time of all threads.
// The second argument is lazy_option's.
constexpr int STAGE_FIRST_FRAME = 50;
constexpr int STAGE_LAST_FRAME = 550;

void BM_MainGame_StageFloor(benchmark::State& state) {
    const std::string path = bench_script_file("0 0\n");
    if (path.empty()) {
        state.SkipWithError("no temporary file");
        return;
    }
    const std::string extra = " --stage " + std::to_string(state.range(0)) + lazy_option(state, 1);
    double floor_seconds = 0, floor_cpu_seconds = 0;
    long floor_ticks = 0;
    for (auto _ : state) {
        const bench_timed_run before = bench_run_kovir(path, STAGE_FIRST_FRAME, extra);
        const bench_timed_run through = bench_run_kovir(path, STAGE_LAST_FRAME, extra);
        if (before.ticks < 0 || through.ticks < 0) {
            state.SkipWithError("the game did not finish its run");
            break;
        }
        const double s = through.seconds - before.seconds;
        state.SetIterationTime(s > 0 ? s : 1e-9);
        floor_seconds += s;
        floor_cpu_seconds += through.cpu_seconds - before.cpu_seconds;
        floor_ticks += through.ticks - before.ticks;
    }
    std::remove(path.c_str());
    if (floor_seconds > 0) {
        state.counters["ticks"] = double(floor_ticks) / double(state.iterations());
        state.counters["x_real_time"] = double(floor_ticks) / 50.0 / floor_seconds;
    }
    if (floor_cpu_seconds > 0)
        state.counters["x_real_time_cpu"] = double(floor_ticks) / 50.0 / floor_cpu_seconds;
}
BENCHMARK(BM_MainGame_StageFloor)
    ->Args({141, 1})
    ->Args({141, 0})
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kSecond);

} // namespace
