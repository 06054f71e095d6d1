// The card calls of a system save and a replay save (folder, data file, icon,
// key, icon.sys: the last one makes the folder durable), on the machine's disk
// and on tmpfs. Counters: the longest single call of the save in
// milliseconds (a call must not hold the game thread past a 20-ms tick).
#include "memcard/memcard_writer.h"
#include "platform/memcard/mc_lib.h"
#include "save/mc_files.h"
#include "save/sysdata.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

// Longest call so far, in milliseconds. card_save zeroes it before its loop and call raises it.
// The deletes of remove_save go through call too, so they count here although the benchmark's own
// timing is paused for them.
double longest_ms;

// The result a call registered.
s32 sync_result(s32 call_return) {
    (void)call_return;
    // r starts at 0, so that is the result if McSync writes none.
    s32 f = 0, r = 0;
    McSync(MC_SYNC_POLL, &f, &r);
    return r;
}

// Times one card call together with the McSync that collects its result, and returns that result
// rather than the call's own return value.
template <typename F> s32 call(F f) {
    const auto t0 = clock_type::now();
    const s32 r = sync_result(f());
    const double ms = std::chrono::duration<double, std::milli>(clock_type::now() - t0).count();
    if (ms > longest_ms) longest_ms = ms;
    return r;
}

void write_file(const std::string& path, const std::vector<u8>& bytes) {
    // The descriptor is the result McSync hands over, which is why McOpen goes through call like
    // the rest.
    const s32 fd = call([&] { return McOpen(0, 0, path.c_str(), MC_OPEN_CREATE); });
    call([&] { return McWrite(fd, bytes.data(), s32(bytes.size())); });
    call([&] { return McClose(fd); });
}

// The folder must exist before its files, and icon.sys stays last because it completes the save.
// The data file carries the folder's own name, so folder X holds X/X.
void save(s32 kind, const std::string& dir, const std::vector<u8>& data) {
    call([&] { return McMkdir(0, 0, dir.c_str()); });
    write_file(dir + "/" + dir, data);
    write_file(dir + "/" + mc_file_table[kind].icon, memcard_icon_bytes(kind));
    if (kind == MC_KIND_REPLAY) write_file(dir + "/REP", std::vector<u8>(30, '0'));
    write_file(dir + "/icon.sys", std::vector<u8>(ICON_SYS_SIZE, 1));
}

void remove_save(const std::string& dir, bool replay, s32 kind) {
    // The files go first and the folder last, once it is empty. REP is skipped for a system save,
    // which never wrote one.
    for (const std::string& name :
         {dir, std::string(mc_file_table[kind].icon), std::string("REP"), std::string("icon.sys")})
        if (replay || name != "REP")
            call([&] { return McDelete(0, 0, (dir + "/" + name).c_str()); });
    call([&] { return McDelete(0, 0, dir.c_str()); });
}

void card_save(benchmark::State& state, const char* base, s32 kind) {
    // The process id keeps two benchmark runs at the same time out of each other's folder.
    const fs::path root = fs::path(base) / ("kovir-bench-card-" + std::to_string(getpid()));
    // Clears leftovers of an earlier run that had the same process id.
    fs::remove_all(root);
    mc_lib_mount_root(root.string());
    s32 t, fr, fm;
    sync_result(McGetInfo(0, 0, &t, &fr, &fm));
    const std::string dir = kind == MC_KIND_REPLAY ? std::string(MC_DIR_PREFIX) + "00000001"
                                                   : std::string(mc_file_table[kind].dir);
    const std::vector<u8> data(mc_card_size(kind == MC_KIND_REPLAY ? 20000 : SYSDATA_SIZE), 7);
    longest_ms = 0;
    for (auto _ : state) {
        save(kind, dir, data);
        // Removing the save outside the timed part makes every pass create its folder and files
        // anew; otherwise only the first pass would, and later ones would write over existing
        // files.
        state.PauseTiming();
        remove_save(dir, kind == MC_KIND_REPLAY, kind);
        state.ResumeTiming();
    }
    state.counters["longest_call_ms"] = longest_ms;
    // The card is unmounted before its backing folder disappears.
    mc_lib_unmount_all();
    fs::remove_all(root);
}

void BM_CardSystemSaveDisk(benchmark::State& s) {
    // The temporary path lives until card_save returns, so the pointer stays valid throughout.
    card_save(s, fs::temp_directory_path().c_str(), MC_KIND_SYSTEM);
}
void BM_CardSystemSaveTmpfs(benchmark::State& s) {
    card_save(s, "/dev/shm", MC_KIND_SYSTEM);
}
void BM_CardReplaySaveDisk(benchmark::State& s) {
    card_save(s, fs::temp_directory_path().c_str(), MC_KIND_REPLAY);
}
void BM_CardReplaySaveTmpfs(benchmark::State& s) {
    card_save(s, "/dev/shm", MC_KIND_REPLAY);
}
// The count is fixed, so longest_call_ms is the maximum over 20 saves in each run and not over a
// number that varies with speed.
BENCHMARK(BM_CardSystemSaveDisk)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_CardSystemSaveTmpfs)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_CardReplaySaveDisk)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_CardReplaySaveTmpfs)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
