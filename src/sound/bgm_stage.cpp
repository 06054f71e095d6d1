#include "sound/bgm_stage.h"

#include "background/background.h"
#include "sound/sound_request.h"

#include <algorithm>

// clang-format off
const s16 bgm_stage_table[BGM_STAGE_TYPES] = {
    -1, -1,  7, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,  1,  4,  7,
    61,  6, 16, 58, 70, 63, 42, -1, -1, -1, -1, -1, 64, -1, -1, -1, -1, -1, -1, -1,
    -1,  0,  0,
};
// clang-format on

namespace {

// The classic stages' tunes (rows 147-156) take precedence over the table.
struct fixed_tune {
    s16 type;
    s16 row;
};
constexpr fixed_tune fixed_tunes[] = {{1, 154}, {2, 150}, {3, 151}, {4, 152}, {5, 153},
                                      {8, 153}, {6, 155}, {7, 148}, {9, 147}, {10, 156},
                                      {15, 149}};
constexpr s32 BGM_ROWS = 157;

} // namespace

s32 bgm_stage_row_of(s32 type) {
    for (const fixed_tune& f : fixed_tunes)
        if (f.type == type) return f.row;
    if (type < BGM_STAGE_TYPES) return bgm_stage_table[std::clamp(type, 0, BGM_STAGE_TYPES - 1)];
    return type;
}

s32 bgm_stage_row() {
    return bgm_stage_row_of(bg_type);
}

void bgm_play_stage(s8 volume, u8 hold) {
    const s32 type = bg_type;
    const s32 row = bgm_stage_row_of(type);
    if (row == -1) {
        // No tune of its own: the type read as a music row, as the music
        // command reads any row.
        bgm_ctrl(u32(type) & 0xFFFF, BGM_CTRL_PLAY);
        return;
    }
    sound_req_bgm_stage(row % BGM_ROWS, volume, hold);
}
