// One whole displayed frame of the start-up and logo pages, through the
// frame cycle the main loop runs: the packet kicked (the clear at its head),
// the page drawn, the drawing waited for, and the swap (the display copy of
// the drawn frame into the display buffer). Headless: no read-out.
#include "core/memory/alloc.h"
#include "core/os/os.h"
#include "platform/ee/ee_clock.h"
#include "platform/ee/ee_retrace.h"
#include "platform/gs/gs.h"
#include "platform/gs/gs_memory.h"
#include "platform/gs/gs_present.h"
#include "render/draw_sync.h"
#include "render/gs_display.h"
#include "render/gs_indicator.h"
#include "render/gs_packet.h"
#include "render/gs_tex_cache.h"
#include "render/gx_state.h"
#include "render/prim.h"
#include "render/qesystem.h"
#include "render/startup_picture.h"
#include "support/display_bringup.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

void display_up() {
    test_support::display_bringup();
}

void display_down() {
    gs_packet_current = nullptr;
    ee_retrace_reset();
    gs_tex_cache_ready = 0;
    gs_tex_cache_ptr = nullptr;
    OSFreeArena();
    ee_clock_use_virtual(false);
}

template <class F> void frame(F draw) {
    GsDrawSyncBegin();
    draw();
    GsDrawSyncWait();
    GsVSyncWait();
}

void report(benchmark::State& state) {
    state.counters["frames/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// A logo page: the white clear and nothing else drawn over it.
void BM_Frame_WhitePage(benchmark::State& state) {
    display_up();
    GXSetCopyClear(0xffffffff, 0xffffff);
    for (auto _ : state)
        frame([] {});
    report(state);
    display_down();
}
BENCHMARK(BM_Frame_WhitePage)->Unit(benchmark::kMicrosecond);

// The start-up picture: the whole frame sent as an image in the packet.
void BM_Frame_StartupPicture(benchmark::State& state) {
    display_up();
    GXSetCopyClear(0xffffffff, 0xffffff);
    for (auto _ : state)
        frame(clear_screen_frame);
    report(state);
    display_down();
}
BENCHMARK(BM_Frame_StartupPicture)->Unit(benchmark::kMicrosecond);

// The display copy alone: the drawn frame scaled into the display buffer.
void BM_Frame_SwapOnly(benchmark::State& state) {
    display_up();
    GsSetDisplayRegs();
    for (auto _ : state) {
        gs_mark_rect(GS_PSMCT32, gx->fb_base[0], 10, 0, 0, 640, 448); // drawn again
        GsFrameSwap();
    }
    report(state);
    display_down();
}
BENCHMARK(BM_Frame_SwapOnly)->Unit(benchmark::kMicrosecond);

// The display read-out of the start-up picture as the game shows it (both
// read circuits, mixed), which a window or a shot needs every frame.
void BM_Frame_StartupPictureReadOut(benchmark::State& state) {
    display_up();
    GXSetCopyClear(0xffffffff, 0xffffff);
    frame(clear_screen_frame);
    gs_image picture;
    for (auto _ : state) {
        gs_read_display(&picture);
        benchmark::DoNotOptimize(picture.rgba.data());
    }
    state.counters["Mpixel/s"] =
        benchmark::Counter(double(state.iterations()) * picture.width * picture.height / 1e6,
                           benchmark::Counter::kIsRate);
    state.SetLabel(std::to_string(picture.width) + " x " + std::to_string(picture.height));
    display_down();
}
BENCHMARK(BM_Frame_StartupPictureReadOut)->Unit(benchmark::kMicrosecond);

// The start-up picture presented headless, without (0) and with (1) a PNG
// of every frame: what shots cost on top of a frame. The CPU column is the
// game thread's time (shots are scaled, encoded and written beside it); the
// process figures count the writer's time too.
void BM_Frame_StartupPicturePresented(benchmark::State& state) {
    const bool shots = state.range(0) != 0;
    char dir[] = "/tmp/kovir-bench-XXXXXX";
    if (shots && !mkdtemp(dir)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    display_up();
    GXSetCopyClear(0xffffffff, 0xffffff);
    gs_present_config config;
    config.headless = true;
    if (shots) config.shot_dir = dir;
    gs_present_init(config);
    for (auto _ : state) {
        frame(clear_screen_frame);
        gs_present_frame();
    }
    gs_present_shutdown();
    report(state);
    display_down();
    if (shots) std::filesystem::remove_all(dir);
}
BENCHMARK(BM_Frame_StartupPicturePresented)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frame_StartupPicturePresented)
    ->Name("BM_Frame_StartupPicturePresented_Process")
    ->Arg(0)
    ->Arg(1)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

} // namespace
