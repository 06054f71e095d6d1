// The movie target: a movie from memory played picture by picture, its sound
// mixed, until the player leaves the playing status. Every input must end in
// the play end or the error status within the pictures its bytes can hold.
#include "fuzz/fuzz_support.h"
#include "platform/movie/mwply.h"
#include "platform/sound/mixer/mixer.h"

#include <vector>

namespace fuzz {

void sfd_target(const u8* data, size_t size) {
    mixer_reset();
    MwsfdInitPrm iprm{};
    mwPlyInitSfdFx(&iprm, nullptr);
    MwsfdCrePrm cprm{};
    cprm.max_width = 160;
    cprm.max_height = 128;
    cprm.wksize = mwPlyCalcWorkCprmSfd(&cprm, 1);
    std::vector<u8> work(size_t(cprm.wksize));
    cprm.work = work.data();
    MWPLY p = mwPlyCreateSofdec(&cprm);
    mwPlyStartMem(p, data, size);
    // A picture takes at least a few bytes of the file, so a player still
    // playing after more pictures than bytes is stuck.
    std::vector<s16> mix(2 * MIXER_FRAMES_PER_RETRACE);
    for (size_t n = 0; mwSfdGetStat(p) == MWSFD_STAT_PLAYING; ++n) {
        if (n > size + 2) __builtin_trap();
        MwsfdFrmObj f;
        mwPlyGetCurFrm(p, &f);
        if (f.bufadr) {
            u32 sum = 0;
            for (s32 i = 0; i < f.width * f.height; ++i)
                sum += f.bufadr[4 * i];
            if (f.width > cprm.max_width || f.height > 128 || sum == 0xFFFFFFFF) __builtin_trap();
            mwPlyRelCurFrm(p);
        }
        mixer_render(mix.data(), MIXER_FRAMES_PER_RETRACE);
    }
    const s32 stat = mwSfdGetStat(p);
    if (stat != MWSFD_STAT_PLAYEND && stat != MWSFD_STAT_ERROR) __builtin_trap();
    mwPlyDestroy(p);
    mixer_reset();
}

} // namespace fuzz
