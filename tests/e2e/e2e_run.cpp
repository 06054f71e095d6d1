#include "e2e/e2e_run.h"

#include "platform/host/host_png.h"
#include "support/golden_check.h"
#include "support/test_support.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/wait.h>

namespace e2e {

run_result run_kovir(const std::string& args, const std::string& shell_prefix) {
    run_result result;
    // The memory cards of a run go to a folder of its own, never the user's.
    const test_support::temp_dir cards;
    const std::string command = shell_prefix + " XDG_DATA_HOME='" + cards.path().string() +
                                "' exec " + std::string(KOVIR_BINARY) + " " + args + " 2>&1";
    FILE* p = popen(command.c_str(), "r");
    if (!p) return result;
    std::array<char, 512> buf;
    while (fgets(buf.data(), buf.size(), p))
        result.output += buf.data();
    const int status = pclose(p);
    if (status != -1 && WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
    return result;
}

std::string write_script(const std::string& dir, const std::string& text) {
    const std::string path = dir + "/pads.txt";
    std::ofstream(path) << text;
    return path;
}

std::vector<mode_change> trace_of(const std::string& output) {
    std::vector<mode_change> changes;
    std::istringstream in(output);
    std::string line;
    while (std::getline(in, line)) {
        char main_mode[32], sub_mode[64];
        unsigned tick;
        if (std::sscanf(line.c_str(), "kovir: tick %u mode %31s sub-mode %63s", &tick, main_mode,
                        sub_mode) == 3)
            changes.push_back({tick, main_mode, sub_mode});
    }
    return changes;
}

std::vector<u8> frame_rgba(const std::string& dir, int frame, unsigned* w, unsigned* h) {
    char name[32];
    std::snprintf(name, sizeof name, "/frame_%06d.png", frame);
    std::vector<u8> rgba;
    std::string why;
    *w = *h = 0;
    if (!host_png_read(dir + name, w, h, &rgba, &why)) {
        ADD_FAILURE() << why;
        rgba.clear();
    }
    return rgba;
}

void check_frame_golden(const std::string& dir, int frame, unsigned x0, unsigned y0, unsigned x1,
                        unsigned y1, const std::string& name) {
    unsigned w = 0, h = 0;
    const std::vector<u8> rgba = frame_rgba(dir, frame, &w, &h);
    ASSERT_TRUE(x0 < x1 && x1 <= w && y0 < y1 && y1 <= h) << name << ": the box is outside frame " << frame;
    std::vector<u8> box;
    box.reserve(size_t(x1 - x0) * (y1 - y0) * 4);
    for (unsigned y = y0; y < y1; ++y) {
        for (unsigned x = x0; x < x1; ++x) {
            const u8* p = &rgba[(size_t(y) * w + x) * 4];
            box.insert(box.end(), {p[0], p[1], p[2], 255});
        }
    }
    test_support::check_golden_png(box, x1 - x0, y1 - y0, "tests/e2e", name);
}

pixel pixel_of(const std::string& dir, int frame, unsigned x, unsigned y) {
    unsigned w = 0, h = 0;
    const std::vector<u8> rgba = frame_rgba(dir, frame, &w, &h);
    if (x >= w || y >= h) return {-1, -1, -1};
    const u8* p = &rgba[(y * w + x) * 4];
    return {p[0], p[1], p[2]};
}

} // namespace e2e
