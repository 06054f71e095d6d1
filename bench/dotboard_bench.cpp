// The dot board at its fullest: all 2600 dots live (one model draw and one
// matrix load each), drawn in one view through the whole path, the frame
// sent through VIF1, VU1 and the GS.
#include "core/math/math_mtx.h"
#include "core/memory/pool.h"
#include "core/os/os.h"
#include "gma/gma_effect_models.h"
#include "party/bt_dotboard.h"
#include "platform/ee/ee_clock.h"
#include "platform/ee/ee_retrace.h"
#include "render/draw_sync.h"
#include "render/gs_tex_cache.h"
#include "render/model_disp.h"
#include "render/ordering_table.h"
#include "render/qeload.h"
#include "stage/stage_load.h"
#include "support/display_bringup.h"

#include "bench_mem_files.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

void BM_Dotboard_Draw(benchmark::State& state) {
    test_support::display_bringup();
    u8* lo = static_cast<u8*>(OSGetArenaLo());
    s32 heap = OSCreateHeap(lo, lo + 0x400000);
    OSSetArenaLo(lo + 0x400000);
    OSSetCurrentHeap(heap);
    ot_pool_init(OSAllocFromArenaHi(0x40000, 32), 0x40000);
    model_disp_init();
    bench_load_effect_models();
    bt_dotboard_init();
    // Every record lit from the faces' lists, steady, at full size.
    for (s32 i = 0; i < BT_DOT_POOL; ++i) {
        const bt_dot_list& l = bt_dot_patterns[i % BT_DOT_PICTURES];
        const u32 n = u32(i / BT_DOT_PICTURES) % l.count;
        bt_dots[i].pos = {0.1f * l.x[n], 0.1f * l.y[n], -0.05f * f32(i % BT_DOT_PICTURES)};
        bt_dots[i].age = 75;
        bt_dots[i].colour_type = 6;
    }
    bt_dot_count = BT_DOT_POOL;
    for (auto _ : state) {
        GsDrawSyncBegin();
        GXUploadViewProjection(0, 0, 640, 448, 0.0f, 1.0f);
        mtx p;
        mtx_perspective(&p, 45.0f, 640.0f / 448.0f, 0.1f, 100.0f);
        GXSetProjection(&p, 0);
        mtx_a_from_translate(0, 0, -8);
        mtx_a_to_mtx_b();
        bt_dotboard_draw();
        ot_flush();
        GsDrawSyncWait();
        GsVSyncWait();
    }
    efcmdl_gma = nullptr;
    efcmdl_tpl = nullptr;
    ee_retrace_reset();
    gs_tex_cache_ready = 0;
    gs_tex_cache_ptr = nullptr;
    OSFreeArena();
    ee_clock_use_virtual(false);
}
BENCHMARK(BM_Dotboard_Draw)->Unit(benchmark::kMillisecond);

} // namespace
