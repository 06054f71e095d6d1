#include "sound/bgm_stage.h"

#include "sound/bgm_ctrl.h"
#include "sound/soft_stream.h"
#include "sound/sound_report.h"
#include "sound/sound_tables_music.h"
#include "world/loaded_stage.h"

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
constexpr u32 STAGE_FADE_TICKS = 120;
constexpr u32 STAGE_CROSSFADE_IN = 15;
constexpr u32 STAGE_CROSSFADE_OUT = 30;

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
    sound_req_trace_music(SOUND_REQ_BGM_STAGE, u32(row), hold, volume);
    // Types past the table name their row themselves; one past the music
    // table is refused rather than read.
    if (row >= BGM_ROWS) {
        sound_report(SOUND_REPORT_ERROR, "bgm_play_stage\n", "type %d: row %d has no tune.\n",
                     type, row);
        return;
    }
    volume = s8(volume < 0 ? 0 : volume > 100 ? 100 : volume);
    if (soft_stream_is_active(row) >= 0) {
        soft_stream_fade(-1, STAGE_FADE_TICKS, 0);
        soft_stream_fade(row, STAGE_FADE_TICKS, volume);
        return;
    }
    bool playing = false;
    for (const soft_stream_port& p : soft_stream_ports)
        playing |= p.kind == SOFT_STREAM_MUSIC && p.id != SOFT_STREAM_ID_FREE;
    if (!playing) {
        SoftStreamStart(SOFT_STREAM_PREPARE, row, volume);
        return;
    }
    const s16 port = bgm_crossfade(row, STAGE_CROSSFADE_IN, STAGE_CROSSFADE_OUT, volume, 0);
    if (hold && port >= 0) stream_slot_pause(port, 1, 1);
}
