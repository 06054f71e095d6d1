// PNG files: what is written reads back the same, and a file that cannot be
// written leaves nothing behind.
#include "platform/host/host_png.h"
#include "support/test_support.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <sys/resource.h>

namespace {

namespace fs = std::filesystem;

std::vector<u8> noise(u32 w, u32 h, u32 seed) {
    std::mt19937 rng(seed);
    std::vector<u8> rgba(size_t(w) * h * 4);
    for (u8& v : rgba)
        v = u8(rng());
    return rgba;
}

size_t files_in(const fs::path& dir) {
    return size_t(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}));
}

TEST(HostPng, WhatIsWrittenReadsBack) {
    test_support::temp_dir dir;
    const struct { u32 w, h; } sizes[] = {{1, 1}, {3, 2}, {640, 480}, {513, 7}};
    u32 seed = 1;
    for (const auto& s : sizes) {
        // Noise, and a smooth picture that the row filter turns into runs.
        std::vector<u8> smooth(size_t(s.w) * s.h * 4);
        for (size_t i = 0; i < smooth.size(); i++)
            smooth[i] = u8(i / 4 / s.w + (i & 3) * 40);
        // Opaque pictures (what the display gives) are stored without alpha.
        std::vector<u8> opaque = noise(s.w, s.h, seed++);
        for (size_t i = 3; i < opaque.size(); i += 4)
            opaque[i] = 0xff;
        for (const std::vector<u8>& rgba : {noise(s.w, s.h, seed++), smooth, opaque}) {
            const std::string path = (dir / "p.png").string();
            std::string error;
            ASSERT_TRUE(host_png_write(path, s.w, s.h, rgba.data(), &error)) << error;
            std::ifstream file(path, std::ios::binary);
            char header[26] = {};
            file.read(header, sizeof header);
            bool all_opaque = true;
            for (size_t i = 3; i < rgba.size(); i += 4)
                all_opaque = all_opaque && rgba[i] == 0xff;
            EXPECT_EQ(header[25], all_opaque ? 2 : 6) << "colour type";
            u32 w = 0, h = 0;
            std::vector<u8> back;
            ASSERT_TRUE(host_png_read(path, &w, &h, &back, &error)) << error;
            EXPECT_EQ(w, s.w);
            EXPECT_EQ(h, s.h);
            EXPECT_EQ(back, rgba) << s.w << " x " << s.h;
            EXPECT_EQ(files_in(dir.path()), 1u); // replaced, no temporary left
        }
    }
}

TEST(HostPng, AFileThatCannotBeWrittenLeavesNothing) {
    test_support::temp_dir dir;
    const std::vector<u8> rgba = noise(16, 16, 5);
    std::string error;
    // No such folder.
    const std::string missing = (dir / "none" / "p.png").string();
    EXPECT_FALSE(host_png_write(missing, 16, 16, rgba.data(), &error));
    EXPECT_EQ(error, missing + ": No such file or directory");
    // The name is taken by a folder: the picture is made, then cannot take
    // the name, and goes.
    fs::create_directories(dir / "taken.png" / "x");
    const std::string taken = (dir / "taken.png").string();
    EXPECT_FALSE(host_png_write(taken, 16, 16, rgba.data(), &error));
    EXPECT_EQ(error.rfind(taken + ": ", 0), 0u) << error;
    EXPECT_EQ(files_in(dir.path()), 1u);
}

// A full disk: the write stops part way (a file size limit, which binds even
// root, with its signal ignored so that the write fails instead). Runs in the
// death test's child, which alone takes the limit; exits 0 when all is well.
void write_past_a_file_size_limit(const test_support::temp_dir& dir) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    const std::string path = (dir / "p.png").string();
    const std::vector<u8> rgba = noise(256, 256, 7);
    std::string error;
    const bool ok = host_png_write(path, 256, 256, rgba.data(), &error);
    std::exit(!ok && error == path + ": File too large" && files_in(dir.path()) == 0 ? 0 : 1);
}

TEST(HostPngDeathTest, APartWrittenFileGoes) {
    test_support::temp_dir dir;
    EXPECT_EXIT(write_past_a_file_size_limit(dir), testing::ExitedWithCode(0), "");
}

} // namespace
