// Ball queries against a stage of 10 000 triangles with its octree: balls
// just landed on a rolling floor of small tilted quads that do not meet
// (every query touches a face, many also edges and vertices), and the stage
// probe from just above the same points.
#include "core/os/os.h"
#include "stage/stage_coli.h"
#include "stage/stage_probe.h"
#include "stage/stage_tree.h"
#include "stage/stage_writer.h"
#include "stage/stcoli.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>

namespace {

// Quad (x, z) rises from y0 at z to y1 at z + 1.
f32 quad_y0(int x, int z) {
    return f32((x * 7 + z * 3) % 5) * 0.1f;
}
f32 quad_y1(int x, int z) {
    return f32((x * 7 + z * 3 + 3) % 5) * 0.1f;
}
f32 floor_height(f32 x, f32 z) {
    int ix = int(x), iz = int(z);
    return quad_y0(ix, iz) + (quad_y1(ix, iz) - quad_y0(ix, iz)) * (z - f32(iz));
}

StageBuilder rolling_floor() {
    StageBuilder s;
    s.groups.resize(1);
    s.groups[0].tree = stage_tree_kind::octree;
    for (int x = 0; x < 100; ++x)
        for (int z = 0; z < 50; ++z)
            s.add_slope(0, f32(x), f32(z), f32(x + 1), f32(z + 1), quad_y0(x, z), quad_y1(x, z));
    return s;
}

// The loaded stage for the benchmarks, built once.
struct bench_stage {
    bench_stage() {
        OSInit();
        void* lo = OSInitAlloc(OSGetArenaLo(), OSGetArenaHi(), 2);
        s32 heap = OSCreateHeap(lo, OSGetArenaHi());
        OSSetCurrentHeap(heap);
        std::vector<u8> image = rolling_floor().image();
        auto* b = static_cast<u8*>(OSAllocFromHeap(heap, u32(image.size())));
        std::memcpy(b, image.data(), image.size());
        stage_def = stcoli_relocate(b, u32(image.size()), "STAGE001.lz");
        states.assign(1, coli_group_state{});
        for (mtx* m : {&states[0].current, &states[0].previous}) {
            *m = {};
            (*m)[0][0] = (*m)[1][1] = (*m)[2][2] = (*m)[3][3] = 1;
        }
        coli_group_states = states.data();
        // Balls just landed on the floor, spread over it, rolling.
        for (int i = 0; i < 1024; ++i) {
            f32 x = 1.0f + f32((i * 37) % 980) / 10.0f, z = 1.0f + f32((i * 53) % 480) / 10.0f;
            f32 y = floor_height(x, z);
            ball_contact c = {};
            c.radius = 0.5f;
            c.pos = {x, y + 0.45f, z};
            c.vel = {0.05f, -0.02f, 0.03f};
            c.prev_pos = {c.pos.x - c.vel.x, c.pos.y - c.vel.y, c.pos.z - c.vel.z};
            c.gravity = 0.014112f;
            c.restitution = 0.5f;
            c.friction = 0.011987967f;
            balls.push_back(c);
            // The probe looks up the octree cell at its own point: from just
            // above the floor, as shadows and characters do.
            points.push_back({x, y + 1.0f, z});
        }
    }
    std::vector<coli_group_state> states;
    std::vector<ball_contact> balls;
    std::vector<vec3> points;
};

bench_stage& the_stage() {
    static bench_stage s;
    return s;
}

void BM_StageColiBall10kTriangles(benchmark::State& state) {
    bench_stage& s = the_stage();
    size_t i = 0, hits = 0;
    for (auto _ : state) {
        ball_contact c = s.balls[i++ & 1023];
        stage_coli_ball(&c, stage_def);
        hits += c.flags & 1;
        benchmark::DoNotOptimize(c);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["hit_share"] = f64(hits) / f64(state.iterations());
}
BENCHMARK(BM_StageColiBall10kTriangles);

// The same balls, each asked 16 times in a row: the game's case, where a
// ball's neighbourhood is still cached from its query of the tick before.
void BM_StageColiBall10kTrianglesWarm(benchmark::State& state) {
    bench_stage& s = the_stage();
    size_t i = 0, hits = 0;
    for (auto _ : state) {
        ball_contact c = s.balls[(i++ >> 4) & 1023];
        stage_coli_ball(&c, stage_def);
        hits += c.flags & 1;
        benchmark::DoNotOptimize(c);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["hit_share"] = f64(hits) / f64(state.iterations());
}
BENCHMARK(BM_StageColiBall10kTrianglesWarm);

void BM_StageProbe10kTriangles(benchmark::State& state) {
    bench_stage& s = the_stage();
    size_t i = 0;
    for (auto _ : state) {
        stage_probe_result r;
        vec3 motion;
        benchmark::DoNotOptimize(stage_coli_probe(&s.points[i++ & 1023], &r, &motion));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StageProbe10kTriangles);

} // namespace
