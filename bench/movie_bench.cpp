// The movie player's work of one displayed frame: one 640 x 448 picture of
// the demo movie decoded and converted into the GS's 32-bit pixels (its
// sound decoded alongside), by our converter (/0) or the decoding library's
// (/1). The goal is 4 ms of one core or less. Then the conversion alone.
#include "platform/movie/movie_yuv.h"
#include "platform/movie/mwply.h"
#include "platform/sound/mixer/mixer.h"
#include "sfd/sfd_demo.h"
#include "sfd/sfd_writer.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <vector>

namespace {

// Four seconds of the demo movie's pictures with its tune.
const std::vector<u8>& movie() {
    static const std::vector<u8> bytes = [] {
        sfd_source src;
        src.width = SFD_DEMO_WIDTH;
        src.height = SFD_DEMO_HEIGHT;
        src.frames = 100;
        src.qscale = 6;
        src.draw = [](u32 n, u8* rgb) { sfd_demo_draw(n, rgb, SFD_DEMO_WIDTH, SFD_DEMO_HEIGHT); };
        std::vector<u8> out;
        std::string why;
        if (!sfd_write(src, &out, &why)) std::abort();
        return out;
    }();
    return bytes;
}

void BM_MovieDecodeAndConvertOnePicture(benchmark::State& state) {
    mixer_reset();
    MwsfdInitPrm iprm{};
    mwPlyInitSfdFx(&iprm, nullptr);
    MwsfdCrePrm cprm{};
    cprm.max_width = 640;
    cprm.max_height = 480;
    cprm.wksize = mwPlyCalcWorkCprmSfd(&cprm, 1);
    std::vector<u8> work(size_t(cprm.wksize));
    cprm.work = work.data();
    MWPLY p = mwPlyCreateSofdec(&cprm);
    mwply_use_library_conversion(p, state.range(0) != 0);
    const std::vector<u8>& bytes = movie();
    mwPlyStartMem(p, bytes.data(), bytes.size());
    for (auto _ : state) {
        MwsfdFrmObj f;
        mwPlyGetCurFrm(p, &f);
        if (!f.bufadr) {
            state.PauseTiming();
            mwPlyStartMem(p, bytes.data(), bytes.size());
            state.ResumeTiming();
            continue;
        }
        benchmark::DoNotOptimize(f.bufadr[4 * 640 * 200]);
        mwPlyRelCurFrm(p);
    }
    mwPlyDestroy(p);
    mixer_reset();
}
BENCHMARK(BM_MovieDecodeAndConvertOnePicture)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A 640 x 448 4:2:0 picture of varied levels into GS pixels, by each way
// through the conversion (movie_yuv_path: 0 one pixel at a time, 1 SSE2, 2
// AVX2).
void BM_MovieYuvToGs32(benchmark::State& state) {
    constexpr u32 W = SFD_DEMO_WIDTH, H = SFD_DEMO_HEIGHT;
    std::vector<u8> y(W * H), u(W * H / 4), v(W * H / 4), out(W * H * 4);
    for (u32 i = 0; i < W * H; ++i)
        y[i] = u8(i * 7 + i / W);
    for (u32 i = 0; i < W * H / 4; ++i) {
        u[i] = u8(i * 3);
        v[i] = u8(255 - i * 5);
    }
    movie_yuv_picture pic;
    pic.plane[0] = y.data();
    pic.plane[1] = u.data();
    pic.plane[2] = v.data();
    pic.stride[0] = s32(W);
    pic.stride[1] = pic.stride[2] = s32(W / 2);
    pic.width = W;
    pic.height = H;
    for (auto _ : state) {
        movie_yuv_to_gs32(pic, out.data(), movie_yuv_path(state.range(0)));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MovieYuvToGs32)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

} // namespace
