// The fuzz targets in the ordinary test build: the seeds their writers make
// must load, and every input kept in tests/fuzz/regress/<target>/ (what
// fuzzing found) must load or be refused through the fatal reporter, never
// end in a sanitizer report or a signal.
#include "fuzz/fuzz_support.h"
#include "fuzzseed/fuzz_seeds.h"
#include "support/test_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

extern "C" void __sanitizer_set_death_callback(void (*callback)(void)) __attribute__((weak));

namespace {

namespace fs = std::filesystem;

// A sanitizer's report ends the child with this status rather than the 1
// that a fatal stop gives.
constexpr int SANITIZER_STATUS = 86;
void sanitizer_died() {
    _exit(SANITIZER_STATUS);
}

} // namespace

// In this build UBSan is a library of its own beside ASan's: the death
// callback set above is ASan's, and UBSan would end the child with the 1
// that a refusal gives. Its reports end it with the sanitizer status too.
extern "C" const char* __ubsan_default_options() {
    return "exitcode=86";
}

namespace {

void run_in_child(const fuzz::target& t, const std::vector<u8>& input) {
    if (__sanitizer_set_death_callback) __sanitizer_set_death_callback(sanitizer_died);
    fuzz::run(t, input.data(), input.size());
    std::exit(0);
}

bool loaded_or_refused(int status) {
    return WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 1);
}

std::vector<u8> read_file(const fs::path& path) {
    std::vector<u8> bytes(fs::file_size(path));
    std::FILE* f = std::fopen(path.c_str(), "rb");
    EXPECT_NE(f, nullptr) << path;
    if (!f) return {};
    EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), f), bytes.size()) << path;
    std::fclose(f);
    return bytes;
}

// One child per target runs all its seeds, as the fuzzer runs its inputs one
// after another in one process: a child's exit costs a leak check over the
// whole inherited heap, more than loading a seed. The child names each seed
// before it runs, so a refusal or a report says which one.
void run_seeds_in_child(const fuzz::target& t, const std::vector<std::vector<u8>>& seeds) {
    if (__sanitizer_set_death_callback) __sanitizer_set_death_callback(sanitizer_died);
    for (size_t n = 0; n < seeds.size(); ++n) {
        std::fprintf(stderr, "%s seed %zu\n", t.name, n);
        fuzz::run(t, seeds[n].data(), seeds[n].size());
    }
    std::exit(0);
}

TEST(FuzzTargetsDeathTest, EveryTargetLoadsTheSeedsOfItsWriters) {
    const auto seeds = fuzz_seeds_build();
    for (size_t i = 0; i < fuzz::target_count; ++i) {
        const fuzz::target& t = fuzz::targets[i];
        auto it = seeds.find(t.name);
        ASSERT_NE(it, seeds.end()) << t.name << " has no seeds";
        for (size_t n = 0; n < it->second.size(); ++n)
            EXPECT_LE(it->second[n].size(), t.max_len) << t.name << " seed " << n;
        EXPECT_EXIT(run_seeds_in_child(t, it->second), testing::ExitedWithCode(0), "") << t.name;
    }
}

TEST(FuzzTargetsDeathTest, KeptInputsAreLoadedOrRefusedNeverCrash) {
    const fs::path dir = test_support::source_dir() / "tests/fuzz/regress";
    for (const fs::directory_entry& sub : fs::directory_iterator(dir)) {
        if (!sub.is_directory()) continue;
        const fuzz::target* t = fuzz::find_target(sub.path().filename().string());
        ASSERT_NE(t, nullptr) << sub.path() << " names no target";
        for (const fs::directory_entry& file : fs::directory_iterator(sub.path()))
            EXPECT_EXIT(run_in_child(*t, read_file(file.path())), loaded_or_refused, "")
                << file.path();
    }
}

} // namespace
