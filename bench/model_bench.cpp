// Model drawing through the whole path: a generated effective model of 50
// meshes drawn 20 times a frame (1000 meshes), its packets built at the
// first draw and replayed, the frame sent through VIF1, VU1 and the GS.
// Reported in frames per second.
#include "core/math/math_mtx.h"
#include "core/memory/alloc.h"
#include "core/os/os.h"
#include "game/main_loop.h"
#include "gma/gma_writer.h"
#include "platform/ee/ee_clock.h"
#include "platform/ee/ee_retrace.h"
#include "platform/gs/gs.h"
#include "render/draw_sync.h"
#include "render/gs_display.h"
#include "render/gs_tex_cache.h"
#include "render/model_disp.h"
#include "render/ordering_table.h"
#include "render/qeload.h"
#include "render/qesystem.h"
#include "world/view_frustum.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr u32 MESHES = 50, DRAWS = 20;

// Each mesh a ring segment of a strip of 12 vertices.
std::vector<u8> bench_gma() {
    gma_model m{.name = "bench", .flags = 0x10, .radius = 3.0f};
    m.box = {-3, -3, -1, 0, 3, 3, 1, 0};
    for (u32 i = 0; i < MESHES; ++i) {
        std::vector<u32> strip;
        for (u32 k = 0; k < 12; ++k) {
            // k / 2 is an integer division, so vertices come in pairs at one angle, the even one
            // at radius 3 and the odd one at radius 2. The pairs step from 0/5 to 5/5 of a
            // segment: mesh 0 spans 0 to 7.2 degrees, and its last pair lies where mesh 1 begins.
            f32 a = (f32(i) + f32(k / 2) / 5.0f) * 6.2831853f / MESHES;
            f32 r = k & 1 ? 2.0f : 3.0f;
            // Taken before the push, the size is the index of the vertex about to be added.
            // Indices run on through the model, so mesh 1 starts at 12.
            strip.push_back(u32(m.effective.vertices.size()));
            m.effective.vertices.push_back(
                gma_vertex{.position = {r * std::cos(a), r * std::sin(a), 0}});
        }
        m.layer1.push_back(gma_mesh{.layer_count = 0, .attr_mask = 0x600, .strips0 = {strip}});
    }
    return gma_build({m});
}

// The model file held in memory. The hooks below ignore names and handles and serve these bytes
// for whatever is opened, so it must be filled before the load.
std::vector<u8> file;
void* mem_record(const char*) {
    return &file;
}
s32 mem_open(const char*, void*) {
    return 1;
}
s32 mem_length(void*) {
    return s32(file.size());
}
// The caller keeps offset + n within the file; the full n is reported as read.
s32 mem_read(void*, void* buffer, s32 n, s32 offset) {
    std::memcpy(buffer, file.data() + offset, size_t(n));
    return n;
}
s32 mem_close(void*) {
    return 1;
}
void mem_after_close(void*) {}
const qe_file_hooks hooks = {mem_record, mem_open,  mem_length,
                             mem_read,   mem_close, mem_after_close};

gcmf_model* set_up() {
    ee_clock_use_virtual(true);
    ee_retrace_reset();
    gs_reset();
    gx_state_block = gx_state{};
    gx_setter_caches_power_on();
    OSInit();
    GsSetTexHeap(system_heap_init());
    OSSetCurrentHeap(0);
    qesystem_alloc_local_cache();
    qesystem_detect_memory();
    GXAdjustForOverscan(&gs_render_mode_pal640, &gs_render_mode, 0, 16);
    GsApplyRenderMode(&gs_render_mode);
    qesystem_alloc_fifo(1, 0x200000, 0);
    qesystem_init(32, 1);
    GsDisplayInit();
    // Takes 4 MB off the bottom of the arena for a heap, then moves the low end past it so that
    // later arena allocations cannot overlap the heap.
    u8* lo = static_cast<u8*>(OSGetArenaLo());
    OSCreateHeap(lo, lo + 0x400000);
    OSSetArenaLo(lo + 0x400000);
    // The pool comes from the arena's top end, and both sizes must agree.
    ot_pool_init(OSAllocFromArenaHi(0x10000, 32), 0x10000);
    ot_set_range(&ot_key_header, 16384, 0.0f, 0.0f, 400.0f);
    model_disp_init();
    qeSetFileHooks(&hooks);
    // Built before qeLoadModel, which reads it through the hooks.
    file = bench_gma();
    return qeLoadModel("bench.gma", nullptr)->entries[0].model;
}

void draw_frame(gcmf_model* model) {
    GsDrawSyncBegin();
    GXUploadViewProjection(0, 0, 640, 448, 0.0f, 1.0f);
    mtx p;
    mtx_perspective(&p, 45.0f, 640.0f / 448.0f, 0.1f, 100.0f);
    GXSetProjection(&p, 0);
    gx->lights.rgba[0][0] = gx->lights.rgba[0][1] = gx->lights.rgba[0][2] = 192;
    gx->lights.dir_mtx[2][0] = 1.0f;
    for (u32 d = 0; d < DRAWS; ++d) {
        mtx_a_identity();
        // Lays the draws out as 5 columns by 4 rows at depth 12: d = 0 lands at (-5, -3) and d =
        // 19 at (5, 3).
        mtx_a_translate(f32(d % 5) * 2.5f - 5.0f, f32(d / 5) * 2.0f - 3.0f, -12.0f);
        GXLoadPosMtxImm(&mtx_a, 0);
        // The position matrix serves for normals too, since it holds only a translation and no
        // scale.
        GXLoadNrmMtxImm(&mtx_a, 0);
        model_draw(model);
    }
    // Flushed before the wait, so that what the ordering table holds still belongs to this frame.
    ot_flush();
    GsDrawSyncWait();
    GsVSyncWait();
    frame_parity ^= 1;
}

void BM_Model_Draw1000Meshes(benchmark::State& state) {
    gcmf_model* model = set_up();
    draw_frame(model); // builds the packets
    for (auto _ : state)
        draw_frame(model);
    state.counters["frames/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    // These globals outlive the benchmark, so they are reset here, the cache pointer before the
    // arena is freed.
    ee_retrace_reset();
    gs_tex_cache_ready = 0;
    gs_tex_cache_ptr = nullptr;
    OSFreeArena();
    ee_clock_use_virtual(false);
}
BENCHMARK(BM_Model_Draw1000Meshes)->Unit(benchmark::kMillisecond);

} // namespace
