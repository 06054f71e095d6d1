// The ADX targets: a file played on a track player from a collection in
// main memory, with and without its loop, until it ends or for a bounded
// time; and a collection whose table is read and whose every entry (up to
// eight) is started and played a little. A file without its loop must end
// within the samples its header counts.
#include "adx/adx_writer.h"
#include "fuzz/fuzz_support.h"
#include "platform/sound/adx/adx.h"
#include "platform/sound/adxt/adxt.h"
#include "platform/sound/mixer/mixer.h"

#include <algorithm>

namespace {

constexpr u32 MAX_FRAMES = 1 << 17;

void play(ADXT p, u32 frames) {
    for (u32 done = 0; done < frames && ADXT_GetStat(p) != ADXT_STAT_ERROR; done += 960) {
        ADXM_ExecMain();
        ADXM_ExecVint(0);
        if (ADXT_GetStat(p) == ADXT_STAT_PLAYEND || ADXT_GetStat(p) == ADXT_STAT_STOP) break;
    }
}

} // namespace

namespace fuzz {

void adx_target(const u8* data, size_t size) {
    console_boot();
    adxt_reset();
    const std::vector<u8> acx = acx_build({std::vector<u8>(data, data + size)});
    u8* image = place_file(acx.data(), acx.size());
    if (!image) return;
    adxt_collection_told(image, acx.size());
    u8 work[16];
    ADXT p = ADXT_Create(2, work, sizeof work);
    for (s32 loop : {0, 1}) {
        ADXT_SetLpFlg(p, loop);
        ADXT_StartMemIdx(p, image, 0);
        const s32 samples = ADXT_GetNumSmpl(p);
        s32 n = 0, rate = 1;
        ADXT_GetTime(p, &n, &rate);
        // Frames enough for every sample, plus the retrace that notices.
        const u64 need = samples > 0 ? u64(samples) * MIXER_RATE / u64(rate) + 2 * 960 : 960;
        play(p, u32(std::min<u64>(need, MAX_FRAMES)));
        ADXT_GetTime(p, &n, &rate);
        if (!loop && samples > 0 && need <= MAX_FRAMES) {
            if (ADXT_GetStat(p) == ADXT_STAT_PLAYING) __builtin_trap();
            if (ADXT_GetStat(p) == ADXT_STAT_PLAYEND && n >= samples) __builtin_trap();
        }
    }
    adxt_reset();
}

void acx_target(const u8* data, size_t size) {
    console_boot();
    adxt_reset();
    u8* image = place_file(data, size);
    if (!image) return;
    adxt_collection_told(image, size);
    u8 work[16];
    ADXT p = ADXT_Create(2, work, sizeof work);
    const u32 count = size >= 8 ? adx_get_u32(data + 4) : 0;
    for (u32 i = 0; i < std::min<u32>(count, 8); ++i) {
        ADXT_StartMemIdx(p, image, s32(i));
        play(p, 4 * 960);
    }
    adxt_reset();
}

} // namespace fuzz
