// The Ultimate course's results panel, shown by the name-entry scene: points,
// play time, stages, continues, lost balls, bananas, the longest run of
// cleared floors and a rating that names an ape species.
#pragma once
#include "platform/types.h"

struct sprite;

// Counts the floor's pending bananas and points into the statistics, then
// makes the panel (sprite 101); null when the sprite pool is full.
sprite* ultimate_result_sprite();
void ultimate_result_draw(sprite* s);
// True while the panel stands on screen (its sprite is live).
bool ultimate_result_shown();
// The rating 0 ("Human") to 35 from the statistics as they stand.
u32 ultimate_rating();
extern const char* const ultimate_rating_names[36];
// A play time (1/60 s) as hours:minutes:seconds, minutes and seconds in two
// digits: "0:05:07".
void ultimate_time_text(u32 sixtieths, char* out, u32 size);
