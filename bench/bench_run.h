// Timing the built executable from the benchmarks: a headless run of a pad
// script on the demo disc.
#pragma once
#include <chrono>
#include <cstdio>
#include <string>

struct bench_timed_run {
    double seconds = 0;
    long ticks = -1; // -1: the run did not finish
};

inline bench_timed_run bench_run_kovir(const std::string& script, int frames) {
    const std::string command = std::string(KOVIR_BINARY) +
                                " --disc " KOVIR_DEMO_DISC " --no-card --headless --seed 7 --frames " +
                                std::to_string(frames) + " --input " + script + " 2>&1";
    bench_timed_run r;
    const auto start = std::chrono::steady_clock::now();
    FILE* p = popen(command.c_str(), "r");
    if (!p) return r;
    char line[512];
    while (std::fgets(line, sizeof line, p)) {
        int f;
        long t;
        if (std::sscanf(line, "kovir: frames %d ticks %ld", &f, &t) == 2) r.ticks = t;
    }
    pclose(p);
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return r;
}
