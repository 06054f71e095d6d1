// Records, rankings and settings kept across games.
#pragma once
#include "frontend/otakara.h"
#include "frontend/settings.h"
#include "frontend/story.h"
#include "platform/types.h"

// The rankings store's record-flag word (bit 0x08 all courses cleared with
// staff-roll game 2, bit 0x20 staff-roll game 1).
extern u32 record_flags;

void ranking_reset_scores();
void ranking_init();
