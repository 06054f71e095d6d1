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

#include <benchmark/benchmark.h>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

std::map<std::string, std::vector<u8>> dot_files;
void* dot_record(const char* name) {
    auto it = dot_files.find(name);
    return it == dot_files.end() ? nullptr : &it->second;
}
s32 dot_open(const char*, void* r) {
    return r != nullptr;
}
s32 dot_length(void* r) {
    return s32(static_cast<std::vector<u8>*>(r)->size());
}
s32 dot_read(void* r, void* buffer, s32 n, s32 offset) {
    std::memcpy(buffer, static_cast<std::vector<u8>*>(r)->data() + offset, size_t(n));
    return n;
}
s32 dot_close(void*) {
    return 1;
}
void dot_after_close(void*) {}
const qe_file_hooks dot_hooks = {dot_record, dot_open, dot_length, dot_read, dot_close, dot_after_close};

void BM_Dotboard_Draw(benchmark::State& state) {
    test_support::display_bringup();
    u8* lo = static_cast<u8*>(OSGetArenaLo());
    s32 heap = OSCreateHeap(lo, lo + 0x400000);
    OSSetArenaLo(lo + 0x400000);
    OSSetCurrentHeap(heap);
    ot_pool_init(OSAllocFromArenaHi(0x40000, 32), 0x40000);
    model_disp_init();
    qeSetFileHooks(&dot_hooks);
    dot_files["efcmdl.gma"] = gma_make_effect_models();
    dot_files["efcmdl.tpl"] = gma_make_effect_textures();
    efcmdl_tpl = qeLoadTexture("efcmdl.tpl");
    efcmdl_gma = qeLoadModel("efcmdl.gma", efcmdl_tpl);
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
        GXSetViewport(0, 0, 640, 448, 0.0f, 1.0f);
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
