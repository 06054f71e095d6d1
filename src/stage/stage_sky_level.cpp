// The sky level of each stage: how many players a game must have before the
// stage's background is replaced by the sky sphere (0 never).
#include "stage/stage_bg_tables.h"

namespace {

struct sky_level_range {
    u16 first;
    u16 last;
    u8 level;
};

// Our own content: the stages not named here have level 3.
const sky_level_range sky_level_rows[] = {
#include "stage/data/sky_level.inc"
};

} // namespace

u8 bg_sky_sphere_level(s32 stage) {
    if (stage < 0 || stage >= BG_STAGE_COUNT) return 0;
    u8 level = 3;
    for (const sky_level_range& r : sky_level_rows) {
        if (stage >= r.first && stage <= r.last) level = r.level;
    }
    return level;
}
