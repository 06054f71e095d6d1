// One frame of the name-entry scene (stage 200, the wheel, 39 decoration
// balls, six characters and the board), timed as the executable runs it: a
// pad script ends a run and waits in the scene's entry state. Two runs of
// the same script, one stopping as the entry begins and one 200 frames
// later, time those frames alone; the counter gives milliseconds a frame.
#include "bench_run.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// Start on the movie and the title, A on the card notice, Start on the
// selection menu; the first floor's goal, three falls off the second floor,
// B on the continue prompt; A twice through the intro. The entry state
// waits for a letter from about tick 2340 (frame 1183) on.
const char* const SCRIPT = "0 0\n140 0 start\n+2 0\n240 0 start\n+2 0\n+65 0 cross\n+2 0\n"
                           "358 0 start\n+2 0\n510 0 ly=-128\n760 0 ly=127\n1898 0 circle\n+2 0\n"
                           "2281 0 cross\n+2 0\n2288 0 cross\n+2 0\n";
constexpr int FRAMES_TO_ENTRY = 1190;
constexpr int SCENE_FRAMES = 200;

void BM_NameEntry_SceneFrame(benchmark::State& state) {
    char path[] = "/tmp/kovir_bench_pads_XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) {
        state.SkipWithError("no temporary file");
        return;
    }
    close(fd);
    std::ofstream(path) << SCRIPT;
    double scene_seconds = 0;
    for (auto _ : state) {
        const bench_timed_run to_entry = bench_run_kovir(path, FRAMES_TO_ENTRY);
        const bench_timed_run through = bench_run_kovir(path, FRAMES_TO_ENTRY + SCENE_FRAMES);
        if (to_entry.ticks < 0 || through.ticks < 0) {
            state.SkipWithError("the game did not finish its run");
            break;
        }
        const double s = through.seconds - to_entry.seconds;
        state.SetIterationTime(s > 0 ? s : 1e-9);
        scene_seconds += s;
    }
    std::remove(path);
    if (scene_seconds > 0)
        state.counters["ms_per_frame"] =
            scene_seconds * 1000.0 / double(SCENE_FRAMES) / double(state.iterations());
}
BENCHMARK(BM_NameEntry_SceneFrame)->UseManualTime()->Iterations(2)->Unit(benchmark::kSecond);

} // namespace
