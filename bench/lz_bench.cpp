// The ".lz" decoder and the packer on 1 MB of data shaped like a disc's
// files: text, records of small numbers, runs and noise.
#include "core/util/lz.h"
#include "lz/lz_pack.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr size_t MIXED_SIZE = 1 << 20;

std::vector<u8> make_mixed() {
    static const char* vocabulary[] = {"ball",   "stage", "goal", "banana", "tilt",   "floor",
                                       "course", "time",  "jump", "bumper", "switch", "world"};
    std::mt19937 rng(1);
    std::vector<u8> out;
    while (out.size() < MIXED_SIZE) {
        switch (rng() % 4) {
        case 0: // a line of script-like text
            for (int w = 0; w < 12; ++w) {
                std::string word = vocabulary[rng() % 12];
                out.insert(out.end(), word.begin(), word.end());
                out.push_back(w == 11 ? '\n' : ' ');
            }
            break;
        case 1: // vertex-like records: floats on a coarse grid
            for (int v = 0; v < 16; ++v) {
                float xyz[3] = {float(rng() % 64) * 0.5f, float(rng() % 8), float(rng() % 64)};
                const u8* p = reinterpret_cast<const u8*>(xyz);
                out.insert(out.end(), p, p + sizeof xyz);
            }
            break;
        case 2: // a run, as in padding and flat image areas
            out.insert(out.end(), 16 + rng() % 200, u8(rng() % 3));
            break;
        default: // noise, as in packed texture data
            for (int b = 0; b < 96; ++b)
                out.push_back(u8(rng()));
            break;
        }
    }
    out.resize(MIXED_SIZE);
    return out;
}

const std::vector<u8>& mixed() {
    static const std::vector<u8> data = make_mixed();
    return data;
}

void BM_lz_decompress(benchmark::State& state) {
    const std::vector<u8> packed = lz_pack(mixed());
    std::vector<u8> out(MIXED_SIZE);
    for (auto _ : state) {
        u32 size = lz_decompress(packed.data(), u32(packed.size()), out.data(), u32(out.size()));
        benchmark::DoNotOptimize(size);
        benchmark::ClobberMemory();
    }
    if (std::memcmp(out.data(), mixed().data(), MIXED_SIZE) != 0)
        state.SkipWithError("round trip differs");
    state.SetBytesProcessed(s64(state.iterations()) * s64(MIXED_SIZE));
}
BENCHMARK(BM_lz_decompress)->Unit(benchmark::kMillisecond);

void BM_lz_pack(benchmark::State& state) {
    size_t packed_size = 0;
    for (auto _ : state) {
        std::vector<u8> packed = lz_pack(mixed());
        packed_size = packed.size();
        benchmark::DoNotOptimize(packed.data());
    }
    state.SetBytesProcessed(s64(state.iterations()) * s64(MIXED_SIZE));
    state.counters["ratio"] = double(packed_size) / double(MIXED_SIZE);
}
BENCHMARK(BM_lz_pack)->Unit(benchmark::kMillisecond);

} // namespace
