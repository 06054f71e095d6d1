// Around a goal: the score lines that slide in one under the other, the
// announcement of the extra and master floors, and the REPLAY marker.
#pragma once
#include "platform/types.h"
#include "render/sprite.h"

// Flags of the goal score: 8 a red goal, 4 a green goal (else blue), 2 the
// warp factor applies, 1 the time bonus doubles the score.
enum : s32 {
    BONUS_TIME = 1,
    BONUS_WARP = 2,
    BONUS_GREEN = 4,
    BONUS_RED = 8,
};

void screen_bonus_counter(s32 stage_score, s32 total_score, s32 flags);
void screen_extra_mask();
// The announcement has no end of its own: its owner ends it with this.
void screen_extra_mask_kill();
void screen_replay(s32 duration);

extern const char* const bonus_labels[4][6]; // stage, warp, time, total
extern const char* const extra_first_word[6];
extern const char* const extra_level_words[3][6]; // extra, master, master extra
extern const char* const extra_level_suffix[6];
extern const char* const replay_text[6];

// The delay of a score line (0 stage, 1 warp, 2 time, 3 total).
s32 bonus_line_delay(s32 line);
