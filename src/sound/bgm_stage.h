// Stage music: the tune of the current background, chosen by its type and
// started on the soft streams (faded over when it already plays, crossfaded
// from another tune). The start is also put on the sound request record,
// where tests and debug pages read it.
#pragma once
#include "platform/types.h"

constexpr s32 BGM_STAGE_TYPES = 43;
// Music rows by background type (-1 none).
extern const s16 bgm_stage_table[BGM_STAGE_TYPES];

// The tune of background type t: a classic stage's fixed tune, else the
// table's row, else (types above the table) t itself; -1 none.
s32 bgm_stage_row_of(s32 type);
// The same for the loaded background.
s32 bgm_stage_row();
// Starts the current background's tune at volume (0-127); with hold the
// new tune waits paused until every stream is resumed.
void bgm_play_stage(s8 volume, u8 hold);
