// One displayed frame of a StageBuilder stage drawn from a fixed camera
// through the whole path: the stage passes with their view tests and level
// of detail, the ordering table, VIF1 and VU1, and the software GS.
// Reported in ms per frame.
#include "core/math/math_mtx.h"
#include "core/os/frame_clock.h"
#include "core/os/os.h"
#include "gma/gma_writer.h"
#include "platform/ee/ee_clock.h"
#include "platform/ee/ee_retrace.h"
#include "render/draw_sync.h"
#include "render/gs_tex_cache.h"
#include "render/model_disp.h"
#include "render/ordering_table.h"
#include "render/qeload.h"
#include "stage/stage_draw.h"
#include "stage/stage_event.h"
#include "stage/stage_load.h"
#include "stage/stage_writer.h"
#include "stage/stcoli.h"
#include "support/display_bringup.h"
#include "tpl/tpl_writer.h"
#include "world/view_frustum.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// Serves model and texture files from memory through a table of file hooks, so the loaders run
// without a disc, then times whole frames of a stage built in code. set_up has to run first: it
// makes the heap, the ordering table and the stage that draw_stage_frame reads through globals.
// One frame is drawn before the timed loop, and the benchmark clears the stage globals and gives
// the arena back at its end.
std::map<std::string, std::vector<u8>> files;
// The record is the address of the vector inside the map. Map nodes do not move when other names
// are added, so it stays valid while the entry exists. Using find keeps an unknown name from
// creating an empty file; it yields null, which mem_open turns into 0.
void* mem_record(const char* name) {
    auto it = files.find(name);
    return it == files.end() ? nullptr : &it->second;
}
s32 mem_open(const char*, void* record) {
    return record != nullptr;
}
s32 mem_length(void* record) {
    return s32(static_cast<std::vector<u8>*>(record)->size());
}
s32 mem_read(void* record, void* buffer, s32 n, s32 offset) {
    // The caller's offset and n must lie within the stored bytes; the full n is then reported as
    // read.
    std::memcpy(buffer, static_cast<std::vector<u8>*>(record)->data() + offset, size_t(n));
    return n;
}
s32 mem_close(void*) {
    return 1;
}
void mem_after_close(void*) {}
const qe_file_hooks hooks = {mem_record, mem_open,  mem_length,
                             mem_read,   mem_close, mem_after_close};

// The demo floor, a turning second group, and a grid of 64 placed plates
// with two levels of detail, spread over the floor.
StageBuilder bench_stage() {
    StageBuilder s = stage_make_demo(1);
    s.model_defs.push_back({0, {{"demo_plate", 30}, {"demo_marker", 0}}});
    s.groups.resize(2);
    stage_group_desc& g = s.groups[1];
    // The second key ends on a full turn at time 4, the same time as loop_end, so going back to
    // the first key shows no jump.
    g.anim[1] = {{0, 0}, {4, 360}};
    g.loop_end = 4;
    g.models.push_back(0);
    for (s32 x = 0; x < 8; ++x) {
        for (s32 z = 0; z < 8; ++z) {
            stage_place_desc p;
            p.def = 1;
            // Eight steps of 1.5 run from -5.25 to 5.25, centred on x = 0. In z the rows go from 0
            // back to -14.
            p.pos = {f32(x) * 1.5f - 5.25f, 0.0f, f32(z) * -2.0f};
            p.rot = {s16(-0x4000), 0, 0};
            p.scale = {1.4f, 1.4f, 1.4f};
            s.groups[0].places.push_back(p);
        }
    }
    return s;
}

void set_up() {
    test_support::display_bringup();
    u8* lo = static_cast<u8*>(OSGetArenaLo());
    s32 heap = OSCreateHeap(lo, lo + 0x800000);
    // The low end of the arena moves past the 8 MiB just given to the heap, so later arena
    // allocations cannot overlap it. The ordering table's pool comes from the high end.
    OSSetArenaLo(lo + 0x800000);
    OSSetCurrentHeap(heap);
    StageHeap = heap;
    ot_pool_init(OSAllocFromArenaHi(0x10000, 32), 0x10000);
    ot_set_range(&ot_key_header, 16384, 0.0f, 0.0f, 400.0f);
    model_disp_init();
    // The hooks and both files must be in place before the two loads below, which look the files
    // up by name. The texture loads first because the model load takes it as an argument.
    qeSetFileHooks(&hooks);
    files["st001.gma"] = gma_make_demo_common();
    files["st001.tpl"] = tpl_make_demo_common();
    stage_tpl = qeLoadTexture("st001.tpl");
    stage_gma = qeLoadModel("st001.gma", stage_tpl);

    std::vector<u8> image = bench_stage().image();
    auto* block = static_cast<u8*>(OSAllocFromHeap(heap, u32(image.size() + 32)));
    std::memcpy(block, image.data(), image.size());
    stage_def = stcoli_relocate(block, u32(image.size()), "STAGE001.lz");
    u32 n = stage_def->group_count;
    coli_group_states =
        static_cast<coli_group_state*>(OSAllocFromHeap(heap, n * u32(sizeof(coli_group_state))));
    // Heap memory comes with unknown contents, so the states of all groups are cleared before
    // anything reads them.
    std::memset(static_cast<void*>(coli_group_states), 0, n * sizeof(coli_group_state));
    stage_id = 1;
    stage_bg_match_names();
    stage_init();
    stage_view.eye = {0.0f, 9.0f, 20.0f};
    // Half of the 45 degree view angle that draw_stage_frame gives to its projection and frustum,
    // about 0.414. The three have to change together, or the stage's view values no longer match
    // the picture drawn.
    stage_view.tan_half_fov = std::tan(22.5f * 3.14159265f / 180.0f);
}

void draw_stage_frame() {
    GsDrawSyncBegin();
    GXUploadViewProjection(0, 0, 640, 448, 0.0f, 1.0f);
    mtx p;
    mtx_perspective(&p, 45.0f, 640.0f / 448.0f, 0.1f, 100.0f);
    GXSetProjection(&p, 0);
    gx->lights.rgba[0][0] = gx->lights.rgba[0][1] = gx->lights.rgba[0][2] = 192;
    gx->lights.dir_mtx[2][0] = 1.0f;
    mtx_a_identity();
    const vec3 origin = {0, 0, 0};
    view_frustum_set_simple(&origin, 45.0f);
    // Builds the camera's own placement, moved to the eye and then tilted, and inverts it to get
    // the transform from world to view. The rigid inverse suffices because there is only rotation
    // and translation, no scale. The result is copied to matrix b before the stage is drawn.
    mtx_a_from_translate(stage_view.eye.x, stage_view.eye.y, stage_view.eye.z);
    mtx_a_rotate_x(-0x0c00);
    mtx_a_rigid_invert();
    mtx_a_to_mtx_b();
    stage_anim_update();
    stage_display();
    // The flush follows stage_display so that it covers what the stage has queued for this frame.
    // Waiting afterwards puts the drawing itself into the measured time, not just the queuing.
    ot_flush();
    GsDrawSyncWait();
    GsVSyncWait();
    frame_parity ^= 1;
}

void BM_StageDrawFrame(benchmark::State& state) {
    set_up();
    draw_stage_frame(); // builds the packets
    for (auto _ : state)
        draw_stage_frame();
    state.counters["placed models"] = 64;
    // The stage and its group states lie in heap blocks inside the arena freed below, so the
    // globals are cleared rather than left pointing at released memory.
    stage_def = nullptr;
    coli_group_states = nullptr;
    stage_gma = nullptr;
    stage_tpl = nullptr;
    ee_retrace_reset();
    gs_tex_cache_ready = 0;
    gs_tex_cache_ptr = nullptr;
    OSFreeArena();
    ee_clock_use_virtual(false);
}
BENCHMARK(BM_StageDrawFrame)->Unit(benchmark::kMillisecond);

} // namespace
