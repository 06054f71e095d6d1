#include "frontend/records.h"

// Nothing to do until the score lists are built; the main loop already
// calls it in its place.
void ranking_reset_scores() {}
