// One background frame of a type: its main and one view's draw through the
// whole path (the frame sent through VIF1, VU1 and the GS), over the type's
// gallery floor and the set the demo disc gives it (its models and
// pictures), from a fixed camera. Timed by the wall clock: the GS draws on
// its threads (as many as the executable would use; KOVIR_GS_THREADS=1 in
// the environment times one) and the frame ends when they are done.
#include "background/background.h"
#include "background/bg_rig.h"
#include "background/bg_wat2.h"
#include "core/math/math_mtx.h"
#include "core/mode/mode.h"
#include "core/os/os.h"
#include "game/main_loop.h"
#include "platform/ee/ee_clock.h"
#include "platform/ee/ee_retrace.h"
#include "platform/gs/gs.h"
#include "render/draw_sync.h"
#include "render/gs_tex_cache.h"
#include "render/model_disp.h"
#include "render/ordering_table.h"
#include "render/qeload.h"
#include "stage/info.h"
#include "support/display_bringup.h"
#include "world/view_frustum.h"

#include "bench_mem_files.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

void background_frames(benchmark::State& state, bool lazy) {
    const s32 type = s32(state.range(0));
    gs_set_draw_threads(gs_default_draw_threads(lazy));
    gs_set_lazy_drawing(lazy);
    test_support::display_bringup();
    u8* lo = static_cast<u8*>(OSGetArenaLo());
    s32 heap = OSCreateHeap(lo, lo + 0x800000);
    OSSetArenaLo(lo + 0x800000);
    OSSetCurrentHeap(heap);
    ot_pool_init(OSAllocFromArenaHi(0x40000, 32), 0x40000);
    ot_set_range(&ot_key_header, 16384, 0.0f, 0.0f, 400.0f);
    model_disp_init();
    qeSetFileHooks(&bench_mem_file_hooks());
    // The set with its pictures, as the game loads it: the worlds draw
    // textured.
    bench_mem_files()["bg.gma"] = bg_rig::type_set(type);
    bench_mem_files()["bg.tpl"] = bg_rig::type_textures(type);
    tpl_set* tpl = qeLoadTexture("bg.tpl");
    gma_model_set* set = qeLoadModel("bg.gma", tpl);
    main_mode = MD_GAME;
    mode.player_count = 1;
    mode.game_kind = 0;
    // The floor's time used up: the bubble world spawns all its bubbles, the
    // second water world lights all its snow.
    const bool water2 = type == 18 || type == 39;
    info.time_limit = type == 25 || water2 ? 3600 : 0;
    info.timer = 0;
    bg_rig::stage_load(bg_gallery_stage(type).image());
    bg_rig::set_bind(set);
    bg_rig::camera_fixed();
    bg_rig::type_start(type);
    // The second water world at its busiest: every bubble record alive in
    // front of the camera, put back each frame before they rise away.
    static bg_wat2_particle bubbles[WAT2_BUBBLES];
    bg_wat2_work* w2 = bg_wat2_work_of();
    bg_wat2_particle_block* block = w2 ? w2->particles.get() : nullptr;
    if (block) {
        for (s32 i = 0; i < WAT2_BUBBLES; ++i) {
            bg_wat2_particle& p = bubbles[i];
            p = {};
            p.state = WAT2_BUBBLE;
            p.countdown = 200;
            p.pos[0] = -8.0f + 2.0f * f32(i % 8);
            p.pos[1] = -6.0f + 2.0f * f32(i / 8 % 8);
            p.pos[2] = -6.0f - 2.0f * f32(i / 64);
            p.vel[1] = 0.05f;
            p.size = p.target_size = 1.0f + f32(i % 3);
            p.alpha = p.target_alpha = 1.0f;
        }
        block->bubble_count = WAT2_BUBBLES;
    }
    for (auto _ : state) {
        if (block) std::memcpy(block->bubbles, bubbles, sizeof bubbles);
        background_main();
        GsDrawSyncBegin();
        GXUploadViewProjection(0, 0, 640, 448, 0.0f, 1.0f);
        mtx p;
        mtx_perspective(&p, 45.0f, 640.0f / 448.0f, 0.1f, 2000.0f);
        GXSetProjection(&p, 0);
        const vec3 eye = {0, 0, 0};
        mtx_a_identity();
        view_frustum_set_simple(&eye, 45.0f);
        bg_draw();
        ot_flush();
        GsDrawSyncWait();
        GsVSyncWait();
        frame_parity ^= 1;
    }
    bg_rig::type_stop();
    bg_rig::stage_drop();
    bg_gma = nullptr;
    ee_retrace_reset();
    gs_tex_cache_ready = 0;
    gs_tex_cache_ptr = nullptr;
    OSFreeArena();
    ee_clock_use_virtual(false);
    gs_set_lazy_drawing(false);
    gs_set_draw_threads(1);
}

// Every frame drawn.
void BM_Background_Frame(benchmark::State& state) {
    background_frames(state, false);
}
// Lazily, as the executable draws headless: nothing here looks at the
// frames, so those the next frame covers are left undrawn.
void BM_Background_FrameLazy(benchmark::State& state) {
    background_frames(state, true);
}
// The gallery types (13 has no floor; 27's guests are apes, timed with them);
// /18 and /39 draw 512 sorted bubbles and the snow's 27 cells, /9 the rain's
// streaks round the eye.
BENCHMARK(BM_Background_Frame)
    ->DenseRange(1, 12)
    ->DenseRange(14, 26)
    ->DenseRange(28, 41)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Background_FrameLazy)
    ->DenseRange(1, 12)
    ->DenseRange(14, 26)
    ->DenseRange(28, 41)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

} // namespace
