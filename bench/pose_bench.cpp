// Pose updates of the demo disc's body: 13 joints, Hermite curves, with and
// without a cross-fade; and one skeleton tick (body and five channels).
#include "ball/motion_table.h"
#include "ball/pose.h"
#include "ball/skeleton.h"
#include "core/math/math_mtx.h"
#include "core/os/os.h"
#include "motion/ape_demo.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <string>

namespace {

// The files one skeleton is built from. The tables come out of motion_table_load, while common is
// the raw bytes that skel_instance_create takes with their size.
struct demo_kind {
    motion_table* ska;
    motion_table* body;
    u8* common;
    u32 common_size;
};

// Sets up a fresh OS heap over the arena and fills it from the demo's files, so each call has to
// be matched by an OSFreeArena once the skeleton is no longer used.
demo_kind load_demo() {
    OSInit();
    void* lo = OSInitAlloc(OSGetArenaLo(), OSGetArenaHi(), 2);
    OSSetCurrentHeap(OSCreateHeap(lo, OSGetArenaHi()));
    mtx_lib_init();
    std::map<std::string, std::vector<u8>> files;
    for (auto& [name, bytes] : ape_demo_motion_files())
        files[name] = bytes;
    // The file bytes sit in a local map that dies when load_demo returns, so everything the
    // skeleton goes on using is first copied to the OS heap. A name missing from the demo's files
    // makes files.at throw.
    auto copy = [&](const std::string& name) {
        const std::vector<u8>& f = files.at(name);
        auto* p = static_cast<u8*>(OSAllocFromHeap(OSGetCurrentHeap(), u32(f.size())));
        std::memcpy(p, f.data(), f.size());
        return p;
    };
    demo_kind k;
    k.ska = motion_table_load("skel.ska", copy("skel.ska"), u32(files.at("skel.ska").size()),
                              MOTION_TABLE_JOINT_TREES);
    k.body = motion_table_load("kolo_main.mta", copy("kolo_main.mta"),
                               u32(files.at("kolo_main.mta").size()), MOTION_TABLE_CLIPS);
    k.common = copy("kolo_common.mal");
    k.common_size = u32(files.at("kolo_common.mal").size());
    return k;
}

void pose_update_body(benchmark::State& state) {
    demo_kind k = load_demo();
    skeleton* s = skel_instance_create("kolo_common.mal", k.common, k.common_size);
    skel_set_joint_table(s, k.ska);
    skel_set_motion_table(s, k.body);
    skel_motion_assign(s);
    // Argument 1 starts motion 2 with a cross-fade, once and before the loop, so that the figure
    // holds only pose_update; argument 0 keeps the pose as skel_motion_assign left it.
    if (state.range(0)) pose_start_motion(s->body, nullptr, 2, 1000000, BLEND_CROSS_FADE);
    for (auto _ : state) {
        pose_update(s->body);
        // Joint 12 is the last of the 13, counted from 0.
        benchmark::DoNotOptimize(s->body->joints[12].world);
    }
    OSFreeArena();
}
BENCHMARK(pose_update_body)->Arg(0)->Arg(1);

void skel_tick(benchmark::State& state) {
    demo_kind k = load_demo();
    skeleton* s = skel_instance_create("kolo_common.mal", k.common, k.common_size);
    skel_set_joint_table(s, k.ska);
    skel_set_motion_table(s, k.body);
    skel_motion_assign(s);
    skel_motion_request(s, 2, 10);
    channel_blend b;
    for (auto _ : state) {
        skel_update(s);
        // The five results overwrite each other in b, so only the last channel's is left when b is
        // handed over.
        for (u32 c = 0; c < 5; ++c)
            skel_channel_blend(s, c, &b);
        benchmark::DoNotOptimize(b);
    }
    OSFreeArena();
}
BENCHMARK(skel_tick);

} // namespace
