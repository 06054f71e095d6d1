/*
 * Measures the cost of one game_rand call from a fixed seed.
 */
#include "core/os/game_rand.h"

#include <benchmark/benchmark.h>

static void BM_game_rand(benchmark::State& state) {
    game_srand(1);
    for (auto _ : state) benchmark::DoNotOptimize(game_rand());
}
BENCHMARK(BM_game_rand);
