// Timing the built executable from the benchmarks: a headless run of a pad
// script on the demo disc.
#pragma once
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

// Start ends the attract movie (not before tick 112), Start on the title, A
// on the card notice, Start on the selection menu: play on the first floor
// begins at tick 510 (frame 266).
#define KOVIR_BENCH_TO_THE_FLOOR "0 0\n140 0 start\n+2 0\n240 0 start\n+2 0\n+65 0 cross\n+2 0\n358 0 start\n+2 0\n"

// A pad script in a temporary file; empty when none could be made.
inline std::string bench_script_file(const char* text) {
    char path[] = "/tmp/kovir_bench_pads_XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return "";
    close(fd);
    std::ofstream(path) << text;
    return path;
}

struct bench_timed_run {
    double seconds = 0;
    double cpu_seconds = 0; // the run's own processor time (user and system)
    long ticks = -1;        // -1: the run did not finish
};

inline double bench_children_cpu_seconds() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// `extra` is added to the command line as it stands (e.g. " --dip NO_MINIMAP").
inline bench_timed_run bench_run_kovir(const std::string& script, int frames,
                                       const std::string& extra = "") {
    const std::string command = std::string(KOVIR_BINARY) +
                                " --disc " KOVIR_DEMO_DISC
                                " --no-card --headless --seed 7 --frames " +
                                std::to_string(frames) + " --input " + script + extra + " 2>&1";
    bench_timed_run r;
    const double cpu_start = bench_children_cpu_seconds();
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
    r.cpu_seconds = bench_children_cpu_seconds() - cpu_start;
    return r;
}

