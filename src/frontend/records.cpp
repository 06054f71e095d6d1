#include "frontend/records.h"

u32 record_flags;

// Nothing to do until the rankings are built; boot and the main loop already
// call them in their place.
void ranking_reset_scores() {}
void ranking_init() {}
