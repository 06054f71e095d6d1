// The vector unit's batch entry on batches of the game's size (a handful of
// vertices each: the four-player competition averages under eight), packets
// handed to a sink rather than the GS: vertices per second.
#include "platform/gs/dma/gs_path.h"
#include "platform/gs/gif_out.h"
#include "platform/gs/gs_regs.h"
#include "platform/gs/vu1/vu1.h"

#include <benchmark/benchmark.h>

#include <bit>
#include <cmath>
#include <cstring>

namespace {

constexpr u32 TOP = 0x134;

void put(u32 qw, f32 x, f32 y, f32 z, f32 w) {
    const f32 v[4] = {x, y, z, w};
    std::memcpy(vu1_mem[qw], v, 16);
    vu1_mem_width[qw] = 32;
}
void put_words(u32 qw, u64 lo, u64 hi) {
    std::memcpy(vu1_mem[qw], &lo, 8);
    std::memcpy(vu1_mem[qw] + 2, &hi, 8);
}

u32 sent_qwords = 0;
void sink(const u64*, u32 count, u32) {
    sent_qwords = count;
}

// A view of a lit, textured strip in front of the eye, a little over the
// guard band's edge at one end so that some triangles are clipped.
void setup(u32 n, bool lit) {
    gs_path_reset();
    // The model 5 in front of the eye; clip w is the distance.
    for (u32 i = 0; i < 4; ++i) {
        put(VU1_POS_MTX + i, i == 0, i == 1, i == 2, i == 3);
        put(VU1_CLIP_MTX + i, i == 0, i == 1, i == 2 ? -1.0f : 0.0f, i == 2 ? -1.0f : 0.0f);
        put(VU1_TEX_MTX + i, i == 0, i == 1, i == 2, i == 3);
    }
    put(VU1_POS_MTX + 3, 0, 0, -5, 1);
    put(VU1_CLIP_MTX + 3, 0, 0, 0, 0);
    for (u32 i = 0; i < 3; ++i) {
        put(VU1_NRM_MTX + i, i == 0, i == 1, i == 2, 0);
        put(VU1_LIGHT_DIR + i, 0.3f * f32(i), 0.5f, -0.2f * f32(i), 0);
        put(VU1_LIGHT_COLOUR + i, 60, 50, 40, 0);
    }
    put(VU1_LIGHT_COLOUR + 3, 30, 30, 30, 128);
    put(VU1_SCREEN_MTX + 0, 300, 0, 0, 0);
    put(VU1_SCREEN_MTX + 1, 0, 300, 0, 0);
    put(VU1_SCREEN_MTX + 2, 0, 0, 4e6f, 0);
    put(VU1_SCREEN_MTX + 3, 2048, 2048, 8e6f, 1);
    put(VU1_FOG, 10, 0, 0, 0);
    put(VU1_PRIM_SIGN, -1, 0, 0, 0);
    const u32 params[4] = {0, 0, std::bit_cast<u32>(-1.0f), VU1_NO_POST_MTX};
    std::memcpy(vu1_mem[VU1_PARAMS], params, 16);
    const u32 colour[4] = {128, 128, 128, 128};
    std::memcpy(vu1_mem[VU1_CONST_COLOUR], colour, 16);
    const u64 regs = u64(GS_ST) | u64(GS_RGBAQ) << 4 | u64(GS_XYZF2) << 8;
    put_words(VU1_TRI_TEMPLATE, gs_giftag(0, 1, 1, GS_PRIM_TRIANGLE, GS_GIF_PACKED, 3), regs);
    put_words(TOP, gs_giftag(n, 1, 1, GS_PRIM_TRISTRIP, GS_GIF_PACKED, 3), regs);
    const u32 attrs = lit ? 3 : 2;
    for (u32 i = 0; i < n; ++i) {
        const u32 qw = TOP + 1 + i * attrs;
        put(qw, 0.9f * f32(i / 2) - 2.0f, f32(i % 2) - 0.5f, std::sin(f32(i)), 1);
        if (lit) put(qw + 1, 0.6f, 0.0f, 0.8f, 0);
        put(qw + attrs - 1, f32(i / 2) * 0.25f, f32(i % 2), 0, 0);
    }
    const u32 mask = VU1_ATTR_POSITION | VU1_ATTR_TEX0 | (lit ? u32(VU1_ATTR_NORMAL) : 0u);
    // Row 7: texture coordinates through the texture matrix, culling.
    vu1_code[0] = VU1_PROGRAM_MAGIC | u64(vu1_program_id(7, mask)) << 32;
}

void BM_Vu1_Batches(benchmark::State& state) {
    const u32 n = u32(state.range(0));
    setup(n, state.range(1) != 0);
    const gif_out_hook previous = gif_out_set_hook(sink);
    for (auto _ : state)
        vu1_run(VU1_BATCH_ENTRY, TOP);
    gif_out_set_hook(previous);
    state.SetItemsProcessed(state.iterations() * n);
    // More than 1 + 3 per vertex: the clipped triangles sent after the batch.
    state.counters["qwords"] = sent_qwords;
}
BENCHMARK(BM_Vu1_Batches)->ArgNames({"vertices", "lit"})->Args({8, 1})->Args({8, 0})->Args({64, 1});

} // namespace
