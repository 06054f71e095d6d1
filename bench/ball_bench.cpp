// Ball steps per second: one ball in play (mode 4, the whole physics chain
// with the stage collision) on a stage of 10 000 triangles with its octree,
// the world tilted so that the ball keeps rolling over new triangles.
#include "ball/ball.h"
#include "core/mode/mode.h"
#include "core/os/frame_clock.h"
#include "core/os/os.h"
#include "stage/stage_coli.h"
#include "stage/stage_tree.h"
#include "stage/stage_writer.h"
#include "stage/stcoli.h"
#include "stage/world.h"
#include "world/ball_record.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>

namespace {

// Builds the stage once and keeps alive what the collision globals point to. The constructor makes
// the heap, writes and relocates the stage image, then publishes stage_def and coli_group_states.
// BM_BallStep holds it as a static, because the library may call the benchmark several times with
// growing iteration counts, and only the ball is made anew each time.
struct ball_bench_stage {
    ball_bench_stage() {
        OSInit();
        void* lo = OSInitAlloc(OSGetArenaLo(), OSGetArenaHi(), 2);
        s32 heap = OSCreateHeap(lo, OSGetArenaHi());
        OSSetCurrentHeap(heap);
        StageBuilder s;
        s.groups.resize(1);
        s.groups[0].tree = stage_tree_kind::octree;
        // 100 x 50 unit cells, their heights stepping from 0 to 0.04: x = 1, z = 0 gives 7 % 5 =
        // 2, so 0.02.
        for (int x = 0; x < 100; ++x)
            for (int z = 0; z < 50; ++z)
                s.add_floor(0, f32(x), f32(z), f32(x + 1), f32(z + 1),
                            f32((x * 7 + z * 3) % 5) * 0.01f);
        std::vector<u8> image = s.image();
        auto* b = static_cast<u8*>(OSAllocFromHeap(heap, u32(image.size())));
        // The image vector dies with the constructor, so the stage is relocated in a heap copy.
        std::memcpy(b, image.data(), image.size());
        stage_def = stcoli_relocate(b, u32(image.size()), "STAGE001.lz");
        states.assign(1, coli_group_state{});
        for (mtx* m : {&states[0].current, &states[0].previous}) {
            *m = {};
            (*m)[0][0] = (*m)[1][1] = (*m)[2][2] = (*m)[3][3] = 1;
        }
        coli_group_states = states.data();
    }
    // coli_group_states points into this vector, so it must not be resized afterwards.
    std::vector<coli_group_state> states;
};

void BM_BallStep(benchmark::State& state) {
    static ball_bench_stage stage;
    tick_rate = 50;
    mode = {};
    mode.game_kind = 10;
    ball_init();
    ball_create(0, 4, 255, 255, 1, nullptr);
    ball& b = ball_pool[0];
    s32 tick = 0;
    for (auto _ : state) {
        // On steps 0, 1024, 2048 and so on the ball goes back to mid-floor (z = 25 of 50). Setting
        // both positions keeps the jump from looking like motion.
        if ((tick++ & 1023) == 0) {
            b.position = b.previous_position = {5.0f, 1.0f, 25.0f};
            b.velocity = {0.1f, 0, 0.02f};
        }
        world_records[0].tilt_z = s16(-600);
        ball_main();
        benchmark::DoNotOptimize(b.position);
    }
    ball_dest(0);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BallStep);

} // namespace
