// The effect pool at its fullest: 512 confetti pieces over a floor of small
// tilted quads, ticked with their surface probes (each piece probes every
// 16th tick); and the same 512 pieces drawn in one view through the whole
// path, the frame sent through VIF1, VU1 and the GS.
#include "effect/effect.h"
#include "core/math/math_mtx.h"
#include "core/memory/pool.h"
#include "core/mode/event.h"
#include "core/os/os.h"
#include "game/main_loop.h"
#include "gma/gma_effect_models.h"
#include "platform/ee/ee_clock.h"
#include "platform/ee/ee_retrace.h"
#include "render/draw_sync.h"
#include "render/gs_tex_cache.h"
#include "render/model_disp.h"
#include "render/ordering_table.h"
#include "render/qeload.h"
#include "stage/stage_coli.h"
#include "stage/stage_load.h"
#include "stage/stage_writer.h"
#include "stage/stcoli.h"
#include "stage/world.h"
#include "support/display_bringup.h"
#include "world/camera_record.h"
#include "world/view_frustum.h"

#include "bench_mem_files.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// Both benchmarks share one scene, made by set_up and taken down by tear_down around each timed
// loop. The tick case sweeps the pool and runs effect_main; the draw case lets the pieces move
// first, then draws them unchanged each frame. This vector backs coli_group_states, so it has to
// outlive the stage's use.
std::vector<coli_group_state> group_states;

// A 16 x 16 floor of quads tilted each its own way, loaded as the stage.
void load_floor() {
    StageBuilder s;
    s.groups.resize(1);
    // The two slope values run from 0 to 0.3: x = 1, z = 2 gives 5 % 4 = 1 and 11 % 4 = 3, so 0.1
    // and 0.3.
    for (int x = 0; x < 16; ++x)
        for (int z = 0; z < 16; ++z)
            s.add_slope(0, f32(x - 8), f32(z - 8), f32(x - 7), f32(z - 7), f32((x * 3 + z) % 4) * 0.1f,
                        f32((x + z * 5) % 4) * 0.1f);
    std::vector<u8> image = s.image();
    // Needs the heap that set_up makes, so load_floor can't be called before it.
    auto* b = static_cast<u8*>(OSAllocFromHeap(0, u32(image.size())));
    std::memcpy(b, image.data(), image.size());
    stage_def = stcoli_relocate(b, u32(image.size()), "STAGE001.lz");
    group_states.assign(1, coli_group_state{});
    for (mtx* m : {&group_states[0].current, &group_states[0].previous}) {
        *m = {};
        (*m)[0][0] = (*m)[1][1] = (*m)[2][2] = (*m)[3][3] = 1;
    }
    coli_group_states = group_states.data();
}

void set_up() {
    test_support::display_bringup();
    u8* lo = static_cast<u8*>(OSGetArenaLo());
    s32 heap = OSCreateHeap(lo, lo + 0x400000);
    // Moves the arena's low end past the 4 MB heap, so that later arena allocations can't overlap
    // it.
    OSSetArenaLo(lo + 0x400000);
    OSSetCurrentHeap(heap);
    ot_pool_init(OSAllocFromArenaHi(0x40000, 32), 0x40000);
    ot_set_range(&ot_key_header, 16384, 0.0f, 0.0f, 400.0f);
    model_disp_init();
    bench_load_effect_models();
    load_floor();
    pool_init_all();
    event_set_state(EVENT_EFFECT, STAT_NORMAL);
    for (world& w : world_records)
        w.gravity = {0, -1, 0};
    effect_init();
    // Pieces i and i + 16 can share a column but differ in height and speed: 0 starts at 0.5 and
    // 16 at 0.5 + 2 * 0.1 = 0.7.
    for (s32 i = 0; i < EFFECT_POOL_SIZE; ++i) {
        effect_entry d = {};
        d.kind = EFFECT_CONFETTI;
        // About a thousand million, so that no piece runs out during the timing and the pool stays
        // full.
        d.life = 1 << 30;
        d.pos = {f32(i % 16) - 8.0f, 0.5f + f32(i % 7) * 0.1f, f32(i / 32) - 8.0f};
        d.vel = {0.01f * f32(i % 5 - 2), 0.05f, 0.01f * f32(i % 3 - 1)};
        d.rot[1] = s16(i * 977);
        effect_create(&d);
    }
}

void tear_down() {
    effect_exit(0);
    event_set_state(EVENT_EFFECT, STAT_NULL);
    // The globals that point into the arena's heap are cleared before OSFreeArena gives that
    // memory up.
    stage_def = nullptr;
    coli_group_states = nullptr;
    efcmdl_gma = nullptr;
    efcmdl_tpl = nullptr;
    ee_retrace_reset();
    gs_tex_cache_ready = 0;
    gs_tex_cache_ptr = nullptr;
    OSFreeArena();
    ee_clock_use_virtual(false);
}

void BM_Effect_Tick(benchmark::State& state) {
    set_up();
    for (auto _ : state) {
        pool_sweep(POOL_EFFECT, EVENT_EFFECT);
        effect_main();
    }
    tear_down();
}
BENCHMARK(BM_Effect_Tick)->Unit(benchmark::kMicrosecond);

void BM_Effect_Draw(benchmark::State& state) {
    set_up();
    static camera cam{};
    // The cotangent of 22.5 degrees, half of the 45 used for the projection and the frustum below.
    cam.cot_half_fov = 2.4142137f;
    cam.viewport_h = 1.0f;
    camera_current = &cam;
    camera_current_id = 0;
    // With a probe every 16th tick, 40 ticks let each piece probe the floor at least twice.
    for (s32 t = 0; t < 40; ++t)
        effect_main(); // the pieces spread and settle a little
    for (auto _ : state) {
        GsDrawSyncBegin();
        GXUploadViewProjection(0, 0, 640, 448, 0.0f, 1.0f);
        mtx p;
        mtx_perspective(&p, 45.0f, 640.0f / 448.0f, 0.1f, 100.0f);
        GXSetProjection(&p, 0);
        mtx_a_from_translate(0, -3, -14);
        mtx_a_rotate_x(0x0800);
        // The view is saved to matrix B before A is reset to identity for the frustum; swapping
        // the two would lose it.
        mtx_a_to_mtx_b();
        const vec3 eye = {0, 0, 0};
        mtx_a_identity();
        view_frustum_set_simple(&eye, 45.0f);
        effect_draw();
        ot_flush();
        // Waiting inside the loop counts the drawing itself in the frame's time, not just its
        // submission.
        GsDrawSyncWait();
        GsVSyncWait();
        frame_parity ^= 1;
    }
    // cam is static, but the global is cleared so that nothing run later picks up this camera.
    camera_current = nullptr;
    tear_down();
}
BENCHMARK(BM_Effect_Draw)->Unit(benchmark::kMillisecond);

} // namespace
