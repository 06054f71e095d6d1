// One frame of the name-entry scene (stage 200, the wheel, 39 decoration
// balls, six characters and the board), timed as the executable runs it: a
// pad script ends a run and waits in the scene's entry state. Two runs of
// the same script, one stopping as the entry begins and one 200 frames
// later, time those frames alone; the counter gives milliseconds a frame.
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// Start, the first floor's goal, three falls off the second floor, B on the
// continue prompt; the scene begins at tick 2053 and waits for a letter from
// tick 2291 (frame 1157) on.
const char* const SCRIPT = "0 0\n200 0 start\n+2 0\n+60 0 cross\n+2 0\n"
                           "310 0 start\n+2 0\n462 0 ly=-128\n712 0 ly=127\n1850 0 circle\n+2 0\n"
                           "2233 0 cross\n+2 0\n2240 0 cross\n+2 0\n";
constexpr int FRAMES_TO_ENTRY = 1160;
constexpr int SCENE_FRAMES = 200;

double run_seconds(const std::string& script, int frames) {
    const std::string command = std::string(KOVIR_BINARY) +
                                " --disc " KOVIR_DEMO_DISC " --no-card --headless --seed 7 --frames " +
                                std::to_string(frames) + " --input " + script + " 2>&1";
    const auto start = std::chrono::steady_clock::now();
    FILE* p = popen(command.c_str(), "r");
    if (!p) return -1;
    char line[512];
    bool done = false;
    while (std::fgets(line, sizeof line, p))
        if (std::string(line).rfind("kovir: frames ", 0) == 0) done = true;
    pclose(p);
    if (!done) return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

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
        const double to_entry = run_seconds(path, FRAMES_TO_ENTRY);
        const double through = run_seconds(path, FRAMES_TO_ENTRY + SCENE_FRAMES);
        if (to_entry < 0 || through < 0) {
            state.SkipWithError("the game did not finish its run");
            break;
        }
        const double s = through - to_entry;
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
