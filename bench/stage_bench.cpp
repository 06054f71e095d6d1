// Loading a stage of 10 000 triangles from its packed image: LZ unpack,
// relocation with its checks, and the spatial tree.
#include "core/os/os.h"
#include "core/util/lz.h"
#include "stage/stage_tree.h"
#include "stage/stage_writer.h"
#include "stage/stcoli.h"

#include <benchmark/benchmark.h>
#include <cstring>

namespace {

// A rolling floor of 100 x 50 quads, two triangles each, in one group.
StageBuilder big_stage() {
    // Every triangle goes into one group, so the load builds a single tree over the whole floor.
    StageBuilder s;
    s.groups.resize(1);
    for (int x = 0; x < 100; ++x) {
        for (int z = 0; z < 50; ++z) {
            // Both heights lie between 0.0 and 0.4. Quad (1, 2) gets 13 % 5 = 3, so y0 = 0.3, and
            // 16 % 5 = 1, so y1 = 0.1. Quad (1, 3) starts from that same 0.1, so slopes join along
            // z but step along x.
            f32 y0 = f32((x * 7 + z * 3) % 5) * 0.1f, y1 = f32((x * 7 + z * 3 + 3) % 5) * 0.1f;
            s.add_slope(0, f32(x), f32(z), f32(x + 1), f32(z + 1), y0, y1);
        }
    }
    return s;
}

void BM_StageLoad10kTriangles(benchmark::State& state) {
    OSInit();
    void* lo = OSInitAlloc(OSGetArenaLo(), OSGetArenaHi(), 2);
    s32 heap = OSCreateHeap(lo, OSGetArenaHi());
    OSSetCurrentHeap(heap);
    // Built and copied once, ahead of the loop, so the timing covers loading and not the writing
    // of the stage.
    std::vector<u8> file = big_stage().file();
    auto* packed = static_cast<u8*>(OSAllocFromHeap(heap, u32(file.size())));
    std::memcpy(packed, file.data(), file.size());
    for (auto _ : state) {
        lz_header h = lz_file_header("STAGE001.lz", packed, 32, u32(file.size()));
        // Rounds the size up to a multiple of 32: 100 bytes become 131 & ~31 = 128.
        auto* image = static_cast<u8*>(OSAllocFromHeap(heap, (h.unpacked_size + 31) & ~31u));
        lz_file_unpack("STAGE001.lz", packed, u32(file.size()), image, h.unpacked_size);
        stagedef* def = stcoli_relocate(image, h.unpacked_size, "STAGE001.lz");
        benchmark::DoNotOptimize(stage_coli_cell_lookup(&def->groups[0], 50, 0, 25));
        // The tree pointer is read through def, which comes from image, so the tree is released
        // before the image. Releasing both in each pass keeps repeated loads from filling the
        // heap.
        stage_tree_free(def->groups[0].tree.get());
        OSFreeToHeap(heap, image);
    }
    state.counters["triangles"] = 10000;
    OSFreeArena();
}
BENCHMARK(BM_StageLoad10kTriangles)->Unit(benchmark::kMillisecond);

} // namespace
