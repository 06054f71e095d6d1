// The movie player's work of one displayed frame: one 640 x 448 picture of
// the demo movie decoded and converted into the GS's 32-bit pixels (its
// sound decoded alongside). The goal is 4 ms of one core or less.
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
BENCHMARK(BM_MovieDecodeAndConvertOnePicture)->Unit(benchmark::kMillisecond);

} // namespace
