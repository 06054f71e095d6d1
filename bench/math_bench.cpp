/*
 * Times single calls of the matrix, VU and quaternion routines. The matrix and VU cases first run
 * set_up_a, which leaves a translation and two rotations in the shared current matrix, so no case
 * depends on what an earlier one left there. The quaternion case needs no such setup.
 * DoNotOptimize and ClobberMemory keep the compiler from dropping results that nothing reads.
 */
#include "core/math/math_mtx.h"
#include "core/math/math_quat.h"
#include "core/math/vu_reg.h"

#include <benchmark/benchmark.h>

namespace {

void set_up_a() {
    mtx_lib_init();
    mtx_a_from_translate(1, 2, 3);
    mtx_a_rotate_y(0x1234);
    mtx_a_rotate_x(0x0567);
}

} // namespace

static void BM_mtx_mul(benchmark::State& state) {
    set_up_a();
    mtx m1, m2, out;
    mtx_a_to_mtx(&m1);
    // Turning the current matrix on after m1 was stored gives mtx_mul two different operands.
    mtx_a_rotate_z(0x0200);
    mtx_a_to_mtx(&m2);
    for (auto _ : state) {
        mtx_mul(&m1, &m2, &out);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_mtx_mul);

static void BM_mtx_a_rotate_y(benchmark::State& state) {
    set_up_a();
    s16 angle = 0;
    for (auto _ : state) {
        // The angle wraps as an s16: 127 steps of 0x0101 reach 32639, and the next gives -32640.
        mtx_a_rotate_y(angle += 0x0101);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_mtx_a_rotate_y);

static void BM_mtx_a_tf_point(benchmark::State& state) {
    set_up_a();
    vec3 p{0.5f, -1.5f, 2.5f}, out;
    for (auto _ : state) {
        mtx_a_tf_point(&p, &out);
        benchmark::DoNotOptimize(out);
        // A moving input keeps the call from being computed once and reused.
        p.x += 0.001f;
    }
}
BENCHMARK(BM_mtx_a_tf_point);

static void BM_mtx_a_tf_points4(benchmark::State& state) {
    set_up_a();
    vec4 p[4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}};
    for (auto _ : state) {
        mtx_a_tf_points4(&p[0], &p[1], &p[2], &p[3]);
        benchmark::DoNotOptimize(p);
        benchmark::ClobberMemory();
    }
    // Counts points, not calls, so the item rate compares with the single-point case.
    state.SetItemsProcessed(4 * state.iterations());
}
BENCHMARK(BM_mtx_a_tf_points4);

static void BM_vu_tf_point(benchmark::State& state) {
    set_up_a();
    vu_mtx_a_load();
    vec4 p{0.5f, -1.5f, 2.5f, 1};
    for (auto _ : state) {
        vec4 r = vu_tf_point(p);
        benchmark::DoNotOptimize(r);
        p.x += 0.001f;
    }
}
BENCHMARK(BM_vu_tf_point);

static void BM_quat_nlerp(benchmark::State& state) {
    // Both have unit length: for a, 0.01 + 0.04 + 0.09 + 0.86 = 1.
    const quat a{0.1f, 0.2f, 0.3f, 0.92736185f}, b{-0.4f, 0.1f, 0.2f, 0.88881944f};
    quat out;
    f32 t = 0.0f;
    for (auto _ : state) {
        quat_nlerp(&out, &a, &b, t);
        benchmark::DoNotOptimize(out);
        t += 0.001f;
    }
}
BENCHMARK(BM_quat_nlerp);
