// The ending's object pass with all 512 records live and pushing one
// another: the pairwise separation visits every pair, then each object
// falls, lands on the floor plane and keeps out of the keep-away spheres.
#include "ball/camera.h"
#include "core/math/math_mtx.h"
#include "core/os/game_rand.h"
#include "core/os/os.h"
#include "render/qeload_format.h"
#include "scene/ending_obj.h"
#include "scene/ending_state.h"

#include <benchmark/benchmark.h>
#include <cstring>

namespace {

void ending_obj_update_512_pushing(benchmark::State& state) {
    OSInit();
    void* lo = OSInitAlloc(OSGetArenaLo(), OSGetArenaHi(), 2);
    const s32 heap = OSCreateHeap(lo, OSGetArenaHi());
    OSSetCurrentHeap(heap);
    mtx_lib_init();
    auto* work = static_cast<ending_work_area*>(OSAllocFromHeap(heap, sizeof(ending_work_area)));
    auto* model = static_cast<gcmf_model*>(OSAllocFromHeap(heap, sizeof(gcmf_model)));
    std::memset(work, 0, sizeof *work);
    std::memset(model, 0, sizeof *model);
    model->radius = 0.6f;
    ending_state = {};
    ending_state.work = work;
    camera& c = camera_pool[0];
    c.eye = {0.0f, 2.0f, 12.0f};
    for (u32 r = 0; r < 4; ++r)
        for (u32 k = 0; k < 4; ++k) c.view[r][k] = r == k ? 1.0f : 0.0f;
    c.view[3][1] = -2.0f; // row 3 the translation: the eye to the origin
    c.view[3][2] = -12.0f;
    game_srand(73);
    // A heap of pieces over the plaza, close enough that neighbours touch.
    for (s32 i = 0; i < ENDING_OBJECTS; ++i) {
        ending_object& o = work->objects[i];
        o.active = 1;
        o.kind = 3;
        o.flags = ENDING_OBJ_PUSHES | ENDING_OBJ_FLOOR | ENDING_OBJ_KEEP_AWAY;
        o.position = {f32(i % 16) * 0.4f - 3.0f, 0.5f + f32(i / 64) * 0.4f,
                      f32((i / 16) % 4) * 0.4f + 4.0f};
        o.scale = {1.0f, 1.0f, 1.0f};
        o.alpha = 1.0f;
        o.model = model;
    }
    for (auto _ : state) {
        ending_obj_update();
        benchmark::DoNotOptimize(work->objects);
    }
    ending_state = {};
    OSFreeArena();
}
BENCHMARK(ending_obj_update_512_pushing)->Name("ending_obj_update")->Unit(benchmark::kMicrosecond);

} // namespace
